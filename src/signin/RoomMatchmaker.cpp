#include "signin/RoomMatchmaker.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <variant>

#include "accounts/MyPlayerData.h"
#include "accounts/StaticStrings.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/RemotePictures.h"
#include "engine/SceneManager.h"
#include "engine/Widgets.h"
#include "matchmaking/BotIdentity.h"
#include "matchmaking/BotMoveScript.h"
#include "matchmaking/ConnectionLostController.h"
#include "matchmaking/ControlAvatars.h"
#include "matchmaking/MatchKey.h"
#include "matchmaking/SeatEventGate.h"
#include "protocol/RealtimeMessages.h"
#include "protocol/events/MatchEvents.h"
#include "rules/IMiniGame.h"
#include "rules/ITableController.h"
#include "services/WalletBackend.h"
#include "services/net/AccountBackend.h"
#include "signin/PlayFabManager.h"
#include "signin/SessionSignIn.h"
#include "state/GameManager.h"
#include "state/SeatLostNotice.h"
#include "state/StaticGameVariablesController.h"

namespace accounts {

namespace {

constexpr int kStartWithBots = ludo::protocol::StartWithBotsEvent::kCode;
constexpr int kBeginPrivateGame = ludo::protocol::BeginPrivateGameEvent::kCode;
constexpr int kStartGame = ludo::protocol::StartGameEvent::kCode;
constexpr int kReadyToPlay = ludo::protocol::ReadyToPlayEvent::kCode;
constexpr double kCloseConfirmPollSeconds = 0.1;
/// How long a table against bots waits for the server's seats.
constexpr double kBotTableSeatsSeconds = 15.0;

std::vector<std::string> AvatarTable(engine::Engine& e) {
  return state::StaticGameVariablesController::Tables(e).avatars;
}

}  // namespace

services::net::RealtimeRooms& RoomMatchmaker::realtime() const { return *owner.services().realtime; }

void RoomMatchmaker::JoinRoomAndStartGame() {
  if (!(owner.isInMaster && owner.isInLobby)) {
    owner.Invoke("JoinRoomAndStartGame", 0.05, [this] { JoinRoomAndStartGame(); });
    return;
  }
  auto& gm = state::GameManager::Instance();
  services::net::Properties expected{
      {matchmaking::kMatchKeyProperty, matchmaking::MatchKey(gm.mode, gm.type, gm.payoutCoins)}};
  // The room this search may create carries the bot-move script, so every device of the room
  // plays the bots with the same rolls.
  services::net::RoomCreateOptions options;
  options.maxPlayers = gm.requiredPlayers;
  options.customProperties = expected;
  options.customProperties[matchmaking::kBotScriptProperty] =
      matchmaking::generateBotMoves(owner.engine().random(), gm.playerTime);
  options.lobbyProperties = {matchmaking::kMatchKeyProperty};
  realtime().JoinRandomOrCreateRoom(expected, gm.requiredPlayers, options);
}

void RoomMatchmaker::CreatePrivateRoom() {
  auto& gm = state::GameManager::Instance();
  gm.JoinedByID = false;
  services::net::RoomCreateOptions options;
  options.maxPlayers = 4;
  options.customProperties[matchmaking::kStakeProperty] = static_cast<int32_t>(gm.payoutCoins);
  options.customProperties[matchmaking::kModeProperty] = static_cast<int32_t>(gm.mode);
  options.customProperties[matchmaking::kBotScriptProperty] =
      matchmaking::generateBotMoves(owner.engine().random(), gm.playerTime);
  options.lobbyProperties = {matchmaking::kStakeProperty};
  std::string code;
  for (int i = 0; i < 8; ++i) code += static_cast<char>('0' + owner.engine().random().RangeInclusive(0, 9));
  realtime().CreateRoom(code, options);
}

void RoomMatchmaker::PlayAgainstBots() {
  if (!(owner.isInMaster && owner.isInLobby)) {
    owner.Invoke("PlayAgainstBots", 0.05, [this] { PlayAgainstBots(); });
    return;
  }
  auto& gm = state::GameManager::Instance();
  againstBots = true;
  gm.againstBots = true;
  gm.JoinedByID = false;
  // A public table's key gives the server the rules, the seats to fill and the stake. The room is
  // never searchable (a named room is not) nor visible, its name is nobody else's to guess, and it
  // is closed as soon as this player is in it, so nobody else can take a seat.
  services::net::RoomCreateOptions options;
  options.maxPlayers = gm.requiredPlayers;
  options.isVisible = false;
  options.customProperties = {
      {matchmaking::kMatchKeyProperty, matchmaking::MatchKey(gm.mode, gm.type, gm.payoutCoins)}};
  realtime().CreateRoom("bots-" + services::NewRequestId(), options);
}

void RoomMatchmaker::join() { realtime().JoinRoom(owner.roomname); }

int RoomMatchmaker::GetFirstFreeSlot() const {
  const auto& ids = state::GameManager::Instance().opponentsIDs;
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i].empty()) return static_cast<int>(i);
  return 0;
}

