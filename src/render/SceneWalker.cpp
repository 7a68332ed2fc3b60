#include "render/SceneWalker.h"

#include <cmath>
#include <memory>

#include "engine/Engine.h"
#include "engine/Widgets.h"

namespace render {
namespace {

void Walk(const std::vector<std::unique_ptr<engine::GameObject>>& list, float parentRotation,
          std::vector<DrawItem>& out) {
  for (const auto& o : list) {
    if (!o->activeSelf() || o->destroyed()) continue;
    float rotation = parentRotation + o->transform.rotation;
    engine::Vec2 scale = o->WorldScale();
    DrawItem item;
    item.object = o.get();
    item.center = o->WorldPosition();
    item.size = {std::fabs(o->transform.size.x * scale.x), std::fabs(o->transform.size.y * scale.y)};
    item.rotation = rotation;
    if (auto* image = o->GetComponent<engine::Image>(); image && image->color.a > 0) {
      item.kind = DrawItem::Kind::Image;
      item.image = image;
      out.push_back(item);
    }
    auto* text = o->GetComponent<engine::Text>();
    auto* field = o->GetComponent<engine::InputField>();
    if (field || (text && !text->text.empty())) {
      item.kind = DrawItem::Kind::Text;
      item.image = nullptr;
      item.text = text;
      item.field = field;
      out.push_back(item);
    }
    Walk(o->children(), rotation, out);
  }
}

}  // namespace

void SceneWalker::Collect(const engine::Engine& engine, std::vector<DrawItem>& out) {
  out.clear();
  Walk(engine.sceneRoots(), 0, out);
  Walk(engine.persistentRoots(), 0, out);
}

}  // namespace render
