#include "matchmaking/ControlAvatars.h"

#include "accounts/StaticStrings.h"
#include "engine/Audio.h"
#include "engine/DeviceContext.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "engine/Widgets.h"
#include "matchmaking/RoomHost.h"
#include "matchmaking/TwoSeatPresentation.h"
#include "state/GameManager.h"

namespace matchmaking {

namespace {
/// The live ControlAvatars of the device whose work runs now.
ControlAvatars*& current() { return engine::DeviceContext::Current().Screen<ControlAvatars>(); }

// Accepts null, so a screen built without some of its widgets still works.
void Show(engine::GameObject* object, bool on) {
  if (object) object->SetActive(on);
}
}  // namespace

ControlAvatars* ControlAvatars::Current() { return current(); }

void ControlAvatars::Awake() { current() = this; }

void ControlAvatars::OnDestroy() {
  // A newer screen may already have put itself in the slot, so only this screen's own entry is
  // cleared.
  if (current() == this) current() = nullptr;
}

// True only for the device that opened the private room; one that joined by code has JoinedByID
// set.
bool ControlAvatars::CreatesPrivateRoom() const {
  auto& gm = state::GameManager::Instance();
  return gm.type == state::MyGameType::Private && !gm.JoinedByID;
}

// Depends on requiredPlayers, so within reset it gives the right answer only after the table size
// has been set.
bool ControlAvatars::Presents() const {
  return foundPlayer && presentation && state::GameManager::Instance().requiredPlayers == 2;
}

void ControlAvatars::reset() {
  auto& gm = state::GameManager::Instance();
  SetPrivateStartUsable(false);
  if (host)
    host->SetKeepAliveInBackground(CreatesPrivateRoom() ? state::StaticStrings::photonDisconnectTimeoutLong
                                                        : state::StaticStrings::searchKeepAliveInBackground);
  GameSceneLoaded = false;
  // The player's setting is read as the screen opens, so a change since the menu was built counts.
  foundPlayer = engine().prefs().GetInt(state::StaticStrings::TwoSeatShowKey, foundPlayer ? 1 : 0) != 0;
  gm.requiredPlayers =
      gm.type == state::MyGameType::TwoPlayer ? 2 : (state::StaticStrings::isFourPlayerModeEnabled ? 4 : 2);
  Show(RoomIDObject, CreatesPrivateRoom());
  if (RoomIDText) RoomIDText->text = CreatesPrivateRoom() ? "Fetching..." : "";
  Show(CancelButton, false);
  Show(FailedToJoinRoomWindow, false);
  for (int i = 0; i < 3; ++i) {
    Show(InviteToJoinButtons[i], CreatesPrivateRoom());
    Show(OppoAvatar[i], false);
    Show(OppoProgressBar[i], true);
    Show(seatRoot[i], true);
    if (OppoName[i]) OppoName[i]->text = "";
  }
  if (!state::StaticStrings::isFourPlayerModeEnabled) {
    for (int i : {1, 2}) {
      Show(OppoAvatar[i], false);
      Show(InviteToJoinButtons[i], false);
    }
  }
  if (myAvatarImage && !gm.avatarMy.empty()) myAvatarImage->sprite = gm.avatarMy;
  if (titleText) titleText->text = TitleFor(gm.type);
  ShowStake();
  for (auto* text : emptySeatText)
    if (text) text->text = EmptySeatText(gm.type);
  // Only the room's creator starts a private match; a random table starts by itself.
  if (startButtonPrivate) Show(startButtonPrivate->gameObject(), CreatesPrivateRoom());
  Show(cancelGameButton, gm.type != state::MyGameType::Private);
  Show(matchPlayersCanvas, true);
  if (gm.requiredPlayers == 2) {
    // A table of two has one searching seat, in the middle.
    for (int i = 1; i < 3; ++i) {
      Show(OppoProgressBar[i], false);
      Show(seatRoot[i], false);
    }
  }
  if (seatRoot[0]) seatRoot[0]->transform.position.x = gm.requiredPlayers == 2 ? 0.0f : seatSpacing * -1.0f;
  UpdateStartHint();
  if (presentation) {
    presentation->Stop();
    presentation->gameObject()->SetActive(Presents());
  }
  if (Presents()) {
    // The show's spinning avatar takes the searching seat's place.
    Show(OppoProgressBar[0], false);
    presentation->Begin();
  }
  UpdateStatus();
}

void ControlAvatars::setCancelButton() {
  if (state::GameManager::Instance().type == state::MyGameType::Private) Show(CancelButton, true);
}

// Acts at once, unlike cancelMatching with its 3 seconds. Besides leaving, it puts the long
// background keep-alive back, since the short one is meant for a random match-up.
void ControlAvatars::CancelPrivateRoom() {
  if (host) {
    host->LeaveRoom();
    host->SetKeepAliveInBackground(state::StaticStrings::photonDisconnectTimeoutLong);
    host->SetImReady(false);
  }
  Hide();
}

std::string ControlAvatars::StakeLineFor(state::MyGameType type, bool joinedByCode, int stake) {
  const bool friends = type == state::MyGameType::Private && joinedByCode;
  if (stake <= 0) return friends ? "A friend's room: no stake, free to play" : "No stake: free to play";
  const std::string each = std::to_string(stake) + (stake == 1 ? " coin each" : " coins each");
  return friends ? "A friend's room: stake " + each : "Stake: " + each;
}

std::string ControlAvatars::EmptySeatText(state::MyGameType type) {
  return type == state::MyGameType::Private ? "Waiting for a friend" : "Searching...";
}

void ControlAvatars::ShowStake() {
  const auto& gm = state::GameManager::Instance();
  if (stakeText) stakeText->text = StakeLineFor(gm.type, gm.JoinedByID, gm.payoutCoins);
}

std::string ControlAvatars::TitleFor(state::MyGameType type) {
  return type == state::MyGameType::Private ? "Private room" : "Finding players";
}

std::string ControlAvatars::StartHintFor(bool createsRoom, bool startUsable) {
  // Tested first, so a player who joined by code gets this text whatever state the button is in.
  if (!createsRoom) return "The room's creator starts the match.";
  return startUsable ? std::string() : "Share the code: you can start once a friend has joined.";
}

void ControlAvatars::UpdateStartHint() {
  if (!startHint) return;
  auto& gm = state::GameManager::Instance();
  bool usable = startButtonPrivate && startButtonPrivate->interactable;
  startHint->text = gm.type == state::MyGameType::Private ? StartHintFor(CreatesPrivateRoom(), usable) : std::string();
  // An empty hint hides the whole object; that happens for games that are not private and once the
  // creator can start.
  Show(startHint->gameObject(), !startHint->text.empty());
}

void ControlAvatars::updateRoomID(const std::string& id) {
  state::GameManager::Instance().privateRoomID = id;
  if (RoomIDText) RoomIDText->text = id;
}

void ControlAvatars::PlayerJoined(int index, const std::string& id) {
  auto& gm = state::GameManager::Instance();
  // Counted before the early return below. A player who left before the profile arrived has
  // already been subtracted by PlayerDisconnected, so this addition balances it.
  gm.currentPlayersCount += 1;
  bool stillThere = false;
  // PlayerDisconnected clears the id of a vacated seat, so an id no longer in the list means the
  // player has gone.
  for (const auto& o : gm.opponentsIDs) stillThere = stillThere || o == id;
  if (!stillThere || index < 0 || index > 2) return;  // left before the profile arrived
  engine().audio().Play("join");
  Show(InviteToJoinButtons[index], false);
  Show(OppoProgressBar[index], false);
  // While the show runs, it presents the opponent itself, so the ordinary avatar stays hidden.
  Show(OppoAvatar[index], !Presents());
  if (Presents()) presentation->OpponentFound();
  if (OppoAvatarImage[index] && !gm.opponentsAvatars[index].empty()) OppoAvatarImage[index]->sprite = gm.opponentsAvatars[index];
  if (OppoName[index]) OppoName[index]->text = gm.opponentsNames[index];
  UpdateStatus();
  // Only the master client goes on from here, so the devices in a room do not each try to start
  // the match.
  if (!host || !host->IsMasterClient()) return;
  // At a table of 4, a count of 2 or 3 arms the wait for another player and a count of 4 starts
  // the match.
  if (gm.currentPlayersCount < gm.requiredPlayers) host->WaitForNewPlayer();
  else if (Presents()) host->StartGameAfter(TwoSeatPresentation::kBoardDelay);  // the show ends first
  else host->StartGame();
}

void ControlAvatars::PlayerDisconnected(int index) {
  auto& gm = state::GameManager::Instance();
  engine().audio().Play("leave");
  // Lowered before the index check, so a leaver without a valid seat index is still taken off the
  // count.
  gm.currentPlayersCount -= 1;
  if (index < 0 || index > 2) return;
  gm.opponentsIDs[index].clear();
  gm.opponentsNames[index].clear();
  gm.opponentsAvatars[index].clear();
  if (CreatesPrivateRoom()) Show(InviteToJoinButtons[index], true);
  Show(OppoAvatar[index], false);
  Show(OppoProgressBar[index], true);
  if (OppoName[index]) OppoName[index]->text = "";
  UpdateStatus();
}

void ControlAvatars::ShowJoinFailed(const std::string& error) {
  engine::Log::Info("Join failed: " + error);
  Show(FailedToJoinRoomWindow, true);
}

void ControlAvatars::StartGamePrivate() {
  if (!host) return;
  host->CloseRoom();
  // The bot countdown is called off before the 3-second delay, so it cannot run out while the
  // start is pending.
  host->CancelStartWithBots();
  Invoke("startGameScene", 3.0, [this] {
    // host is tested again because this runs 3 seconds later, when the pointer may have been
    // cleared.
    if (host) host->startGameScene();
  });
}

std::string ControlAvatars::ShareText(const std::string& code) {
  return std::string(state::StaticStrings::SharePrivateLinkMessage) + " " + code + "\n\n" +
         std::string(state::StaticStrings::SharePrivateLinkMessage2) + " " +
         "https://play.google.com/store/apps/details?id=" + std::string(state::StaticStrings::AndroidPackageName);
}

void ControlAvatars::ShareCode() {
  engine().platform().ShareText(ShareText(RoomIDText ? RoomIDText->text : std::string()));
}

void ControlAvatars::CancelWaitingForPlayer() {
  if (host) host->LeaveRoom();
}

void ControlAvatars::cancelMatching() {
  // Hidden at once so that the cancel cannot be pressed again during the wait; Hide brings it back
  // for the next use.
  Show(cancelGameButton, false);
  Invoke("cancelGameInvoke", 3.0, [this] { cancelGameInvoke(); });
}

void ControlAvatars::cancelGameInvoke() {
  // The grace is for an opponent who may just have arrived: a full table starts, so the Cancel
  // comes back and the line says why; a table still short of players is left.
  const int required = state::GameManager::Instance().requiredPlayers;
  if (host && host->RoomPlayerCount() >= required) {
    Show(cancelGameButton, true);
    if (statusText) statusText->text = kCancelTooLate;
    return;
  }
  if (host) {
    host->LeaveRoom();
    host->SetKeepAliveInBackground(state::StaticStrings::photonDisconnectTimeoutLong);
    host->SetImReady(false);
  }
  Hide();
}

void ControlAvatars::SetPrivateStartUsable(bool usable) {
  if (startButtonPrivate) {
    startButtonPrivate->interactable = usable;
    // A start that cannot be tapped looks it.
    if (auto* image = startButtonPrivate->gameObject()->GetComponent<engine::Image>()) image->color.a = usable ? 255 : 120;
  }
  // The hint depends on the button's interactable flag, so it is refreshed after the flag has
  // changed.
  UpdateStartHint();
}

void ControlAvatars::Hide() {
  Show(matchPlayersCanvas, false);
  Show(cancelGameButton, true);
}

void ControlAvatars::UpdateStatus() {
  if (!statusText) return;
  auto& gm = state::GameManager::Instance();
  // The player is always at the table, so a count still at 0 is shown as 1, for example "Waiting
  // for players: 1 of 4".
  int count = std::max(gm.currentPlayersCount, 1);
  statusText->text = count >= gm.requiredPlayers
                         ? "Table full. The match starts in a moment"
                         : "Waiting for players: " + std::to_string(count) + " of " + std::to_string(gm.requiredPlayers);
}

}  // namespace matchmaking
