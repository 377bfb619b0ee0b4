// The free list behind AcquireBuffer and ReleaseBuffer.
//
// Two levels, so that commands running at once on different cores never touch the same
// memory. Each thread that uses the pool leases a few slots of the capacity for a cache of
// its own, used without any lock; its buffers stay in its own caches, hot. The rest of the
// capacity is a shared list split into one shard per processor, which serves the threads
// that got no lease (the capacity ran out) and the buffers a full cache cannot keep. Leases
// are counted against the capacity, so the pool as a whole never keeps more buffers than the
// capacity says; a thread gives its lease back when it ends.
//
// Nothing waits on the hot path: a busy shard is passed over, so a Take may make a new buffer
// and an Offer may drop one while another thread holds a shard. Changing the capacity voids
// every lease; each thread's cache is cut back to its new lease the next time it uses the pool.

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "config/config.h"
#include "log/log.h"
#include "message/buffer.h"
#include "threads/blocking.h"
#include "threads/mutex.h"

namespace message {

namespace {

// Enough for a command's actor, participant and two locations.
constexpr std::size_t cacheSlots = 4;

struct threadCache {
  std::uint64_t generation = 0;  // the pool generation the lease belongs to; 0 for none yet
  std::size_t slots = 0;
  std::vector<BufferPtr> free;  // at most `slots`
  ~threadCache();
};

class Pool {
 public:
  Pool() : count_(UsableProcessors()), shards_(std::make_unique<shard[]>(count_)) {}

  BufferPtr Take() {
    threadCache& c = own();
    if (!c.free.empty()) {
      BufferPtr b = std::move(c.free.back());
      c.free.pop_back();
      return b;
    }
    return takeShared();
  }

  // False when neither the cache nor the shared list had room; the caller then drops `b`.
  bool Offer(BufferPtr& b) {
    threadCache& c = own();
    if (c.free.size() < c.slots) {
      c.free.push_back(std::move(b));
      return true;
    }
    return offerShared(b);
  }

  void SetCapacity(std::size_t capacity) {
    const threads::MutexLock setting(setMu_);
    capacity_.store(capacity, std::memory_order_relaxed);
    leased_ = 0;
    generation_.fetch_add(1, std::memory_order_release);
    splitLocked();
    // The caller's cache follows at once, so that what it sees next is the new capacity.
    leaseLocked(ownCache());
  }

  std::size_t Capacity() const { return capacity_.load(std::memory_order_relaxed); }

  // The shared list and the calling thread's own cache.
  std::size_t Size() {
    std::size_t size = own().free.size();
    for (std::size_t i = 0; i < count_; ++i) {
      const threads::MutexLock lock(shards_[i].mu);
      size += shards_[i].free.size();
    }
    return size;
  }

  // A thread's end: its lease goes back to the shared list, its buffers with it where
  // there is room.
  void Retire(threadCache& c) {
    {
      const threads::BlockingLock setting(setMu_, "buffer pool");
      if (c.generation == generation_.load(std::memory_order_relaxed) && c.slots > 0) {
        leased_ -= c.slots;
        splitLocked();
      }
      c.slots = 0;
    }
    for (BufferPtr& b : c.free) offerShared(b);
    c.free.clear();
  }

 private:
  struct alignas(64) shard {
    threads::Mutex mu;
    std::size_t capacity GUARDED_BY(mu) = 0;
    std::vector<BufferPtr> free GUARDED_BY(mu);
  };

  static threadCache& ownCache() {
    thread_local threadCache cache;
    return cache;
  }

  // The calling thread's cache, with a lease of the current generation.
  threadCache& own() {
    threadCache& c = ownCache();
    if (c.generation != generation_.load(std::memory_order_acquire)) {
      const threads::BlockingLock setting(setMu_, "buffer pool");
      leaseLocked(c);
    }
    return c;
  }

  // Gives `c` a lease of the current generation (its old one is void) and cuts its buffers
  // back to it.
  void leaseLocked(threadCache& c) REQUIRES(setMu_) {
    const std::uint64_t now = generation_.load(std::memory_order_relaxed);
    if (c.generation == now) return;
    const std::size_t capacity = capacity_.load(std::memory_order_relaxed);
    c.slots = std::min(cacheSlots, capacity - leased_);
    c.generation = now;
    if (c.free.size() > c.slots) c.free.resize(c.slots);
    if (c.slots == 0) return;
    leased_ += c.slots;
    splitLocked();
  }

