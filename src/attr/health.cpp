#include "attr/health.h"

#include <fmt/format.h>

#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include "attr/internal/registry.h"
#include "attr/player.h"
#include "attr/thing.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/fold.h"
#include "text/quote.h"

namespace attr {
namespace {

using Limits = std::numeric_limits<std::int64_t>;

// Hand-written files can hold any 64-bit numbers; health saturates rather than wrap.
std::int64_t addSat(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? Limits::max() : Limits::min();
}

std::int64_t mulSat(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) == (b < 0) ? Limits::max() : Limits::min();
}

// current × 100 / maximum (maximum > 0) without overflow; the result fits as long as
// current is within the maximum, and saturates beyond.
std::int64_t levelOf(std::int64_t current, std::int64_t maximum) {
  __extension__ using wide = __int128;
  const wide level = static_cast<wide>(current) * 100 / maximum;
  if (level > Limits::max()) return Limits::max();
  if (level < Limits::min()) return Limits::min();
  return static_cast<std::int64_t>(level);
}

// The longest frequency a duration can carry, so that saving never overflows.
constexpr std::int64_t maxFrequency =
    std::chrono::duration_cast<std::chrono::seconds>(std::chrono::nanoseconds::max()).count();
constexpr std::int64_t minFrequency =
    std::chrono::duration_cast<std::chrono::seconds>(std::chrono::nanoseconds::min()).count();

}  // namespace

Health& Health::Absent() {
  static Health* const absent = new Health(AbsentTag{});
  return *absent;
}

Health::Health(std::int64_t current, std::int64_t maximum, std::int64_t regens,
               std::chrono::seconds frequency, Clock clock)
    : Kind(false),
      clock_(std::move(clock)),
      current_(current),
      maximum_(maximum),
      regens_(regens),
      frequency_(frequency.count()) {}

Health::Health(AbsentTag) : Kind(true) {}

std::int64_t Health::nowLocked() const {
  const auto now = clock_ ? clock_() : std::chrono::system_clock::now();
  return std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
}

void Health::regenLocked() {
  // Without a positive frequency there is no grid to tick on.
  if (!autoUpdate_ || frequency_ <= 0) return;
  const std::int64_t now = nowLocked();
  if (now < update_) return;
  if (update_ == 0) {
    // The first look after enabling only starts the grid, so entering gives no points.
    update_ = addSat(now, frequency_);
    return;
  }
  const std::int64_t elapsed = now - update_;
  update_ = addSat(now, frequency_ - elapsed % frequency_);
  if (current_ == maximum_) return;
  const std::int64_t ticks = elapsed / frequency_ + 1;
  current_ = addSat(current_, mulSat(ticks, regens_));
  if (current_ > maximum_) current_ = maximum_;
  // Negative regenerates from a hand-written file drain, but never below nothing.
  if (current_ < 0) current_ = 0;
}

has::Health::Points Health::State() {
  if (!Found()) return {};
  const threads::MutexLock lock(mu_);
  regenLocked();
  return {current_, maximum_};
}

void Health::Adjust(std::int64_t amount) {
  if (!Found()) return;
  const threads::MutexLock lock(mu_);
  regenLocked();
  current_ = addSat(current_, amount);
  if (current_ > maximum_) current_ = maximum_;
  if (current_ < 0) current_ = 0;
}

void Health::AutoUpdate(bool enable) {
  if (!Found()) return;
  const threads::MutexLock lock(mu_);
  autoUpdate_ = enable;
  update_ = 0;
}

std::string Health::Prompt(has::PromptStyle style) {
  if (!Found() || style == has::promptNone || style == has::promptBrief) return {};
  std::string prompt;
  if (style == has::promptShort) prompt = "H:";
  if (style == has::promptLong) prompt = "Health: ";

  const threads::MutexLock lock(mu_);
  regenLocked();
  // With no maximum there is nothing to be a share of: show it as the worst.
  const std::int64_t level = maximum_ > 0 ? levelOf(current_, maximum_) : 0;
  if (level > 75) {
    prompt.append("\033[32m");
  } else if (level <= 25) {
    prompt.append("\033[31m");
  } else {
    prompt.append("\033[33m");
  }
  const std::string current = fmt::format("{}", current_);
  const std::string maximum = fmt::format("{}", maximum_);
  // Padding keeps the number's width as health falls.
  for (std::size_t i = current.size(); i < maximum.size() && i < current.size() + 20; ++i) {
    prompt.append(text::hardSpace);
  }
  prompt.append(current);
  prompt.append("\033[35m");
  if (style == has::promptLong) {
    prompt.append("/");
    prompt.append(maximum);
    prompt.append(" ");
  }
  return prompt;
}

