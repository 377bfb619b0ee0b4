#pragma once
// A stand-in for the event queue behind the hooks of attr/schedule.h, and small helpers for
// building Things, shared by the tests of the timed attributes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/schedule.h"
#include "attr/thing.h"

namespace attr::timed_fakes {

// One call of the queue hook, as the fake queue recorded it.
struct Call {
  ThingPtr actor;
  std::string input;
  std::chrono::nanoseconds delay{0};
  std::chrono::nanoseconds jitter{0};
  std::shared_ptr<std::atomic<int>> raised;  // how often its cancel was raised

  bool cancelled() const { return raised->load() > 0; }
};

// Stands in for the event queue behind the hooks of attr/schedule.h: it records every call,
// answers a due time of its own clock plus the delay, and counts the raises of each handle.
// The hooks are the process's, so they are installed for each test and cleared after it.
class FakeQueue {
 public:
  FakeQueue() {
    QueueEvent = [this](const ThingPtr& actor, std::string_view input,
                        std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
      // What another thread does while this call queues, with no lock of ours held.
      std::function<void()> during;
      {
        std::lock_guard lock(mu_);
        std::swap(during, during_);
      }
      if (during) during();
      auto raised = std::make_shared<std::atomic<int>>(0);
      std::lock_guard lock(mu_);
      calls_.push_back(Call{actor, std::string(input), delay, jitter, raised});
      return QueuedEvent{EventHandle::Shared(raised, [](std::atomic<int>& r) { r.fetch_add(1); }),
                         now_ + delay};
    };
    EventClock = [this] {
      std::lock_guard lock(mu_);
      return now_;
    };
  }
  ~FakeQueue() {
    QueueEvent = nullptr;
    EventClock = nullptr;
    // A holder raises its handle at most once and forgets it.
    for (const Call& call : calls_) EXPECT_LE(call.raised->load(), 1) << call.input;
  }
  FakeQueue(const FakeQueue&) = delete;
  FakeQueue& operator=(const FakeQueue&) = delete;

  // Runs `during` inside the next call of the hook, before it answers.
  void During(std::function<void()> during) {
    std::lock_guard lock(mu_);
    during_ = std::move(during);
  }
  void Advance(std::chrono::nanoseconds d) {
    std::lock_guard lock(mu_);
    now_ += d;
  }
  std::vector<Call> Calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }
  // The calls whose event is still pending.
  std::vector<Call> Live() const {
    std::vector<Call> live;
    for (const Call& call : Calls()) {
      if (!call.cancelled()) live.push_back(call);
    }
    return live;
  }

 private:
  mutable std::mutex mu_;
  std::chrono::steady_clock::time_point now_{std::chrono::hours(1000)};  // Guarded by mu_.
  std::vector<Call> calls_;                                              // Guarded by mu_.
  std::function<void()> during_;                                         // Guarded by mu_.
};

inline ThingPtr container(std::string name, std::vector<AttributePtr> others = {}) {
  others.insert(others.begin(), {NewName(std::move(name)), NewInventory()});
  return Thing::New(std::move(others));
}
inline ThingPtr item(std::string name, std::vector<AttributePtr> others = {}) {
  others.insert(others.begin(), NewName(std::move(name)));
  return Thing::New(std::move(others));
}
inline has::Inventory& inv(const ThingPtr& thing) {
  return FindInventory(*thing);
}
// Puts `thing` into `holder`, in play unless `enable` is false.
inline void put(const ThingPtr& holder, const ThingPtr& thing, bool enable = true) {
  inv(holder).Add(thing);
  if (enable) inv(holder).Enable(thing);
}
inline std::vector<std::string> names(const std::vector<ThingPtr>& things) {
  std::vector<std::string> out;
  out.reserve(things.size());
  for (const ThingPtr& thing : things) out.push_back(FindName(*thing).NameText("?"));
  return out;
}
inline std::string saved(const has::Attribute& attribute) {
  return attribute.Marshal().value;
}

// Runs step(0) to step(4) over and over from four threads at once, each thread starting at
// another step: the calls of a timed attribute racing each other.
inline void RaceFiveSteps(const std::function<void(int)>& step) {
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&step, t] {
      for (int i = 0; i < 300; ++i) step((i + t) % 5);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace attr::timed_fakes
