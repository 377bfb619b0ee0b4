/*
 * Swaps in a log sink that stores every line both whole and as a bare message, and puts the
 * earlier sink back on destruction. One mutex covers both vectors, and readers get copies, so
 * threads may log while a test looks. Nested captures must end in reverse order.
 */
#include "support/log_capture.h"

#include <algorithm>

namespace testing_support {

LogCapture::LogCapture() {
  previous_ = logging::SetSink([this](std::string_view line, std::size_t prefixLength) {
    std::lock_guard lock(mu_);
    lines_.emplace_back(line);
    // With a prefix length of 4, "ts: hi\n" is kept as "hi".
    std::string_view message = line.substr(prefixLength);
    if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    messages_.emplace_back(message);
  });
}

LogCapture::~LogCapture() {
  logging::SetSink(std::move(previous_));
}

std::vector<std::string> LogCapture::Lines() const {
  std::lock_guard lock(mu_);
  return lines_;
}

std::vector<std::string> LogCapture::Messages() const {
  std::lock_guard lock(mu_);
  return messages_;
}

bool LogCapture::Has(const std::string& message) const {
  std::lock_guard lock(mu_);
  return std::find(messages_.begin(), messages_.end(), message) != messages_.end();
}

void LogCapture::Clear() {
  std::lock_guard lock(mu_);
  lines_.clear();
  messages_.clear();
}

}  // namespace testing_support
