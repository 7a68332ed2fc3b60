#include <gtest/gtest.h>

#include <functional>

#include "engine/Animator.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Widgets.h"

using namespace engine;

namespace {
// Writes the name of each hook into a log the test owns. The pointer is borrowed, so the probe has
// to be destroyed before the log goes out of scope.
struct Probe : Component {
  std::vector<std::string>* log;
  explicit Probe(std::vector<std::string>* l) : log(l) {}
  void Awake() override { log->push_back("Awake"); }
  void OnEnable() override { log->push_back("OnEnable"); }
  void Start() override { log->push_back("Start"); }
  void OnDisable() override { log->push_back("OnDisable"); }
  void OnDestroy() override { log->push_back("OnDestroy"); }
};
}  // namespace

TEST(Engine, LifecycleHooksRunInOrder) {
  Engine e;
  std::vector<std::string> log;
  GameObject* o = e.CreateObject("probe");
  o->AddComponent<Probe>(&log);
  EXPECT_EQ(log, (std::vector<std::string>{"Awake", "OnEnable"}));
  // Start waits for the first frame, unlike Awake and OnEnable, which have already run inside
  // AddComponent.
  e.Step(0.01);
  // Disabling first produces the one OnDisable; the destruction that follows must not add a second
  // one to the log.
  o->SetActive(false);
  e.Destroy(o);
  e.Step(0.01);
  EXPECT_EQ(log, (std::vector<std::string>{"Awake", "OnEnable", "Start", "OnDisable", "OnDestroy"}));
  EXPECT_EQ(e.Find("probe"), nullptr);
}