has::AttributePtr Health::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  const threads::ReaderLock lock(mu_);
  return std::make_shared<Health>(current_, maximum_, regens_, std::chrono::seconds(frequency_),
                                  clock_);
}

text::tree::Node* Health::Dump(text::tree::Node* node) const {
  // Thing::Dump calls this holding its list's read lock, so FindPlayer takes that read lock
  // a second time on this thread; pthread read locks allow it, std::shared_mutex does not
  // promise it.
  const Thing* parent = Parent();
  const bool player = parent != nullptr && FindPlayer(*parent).Found();
  const threads::ReaderLock lock(mu_);
  if (player) {
    return node->Append(
        "{} {} - current: {}, maximum: {}, regens: {}, frequency: {}, autoUpdate: {}",
        fmt::ptr(this), TypeName(), current_, maximum_, regens_, frequency_, autoUpdate_);
  }
  return node->Append(
      "{} {} - current: {:+}, maximum: {:+}, regens: {:+}, frequency: {:+}, autoUpdate: {}",
      fmt::ptr(this), TypeName(), current_, maximum_, regens_, frequency_, autoUpdate_);
}

has::MarshaledField Health::Marshal() const {
  if (!Found()) return {};
  const threads::ReaderLock lock(mu_);
  const std::int64_t frequency = frequency_ > maxFrequency   ? maxFrequency
                                 : frequency_ < minFrequency ? minFrequency
                                                             : frequency_;
  const std::map<std::string, std::string> pairs{
      {"current", fmt::format("{}", current_)},
      {"maximum", fmt::format("{}", maximum_)},
      {"regenerates", fmt::format("{}", regens_)},
      {"frequency", recordjar::encode::Duration(std::chrono::seconds(frequency))},
  };
  return {"health", recordjar::encode::PairList(pairs, recordjar::encode::arrow)};
}

has::AttributePtr Health::Unmarshal(std::string_view data) const {
  std::int64_t current = 0;
  std::int64_t maximum = 0;
  std::int64_t regens = 0;
  std::chrono::seconds frequency{0};
  for (const auto& [key, value] : recordjar::decode::PairList(data)) {
    if (key == "CURRENT" || key == "CUR") {
      current = recordjar::decode::Integer(value);
    } else if (key == "MAXIMUM" || key == "MAX") {
      maximum = recordjar::decode::Integer(value);
    } else if (key == "REGENERATES" || key == "REGENS") {
      regens = recordjar::decode::Integer(value);
    } else if (key == "FREQUENCY" || key == "FREQ") {
      frequency =
          std::chrono::duration_cast<std::chrono::seconds>(recordjar::decode::Duration(value));
    } else {
      logging::Printf("Health.unmarshal unknown attribute: {}: {}", text::Quote(key),
                      text::Quote(value));
    }
  }
  return std::make_shared<Health>(current, maximum, regens, frequency);
}

std::shared_ptr<Health> NewHealth(std::int64_t current, std::int64_t maximum, std::int64_t regens,
                                  std::chrono::seconds frequency, Health::Clock clock) {
  return std::make_shared<Health>(current, maximum, regens, frequency, std::move(clock));
}

std::shared_ptr<Health> NewHealth(Health::Clock clock) {
  return NewHealth(30, 30, 2, std::chrono::seconds(10), std::move(clock));
}

has::Health& FindHealth(const Thing& thing) {
  return thing.FindAttr<has::Health>(Health::Absent());
}

void RegisterBodyKinds() {
  // Tests and start-up may both ask for the registry; fill it once.
  static std::once_flag once;
  std::call_once(once, [] {
    internal::AddMarshaler(Health::Absent(), {"health"});
    internal::AddMarshaler(Player::Absent(), {"player"});
  });
}

}  // namespace attr