void RoomMatchmaker::WaitForNewPlayer() {
  if (!IsMasterClient() || state::GameManager::Instance().type == state::MyGameType::Private) return;
  owner.CancelInvoke("StartGameWithBots");
  owner.Invoke("StartGameWithBots", state::StaticStrings::WaitTimeUntilStartWithBots, [this] { StartGameWithBots(); });
}

void RoomMatchmaker::StartGameWithBots() {
  if (!IsMasterClient()) return;
  if (RoomPlayerCount() < state::GameManager::Instance().requiredPlayers) LoadBots();
}

void RoomMatchmaker::LoadBots() {
  CloseRoom();
  if (IsMasterClient())
    owner.Invoke("AddBots", 3.0, [this] { AddBots(); });
  else
    AddBots();
}

void RoomMatchmaker::AddBots() {
  auto& gm = state::GameManager::Instance();
  // A refereed table's bots are seated by the server when the room closes (OnSeatsFixed).
  if (realtime().Refereed()) return;
  // Counted only once the server has closed the room: a join it accepted before the close may
  // still be on its way over a slow link, and a seat given to a bot here would be a seat the other
  // devices give to that player.
  if (realtime().InRoom() && realtime().CurrentRoom().closePending) {
    owner.Invoke("AddBots", kCloseConfirmPollSeconds, [this] { AddBots(); });
    return;
  }
  if (RoomPlayerCount() >= gm.requiredPlayers) return;
  if (IsMasterClient()) realtime().RaiseEvent(kStartWithBots, ludo::protocol::StartWithBotsEvent{}.Format(), true);
  for (int i = 0; i <= gm.requiredPlayers - 2 && i < 3; ++i)
    if (gm.opponentsIDs[i].empty()) AddBot(i);
}

void RoomMatchmaker::AddBot(int i) {
  // The slot is claimed now so a second AddBots does not fill it twice; the bot shows up later.
  auto& gm = state::GameManager::Instance();
  auto bot = matchmaking::BotIdentity::Make(i, owner.engine().random(), AvatarTable(owner.engine()));
  gm.opponentsIDs[i] = bot.id;
  double delay = i + owner.engine().random().RangeFloat(0.0f, 0.9f);
  owner.After(delay, [i, bot] {
    auto& g = state::GameManager::Instance();
    if (g.opponentsIDs[i] != bot.id) return;
    g.opponentsAvatars[i] = bot.avatar;
    g.opponentsNames[i] = bot.name;
    if (auto* screen = matchmaking::ControlAvatars::Current())
      screen->PlayerJoined(i, bot.id);
    else
      g.currentPlayersCount += 1;
  });
}

void RoomMatchmaker::StartGameAfter(double seconds) {
  CloseRoom();
  CancelStartWithBots();
  owner.CancelInvoke("startGameScene");
  owner.Invoke("startGameScene", seconds, [this] { startGameScene(); });
}

void RoomMatchmaker::RaiseRoomEvent(uint8_t code, const services::EventContent& content) {
  if (owner.services().realtime) realtime().RaiseEvent(code, content, true);
}

void RoomMatchmaker::startGameScene() {
  auto& gm = state::GameManager::Instance();
  if (gm.currentPlayersCount >= gm.requiredPlayers || gm.type == state::MyGameType::Private) {
    LoadGameScene();
    realtime().RaiseEvent(gm.type == state::MyGameType::Private ? kBeginPrivateGame : kStartGame, std::monostate{},
                          true);
  } else if (IsMasterClient()) {
    WaitForNewPlayer();
  }
}

void RoomMatchmaker::LoadGameScene() {
  auto& gm = state::GameManager::Instance();
  gm.GameScene = "GameScene";
  if (gm.gameSceneStarted) return;
  gm.gameSceneStarted = true;
  gm.offlineMode = false;
  // In the match the player drops out at once when the app leaves, and takes the kept seat back.
  owner.SetKeepAliveInBackground(state::StaticStrings::photonDisconnectTimeout);
  owner.engine().scenes().LoadScene(gm.GameScene);
}

void RoomMatchmaker::CancelStartWithBots() { owner.CancelInvoke("StartGameWithBots"); }

void RoomMatchmaker::CloseRoom() {
  realtime().SetRoomOpen(false);
  realtime().SetRoomVisible(false);
}

