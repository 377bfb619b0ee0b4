#include "event/queue.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "config/config.h"
#include "config/random.h"
#include "log/log.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"
#include "threads/blocking.h"
#include "threads/mutex.h"

namespace event {
namespace internal {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view unknownName = "Unknown";
// What the failure report shows in place of the stack: by the time the exception reaches
// the worker, the frames that threw it are gone, and a trace of the worker would mislead.
constexpr std::string_view noStackTrace = "(no stack trace)";
// Sweeping a handful of cancelled entries costs more than keeping them until they fall due.
constexpr std::int64_t minSweep = 64;
// The timer thread hands due events over in chunks, so that the workers can start on a
// large batch while the rest is still being taken from the heap.
constexpr std::size_t handOverChunk = 1024;
// Newly queued events wait in one of these stages, picked by the queueing thread, until the
// timer thread moves them into the heap; threads queueing side by side then rarely meet.
constexpr std::size_t stageCount = 16;
// A stage this full wakes the timer thread to empty it.
constexpr std::size_t stageWake = 1024;
// The most a worker takes at once; smaller shares when there is less to do keep the pool
// busy to the end of a batch.
constexpr std::size_t maxTake = 64;

// What log lines show for `thing`.
std::string textOf(const EventQueue::Hooks& hooks, const attr::Thing& thing) {
  if (hooks.thingText) return hooks.thingText(thing);
  return fmt::format("{}", fmt::ptr(&thing));
}

// One element of the heap: the queue's share of the event's record. `seq` keeps events that
// fall due together in the order they were queued.
struct Slot {
  TimePoint due;
  std::uint64_t seq;
  Cancel* record;
};

// Orders the standard (max-)heap functions so that the earliest slot is at the front.
bool later(const Slot& a, const Slot& b) {
  if (a.due != b.due) return a.due > b.due;
  return a.seq > b.seq;
}

struct Delivery {
  Cancel* record;
  TimePoint due;
};

// A name this long or longer keeps its length after the input's.
constexpr std::uint16_t longName = 0xFFFF;

// Whole seconds of `delay`, plus a whole number of seconds below the jitter's, at least one
// second, and never so far that the due time would leave the clock's range: a delay near the
// largest duration would otherwise wrap round and fire at once.
std::chrono::seconds actualDelay(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter,
                                 TimePoint now) {
  std::int64_t td = delay / 1s;
  if (jitter != 0ns) {
    const std::int64_t js = jitter / 1s;
    if (js > 0)
      td += static_cast<std::int64_t>(config::RandomBelow(static_cast<std::uint64_t>(js)));
  }
  td = std::max<std::int64_t>(td, 1);
  const std::int64_t room = (TimePoint::max() - now) / 1s;
  return std::chrono::seconds(std::min(td, room));
}

// The stage of the calling thread: threads take stages in turn as they first queue.
std::size_t myStage() {
  static std::atomic<std::size_t> next{0};
  thread_local const std::size_t mine = next.fetch_add(1, std::memory_order_relaxed) % stageCount;
  return mine;
}

// A lock held for a few instructions at a time, by a thread queueing and by the timer thread.
class SpinLock {
 public:
  void lock() noexcept {
    while (locked_.exchange(true, std::memory_order_acquire)) {
      while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  void unlock() noexcept { locked_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> locked_{false};
};

// Newly queued slots, not yet in the heap.
struct alignas(64) Stage {
  SpinLock mu;
  std::vector<Slot> slots;                // guarded by mu
  TimePoint earliest = TimePoint::max();  // of `slots`; guarded by mu
};

unsigned defaultWorkers() {
  return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}

}  // namespace

// The shared state of one EventQueue. Thread-safe: `mu_` guards the heap, the hand-over
// queue and the counters; each stage has a lock of its own, taken after `mu_` or alone; the
// atomics are what Queue and Cancel::Raise touch without `mu_`.
// Records are always let go (and the Things they own destroyed) with `mu_` released, since a
// Thing's destructor may raise other Cancels of this queue.
class Core {
 public:
  Core(Clock& clock, EventQueue::Hooks hooks, unsigned workers)
      : clock_(clock), hooks_(std::move(hooks)), workers_(workers) {}
  // Lets go of what was queued after the stop.
  ~Core() { DropAll(); }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  Queued Queue(const attr::ThingPtr& thing, std::string_view input, std::chrono::nanoseconds delay,
               std::chrono::nanoseconds jitter);
  void OnRaised() noexcept;
  unsigned Workers() const { return workers_; }
  void TimerLoop();
  void WorkerLoop();
  void WaitIdle();
  std::size_t Pending() const;
  void RequestStop();
  void DropAll();

 private:
  // The record of a new event, with the queue's share and the first holder's.
  Cancel* makeRecord(const attr::ThingPtr& thing, std::string_view name, std::string_view input,
                     bool logging);
  // The name the record keeps: empty unless it logs.
  static std::string_view nameOf(const Cancel& c) noexcept;
  // The name of `thing` as the hook gives it now.
  std::string nameNow(const attr::Thing& thing) const;
  static std::string_view inputOf(const Cancel& c) noexcept;
  // Whether `c` still belonged to the heap and is now the worker's.
  static bool take(Cancel& c) noexcept {
    std::uint8_t expected = Cancel::pending;
    return c.state_.compare_exchange_strong(expected, Cancel::taken, std::memory_order_acq_rel);
  }
  // Raised, or being raised: letGo waits for the raise to be over.
  static bool isRaised(const Cancel& c) noexcept {
    return c.state_.load(std::memory_order_acquire) != Cancel::pending;
  }
  // Lets go of the queue's share of `c`, and of its Thing. Called with `mu_` released.
  static void letGo(Cancel* c) noexcept;

  // Takes up to handOverChunk due records; answers whether more are due.
  bool popDueLocked(std::vector<Cancel*>& dropped) REQUIRES(mu_);
  void sweepLocked(std::vector<Cancel*>& dropped) REQUIRES(mu_);
  void shrinkLocked() REQUIRES(mu_);
  bool idleLocked() REQUIRES(mu_);
  // Moves the staged slots into the heap, and wakes the timer thread for a new earliest one.
  void mergeLocked() REQUIRES(mu_);
  // Whether a stage holds a slot due before `wakeAt`, or is full enough to be emptied.
  bool stageWants(TimePoint wakeAt) const;
  void finishedLocked(std::size_t n) REQUIRES(mu_);
  void deliver(Cancel& e, TimePoint due);
  void logDropped(const std::vector<Cancel*>& dropped) const;

  // Constant after construction.
  Clock& clock_;
  const EventQueue::Hooks hooks_;
  const unsigned workers_;

  mutable threads::Mutex mu_;
  std::condition_variable timerCv_;  // an earlier due time, a sweep or the stop
  std::condition_variable workCv_;   // work handed over, or the stop
  std::condition_variable idleCv_;   // the queue may have become idle
  std::vector<Slot> heap_ GUARDED_BY(mu_);
  std::deque<Delivery> ready_ GUARDED_BY(mu_);
  // Lock order: mu_, then a stage's lock. A stage's lock is never held while taking mu_.
  mutable std::array<Stage, stageCount> stages_;
  std::vector<Slot> spare_ GUARDED_BY(mu_);  // swapped in for a stage's slots by the merge
  // The due time the timer thread sleeps until: a new event due earlier wakes it. Written
  // under mu_ before the timer thread looks at the stages, read under a stage's lock.
  // Each on a line of its own, away from what the timer thread writes all the time.
  alignas(64) std::atomic<TimePoint::rep> wakeAt_{TimePoint::max().time_since_epoch().count()};
  // Whether the timer thread sleeps, or is about to: written under mu_, read and cleared under
  // a stage's lock by the thread that wakes it.
  std::atomic<bool> asleep_{false};
  // Orders events due together by the order they were queued in.
  alignas(64) std::atomic<std::uint64_t> nextSeq_{0};
  // Records taken from the heap and not yet run or dropped.
  std::size_t busy_ GUARDED_BY(mu_) = 0;
  bool stopping_ GUARDED_BY(mu_) = false;

  // Raised records still in the heap; it may lag behind, or briefly dip below zero, while
  // a raise and the timer thread cross.
  alignas(64) std::atomic<std::int64_t> cancelled_{0};
  // A copy of heap_.size() (the stages not counted), so that a raise can tell whether a sweep
  // is worth it.
  std::atomic<std::size_t> heapSize_{0};
  // Set by the raise that tips the balance, cleared by the timer thread when it sweeps.
  std::atomic<bool> sweepWanted_{false};
};

Cancel* Core::makeRecord(const attr::ThingPtr& thing, std::string_view name, std::string_view input,
                         bool logging) {
  assert(input.size() <= UINT32_MAX && name.size() <= UINT32_MAX);
  const bool isLong = name.size() >= longName;
  const std::size_t lengths = sizeof(std::uint32_t) * (isLong ? 2 : 1);
  void* memory = ::operator new(sizeof(Cancel) + lengths + name.size() + input.size());
  auto* c = new (memory)
      Cancel(this, thing, isLong ? longName : static_cast<std::uint16_t>(name.size()), logging);
  char* tail = reinterpret_cast<char*>(c) + sizeof(Cancel);
  const auto inputSize = static_cast<std::uint32_t>(input.size());
  std::memcpy(tail, &inputSize, sizeof inputSize);
  if (isLong) {
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    std::memcpy(tail + sizeof inputSize, &nameSize, sizeof nameSize);
  }
  tail += lengths;
  if (!name.empty()) std::memcpy(tail, name.data(), name.size());
  if (!input.empty()) std::memcpy(tail + name.size(), input.data(), input.size());
  return c;
}

std::string Core::nameNow(const attr::Thing& thing) const {
  return hooks_.findName ? hooks_.findName(thing) : std::string(unknownName);
}

std::string_view Core::nameOf(const Cancel& c) noexcept {
  const char* tail = reinterpret_cast<const char*>(&c) + sizeof(Cancel);
  if (c.nameSize_ != longName) return {tail + sizeof(std::uint32_t), c.nameSize_};
  std::uint32_t size = 0;
  std::memcpy(&size, tail + sizeof(std::uint32_t), sizeof size);
  return {tail + 2 * sizeof(std::uint32_t), size};
}

std::string_view Core::inputOf(const Cancel& c) noexcept {
  const char* tail = reinterpret_cast<const char*>(&c) + sizeof(Cancel);
  std::uint32_t size = 0;
  std::memcpy(&size, tail, sizeof size);
  const std::string_view name = nameOf(c);
  return {name.data() + name.size(), size};
}

void Core::letGo(Cancel* c) noexcept {
  // A raise still telling this queue must be over first: once the queue has let go of the
  // record, it may be destroyed.
  while (c->state_.load(std::memory_order_acquire) == Cancel::raising) std::this_thread::yield();
  c->thing_.reset();
  c->release();
}

Queued Core::Queue(const attr::ThingPtr& thing, std::string_view input,
                   std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
  assert(thing != nullptr && "an event needs a Thing to act as");
  const bool logging = config::Debug.Events;
  const TimePoint now = clock_.Now();
  const std::chrono::seconds td = actualDelay(delay, jitter, now);
  const TimePoint due = now + td;

  // The name is kept for the log lines of Debug.Events only, which show it as it was when
  // queued; a failure names the Thing when it happens. Most events never log, and the name
  // would be a third of their record.
  Cancel* record = makeRecord(thing, logging ? nameNow(*thing) : std::string(), input, logging);
  CancelPtr cancel(record);     // the holder's share
  CancelPtr heapShare(record);  // the slot's, should anything throw before it is staged
  // Logged before the record is visible to the timer thread, so that its delivery can never
  // be logged first.
  if (logging) {
    logging::Printf("Event queued in {} for {}: {} Input: {}", recordjar::encode::DurationText(td),
                    textOf(hooks_, *thing), text::Quote(nameOf(*record)),
                    text::Quote(inputOf(*record)));
  }

  const std::uint64_t seq = nextSeq_.fetch_add(1, std::memory_order_relaxed);
  bool wake = false;
  {
    Stage& stage = stages_[myStage()];
    const std::lock_guard lock(stage.mu);
    stage.slots.push_back(Slot{due, seq, record});
    heapShare.p_ = nullptr;
    stage.earliest = std::min(stage.earliest, due);
    // The timer thread sleeps until the earliest due time; only a new earliest one changes
    // that, or a stage that should be emptied. Awake, it looks at the stages before it sleeps
    // again; asleep, the first thread to find it so wakes it.
    wake = (due.time_since_epoch().count() < wakeAt_.load(std::memory_order_relaxed) ||
            stage.slots.size() >= stageWake) &&
           asleep_.load(std::memory_order_relaxed) &&
           asleep_.exchange(false, std::memory_order_relaxed);
  }
  if (wake) {
    const threads::BlockingLock lock(mu_, "event queue");
    timerCv_.notify_one();
  }
  return Queued{std::move(cancel), due};
}

void Core::OnRaised() noexcept {
  const std::int64_t c = cancelled_.fetch_add(1, std::memory_order_relaxed) + 1;
  const auto size = static_cast<std::int64_t>(heapSize_.load(std::memory_order_relaxed));
  if (c < minSweep || c * 2 <= size) return;
  if (sweepWanted_.exchange(true)) return;
  // Under the lock, so that the timer thread cannot miss the wake between looking at the
  // flag and going to sleep.
  const threads::BlockingLock lock(mu_, "event queue");
  timerCv_.notify_one();
}

void Core::TimerLoop() {
  threads::UniqueLock lock(mu_);
  std::vector<Cancel*> dropped;
  while (!stopping_) {
    mergeLocked();
    if (sweepWanted_.exchange(false)) sweepLocked(dropped);
    const bool more = popDueLocked(dropped);
    if (!dropped.empty()) {
      const std::size_t n = dropped.size();
      busy_ += n;
      lock.unlock();
      logDropped(dropped);
      for (Cancel* c : dropped) letGo(c);
      dropped.clear();
      // After a large sweep; a chunk's worth of room is enough otherwise.
      if (dropped.capacity() > 4 * handOverChunk) dropped = std::vector<Cancel*>();
      lock.lock();
      finishedLocked(n);
      continue;
    }
    if (more) {
      lock.unlock();
      std::this_thread::yield();
      lock.lock();
      continue;
    }
    // A sweep that found nothing left to drop ends a wait for idleness too.
    if (idleLocked()) idleCv_.notify_all();
    const TimePoint wakeAt = heap_.empty() ? TimePoint::max() : heap_.front().due;
    wakeAt_.store(wakeAt.time_since_epoch().count(), std::memory_order_relaxed);
    asleep_.store(true, std::memory_order_relaxed);
    // A thread that staged an event before the stores above is seen here; one after them sees
    // them (the stage's lock orders the two) and wakes this thread if need be.
    if (stageWants(wakeAt)) {
      asleep_.store(false, std::memory_order_relaxed);
      continue;
    }
    clock_.WaitUntil(lock.native(), timerCv_, wakeAt);
    asleep_.store(false, std::memory_order_relaxed);
  }
}

bool Core::popDueLocked(std::vector<Cancel*>& dropped) {
  const TimePoint now = clock_.Now();
  std::size_t handed = 0;
  std::size_t taken = 0;
  for (; taken < handOverChunk && !heap_.empty() && heap_.front().due <= now; ++taken) {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    const Slot slot = heap_.back();
    heap_.pop_back();
    if (take(*slot.record)) {
      ready_.push_back(Delivery{slot.record, slot.due});
      ++busy_;
      ++handed;
      continue;
    }
    cancelled_.fetch_sub(1, std::memory_order_relaxed);
    dropped.push_back(slot.record);
  }
  heapSize_.store(heap_.size(), std::memory_order_relaxed);
  shrinkLocked();
  if (handed == 1) workCv_.notify_one();
  if (handed > 1) workCv_.notify_all();
  return taken == handOverChunk && !heap_.empty() && heap_.front().due <= now;
}

void Core::mergeLocked() {
  const TimePoint earliest = heap_.empty() ? TimePoint::max() : heap_.front().due;
  for (Stage& stage : stages_) {
    {
      const std::lock_guard lock(stage.mu);
      if (stage.slots.empty()) continue;
      spare_.swap(stage.slots);
      stage.earliest = TimePoint::max();
    }
    for (const Slot& slot : spare_) {
      heap_.push_back(slot);
      std::push_heap(heap_.begin(), heap_.end(), later);
    }
    spare_.clear();
    // A stage the timer thread was slow to empty grew large; its room is not kept.
    if (spare_.capacity() > 4 * stageWake) spare_ = std::vector<Slot>();
  }
  heapSize_.store(heap_.size(), std::memory_order_relaxed);
  if (!heap_.empty() && heap_.front().due < earliest) timerCv_.notify_one();
}

bool Core::stageWants(TimePoint wakeAt) const {
  for (Stage& stage : stages_) {
    const std::lock_guard lock(stage.mu);
    if (stage.earliest < wakeAt || stage.slots.size() >= stageWake) return true;
  }
  return false;
}

void Core::sweepLocked(std::vector<Cancel*>& dropped) {
  // Judged on everything queued, the stages included.
  mergeLocked();
  const std::int64_t c = cancelled_.load(std::memory_order_relaxed);
  if (c < minSweep || c * 2 <= static_cast<std::int64_t>(heap_.size())) return;
  auto kept = std::partition(heap_.begin(), heap_.end(),
                             [](const Slot& s) { return !isRaised(*s.record); });
  const auto removed = static_cast<std::int64_t>(heap_.end() - kept);
  for (auto it = kept; it != heap_.end(); ++it) dropped.push_back(it->record);
  heap_.erase(kept, heap_.end());
  std::make_heap(heap_.begin(), heap_.end(), later);
  cancelled_.fetch_sub(removed, std::memory_order_relaxed);
  heapSize_.store(heap_.size(), std::memory_order_relaxed);
  shrinkLocked();
}

void Core::shrinkLocked() {
  // Hands memory back once the heap is down to a quarter of its room; the slack below that
  // keeps a queue that hovers round one size from reallocating all the time.
  if (heap_.capacity() > 1024 && heap_.capacity() > 4 * heap_.size()) heap_.shrink_to_fit();
}

bool Core::idleLocked() {
  if (busy_ != 0 || sweepWanted_.load()) return false;
  // A staged event may be due already.
  mergeLocked();
  return heap_.empty() || heap_.front().due > clock_.Now();
}

void Core::finishedLocked(std::size_t n) {
  busy_ -= n;
  if (idleLocked()) idleCv_.notify_all();
}

void Core::WorkerLoop() {
  std::vector<Delivery> mine;
  threads::UniqueLock lock(mu_);
  for (;;) {
    while (!stopping_ && ready_.empty()) workCv_.wait(lock.native());
    if (ready_.empty()) return;
    // A share of what is waiting, so that one lock round serves several events.
    const std::size_t share = std::min(maxTake, (ready_.size() + workers_ - 1) / workers_);
    for (std::size_t i = 0; i < share; ++i) {
      mine.push_back(ready_.front());
      ready_.pop_front();
    }
    lock.unlock();
    for (const Delivery& d : mine) {
      deliver(*d.record, d.due);
      letGo(d.record);
    }
    const std::size_t n = mine.size();
    mine.clear();
    lock.lock();
    finishedLocked(n);
  }
}

void Core::deliver(Cancel& e, TimePoint due) {
  const attr::ThingPtr& thing = e.thing_;
  if (e.logging_) {
    logging::Printf("Event delivered (delayed {}) for {}: {} Input: {}",
                    recordjar::encode::DurationText(clock_.Now() - due), textOf(hooks_, *thing),
                    text::Quote(nameOf(e)), text::Quote(inputOf(e)));
  }
  // With Debug.Panic the exception leaves the worker thread, and std::terminate ends the
  // process with the exception's report, as a failure anywhere else would.
  if (config::Debug.Panic) {
    hooks_.script(thing, inputOf(e));
    return;
  }
  std::string what;
  try {
    hooks_.script(thing, inputOf(e));
    return;
  } catch (const std::exception& ex) {
    what = ex.what();
  } catch (...) {
    what = "unknown exception";
  }
  const std::string name = e.logging_ ? std::string(nameOf(e)) : nameNow(*thing);
  logging::Printf("EVENT PANICKED {}: {} Input: {}", textOf(hooks_, *thing), text::Quote(name),
                  text::Quote(inputOf(e)));
  logging::Printf("{}: {}", what, noStackTrace);
}

void Core::logDropped(const std::vector<Cancel*>& dropped) const {
  for (const Cancel* e : dropped) {
    if (!e->logging_) continue;
    logging::Printf("Event cancelled for {}: {} Input: {}", textOf(hooks_, *e->thing_),
                    text::Quote(nameOf(*e)), text::Quote(inputOf(*e)));
  }
}

void Core::WaitIdle() {
  threads::UniqueLock lock(mu_);
  while (!stopping_ && !idleLocked()) idleCv_.wait(lock.native());
}

std::size_t Core::Pending() const {
  const threads::MutexLock lock(mu_);
  std::size_t n = heap_.size();
  for (Stage& stage : stages_) {
    const std::lock_guard stageLock(stage.mu);
    n += stage.slots.size();
  }
  return n;
}

void Core::RequestStop() {
  const threads::MutexLock lock(mu_);
  stopping_ = true;
  timerCv_.notify_all();
  workCv_.notify_all();
  idleCv_.notify_all();
}

void Core::DropAll() {
  std::vector<Slot> heap;
  std::deque<Delivery> ready;
  {
    const threads::MutexLock lock(mu_);
    mergeLocked();
    heap.swap(heap_);
    ready.swap(ready_);
    heapSize_.store(0, std::memory_order_relaxed);
  }
  // Let go here, with the lock released. A pending record is marked taken first, so that a
  // later raise leaves this queue alone.
  for (const Slot& s : heap) {
    take(*s.record);
    letGo(s.record);
  }
  for (const Delivery& d : ready) letGo(d.record);
}

}  // namespace internal

void Cancel::Raise() noexcept {
  std::uint8_t expected = pending;
  if (!state_.compare_exchange_strong(expected, raising, std::memory_order_acq_rel)) return;
  core_->OnRaised();
  state_.store(raised, std::memory_order_release);
}

void Cancel::destroy(Cancel* c) noexcept {
  c->~Cancel();
  ::operator delete(static_cast<void*>(c));
}

attr::EventHandle CancelPtr::Handle() && noexcept {
  static constexpr attr::EventHandle::Ops ops{
      [](void* p) noexcept { static_cast<Cancel*>(p)->Raise(); },
      [](void* p) noexcept { static_cast<Cancel*>(p)->release(); }};
  return attr::EventHandle(std::exchange(p_, nullptr), &ops);
}

EventQueue::EventQueue(Clock& clock, Hooks hooks, unsigned workers)
    : core_(std::make_shared<internal::Core>(clock, std::move(hooks),
                                             workers == 0 ? internal::defaultWorkers() : workers)) {
  // The threads use the Core through a plain pointer: Stop joins them before core_ goes.
  internal::Core* core = core_.get();
  threads_.emplace_back([core] { core->TimerLoop(); });
  for (unsigned i = 0; i < core->Workers(); ++i)
    threads_.emplace_back([core] { core->WorkerLoop(); });
}

EventQueue::~EventQueue() {
  Stop();
}

Queued EventQueue::Queue(const attr::ThingPtr& thing, std::string_view input,
                         std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
  return core_->Queue(thing, input, delay, jitter);
}

void EventQueue::WaitIdle() {
  core_->WaitIdle();
}

std::size_t EventQueue::Pending() const {
  return core_->Pending();
}

void EventQueue::Stop() {
  if (threads_.empty()) return;
  core_->RequestStop();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  core_->DropAll();
}

namespace {

EventQueue& processQueue() {
  // Never destroyed: events may be queued and raised until the very end of the process.
  static EventQueue* queue = new EventQueue(
      RealClock::Instance(),
      EventQueue::Hooks{
          [](const attr::ThingPtr& thing, std::string_view input) { return Script(thing, input); },
          [](const attr::Thing& thing) {
            return FindName ? FindName(thing) : std::string(internal::unknownName);
          },
          [](const attr::Thing& thing) {
            return ThingText ? ThingText(thing) : fmt::format("{}", fmt::ptr(&thing));
          }});
  return *queue;
}

}  // namespace

Queued Queue(const attr::ThingPtr& thing, std::string_view input, std::chrono::nanoseconds delay,
             std::chrono::nanoseconds jitter) {
  return processQueue().Queue(thing, input, delay, jitter);
}

attr::QueueEventHook QueueHook(EventQueue& queue) {
  return [&queue](const attr::ThingPtr& thing, std::string_view input,
                  std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
    Queued queued = queue.Queue(thing, input, delay, jitter);
    return attr::QueuedEvent{std::move(queued.cancel).Handle(), queued.due};
  };
}

}  // namespace event
