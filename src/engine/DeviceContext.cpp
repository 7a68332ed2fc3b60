#include "engine/DeviceContext.h"

namespace engine {

namespace {
thread_local DeviceContext* entered = nullptr;
}

DeviceContext::~DeviceContext() {
  while (!owned_.empty()) owned_.pop_back();
}

DeviceContext& DeviceContext::Process() {
  static DeviceContext* process = new DeviceContext();  // never destroyed, so it outlives every scene
  return *process;
}

DeviceContext& DeviceContext::Current() { return entered ? *entered : Process(); }

DeviceContext::Scope::Scope(DeviceContext& context) : previous_(entered) { entered = &context; }

DeviceContext::Scope::~Scope() { entered = previous_; }

}  // namespace engine
