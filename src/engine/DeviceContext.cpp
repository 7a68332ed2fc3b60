#include "engine/DeviceContext.h"

#include <atomic>

namespace engine {

DeviceContext::~DeviceContext() {
  // One at a time from the newest: a destructor that asks for an object of this context meets
  // either a live one or a new one, which the loop then ends too.
  while (!madeIn_.empty()) {
    Owned owned = owned_[madeIn_.back()];
    owned_[madeIn_.back()] = Owned{};
    madeIn_.pop_back();
    if (first_ == owned.object) first_ = nullptr;
    owned.destroy(owned.object);
  }
}

DeviceContext& DeviceContext::Process() {
  static DeviceContext* process = new DeviceContext();  // never destroyed, so it outlives every scene
  return *process;
}

std::size_t DeviceContext::NextIndex() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

void DeviceContext::Keep(std::size_t index, void* object, void (*destroy)(void*)) {
  if (index >= owned_.size()) owned_.resize(index + 1);
  owned_[index] = Owned{object, destroy};
  madeIn_.push_back(index);
}

}  // namespace engine
