#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Lifetime.h"

using namespace engine;

namespace {

/// A service's pending answers, held until the test delivers them (as Service() does).
struct PendingAnswers {
  std::vector<std::function<void(const std::string&)>> held;
  void Deliver(const std::string& text) {
    auto now = std::move(held);
    held.clear();
    for (auto& fn : now) fn(text);
  }
};

struct Asker : Component {
  std::vector<std::string>* got = nullptr;
  void Ask(PendingAnswers& service) {
    service.held.push_back(Guard([this](const std::string& text) { got->push_back(text); }));
  }
};

}  // namespace

TEST(Lifetime, AnAnswerToADestroyedComponentIsDroppedFromTheMomentItIsDestroyed) {
  Engine e;
  PendingAnswers service;
  std::vector<std::string> got;
  auto* keep = e.CreateObject("keep")->AddComponent<Asker>();
  auto* gone = e.CreateObject("gone")->AddComponent<Asker>();
  keep->got = gone->got = &got;
  keep->Ask(service);
  gone->Ask(service);
  service.Deliver("first");
  EXPECT_EQ(got, (std::vector<std::string>{"first", "first"}));

  keep->Ask(service);
  gone->Ask(service);
  e.Destroy(gone->gameObject());
  // Still in memory until the end of the frame, but already dead to its answers.
  service.Deliver("second");
  e.Step(0.01);
  gone = nullptr;
  keep->Ask(service);
  service.Deliver("third");
  EXPECT_EQ(got, (std::vector<std::string>{"first", "first", "second", "third"}));
}

TEST(Lifetime, APlainOwnerEndsItsCallbacksByEndingOrByDyingAndGuardsNothingAfterwards) {
  int calls = 0;
  std::function<void()> early, late;
  {
    Lifetime life;
    early = life.Guard([&] { ++calls; });
    early();
    life.End();
    early();
    late = life.Guard([&] { ++calls; });  // guarded after the end: dead from the start
    late();
    EXPECT_TRUE(life.Ended());
  }
  EXPECT_EQ(calls, 1);
  std::function<void()> orphan;
  {
    Lifetime life;
    orphan = life.Guard([&] { ++calls; });
  }
  orphan();  // the owner is gone
  EXPECT_EQ(calls, 1);
}

TEST(Lifetime, AWitnessSeesTheEndWhetherItIsEndedOrTheOwnerDiesAndOneTakenAfterTheEndIsDead) {
  Lifetime::Witness ended, destroyed, late;
  {
    Lifetime first;
    ended = first.Watch();
    EXPECT_TRUE(ended.Alive());
    first.End();
    EXPECT_FALSE(ended.Alive());
    late = first.Watch();
    Lifetime second;
    destroyed = second.Watch();
    EXPECT_TRUE(destroyed.Alive());
  }
  EXPECT_FALSE(destroyed.Alive());
  EXPECT_FALSE(late.Alive());
  EXPECT_FALSE(Lifetime::Witness().Alive());

  Engine e;
  auto* asker = e.CreateObject("asker")->AddComponent<Asker>();
  Lifetime::Witness screen = asker->Watch();
  EXPECT_TRUE(screen.Alive());
  e.Destroy(asker->gameObject());
  EXPECT_FALSE(screen.Alive());  // at once, before the frame ends
}
