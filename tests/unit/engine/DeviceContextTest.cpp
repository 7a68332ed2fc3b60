// Two devices in one process: each engine with a context of its own runs its frames, its taps and
// its teardown in it, and the screens that register by type find their own device's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DeviceContext.h"
#include "engine/Engine.h"

using namespace engine;

namespace {

/// A per-device value, as the game state is.
struct Counter {
  int frames = 0;
};

/// A screen that registers itself while it lives and counts its device's frames.
struct Screen : Component {
  void Awake() override {
    DeviceContext::Current().Screen<Screen>() = this;
    SetUpdating(true);
  }
  void Update() override { ++DeviceContext::Current().Own<Counter>().frames; }
  void OnDestroy() override {
    auto& slot = DeviceContext::Current().Screen<Screen>();
    if (slot == this) slot = nullptr;
  }
};

}  // namespace

TEST(DeviceContext, EachEngineWithItsOwnContextKeepsItsStateAndScreensApart) {
  Engine a, b;
  a.UseOwnContext();
  b.UseOwnContext();
  Screen* screenA = nullptr;
  Screen* screenB = nullptr;
  {
    DeviceContext::Scope device(a.context());
    screenA = a.CreateObject("screen")->AddComponent<Screen>();
  }
  {
    DeviceContext::Scope device(b.context());
    screenB = b.CreateObject("screen")->AddComponent<Screen>();
  }
  for (int i = 0; i < 3; ++i) a.Step(0.01);
  b.Step(0.01);
  EXPECT_EQ(a.context().Own<Counter>().frames, 3);
  EXPECT_EQ(b.context().Own<Counter>().frames, 1);
  EXPECT_EQ(a.context().Screen<Screen>(), screenA);
  EXPECT_EQ(b.context().Screen<Screen>(), screenB);
  // Outside every frame the process's context is current, and it saw none of this.
  EXPECT_EQ(&DeviceContext::Current(), &DeviceContext::Process());
  EXPECT_EQ(DeviceContext::Process().Screen<Screen>(), nullptr);
  EXPECT_EQ(DeviceContext::Process().Own<Counter>().frames, 0);
  // Teardown runs in the engine's context too: its screen leaves its own slot.
  a.DestroyAllNow();
  EXPECT_EQ(a.context().Screen<Screen>(), nullptr);
  EXPECT_EQ(b.context().Screen<Screen>(), screenB);
}

TEST(DeviceContext, ScopesNestAndPutBackTheContextBefore) {
  DeviceContext first, second;
  {
    DeviceContext::Scope outer(first);
    {
      DeviceContext::Scope inner(second);
      EXPECT_EQ(&DeviceContext::Current(), &second);
    }
    EXPECT_EQ(&DeviceContext::Current(), &first);
  }
  EXPECT_EQ(&DeviceContext::Current(), &DeviceContext::Process());
}

TEST(DeviceContext, WhatADeviceOwnsEndsWithItNewestFirst) {
  static std::vector<std::string> ended;
  struct Older {
    ~Older() { ended.push_back("older"); }
  };
  struct Newer {
    ~Newer() { ended.push_back("newer"); }
  };
  ended.clear();
  {
    DeviceContext device;
    device.Own<Older>();
    device.Own<Newer>();
    EXPECT_EQ(&device.Own<Older>(), &device.Own<Older>());
  }
  EXPECT_EQ(ended, (std::vector<std::string>{"newer", "older"}));
}
