#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

template <class Signature, size_t Capacity = 56>
class InlineFunction;

/// A move-only callable that keeps small callables (up to Capacity bytes, e.g. a lambda with a few
/// captures) inside itself instead of on the heap. Timed calls and tweens use it: a match schedules
/// hundreds of thousands of them, and a heap allocation each would cost more than the call.
template <class R, class... Args, size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
 public:
  InlineFunction() noexcept = default;
  InlineFunction(std::nullptr_t) noexcept {}

  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, InlineFunction> && std::is_invocable_r_v<R, D&, Args...>>>
  InlineFunction(F&& f) {  // NOLINT: implicit, so a lambda can be passed where a callback is expected
    if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D>) {
      if (!f) return;
    } else if constexpr (requires(const D& d) { static_cast<bool>(d); }) {
      if (!static_cast<bool>(f)) return;  // an empty std::function stays empty
    }
    if constexpr (sizeof(D) <= Capacity && alignof(D) <= alignof(std::max_align_t) &&
                  std::is_nothrow_move_constructible_v<D>) {
      ::new (static_cast<void*>(buffer)) D(std::forward<F>(f));
      ops = &InlineOps<D>::table;
    } else {
      ::new (static_cast<void*>(buffer)) D*(new D(std::forward<F>(f)));
      ops = &HeapOps<D>::table;
    }
  }

  InlineFunction(InlineFunction&& other) noexcept { MoveFrom(other); }
  InlineFunction& operator=(InlineFunction&& other) noexcept {
    if (this != &other) {
      Reset();
      MoveFrom(other);
    }
    return *this;
  }
  InlineFunction& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }
  InlineFunction(const InlineFunction&) = delete;
  InlineFunction& operator=(const InlineFunction&) = delete;
  ~InlineFunction() { Reset(); }

  explicit operator bool() const noexcept { return ops != nullptr; }
  R operator()(Args... args) { return ops->invoke(buffer, std::forward<Args>(args)...); }

 private:
  struct Ops {
    R (*invoke)(void*, Args&&...);
    void (*move)(void* from, void* to) noexcept;
    void (*destroy)(void*) noexcept;
  };
  template <class D>
  struct InlineOps {
    static R Invoke(void* p, Args&&... args) { return (*static_cast<D*>(p))(std::forward<Args>(args)...); }
    static void Move(void* from, void* to) noexcept {
      ::new (to) D(std::move(*static_cast<D*>(from)));
      static_cast<D*>(from)->~D();
    }
    static void Destroy(void* p) noexcept { static_cast<D*>(p)->~D(); }
    static constexpr Ops table{&Invoke, &Move, &Destroy};
  };
  template <class D>
  struct HeapOps {
    static R Invoke(void* p, Args&&... args) { return (**static_cast<D**>(p))(std::forward<Args>(args)...); }
    static void Move(void* from, void* to) noexcept { ::new (to) D*(*static_cast<D**>(from)); }
    static void Destroy(void* p) noexcept { delete *static_cast<D**>(p); }
    static constexpr Ops table{&Invoke, &Move, &Destroy};
  };

  void MoveFrom(InlineFunction& other) noexcept {
    if (!other.ops) return;
    other.ops->move(other.buffer, buffer);
    ops = other.ops;
    other.ops = nullptr;
  }
  void Reset() noexcept {
    if (ops) ops->destroy(buffer);
    ops = nullptr;
  }

  alignas(std::max_align_t) unsigned char buffer[Capacity];
  const Ops* ops = nullptr;
};

}  // namespace engine
