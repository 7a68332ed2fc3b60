#pragma once
#include <memory>
#include <utility>

namespace engine {

/// Binds continuations to the life of their owner. A service answers later, inside its
/// Service() call, through a callback the owner handed it; by then the owner may be gone (the
/// session managers are replaced on sign-out and connection loss, screens close). A callback
/// wrapped by Guard() holds only a weak token of this lifetime: once the lifetime has ended (its
/// owner called End(), or the Lifetime itself was destroyed) the callback does nothing when called.
///
/// Every component has one: Component::Guard(fn) wraps `fn`, and the engine ends the component's
/// lifetime the moment the component is destroyed, as it cancels its timed calls. A plain class
/// that hands out callbacks keeps a Lifetime member of its own.
///
/// Main thread only, like everything the callbacks touch.
class Lifetime {
  struct Token {};

 public:
  /// A callable that forwards to `fn` while its lifetime lasts and does nothing afterwards.
  template <class Fn>
  class Guarded {
   public:
    Guarded(std::weak_ptr<const Token> life, Fn fn) : life(std::move(life)), fn(std::move(fn)) {}
    template <class... Args>
    void operator()(Args&&... args) {
      if (life.expired()) return;
      fn(std::forward<Args>(args)...);
    }

   private:
    std::weak_ptr<const Token> life;
    Fn fn;
  };

  /// A copyable observer of this lifetime, for a continuation that must still do something when its
  /// owner is gone (take a server's answer into a cache, say) or that reaches the owner through a
  /// pointer the platform holds. Alive() is false once the lifetime has ended.
  class Witness {
   public:
    Witness() = default;
    bool Alive() const { return !life.expired(); }

   private:
    friend class Lifetime;
    explicit Witness(std::weak_ptr<const Token> life) : life(std::move(life)) {}
    std::weak_ptr<const Token> life;
  };

  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  /// Wraps `fn` so that it runs only while this lifetime lasts. After End() the wrapped callable
  /// is dead from the start.
  template <class Fn>
  Guarded<Fn> Guard(Fn fn) {
    if (!token && !ended) token = std::make_shared<const Token>();
    return Guarded<Fn>(token, std::move(fn));
  }
  /// An observer of this lifetime (dead from the start after End()).
  Witness Watch() {
    if (!token && !ended) token = std::make_shared<const Token>();
    return Witness(token);
  }
  /// Ends the lifetime: every callable guarded so far, and every one guarded later, does nothing.
  void End() {
    token.reset();
    ended = true;
  }
  bool Ended() const { return ended; }

 private:
  std::shared_ptr<const Token> token;  // made on first use: most owners never hand out a callback
  bool ended = false;
};

}  // namespace engine
