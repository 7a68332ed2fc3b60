/*
 * Puts a friend request to the player and, on acceptance, sends it to the friends backend.
 * showInvitationDialog must run first, because accept passes on the friendID stored there.
 */
#include "social/PhotonChatListener2.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "services/FriendsBackend.h"
#include "state/GameManager.h"

namespace social {

void PhotonChatListener2::showInvitationDialog(const std::string& name, const std::string& id, const std::string& room) {
  friendID = name;
  if (rejectButton) rejectButton->SetActive(true);
  if (acceptButton) acceptButton->SetActive(true);
  senderID = id;
  roomName = room;
  type = "invited";
  if (text) text->text = id + " want to add you to Friends";
  gameObject()->SetActive(true);
}

void PhotonChatListener2::accept() {
  auto* friends = state::GameManager::Instance().friends;
  // Hidden before the backend is checked, so the dialog closes on every path without waiting for
  // an answer.
  hideDialog();
  engine::GameObject* window = addedFriendWindow;
  // With no backend the request counts as failed at once, yet the window still opens as it does
  // after an answer.
  if (!friends) {
    engine::Log::Info("Error adding friend: NotConnected");
    if (window) window->SetActive(true);
    return;
  }
  // The answer may come after the board scene (this dialog and its window) has gone: it is dropped then.
  auto open = [window] {
    // Success and failure share this step and differ only in what they log.
    if (window) window->SetActive(true);
  };
  friends->AddFriend(
      friendID,
      Guard([open] {
        open();
        engine::Log::Info("Added friend successfully");
      }),
      Guard([open](const std::string& code, const std::string&) {
        open();
        engine::Log::Info("Error adding friend: " + code);
      }));
}

void PhotonChatListener2::hideDialog() { gameObject()->SetActive(false); }

}  // namespace social
