/*
 * Builds the sprite-key tables for avatars and emojis and lets callers read them whether or not a
 * scene object holds them.
 */
#include "state/StaticGameVariablesController.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace state {

StaticGameVariablesController::StaticGameVariablesController() {
  for (int i = 0; i < 16; ++i) avatars.push_back("avatar:" + std::to_string(i));
  // The member initialisers run before this body, so 12 * 6 gives 72 keys, emoji:0 to emoji:71.
  for (int i = 0; i < emojiPerPack * packsCount; ++i) emoji.push_back("emoji:" + std::to_string(i));
}

const StaticGameVariablesController& StaticGameVariablesController::Tables(engine::Engine& e) {
  if (auto* holder = e.Find(kObjectName))
    if (auto* tables = holder->GetComponent<StaticGameVariablesController>()) return *tables;
  static const StaticGameVariablesController defaults;  // made once
  return defaults;
}

void StaticGameVariablesController::Start() { gameObject()->DontDestroyOnLoad(); }

void StaticGameVariablesController::destroy() { engine().Destroy(gameObject()); }

}  // namespace state
