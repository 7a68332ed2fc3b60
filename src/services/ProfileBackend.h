#pragma once
#include <functional>
#include <string>

#include "services/UserData.h"
#include "services/WalletBackend.h"

namespace services {

/// The account/profile backend as the game sees it: read any player's record, write the signed-in
/// player's. Requests answer through exactly one of their callbacks, on the main thread.
class ProfileBackend {
 public:
  using Failure = std::function<void(const std::string& errorMessage)>;
  virtual ~ProfileBackend() = default;
  /// Reads the whole record of the player with that backend id.
  virtual void GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onSuccess,
                           Failure onFailure) = 0;
  /// Writes the given entries into the signed-in player's record (other entries are kept).
  virtual void UpdateUserData(const UserData& data, UserDataPermission permission, std::function<void()> onSuccess,
                              Failure onFailure) = 0;
  /// The coin operations of the same backend; nullptr when it has none (coins cannot change then).
  virtual WalletBackend* Wallet() { return nullptr; }
};

}  // namespace services
