#pragma once
// How attributes with timed behaviour (actions, resets, clean-ups, doors) queue their
// events. The attribute library cannot reach the event queue (the queue is built on it), so
// it schedules through the hooks QueueEvent and EventClock. The server fills QueueEvent at
// start-up with its queue; EventClock it leaves to its fallback, the steady clock, which is
// the queue's own (tests fill both with a queue and a clock of their own).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace attr {

class Thing;
using ThingPtr = std::shared_ptr<Thing>;

// The queue's handle of one queued event, as its holder keeps it: an opaque pointer that
// keeps the queue's record of the event alive, with what raises it and what lets it go. No
// callable is allocated for it. Move-only; letting go does not cancel.
class EventHandle {
 public:
  struct Ops {
    // The event no longer runs if it has not started.
    void (*raise)(void* p) noexcept;
    // Drops the holder's share of `p`.
    void (*release)(void* p) noexcept;
  };

  EventHandle() noexcept = default;
  // Takes over one share of `p`, which `ops` (a static table) raises and lets go.
  EventHandle(void* p, const Ops* ops) noexcept : p_(p), ops_(ops) {}
  // A handle over any shared object, for stand-ins of the queue: `raise` (a function without
  // state) is what raising does to it. Costs an allocation of its own.
  template <typename T, typename R>
  static EventHandle Shared(std::shared_ptr<T> p, R raise);

  EventHandle(EventHandle&& o) noexcept : p_(std::exchange(o.p_, nullptr)), ops_(o.ops_) {}
  EventHandle& operator=(EventHandle&& o) noexcept {
    if (this == &o) return *this;
    EventHandle gone(std::move(*this));
    p_ = std::exchange(o.p_, nullptr);
    ops_ = o.ops_;
    return *this;
  }
  ~EventHandle() {
    if (p_ != nullptr) ops_->release(p_);
  }

  void Raise() const noexcept {
    if (p_ != nullptr) ops_->raise(p_);
  }
  // The record's address, for dumps; null when empty.
  const void* get() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  friend bool operator==(const EventHandle& h, std::nullptr_t) noexcept { return h.p_ == nullptr; }

 private:
  void* p_ = nullptr;
  const Ops* ops_ = nullptr;
};

template <typename T, typename R>
EventHandle EventHandle::Shared(std::shared_ptr<T> p, R) {
  struct Box {
    std::shared_ptr<T> p;
  };
  static constexpr Ops ops{[](void* b) noexcept {
                             if (auto& inner = static_cast<Box*>(b)->p) R{}(*inner);
                           },
                           [](void* b) noexcept { delete static_cast<Box*>(b); }};
  return EventHandle(new Box{std::move(p)}, &ops);
}

// What the queue answers for one queued event.
struct QueuedEvent {
  // Keeps the queue's record alive while the event is pending and raises it; dumps print its
  // address. Empty: nothing is queued.
  EventHandle handle;
  std::chrono::steady_clock::time_point due;
};

// Queues `input` to run with `thing` (not null) as actor after `delay` plus a random part of
// `jitter`, as event::Queue does. Installed once at start-up, before the first event, and
// constant afterwards; while it is empty nothing is ever queued.
using QueueEventHook =
    std::function<QueuedEvent(const ThingPtr& thing, std::string_view input,
                              std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter)>;
// The clock of the queue's due times; empty is std::chrono::steady_clock. Installed with
// QueueEvent.
using EventClockHook = std::function<std::chrono::steady_clock::time_point()>;

inline QueueEventHook QueueEvent;
inline EventClockHook EventClock;

// The hooked clock's time now.
inline std::chrono::steady_clock::time_point EventNow() {
  return EventClock ? EventClock() : std::chrono::steady_clock::now();
}

}  // namespace attr