void RoomMatchmaker::LeaveRoom() { realtime().LeaveRoom(false); }

bool RoomMatchmaker::IsMasterClient() const { return owner.services().realtime && realtime().IsMasterClient(); }

int RoomMatchmaker::RoomPlayerCount() const {
  return owner.services().realtime && realtime().InRoom() ? realtime().CurrentRoom().playerCount() : 0;
}

// ---------------------------------------------------------------- realtime callbacks

void RoomMatchmaker::OnCreatedRoom() {
  owner.roomOwner = true;
  auto& gm = state::GameManager::Instance();
  gm.roomOwner = true;
  gm.currentPlayersCount = 1;
  if (auto* screen = matchmaking::ControlAvatars::Current()) screen->updateRoomID(realtime().CurrentRoom().name);
  // A private room opened to play a friend: the invitation names it and its stake.
  if (gm.type == state::MyGameType::Private && gm.inviteFriendActivated && !gm.challengedFriendID.empty()) {
    owner.challengeFriend(gm.challengedFriendID, gm.payoutCoins, realtime().CurrentRoom().name);
    gm.inviteFriendActivated = false;
    gm.challengedFriendID.clear();
  }
}

void RoomMatchmaker::OnCreateRoomFailed(int code, const std::string& message) {
  engine::Log::Info("Create room failed: " + message);
  if (againstBots) {
    againstBots = false;
    if (auto* screen = matchmaking::ControlAvatars::Current()) screen->ShowJoinFailed(message);
    return;
  }
  if (state::GameManager::Instance().type == state::MyGameType::Private) CreatePrivateRoom();
}

void RoomMatchmaker::OnJoinedRoom() {
  auto& gm = state::GameManager::Instance();
  if (owner.services().gate) owner.services().gate->Clear();
  const auto& room = realtime().CurrentRoom();
  if (rejoining) {
    // Back at a kept seat: the table is the room's (its match key, or a private room's stake and
    // mode); the seats come from the server's list next (OnSeatsFixed), the board from its snapshot.
    gm.opponentsIDs = {"", "", ""};
    gm.opponentsNames = {"", "", ""};
    gm.opponentsAvatars = {"", "", ""};
    auto key = room.customProperties.find(matchmaking::kMatchKeyProperty);
    auto pc = room.customProperties.find(matchmaking::kStakeProperty);
    auto md = room.customProperties.find(matchmaking::kModeProperty);
    if (key != room.customProperties.end()) {
      if (auto* text = std::get_if<std::string>(&key->second))
        matchmaking::ParseMatchKey(*text, gm.mode, gm.type, gm.payoutCoins);
    } else if (pc != room.customProperties.end()) {
      gm.type = state::MyGameType::Private;
      if (auto* stake = std::get_if<int32_t>(&pc->second)) gm.payoutCoins = *stake;
      if (md != room.customProperties.end())
        if (auto* mode = std::get_if<int32_t>(&md->second); mode && *mode >= 0 && *mode <= 2)
          gm.mode = static_cast<state::MyGameMode>(*mode);
    }
    gm.roomOwner = owner.roomOwner = false;
    return;
  }
  auto bt = room.customProperties.find(matchmaking::kBotScriptProperty);
  if (bt != room.customProperties.end())
    if (auto* text = std::get_if<std::string>(&bt->second)) matchmaking::extractBotMoves(*text);
  gm.firstPlayerInGame = 0;
  auto fp = room.customProperties.find(matchmaking::kFirstPlayerProperty);
  if (fp != room.customProperties.end())
    if (auto* v = std::get_if<int32_t>(&fp->second)) gm.firstPlayerInGame = *v;
  gm.avatarOpponent.clear();
  gm.currentPlayersCount = 1;
  auto* screen = matchmaking::ControlAvatars::Current();
  if (gm.type == state::MyGameType::Private && gm.JoinedByID) {
    // A player joining by code plays for the room's stake, as its creator does.
    auto pc = room.customProperties.find(matchmaking::kStakeProperty);
    if (pc != room.customProperties.end())
      if (auto* stake = std::get_if<int32_t>(&pc->second)) gm.payoutCoins = *stake;
    if (screen) screen->ShowStake();
    // ... and by the room's rules: every device of a room must play the same mode.
    auto md = room.customProperties.find(matchmaking::kModeProperty);
    if (md != room.customProperties.end())
      if (auto* mode = std::get_if<int32_t>(&md->second); mode && *mode >= 0 && *mode <= 2)
        gm.mode = static_cast<state::MyGameMode>(*mode);
    int coins = gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0;
    if (coins < gm.payoutCoins) {
      LeaveRoom();
      if (screen) screen->ShowJoinFailed("not enough coins for the room's stake");
      return;
    }
  }
  if (screen) screen->setCancelButton();
  if (againstBots) {
    // Nobody else is to come: the room closes now and the server seats the bots (OnSeatsFixed).
    gm.roomOwner = owner.roomOwner = true;
    CloseRoom();
    // A server that referees no match (run with its referee off) would leave the table empty.
    owner.Invoke("BotTableUnseated", kBotTableSeatsSeconds, [this] {
      if (!againstBots || realtime().Refereed()) return;
      engine::Log::Info("The server seated no bots at the table: it referees no match; leaving the table");
      LeaveRoom();
      if (auto* matchUp = matchmaking::ControlAvatars::Current()) matchUp->ShowJoinFailed("the server seated no bots");
    });
    return;
  }
  if (room.playerCount() == 1) {
    gm.roomOwner = true;
    WaitForNewPlayer();
  } else if (room.playerCount() >= gm.requiredPlayers) {
    CloseRoom();
  }
  if (owner.roomOwner) return;
  for (const auto& player : room.players) {
    if (player.actorNumber == realtime().LocalActorNumber()) continue;
    int slot = GetFirstFreeSlot();
    gm.opponentsIDs[slot] = player.nickName;
    RequestOpponentProfile(slot, player.nickName);
  }
}

