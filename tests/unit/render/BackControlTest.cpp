/*
 * Fires the back control on small scenes whose handlers write their names to a log. The log shows
 * who took a press, and the return value tells whether anyone did.
 */
#include <gtest/gtest.h>

#include "engine/BackHandler.h"
#include "engine/Engine.h"
#include "render/BackControl.h"

using engine::Engine;

namespace {
engine::BackHandler* Handler(Engine& e, const std::string& name, std::vector<std::string>& log) {
  auto* h = e.CreateObject(name)->AddComponent<engine::BackHandler>();
  // The name is captured by value because the parameter is gone when the listener runs. The log is
  // captured by reference and must outlive the engine's use of the listener.
  h->onBack.AddListener([&log, name] { log.push_back(name); });
  return h;
}
}  // namespace

TEST(BackControl, GoesToTheTopMostActiveHandlerOnly) {
  Engine e;
  std::vector<std::string> log;
  Handler(e, "screen", log);
  engine::BackHandler* dialog = Handler(e, "dialog", log);
  EXPECT_TRUE(render::BackControl::Fire(e));
  dialog->gameObject()->SetActive(false);  // the dialog closes: the screen under it takes the next press
  EXPECT_TRUE(render::BackControl::Fire(e));
  EXPECT_EQ(log, (std::vector<std::string>{"dialog", "screen"}));
}

TEST(BackControl, NoHandlerMeansNobodyTookIt) {
  Engine e;
  e.CreateObject("silent")->AddComponent<engine::BackHandler>();  // no listeners
  EXPECT_FALSE(render::BackControl::Fire(e));
  std::vector<std::string> log;
  engine::BackHandler* gone = Handler(e, "gone", log);
  e.Destroy(gone->gameObject());
  e.Step(0.01);
  EXPECT_FALSE(render::BackControl::Fire(e));
  EXPECT_TRUE(log.empty());
}
