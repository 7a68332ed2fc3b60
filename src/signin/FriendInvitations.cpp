#include "signin/FriendInvitations.h"

#include <charconv>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "protocol/InvitationText.h"
#include "services/FriendsBackend.h"
#include "services/net/AccountBackend.h"
#include "services/net/ChatConnection.h"
#include "signin/ChatPresence.h"
#include "signin/FacebookManager.h"
#include "signin/PlayFabManager.h"
#include "social/FacebookFriendsMenu.h"
#include "social/PhotonChatListener.h"
#include "state/GameManager.h"

namespace accounts {

FriendInvitations::FriendInvitations(PlayFabManager& owner) : owner(owner) {}
FriendInvitations::~FriendInvitations() = default;

void FriendInvitations::StartChat(const std::string& token) {
  auto* chat = owner.services().chat;
  if (!chat) return;
  if (!presence) {
    presence = std::make_unique<ChatPresence>(*chat);
    presence->onStatus = [](int status, const std::string& id) {
      if (auto* screen = social::FacebookFriendsMenu::Current()) screen->updateFriendStatus(status, id);
    };
    // Between the manager's destruction and the end of that frame the presence still listens.
    presence->onPrivateMessage =
        owner.Guard([this](const std::string& sender, const std::string& text, const std::string& channel) {
          OnPrivateMessage(sender, text, channel);
        });
  }
  chat->Connect(owner.PlayFabId, token, "1.0");
}

void FriendInvitations::challengeFriend(const std::string& id, std::int64_t stake, const std::string& room) {
  if (!presence) return;
  // The server puts the sender's own name and the room's stake in before it passes it on.
  presence->SendPrivateMessage(
      id, ludo::protocol::InvitationText{state::GameManager::Instance().nameMy, stake, room}.ToText());
  engine::Log::Info("Send invitation to: " + id);
}

void FriendInvitations::OnPrivateMessage(const std::string& sender, const std::string& message, const std::string&) {
  if (sender == owner.PlayFabId || !ludo::protocol::InvitationText::IsInvitation(message)) return;
  auto& gm = state::GameManager::Instance();
  if (!gm.invitationDialog) return;  // not in the menu: the invitation is dropped
  auto invitation = ludo::protocol::InvitationText::Parse(message);
  if (!invitation) return;
  gm.payoutCoins = static_cast<int>(invitation->stake);
  gm.invitationDialog->showInvitationDialog(0, invitation->name, std::to_string(invitation->stake), invitation->room,
                                            0);
}

void FriendInvitations::GetPlayfabFriends() {
  engine::Log::Info("IND");
  auto* friends = state::GameManager::Instance().friends;
  if (!friends) return;
  auto* backend = owner.services().backend;
  auto ok = [this, backend](const std::vector<services::FriendEntry>& list) {
    engine::Log::Info("Friends list Playfab: " + std::to_string(list.size()));
    auto* screen = social::FacebookFriendsMenu::Current();
    std::vector<std::string> ids, names;
    for (const auto& f : list) {
      ids.push_back(f.FriendPlayFabId);
      names.emplace_back();  // filled when the friend's record arrives
    }
    if (presence)
      presence->RegisterFriends(ids);
    else
      state::GameManager::Instance().friendsIDForStatus = ids;
    if (!screen) return;
    screen->addPlayFabFriends(ids, names);
    if (owner.engine().prefs().GetString("LoggedType") == "Facebook")
      if (auto* fb = FacebookManager::Current()) fb->getFacebookInvitableFriends();
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string display = list[i].TitleDisplayName;
      engine::Log::Info("Title: " + display);
      // The answer reaches the friends screen open at that time, if any; the manager need not live.
      backend->GetUserData(
          display,
          [i, display](const services::UserData& record) {
            auto name = record.find("PlayerName");
            if (name == record.end()) return;  // a friend without a name stays hidden
            engine::Log::Info("Added " + name->second);
            if (auto* s = social::FacebookFriendsMenu::Current())
              s->updateName(static_cast<int>(i), name->second, display);
          },
          [](const std::string& message) { engine::Log::Info("Data updated error " + message); });
    }
  };
  friends->GetFriendsList(true, owner.Guard(ok), [](const std::string&, const std::string& message) {
    engine::Log::Info("Playfab Error: " + message);
  });
}

}  // namespace accounts