void RoomMatchmaker::RequestOpponentProfile(int slot, const std::string& id) {
  owner.services().backend->GetUserData(
      id, owner.Guard([this, slot, id](const services::UserData& record) { FillOpponentSlot(slot, id, record); }),
      [](const std::string& message) { engine::Log::Info("Get user data error: " + message); });
}

void RoomMatchmaker::FillOpponentSlot(int slot, const std::string& id, const services::UserData& record) {
  auto& gm = state::GameManager::Instance();
  auto type = record.find("LoggedType");
  if (type == record.end()) {
    engine::Log::Info("ERROR");
    return;
  }
  auto name = record.find("PlayerName");
  if (type->second != "Facebook" && name == record.end()) {
    engine::Log::Info("ERROR");
    return;
  }
  auto avatar = record.find("AvatarIndex");
  int avatarIndex = 0;
  if (avatar != record.end() && avatar->second != "fb") avatarIndex = std::atoi(avatar->second.c_str());
  // The player left while the profile was on its way: the slot may belong to someone else now.
  if (gm.opponentsIDs[slot] != id) {
    if (auto* screen = matchmaking::ControlAvatars::Current()) screen->PlayerJoined(slot, id);
    return;
  }
  gm.opponentsNames[slot] = name != record.end() ? name->second : "Guest857643";
  auto table = AvatarTable(owner.engine());
  gm.opponentsAvatars[slot] =
      avatarIndex >= 0 && avatarIndex < static_cast<int>(table.size()) ? table[avatarIndex] : table.front();
  // A player who shows their social picture is shown with it here too (drawn once it arrives).
  auto url = record.find("PlayerAvatarUrl");
  if (avatar != record.end() && avatar->second == "fb" && url != record.end() && !url->second.empty()) {
    engine::RemotePictures::Instance().Load(url->second);
    gm.opponentsAvatars[slot] = engine::RemotePictures::KeyFor(url->second);
  }
  if (auto* screen = matchmaking::ControlAvatars::Current())
    screen->PlayerJoined(slot, id);
  else
    gm.currentPlayersCount += 1;
}

void RoomMatchmaker::OnJoinRoomFailed(int code, const std::string& message) {
  auto& gm = state::GameManager::Instance();
  if (rejoining) {
    RejoinFailed(message);
    return;
  }
  if (gm.type != state::MyGameType::Private) {
    if (auto* screen = matchmaking::ControlAvatars::Current()) screen->reset();
    JoinRoomAndStartGame();
  } else if (auto* screen = matchmaking::ControlAvatars::Current()) {
    screen->ShowJoinFailed(message);
  }
}

void RoomMatchmaker::OnJoinRandomFailed(int code, const std::string& message) {
  engine::Log::Info("Join random failed: " + message);
}

void RoomMatchmaker::OnPlayerEnteredRoom(const services::net::RoomMember& player) {
  auto& gm = state::GameManager::Instance();
  CancelStartWithBots();
  if (RoomPlayerCount() >= gm.requiredPlayers) CloseRoom();
  auto* screen = matchmaking::ControlAvatars::Current();
  if (screen) screen->SetPrivateStartUsable(true);
  int slot = GetFirstFreeSlot();
  gm.opponentsIDs[slot] = player.nickName;
  RequestOpponentProfile(slot, player.nickName);
}

