#pragma once
// The player leases: a counting semaphore of Server.MaxPlayers units. A client holds one
// from its creation until it is closed; a client that finds none free is turned away.
//
// Thread-safe: taking never waits, and any thread may take or give back.

#include <atomic>
#include <cstdint>

namespace comms {

class Leases {
 public:
  // `capacity` units; below zero counts as none.
  explicit Leases(std::int64_t capacity) : free_(capacity < 0 ? 0 : capacity) {}
  Leases(const Leases&) = delete;
  Leases& operator=(const Leases&) = delete;

  // Takes a unit if one is free.
  bool TryAcquire();
  // Gives back a unit taken with TryAcquire.
  void Release() { free_.fetch_add(1, std::memory_order_release); }

 private:
  std::atomic<std::int64_t> free_;
};

}  // namespace comms
