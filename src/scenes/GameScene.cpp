#include "scenes/GameScene.h"

#include <algorithm>
#include <string>
#include <utility>

#include "accounts/StaticStrings.h"
#include "engine/Animator.h"
#include "engine/BackHandler.h"
#include "engine/DeviceContext.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "rules/BoardLayout.h"
#include "rules/DiceController2.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"
#include "scenes/GameInitScript.h"
#include "scenes/GameSceneLayout.h"
#include "social/ChatBubble.h"
#include "social/ChatWindowController.h"
#include "social/PhotonChatListener2.h"
#include "state/GameManager.h"
#include "table/ClockCheck.h"
#include "table/GameFinishWindowController.h"
#include "table/GameGUIController.h"
#include "table/LeaveMatchDialog.h"
#include "table/PlayerAvatarController.h"
#include "table/PlayerInfoController.h"
#include "table/UpdatePlayerTimer.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using rules::BoardLayout;

// Hands out a reference, not a copy, and Build relies on that: it reads the dice seed through one
// call and clears it through another, so both calls must reach the same object of the current
// device context.
GameSceneOptions& NextGameSceneOptions() { return engine::DeviceContext::Current().Own<GameSceneOptions>(); }

namespace {

/// Pop-ups over the board: a dark panel, so their light texts read.
constexpr engine::Color kPopUpTint{44, 54, 96, 255};

constexpr float kRollLength = 0.5f;  // seconds of the die's roll animation

/// Small helpers that keep the layout below readable.
/// The back control on `o` (while it is the top-most taker) taps `button`, as the player would.
void BackTaps(GameObject* o, engine::Button* button) {
  o->AddComponent<engine::BackHandler>()->onBack.AddListener([button] { button->Click(); });
}

/// Small helpers that keep the layout below readable.
struct Builder {
  // Being a reference, it makes a Builder cheap to copy: the chat callbacks keep copies that still
  // create objects in the same engine. The engine has to outlive those callbacks.
  engine::Engine& e;

