#include "attr/internal/uid.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace attr::internal {
namespace {

std::atomic<std::uint64_t> nextUID{0};

// The count of live Things, spread over counters of their own cache line each, so that
// threads making Things at once (loading zones side by side) do not take turns at one line.
// A Thing may go on another thread than it came on, so one counter may run below zero; the
// sum is the count.
struct alignas(64) countShard {
  std::atomic<std::int64_t> n{0};
};
constexpr std::size_t shardCount = 32;
countShard shards[shardCount];
std::atomic<std::size_t> nextShard{0};

countShard& ownShard() {
  thread_local countShard& shard =
      shards[nextShard.fetch_add(1, std::memory_order_relaxed) % shardCount];
  return shard;
}

}  // namespace

std::string NextUID() {
  return FormatUID(NextUIDNumber());
}

std::uint64_t NextUIDNumber() {
  // Each thread takes a block of values at a time: threads making Things side by side
  // (loading zones) would otherwise take turns at the counter's cache line for every one.
  // Values stay unique, and ascending within a thread.
  constexpr std::uint64_t block = 256;
  thread_local std::uint64_t next = 0;
  thread_local std::uint64_t end = 0;
  if (next == end) {
    next = nextUID.fetch_add(block, std::memory_order_relaxed);
    end = next + block;
  }
  return next++;
}

std::string FormatUID(std::uint64_t n) {
  char digits[16];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36];
    n /= 36;
  } while (n != 0);
  std::string uid = "#UID-";
  uid.append(p, end);
  return uid;
}

std::uint64_t ThingCount() {
  std::int64_t sum = 0;
  for (const countShard& shard : shards) sum += shard.n.load(std::memory_order_relaxed);
  return sum < 0 ? 0 : static_cast<std::uint64_t>(sum);
}
void RaiseThingCount() {
  ownShard().n.fetch_add(1, std::memory_order_relaxed);
}
void LowerThingCount() {
  ownShard().n.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace attr::internal
