#pragma once
// What one device keeps beyond its engine: its game state, its flags and the screens that other
// code reaches by type. A process that runs one device uses the process's context throughout (the
// game, the headless client, ludo-sim); a host that runs several devices in one process (the
// in-process tests) gives each engine a context of its own. Code finds its device's context
// through Current(): the context of the engine that is running a frame (or that the host entered
// with a Scope), else the process's.
#include <memory>
#include <typeindex>
#include <vector>

namespace engine {

class DeviceContext {
 public:
  DeviceContext() = default;
  /// Destroys what the device owns, newest first.
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  /// The context of the work running on this thread now.
  static DeviceContext& Current();
  /// The process's context (never destroyed): current wherever no other was entered.
  static DeviceContext& Process();

  /// Makes a context current on this thread while the scope lives, then puts back the one before.
  class Scope {
   public:
    explicit Scope(DeviceContext& context);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    DeviceContext* previous_;
  };

  /// The device's object of type T, made with T's default constructor on first use and kept
  /// until the context ends.
  template <class T>
  T& Own() {
    for (auto& entry : owned_)
      if (entry.type == typeid(T)) return *static_cast<T*>(entry.object.get());
    T* made = new T();
    owned_.push_back(Entry{typeid(T), Owned(made, [](void* p) { delete static_cast<T*>(p); })});
    return *made;
  }

  /// The device's live screen of type T (it registers itself here while it lives), or null.
  template <class T>
  T*& Screen() {
    return Own<ScreenSlot<T>>().screen;
  }

 private:
  template <class T>
  struct ScreenSlot {
    T* screen = nullptr;
  };
  using Owned = std::unique_ptr<void, void (*)(void*)>;
  struct Entry {
    std::type_index type;
    Owned object;
  };
  std::vector<Entry> owned_;
};

}  // namespace engine
