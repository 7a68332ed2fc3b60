#pragma once
#include <functional>
#include <vector>

namespace engine {

/// A list of listeners called in the order they were added (a widget's click, value-changed, ...).
template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  void AddListener(Listener listener) { listeners.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners.clear(); }
  bool empty() const { return listeners.empty(); }

  /// Calls every listener; a listener added during the call is not called this time.
  void Invoke(Args... args) {
    auto snapshot = listeners;
    for (auto& l : snapshot) l(args...);
  }

 private:
  std::vector<Listener> listeners;
};

}  // namespace engine
