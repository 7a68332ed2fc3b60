#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace accounts {

class ChatPresence;
class PlayFabManager;

/// The friends and invitations flow of the session manager: the chat connection that carries
/// presence and private messages, the friends list of the friends screen, and invitations to a
/// private room, sent and received. Owned by PlayFabManager, which forwards its public operations
/// here; every answer it waits for is guarded by the manager's life.
class FriendInvitations {
 public:
  explicit FriendInvitations(PlayFabManager& owner);
  ~FriendInvitations();
  FriendInvitations(const FriendInvitations&) = delete;
  FriendInvitations& operator=(const FriendInvitations&) = delete;

  /// Connects the chat service with the realtime token (presence, invitations).
  void StartChat(const std::string& token);
  void GetPlayfabFriends();
  void challengeFriend(const std::string& id, std::int64_t stake, const std::string& room);
  void OnPrivateMessage(const std::string& sender, const std::string& message, const std::string& channelName);
  ChatPresence* Presence() const { return presence.get(); }

 private:
  PlayFabManager& owner;
  std::unique_ptr<ChatPresence> presence;
};

}  // namespace accounts
