#pragma once
// A writer that records every write whole, and can be told to fail like a closed connection.

#include <string>
#include <string_view>
#include <vector>

#include "has/player.h"

namespace message::fakes {

class FakeWriter final : public has::Writer {
 public:
  explicit FakeWriter(bool fail = false) : fail_(fail) {}

  has::WriteResult Write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    if (fail_) return {0, "broken pipe"};
    return {bytes.size(), {}};
  }

  std::vector<std::string> writes;

 private:
  bool fail_;
};

}  // namespace message::fakes
