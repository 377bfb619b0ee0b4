#pragma once
#include <gtest/gtest.h>
// Captures the process log for the lifetime of the object, so tests can check the exact
// messages a piece of code logged.

#include <mutex>
#include <string>
#include <vector>

#include "log/log.h"

namespace testing_support {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Whole lines as written, prefix and final line feed included.
  std::vector<std::string> Lines() const;
  // The messages alone: no prefix, no final line feed.
  std::vector<std::string> Messages() const;
  // Whether some message equals `message` exactly.
  bool Has(const std::string& message) const;
  void Clear();

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;     // Guarded by mu_.
  std::vector<std::string> messages_;  // Guarded by mu_.
  logging::Sink previous_;
};

}  // namespace testing_support

// Expects that `capture` holds exactly the message `text`.
#define EXPECT_LOG(capture, text) \
  EXPECT_TRUE((capture).Has(text)) << "log was: " << ::testing::PrintToString((capture).Messages())
