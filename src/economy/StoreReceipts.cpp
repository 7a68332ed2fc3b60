#include "economy/StoreReceipts.h"

#include "accounts/MyPlayerData.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "state/GameManager.h"

namespace economy {

namespace {

void ShowNote(engine::Engine& e, const std::string& text) {
  engine::GameObject* note = e.Find(std::string(kStoreNoteName));
  if (auto* label = note ? note->GetComponent<engine::Text>() : nullptr) label->text = text;
}

}  // namespace

std::string StoreNoteAfter(const services::WalletOutcome& receipt) {
  return receipt.testStore ? "Test store: this purchase charged no money." : std::string(kStoreNoteBefore);
}

std::string StoreNoteAfterRefusal(const std::string& message) {
  return "No coins were bought: " + (message.empty() ? std::string("the server gave no receipt") : message) + ".";
}

void UseServerReceipts(services::StandInStore& store, engine::Engine& e) {
  // The engine outlives its stores' answers: they arrive in its own frames.
  store.issueReceipt = [&e](const std::string& productId, std::function<void(const std::string&)> done) {
    auto& profile = state::GameManager::Instance().myPlayerData;
    services::WalletBackend* wallet = profile ? profile->wallet() : nullptr;
    if (!wallet) return done("");
    wallet->PurchaseStoreProduct(
        productId,
        [done, &e](const services::WalletOutcome& out) {
          ShowNote(e, StoreNoteAfter(out));
          done(out.receipt);
        },
        [done, &e](const std::string& message) {
          engine::Log::Info("IAP receipt refused: " + message);
          ShowNote(e, StoreNoteAfterRefusal(message));
          done("");
        });
  };
}

}  // namespace economy
