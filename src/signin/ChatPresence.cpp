#include "signin/ChatPresence.h"

#include <algorithm>

#include "engine/Log.h"
#include "state/GameManager.h"

namespace accounts {

void ChatPresence::OnConnected() {
  engine::Log::Info("Photon Chat connected!!!");
  chat.Subscribe(std::string(kInvitationsChannel));
  // Connected again after a lost link: the friends whose status this player follows, again.
  const auto& following = state::GameManager::Instance().friendsIDForStatus;
  if (connectedBefore && !following.empty()) chat.AddFriends(following);
  connectedBefore = true;
}

void ChatPresence::OnSubscribed(const std::string&) {
  engine::Log::Info("Subscribed to CHAT - set online status!");
  chat.SetOnlineStatus(kOnline);
}

void ChatPresence::OnStatusUpdate(const std::string& user, int status, bool, const std::string&) {
  engine::Log::Info("STATUS UPDATE CHAT!");
  engine::Log::Info("Status change for: " + user + " to: " + std::to_string(status));
  auto& statuses = state::GameManager::Instance().friendsStatuses;
  auto known = std::find_if(statuses.begin(), statuses.end(), [&](const auto& pair) { return pair.first == user; });
  if (known != statuses.end())
    known->second = std::to_string(status);
  else
    statuses.emplace_back(user, std::to_string(status));
  if (onStatus) onStatus(status, user);
}

void ChatPresence::RegisterFriends(const std::vector<std::string>& ids) {
  auto& gm = state::GameManager::Instance();
  chat.RemoveFriends(gm.friendsIDForStatus);
  gm.friendsIDForStatus = ids;
  chat.AddFriends(ids);
}

void ChatPresence::OnDisconnected(const std::string& cause) { engine::Log::Info("Chat disconnected: " + cause); }

}  // namespace accounts
