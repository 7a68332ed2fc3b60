#include "render/null/NullRenderer.h"

#include "render/SceneWalker.h"

namespace render {

void NullRenderer::RenderFrame(const engine::Engine& engine) {
  SceneWalker::Collect(engine, items);
  ++frames;
}

}  // namespace render