void RoomMatchmaker::OnPlayerLeftRoom(const services::net::RoomMember& player) {
  auto& gm = state::GameManager::Instance();
  gm.opponentDisconnected = true;
  gm.invitationID.clear();
  auto* screen = matchmaking::ControlAvatars::Current();
  if (!screen || gm.gameSceneStarted) return;
  screen->SetPrivateStartUsable(RoomPlayerCount() > 1);
  for (int i = 0; i < 3; ++i)
    if (gm.opponentsIDs[i] == player.nickName) screen->PlayerDisconnected(i);
  // A seat freed before the start re-arms the countdown, so the table still fills with bots.
  if (IsMasterClient() && RoomPlayerCount() < gm.requiredPlayers) WaitForNewPlayer();
}

void RoomMatchmaker::OnMasterClientSwitched(const services::net::RoomMember& newMaster) {
  auto& gm = state::GameManager::Instance();
  if (matchmaking::ControlAvatars::Current() && gm.type == state::MyGameType::Private && !gm.gameSceneStarted) {
    LeaveRoom();
    matchmaking::ControlAvatars::Current()->ShowJoinFailed("the room's creator left");
    return;
  }
  if (newMaster.nickName == realtime().NickName()) {
    engine::Log::Info("Im new master client");
    if (!gm.gameSceneStarted) WaitForNewPlayer();
  }
}

void RoomMatchmaker::OnLeftRoom() {
  owner.roomOwner = false;
  againstBots = false;
  auto& gm = state::GameManager::Instance();
  gm.roomOwner = false;
  CancelStartWithBots();
  owner.CancelInvoke("startGameScene");
  owner.CancelInvoke("AddBots");
  owner.CancelInvoke("BotTableUnseated");
  // The room's bot script belongs to that room: an offline match afterwards draws its own rolls.
  gm.botDiceValues.clear();
  gm.botDelays.clear();
  gm.resetAllData();
}

void RoomMatchmaker::OnSeatsFixed(const ludo::protocol::realtime::SeatsFixed& seats) {
  auto& gm = state::GameManager::Instance();
  auto* screen = matchmaking::ControlAvatars::Current();
  const std::string me = realtime().NickName();
  bool seated = false;
  for (const auto& s : seats.seats) seated = seated || s.id == me;
  if (!seated) {
    // The table closed before this device's join counted: it is not at the table.
    engine::Log::Info("Not seated at the table the server fixed; leaving the room");
    LeaveRoom();
    if (screen) screen->ShowJoinFailed("The table started without you. Pick a table to play again.");
    return;
  }
  // The server's list is the table: no bot countdown, no counting of players here.
  CancelStartWithBots();
  owner.CancelInvoke("AddBots");
  gm.firstPlayerInGame = seats.firstSeat;
  gm.diceVerdict.clear();
  gm.diceVerified = false;
  gm.prize = state::GameManager::Prize::Pending;
  gm.prizeCoins = 0;
  if (gm.matchRecordDir.empty()) gm.matchRecordDir = engine::DefaultDataDir() + "/matches";
  if (!refereed)
    refereed = std::make_unique<matchmaking::RefereedMatch>(
        [this](const std::string& matchId, const std::string& seed) { realtime().ContributeSeed(matchId, seed); },
        gm.matchRecordDir);
  // A seat taken back joins a match whose seeds are fixed: this device gives none.
  refereed->SeatsFixed(seats, realtime().CurrentRoom().name, static_cast<int>(gm.mode), !rejoining);
  resyncPending = false;
  owner.CancelInvoke("WatchForStall");
  owner.Invoke("WatchForStall", 1.0, [this] { WatchForStall(); });
  if (rejoining) gm.requiredPlayers = static_cast<int>(seats.seats.size());
  // Opponent slots keep the players this device has seen; a seat it has not seen yet is added,
  // and every bot takes the slot its id names, with the server's name and avatar (a bot this
  // device seated on its own gives way to the list's).
  for (int i = 0; i < 3; ++i) {
    if (gm.opponentsIDs[i].empty()) continue;
    auto listed =
        std::find_if(seats.seats.begin(), seats.seats.end(),
                     [&](const ludo::protocol::realtime::FixedSeat& s) { return s.id == gm.opponentsIDs[i]; });
    if (listed != seats.seats.end()) {
      if (listed->isBot) {
        auto table = AvatarTable(owner.engine());
        gm.opponentsNames[i] = listed->name;
        if (!table.empty())
          gm.opponentsAvatars[i] = table[std::clamp<int>(listed->avatar, 0, static_cast<int>(table.size()) - 1)];
      }
      continue;
    }
    if (screen) screen->PlayerDisconnected(i);
    gm.opponentsIDs[i].clear();
  }
  for (const auto& s : seats.seats) {
    if (s.id == me || std::find(gm.opponentsIDs.begin(), gm.opponentsIDs.end(), s.id) != gm.opponentsIDs.end())
      continue;
    int slot = GetFirstFreeSlot();
    if (s.isBot && s.id.size() == 5 && s.id[4] >= '0' && s.id[4] <= '2' && gm.opponentsIDs[s.id[4] - '0'].empty())
      slot = s.id[4] - '0';
    gm.opponentsIDs[slot] = s.id;
    if (s.isBot)
      SeatServerBot(slot, s);
    else
      RequestOpponentProfile(slot, s.id);
  }
}

