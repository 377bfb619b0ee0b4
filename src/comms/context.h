#pragma once
// What the connections of one server share: the player leases, the stop's counters and the
// registry of live connections, which a stop walks to close every one.
//
// Thread-safety: the leases and counters are atomic; the registry is guarded by mu_.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "comms/lease.h"
#include "threads/mutex.h"

namespace comms {

class client;

class Context {
 public:
  // Leases for `maxPlayers`; output waits at most `timeout`; sockets receive into `buffer`
  // bytes.
  Context(std::int64_t maxPlayers, std::chrono::nanoseconds timeout, int buffer);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Leases leases;
  const std::chrono::nanoseconds writeTimeout;
  const int receiveBuffer;
  // Set once the server stops; every player that leaves the game afterwards was saved by the
  // stop, or its save failed.
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> saved{0};
  std::atomic<std::size_t> saveFailed{0};

  // The live clients, each kept alive from its creation until it has closed.
  void Add(const std::shared_ptr<client>& c) EXCLUDES(mu_);
  void Remove(const client* c) EXCLUDES(mu_);
  std::vector<std::shared_ptr<client>> All() const EXCLUDES(mu_);
  std::size_t Count() const EXCLUDES(mu_);

 private:
  mutable threads::Mutex mu_;
  std::unordered_map<const client*, std::shared_ptr<client>> clients_ GUARDED_BY(mu_);
};

}  // namespace comms
