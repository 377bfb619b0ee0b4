/*
 * Spreads numbered pieces of work over several threads, which draw the next number from one shared
 * counter, and can collect what each piece logs.
 */
#include "zones/parallel.h"

#include "threads/mutex.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace zones {

void forEachInParallel(std::size_t n, const std::function<void(std::size_t)>& work) {
  const std::size_t workers =
      std::min<std::size_t>(n, std::max(1U, std::thread::hardware_concurrency()));
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  threads::Mutex failureMu;  // guards failure
  auto run = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < n;) {
      try {
        work(i);
      } catch (...) {
        // Only the first exception caught is kept; the thread goes on to the next index, so the
        // remaining work still runs.
        const threads::MutexLock lock(failureMu);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  // Counts from 1 because the calling thread is a worker too.
  for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(run);
  run();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

std::vector<std::vector<logging::Line>> forEachLoggedInParallel(
    std::size_t n, const std::function<void(std::size_t)>& work) {
  std::vector<std::vector<logging::Line>> logs(n);
  forEachInParallel(n, [&](std::size_t i) {
    logging::Deferred deferred;
    work(i);
    // Each index has its own element, so no lock is needed.
    logs[i] = deferred.Take();
  });
  return logs;
}

}  // namespace zones