  // Splits what the leases leave of the capacity among the shards, dropping any surplus.
  void splitLocked() REQUIRES(setMu_) {
    const std::size_t shared = capacity_.load(std::memory_order_relaxed) - leased_;
    for (std::size_t i = 0; i < count_; ++i) {
      std::vector<BufferPtr> dropped;  // freed once the shard's lock is let go
      shard& s = shards_[i];
      const threads::MutexLock lock(s.mu);
      s.capacity = shared / count_ + (i < shared % count_ ? 1 : 0);
      while (s.free.size() > s.capacity) {
        dropped.push_back(std::move(s.free.back()));
        s.free.pop_back();
      }
    }
  }

  BufferPtr takeShared() {
    const std::size_t home = homeShard();
    // Another processor's shard gives first only from a surplus: taking its last buffers
    // would send its threads to the next shard in turn, and buffers would circle between
    // cores. Only when no shard has a surplus does any buffer at all do, since a buffer made
    // anew while another waits unused costs more than one that crosses cores.
    for (const bool surplusOnly : {true, false}) {
      for (std::size_t i = 0; i < count_; ++i) {
        shard& s = shards_[(home + i) % count_];
        if (!s.mu.try_lock()) continue;
        const threads::MutexLock lock(s.mu, std::adopt_lock);
        if (s.free.empty()) continue;
        if (surplusOnly && i > 0 && s.free.size() * 2 <= s.capacity) continue;
        BufferPtr b = std::move(s.free.back());
        s.free.pop_back();
        return b;
      }
    }
    return nullptr;
  }

  bool offerShared(BufferPtr& b) {
    const std::size_t home = homeShard();
    for (std::size_t i = 0; i < count_; ++i) {
      shard& s = shards_[(home + i) % count_];
      if (!s.mu.try_lock()) continue;
      const threads::MutexLock lock(s.mu, std::adopt_lock);
      if (s.free.size() >= s.capacity) continue;
      s.free.push_back(std::move(b));
      return true;
    }
    return false;
  }

  // The shard of the processor the caller runs on now.
  std::size_t homeShard() const {
    const int cpu = sched_getcpu();
    return cpu < 0 ? 0 : static_cast<std::size_t>(cpu) % count_;
  }

  const std::size_t count_;
  std::unique_ptr<shard[]> shards_;
  std::atomic<std::size_t> capacity_{0};
  std::atomic<std::uint64_t> generation_{1};  // Written under setMu_; read anywhere.
  threads::Mutex setMu_;                      // Serialises changes of capacity and leases.
  std::size_t leased_ GUARDED_BY(setMu_) = 0;
};

Pool& pool() {
  // Never destroyed: a task still running at exit may release a buffer after static
  // destructors have started.
  static Pool* p = new Pool;
  return *p;
}

threadCache::~threadCache() {
  pool().Retire(*this);
}

}  // namespace

BufferPtr AcquireBuffer() {
  if (BufferPtr b = pool().Take()) return b;
  return std::make_shared<Buffer>();
}

void ReleaseBuffer(BufferPtr&& b) {
  BufferPtr held = std::move(b);
  if (held == nullptr || held.use_count() != 1) return;
  // Emptied here rather than on acquire, so no old text lingers in the free list.
  held->Reset();
  pool().Offer(held);
}

std::size_t CapacityFor(long long maxPlayers, unsigned processors) {
  if (maxPlayers < 128 || processors == 0) return 0;
  auto perProcessor = static_cast<std::size_t>(maxPlayers / 128);
  constexpr std::size_t largest = std::numeric_limits<std::size_t>::max();
  if (perProcessor > largest / 4 / processors) return largest;
  return perProcessor * 4 * processors;
}

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

std::size_t InitPool() {
  std::size_t capacity = CapacityFor(config::Server.MaxPlayers, UsableProcessors());
  pool().SetCapacity(capacity);
  logging::Printf("Allocated pool for {} buffers", capacity);
  return capacity;
}

void SetPoolCapacity(std::size_t capacity) {
  pool().SetCapacity(capacity);
}

std::size_t PoolCapacity() {
  return pool().Capacity();
}

std::size_t PoolSize() {
  return pool().Size();
}

}  // namespace message
