#pragma once
// The stand-in store's payments and the server's store stand-in: each confirmed payment gets its
// receipt from the server, and the shop's note line says what the server answered, that it is a
// test store which charged nothing, or why this server sells no coins.
#include <string>
#include <string_view>

#include "services/StandInStore.h"
#include "services/WalletBackend.h"

namespace engine {
class Engine;
}

namespace economy {

/// The shop's note line (an engine::Text on the object of this name).
inline constexpr std::string_view kStoreNoteName = "StoreNote";
/// What the note says before the server has answered: the device's own store charges nothing.
inline constexpr std::string_view kStoreNoteBefore =
    "Test store: every purchase asks you first, and no money is charged.";

/// The note after the server answered a purchase: its receipt, or its refusal's message.
std::string StoreNoteAfter(const services::WalletOutcome& receipt);
std::string StoreNoteAfterRefusal(const std::string& message);

/// Has the store's confirmed payments signed by the signed-in player's wallet, and shows each
/// answer on the note line of engine e when one is open.
void UseServerReceipts(services::StandInStore& store, engine::Engine& e);

}  // namespace economy
