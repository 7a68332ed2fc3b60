#include "table/GameGUIController.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "accounts/StaticStrings.h"
#include "core/Match.h"
#include "core/StepLog.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Widgets.h"
#include "protocol/Economy.h"
#include "protocol/events/MatchEvents.h"
#include "rules/GameDiceController.h"
#include "rules/IMiniGame.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPawnController.h"
#include "services/FriendsBackend.h"
#include "services/InterstitialAds.h"
#include "social/ChatBubble.h"
#include "social/ChatWindowController.h"
#include "social/PhotonChatListener2.h"
#include "state/GameManager.h"
#include "state/StaticGameVariablesController.h"
#include "table/GameFinishWindowController.h"
#include "table/PlayerAvatarController.h"
#include "table/PlayerInfoController.h"
#include "table/UpdatePlayerTimer.h"

namespace table {

using accounts::MyPlayerData;
using state::GameManager;
using state::PlayerObject;

namespace {

void Show(engine::GameObject* object, bool on) {
  if (object && object->activeSelf() != on) object->SetActive(on);
}

void SetText(engine::GameObject* object, const std::string& value) {
  if (!object) return;
  if (auto* text = object->GetComponent<engine::Text>()) text->text = value;
}

bool IsBotId(const std::string& id) { return id.find(PlayerObject::kBotMarker) != std::string::npos; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

std::vector<int> GameGUIController::ScreenSlots(int seats, bool secondPlayerOnDiagonal, int myIndex) {
  if (seats == 1) return {0};
  if (seats == 2 && secondPlayerOnDiagonal) return {0, 2};
  if (seats >= 4) return {0, 1, 2, 3};
  // Slot = player index minus the local index, around all four slots: only a turn of the board
  // between devices, so the distances between the seats' start squares are the same everywhere.
  std::vector<int> slots;
  for (int k = 0; k < seats; ++k) slots.push_back((((myIndex + k) % seats) - myIndex + 4) % 4);
  return slots;
}

std::vector<int> GameGUIController::SeatQuarters() const {
  // The slots seat 0's device draws the seats at: seat 0 at slot 0, so each slot is the quarter.
  return ScreenSlots(static_cast<int>(playerObjects.size()), SecondPlayerOnDiagonal, 0);
}

std::pair<int, int> GameGUIController::Prizes(int seats, int stake) {
  namespace eco = ludo::protocol::economy;
  return {static_cast<int>(eco::Prize(seats, 1, stake)), static_cast<int>(eco::Prize(seats, 2, stake))};
}

void GameGUIController::SortByIds(std::vector<std::shared_ptr<PlayerObject>>& seats) {
  // A bubble sort by character code, as every device of a room does it.
  const size_t n = seats.size();
  for (size_t pass = 0; pass < n; ++pass)
    for (size_t i = 0; i + 1 < n; ++i)
      if (seats[i]->id.compare(seats[i + 1]->id) > 0) std::swap(seats[i], seats[i + 1]);
}

void GameGUIController::Start() {
  auto& gm = GameManager::Instance();
  requiredToStart = gm.type == state::MyGameType::Private ? 2 : gm.requiredPlayers;
  gm.table = this;
  // Back at a kept seat of a running match: nothing is charged or awaited, the match is rebuilt.
  const bool resuming = gm.resume && gm.realtime && gm.realtime->Refereed();
  if (gm.realtime) {
    eventHandle = gm.realtime->AddEventHandler(
        [this](uint8_t code, const services::EventContent& content, int sender) { OnEvent(code, content, sender); });
    leaveHandle = gm.realtime->AddLeaveHandler([this](const services::RoomPlayer& p) { OnPlayerLeftRoom(p); });
    if (!resuming) gm.realtime->RaiseEvent(ReadyToPlay, ludo::protocol::ReadyToPlayEvent{}.Format(), true);
  }
  // The board picture's half turn is drawn as every device does, but the picture keeps its
  // rotation: its base colours belong to the screen slots, and a turned picture would put each
  // base's colour in the corner opposite its pawns.
  boardTurned = engine().random().RangeInclusive(0, 3) != 0;

  // The stake as the cache shows it: the server charges it itself (the match settlement), so the
  // profile entries are not sent (MyPlayerData::UpdateUserData keeps the server's keys).
  if (gm.myPlayerData && !resuming) {
    gm.myPlayerData->UpdateUserData(
        {{MyPlayerData::CoinsKey, std::to_string(gm.myPlayerData->GetCoins() - gm.payoutCoins)},
         {MyPlayerData::GamesPlayedKey, std::to_string(gm.myPlayerData->GetPlayedGamesCount() + 1)}});
  }
  currentPlayerIndex = 0;
  emojiSprites = state::StaticGameVariablesController::Tables(engine()).emoji;
  myId = gm.myPlayFabId;

  BuildSeats();
  ActivePlayersInRoom = static_cast<int>(playerObjects.size());
  myIndex = 0;
  for (size_t i = 0; i < playerObjects.size(); ++i)
    if (playerObjects[i]->id == myId) myIndex = static_cast<int>(i);
  std::vector<int> slots = ScreenSlots(static_cast<int>(playerObjects.size()), SecondPlayerOnDiagonal, myIndex);
  for (int s = 0; s < 4; ++s) {
    bool used = std::find(slots.begin(), slots.end(), s) != slots.end();
    if (used || playerObjects.size() == 3) continue;  // three seats: the free slot keeps its designed look
    Show(Players[s], false);
    Show(PlayersDices[s], false);  // no die beside an empty corner
    for (auto* pawn : PlayersPawns[s].objectsArray) Show(pawn, false);
  }
  ActivePlayers.clear();
  for (int s : slots) ActivePlayers.push_back(Players[s]);

  gm.myPlayerIndex = myIndex;
  WireSeats(slots);

  currentPlayerIndex = gm.firstPlayerInGame;
  if (currentPlayerIndex < 0 || currentPlayerIndex >= static_cast<int>(playerObjects.size())) currentPlayerIndex = 0;
  gm.playerObjects = playerObjects;
  gm.currentPlayer = playerObjects.empty() ? nullptr : playerObjects[currentPlayerIndex].get();

  ShowPrizes();
  const bool lockedHome = gm.mode != state::MyGameMode::Classic;
  for (auto& seat : playerObjects) Show(seat->homeLockObjects, lockedHome);
  gm.needToKillOpponentToEnterHome = lockedHome;

  if (resuming) {
    // After every component of the scene has started (the pawns know their bases and paths).
    Invoke("ResumeMatch", 0.0, [this] { ResumeMatch(); });
    return;
  }
  gm.resume.reset();
  CountReadiness();
  CheckPlayersIfShouldFinishGame();
  WaitForPlayers();
  ShowAwaySeats();
  ShowConnectionNotice();
}

void GameGUIController::ResumeMatch() {
  auto& gm = GameManager::Instance();
  if (!gm.resume) return;
  const state::MatchResume resume = std::move(*gm.resume);
  gm.resume.reset();
  auto* board = dynamic_cast<rules::LudoGameController*>(gm.miniGame);
  core::Match* rules = Rules();
  if (!board || !rules || playerObjects.empty()) {
    engine::Log::Error("The match cannot be rebuilt here: the board has no seats");
    return;
  }
  if (auto replayed = core::ReplaySteps(*rules, resume.steps); !replayed)
    engine::Log::Error("The match was rebuilt only up to a refused step: " + replayed.refusal().text);
  if (rules->BoardText() != resume.board)
    engine::Log::Warning("The rebuilt board differs from the server's: " + rules->BoardText() + " vs " + resume.board);
  board->PlacePawnsFromRules();
  // Places and departures so far, as the table shows them when they happen.
  TakePlacesFromRules(*rules);
  for (size_t i = 0; i < playerObjects.size(); ++i) {
    const int seat = static_cast<int>(i);
    PlayerAvatarController* panel = panels[i];
    if (rules->Placed(seat)) {
      --ActivePlayersInRoom;
      const auto place = std::find(rules->Places().begin(), rules->Places().end(), seat) - rules->Places().begin() + 1;
      if (panel) {
        panel->ClearName();
        panel->Active = false;
        panel->finished = true;
        if (place == 1) Show(panel->Crown, true);
        panel->setPositionSprite(static_cast<int>(place));
      }
      Show(playerObjects[i]->dice, false);
    } else if (rules->Left(seat)) {
      --ActivePlayersInRoom;
      --requiredToStart;
      if (panel) panel->PlayerLeftRoom();
      Show(playerObjects[i]->dice, false);
    }
  }
  AllPlayersReady = true;
  ShowAwaySeats();
  ShowConnectionNotice();
  if (rules->Over()) {
    CheckPlayersIfShouldFinishGame();
    return;
  }
  currentPlayerIndex = rules->TurnSeat();
  PlayerObject& seat = *playerObjects[currentPlayerIndex];
  for (size_t i = 0; i < playerObjects.size() && i < seatDice.size(); ++i)
    if (auto* die = seatDice[i]) {
      if (static_cast<int>(i) == currentPlayerIndex)
        die->DisableDiceShadow();
      else
        die->EnableDiceShadow();
    }
  gm.currentPlayer = &seat;
  gm.isMyTurn = IsLocal(seat.id);
  StartTimer();
  if (auto* clock = clocks[currentPlayerIndex]; clock && !IsLocal(seat.id)) {
    // What is left of that seat's clock before the server plays its step (its 3 s allowance off).
    constexpr double kServerAllowanceMs = 3000;
    const double whole = std::max(1.0f, gm.playerTime) * 1000.0;
    clock->RunFrom(static_cast<float>((static_cast<double>(resume.clockMs) - kServerAllowanceMs) / whole));
  }
  board->ResumeTurn(currentPlayerIndex);
}

void GameGUIController::ShowAwaySeats() {
  const auto& away = GameManager::Instance().awaySeats;
  for (size_t i = 0; i < playerObjects.size() && i < panels.size(); ++i)
    if (panels[i]) panels[i]->SetAway(!IsLocal(playerObjects[i]->id) && away.count(static_cast<int>(i)) > 0);
}

void GameGUIController::ShowSeatNotice(const std::string& text) {
  if (!seatNotice) return;
  if (seatNoticeText) seatNoticeText->text = text;
  seatNotice->SetActive(true);
  Invoke("HideSeatNotice", 4.0, [this] { seatNotice->SetActive(false); });
}

void GameGUIController::ShowConnectionNotice() {
  const bool on = GameManager::Instance().linkInterrupted;
  if (connectionNotice && connectionNotice->activeSelf() != on) connectionNotice->SetActive(on);
}

void GameGUIController::BuildSeats() {
  auto& gm = GameManager::Instance();
  PlayersIDs = {myId};
  names = {gm.nameMy};
  avatars = {gm.avatarMy};
  for (size_t slot = 0; slot < gm.opponentsIDs.size() && slot < 3; ++slot) {
    if (gm.opponentsIDs[slot].empty()) continue;
    PlayersIDs.push_back(gm.opponentsIDs[slot]);
    names.push_back(slot < gm.opponentsNames.size() ? gm.opponentsNames[slot] : "");
    avatars.push_back(slot < gm.opponentsAvatars.size() ? gm.opponentsAvatars[slot] : "");
  }
  playerObjects.clear();
  for (size_t i = 0; i < PlayersIDs.size(); ++i)
    playerObjects.push_back(
        PlayerObject::Create(names[i], PlayersIDs[i], avatars[i], engine().random(), gm.profileBackend));
  SortByIds(playerObjects);
  if (engine::Log::enabled())
    for (auto& seat : playerObjects) engine::Log::Info(seat->id);
}

void GameGUIController::WireSeats(const std::vector<int>& slots) {
  const int n = static_cast<int>(playerObjects.size());
  panels.fill(nullptr);
  clocks.fill(nullptr);
  seatDice.fill(nullptr);
  for (int k = 0, p = myIndex; k < n && k < static_cast<int>(slots.size()); ++k, p = (p + 1) % n) {
    const int s = slots[k];
    PlayerObject& seat = *playerObjects[p];
    seat.timer = PlayersTimers[s];
    seat.ChatBubble = PlayersChatBubbles[s];
    seat.ChatBubbleText = PlayersChatBubblesText[s];
    seat.ChatbubbleImage = PlayersChatBubblesImage[s];
    seat.dice = PlayersDices[s];
    seatDice[p] = seat.dice ? seat.dice->GetComponent<rules::GameDiceController>() : nullptr;
    seat.pawns = PlayersPawns[s].objectsArray;
    for (auto* pawn : seat.pawns)
      if (pawn)
        if (auto* controller = pawn->GetComponent<rules::LudoPawnController>()) controller->playerIndex = p;
    seat.homeLockObjects = HomeLockObjects[s];
    seat.AvatarObject = ActivePlayers[k];
    if (auto* panel = seat.AvatarObject ? seat.AvatarObject->GetComponent<PlayerAvatarController>() : nullptr) {
      panels[p] = panel;
      SetText(panel->Name, seat.name);
      if (!seat.avatar.empty() && panel->Avatar)
        if (auto* image = panel->Avatar->GetComponent<engine::Image>()) image->sprite = seat.avatar;
    }
    if (seat.timer) clocks[p] = seat.timer->GetComponent<UpdatePlayerTimer>();
    if (p != myIndex && PlayersAvatarsButton[s]) {
      if (auto* button = PlayersAvatarsButton[s]->GetComponent<engine::Button>()) {
        button->onClick.RemoveAllListeners();
        std::string id = seat.id;
        button->onClick.AddListener([this, id] { ButtonClick(id); });
      }
    }
  }
}

void GameGUIController::ShowPrizes() {
  auto [first, second] = Prizes(static_cast<int>(playerObjects.size()), GameManager::Instance().payoutCoins);
  firstPlacePrize = first;
  secondPlacePrize = second;
  SetText(firstPrizeText, std::to_string(firstPlacePrize));
  SetText(secondPrizeText, std::to_string(secondPlacePrize));
  if (secondPlacePrize == 0) {
    Show(SecondPrizeObject, false);
    if (firstPrizeObject && SecondPrizeObject)
      firstPrizeObject->transform.position = SecondPrizeObject->transform.position;
  }
  if (firstPlacePrize == 0) Show(firstPrizeObject, false);  // a free table has no prize to show
}

void GameGUIController::CountReadiness() {
  auto& gm = GameManager::Instance();
  for (auto& seat : playerObjects)
    if (seat->isBot) ++gm.readyPlayersCount;
  // An offline match has no room: its only human seat is the local player, who is here. Online,
  // a human seat missing from the room's list left before the board started; the local seat is
  // never taken for such a seat.
  if (gm.offlineMode || !gm.realtime || !gm.realtime->InRoom()) return;
  std::vector<services::RoomPlayer> inRoom = gm.realtime->PlayerList();
  for (size_t i = 0; i < playerObjects.size(); ++i) {
    const auto& seat = *playerObjects[i];
    if (seat.isBot || IsLocal(seat.id)) continue;
    bool present = std::any_of(inRoom.begin(), inRoom.end(), [&](auto& p) { return p.nickName == seat.id; });
    if (present) continue;
    ++gm.readyPlayersCount;
    engine::Log::Info("Ready players: " + std::to_string(gm.readyPlayersCount));
    setPlayerDisconnected(static_cast<int>(i));
  }
}

void GameGUIController::WaitForPlayers() {
  auto& gm = GameManager::Instance();
  if (engine::Log::enabled())
    engine::Log::Info("Waiting for players " + std::to_string(gm.readyPlayersCount) + " - " +
                      std::to_string(requiredToStart));
  Invoke("WaitForPlayers", 0.1, [this] {
    auto& state = GameManager::Instance();
    if (state.readyPlayersCount < requiredToStart) {
      WaitForPlayers();
      return;
    }
    AllPlayersReady = true;
    if (FinishWindowActive || playerObjects.empty()) return;
    // The first turn goes to the seat at currentPlayerIndex, whoever sits there (a bot included).
    SetTurn();
  });
}

void GameGUIController::OnDestroy() {
  auto& gm = GameManager::Instance();
  if (gm.realtime) {
    if (eventHandle) gm.realtime->RemoveEventHandler(eventHandle);
    if (leaveHandle) gm.realtime->RemoveLeaveHandler(leaveHandle);
  }
  eventHandle = leaveHandle = 0;
  // The seats' screen objects die with this scene: nothing may reach them through the game state.
  if (gm.playerObjects == playerObjects) {
    gm.playerObjects.clear();
    gm.currentPlayer = nullptr;
  }
  if (gm.table == this) gm.table = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Turns

PlayerAvatarController* GameGUIController::PanelOf(const PlayerObject& seat) const {
  for (size_t i = 0; i < playerObjects.size(); ++i)
    if (playerObjects[i].get() == &seat) return panels[i];
  return nullptr;
}

UpdatePlayerTimer* GameGUIController::ClockOf(const PlayerObject& seat) const {
  for (size_t i = 0; i < playerObjects.size(); ++i)
    if (playerObjects[i].get() == &seat) return clocks[i];
  return nullptr;
}

core::Match* GameGUIController::Rules() const {
  auto& gm = GameManager::Instance();
  return gm.miniGame ? gm.miniGame->Rules() : nullptr;
}

void GameGUIController::setCurrentPlayerIndex(int current) {
  const int n = static_cast<int>(playerObjects.size());
  core::Match* rules = Rules();
  if (n == 0 || !rules) return;
  // The rules core holds the turn order: when `current`'s turn is over there it hands the turn on
  // itself; otherwise (the seat left, or an event this device could not check ended the turn) it
  // names the next seat still playing. With none, the turn stays where it is.
  int next = -1;
  if (rules->TurnSeat() == current && rules->phase() == core::Phase::HandOver) {
    if (auto handed = rules->ApplyHandOver(current)) next = handed->to;
  } else {
    next = rules->NextPlayingSeat(current);
  }
  if (next < 0 || next >= n) next = current;
  currentPlayerIndex = next;
  GameManager::Instance().currentPlayer = playerObjects[currentPlayerIndex].get();
}

void GameGUIController::SetTurn() {
  if (playerObjects.empty()) return;
  auto& gm = GameManager::Instance();
  for (size_t i = 0; i < playerObjects.size() && i < seatDice.size(); ++i)
    if (auto* die = seatDice[i]; die && static_cast<int>(i) != currentPlayerIndex) die->EnableDiceShadow();
  PlayerObject& seat = *playerObjects[currentPlayerIndex];
  if (auto* die = seatDice[currentPlayerIndex]) die->DisableDiceShadow();
  gm.currentPlayer = &seat;
  if (gm.miniGame) gm.miniGame->TurnBegins(currentPlayerIndex);
  if (IsLocal(seat.id)) {
    SetMyTurn();
  } else if (seat.isBot) {
    BotTurn();
  } else {
    SetOpponentTurn();
  }
}

void GameGUIController::SetMyTurn() {
  auto& gm = GameManager::Instance();
  gm.isMyTurn = true;
  if (gm.miniGame) gm.miniGame->setMyTurn();
  StartTimer();
}

void GameGUIController::SetOpponentTurn() {
  if (engine::Log::enabled()) engine::Log::Info("Opponent turn");
  engine().audio().Play(oppoTurnSource);
  GameManager::Instance().isMyTurn = false;
  StartTimer();
}

void GameGUIController::BotTurn() {
  auto& gm = GameManager::Instance();
  engine().audio().Play(oppoTurnSource);
  gm.isMyTurn = false;
  StartTimer();
  if (gm.miniGame) gm.miniGame->BotTurn(true);
}

void GameGUIController::StartTimer() {
  for (size_t i = 0; i < playerObjects.size(); ++i)
    Show(playerObjects[i]->timer, static_cast<int>(i) == currentPlayerIndex);
}

void GameGUIController::restartTimer() {
  if (currentPlayerIndex < static_cast<int>(playerObjects.size()))
    if (auto* clock = clocks[currentPlayerIndex]) clock->restartTimer();
}

void GameGUIController::PauseTimers() {
  if (currentPlayerIndex < static_cast<int>(playerObjects.size()))
    if (auto* clock = clocks[currentPlayerIndex]) clock->Pause();
}

void GameGUIController::StopTimers() {
  for (auto& seat : playerObjects) Show(seat->timer, false);
}

void GameGUIController::BotDelay() {
  if (FinishWindowActive) return;
  setCurrentPlayerIndex(currentPlayerIndex);
  SetTurn();
}

void GameGUIController::SendFinishTurn(bool isTimerOver) {
  if (FinishWindowActive || ActivePlayersInRoom < 2) return;
  auto& gm = GameManager::Instance();
  if (gm.currentPlayer && gm.currentPlayer->isBot) {
    // A refereed match's bot hands on by the server's 172.
    if (!(gm.realtime && gm.realtime->Refereed())) BotDelay();
    return;
  }
  if (isTimerOver) {
    // The local clock ran out: the turn stays here and its open step (the roll or the choice of
    // pawn) plays by itself and is sent like any other. The hand-over comes once, when that turn
    // ends, so every device moves on at the same point.
    if (currentPlayerIndex == myIndex && gm.miniGame) gm.miniGame->PlayTimedOutStep();
    return;
  }
  // Sent reliably: a lost hand-over would leave the devices on different seats for good.
  if (gm.realtime) gm.realtime->RaiseEvent(NextPlayerTurn, ludo::protocol::NextPlayerTurnEvent{myIndex}.Format(), true);
  setCurrentPlayerIndex(myIndex);
  SetTurn();
  if (gm.miniGame) gm.miniGame->setOpponentTurn();
}

// ---------------------------------------------------------------------------------------------
// Finishing and leaving

std::vector<std::string> GameGUIController::PlaceIds() const {
  std::vector<std::string> ids;
  ids.reserve(playersFinished.size());
  for (const auto& seat : playersFinished) ids.push_back(seat->id);
  return ids;
}

int GameGUIController::GetPlayerPosition(const std::string& id) const {
  for (size_t i = 0; i < playerObjects.size(); ++i)
    if (playerObjects[i]->id == id) return static_cast<int>(i);
  return -1;
}

void GameGUIController::FinishedGame() {
  auto* current = GameManager::Instance().currentPlayer;
  if (!current) return;
  SetFinishGame(current->id, IsLocal(current->id));
}

void GameGUIController::SetFinishGame(const std::string& id, bool me) {
  if (me && iFinished) return;
  const int position = GetPlayerPosition(id);
  // A seat holds one place: a repeated finish (a second event 178) must not take another.
  if (position < 0) return;
  auto seatPtr = playerObjects[position];
  if (std::find(playersFinished.begin(), playersFinished.end(), seatPtr) != playersFinished.end()) return;
  auto& gm = GameManager::Instance();
  // The rules decide the places: a seat takes one when its pawns are home, or as the last one
  // still playing.
  core::Match* rules = Rules();
  if (!rules) return;
  auto placed = rules->ApplyFinish(position);
  if (!placed) {
    engine::Log::Info("Finish refused: " + placed.refusal().text);
    return;
  }
  if (engine::Log::enabled()) engine::Log::Info("SET FINISH");
  --ActivePlayersInRoom;
  TakePlacesFromRules(*rules);
  const int place = placed->place;
  PlayerAvatarController* panel = panels[position];
  if (panel) {
    panel->ClearName();
    panel->Active = false;
    panel->finished = true;
    if (place == 1) Show(panel->Crown, true);
  }
  Show(seatPtr->dice, false);
  if (me) {
    if (gm.realtime) gm.realtime->SetKeepAliveInBackground(state::StaticStrings::photonDisconnectTimeoutLong);
    iFinished = true;
    if (ActivePlayersInRoom >= 0) {
      if (gm.realtime)
        gm.realtime->RaiseEvent(FinishedGameEvent, ludo::protocol::FinishedGameEvent{myId}.Format(), true);
      if (engine::Log::enabled()) engine::Log::Info("set finish call finish turn");
      SendFinishTurn(false);
    }
    PayPlace(place);
  }
  if (!me && gm.currentPlayer && gm.currentPlayer->isBot) SendFinishTurn(false);
  if (panel) panel->setPositionSprite(place);
  CheckPlayersIfShouldFinishGame();
  if (!heldFinishes.empty()) ApplyHeldFinishes();
}

void GameGUIController::ReceiveFinish(const std::string& id) {
  heldFinishes.push_back(id);
  ApplyHeldFinishes();
}

bool GameGUIController::FinishApplies(int seat) const {
  if (seat < 0) return true;  // unknown: SetFinishGame refuses it
  if (seat == currentPlayerIndex) return true;
  // Off its turn a player is placed only as the last one still playing on its device. This device
  // may still be playing out the bot turns that led there; the place waits until it gets there too.
  const core::Match* rules = Rules();
  if (!rules) return true;  // no board: SetFinishGame refuses it
  for (int i = 0; i < rules->SeatCount(); ++i)
    if (i != seat && rules->Playing(i)) return false;
  return true;
}

void GameGUIController::TakePlacesFromRules(const core::Match& rules) {
  playersFinished.clear();
  for (int seat : rules.Places())
    if (seat >= 0 && seat < static_cast<int>(playerObjects.size())) playersFinished.push_back(playerObjects[seat]);
}

void GameGUIController::ApplyHeldFinishes() {
  // In arrival order; one applied may make the next one apply.
  for (size_t i = 0; i < heldFinishes.size();) {
    if (FinishWindowActive) {
      heldFinishes.clear();
      return;
    }
    if (!FinishApplies(GetPlayerPosition(heldFinishes[i]))) {
      ++i;
      continue;
    }
    std::string id = std::move(heldFinishes[i]);
    heldFinishes.erase(heldFinishes.begin() + static_cast<std::ptrdiff_t>(i));
    SetFinishGame(id, false);
    i = 0;
  }
}

void GameGUIController::PayPlace(int place) {
  auto& gm = GameManager::Instance();
  auto& data = gm.myPlayerData;
  if (!data || place > 2) return;
  if (place == 1) engine().audio().Play(WinSound);
  // A refereed match is paid by the server: the coins follow its balance when it says so.
  if (gm.prize != GameManager::Prize::Shown) return;
  if (place == 1) {
    services::UserData update{
        {MyPlayerData::CoinsKey, std::to_string(data->GetCoins() + firstPlacePrize)},
        {MyPlayerData::TotalEarningsKey, std::to_string(data->GetTotalEarnings() + firstPlacePrize)}};
    if (gm.type == state::MyGameType::TwoPlayer)
      update[MyPlayerData::TwoPlayerWinsKey] = std::to_string(data->GetTwoPlayerWins() + 1);
    else if (gm.type == state::MyGameType::FourPlayer)
      update[MyPlayerData::FourPlayerWinsKey] = std::to_string(data->GetFourPlayerWins() + 1);
    data->UpdateUserData(update);
    return;
  }
  data->UpdateUserData({{MyPlayerData::CoinsKey, std::to_string(data->GetCoins() + secondPlacePrize)},
                        {MyPlayerData::TotalEarningsKey, std::to_string(data->GetTotalEarnings() + secondPlacePrize)}});
}

void GameGUIController::OnPlayerLeftRoom(const services::RoomPlayer& player) {
  engine::Log::Info("Player disconnected: " + player.nickName);
  int seat = GetPlayerPosition(player.nickName);
  if (player.reason == services::LeaveReason::Idle) {
    if (IsLocal(player.nickName)) {
      // The server played this seat's last turns by the clock and took it out; the match goes on
      // without it. Back to the menu, leaving the room as a departing player does.
      engine::Log::Info("Removed from the match for not playing");
      GameManager::Instance().seatLostNotice = std::string(state::StaticStrings::removedForNotPlaying);
      return LeaveGame(true);
    }
    const std::string name = seat >= 0 ? playerObjects[seat]->name : player.nickName;
    ShowSeatNotice(name + " was removed for not playing");
  }
  if (seat >= 0 && !IsLocal(player.nickName)) setPlayerDisconnected(seat);
  CheckPlayersIfShouldFinishGame();
}

void GameGUIController::setPlayerDisconnected(int i) {
  if (i < 0 || i >= static_cast<int>(playerObjects.size())) return;
  --requiredToStart;
  if (FinishWindowActive) return;
  PlayerAvatarController* panel = panels[i];
  // A seat that is already gone must not be counted out twice.
  if (panel && !panel->Active && !panel->finished) return;
  if (auto& gm = GameManager::Instance(); gm.miniGame)
    if (core::Match* rules = gm.miniGame->Rules()) rules->ApplyLeave(i);
  if (!panel || !panel->finished) {
    --ActivePlayersInRoom;
    engine::Log::Info("Active players: " + std::to_string(ActivePlayersInRoom));
  }
  if (currentPlayerIndex == i && ActivePlayersInRoom >= 2) {
    setCurrentPlayerIndex(i);
    if (AllPlayersReady) SetTurn();
  }
  const bool finished = panel && panel->finished;
  if (panel) panel->PlayerLeftRoom();
  Show(playerObjects[i]->dice, false);
  if (!finished)
    for (auto* object : playerObjects[i]->pawns)
      if (auto* pawn = object ? object->GetComponent<rules::LudoPawnController>() : nullptr)
        if (pawn->currentPosition >= 0) pawn->GoToInitPosition(false);
  if (!heldFinishes.empty()) ApplyHeldFinishes();
}

void GameGUIController::CheckPlayersIfShouldFinishGame() {
  if (FinishWindowActive) return;
  if (ActivePlayersInRoom <= 0) {
    StopAndFinishGame();
  } else if (ActivePlayersInRoom == 1 && !iFinished) {
    StopAndFinishGame();
  } else if (ActivePlayersInRoom == 1 && iFinished) {
    if (CheckIfOtherPlayerIsBot()) {
      AddBotToListOfWinners();
      StopAndFinishGame();
    }
  } else if (iFinished) {
    Show(TIPButtonObject, true);
  }
}

bool GameGUIController::CheckIfOtherPlayerIsBot() {
  for (size_t i = 0; i < playerObjects.size(); ++i) {
    if (!IsBotId(playerObjects[i]->id) || !panels[i] || !panels[i]->Active) continue;
    panels[i]->finished = true;
    return true;
  }
  return false;
}

void GameGUIController::AddBotToListOfWinners() {
  core::Match* rules = Rules();
  if (!rules) return;
  for (size_t i = 0; i < playerObjects.size(); ++i) {
    if (!IsBotId(playerObjects[i]->id) || !panels[i] || !panels[i]->Active) continue;
    rules->ApplyFinish(static_cast<int>(i));  // the last one playing takes the last place
  }
  TakePlacesFromRules(*rules);
}

void GameGUIController::StopAndFinishGame() {
  StopTimers();
  SetFinishGame(myId, true);
  ShowGameFinishWindow();
}

void GameGUIController::ShowGameFinishWindow() {
  if (FinishWindowActive) return;
  auto& gm = GameManager::Instance();
  if (gm.ads) gm.ads->ShowInterstitial();
  FinishWindowActive = true;
  GameFinishWindowController::Seats unplaced;
  for (size_t i = 0; i < playerObjects.size(); ++i)
    if (panels[i] && panels[i]->Active && !panels[i]->finished) unplaced.push_back(playerObjects[i]);
  if (GameFinishWindow)
    if (auto* window = GameFinishWindow->GetComponent<GameFinishWindowController>())
      window->showWindow(playersFinished, unplaced, firstPlacePrize, secondPlacePrize);
}

void GameGUIController::LeaveGame(bool finishWindow) {
  if (iFinished && !finishWindow) {
    ShowGameFinishWindow();
    return;
  }
  auto& gm = GameManager::Instance();
  gm.prize = GameManager::Prize::Shown;  // the next table shows its own until its seats are fixed
  auto& prefs = engine().prefs();
  prefs.SetInt("GamesPlayed", prefs.GetInt("GamesPlayed", 1) + 1);
  engine().scenes().LoadScene("MenuScene");
  if (gm.realtime) {
    gm.realtime->SetKeepAliveInBackground(state::StaticStrings::photonDisconnectTimeoutLong);
    // A refereed match keeps an inactive member's seat for its return; a player who leaves on
    // purpose gives the seat up (the server sends its pawns home), so it leaves for good there.
    gm.realtime->LeaveRoom(!gm.realtime->Refereed());
  }
  gm.roomOwner = false;
  gm.resetAllData();
}

// ---------------------------------------------------------------------------------------------
// Events and small controls

void GameGUIController::OnEvent(uint8_t eventcode, const services::EventContent& content, int senderid) {
  switch (eventcode) {  // the table's own events; the others are the matchmaker's and the board's
    case NextPlayerTurn:
    case SendChatMessage:
    case SendChatEmojiMessage:
    case AddFriend:
    case FinishedGameEvent:
      break;
    default:
      return;
  }
  engine::Log::Info("received event: " + std::to_string(eventcode));
  auto& gm = GameManager::Instance();
  if (!gm.realtime) return;
  if (eventcode == NextPlayerTurn) {
    auto turn = ludo::protocol::NextPlayerTurnEvent::Parse(content);
    if (!turn || turn->seat >= static_cast<int>(playerObjects.size())) return;
    // The seat's own player, or the server of a refereed match (a bot's or a timed-out turn).
    if (!gm.realtime->SpeaksFor(senderid, playerObjects[turn->seat]->id)) return;
    // A player who has just finished hands on after the finish (178) took the seat's panel out of
    // play; that last hand-over still moves the turn on.
    PlayerAvatarController* panel = panels[turn->seat];
    if (panel && (panel->Active || panel->finished) && turn->seat == currentPlayerIndex && !FinishWindowActive) {
      setCurrentPlayerIndex(turn->seat);
      SetTurn();
    }
    return;
  }
  if (eventcode == FinishedGameEvent) {
    auto finish = ludo::protocol::FinishedGameEvent::Parse(content);
    if (finish && gm.realtime->SpeaksFor(senderid, finish->playerId) && !IsLocal(finish->playerId))
      ReceiveFinish(finish->playerId);
    return;
  }
  const std::string sender = gm.realtime->NickNameOf(senderid);
  if (sender.empty()) return;
  if (eventcode == SendChatMessage) {
    if (auto chat = ludo::protocol::ChatMessageEvent::Parse(content); chat && chat->senderId == sender)
      ShowChat(false, chat->message, 0, sender);
    return;
  }
  if (eventcode == SendChatEmojiMessage) {
    if (auto emoji = ludo::protocol::ChatEmojiEvent::Parse(content); emoji && emoji->senderId == sender)
      ShowChat(true, "", emoji->emoji, sender);
    return;
  }
  if (eventcode == AddFriend) {
    if (engine().prefs().GetInt(state::StaticStrings::FriendsRequestesKey) != 0) {
      engine::Log::Info("Invitations OFF");
      return;
    }
    auto request = ludo::protocol::AddFriendEvent::Parse(content);
    if (!request || request->senderId != sender || request->addresseeId != myId) return;
    if (!invitiationDialog && buildFriendRequestDialog) buildFriendRequestDialog();
    if (auto* dialog = invitiationDialog ? invitiationDialog->GetComponent<social::PhotonChatListener2>() : nullptr)
      dialog->showInvitationDialog(request->senderId, request->senderName, "");
  }
}

void GameGUIController::ShowChat(bool emoji, const std::string& message, int number, const std::string& sender) {
  engine::Log::Info("Received message " + (emoji ? std::to_string(number) : message) + " from " + sender);
  if (emoji) {
    if (emojiSprites.empty()) return;
    number = std::min(number, static_cast<int>(emojiSprites.size()) - 1);
  }
  for (const auto& seat : playerObjects) {
    if (!seat || seat->id != sender) continue;
    Show(seat->ChatBubbleText, !emoji);
    Show(seat->ChatbubbleImage, emoji);
    if (emoji) {
      if (auto* image = seat->ChatbubbleImage ? seat->ChatbubbleImage->GetComponent<engine::Image>() : nullptr)
        image->sprite = emojiSprites[static_cast<size_t>(number)];
    } else {
      SetText(seat->ChatBubbleText, message);
    }
    if (auto* bubble = seat->ChatBubble ? seat->ChatBubble->GetComponent<social::ChatBubble>() : nullptr)
      bubble->Play();
    else
      Show(seat->ChatBubble, true);
  }
}

void GameGUIController::EnsureInfoWindow() {
  if (PlayerInfoWindow || !buildInfoWindow) return;
  auto build = std::move(buildInfoWindow);
  buildInfoWindow = nullptr;
  build();
}

void GameGUIController::ButtonClick(const std::string& id) {
  CurrentPlayerID = id;
  int seat = std::max(0, GetPlayerPosition(id));
  if (seat >= static_cast<int>(playerObjects.size()) || !panels[seat] || !panels[seat]->Active) return;
  EnsureInfoWindow();
  if (PlayerInfoWindow)
    if (auto* info = PlayerInfoWindow->GetComponent<PlayerInfoController>())
      info->ShowPlayerInfo(playerObjects[seat]->avatar, playerObjects[seat]->name, playerObjects[seat]->data);
}

void GameGUIController::AddFriendButtonClick() {
  EnsureInfoWindow();
  if (IsBotId(CurrentPlayerID)) {
    engine::Log::Info("Add Friend - It's bot!");
    Show(addedFriendWindow, true);
    return;
  }
  auto& gm = GameManager::Instance();
  // Friend requests need the online friends service, which an offline match does not have.
  if (!gm.friends || gm.offlineMode) {
    engine::Log::Info("Error adding friend: NotConnected");
    Show(addedFriendWindow, true);
    return;
  }
  const std::string added = CurrentPlayerID;
  // The answer may come after this scene has gone: it is dropped then.
  gm.friends->AddFriend(added, Guard([this, added] {
                          auto& state = GameManager::Instance();
                          if (state.realtime) {
                            std::string nick = state.realtime->LocalNickName();
                            if (nick.empty()) nick = myId;
                            state.realtime->RaiseEvent(
                                AddFriend, ludo::protocol::AddFriendEvent{nick, state.nameMy, added}.Format(), true);
                          }
                          Show(addedFriendWindow, true);
                          engine::Log::Info("Added friend successfully");
                        }),
                        Guard([this](const std::string& code, const std::string&) {
                          Show(addedFriendWindow, true);
                          engine::Log::Info("Error adding friend: " + code);
                        }));
}

void GameGUIController::ShowHideChatWindow() {
  if (chat) {
    chat->ShowHide();
    return;
  }
  if (ChatWindow) Show(ChatWindow, !ChatWindow->activeSelf());
}

void GameGUIController::ShareScreenShot() {
  auto& platform = engine().platform();
  platform.CaptureScreenshot(platform.StorageDir() + "/screenshot.png");
  platform.ShareText(std::string(state::StaticStrings::ShareScreenShotText) + " " +
                     "market://details?id=" + std::string(state::StaticStrings::AndroidPackageName));
}

void GameGUIController::TIPButton() {
  if (TIPObject) Show(TIPObject, !TIPObject->activeSelf());
}

}  // namespace table
