#include "message/buffer.h"

#include <sched.h>

#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "config/config.h"
#include "log/log.h"

namespace message {

bool Buffer::OmitLF(bool value) {
  return std::exchange(omitLF_, value);
}

bool Buffer::Silent(bool value) {
  return std::exchange(silentMode_, value);
}

void Buffer::Reset() {
  clear();
  omitLF_ = false;
  silentMode_ = false;
}

void Buffer::sendColor(std::string_view color, std::initializer_list<std::string_view> parts) {
  if (silentMode_) return;
  if (count_ > 0 || !omitLF_) buf_ += '\n';
  buf_ += color;
  for (std::string_view part : parts) buf_ += part;
  ++count_;
}

void Buffer::append(std::initializer_list<std::string_view> parts) {
  if (silentMode_) return;
  if (count_ > 0 && !buf_.empty() && buf_.back() != '\n') buf_ += ' ';
  if (count_ == 0) {
    if (!omitLF_) buf_ += '\n';
    ++count_;
  }
  for (std::string_view part : parts) buf_ += part;
}

bool Buffer::prepareDelivery() {
  if (count_ == 0 && !omitLF_) {
    clear();
    return false;
  }
  // Text that opens with its own colour needs no reset; anything else would otherwise show in
  // whatever colour the previous output (a prompt, another task's message) left behind.
  std::string_view text = buf_;
  bool colored = text.starts_with('\033') || text.starts_with("\n\033");
  if (!text.empty() && !colored) buf_.insert(0, colorReset);
  if (count_ > 0 || !omitLF_) buf_ += '\n';
  return true;
}

void Buffer::clear() {
  buf_.clear();  // keeps the capacity, which is the point of recycling buffers
  count_ = 0;
}

namespace {

// The free list. A command takes and returns a handful of buffers, each under the mutex for
// the time of one push or pop; the vector never grows beyond the capacity, and is not reserved
// up front, so memory follows the buffers actually returned.
class Pool {
 public:
  BufferPtr Take() {
    std::lock_guard lock(mu_);
    if (free_.empty()) return nullptr;
    BufferPtr b = std::move(free_.back());
    free_.pop_back();
    return b;
  }

  // False when the list is full; the caller then drops `b`.
  bool Offer(BufferPtr& b) {
    std::lock_guard lock(mu_);
    if (free_.size() >= capacity_) return false;
    free_.push_back(std::move(b));
    return true;
  }

  void SetCapacity(std::size_t capacity) {
    std::vector<BufferPtr> dropped;
    {
      std::lock_guard lock(mu_);
      capacity_ = capacity;
      while (free_.size() > capacity_) {
        dropped.push_back(std::move(free_.back()));
        free_.pop_back();
      }
    }
  }

  std::size_t Capacity() {
    std::lock_guard lock(mu_);
    return capacity_;
  }

  std::size_t Size() {
    std::lock_guard lock(mu_);
    return free_.size();
  }

 private:
  std::mutex mu_;
  std::size_t capacity_ = 0;     // Guarded by mu_.
  std::vector<BufferPtr> free_;  // Guarded by mu_.
};

Pool& pool() {
  // Never destroyed: a task still running at exit may release a buffer after static
  // destructors have started.
  static Pool* p = new Pool;
  return *p;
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