void RoomMatchmaker::SeatServerBot(int slot, const ludo::protocol::realtime::FixedSeat& bot) {
  auto table = AvatarTable(owner.engine());
  std::string avatar =
      table.empty() ? std::string() : table[std::clamp<int>(bot.avatar, 0, static_cast<int>(table.size()) - 1)];
  if (rejoining) {
    // No match-up screen to fill: the bot sits at once.
    auto& gm = state::GameManager::Instance();
    gm.opponentsAvatars[slot] = avatar;
    gm.opponentsNames[slot] = bot.name;
    return;
  }
  double delay = slot + owner.engine().random().RangeFloat(0.0f, 0.9f);
  owner.After(delay, [slot, id = bot.id, name = bot.name, avatar] {
    auto& g = state::GameManager::Instance();
    if (g.opponentsIDs[slot] != id) return;
    g.opponentsAvatars[slot] = avatar;
    g.opponentsNames[slot] = name;
    if (auto* screen = matchmaking::ControlAvatars::Current())
      screen->PlayerJoined(slot, id);
    else
      g.currentPlayersCount += 1;
  });
}

void RoomMatchmaker::OnMatchSeeds(const ludo::protocol::realtime::MatchSeeds& seeds) {
  if (refereed) refereed->Seeds(seeds);
}

void RoomMatchmaker::OnMatchReveal(const ludo::protocol::realtime::MatchReveal& reveal) {
  if (!refereed) return;
  refereed->Reveal(reveal);
  if (!refereed->Checked()) return;
  auto& gm = state::GameManager::Instance();
  gm.diceVerdict = refereed->Verdict();
  gm.diceVerified = refereed->Verified();  // an open results window picks it up
}

void RoomMatchmaker::OnMatchSettled(const ludo::protocol::realtime::MatchSettled& settled) {
  namespace rt = ludo::protocol::realtime;
  auto& gm = state::GameManager::Instance();
  if (!refereed) return;
  gm.prize = settled.status == rt::kPrizesPaid ? state::GameManager::Prize::Paid : state::GameManager::Prize::Refused;
  gm.prizeCoins = settled.coins;
  if (gm.prize == state::GameManager::Prize::Refused)
    engine::Log::Info("The match was refunded, no prize: " + settled.reason);
  // The coin counter shows the server's balance, never a prize worked out here.
  if (settled.balance >= 0 && gm.myPlayerData)
    gm.myPlayerData->TakeServerValues({{MyPlayerData::CoinsKey, std::to_string(settled.balance)}});
}

void RoomMatchmaker::OnServerNotice(const ludo::protocol::realtime::ServerNotice& notice) {
  engine::Log::Info("Server notice (" + notice.kind + "): " + notice.text);
  state::GameManager::Instance().serverNotice = notice.text;
}

void RoomMatchmaker::OnRequestRefused(const std::string& op, int code, const std::string& message) {
  if (op == ludo::protocol::realtime::SeatsFixed::kOp) return TableRefused(message);
  if (op == ludo::protocol::realtime::ResyncMatch::kOp) {
    engine::Log::Info("The match could not be resent: " + message);
    resyncPending = false;
    return;
  }
  if (op != ludo::protocol::realtime::RaiseEvent::kOp) return;
  if (auto* board = state::GameManager::Instance().miniGame) board->EventRefused(message);
  // The server had played that step already (this device was late) or the board had gone its
  // own way: either way the board may no longer be the match's.
  RequestResync("a step of this device was refused: " + message);
}

void RoomMatchmaker::TableRefused(const std::string& message) {
  // The server could not hold this seat's stake (another device of the account took the coins
  // first), or too few seats could: the match does not start here. Back to the menu, which says why.
  engine::Log::Info("The table did not start for this device: " + message);
  auto& gm = state::GameManager::Instance();
  gm.tableRefusal = message;
  CancelStartWithBots();
  owner.CancelInvoke("startGameScene");
  if (realtime().InRoom()) LeaveRoom();
  refereed.reset();
  gm.gameSceneStarted = false;
  owner.engine().scenes().LoadScene("MenuScene");
}

