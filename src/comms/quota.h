#pragma once
// The per-address connection quota: at most ringSize accepted connections of one address
// within Quota.Window; a further attempt is refused until the address has waited
// Quota.Timeout (or, with no timeout, has been quiet for a whole window). Each address keeps
// a Ring of expiry times; a sweep forgets addresses whose times have all passed and logs a
// summary at most every Quota.Stats.
//
// Thread-compatible: one quota belongs to its listener, which alone calls it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "comms/ring.h"

namespace comms {

// Nanoseconds since the Unix epoch.
using TimeSource = std::function<std::int64_t()>;
// The wall clock as a TimeSource.
std::int64_t WallClock();

class quota {
 public:
  // A quota over `now` with copies of the three Quota settings as they are now.
  explicit quota(TimeSource now);

  bool Enabled() const { return window != 0; }
  // Whether `address` (the host part of a remote address) is over its quota, so that the
  // connection is to be refused. An accepted connection counts towards the quota; a refused
  // one does not.
  bool Quota(const std::string& address);
  // Forgets the addresses whose times have all passed; logs the summary when it is due.
  void CacheSweep();

 private:
  friend class QuotaPeer;  // tests look at the cache through it

  TimeSource Now;
  std::unordered_map<std::string, Ring> cache;
  std::int64_t window, timeout, stats;
  std::int64_t sweepDue, statsDue;
};

}  // namespace comms