  // A child's position is an offset from its parent, which is why parts of a pawn or panel are
  // placed around {0, 0}. Y grows downwards, so a negative offset lies above the parent's centre.
  // A null parent is used for the screen's root only.
  GameObject* Make(const std::string& name, GameObject* parent, Vec2 at, Vec2 size) {
    GameObject* o = e.CreateObject(name, parent);
    o->transform.position = at;
    o->transform.size = size;
    return o;
  }
  GameObject* Picture(const std::string& name, GameObject* parent, Vec2 at, Vec2 size, const std::string& sprite,
                      Color tint = {255, 255, 255, 255}) {
    GameObject* o = Make(name, parent, at, size);
    auto* image = o->AddComponent<engine::Image>();
    image->sprite = sprite;
    image->color = tint;
    return o;
  }
  // Returns the object rather than its Text, so a caller that needs the component, as the chat and
  // the dialogs do, fetches it with GetComponent.
  GameObject* Label(const std::string& name, GameObject* parent, Vec2 at, Vec2 size, const std::string& text,
                    int fontSize = 26) {
    GameObject* o = Make(name, parent, at, size);
    auto* t = o->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = fontSize;
    return o;
  }
  // Gives its argument back, so it can wrap a creation call and the result can still be stored in
  // one expression. Children may be added afterwards; they stay out of sight with their parent
  // until something activates it.
  GameObject* Hidden(GameObject* o) {
    o->SetActive(false);
    return o;
  }
};

// Holds the pointers that one helper makes and a later one needs, and lives only as long as Build
// runs. It owns nothing: the objects belong to the scene. The first index of the two-level arrays
// is the slot, the second the square or pawn within it.
struct Scene {
  std::array<rules::LudoPathObjectController*, BoardLayout::kRingLength> ring{};
  std::array<std::array<rules::LudoPathObjectController*, BoardLayout::kHomeStretchLength>, 4> stretch{};
  std::array<std::array<rules::LudoPawnController*, 4>, 4> pawns{};
  std::array<GameObject*, 4> dice{};
};

// Creates the ring once for all slots and a separate home stretch for each slot. The squares have
// no picture of their own, only a place and a controller, since the board image already shows
// them. It must run before BuildPawns, which strings these controllers into paths.
void BuildSquares(Builder& b, GameObject* board, Scene& s) {
  GameObject* squares = b.Make("Squares", board, {0, 0}, {0, 0});
  const Vec2 cell{BoardLayout::kCellSize, BoardLayout::kCellSize};
  for (int i = 0; i < BoardLayout::kRingLength; ++i) {
    GameObject* o =
        b.Make("Ring" + std::to_string(i), squares, BoardLayout::CellPosition(BoardLayout::Ring()[i]), cell);
    auto* square = o->AddComponent<rules::LudoPathObjectController>();
    square->isProtectedPlace = BoardLayout::IsProtected(i);
    s.ring[i] = square;
  }
  for (int slot = 0; slot < 4; ++slot) {
    for (int i = 0; i < BoardLayout::kHomeStretchLength; ++i) {
      Vec2 at = BoardLayout::CellPosition(BoardLayout::HomeStretch(slot)[i]);
      const bool home = i == BoardLayout::kHomeStretchLength - 1;
      // The last square is shifted 35% of the way to the centre: if its cell lay 100 units from
      // the centre, the square would end up 65 units from it. The other squares stay exactly on
      // their cells.
      if (home) at = Lerp(at, BoardLayout::Center(), 0.35f);  // into the centre triangle
      GameObject* o = b.Make("Home" + std::to_string(slot) + "_" + std::to_string(i), squares, at, cell);
      auto* square = o->AddComponent<rules::LudoPathObjectController>();
      // The home holds any number of pawns: nothing is captured there and no joint stands there.
      square->isProtectedPlace = home;
      s.stretch[slot][i] = square;
    }
  }
}

// Needs the squares in `s` to be complete, because the paths are lists of pointers to them. The
// pawns get no turn controller here, as none exists yet; Build fills in that pointer afterwards.
void BuildPawns(Builder& b, GameObject* board, Scene& s, table::GameGUIController& table) {
  GameObject* layer = b.Make("Pawns", board, {0, 0}, {0, 0});
  const float size = GameSceneLayout::kPawnSize;
  // Joints stand only in Master matches, so only they need the joint marker.
  const bool joints = state::GameManager::Instance().mode == state::MyGameMode::Master;
  for (int slot = 0; slot < 4; ++slot) {
    std::vector<rules::LudoPathObjectController*> path;
    path.reserve(BoardLayout::kPathLength);
    // Path index 0 is the slot's start square, and the ring part runs on from there, wrapping with
    // the modulo. On a ring of 52 squares, for instance, a start at index 50 would give squares
    // 50, 51, 0, 1 and so on.
    for (int i = 0; i < BoardLayout::kRingSquaresOnPath; ++i)
      path.push_back(s.ring[(BoardLayout::StartIndex(slot) + i) % BoardLayout::kRingLength]);
    // The home stretch follows the ring part, so the last path index is the home square. Steps are
    // counted along this one list, and the order of the two loops must not change.
    for (auto* square : s.stretch[slot]) path.push_back(square);
    for (int i = 0; i < 4; ++i) {
      GameObject* o =
          b.Picture("Pawn" + std::to_string(slot) + "_" + std::to_string(i), layer, BoardLayout::BasePositions(slot)[i],
                    {size, size}, "pawn", BoardLayout::SlotColor(slot));
      o->AddComponent<engine::Button>();
      // Only the local player's pawns are ever highlighted, and the local player always sits at
      // slot 0: the other slots' pawns get no ring.
      GameObject* highlight =
          slot == 0 ? b.Hidden(b.Picture("Highlight", o, {0, 0}, {size + 14, size + 14}, "highlight_ring")) : nullptr;
      GameObject* top = b.Picture("Top", o, {0, -size * 0.22f}, {size * 0.5f, size * 0.5f}, "pawn_top");
      GameObject* topMultiple = joints ? b.Hidden(b.Picture("TopMultiple", o, {0, -size * 0.22f},
                                                            {size * 0.6f, size * 0.6f}, "pawn_top_multiple"))
                                       : nullptr;
      auto* pawn = o->AddComponent<rules::LudoPawnController>();
      // Each pawn gets its own copy of the list, but the pointers in it are shared. Pawns of
      // different slots that reach the same ring square therefore meet at one
      // LudoPathObjectController, although their path indexes for it differ.
      pawn->path = path;
      pawn->index = i;
      pawn->highlight = highlight;
      pawn->pawnTop = top;
      pawn->pawnTopMultiple = topMultiple;
      s.pawns[slot][i] = pawn;
      // The same pawn is kept twice under the same [slot][i]: as a controller in the Scene for the
      // rules and as a game object for the table. Both must keep this order so that an index means
      // the same pawn on either side.
      table.PlayersPawns[slot].objectsArray[i] = o;
    }
  }
}

// `specific` is still a bare object at this point; LudoGameController is added to it later in
// Build. That is why a die stores the object and not the controller.
void BuildDice(Builder& b, GameObject* root, Scene& s, table::GameGUIController& table, GameObject* specific) {
  const Vec2 size{GameSceneLayout::kDiceSize, GameSceneLayout::kDiceSize};
  for (int slot = 0; slot < 4; ++slot) {
    GameObject* o = b.Make("Dice" + std::to_string(slot), root, GameSceneLayout::DicePosition(slot), size);
    o->AddComponent<engine::Button>();
    GameObject* face = b.Picture("Face", o, {0, 0}, size, "dice_face:1");
    GameObject* anim = b.Make("Anim", o, {0, 0}, size);
    anim->AddComponent<engine::Image>()->sprite = "dice_roll";
    anim->AddComponent<engine::Animator>()->AddState(rules::GameDiceController::kRollState, kRollLength);
    anim->AddComponent<rules::DiceController2>()->mainDice = o;
    // The animation object starts inactive, so at first the die shows its still face with the
    // value 1.
    anim->SetActive(false);
    // The "your roll" arrow points at the local player's die only (slot 0).
    GameObject* arrow = slot == 0 ? b.Hidden(b.Picture("Arrow", o, {62.0f, 0}, {40, 40}, "arrow")) : nullptr;
    GameObject* shadow = b.Picture("Shadow", o, {0, 0}, size, "dice_shadow");
    auto* die = o->AddComponent<rules::GameDiceController>();
    die->diceValueObject = face;
    die->diceAnim = anim;
    die->arrowObject = arrow;
    die->notInteractable = shadow;
    die->isMyDice = slot == 0;
    die->LudoController = specific;
    s.dice[slot] = o;
    table.PlayersDices[slot] = o;
  }
}

void BuildPanels(Builder& b, GameObject* root, table::GameGUIController& table, GameObject* gui) {
  auto* clockCheck = gui->AddComponent<table::ClockCheck>();
  for (int slot = 0; slot < 4; ++slot) {
    const Vec2 at = GameSceneLayout::AvatarPosition(slot);
    const Color tint = BoardLayout::SlotColor(slot);
    GameObject* clock = b.Picture("Timer" + std::to_string(slot), root, at,
                                  {GameSceneLayout::kClockSize, GameSceneLayout::kClockSize}, "timer_ring", tint);
    clock->GetComponent<engine::Image>()->fillMethod = engine::FillMethod::Radial360;
    auto* timer = clock->AddComponent<table::UpdatePlayerTimer>();
    timer->myTimer = slot == 0;
    timer->GUIController = gui;
    timer->sharedCheck = clockCheck;
    clockCheck->Add(timer);
    clock->SetActive(false);
    table.PlayersTimers[slot] = clock;

    const float size = GameSceneLayout::kAvatarSize;
    GameObject* panel = b.Make("Player" + std::to_string(slot), root, at, {size, size});
    panel->AddComponent<engine::Button>();
    GameObject* main = b.Picture("Main", panel, {0, 0}, {size, size}, "avatar_frame", tint);
    GameObject* avatar = b.Picture("Avatar", main, {0, 0}, {size - 14, size - 14}, "avatar:0");
    // Names sit on the side away from the board: above the top panels, below the bottom ones.
    const float nameY = slot == 1 || slot == 2 ? -size * 0.5f - 30 : size * 0.5f + 26;
    GameObject* name = b.Label("Name", panel, {0, nameY}, {170, 34}, "", 24);
    GameObject* crown = b.Hidden(b.Picture("Crown", panel, {0, -size * 0.5f - 6}, {56, 40}, "crown"));
    GameObject* position =
        b.Hidden(b.Picture("Position", panel, {size * 0.38f, size * 0.38f}, {44, 44}, "place_badge:1"));
    GameObject* left = b.Hidden(b.Picture("LeftRoom", panel, {0, 0}, {size, size}, "left_room"));
    // A seat whose player's connection dropped: the avatar dimmed, and the word across it.
    GameObject* away = b.Hidden(b.Picture("Away", panel, {0, 0}, {size, size}, "dim", {0, 0, 0, 170}));
    b.Label("Text", away, {0, 0}, {size + 24, 30}, "disconnected", 20);
    auto* controller = panel->AddComponent<table::PlayerAvatarController>();
    controller->Name = name;
    controller->Avatar = avatar;
    controller->Timer = clock;
    controller->MainObject = main;
    controller->Crown = crown;
    controller->Position = position;
    controller->leftRoomObject = left;
    controller->awayObject = away;
    table.Players[slot] = panel;
    table.PlayersAvatarsButton[slot] = panel;

    const float towardsBoard = slot == 1 || slot == 2 ? 92.0f : -92.0f;
    // A bubble over a corner seat is pulled in so it stays whole on the screen.
    const float bubbleX = std::clamp(at.x, 110.0f + 6, 720.0f - 110 - 6);
    GameObject* bubble =
        b.Hidden(b.Picture("Bubble" + std::to_string(slot), root, {bubbleX, at.y + towardsBoard}, {220, 64}, "bubble"));
    table.PlayersChatBubbles[slot] = bubble;
    table.PlayersChatBubblesText[slot] = b.Label("Text", bubble, {0, 0}, {204, 56}, "", 22);
    table.PlayersChatBubblesImage[slot] = b.Picture("Emoji", bubble, {0, 0}, {52, 52}, "");
    bubble->AddComponent<social::ChatBubble>();

    // The lock sits on the second square of the slot's home stretch; Classic matches have none.
    if (state::GameManager::Instance().mode != state::MyGameMode::Classic) {
      Vec2 lockAt = BoardLayout::CellPosition(BoardLayout::HomeStretch(slot)[1]);
      table.HomeLockObjects[slot] =
          b.Hidden(b.Picture("HomeLock" + std::to_string(slot), root, lockAt, {40, 40}, "home_lock"));
    }
  }
}

void BuildPrizes(Builder& b, GameObject* root, table::GameGUIController& table) {
  const Vec2 size{GameSceneLayout::kPrizeWidth, 64};
  table.firstPrizeObject = b.Picture("FirstPrize", root, GameSceneLayout::kFirstPrize, size, "prize_label");
  b.Label("Label", table.firstPrizeObject, {-52, 0}, {52, 40}, "1st", 22);
  b.Picture("Coin", table.firstPrizeObject, {-12, 0}, {28, 28}, "coin");
  table.firstPrizeText = b.Label("Text", table.firstPrizeObject, {40, 0}, {74, 40}, "0", 26);
  table.SecondPrizeObject = b.Picture("SecondPrize", root, GameSceneLayout::kSecondPrize, size, "prize_label");
  b.Label("Label", table.SecondPrizeObject, {-52, 0}, {52, 40}, "2nd", 22);
  b.Picture("Coin", table.SecondPrizeObject, {-12, 0}, {28, 28}, "coin");
  table.secondPrizeText = b.Label("Text", table.SecondPrizeObject, {40, 0}, {74, 40}, "0", 26);
}

void BuildResultsWindow(Builder& b, GameObject* root, table::GameGUIController& table) {
  GameObject* holder = b.Make("GameFinishWindow", root, GameSceneLayout::kCentre, {0, 0});
  auto* results = holder->AddComponent<table::GameFinishWindowController>();
  GameObject* window = b.Hidden(b.Make("Window", holder, {0, 0}, {720, 1280}));
  window->AddComponent<engine::Image>()->sprite = "dim";
  window->GetComponent<engine::Image>()->raycastTarget = true;
  GameObject* frame = b.Picture("Frame", window, {0, 0}, {620, 780}, "window");
  b.Label("Title", frame, {0, -340}, {560, 60}, "Results", 40);
  for (int row = 0; row < 4; ++row) {
    const float y = -230.0f + 120.0f * static_cast<float>(row);
    GameObject* r = b.Make("Row" + std::to_string(row), frame, {0, y}, {560, 104});
    results->Backgrounds.push_back(
        b.Hidden(b.Picture("Background", r, {0, 0}, {560, 104}, "panel", {150, 104, 24, 255})));
    results->placeIndicators.push_back(
        b.Picture("Place", r, {-230, 0}, {56, 56}, "place_badge:" + std::to_string(row + 1)));
    results->AvatarsImage.push_back(b.Picture("Avatar", r, {-140, 0}, {88, 88}, "avatar:0"));
    // Between the picture and the prize label (which starts 130 right of the row's centre).
    results->Names.push_back(b.Label("Name", r, {20, 0}, {200, 44}, "", 28));
    results->AvatarsMain.push_back(r);
    if (row < 2) {
      GameObject* prize = b.Make("Prize" + std::to_string(row), r, {200, 0}, {140, 56});
      prize->AddComponent<engine::Image>()->sprite = "prize_label";
      b.Picture("Coin", prize, {-44, 0}, {30, 30}, "coin");
      results->prizeText.push_back(b.Label("Text", prize, {16, 0}, {90, 44}, "0", 26));
      results->PrizeMainObjects.push_back(prize);
    }
  }
  results->diceVerdict = b.Hidden(b.Label("DiceVerdict", frame, {0, 250}, {580, 56}, "", 20));
  GameObject* again = b.Picture("PlayAgain", frame, {-140, 320}, {260, 80}, "button", {40, 170, 70, 255});
  b.Label("Text", again, {0, 0}, {240, 60}, "Play again", 30);
  again->AddComponent<engine::Button>()->onClick.AddListener([&table] {
    table::GameFinishWindowController::RecordPlayAgain(static_cast<int>(table.playerObjects.size()));
    table.LeaveGame(true);
  });
  results->playAgainButton = again;
  GameObject* leave = b.Picture("Leave", frame, {140, 320}, {260, 80}, "button", {90, 90, 110, 255});
  b.Label("Text", leave, {0, 0}, {240, 60}, "Leave", 30);
  auto* leaveButton = leave->AddComponent<engine::Button>();
  leaveButton->onClick.AddListener([&table] { table.LeaveGame(true); });
  BackTaps(window, leaveButton);
  results->Window = window;
  table.GameFinishWindow = holder;
}

void BuildInfoWindow(Builder& b, GameObject* root, table::GameGUIController& table) {
  GameObject* holder = b.Make("PlayerInfoWindow", root, GameSceneLayout::kCentre, {0, 0});
  auto* info = holder->AddComponent<table::PlayerInfoController>();
  GameObject* window = b.Hidden(b.Make("Window", holder, {0, 0}, {720, 1280}));
  auto* dim = window->AddComponent<engine::Image>();
  dim->sprite = "dim";
  dim->raycastTarget = true;
  // No title: a plain panel, so no empty title band sits over the picture.
  GameObject* frame = b.Picture("Frame", window, {0, 0}, {600, 720}, "panel", kPopUpTint);
  info->avatar = b.Picture("Avatar", frame, {0, -240}, {150, 150}, "avatar:0");
  info->playername = b.Label("Name", frame, {0, -135}, {500, 50}, "", 34);
  struct Row {
    const char* label;
    engine::GameObject** value;
  };
  GameObject* fourLabel = nullptr;
  const Row rows[] = {{"Total earnings", &info->TotalEarningsValue},
                      {"Coins", &info->CurrentMoneyValue},
                      {"Games played", &info->GamesPlayedValue},
                      {"Games won", &info->GamesWonValue},
                      {"Win rate", &info->WinRateValue},
                      {"Two-player wins", &info->TwoPlayerWinsValue},
                      {"Four-player wins", &info->FourPlayerWinsValue}};
  float y = -75;
  for (const auto& row : rows) {
    GameObject* label = b.Label(std::string("L") + row.label, frame, {-120, y}, {300, 40}, row.label, 26);
    label->GetComponent<engine::Text>()->alignment = engine::TextAlignment::Left;
    *row.value = b.Label("Value", frame, {170, y}, {200, 40}, "0", 26);
    if (row.value == &info->FourPlayerWinsValue) fourLabel = label;
    y += 50;
  }
  info->FourPlayerWinsText = fourLabel;
  GameObject* add = b.Picture("AddFriend", frame, {-130, 300}, {220, 70}, "button", {30, 110, 230, 255});
  b.Label("Text", add, {0, 0}, {200, 50}, "Add friend", 26);
  add->AddComponent<engine::Button>()->onClick.AddListener([&table] { table.AddFriendButtonClick(); });
  info->addFriendButton = add;
  GameObject* edit = b.Hidden(b.Picture("EditProfile", frame, {-130, 300}, {220, 70}, "button", {30, 110, 230, 255}));
  b.Label("Text", edit, {0, 0}, {200, 50}, "Edit profile", 26);
  info->editProfileButton = edit;
  GameObject* close = b.Picture("Close", frame, {130, 300}, {220, 70}, "button", {220, 50, 50, 255});
  b.Label("Text", close, {0, 0}, {200, 50}, "Close", 26);
  auto* closeButton = close->AddComponent<engine::Button>();
  closeButton->onClick.AddListener([window] { window->SetActive(false); });
  BackTaps(window, closeButton);
  info->window = window;
  table.PlayerInfoWindow = holder;

  GameObject* added =
      b.Hidden(b.Picture("AddedFriendWindow", root, GameSceneLayout::kCentre, {420, 200}, "panel", kPopUpTint));
  b.Label("Text", added, {0, -30}, {380, 50}, "Friend request sent", 28);
  GameObject* ok = b.Picture("Ok", added, {0, 50}, {160, 60}, "button", {88, 96, 120, 255});
  b.Label("Text", ok, {0, 0}, {140, 50}, "OK", 26);
  auto* okButton = ok->AddComponent<engine::Button>();
  okButton->onClick.AddListener([added] { added->SetActive(false); });
  BackTaps(added, okButton);
  table.addedFriendWindow = added;
}

/// The friend-request dialog, built when the first request arrives.
void BuildFriendRequestDialog(Builder& b, GameObject* root, table::GameGUIController& table) {
  GameObject* dialog =
      b.Hidden(b.Picture("FriendRequestDialog", root, GameSceneLayout::kCentre, {520, 260}, "panel", kPopUpTint));
  dialog->GetComponent<engine::Image>()->raycastTarget = true;
  auto* request = dialog->AddComponent<social::PhotonChatListener2>();
  request->text = b.Label("Text", dialog, {0, -50}, {480, 90}, "", 26)->GetComponent<engine::Text>();
  request->acceptButton = b.Picture("Accept", dialog, {-110, 70}, {190, 64}, "button", {46, 160, 90, 255});
  b.Label("Text", request->acceptButton, {0, 0}, {170, 50}, "Accept", 26);
  request->acceptButton->AddComponent<engine::Button>()->onClick.AddListener([request] { request->accept(); });
  request->rejectButton = b.Picture("Reject", dialog, {110, 70}, {190, 64}, "button", {90, 90, 110, 255});
  b.Label("Text", request->rejectButton, {0, 0}, {170, 50}, "No, thanks", 26);
  request->rejectButton->AddComponent<engine::Button>()->onClick.AddListener([request] { request->hideDialog(); });
  // The pointer is copied once, so the added-friend window must already exist. Build's callback
  // sees to that by calling EnsureInfoWindow before this helper.
  request->addedFriendWindow = table.addedFriendWindow;
  table.invitiationDialog = dialog;
}

void BuildConnectionNotice(Builder& b, GameObject* root, table::GameGUIController& table) {
  // Across the top of the board while a lost link is being got back; it takes no taps.
  GameObject* notice = b.Hidden(
      b.Picture("ConnectionNotice", root, GameSceneLayout::kConnectionNotice, {620, 64}, "dim", {0, 0, 0, 200}));
  b.Label("Text", notice, {0, 0}, {600, 44}, std::string(state::StaticStrings::reconnecting), 28);
  table.connectionNotice = notice;
  // Below it, for a few seconds: what became of a seat (a player removed for not playing).
  GameObject* seatNotice = b.Hidden(b.Picture("SeatNotice", root, GameSceneLayout::kSeatNotice, {620, 64}, "dim",
                                              {0, 0, 0, 200}));
  table.seatNoticeText = b.Label("Text", seatNotice, {0, 0}, {600, 44}, "", 26)->GetComponent<engine::Text>();
  table.seatNotice = seatNotice;
}

void BuildControls(Builder& b, GameObject* root, table::GameGUIController& table, rules::LudoGameController& ludo) {
  GameObject* toggle = b.Picture("AutoToggle", root, GameSceneLayout::kAutoToggle, {120, 60}, "toggle_off");
  b.Label("Label", toggle, {0, -52}, {160, 36}, "Auto", 24);
  auto* t = toggle->AddComponent<engine::Toggle>();
  auto* image = toggle->GetComponent<engine::Image>();
  t->onValueChanged.AddListener([&ludo, image](bool on) {
    ludo.SetAutoPlay(on);
    image->sprite = on ? "toggle_on" : "toggle_off";
  });
  ludo.autoToggle = t;

  GameObject* leave =
      b.Picture("LeaveButton", root, GameSceneLayout::kLeaveButton, {200, 60}, "button", {90, 90, 110, 255});
  b.Label("Text", leave, {0, 0}, {180, 44}, "Leave", 26);
  auto* leaving = leave->AddComponent<table::LeaveMatchDialog>();
  leaving->table = &table;
  auto* leaveButton = leave->AddComponent<engine::Button>();
  leaveButton->onClick.AddListener([leaving] { leaving->Request(); });
  // The back control on the board is the leave control: it asks first while the match runs.
  BackTaps(root, leaveButton);
  GameObject* confirm = b.Hidden(b.Make("LeaveConfirm", root, GameSceneLayout::kCentre, {720, 1280}));
  auto* dim = confirm->AddComponent<engine::Image>();
  dim->sprite = "dim";
  dim->raycastTarget = true;
  GameObject* box = b.Picture("Box", confirm, {0, 0}, {560, 320}, "panel", kPopUpTint);
  leaving->question = b.Label("Text", box, {0, -60}, {500, 120}, "", 28)->GetComponent<engine::Text>();
  GameObject* stay = b.Picture("Stay", box, {-130, 90}, {220, 76}, "button", {46, 160, 90, 255});
  b.Label("Text", stay, {0, 0}, {200, 56}, "Stay", 28);
  auto* stayButton = stay->AddComponent<engine::Button>();
  stayButton->onClick.AddListener([leaving] { leaving->Stay(); });
  BackTaps(confirm, stayButton);
  GameObject* go = b.Picture("Leave", box, {130, 90}, {220, 76}, "button", {200, 60, 60, 255});
  b.Label("Text", go, {0, 0}, {200, 56}, "Leave", 28);
  go->AddComponent<engine::Button>()->onClick.AddListener([leaving] { leaving->Confirm(); });
  leaving->dialog = confirm;

  table.TIPButtonObject = b.Hidden(b.Picture("TipButton", root, GameSceneLayout::kTipButton, {260, 56}, "button"));
  b.Label("Text", table.TIPButtonObject, {0, 0}, {240, 44}, "Watching the others", 22);
  table.TIPButtonObject->AddComponent<engine::Button>()->onClick.AddListener([&table] { table.TIPButton(); });
  table.TIPObject = b.Hidden(b.Picture("TipPanel", root, {360, 640}, {520, 200}, "panel"));
  b.Label("Text", table.TIPObject, {0, 0}, {480, 160},
          "You have finished. Watch the others, or leave: your prize is paid.", 24);
}

/// The chat button under the board and the chat window over its lower half: three columns of
/// phrases and a row of emojis, both scrolling when they hold more than fits. The window is
/// built when it first opens, which most matches never do.
void BuildChat(Builder& b, GameObject* root, table::GameGUIController& table) {
  GameObject* button =
      b.Picture("ChatButton", root, GameSceneLayout::kChatButton, {150, 48}, "button", {70, 110, 170, 255});
  auto* label = b.Label("Text", button, {0, 0}, {140, 40}, social::ChatWindowController::kClosedLabel, 24)
                    ->GetComponent<engine::Text>();
  label->bold = true;
  button->AddComponent<engine::Button>()->onClick.AddListener([&table] { table.ShowHideChatWindow(); });

  // The controller sits on an object that stays active, so it starts while the window is closed.
  auto* chat = b.Make("ChatController", root, {0, 0}, {0, 0})->AddComponent<social::ChatWindowController>();
  chat->ChatButton = label;
  chat->myChatBubble = table.PlayersChatBubbles[0];
  chat->myChatBubbleText = table.PlayersChatBubblesText[0]->GetComponent<engine::Text>();
  chat->myChatBubbleImage = table.PlayersChatBubblesImage[0];
  chat->buildWindow = [b, root, chat, &table]() mutable {
    GameObject* window = b.Hidden(b.Picture("ChatWindow", root, GameSceneLayout::kChatWindow, {680, 540}, "panel"));
    window->GetComponent<engine::Image>()->raycastTarget = true;
    GameObject* grid = b.Make("Phrases", window, {0, -50}, {660, 400});
    auto* phrases = grid->AddComponent<engine::LayoutGroup>(engine::LayoutKind::Grid);
    phrases->columns = 3;
    phrases->cellSize = {212, 52};
    phrases->spacing = 8;
    phrases->scrollable = true;
    GameObject* row = b.Make("Emojis", window, {0, 210}, {660, 76});
    auto* emojis = row->AddComponent<engine::LayoutGroup>(engine::LayoutKind::Horizontal);
    emojis->spacing = 10;
    emojis->scrollable = true;
    chat->gridView = grid;
    chat->horizontalEmojiView = row;
    chat->chatWindow = window;
    table.ChatWindow = window;
    window->AddComponent<engine::BackHandler>()->onBack.AddListener([chat] { chat->Hide(); });
  };
  chat->makePhraseButton = [b](GameObject* container, const std::string& phrase) mutable {
    GameObject* o = b.Picture("Phrase", container, {0, 0}, {212, 52}, "button", {60, 70, 100, 255});
    b.Label("Text", o, {0, 0}, {200, 46}, phrase, 20);
    return o->AddComponent<engine::Button>();
  };
  chat->makeEmojiButton = [b](GameObject* container, const std::string& sprite) mutable {
    GameObject* o = b.Picture("Emoji", container, {0, 0}, {64, 64}, sprite);
    return o->AddComponent<engine::Button>();
  };
  table.ChatButton = button;
  table.chat = chat;
}

void Build(engine::Engine& e) {
  Builder b{e};
  Scene s;
  GameObject* root = b.Make("BoardScreen", nullptr, {0, 0}, {0, 0});
  GameObject* board = b.Picture("Board", root, BoardLayout::Center(), {720, 720}, "board");
  board->transform.position = BoardLayout::Center();
  // The squares and pawns use canvas coordinates, so their layer sits at the canvas origin.
  GameObject* layer = b.Make("BoardLayer", root, {0, 0}, {0, 0});

  // The table is created before the board's components only as an object; its controller is
  // added last so that every square, pawn and die has started when the table sets the match up.
  GameObject* gui = b.Make("GameGui", root, {0, 0}, {0, 0});
  GameObject* specific = b.Make(rules::LudoGameController::kObjectName, root, {0, 0}, {0, 0});
  table::GameGUIController staging;  // collects the scene's objects before the real controller exists

  BuildSquares(b, layer, s);
  BuildPawns(b, layer, s, staging);
  BuildDice(b, root, s, staging, specific);
  BuildPanels(b, root, staging, gui);
  BuildPrizes(b, root, staging);

  auto* ludo = specific->AddComponent<rules::LudoGameController>();
  for (int slot = 0; slot < 4; ++slot) ludo->dice[slot] = s.dice[slot];
  ludo->Pawns1 = s.pawns[0];
  ludo->Pawns2 = s.pawns[1];
  ludo->Pawns3 = s.pawns[2];
  ludo->Pawns4 = s.pawns[3];
  ludo->GameGui = gui;
  ludo->isAuto = NextGameSceneOptions().localAutoPlay;
  ludo->diceSeed = NextGameSceneOptions().diceSeed;
  NextGameSceneOptions().diceSeed = 0;  // one match only: the next draws its own

  auto* table = gui->AddComponent<table::GameGUIController>();
  ludo->gUIController = table;
  for (auto* pawn : {&s.pawns[0], &s.pawns[1], &s.pawns[2], &s.pawns[3]})
    for (auto* p : *pawn) p->ludoController = ludo;
  table->PlayersPawns = staging.PlayersPawns;
  table->PlayersDices = staging.PlayersDices;
  table->HomeLockObjects = staging.HomeLockObjects;
  table->Players = staging.Players;
  table->PlayersTimers = staging.PlayersTimers;
  table->PlayersChatBubbles = staging.PlayersChatBubbles;
  table->PlayersChatBubblesText = staging.PlayersChatBubblesText;
  table->PlayersChatBubblesImage = staging.PlayersChatBubblesImage;
  table->PlayersAvatarsButton = staging.PlayersAvatarsButton;
  table->firstPrizeObject = staging.firstPrizeObject;
  table->SecondPrizeObject = staging.SecondPrizeObject;
  table->firstPrizeText = staging.firstPrizeText;
  table->secondPrizeText = staging.secondPrizeText;
  table->ludoBoard = board;

  BuildControls(b, root, *table, *ludo);
  BuildChat(b, root, *table);
  BuildConnectionNotice(b, root, *table);
  // The leave question covers the chat button too (the results, built next, cover both).
  if (GameObject* confirm = root->FindChild("LeaveConfirm")) confirm->SetAsLastSibling();
  if (ludo->isAuto) ludo->autoToggle->SetIsOnWithoutNotify(true);
  if (ludo->isAuto) root->FindChild("AutoToggle")->GetComponent<engine::Image>()->sprite = "toggle_on";
  BuildResultsWindow(b, root, *table);
  // The information window (and its add-friend confirmation) opens only on an avatar tap, which
  // most matches never see: it is built on the first tap, not with the board.
  table->buildInfoWindow = [&e, root, table] {
    Builder later{e};
    BuildInfoWindow(later, root, *table);
    e.FlushStarts();  // started at once: the tap that built it shows it in the same frame
  };
  table->buildFriendRequestDialog = [&e, root, table] {
    Builder later{e};
    table->EnsureInfoWindow();  // the friend-added window the dialog opens lives there
    BuildFriendRequestDialog(later, root, *table);
  };

  // Avatar taps open the information window; the local panel shows the player's own record.
  table->Players[0]->GetComponent<engine::Button>()->onClick.AddListener([table] {
    table->EnsureInfoWindow();
    if (auto* info = table->PlayerInfoWindow->GetComponent<table::PlayerInfoController>()) info->ShowPlayerInfo(0);
  });
  for (int slot = 0; slot < 4; ++slot) s.dice[slot]->SetAsLastSibling();  // dice above the panels' name texts
  root->AddComponent<GameInitScript>();
}

}  // namespace

// Only stores the builder under its name; no object is made until the scene is loaded. It
// therefore has to be called before anything asks for "GameScene".
void RegisterGameScene(engine::Engine& engine) { engine.scenes().Register("GameScene", Build); }

}  // namespace scenes
