#pragma once
// How attributes with timed behaviour (actions, resets, clean-ups, doors) queue their
// events. The attribute library cannot reach the event queue (the queue is built on it), so
// it schedules through the hooks QueueEvent and EventClock, which the server fills at
// start-up with the process-wide queue and its clock (tests with a queue of their own).

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace attr {

class Thing;
using ThingPtr = std::shared_ptr<Thing>;

// What the queue answers for one queued event.
struct QueuedEvent {
  // Keeps the queue's handle alive while the event is pending; dumps print its address.
  std::shared_ptr<void> handle;
  // Raises the handle: the event no longer runs if it has not started. May be empty.
  std::function<void()> cancel;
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
