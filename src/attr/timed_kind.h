#pragma once
// TimedKind: what the timed kinds (Action, Cleanup, Reset) share. Each keeps a delay and a
// jitter, constant after construction, and the one event it may have queued in an
// internal::PendingEvent; it is saved as a pair list of AFTER, JITTER and DUE_IN, and of its
// own settings. The kind derives from the template with its own interface, field and type
// name, and the settings it has besides the timing (none for most):
//
//   class Reset final : public TimedKind<Reset, has::Reset, "reset", "attr::Reset",
//                                        ResetSettings> { ... };
//
// The kind (`Self`) gives, for the template's use:
//   - `static constexpr internal::PendingEvent::PastDue pastDue`: what the time left of an
//     overdue event reads as;
//   - `void schedule(delay, jitter)`: the schedule step, which finds the actor and the input
//     and queues them in `pending_` (scheduleForHolder does it for the kinds whose event
//     goes to the Thing holding them);
//   - optionally `std::string dumpDetails() const`: what its dump line adds after the jitter.
// `Settings` gives `bool Take(key, value)`, which reads one pair of the field when it is
// one of its own, and `void Marshal(pairs) const`, which adds its pairs for saving.
//
// The timing and settings are one immutable value (internal::Shared) that every copy of a
// template shares.
//
// Thread-safety: the timing and settings are constant after construction; the pending
// event, its due time and the time kept by Suspend are guarded by the PendingEvent, so any
// operation here is safe from any thread. No lock of the attribute is held while the queue or
// a Thing is asked anything, since Thing::Free frees the attribute under the Thing's lock; of
// two racing calls the later one decides what is pending. The absent object of each kind is
// immortal, and every operation on it does nothing.

#include <fmt/format.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "attr/attribute.h"
#include "attr/internal/literal.h"
#include "attr/internal/pending_event.h"
#include "attr/internal/shared.h"
#include "attr/internal/timing.h"
#include "attr/locate.h"
#include "attr/thing.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"
#include "text/tree/tree.h"

namespace attr {

// The settings of a timed kind that has none besides its timing.
struct NoTimedSettings {
  bool Take(std::string_view, std::string_view) { return false; }
  void Marshal(std::map<std::string, std::string>&) const {}
};

template <typename Self, typename Interface, internal::Literal field, internal::Literal typeName,
          typename Settings = NoTimedSettings>
class TimedKind : public Kind<Interface> {
  // Only the template makes the absent object.
  struct AbsentTag {};
  // What never changes, shared by every copy.
  struct Fixed {
    std::chrono::nanoseconds after{0};
    std::chrono::nanoseconds jitter{0};
    [[no_unique_address]] Settings settings{};
  };
  // Only Copy makes a copy's key.
  struct CopyKey {
    explicit CopyKey() = default;
  };

 public:
  using PastDue = internal::PendingEvent::PastDue;

  // The absent object (Found is false, zeros, default settings); also the registry's
  // prototype.
  static Self& Absent() {
    static Self* const absent = new Self(AbsentTag{});
    return *absent;
  }
  // Idle until Schedule or Resume. `dueIn` is a time left kept for Resume; 0 keeps none.
  TimedKind(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
            std::chrono::nanoseconds dueIn = {}, Settings settings = {})
      : Kind<Interface>(false),
        fixed_(internal::Shared<Fixed>::Make(Fixed{after, jitter, settings})),
        pending_(Self::pastDue, dueIn) {}
  // A copy sharing `fixed` with its source, keeping `dueIn` for Resume.
  TimedKind(CopyKey, internal::Shared<Fixed> fixed, std::chrono::nanoseconds dueIn)
      : Kind<Interface>(false), fixed_(std::move(fixed)), pending_(Self::pastDue, dueIn) {}
  explicit TimedKind(AbsentTag)
      : Kind<Interface>(true), fixed_(internal::Shared<Fixed>::Make()), pending_(Self::pastDue) {}

  // The kind's Find function: the first attribute of `thing` with the kind's capability, or
  // the absent one. Valid while the caller's locks keep the attribute in the Thing's list.
  static Interface& Find(const Thing& thing) { return thing.FindAttr<Interface>(Absent()); }

