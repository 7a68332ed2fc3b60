/*
 * Collects each frame's draw list without drawing it and counts the frames; clicks skip any event
 * queue.
 */
#include "render/null/NullRenderer.h"

#include "engine/Engine.h"
#include "render/SceneWalker.h"

namespace render {

void NullRenderer::RenderFrame(const engine::Engine& engine) {
  SceneWalker::Collect(engine, items);
  ++frames;
}

void NullRenderer::InjectClick(engine::Engine& engine, engine::Vec2 canvasPoint) { engine.Tap(canvasPoint); }

}  // namespace render
