#pragma once
// The timing a timed attribute reads from its field: a delay, its jitter and a time left
// from an earlier run, written AFTER, JITTER and DUE_IN (or DUE-IN) in the field's pair list.

#include <chrono>
#include <string_view>

#include "recordjar/decode/decoder.h"

namespace attr::internal {

struct Timing {
  std::chrono::nanoseconds after{0};
  std::chrono::nanoseconds jitter{0};
  std::chrono::nanoseconds dueIn{0};

  // Takes the pair when its key is one of the three; false for any other key.
  bool Take(std::string_view key, std::string_view value) {
    if (key == "AFTER") {
      after = recordjar::decode::Duration(value);
    } else if (key == "JITTER") {
      jitter = recordjar::decode::Duration(value);
    } else if (key == "DUE_IN" || key == "DUE-IN") {
      dueIn = recordjar::decode::Duration(value);
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace attr::internal
