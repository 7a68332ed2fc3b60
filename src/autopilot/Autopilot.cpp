#include "autopilot/Autopilot.h"

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <map>

#include "autopilot/ScreenTable.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "matchmaking/RefereedMatch.h"
#include "rules/BoardText.h"
#include "rules/ITableController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPawnController.h"
#include "scenes/GameScene.h"
#include "services/net/RealtimeRooms.h"
#include "shell/InitMenuScript.h"
#include "shell/SocialIdentityDialog.h"
#include "shell/scenes/AdOverlay.h"
#include "signin/FacebookManager.h"
#include "signin/PlayFabManager.h"
#include "signin/SignInScreen.h"
#include "social/ChatWindowController.h"
#include "social/FacebookFriendsMenu.h"
#include "social/PhotonChatListener.h"
#include "social/PlayFabFriendScript.h"
#include "state/GameManager.h"
#include "table/GameGUIController.h"

namespace autopilot {

namespace json = boost::json;
using shell::AdOverlay;
using shell::InitMenuScript;
using shell::SocialIdentityDialog;

namespace {

template <class T>
T* FindIn(const engine::GameObject& object) {
  if (auto* c = object.GetComponent<T>()) return c;
  for (const auto& child : object.children())
    if (auto* c = FindIn<T>(*child)) return c;
  return nullptr;
}

template <class T>
T* FindComponent(engine::Engine& e) {
  for (const auto& root : e.sceneRoots())
    if (auto* c = FindIn<T>(*root)) return c;
  return nullptr;
}

template <class T>
void CollectIn(const engine::GameObject& object, std::vector<T*>& out) {
  if (auto* c = object.GetComponent<T>()) out.push_back(c);
  for (const auto& child : object.children()) CollectIn<T>(*child, out);
}

bool Visible(engine::GameObject* o) { return o && o->activeInHierarchy(); }

std::string LabelText(engine::Engine& e, const std::string& name) {
  engine::GameObject* o = e.Find(name);
  auto* text = o ? o->GetComponent<engine::Text>() : nullptr;
  return text ? text->text : std::string();
}

int CoinsNow() {
  auto& gm = state::GameManager::Instance();
  return gm.myPlayerData ? gm.myPlayerData->GetCoins() : 0;
}

}  // namespace

Autopilot::Autopilot(std::vector<PlanStep> plan, Output output, double stepTimeoutSeconds)
    : plan(std::move(plan)), output(std::move(output)), stepTimeout(stepTimeoutSeconds) {}

void Autopilot::Awake() {
  stepStarted = WallSeconds();
  gameObject()->DontDestroyOnLoad();
  SetUpdating(true);
}

void Autopilot::Emit(const json::object& line) { output(json::serialize(line)); }

void Autopilot::Fail(const std::string& what) {
  Emit({{"event", "error"}, {"what", what}});
  done = true;
  code = 2;
}

double Autopilot::WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Autopilot::NextStep() {
  ++stepIndex;
  phase = 0;
  stepStarted = WallSeconds();
}

bool Autopilot::Tap(const std::string& objectName) {
  engine::GameObject* o = engine().Find(objectName);
  if (!Visible(o)) return false;
  auto* button = o->GetComponent<engine::Button>();
  if (button) return button->interactable && button->Click();
  if (auto* toggle = o->GetComponent<engine::Toggle>()) {
    if (!toggle->isOn()) toggle->SetIsOn(true);
    return true;
  }
  return false;
}

bool Autopilot::InMenu() const {
  return engine().scenes().activeScene() == "MenuScene" && !engine().scenes().loadPending();
}

void Autopilot::Update() {
  if (done) return;
  Observe();
  if (done) return;
  if (stepIndex >= plan.size()) return;  // the plan ran out: the client stays as it is
  if (engine().time() < waitUntil) return;
  if (WallSeconds() - stepStarted > stepTimeout) {
    Fail("step \"" + plan[stepIndex].kind + "\" did not complete within " +
         std::to_string(static_cast<int>(stepTimeout)) + " seconds");
    return;
  }
  if (RunStep(plan[stepIndex])) NextStep();
}

void Autopilot::Shoot(const std::string& name, bool condition) {
  if (!screenshot || !condition) return;
  auto [it, fresh] = shotSeen.emplace(name, engine().time());
  // Half a second on screen first, so the layout has settled; then one picture.
  if (it->second >= 0 && engine().time() - it->second >= 0.5) {
    screenshot(name);
    it->second = -1;
  }
  (void)fresh;
}

void Autopilot::Observe() {
  auto& e = engine();
  auto& gm = state::GameManager::Instance();
  const std::string& scene = e.scenes().activeScene();
  if (screenshot) {
    const ScreenContext context{e, gm, scene, matchStartReported, matchStartedAt};
    for (const Screen& screen : Screens()) Shoot(screen.name, screen.shown(context));
  }
  // A scene built again (a board rebuilt from the server's match) is reported again.
  if (scene != lastScene || e.scenes().loads() != lastSceneLoads) {
    lastScene = scene;
    lastSceneLoads = e.scenes().loads();
    Emit({{"event", "scene"}, {"name", scene}});
    if (scene == "LoginSplash") signedInReported = false;
    if (scene == "GameScene") {
      matchStartReported = matchEndReported = diceReported = false;
      reportedTurn = -1;
      chatSeen.clear();
    }
  }
  // The board's lost-link notice: up while a new connection takes the seat back.
  if (gm.linkInterrupted != linkLostReported) {
    linkLostReported = gm.linkInterrupted;
    Emit({{"event", "link"}, {"state", linkLostReported ? "lost" : "back"}});
  }
  auto* manager = accounts::PlayFabManager::Current();
  if (!signedInReported && scene == "MenuScene" && gm.myPlayerData && gm.myPlayerData->hasData()) {
    signedInReported = true;
    Emit({{"event", "signed_in"},
          {"id", manager ? manager->PlayFabId : gm.myPlayFabId},
          {"coins", CoinsNow()},
          {"name", gm.nameMy}});
  }
  if (manager && manager->services().realtime) {
    auto* rt = manager->services().realtime;
    std::string name = rt->InRoom() ? rt->CurrentRoom().name : std::string();
    if (!name.empty() && name != reportedRoom) {
      bool privateOwn = gm.type == state::MyGameType::Private && !gm.JoinedByID;
      if (!privateOwn) {
        reportedRoom = name;
        Emit({{"event", "room"}, {"name", name}, {"code", nullptr}});
      }
    }
    if (name.empty()) reportedRoom.clear();
  }
  if (scene != "GameScene") return;
  auto* table = FindComponent<table::GameGUIController>(e);
  if (!table) return;
  auto* results = gm.table;
  if (!matchStartReported && table->AllPlayersReady) {
    matchStartReported = true;
    matchStartedAt = e.time();
    json::array seats;
    for (const auto& seat : gm.playerObjects) seats.emplace_back(seat->id);
    Emit({{"event", "match_start"},
          {"mode", state::ToString(gm.mode)},
          {"type", state::ToString(gm.type)},
          {"seats", seats}});
  }
  // Each hand-over, so that a run outside can wait for the match to be under way.
  if (matchStartReported && table->GetCurrentPlayerIndex() != reportedTurn) {
    reportedTurn = table->GetCurrentPlayerIndex();
    Emit({{"event", "turn"}, {"seat", reportedTurn}});
  }
  ReportChat();
  if (!matchEndReported && results && results->MatchOver()) {
    matchEndReported = true;
    matchEndedAt = e.time();
    json::array places;
    for (const auto& id : results->PlaceIds()) places.emplace_back(id);
    Emit({{"event", "match_end"}, {"places", places}, {"board", BoardText(e)}, {"coins", CoinsNow()}});
  }
  if (!diceReported && !gm.diceVerdict.empty()) {
    diceReported = true;
    const auto* dice = manager ? manager->refereedMatch() : nullptr;
    Emit({{"event", "dice"},
          {"verified", gm.diceVerified},
          {"message", gm.diceVerdict},
          {"record", dice ? dice->RecordPath() : std::string()},
          {"rolls", dice ? static_cast<std::int64_t>(dice->record().rolls.size()) : 0}});
  }
}

std::string Autopilot::BoardText(engine::Engine&) { return rules::BoardText::Current(); }

bool Autopilot::RunStep(const PlanStep& step) {
  const std::string& k = step.kind;
  if (phase == 0 && (k == "table" || k == "private-create" || k == "private-join" || k == "offline" || k == "again")) {
    // Auto-play chosen for the coming match is on from its first turn.
    bool autoNext = stepIndex + 1 < plan.size() && plan[stepIndex + 1].kind == "auto";
    scenes::NextGameSceneOptions().localAutoPlay = autoNext;
  }
  // Each kind of step and what runs it (the kinds and their arguments: AutopilotPlan.h).
  using Run = bool (*)(Autopilot&, const PlanStep&);
  static const std::map<std::string, Run> runs{
      {"guest", [](Autopilot& a, const PlanStep& s) { return a.SignInStep(s); }},
      {"register", [](Autopilot& a, const PlanStep& s) { return a.SignInStep(s); }},
      {"email", [](Autopilot& a, const PlanStep& s) { return a.SignInStep(s); }},
      {"social", [](Autopilot& a, const PlanStep& s) { return a.SignInStep(s); }},
      {"link", [](Autopilot& a, const PlanStep& s) { return a.LinkStep(s); }},
      {"reset", [](Autopilot& a, const PlanStep& s) { return a.ResetStep(s); }},
      {"chat", [](Autopilot& a, const PlanStep& s) { return a.ChatStep(s); }},
      {"friends", [](Autopilot& a, const PlanStep&) { return a.FriendsStep(); }},
      {"challenge", [](Autopilot& a, const PlanStep& s) { return a.ChallengeStep(s); }},
      {"accept-invite", [](Autopilot& a, const PlanStep&) { return a.AcceptInviteStep(); }},
      {"shop", [](Autopilot& a, const PlanStep&) { return a.ShopStep(); }},
      {"video", [](Autopilot& a, const PlanStep&) { return a.VideoStep(); }},
      {"table", [](Autopilot& a, const PlanStep& s) { return a.TableStep(s); }},
      {"private-create", [](Autopilot& a, const PlanStep& s) { return a.PrivateCreateStep(s); }},
      {"private-join", [](Autopilot& a, const PlanStep& s) { return a.PrivateJoinStep(s); }},
      {"offline", [](Autopilot& a, const PlanStep& s) { return a.OfflineStep(s); }},
      {"auto", [](Autopilot& a, const PlanStep&) { return a.AutoStep(); }},
      {"idle", [](Autopilot&, const PlanStep&) { return true; }},
      {"redeem", [](Autopilot& a, const PlanStep&) { return a.RedeemStep(); }},
      {"show", [](Autopilot& a, const PlanStep& s) { return a.ShowStep(s); }},
      {"leave", [](Autopilot& a, const PlanStep&) { return a.LeaveStep(false); }},
      {"again", [](Autopilot& a, const PlanStep&) { return a.LeaveStep(true); }},
      {"quit", [](Autopilot& a, const PlanStep&) { return a.QuitStep(); }},
      {"leave-match", [](Autopilot& a, const PlanStep&) { return a.LeaveMatchStep(); }},
      {"drop", [](Autopilot& a, const PlanStep&) { return a.DropStep(); }},
  };
  auto run = runs.find(k);
  if (run != runs.end()) return run->second(*this, step);
  Fail("unknown step " + k);
  return false;
}

bool Autopilot::RedeemStep() {
  // As the menu's button: a guest sees nothing, so for a guest the step runs out of time.
  auto* menu = InitMenuScript::Current();
  if (!InMenu() || !signedInReported || !menu) return false;
  menu->OnClickRedeem();
  return Visible(menu->reedeemCanvas);
}

bool Autopilot::DropStep() {
  // The connection goes as a lost one would for the server: no leave is sent first. During a
  // match, once it has been played a while (so that the match runs on while this player is away).
  auto* manager = accounts::PlayFabManager::Current();
  auto* rt = manager ? manager->services().realtime : nullptr;
  if (!rt || !rt->IsConnected()) return false;
  if (engine().scenes().activeScene() == "GameScene" && !(matchStartReported && MatchPlayedAWhile())) return false;
  Emit(boost::json::object{{"event", "dropped"}, {"inRoom", rt->InRoom()}});
  rt->Disconnect();
  return true;
}

bool Autopilot::MatchPlayedAWhile() const { return engine().time() - matchStartedAt >= kMatchPlayedSeconds; }

bool Autopilot::LeaveMatchStep() {
  // "Leave" and its confirmation in the middle of a match, as a player gives up.
  if (phase == 2) return InMenu();
  if (engine().scenes().activeScene() != "GameScene" || !matchStartReported) return false;
  if (phase == 0) {
    if (!MatchPlayedAWhile() || !Tap("LeaveButton")) return false;
    phase = 1;
    return false;
  }
  if (phase == 1) {
    auto* confirm = engine().Find("LeaveConfirm");
    auto* box = confirm ? confirm->FindChild("Box") : nullptr;
    auto* go = box ? box->FindChild("Leave") : nullptr;
    auto* button = go && Visible(go) ? go->GetComponent<engine::Button>() : nullptr;
    if (!button || !button->Click()) return false;
    Emit({{"event", "left_match"}});
    phase = 2;
  }
  return false;
}

void Autopilot::Linger() {
  // With a camera attached, leave each screen up long enough for its picture.
  if (screenshot) waitUntil = engine().time() + 1.0;
}

bool Autopilot::SignInStep(const PlanStep& step) {
  if (signedInReported && InMenu()) return true;
  if (engine().scenes().activeScene() != "LoginSplash") return false;
  auto* screen = accounts::SignInScreen::Current();
  if (step.kind == "social" && phase == 2) return PickIdentity(step.args[0], 1);
  if (phase > 0) {
    // A refusal stays on the dialog for the player to mend; a plan cannot, so it ends there.
    for (auto* refusal :
         {screen ? screen->loginInvalidEmailorPassword : nullptr, screen ? screen->registerInvalidInput : nullptr})
      if (refusal && Visible(refusal->gameObject()) && !refusal->text.empty())
        Fail("sign-in refused: " + refusal->text);
    return false;
  }
  // A remembered sign-in runs by itself; act only when the choices are on screen.
  if (!screen || !(Visible(screen->loginCanvas) || Visible(screen->idRegisterDialog))) return false;
  if (screenshot && !shotSeen.count("signin-lingered")) {
    shotSeen["signin-lingered"] = -1;
    Linger();
    return false;
  }
  if (step.kind == "guest") {
    if (Tap("GuestButton")) phase = 1;
  } else if (step.kind == "social") {
    if (Tap("FbLoginButton")) phase = 2;
  } else if (step.kind == "email") {
    if (!Tap("EmailButton")) return false;
    screen->loginEmail->SetText(step.args[0]);
    screen->loginPassword->SetText(step.args[1]);
    if (Tap("LoginSubmit")) phase = 1;
  } else {
    if (!Visible(screen->idRegisterDialog)) {
      if (!Tap("RegisterOpenButton")) return false;
      screen->regiterEmail->SetText(step.args[0]);
      screen->registerPassword->SetText(step.args[1]);
      screen->registerNickname->SetText(step.args[2]);
      if (screenshot) {
        Linger();  // the filled-in form's picture
        return false;
      }
    }
    if (Tap("RegisterSubmit")) phase = 1;
  }
  return false;
}

bool Autopilot::PickIdentity(const std::string& id, int nextPhase) {
  auto* dialog = SocialIdentityDialog::Current();
  if (!dialog || !dialog->shown()) return false;
  if (screenshot && !shotSeen.count("social-lingered")) {
    shotSeen["social-lingered"] = -1;
    Linger();  // the identity choice's picture
    return false;
  }
  if (Tap("SocialIdentity:" + id)) {
    phase = nextPhase;
    return false;
  }
  Fail("the social sign-in offers no test identity \"" + id + "\"");
  return false;
}

bool Autopilot::LinkStep(const PlanStep& step) {
  if (phase == 0) {
    if (!InMenu() || !signedInReported || !Tap("FacebookLinkButton")) return false;
    phase = 1;
    return false;
  }
  if (phase == 1) return PickIdentity(step.args[0], 2);
  // Linked once the menu no longer offers the link.
  if (Visible(engine().Find("FacebookLinkButton"))) return false;
  auto& gm = state::GameManager::Instance();
  Emit({{"event", "linked"}, {"coins", CoinsNow()}, {"name", gm.nameMy}});
  return true;
}

bool Autopilot::ResetStep(const PlanStep& step) {
  auto* screen = accounts::SignInScreen::Current();
  if (engine().scenes().activeScene() != "LoginSplash" || !screen) return false;
  auto* info = screen->resetPasswordInformationText;
  if (phase == 0) {
    // Through the e-mail dialog's "Forgot your password?", as a player gets there.
    if (!Visible(screen->loginCanvas) || !Tap("EmailButton") || !Tap("LoginForgot")) return false;
    screen->resetPasswordEmail->SetText(step.args[0]);
    if (Tap("ResetSubmit")) phase = 1;
    return false;
  }
  if (!info || !Visible(info->gameObject()) || info->text.empty()) return false;
  Emit({{"event", "reset"}, {"info", info->text}});
  Tap("ResetClose");
  Tap("LoginClose");
  return true;
}

bool Autopilot::ChooseModeAndStake(const std::string& mode, const std::string& stake) {
  static const std::map<std::string, int> modes{{"Classic", 0}, {"Master", 1}, {"Quick", 2}};
  auto m = modes.find(mode);
  if (m == modes.end()) {
    Fail("unknown mode \"" + mode + "\" (use Classic, Master or Quick)");
    return false;
  }
  Tap("ModeToggle" + std::to_string(m->second));
  auto* bid = engine().Find("BidText");
  for (int i = 0; i < 8 && bid; ++i) {
    if (bid->GetComponent<engine::Text>()->text == stake) return true;
    Tap("BidPlus");
  }
  if (bid && bid->GetComponent<engine::Text>()->text == stake) return true;
  Fail("stake " + stake + " is not on the ladder (1, 5, 10, 15, 50, 100, 500, 1000)");
  return false;
}

bool Autopilot::TableStep(const PlanStep& step) {
  if (phase == 0) {
    if (!InMenu() || !signedInReported) return false;
    if (screenshot && !shotSeen.count("menu-lingered")) {
      shotSeen["menu-lingered"] = -1;
      Linger();
      return false;
    }
    const std::string& type = step.args[1];
    if (type != "TwoPlayer" && type != "FourPlayer") {
      Fail("unknown table type \"" + type + "\" (use TwoPlayer or FourPlayer)");
      return false;
    }
    if (!Tap(type == "TwoPlayer" ? "TwoPlayerButton" : "FourPlayerButton")) return false;
    if (!ChooseModeAndStake(step.args[0], step.args[2])) return false;
    phase = 1;
    Linger();
    return false;
  }
  if (phase == 1) {
    Tap("PlayButton");
    if (Visible(engine().Find("NotEnoughCoinsDialog"))) {
      Fail("not enough coins for a stake of " + step.args[2]);
      return false;
    }
    phase = 2;
    return false;
  }
  return matchStartReported;
}

bool Autopilot::PrivateCreateStep(const PlanStep& step) {
  auto& gm = state::GameManager::Instance();
  auto* manager = accounts::PlayFabManager::Current();
  if (phase == 0) {
    if (!InMenu() || !signedInReported) return false;
    if (!Tap("PrivateButton") || !Visible(engine().Find("GameConfiguration"))) {
      Fail("private rooms need a signed-up account; sign in with e-mail first");
      return false;
    }
    if (!ChooseModeAndStake(step.args[0], step.args[1])) return false;
    Tap("PlayButton");
    if (Visible(engine().Find("NotEnoughCoinsDialog"))) {
      Fail("not enough coins for a stake of " + step.args[1]);
      return false;
    }
    phase = 1;
    return false;
  }
  if (phase == 1) {
    auto* rt = manager ? manager->services().realtime : nullptr;
    if (!rt || !rt->InRoom()) return false;
    std::string code = gm.privateRoomID;
    if (code.size() != 8) return false;
    Emit({{"event", "room"}, {"name", rt->CurrentRoom().name}, {"code", code}});
    phase = 2;
    return false;
  }
  if (phase == 2) {
    // Start as soon as enough players have taken their seats.
    int wanted = step.args.size() > 2 ? std::max(2, std::atoi(step.args[2].c_str())) : 2;
    if (gm.currentPlayersCount >= wanted && manager && manager->RoomPlayerCount() >= wanted && Tap("StartPrivate"))
      phase = 3;
    return false;
  }
  return matchStartReported;
}

bool Autopilot::PrivateJoinStep(const PlanStep& step) {
  if (phase == 0) {
    if (!InMenu() || !signedInReported) return false;
    if (!Tap("PrivateButton") || !Visible(engine().Find("GameConfiguration"))) {
      Fail("private rooms need a signed-up account; sign in with e-mail first");
      return false;
    }
    auto* field = engine().Find("PrivateCodeField");
    if (!field) return false;
    field->GetComponent<engine::InputField>()->SetText(step.args[0]);
    Tap("PrivateJoinButton");
    phase = 1;
    return false;
  }
  if (phase == 1) {
    // The room's stake is shown first; the join waits for the confirmation.
    if (Visible(engine().Find("PrivateCodeError"))) {
      Fail("could not join the private room " + step.args[0] + ": " + LabelText(engine(), "PrivateCodeError"));
      return false;
    }
    if (!Visible(engine().Find("PrivateJoinConfirm"))) return false;
    if (screenshot && !shotSeen.count("private-join-lingered")) {
      shotSeen["private-join-lingered"] = -1;
      Linger();  // the stake's picture before the confirmation
      return false;
    }
    Emit({{"event", "private_terms"}, {"code", step.args[0]}, {"stake", LabelText(engine(), "PrivateStakeText")}});
    if (Tap("PrivateJoinConfirm")) phase = 2;
    return false;
  }
  if (Visible(engine().Find("JoinFailed"))) {
    Fail("could not join the private room " + step.args[0]);
    return false;
  }
  return matchStartReported;
}

bool Autopilot::OfflineStep(const PlanStep& step) {
  if (phase == 0) {
    if (!InMenu() || !signedInReported) return false;
    if (!Visible(engine().Find("TablesCanvas"))) {
      if (!Tap("OfflineButton")) return false;
      if (screenshot) {
        Linger();  // the table choice's picture
        return false;
      }
    }
    if (!Tap("Table" + step.args[0] + "_" + step.args[1])) {
      Fail("no offline table with " + step.args[0] + " seats and fee " + step.args[1]);
      return false;
    }
    phase = 1;
    return false;
  }
  return matchStartReported;
}

bool Autopilot::AutoStep() {
  if (engine().scenes().activeScene() != "GameScene") return false;
  auto* board = FindComponent<rules::LudoGameController>(engine());
  if (!board) return false;
  if (!board->isAuto) board->SetAutoPlay(true);
  return board->isAuto;
}

bool Autopilot::ChatStep(const PlanStep& step) {
  if (!matchStartReported) return false;
  auto* table = FindComponent<table::GameGUIController>(engine());
  if (!table || !table->chat) return false;
  // Through the chat button and the phrase's own button, as a player sends it.
  if (!table->chat->chatWindow || !table->chat->chatWindow->activeSelf()) Tap("ChatButton");
  if (!table->chat->gridView) return false;
  for (const auto& child : table->chat->gridView->children()) {
    auto* label = child->children().empty() ? nullptr : child->children().front()->GetComponent<engine::Text>();
    if (!label || label->text != step.args[0]) continue;
    auto* button = child->GetComponent<engine::Button>();
    return button && button->Click();
  }
  Fail("the chat window offers no phrase \"" + step.args[0] + "\"");
  return false;
}

bool Autopilot::FriendsStep() {
  auto* screen = social::FacebookFriendsMenu::Current();
  if (phase == 0) {
    if (!InMenu() || !signedInReported || !screen || !Tap("FriendsButton")) return false;
    phase = 1;
    friendsOpenedAt = engine().time();
    return false;
  }
  if (!screen || !screen->friendsMenu || !screen->friendsMenu->activeSelf()) return false;
  // Done when every friend shows its name and status (or, with no friends, after a moment).
  json::array list;
  for (auto* entry : screen->friendsObjects) {
    auto* script = entry->GetComponent<social::PlayFabFriendScript>();
    auto* name =
        entry->FindChild("FriendName") ? entry->FindChild("FriendName")->GetComponent<engine::Text>() : nullptr;
    if (!script) {  // an invitable social friend: a name, no presence
      if (name) list.push_back(json::object{{"name", name->text}, {"social", true}});
      continue;
    }
    const std::string status = script && script->statusIndicatorText ? script->statusIndicatorText->text : "";
    if (!entry->activeSelf() || !name || name->text.empty() || status.empty()) return false;
    list.push_back(json::object{{"id", script->playfabID}, {"name", name->text}, {"status", status}});
  }
  if (list.empty() && engine().time() - friendsOpenedAt < 3.0) return false;
  if (auto* fb = accounts::FacebookManager::Current(); fb && fb->alreadyGotFriends) return false;  // social ones coming
  if (screenshot && engine().time() - friendsOpenedAt < 1.5) return false;  // on screen for its picture
  if (auto shot = shotSeen.find("friends");
      screenshot && !list.empty() && (shot == shotSeen.end() || shot->second >= 0))
    return false;
  Emit({{"event", "friends"}, {"friends", list}});
  screen->hideFriends();
  return true;
}

bool Autopilot::ChallengeStep(const PlanStep& step) {
  auto* screen = social::FacebookFriendsMenu::Current();
  if (phase == 0) {
    if (!InMenu() || !signedInReported || !screen || !Tap("FriendsButton")) return false;
    phase = 1;
    return false;
  }
  if (phase == 2) return Visible(engine().Find("GameConfiguration"));
  if (!screen) return false;
  // The friend's Play button, once its entry is on the screen.
  for (auto* entry : screen->friendsObjects) {
    auto* script = entry->GetComponent<social::PlayFabFriendScript>();
    if (!script || script->playfabID != step.args[0] || !entry->activeSelf()) continue;
    auto* play = entry->FindChild("InviteFriendButton");
    if (play && play->GetComponent<engine::Button>()->Click()) phase = 2;
    return false;
  }
  return false;
}

bool Autopilot::AcceptInviteStep() {
  auto* dialog = engine().Find("InvitationDialog");
  if (!InMenu() || !signedInReported || !Visible(dialog)) return false;
  auto* invitation = dialog->GetComponent<social::PhotonChatListener>();
  Emit({{"event", "invitation"},
        {"text", invitation && invitation->text ? invitation->text->text : ""},
        {"stake", state::GameManager::Instance().payoutCoins},
        {"room", invitation ? invitation->roomName : ""}});
  return Tap("InvitationAccept");
}

bool Autopilot::ShopStep() {
  // Opens the shop from the menu, shows each tab in turn and closes it again.
  if (!InMenu() || !signedInReported) return false;
  static const char* const tabs[] = {"ShopTabPhrases", "ShopTabEmojis", "ShopTabCoins"};
  if (phase == 0) {
    if (Tap("ShopButton")) phase = 1;
  } else if (phase <= 3) {
    // A hidden tab (the coins tab can be) is skipped.
    Tap(tabs[phase - 1]);
    ++phase;
  } else {
    return Tap("ShopClose");
  }
  Linger();
  return false;
}

void Autopilot::ReportChat() {
  // A remote seat's bubble showing something new: a message arrived.
  auto& gm = state::GameManager::Instance();
  for (const auto& seat : gm.playerObjects) {
    if (!seat || seat->id == gm.myPlayFabId || !seat->ChatBubble || !seat->ChatBubble->activeSelf()) continue;
    auto* text = seat->ChatBubbleText ? seat->ChatBubbleText->GetComponent<engine::Text>() : nullptr;
    auto* image = seat->ChatbubbleImage ? seat->ChatbubbleImage->GetComponent<engine::Image>() : nullptr;
    bool picture = seat->ChatbubbleImage && seat->ChatbubbleImage->activeSelf();
    std::string shown = picture ? (image ? image->sprite : "") : (text ? text->text : "");
    if (chatSeen[seat->id] == shown) continue;
    chatSeen[seat->id] = shown;
    Emit({{"event", "chat"}, {"from", seat->id}, {picture ? "emoji" : "text", shown}});
  }
}

bool Autopilot::LeaveStep(bool playAgain) {
  if (phase == 0) {
    if (!matchEndReported) return false;
    // As a player who reads the results: a refereed match's verdict on its dice comes with the
    // server's reveal, which may follow this device's own last step by a round trip. Waited for
    // a while, so that the record is checked and kept before the room is left.
    const auto* manager = accounts::PlayFabManager::Current();
    const auto* dice = manager ? manager->refereedMatch() : nullptr;
    if (dice && dice->Active() && !dice->Checked() && engine().time() - matchEndedAt < kRevealWaitSeconds) return false;
    // As a player, close the ad over the results first (with a camera, once it has its picture).
    if (Visible(engine().Find(AdOverlay::kInterstitialName))) {
      auto shot = shotSeen.find("interstitial");
      if (!screenshot || (shot != shotSeen.end() && shot->second < 0)) Tap(AdOverlay::kCloseName);
      return false;
    }
    auto* table = state::GameManager::Instance().table;
    if (!table) return false;
    if (auto shot = shotSeen.find("results"); screenshot && (shot == shotSeen.end() || shot->second >= 0)) return false;
    if (playAgain) {
      // The results window's own button, as a player taps it.
      if (!Tap("PlayAgain")) return false;
    } else {
      table->LeaveResults();
    }
    phase = 1;
    return false;
  }
  // Playing again goes through the menu, which looks for the same table at once.
  return playAgain ? engine().scenes().activeScene() != "GameScene" || InMenu() : InMenu();
}

bool Autopilot::ShowStep(const PlanStep& step) {
  // What to tap to open the screen, the object that is the screen, and what to tap to close it.
  struct Screen {
    bool inGame;
    std::vector<std::string> open;
    std::string shown;
    std::vector<std::string> close;
  };
  static const std::map<std::string, Screen> screens{
      {"wheel", {false, {"FortuneWheelButton"}, "FortuneWheel", {"WheelClose"}}},
      {"settings", {false, {"SettingsButton"}, "SettingsWindow", {"SettingsClose"}}},
      {"rename", {false, {"RenameButton"}, "RenameDialog", {"RenameCancel"}}},
      {"menu-config",
       {false, {"FourPlayerButton", "BidPlus", "BidPlus", "BidPlus"}, "GameConfiguration", {"ConfigBack"}}},
      {"coins-dialog",
       {false,
        {"TwoPlayerButton", "BidPlus", "BidPlus", "BidPlus", "BidPlus", "BidPlus", "BidPlus", "BidPlus", "PlayButton"},
        "NotEnoughCoinsDialog",
        {"NotEnoughCoinsOk", "ConfigBack"}}},
      {"leave-confirm", {true, {"LeaveButton"}, "LeaveConfirm", {"Stay"}}},
      {"player-info", {true, {"Player2"}, "PlayerInfoWindow", {"Close"}}},
  };
  auto it = screens.find(step.args[0]);
  if (it == screens.end()) {
    Fail("no screen \"" + step.args[0] +
         "\" to show (wheel, settings, rename, menu-config, coins-dialog, leave-confirm, player-info)");
    return false;
  }
  const Screen& screen = it->second;
  if (screen.inGame ? !(matchStartReported && engine().scenes().activeScene() == "GameScene")
                    : !(InMenu() && signedInReported))
    return false;
  auto shownNow = [&] {
    auto* o = engine().Find(screen.shown);
    // The information window is an object that holds the window: shown when the window is.
    if (o && screen.shown == "PlayerInfoWindow") o = o->FindChild("Window");
    return Visible(o);
  };
  if (phase == 0) {
    for (const auto& name : screen.open) Tap(name);
    phase = 1;
    return false;
  }
  if (phase == 1) {
    if (!shownNow()) return false;
    if (screenshot) {
      Shoot(step.args[0], true);
      auto shot = shotSeen.find(step.args[0]);
      if (shot == shotSeen.end() || shot->second >= 0) return false;
    }
    phase = 2;
    return false;
  }
  for (const auto& name : screen.close) Tap(name);
  return true;
}

bool Autopilot::QuitStep() {
  auto* manager = accounts::PlayFabManager::Current();
  if (!manager || !manager->services().backend || manager->PlayFabId.empty()) {
    done = true;
    return true;
  }
  if (!profileRequested) {
    profileRequested = true;
    // The profile as the server keeps it: what a fresh sign-in would load.
    std::string id = manager->PlayFabId;
    manager->services().backend->GetUserData(
        id, Guard([this, id](const services::UserData& record) {
          auto coins = record.find("Coins");
          Emit({{"event", "profile"},
                {"id", id},
                {"coins", coins == record.end() ? 0 : std::atoi(coins->second.c_str())}});
          done = true;
        }),
        Guard([this](const std::string& message) { Fail("could not read the profile: " + message); }));
  }
  return false;
}

}  // namespace autopilot
