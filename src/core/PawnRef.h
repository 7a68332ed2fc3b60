#pragma once
#include <cstdint>

namespace core {

/// One pawn of a match: its seat (player index) and its number within the seat (0..3).
struct PawnRef {
  int8_t seat = -1;
  int8_t pawn = -1;
  friend bool operator==(PawnRef a, PawnRef b) = default;
};

/// A few pawns, kept in place (a result of the rules never allocates).
template <int N>
struct PawnList {
  PawnRef items[N]{};
  int count = 0;

  void push(PawnRef p) {
    if (count < N) items[count++] = p;
  }
  int size() const { return count; }
  bool empty() const { return count == 0; }
  const PawnRef& operator[](int i) const { return items[i]; }
  const PawnRef* begin() const { return items; }
  const PawnRef* end() const { return items + count; }
  bool contains(PawnRef p) const {
    for (int i = 0; i < count; ++i)
      if (items[i] == p) return true;
    return false;
  }
};

}  // namespace core
