#include "social/PhotonChatListener.h"

#include "accounts/MyPlayerData.h"
#include "accounts/StaticStrings.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/Widgets.h"
#include "state/GameManager.h"

namespace social {

void PhotonChatListener::Awake() { state::GameManager::Instance().invitationDialog = this; }

void PhotonChatListener::OnDestroy() {
  auto& gm = state::GameManager::Instance();
  // Another dialog may have registered itself since, and its registration must survive this one's
  // end.
  if (gm.invitationDialog == this) gm.invitationDialog = nullptr;
}

void PhotonChatListener::showInvitationDialog(int, const std::string& name, const std::string& id,
                                              const std::string& room, int) {
  if (engine().prefs().GetInt(state::StaticStrings::PrivateRoomKey, 0) != 0) {
    engine::Log::Info("Invitations OFF");
    return;
  }
  // Cancels a join still pending from an earlier invitation; otherwise the next
  // OnConnectedToMaster would enter the new room without the player's consent.
  leftRoom = false;
  Joined = false;
  if (payoutCoinsText) payoutCoinsText->text = std::to_string(state::GameManager::Instance().payoutCoins);
  if (rejectButton) rejectButton->SetActive(true);
  if (acceptButton) acceptButton->SetActive(true);
  if (okButton) okButton->SetActive(false);
  senderID = id;
  roomName = room;
  type = "invited";
  if (text) text->text = name + " invite you to private room.";
  gameObject()->SetActive(true);
}

void PhotonChatListener::hideDialog(const std::string& a) {
  if (a == kAccepted) {
    auto& gm = state::GameManager::Instance();
    gm.type = state::MyGameType::Private;
    gm.JoinedByID = true;
    if (inRoom && inRoom()) {
      // The invited room is joined once the service reports the way back (OnConnectedToMaster).
      leftRoom = true;
      // leftRoom is already set, so even a report that arrives during this call leads to the join.
      if (leaveRoom) leaveRoom();
    } else {
      JoinRoom(a);
    }
  }
  gameObject()->SetActive(false);
}

void PhotonChatListener::OnConnectedToMaster() {
  // Connections that follow no accepted invitation are ignored, and repeated reports join only
  // once.
  if (!leftRoom || Joined) return;
  Joined = true;
  JoinRoom(kAccepted);
}

void PhotonChatListener::JoinRoom(const std::string& a) {
  if (a != kAccepted) return;
  engine::Log::Info("Trying to join room: " + roomName);
  auto& gm = state::GameManager::Instance();
  // Without a player record the balance counts as 0. A balance equal to the stake is enough: with
  // a stake of 500, 500 coins join and 499 do not.
  const long long coins = gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0;
  if (coins < gm.payoutCoins) {
    if (notEnoughCoins) notEnoughCoins();
    return;
  }
  if (joinRoom) joinRoom(roomName);
  engine::Log::Info("Joined by id!");
}

}  // namespace social
