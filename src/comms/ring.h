#pragma once
// A ring of at most four signed 64-bit values, newest first: the recent connections of one
// network address in the connection quota. A zero Ring is empty. Thread-compatible: a plain
// value, copied freely.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace comms {

inline constexpr std::size_t ringSize = 4;

class Ring {
 public:
  bool Empty() const { return end == start; }
  std::size_t Len() const { return static_cast<std::uint8_t>(end - start); }
  static constexpr std::size_t Cap() { return ringSize; }
  bool Full() const { return Len() == ringSize; }

  // The newest and the oldest value; 0 when empty.
  std::int64_t First() const { return Empty() ? 0 : elems[(start + 1U) % ringSize]; }
  std::int64_t Last() const { return Empty() ? 0 : elems[end % ringSize]; }
  // Replace the newest or the oldest value; nothing happens on an empty ring.
  void FirstReplace(std::int64_t v);
  void LastReplace(std::int64_t v);

  // Adds `v` as the new first; on a full ring the last value makes room.
  void Unshift(std::int64_t v);
  // Adds `v` as the new last; on a full ring the first value makes room.
  void Push(std::int64_t v);
  // Take away the first value (returning it, or 0 when empty) or only drop it.
  std::int64_t Shift();
  void Shiftd() { Shift(); }
  // Take away the last value (returning it, or 0 when empty) or only drop it.
  std::int64_t Pop();
  void Popd() { Pop(); }

  // "[]", or the values from first to last in decimal between brackets, single-spaced.
  std::string String() const;

  std::array<std::int64_t, ringSize> elems{};
  std::uint8_t start = 0;
  std::uint8_t end = 0;
};

}  // namespace comms
