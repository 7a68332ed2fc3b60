// The screens as they are built, every dialog and panel included: the back control's rule on each,
// and no text that asks for less than the readable minimum at the default window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/Widgets.h"
#include "render/BackControl.h"
#include "render/TextFit.h"
#include "engine/PlayerPrefs.h"
#include "scenes/GameScene.h"
#include "shell/InitMenuScript.h"
#include "shell/scenes/OnlineScenes.h"
#include "state/GameManager.h"

namespace {

struct Small {
  std::string path;
  float size;
};

void Collect(const std::vector<std::unique_ptr<engine::GameObject>>& list, const std::string& at,
             std::vector<Small>& small, int& seen) {
  for (const auto& o : list) {
    const std::string path = at + "/" + o->name;
    if (auto* text = o->GetComponent<engine::Text>()) {
      ++seen;
      const float size = float(text->fontSize) * o->WorldScale().y;
      if (size < render::TextMinimum::kCanvasUnits) small.push_back({path, size});
    }
    Collect(o->children(), path, small, seen);
  }
}

void ExpectReadable(engine::Engine& e, const std::string& scene) {
  std::vector<Small> small;
  int seen = 0;
  Collect(e.sceneRoots(), "", small, seen);
  Collect(e.persistentRoots(), "", small, seen);
  EXPECT_GT(seen, 20) << scene << ": the screen was not built";
  for (const auto& s : small)
    ADD_FAILURE() << scene << ": " << s.path << " asks for " << s.size << " canvas units, "
                  << s.size * render::TextMinimum::kDefaultScale << " px at the default window (at least "
                  << render::TextMinimum::kPixelsAtDefault << ")";
}

TEST(ScreenText, EveryTextOfEveryScreenIsReadableAtTheDefaultWindow) {
  state::GameManager::Instance().resetAllData();
  {
    engine::Engine e;
    shell::BuildLoginSplash(e, accounts::OnlineServices{});
    ExpectReadable(e, "sign-in");
  }
  {
    engine::Engine e;
    shell::BuildMenuScene(e);
    ExpectReadable(e, "menu");
  }
  {
    engine::Engine e;
    scenes::RegisterGameScene(e);
    ASSERT_TRUE(e.scenes().LoadScene("GameScene"));
    e.Step(0.01);
    ExpectReadable(e, "board");
  }
}

engine::GameObject* Search(const std::vector<std::unique_ptr<engine::GameObject>>& list, const std::string& name) {
  for (const auto& o : list) {
    if (o->name == name) return o.get();
    if (auto* found = Search(o->children(), name)) return found;
  }
  return nullptr;
}

/// The object of that name, shown or hidden.
engine::GameObject* Find(engine::Engine& e, const std::string& name) {
  engine::GameObject* o = Search(e.sceneRoots(), name);
  if (!o) o = Search(e.persistentRoots(), name);
  EXPECT_NE(o, nullptr) << name;
  return o;
}

bool Shown(engine::Engine& e, const std::string& name) {
  engine::GameObject* o = Find(e, name);
  return o && o->activeInHierarchy();
}

void Tap(engine::Engine& e, const std::string& name) {
  engine::GameObject* o = Find(e, name);
  ASSERT_TRUE(o && o->GetComponent<engine::Button>() && o->GetComponent<engine::Button>()->Click()) << name;
}

/// A page in a browser: its tab is the way out, the game has none.
class PagePlatform : public engine::Platform {
 public:
  bool CanQuit() const override { return false; }
};

TEST(ScreenBack, OnTheMenuTheTopDialogClosesFirstAndOnlyTheExitQuestionEndsTheGame) {
  state::GameManager::Instance().resetAllData();
  engine::Engine e;
  shell::BuildMenuScene(e);
  Find(e, "SettingsWindow")->SetActive(true);
  Find(e, "ClearPrefsDialog")->SetActive(true);  // a question over the settings
  EXPECT_TRUE(render::BackControl::Fire(e));
  EXPECT_FALSE(Shown(e, "ClearPrefsDialog"));
  EXPECT_TRUE(Shown(e, "SettingsWindow"));
  EXPECT_TRUE(render::BackControl::Fire(e));
  EXPECT_FALSE(Shown(e, "SettingsWindow"));
  EXPECT_FALSE(Shown(e, "ExitDialog"));
  // On the menu itself: the question, which the back control closes again.
  EXPECT_TRUE(render::BackControl::Fire(e));
  EXPECT_TRUE(Shown(e, "ExitDialog"));
  EXPECT_TRUE(render::BackControl::Fire(e));
  EXPECT_FALSE(Shown(e, "ExitDialog"));
  EXPECT_FALSE(e.platform().quitRequested);
  render::BackControl::Fire(e);
  Tap(e, "ExitConfirm");
  EXPECT_TRUE(e.platform().quitRequested);
}

TEST(ScreenBack, APageHasNoExitQuestionAndItsMenuIgnoresTheBackControl) {
  state::GameManager::Instance().resetAllData();
  engine::Engine e;
  e.SetPlatform(std::make_unique<PagePlatform>());
  shell::BuildMenuScene(e);
  EXPECT_EQ(Search(e.sceneRoots(), "ExitDialog"), nullptr);
  EXPECT_FALSE(render::BackControl::Fire(e));
  Find(e, "ShopWindow")->SetActive(true);
  EXPECT_TRUE(render::BackControl::Fire(e));
  EXPECT_FALSE(Shown(e, "ShopWindow"));
  EXPECT_FALSE(e.platform().quitRequested);
}

TEST(ScreenBack, TheWaitingScreenCancelsItsSearchAsItsCancelButtonDoes) {
  state::GameManager::Instance().resetAllData();
  engine::Engine e;
  shell::BuildMenuScene(e);
  engine::GameObject* screen = Find(e, "MatchPlayers");
  screen->SetActive(true);
  Find(e, "CancelPrivate")->SetActive(false);  // a random table: its Cancel is the search's
  int cancels = 0;
  Find(e, "CancelMatch")->GetComponent<engine::Button>()->onClick.AddListener([&] { ++cancels; });
  EXPECT_TRUE(render::BackControl::Fire(e));
  EXPECT_EQ(cancels, 1);
}

TEST(ScreenButtons, RedeemTellsAGuestWhyInsteadOfDoingNothing) {
  state::GameManager::Instance().resetAllData();
  engine::Engine e;
  e.prefs().SetString("LoggedType", "Guest");
  shell::BuildMenuScene(e);
  Tap(e, "RedeemButton");
  EXPECT_FALSE(Shown(e, "ReedeemCanvas"));
  ASSERT_TRUE(Shown(e, "MenuNoticeDialog"));
  EXPECT_EQ(Find(e, "MenuNoticeText")->GetComponent<engine::Text>()->text, shell::InitMenuScript::kRedeemNeedsAccount);
  EXPECT_TRUE(render::BackControl::Fire(e));
  EXPECT_FALSE(Shown(e, "MenuNoticeDialog"));
  e.prefs().SetString("LoggedType", "EmailAccount");
  Tap(e, "RedeemButton");
  EXPECT_TRUE(Shown(e, "ReedeemCanvas"));
}

TEST(ScreenBack, OnTheBoardTheBackControlAsksBeforeLeavingAndStaysOnASecondPress) {
  auto& gm = state::GameManager::Instance();
  gm.resetAllData();
  // A board of its own: no services another test of this program left registered.
  gm.realtime = nullptr;
  gm.profileBackend = nullptr;
  gm.ads = nullptr;
  engine::Engine e;
  int menuLoads = 0;
  e.scenes().Register("MenuScene", [&](engine::Engine&) { ++menuLoads; });
  scenes::RegisterGameScene(e);
  ASSERT_TRUE(e.scenes().LoadScene("GameScene"));
  e.Step(0.01);
  EXPECT_FALSE(Shown(e, "LeaveConfirm"));
  EXPECT_TRUE(render::BackControl::Fire(e));
  EXPECT_TRUE(Shown(e, "LeaveConfirm"));
  EXPECT_TRUE(render::BackControl::Fire(e));  // the question's Stay
  EXPECT_FALSE(Shown(e, "LeaveConfirm"));
  e.Step(0.01);
  EXPECT_EQ(menuLoads, 0);
  EXPECT_NE(e.Find("BoardScreen"), nullptr);
}

}  // namespace
