#include "render/SceneWalker.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/Engine.h"
#include "engine/Widgets.h"

namespace render {
namespace {

struct Clip {
  engine::Vec2 min;
  engine::Vec2 size;
};

// The part of `inner` inside `outer` (an empty clip means no clipping).
Clip Intersect(Clip outer, Clip inner) {
  if (outer.size.x <= 0) return inner;
  float x0 = std::max(outer.min.x, inner.min.x), y0 = std::max(outer.min.y, inner.min.y);
  float x1 = std::min(outer.min.x + outer.size.x, inner.min.x + inner.size.x);
  float y1 = std::min(outer.min.y + outer.size.y, inner.min.y + inner.size.y);
  // The floor keeps an empty overlap from reading as "no clipping". Outer x 0..100 and inner x
  // 150..250 give 100 - 150 = -50, stored as 0.01, which hides practically everything.
  return {{x0, y0}, {std::max(x1 - x0, 0.01f), std::max(y1 - y0, 0.01f)}};
}

void Walk(const std::vector<std::unique_ptr<engine::GameObject>>& list, float parentRotation, Clip clip,
          std::vector<DrawItem>& out) {
  for (const auto& o : list) {
    if (!o->activeSelf() || o->destroyed()) continue;
    float rotation = parentRotation + o->transform.rotation;
    DrawItem item;
    item.object = o.get();
    item.center = o->WorldPosition();
    item.size = o->WorldSize();
    item.rotation = rotation;
    item.clipMin = clip.min;
    item.clipSize = clip.size;
    if (auto* image = o->GetComponent<engine::Image>(); image && image->color.a > 0 && !image->sprite.empty()) {
      item.kind = DrawItem::Kind::Image;
      item.image = image;
      out.push_back(item);
    }
    auto* text = o->GetComponent<engine::Text>();
    auto* field = o->GetComponent<engine::InputField>();
    auto* dropdown = o->GetComponent<engine::Dropdown>();
    if (field || (dropdown && !text) || (text && !text->text.empty())) {
      item.kind = DrawItem::Kind::Text;
      item.image = nullptr;
      item.text = text;
      item.field = field;
      item.dropdown = dropdown;
      out.push_back(item);
    }
    Clip inner = clip;
    if (auto* group = o->GetComponent<engine::LayoutGroup>(); group && group->scrollable)
      inner = Intersect(clip, {{item.center.x - item.size.x / 2, item.center.y - item.size.y / 2}, item.size});
    Walk(o->children(), rotation, inner, out);
  }
}

}  // namespace

void SceneWalker::Collect(const engine::Engine& engine, std::vector<DrawItem>& out) {
  out.clear();
  Walk(engine.sceneRoots(), 0, {}, out);
  Walk(engine.persistentRoots(), 0, {}, out);
}

}  // namespace render
