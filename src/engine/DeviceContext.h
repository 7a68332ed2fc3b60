#pragma once
// What one device keeps beyond its engine: its game state, its flags and the screens that other
// code reaches by type. A process that runs one device uses the process's context throughout (the
// game, the headless client, ludo-sim); a host that runs several devices in one process (the
// in-process tests) gives each engine a context of its own. Code finds its device's context
// through Current(): the context of the engine that is running a frame (or that the host entered
// with a Scope), else the process's.
#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class DeviceContext {
 public:
  DeviceContext() = default;
  /// Destroys what the device owns, newest first.
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  /// The context of the work running on this thread now. Inline: every turn asks many times.
  static DeviceContext& Current() { return entered_ ? *entered_ : Process(); }
  /// The process's context (never destroyed): current wherever no other was entered.
  static DeviceContext& Process();

  /// Makes a context current on this thread while the scope lives, then puts back the one before.
  class Scope {
   public:
    explicit Scope(DeviceContext& context) : previous_(entered_) { entered_ = &context; }
    ~Scope() { entered_ = previous_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    DeviceContext* previous_;
  };

  /// The device's object of type T, made with T's default constructor on first use and kept
  /// until the context ends.
  template <class T>
  T& Own() {
    const std::size_t index = IndexOf<T>();
    if (index < owned_.size() && owned_[index].object) return *static_cast<T*>(owned_[index].object);
    T* made = new T();
    Keep(index, made, [](void* p) { delete static_cast<T*>(p); });
    return *made;
  }

  /// The device's object of type T when it is the one asked for most (the game state asks for
  /// itself many times a turn): one load instead of Own's lookup, the same object as Own<T>().
  template <class T>
  T& OwnFirst() {
    if (first_) {
      assert(firstIndex_ == IndexOf<T>() && "OwnFirst serves one type only");
      return *static_cast<T*>(first_);
    }
    T& made = Own<T>();
    first_ = &made;
    firstIndex_ = IndexOf<T>();
    return made;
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
  struct Owned {
    void* object = nullptr;
    void (*destroy)(void*) = nullptr;
  };
  /// A small number of its own for every type a context holds, the same in every context.
  template <class T>
  static std::size_t IndexOf() {
    static const std::size_t index = NextIndex();
    return index;
  }
  static std::size_t NextIndex();
  void Keep(std::size_t index, void* object, void (*destroy)(void*));

  static inline thread_local DeviceContext* entered_ = nullptr;
  void* first_ = nullptr;  ///< what OwnFirst keeps (one type a process asks for it)
  std::size_t firstIndex_ = 0;
  std::vector<Owned> owned_;         ///< by type index
  std::vector<std::size_t> madeIn_;  ///< the type indices in the order their objects were made
};

}  // namespace engine
