#include "engine/Tween.h"

#include <algorithm>
#include <limits>

#include "engine/Component.h"

namespace engine {

TweenId TweenRunner::Move(Component* owner, Vec2 from, Vec2 to, double duration, double startTime,
                          std::function<void(Vec2)> onUpdate, std::function<void()> onComplete) {
  uint64_t id = nextId++;
  tweens.push_back({id, owner, from, to, startTime, duration > 0 ? duration : 0, std::move(onUpdate),
                    std::move(onComplete)});
  if (owner) ++owner->liveTweens;
  return {id};
}

bool TweenRunner::Cancel(TweenId id) {
  for (size_t i = 0; i < tweens.size(); ++i) {
    if (tweens[i].id == id.value) {
      if (tweens[i].owner) --tweens[i].owner->liveTweens;
      tweens.erase(tweens.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

void TweenRunner::CancelOwner(Component* owner) {
  if (!owner || owner->liveTweens == 0) return;
  std::erase_if(tweens, [owner](const Item& t) { return t.owner == owner; });
  owner->liveTweens = 0;
}

void TweenRunner::Advance(double now) {
  if (tweens.empty()) return;
  std::vector<Item> finished;
  for (size_t i = 0; i < tweens.size();) {
    Item& t = tweens[i];
    double progress = t.duration <= 0 ? 1.0 : (now - t.start) / t.duration;
    if (progress >= 1.0 - 1e-9) {
      finished.push_back(std::move(t));
      tweens.erase(tweens.begin() + static_cast<long>(i));
      continue;
    }
    if (progress > 0 && t.onUpdate) t.onUpdate(Lerp(t.from, t.to, static_cast<float>(progress)));
    ++i;
  }
  // Ends run in order of end time, then start order, so the outcome never depends on the list order.
  std::sort(finished.begin(), finished.end(), [](const Item& a, const Item& b) {
    double ea = a.start + a.duration, eb = b.start + b.duration;
    return ea != eb ? ea < eb : a.id < b.id;
  });
  for (auto& t : finished) {
    if (t.owner) --t.owner->liveTweens;
  }
  for (auto& t : finished) {
    if (t.owner && t.owner->destroyed) continue;  // destroyed by an earlier end in this batch
    if (t.onUpdate) t.onUpdate(t.to);
    if (t.onComplete) t.onComplete();
  }
}

double TweenRunner::NextEnd() const {
  double best = std::numeric_limits<double>::infinity();
  for (auto& t : tweens) best = std::min(best, t.start + t.duration);
  return best;
}

}  // namespace engine
