#include "attr/internal/uid.h"

#include <atomic>

namespace attr::internal {
namespace {

std::atomic<std::uint64_t> nextUID{0};
std::atomic<std::uint64_t> thingCount{0};

}  // namespace

std::string NextUID() {
  return FormatUID(nextUID.fetch_add(1, std::memory_order_relaxed));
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
  return thingCount.load(std::memory_order_relaxed);
}
void RaiseThingCount() {
  thingCount.fetch_add(1, std::memory_order_relaxed);
}
void LowerThingCount() {
  thingCount.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace attr::internal
