/*
 * Picks the handler for the back control by walking the object trees and keeping the last match,
 * then invokes its listeners.
 */
#include "render/BackControl.h"

#include <memory>
#include <vector>

#include "engine/BackHandler.h"
#include "engine/Engine.h"

namespace render {
namespace {

void Walk(const std::vector<std::unique_ptr<engine::GameObject>>& list, engine::BackHandler*& top) {
  for (const auto& o : list) {
    if (!o->activeSelf() || o->destroyed()) continue;
    // Overwriting lets a child beat its parent and a later sibling an earlier one.
    if (auto* handler = o->GetComponent<engine::BackHandler>(); handler && !handler->onBack.empty()) top = handler;
    Walk(o->children(), top);
  }
}

}  // namespace

engine::BackHandler* BackControl::TopHandler(const engine::Engine& engine) {
  engine::BackHandler* top = nullptr;
  Walk(engine.sceneRoots(), top);
  // Walked second, so a handler under a persistent root beats those in the scenes.
  Walk(engine.persistentRoots(), top);
  return top;
}

bool BackControl::Fire(const engine::Engine& engine) {
  auto* handler = TopHandler(engine);
  if (!handler) return false;
  handler->onBack.Invoke();
  return true;
}

}  // namespace render