// ---------------------------------------------------------------- back in step with the server

void RoomMatchmaker::RequestResync(const std::string& why) {
  auto& gm = state::GameManager::Instance();
  if (resyncPending || rejoining || !refereed || !refereed->Active() || refereed->Checked()) return;
  if (!gm.table || gm.table->MatchOver() || !realtime().InRoom()) return;
  engine::Log::Info("Out of step with the match (" + why + "): asking the server for it again");
  resyncPending = true;
  realtime().ResyncMatch(refereed->record().matchId);
}

void RoomMatchmaker::WatchForStall() {
  if (!refereed || !refereed->Active() || refereed->Checked()) return;
  // About three seconds of frames with events waiting and the board idle, or ten with events
  // waiting whatever the board does (no roll or walk takes that long: the board waits for the
  // answer to a step of its own that the server never got).
  constexpr int kStalledReleases = 180;
  constexpr int kReleasesWithoutProgress = 600;
  if (auto* gate = owner.services().gate; gate && gate->StalledReleases() >= kStalledReleases)
    RequestResync(std::to_string(gate->heldCount()) + " events held for a turn that does not come");
  else if (gate && gate->ReleasesWithoutProgress() >= kReleasesWithoutProgress)
    RequestResync(std::to_string(gate->heldCount()) + " events held while the board waits for the server");
  owner.Invoke("WatchForStall", 1.0, [this] { WatchForStall(); });
}

void RoomMatchmaker::ApplyResync(const ludo::protocol::realtime::MatchSnapshot& snapshot) {
  resyncPending = false;
  auto& gm = state::GameManager::Instance();
  // A rebuild whose table has not taken its snapshot yet takes this newer one instead. Loading the
  // scene again meanwhile would let the first new table take this snapshot and the second start
  // from none, as a fresh match (the board off the match's from then on).
  const bool rebuilding = gm.resume.has_value();
  gm.resume = state::MatchResume{snapshot.matchId, snapshot.steps,     snapshot.board,  snapshot.turnSeat,
                                 snapshot.phase,   snapshot.rollValue, snapshot.clockMs};
  refereed->Resume(snapshot);
  // Everything held so far is in the snapshot; what comes after it is for the rebuilt board.
  if (auto* gate = owner.services().gate) {
    gate->Clear();
    gate->HoldAll(true);
  }
  if (rebuilding) {
    engine::Log::Info("The board being rebuilt takes the server's newer match");
    return;
  }
  engine::Log::Info("The board is rebuilt from the server's match");
  ++resyncs;
  gm.gameSceneStarted = false;
  LoadGameScene();
  AwaitRebuiltBoard(200);
}

void RoomMatchmaker::AwaitRebuiltBoard(int tries) {
  auto& gm = state::GameManager::Instance();
  // The new table takes the snapshot (and clears it) once its scene has started.
  if ((!gm.table || gm.resume) && tries > 0) {
    owner.Invoke("AwaitRebuiltBoard", 0.05, [this, tries] { AwaitRebuiltBoard(tries - 1); });
    return;
  }
  // A snapshot no table took in all that time is dropped, so that the next answer loads the board.
  gm.resume.reset();
  if (auto* gate = owner.services().gate) gate->HoldAll(false);
}

void RoomMatchmaker::OnOwnEvent(int code, const services::EventContent& content) {
  if (refereed) refereed->Event(code, content, realtime().LocalActorNumber());
}

