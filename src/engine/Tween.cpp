#include "engine/Tween.h"

#include <algorithm>
#include <limits>

#include "engine/Component.h"

namespace engine {

TweenId TweenRunner::Move(Component* owner, Vec2 from, Vec2 to, double duration, double startTime,
                          InlineFunction<void(Vec2)> onUpdate, InlineFunction<void()> onComplete) {
  uint64_t id = nextId++;
  tweens.push_back({id, owner, from, to, startTime, duration > 0 ? duration : 0, std::move(onUpdate),
                    std::move(onComplete)});
  if (owner) ++owner->liveTweens;
  return {id};
}

bool TweenRunner::Cancel(TweenId id) {
  if (ending)
    for (auto& t : *ending)
      if (t.id == id.value && !t.cancelled) return t.cancelled = true;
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
  if (!owner) return;
  if (ending)
    for (auto& t : *ending)
      if (t.owner == owner) t.cancelled = true;
  if (owner->liveTweens == 0) return;
  std::erase_if(tweens, [owner](const Item& t) { return t.owner == owner; });
  owner->liveTweens = 0;
}

void TweenRunner::Advance(double now) {
  if (tweens.empty()) return;
  // Phase 1, no callbacks: move the tweens that reach their end out of the list.
  finished.clear();
  size_t kept = 0;
  for (size_t i = 0; i < tweens.size(); ++i) {
    Item& t = tweens[i];
    double progress = t.duration <= 0 ? 1.0 : (now - t.start) / t.duration;
    if (progress >= 1.0 - 1e-9) {
      finished.push_back(std::move(t));
      continue;
    }
    if (kept != i) tweens[kept] = std::move(t);
    ++kept;
  }
  tweens.resize(kept);
  // Phase 2: per-frame positions. A callback may add or cancel tweens, so index afresh each time.
  for (size_t i = 0; i < tweens.size() && i < kept; ++i) {
    Item& t = tweens[i];
    double progress = (now - t.start) / t.duration;
    if (progress > 0 && t.onUpdate) t.onUpdate(Lerp(t.from, t.to, static_cast<float>(progress)));
  }
  if (finished.empty()) return;
  // Phase 3: ends, in order of end time, then start order, so the outcome never depends on list order.
  std::vector<Item> batch;
  batch.swap(finished);
  if (batch.size() > 1)
    std::sort(batch.begin(), batch.end(), [](const Item& a, const Item& b) {
      double ea = a.start + a.duration, eb = b.start + b.duration;
      return ea != eb ? ea < eb : a.id < b.id;
    });
  for (auto& t : batch)
    if (t.owner) --t.owner->liveTweens;
  ending = &batch;
  for (size_t i = 0; i < batch.size(); ++i) {
    Item& t = batch[i];
    // Cancelled, or its owner destroyed, by an earlier end in this batch.
    if (t.cancelled || (t.owner && t.owner->destroyed)) continue;
    if (t.onUpdate) t.onUpdate(t.to);
    if (t.onComplete) t.onComplete();
  }
  ending = nullptr;
  batch.clear();
  if (finished.empty()) finished.swap(batch);  // keep the buffer for the next frame
}

double TweenRunner::NextEnd() const {
  double best = std::numeric_limits<double>::infinity();
  for (auto& t : tweens) best = std::min(best, t.start + t.duration);
  return best;
}

}  // namespace engine
