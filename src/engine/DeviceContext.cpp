#include "engine/DeviceContext.h"

#include <atomic>

namespace engine {

DeviceContext::~DeviceContext() {
  for (auto it = madeIn_.rbegin(); it != madeIn_.rend(); ++it) {
    Owned& owned = owned_[*it];
    owned.destroy(owned.object);
    owned.object = nullptr;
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