  // has::Timed
  void Schedule() override {
    if (!this->Found()) return;
    self().schedule(fixed_->after, fixed_->jitter);
  }
  void Abort() override {
    if (!this->Found()) return;
    pending_.Cancel();
  }
  void Suspend() override {
    if (!this->Found()) return;
    pending_.Suspend();
  }
  void Resume() override {
    if (!this->Found()) return;
    const std::chrono::nanoseconds dueIn = pending_.DueIn();
    if (dueIn == std::chrono::nanoseconds::zero()) return;
    self().schedule(dueIn, {});
  }

  // has::Attribute
  // The same timing and settings, nothing pending; it keeps as its time left what this one
  // has left, so that a Resume of the copy continues the countdown.
  has::AttributePtr Copy() const override {
    // The absent object is immortal: hand it out without a count to share between threads.
    if (!this->Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
    return std::make_shared<Self>(CopyKey{}, fixed_, pending_.Read().left);
  }
  text::tree::Node* Dump(text::tree::Node* node) const override {
    text::tree::Node* line =
        node->Append("{} {} - after: {}, jitter: {}{}", fmt::ptr(&self()), TypeName(),
                     recordjar::encode::DurationText(fixed_->after),
                     recordjar::encode::DurationText(fixed_->jitter), self().dumpDetails());
    pending_.DumpDue(line);
    return line;
  }
  // Cancels the pending event, then releases the parent.
  void Free() override {
    if (!this->Found()) return;
    pending_.Cancel();
    Attribute::Free();
  }
  has::MarshaledField Marshal() const override {
    if (!this->Found()) return {};
    std::map<std::string, std::string> pairs{
        {"after", recordjar::encode::Duration(fixed_->after)},
        {"jitter", recordjar::encode::Duration(fixed_->jitter)},
    };
    fixed_->settings.Marshal(pairs);
    if (const auto left = pending_.SavedDueIn(); left.has_value()) {
      pairs.emplace("due_In", recordjar::encode::Duration(*left));
    }
    return {std::string(field.view()),
            recordjar::encode::PairList(pairs, recordjar::encode::arrow)};
  }
  has::AttributePtr Unmarshal(std::string_view data) const override {
    internal::Timing timing;
    Settings settings;
    for (const auto& [key, value] : recordjar::decode::PairList(data)) {
      if (timing.Take(key, value) || settings.Take(key, value)) continue;
      logging::Printf("{}.unmarshal unknown attribute: {}: {}", kindName(), text::Quote(key),
                      text::Quote(value));
    }
    return std::make_shared<Self>(timing.after, timing.jitter, timing.dueIn, settings);
  }
  std::string_view TypeName() const override { return typeName.view(); }

 protected:
  // Nothing to add to the dump line, unless the kind says otherwise.
  std::string dumpDetails() const { return {}; }

  // The schedule step of a kind whose event is `command` and the Thing's UID, queued after
  // `delay` plus jitter for the Thing holding the inventory that `held` names (where the
  // Thing is, or its origin). Without that Thing nothing is queued; the pending event is
  // cancelled all the same. Looked up before the pending event is touched: no lock of ours
  // is held then.
  void scheduleForHolder(std::string_view command, has::Inventory* (has::Locate::*held)() const,
                         std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
    ThingPtr actor;
    std::string uid;
    if (Thing* parent = this->Parent(); parent != nullptr) {
      uid = parent->UID();
      if (has::Inventory* in = (FindLocate(*parent).*held)(); in != nullptr) {
        // A Thing not owned by a pointer (or already going) cannot be an event's actor.
        if (Thing* owner = in->Parent(); owner != nullptr) actor = owner->weak_from_this().lock();
      }
    }
    pending_.Schedule(actor, std::string(command) + uid, delay, jitter);
  }

  const Settings& settings() const noexcept { return fixed_->settings; }
  const std::chrono::nanoseconds& after() const noexcept { return fixed_->after; }
  const std::chrono::nanoseconds& jitter() const noexcept { return fixed_->jitter; }

  // The timing and settings: constant, and shared with every copy.
  const internal::Shared<Fixed> fixed_;

  // How an overdue event reads is the kind's pastDue.
  internal::PendingEvent pending_;

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
  Self& self() { return static_cast<Self&>(*this); }
  // The type name without its namespace, as the log names the kind.
  static constexpr std::string_view kindName() {
    constexpr std::string_view name = typeName.view();
    return name.substr(name.rfind(':') + 1);
  }
};

}  // namespace attr