void RoomMatchmaker::OnEvent(int code, const services::EventContent& content, int senderActor) {
  // The content is logged for the match's own events (dice faces, pawns and seats: nothing secret),
  // so that a device's order of events can be read against the server's match record.
  std::string shown;
  const bool turnEvent = ludo::protocol::IsTurnEvent(code);
  if (const auto* text = std::get_if<std::string>(&content); text && turnEvent) {
    // Another device's text: only its digits and separators reach the log, at most a few.
    for (char c : text->substr(0, 24))
      if (std::isdigit(static_cast<unsigned char>(c)) || c == ';' || c == '-') shown += c;
    shown = " [" + shown + "]";
  }
  if (const auto* number = std::get_if<int32_t>(&content); number && turnEvent)
    shown = " [" + std::to_string(*number) + "]";
  engine::Log::Info("Received event: " + std::to_string(code) + " Sender ID: " + std::to_string(senderActor) + shown);
  if (refereed) refereed->Event(code, content, senderActor);
  auto& gm = state::GameManager::Instance();
  switch (code) {
    case kBeginPrivateGame:
    case kStartGame:
      LoadGameScene();
      break;
    case kStartWithBots:
      if (senderActor != realtime().LocalActorNumber()) LoadBots();
      break;
    case kReadyToPlay:
      gm.readyPlayersCount += 1;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- a kept seat taken back

void RoomMatchmaker::OnSeatHeld(const ludo::protocol::realtime::SeatHeld& held) {
  if (rejoining || realtime().InRoom()) return;
  engine::Log::Info("Seat " + std::to_string(held.seat) + " kept in room " + held.room + "; taking it back");
  rejoining = held;
  auto& gm = state::GameManager::Instance();
  gm.resume.reset();
  gm.awaySeats.clear();
  realtime().RejoinRoom(held.room);
}

void RoomMatchmaker::OnSeatLost(const ludo::protocol::realtime::SeatLost& lost) {
  engine::Log::Info("The seat in room " + lost.room + " was given up while this device was away");
  const bool ended = lost.reason == ludo::protocol::realtime::kSeatLostEnded;
  state::GameManager::Instance().seatLostNotice =
      state::SeatLostNotice(ended, lost.place, static_cast<int>(lost.stake), static_cast<int>(lost.prize));
}

void RoomMatchmaker::OnMatchSnapshot(const ludo::protocol::realtime::MatchSnapshot& snapshot) {
  if (!rejoining && resyncPending && refereed && refereed->record().matchId == snapshot.matchId)
    return ApplyResync(snapshot);
  if (!rejoining || (refereed && refereed->record().matchId != snapshot.matchId)) return;
  auto& gm = state::GameManager::Instance();
  gm.resume = state::MatchResume{snapshot.matchId, snapshot.steps,     snapshot.board,  snapshot.turnSeat,
                                 snapshot.phase,   snapshot.rollValue, snapshot.clockMs};
  if (refereed) refereed->Resume(snapshot);
  StartRejoinedBoard(40);
}

void RoomMatchmaker::StartRejoinedBoard(int tries) {
  auto& gm = state::GameManager::Instance();
  if (!rejoining || !gm.resume) return;
  bool named = true;
  for (size_t i = 0; i < gm.opponentsIDs.size(); ++i)
    named = named && (gm.opponentsIDs[i].empty() || !gm.opponentsNames[i].empty());
  const bool profile = gm.myPlayerData && gm.myPlayerData->hasData();
  if (!profile || (!named && tries > 0)) {
    owner.Invoke("StartRejoinedBoard", 0.05, [this, tries] { StartRejoinedBoard(tries - 1); });
    return;
  }
  rejoining.reset();
  owner.menuRequested = true;
  if (auto* lost = matchmaking::ConnectionLostController::Current()) lost->EndOutage();
  gm.currentPlayersCount = gm.requiredPlayers;
  gm.gameSceneStarted = false;
  LoadGameScene();
}

void RoomMatchmaker::RejoinFailed(const std::string& why) {
  engine::Log::Info("The kept seat could not be taken back: " + why);
  rejoining.reset();
  auto& gm = state::GameManager::Instance();
  gm.resume.reset();
  // The sign-in goes on to the menu as it does without a kept seat.
  if (gm.myPlayerData && gm.myPlayerData->hasData()) owner.signIn().WaitForLobbyThenMenu();
}

void RoomMatchmaker::OnConnectionInterrupted() {
  auto& gm = state::GameManager::Instance();
  gm.linkInterrupted = true;
  if (gm.table) gm.table->ShowConnectionNotice();
}

void RoomMatchmaker::OnConnectionRestored(bool rejoined) {
  auto& gm = state::GameManager::Instance();
  gm.linkInterrupted = false;
  if (gm.table) gm.table->ShowConnectionNotice();
  if (!refereed || !refereed->Active() || refereed->Checked()) return;
  if (rejoined) {
    // What the server sent meanwhile is lost: its snapshot, which follows, is the match.
    engine::Log::Info("Back at the seat on a new connection: the board follows the server's match");
    resyncPending = true;
  } else if (resyncPending) {
    // A resync asked for while the link was down was not sent: it goes now.
    realtime().ResyncMatch(refereed->record().matchId);
  }
}

void RoomMatchmaker::OnSeatAway(const ludo::protocol::realtime::SeatAway& away) {
  if (refereed && refereed->record().matchId != away.matchId) return;
  auto& gm = state::GameManager::Instance();
  if (away.away)
    gm.awaySeats.insert(away.seat);
  else
    gm.awaySeats.erase(away.seat);
  if (gm.table) gm.table->ShowAwaySeats();
}

}  // namespace accounts
