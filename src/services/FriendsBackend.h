#pragma once
#include <functional>
#include <string>
#include <vector>

namespace services {

/// One entry of the signed-in player's friends list. The display name of every account is its
/// own backend id, so `TitleDisplayName` is the friend's id too.
struct FriendEntry {
  std::string FriendPlayFabId;
  std::string TitleDisplayName;
  std::string FacebookId;
};

/// The friend relation as the game calls it: the signed-in player's list, adding and removing.
/// Requests answer through exactly one of their callbacks, on the main thread. A failure carries
/// the backend's error code (its name, for the log) and message.
class FriendsBackend {
 public:
  using FriendsFailure = std::function<void(const std::string& errorCode, const std::string& message)>;
  virtual ~FriendsBackend() = default;
  virtual void GetFriendsList(bool includeFacebookFriends, std::function<void(const std::vector<FriendEntry>&)> ok,
                              FriendsFailure fail) = 0;
  virtual void AddFriend(const std::string& friendPlayFabId, std::function<void()> ok, FriendsFailure fail) = 0;
  virtual void RemoveFriend(const std::string& friendPlayFabId, std::function<void()> ok, FriendsFailure fail) = 0;
};

}  // namespace services