TEST(Engine, InvokeRunsInDueOrderAndCancelByNameStopsAllOfThatName) {
  Engine e;
  VirtualClock clock(e);
  std::vector<std::string> log;
  auto* c = e.CreateObject("o")->AddComponent<Component>();
  // The two "b" calls are due at 0.5 and 0.3, on different sides of nothing but each other, and
  // one cancel has to remove both. "a" and "c" share 0.2, so their order in the log shows that
  // equal due times run in the order of registration.
  c->Invoke("b", 0.5, [&] { log.push_back("b1"); });
  c->Invoke("a", 0.2, [&] { log.push_back("a"); });
  c->Invoke("b", 0.3, [&] { log.push_back("b2"); });
  c->Invoke("c", 0.2, [&] { log.push_back("c"); });
  EXPECT_TRUE(c->IsInvoking("b"));
  c->CancelInvoke("b");
  EXPECT_FALSE(c->IsInvoking("b"));
  clock.Advance(1.0);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST(Engine, DestroyingAnObjectCancelsItsTimersAndTweensAtOnce) {
  Engine e;
  VirtualClock clock(e);
  int fired = 0, tweenEnds = 0;
  GameObject* o = e.CreateObject("o");
  auto* c = o->AddComponent<Component>();
  c->After(0.1, [&] { ++fired; });
  // The component c is the tween's owner, which is what ties the tween to the object destroyed
  // next. The null argument leaves out the per-step callback.
  e.tweens().Move(c, {0, 0}, {10, 0}, 0.2, e.time(), nullptr, [&] { ++tweenEnds; });
  // No frame runs between this and the clock's advance, so the timer and the tween must already be
  // cancelled by the call itself.
  e.Destroy(o);
  clock.Advance(1.0);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(tweenEnds, 0);
  EXPECT_EQ(e.timers().pendingCount(), 0u);
}

TEST(Engine, TweenMovesLinearlyAndEndsOnTime) {
  Engine e;
  VirtualClock clock(e);
  auto* c = e.CreateObject("o")->AddComponent<Component>();
  Vec2 last{};
  double endedAt = -1;
  e.tweens().Move(
      c, {0, 0}, {60, 30}, 0.5, e.time(), [&](Vec2 p) { last = p; }, [&] { endedAt = e.time(); });
  clock.Advance(0.25);
  EXPECT_NEAR(last.x, 30, 1.5);
  EXPECT_NEAR(last.y, 15, 0.8);
  clock.Advance(0.5);
  EXPECT_EQ(last, (Vec2{60, 30}));
  EXPECT_NEAR(endedAt, 0.5, VirtualClock::kFrame + 1e-9);
}

TEST(Engine, EventDrivenClockJumpsToEachDueTime) {
  Engine e;
  EventDrivenClock clock(e);
  auto* c = e.CreateObject("o")->AddComponent<Component>();
  std::vector<double> at;
  c->After(2.0, [&] {
    at.push_back(e.time());
    c->After(0.13, [&] { at.push_back(e.time()); });
  });
  e.tweens().Move(c, {0, 0}, {1, 1}, 0.7, 0, nullptr, [&] { at.push_back(e.time()); });
  while (clock.RunNext()) {
  }
  ASSERT_EQ(at.size(), 3u);
  EXPECT_DOUBLE_EQ(at[0], 0.7);
  EXPECT_DOUBLE_EQ(at[1], 2.0);
  EXPECT_DOUBLE_EQ(at[2], 2.13);
  EXPECT_LT(e.frameCount(), 10u);
}

TEST(Engine, SceneLoadKeepsPersistentObjectsAndDestroysTheRest) {
  Engine e;
  int builds = 0;
  e.scenes().Register("A", [&](Engine& en) {
    ++builds;
    en.CreateObject("inA");
  });
  e.scenes().Register("B", [&](Engine& en) { en.CreateObject("inB"); });
  EXPECT_FALSE(e.scenes().LoadScene("Missing"));
  e.scenes().LoadScene("A");
  EXPECT_EQ(e.Find("inA"), nullptr);  // takes effect at the end of the frame
  e.Step(0.01);
  ASSERT_NE(e.Find("inA"), nullptr);
  e.CreateObject("manager")->DontDestroyOnLoad();
  e.scenes().LoadScene("B");
  e.Step(0.01);
  EXPECT_EQ(e.Find("inA"), nullptr);
  EXPECT_NE(e.Find("inB"), nullptr);
  EXPECT_NE(e.Find("manager"), nullptr);
  EXPECT_EQ(e.scenes().activeScene(), "B");
}

TEST(Engine, TapHitsTopMostInteractableButtonAndBackdropsBlock) {
  Engine e;
  int lower = 0, upper = 0;
  // Builds a 100 by 100 button that counts its clicks. The counter is captured as a pointer by
  // value, because the listener outlives this call's parameters.
  auto make = [&](const char* name, Vec2 pos, int* counter) {
    GameObject* o = e.CreateObject(name);
    o->transform.position = pos;
    o->transform.size = {100, 100};
    o->AddComponent<Button>()->onClick.AddListener([counter] { ++*counter; });
    return o;
  };
  make("lower", {50, 50}, &lower);
  GameObject* up = make("upper", {80, 80}, &upper);
  // The point {90, 90} lies in both squares, and the button created later is on top, so only that
  // one is clicked.
  EXPECT_TRUE(e.Tap({90, 90}));
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(lower, 0);
  up->SetActive(false);
  EXPECT_TRUE(e.Tap({90, 90}));
  EXPECT_EQ(lower, 1);
  GameObject* backdrop = e.CreateObject("backdrop");
  backdrop->transform.size = {1000, 1000};
  backdrop->AddComponent<Image>()->raycastTarget = true;
  // Tap returns true only when a button is clicked; here the backdrop takes the tap and the result
  // is false.
  EXPECT_FALSE(e.Tap({20, 20}));
  EXPECT_EQ(lower, 1);
  backdrop->SetActive(false);
  up->SetActive(true);
  up->GetComponent<Button>()->interactable = false;
  EXPECT_FALSE(e.Tap({90, 90}));  // a disabled button on top still takes the tap
  EXPECT_EQ(lower, 1);
}

// A view 280 points taller than its 1280-point design: rows of a spreading root move apart, the
// rows of any other root are centred, a full-height layer fills the view, and what lies inside a
// sized object keeps its offsets from it. Taps land where the objects are drawn.
TEST(Engine, ATallViewSpreadsOrCentresTheScreenSpaceRowsAndKeepsWindowsWhole) {
  Engine e;
  auto object = [&](const char* name, GameObject* parent, Vec2 at, Vec2 size) {
    GameObject* o = e.CreateObject(name, parent);
    o->transform.position = at;
    o->transform.size = size;
    return o;
  };
  GameObject* menu = object("menu", nullptr, {0, 0}, {0, 0});
  menu->spreadRows = true;
  GameObject* rows = object("rows", menu, {0, 0}, {0, 0});
  GameObject* bottom = object("bottom", rows, {360, 1180}, {260, 70});
  int taps = 0;
  bottom->AddComponent<Button>()->onClick.AddListener([&taps] { ++taps; });
  GameObject* layer = object("layer", menu, {360, 640}, {720, 1280});
  GameObject* inWindow = object("inWindow", layer, {0, 440}, {220, 70});
  GameObject* board = object("board", nullptr, {0, 0}, {0, 0});
  GameObject* square = object("square", board, {360, 100}, {40, 40});

  const Vec2 designBottom = bottom->WorldPosition();
  EXPECT_FLOAT_EQ(designBottom.y, 1180);  // a view of the design's own height changes nothing
  EXPECT_FLOAT_EQ(layer->WorldSize().y, 1280);

  e.SetViewHeight(1280, 1560);
  EXPECT_FLOAT_EQ(bottom->WorldPosition().y, 1180.0f * 1560 / 1280);
  EXPECT_FLOAT_EQ(bottom->WorldSize().y, 70);
  EXPECT_FLOAT_EQ(square->WorldPosition().y, 100 + 140);
  EXPECT_FLOAT_EQ(layer->WorldPosition().y, 640.0f * 1560 / 1280);
  EXPECT_FLOAT_EQ(layer->WorldSize().y, 1560);
  EXPECT_FLOAT_EQ(inWindow->WorldPosition().y - layer->WorldPosition().y, 440);
  EXPECT_FLOAT_EQ(inWindow->WorldSize().y, 70) << "only a full-height layer in screen space grows";
  layer->SetActive(false);
  EXPECT_FALSE(e.Tap({360, 1180})) << "the row is no longer at its design place";
  EXPECT_TRUE(e.Tap({360, 1180.0f * 1560 / 1280}));
  EXPECT_EQ(taps, 1);
}

TEST(Engine, SiblingOrderAndReparenting) {
  Engine e;
  GameObject* root = e.CreateObject("root");
  GameObject* a = e.CreateObject("a", root);
  GameObject* b = e.CreateObject("b", root);
  // The children start as a, b; moving a to the end makes them b, a.
  a->SetAsLastSibling();
  EXPECT_EQ(root->children()[0].get(), b);
  EXPECT_EQ(root->children()[1].get(), a);
  root->transform.position = {100, 100};
  root->transform.scale = {2, 2, 1};
  a->transform.position = {10, -5};
  // The parent's scale applies to the child's offset before the parent's position is added: 100 +
  // 2 * 10 = 120 and 100 + 2 * -5 = 90.
  EXPECT_EQ(a->WorldPosition(), (Vec2{120, 90}));
  // A null parent makes the object a root of its own. It leaves the old parent's children but
  // stays alive and can still be found by name.
  a->SetParent(nullptr);
  EXPECT_EQ(root->children().size(), 1u);
  EXPECT_EQ(e.Find("a"), a);
  root->SetParent(root->FindChild("b"));  // a cycle is refused
  EXPECT_EQ(root->parent(), nullptr);
}

TEST(Random, InclusiveRangesAreUniformAndRepeatable) {
  Random r(42), same(42);
  // Seven slots let a face be its own index; slot 0 stays unused.
  std::array<int, 7> counts{};
  for (int i = 0; i < 60000; ++i) {
    int v = r.RangeInclusive(1, 6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++counts[static_cast<size_t>(v)];
    ASSERT_EQ(v, same.RangeInclusive(1, 6));
  }
  // With 60000 rolls each face is expected 10000 times, with a standard deviation of about 91. A
  // margin of 500 is more than five of those, and the fixed seed makes the outcome the same on
  // each run.
  for (int v = 1; v <= 6; ++v) EXPECT_NEAR(counts[static_cast<size_t>(v)], 10000, 500) << v;
  EXPECT_EQ(r.RangeInclusive(3, 3), 3);
}

TEST(Widgets, InputFieldLimitsByCharactersAndMasksPasswords) {
  Engine e;
  auto* f = e.CreateObject("f")->AddComponent<InputField>();
  std::string changed;
  f->onValueChanged.AddListener([&](const std::string& v) { changed = v; });
  f->characterLimit = 3;
  f->AppendText("h\xC3\xA9llo");  // "héllo": the é is one character
  // Three characters are kept, which are four bytes, because the é takes two. A limit counted in
  // bytes would have lost the l.
  EXPECT_EQ(f->text(), "h\xC3\xA9l");
  EXPECT_EQ(changed, f->text());
  f->Backspace();
  // The second call has to remove both bytes of the é; removing one would leave broken UTF-8
  // behind the h.
  f->Backspace();
  EXPECT_EQ(f->text(), "h");
  f->contentType = InputContentType::Password;
  EXPECT_EQ(f->DisplayText(), "*");
  f->contentType = InputContentType::IntegerNumber;
  f->SetText("");
  // Letters are dropped from an integer field and the digits around them are joined, so "1a2b"
  // becomes "12".
  f->AppendText("1a2b");
  EXPECT_EQ(f->text(), "12");
}

TEST(Widgets, InputFieldEditsAtTheCaretAndReplacesItsSelection) {
  // Each case starts from "h\xC3\xA9llo" ("héllo", five characters) with the caret at the end.
  struct Case {
    const char* what;
    std::function<void(InputField&)> keys;
    std::string text;
    size_t caret;
  };
  const Case cases[] = {
      {"type in the middle",
       [](InputField& f) {
         f.MoveCaret(-3);
         f.AppendText("X");
       },
       "h\xC3\xA9Xllo", 3},
      {"left past the start stops",
       [](InputField& f) {
         f.MoveCaret(-9);
         f.AppendText(">");
       },
       ">h\xC3\xA9llo", 1},
      {"backspace after the accent",
       [](InputField& f) {
         f.MoveCaret(-3);
         f.Backspace();
       },
       "hllo", 1},
      {"delete at the end does nothing", [](InputField& f) { f.Delete(); }, "h\xC3\xA9llo", 5},
      {"home then delete",
       [](InputField& f) {
         f.MoveCaretTo(false);
         f.Delete();
       },
       "\xC3\xA9llo", 0},
      {"select all and type",
       [](InputField& f) {
         f.SelectAll();
         f.AppendText("new");
       },
       "new", 3},
      {"shift+left twice and backspace",
       [](InputField& f) {
         f.MoveCaret(-1, true);
         f.MoveCaret(-1, true);
         f.Backspace();
       },
       "h\xC3\xA9l", 3},
      {"an arrow over a selection lands on its side",
       [](InputField& f) {
         f.MoveCaretTo(false, true);
         f.MoveCaret(1);
         f.AppendText("|");
       },
       "h\xC3\xA9llo|", 6},
      {"shift+home selects to the start",
       [](InputField& f) {
         f.MoveCaret(-1);
         f.MoveCaretTo(false, true);
         f.Delete();
       },
       "o", 0},
  };
  for (const auto& c : cases) {
    Engine e;
    auto* f = e.CreateObject("f")->AddComponent<InputField>();
    f->SetText("h\xC3\xA9llo");
    c.keys(*f);
    EXPECT_EQ(f->text(), c.text) << c.what;
    EXPECT_EQ(f->caret(), c.caret) << c.what;
  }
}

TEST(Widgets, InputFieldShowsItsLimitAndSaysWhenAPasteWasCut) {
  Engine e;
  auto* f = e.CreateObject("f")->AddComponent<InputField>();
  f->characterLimit = 8;
  EXPECT_EQ(f->LimitText(), "0 of 8");
  f->AppendText("abcdef");
  f->MoveCaret(-3);
  f->Paste("XYZW");  // room for two: the paste is cut, the text after the caret kept
  EXPECT_EQ(f->text(), "abcXYdef");
  EXPECT_EQ(f->caret(), 5u);
  EXPECT_TRUE(f->Full());
  EXPECT_EQ(f->LimitText(), "8 of 8");
  EXPECT_EQ(f->notice(), "Pasted text cut to 8 characters");
  f->Backspace();  // the next edit clears the note
  EXPECT_EQ(f->notice(), "");
  f->SelectAll();
  f->Paste("12345678");  // replacing the whole text: all of it fits
  EXPECT_EQ(f->text(), "12345678");
  EXPECT_EQ(f->notice(), "");
}

TEST(Widgets, TabMovesTheFocusRoundTheShownFieldsAndAnOpeningDialogTakesIt) {
  Engine e;
  GameObject* dialog = e.CreateObject("dialog");
  auto* email = e.CreateObject("email", dialog)->AddComponent<InputField>();
  auto* password = e.CreateObject("password", dialog)->AddComponent<InputField>();
  auto* hidden = e.CreateObject("hidden")->AddComponent<InputField>();
  hidden->gameObject()->SetActive(false);
  auto* locked = e.CreateObject("locked")->AddComponent<InputField>();
  locked->interactable = false;
  std::vector<std::string> ended;
  email->onEndEdit.AddListener([&](const std::string&) { ended.push_back("email"); });
  EXPECT_TRUE(e.FocusFirstFieldIn(dialog));
  EXPECT_EQ(e.focusedField(), email);
  email->AppendText("a@b.c");
  EXPECT_TRUE(e.FocusNextField());
  EXPECT_EQ(e.focusedField(), password);
  EXPECT_EQ(ended, std::vector<std::string>{"email"});
  EXPECT_TRUE(e.FocusNextField());  // round to the first, its text selected to be typed over
  EXPECT_EQ(e.focusedField(), email);
  EXPECT_EQ(email->SelectedText(), "a@b.c");
  EXPECT_TRUE(e.FocusNextField(true));
  EXPECT_EQ(e.focusedField(), password);
  dialog->SetActive(false);  // the dialog closes: nothing has the focus, typing goes nowhere
  EXPECT_EQ(e.focusedField(), nullptr);
  EXPECT_FALSE(e.FocusNextField());
}

TEST(Widgets, AnimatorReportsTheEndOfAState) {
  Engine e;
  VirtualClock clock(e);
  auto* a = e.CreateObject("dice")->AddComponent<Animator>();
  a->AddState("RollDiceAnimation", 0.5);
  std::string ended;
  a->onStateEnd = [&](const std::string& s) { ended = s; };
  EXPECT_FALSE(a->Play("Nope"));
  EXPECT_TRUE(a->Play("RollDiceAnimation"));
  clock.Advance(0.3);
  EXPECT_TRUE(ended.empty());
  // 0.3 s of a 0.5 s state is 0.6 of its length.
  EXPECT_GT(a->normalizedTime(), 0.5);
  clock.Advance(0.3);
  EXPECT_EQ(ended, "RollDiceAnimation");
  EXPECT_FALSE(a->playing());
}

TEST(Engine, ATweenCancelledByAnotherEndInTheSameFrameDoesNotEnd) {
  Engine e;
  // This clock jumps straight to 0.5, so both tweens come due in the same frame, which is the case
  // under test.
  EventDrivenClock clock(e);
  auto* a = e.CreateObject("a")->AddComponent<Component>();
  auto* b = e.CreateObject("b")->AddComponent<Component>();
  int bEnds = 0;
  // Both end at t = 0.5; a's end (started first) stops b's walk, as a capture stops a walking pawn.
  e.tweens().Move(a, {0, 0}, {1, 0}, 0.5, 0, nullptr, [&] { e.tweens().CancelOwner(b); });
  e.tweens().Move(b, {0, 0}, {1, 0}, 0.5, 0, nullptr, [&] { ++bEnds; });
  while (clock.RunNext()) {
  }
  EXPECT_EQ(bEnds, 0);
  // The cancelled tween must also be gone from the running set, or the loop above would keep
  // finding work.
  EXPECT_EQ(e.tweens().running(), 0u);
}
