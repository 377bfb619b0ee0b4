/*
 * Refuses or accepts connection attempts by comparing stored expiry times with the clock. Quota
 * drops an address's passed times, then either refuses or records a new one. It also runs
 * CacheSweep, when an accepted attempt finds sweepDue passed, so stale addresses stay in the cache
 * while nothing is accepted.
 */
#include "comms/quota.h"

#include <chrono>
#include <utility>

#include "config/config.h"
#include "log/log.h"

namespace comms {

std::int64_t WallClock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

quota::quota(TimeSource now)
    : Now(std::move(now)),
      window(config::Quota.Window.count()),
      timeout(config::Quota.Timeout.count()),
      stats(config::Quota.Stats.count()) {
  const std::int64_t at = Now();
  sweepDue = at + window;
  statsDue = at + stats;
}

bool quota::Quota(const std::string& address) {
  if (window == 0) return false;
  const std::int64_t now = Now();
  Ring& ring = cache[address];
  while (!ring.Empty() && ring.Last() < now) ring.Popd();
  // With a window of 10 s, connections at 0, 1, 2 and 3 s leave ends of 13 and 10. An attempt at 5
  // s sets both to 15, or to 65 with a 60 s timeout.
  if (ring.Full()) {
    // Equal ends mark an address already refused: with a timeout its end stays put;
    // without one every attempt pushes it further out.
    if (timeout != 0) {
      if (ring.First() != ring.Last()) {
        ring.FirstReplace(now + timeout);
        ring.LastReplace(now + timeout);
      }
    } else {
      ring.FirstReplace(now + window);
      ring.LastReplace(now + window);
    }
    return true;
  }
  ring.Unshift(now + window);
  // The sweep may erase map entries, so `ring` must not be used after it.
  if (sweepDue < now) CacheSweep();
  return false;
}

void quota::CacheSweep() {
  const std::size_t entries = cache.size();
  const std::int64_t now = Now();
  std::size_t evicted = 0;
  std::size_t over = 0;
  for (auto it = cache.begin(); it != cache.end();) {
    const Ring& ring = it->second;
    if (ring.First() < now) {
      it = cache.erase(it);
      ++evicted;
      continue;
    }
    if (ring.Full() && ring.First() == ring.Last()) ++over;
    ++it;
  }
  if (stats != 0 && statsDue < now) {
    logging::Printf("quota: {} entries [{} evicted, {} over quota, {} recent]", entries, evicted,
                    over, entries - evicted - over);
    statsDue = now + stats;
  }
  sweepDue = now + 2 * window;
}

}  // namespace comms
