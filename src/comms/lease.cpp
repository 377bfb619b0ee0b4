/*
 * Takes a unit by compare-and-swap, never below zero.
 */
#include "comms/lease.h"

namespace comms {

bool Leases::TryAcquire() {
  std::int64_t n = free_.load(std::memory_order_acquire);
  while (n > 0) {
    // A failed exchange reloads n.
    if (free_.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) return true;
  }
  return false;
}

}  // namespace comms
