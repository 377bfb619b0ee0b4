// The server's counting operator new and delete, linked into this test program the way the
// server links it, so that the statistics read real counts here too.
#include "server/allocation_counter.cpp"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "stats/stats.h"

namespace stats {
namespace {

std::int64_t live(const Figures& f) {
  return static_cast<std::int64_t>(f.heapObjects);
}

TEST(AllocationCounterTest, CountsEveryFormOfNewAndDelete) {
  constexpr int n = 100;
  const struct Form {
    const char* name;
    void* (*allocate)();
    void (*release)(void*);
  } forms[] = {
      {"plain", [] { return ::operator new(24); }, [](void* p) { ::operator delete(p); }},
      {"array", [] { return ::operator new[](24); }, [](void* p) { ::operator delete[](p); }},
      {"sized", [] { return ::operator new(24); }, [](void* p) { ::operator delete(p, 24); }},
      {"nothrow", [] { return ::operator new(24, std::nothrow); },
       [](void* p) { ::operator delete(p, std::nothrow); }},
      {"aligned", [] { return ::operator new (24, std::align_val_t{256}); },
       [](void* p) { ::operator delete (p, std::align_val_t{256}); }},
      {"aligned array", [] { return ::operator new[](24, std::align_val_t{64}); },
       [](void* p) { ::operator delete[](p, 24, std::align_val_t{64}); }},
      {"zero bytes", [] { return ::operator new(0); }, [](void* p) { ::operator delete(p); }},
  };
  ProcessFigures();  // its first run keeps one allocation of the stream library for good
  for (const Form& form : forms) {
    std::vector<void*> held;
    held.reserve(n);
    const Figures before = ProcessFigures();
    for (int i = 0; i < n; ++i) held.push_back(form.allocate());
    const Figures holding = ProcessFigures();
    for (void* p : held) form.release(p);
    const Figures after = ProcessFigures();

    EXPECT_GE(holding.allocs - before.allocs, std::uint64_t{n}) << form.name;
    EXPECT_EQ(live(holding) - live(before), n) << form.name;
    EXPECT_EQ(live(after), live(before)) << form.name;
    for (void* p : held) EXPECT_NE(p, nullptr) << form.name;
  }
  void* aligned = ::operator new (8, std::align_val_t{4096});
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 4096, 0u);
  ::operator delete (aligned, std::align_val_t{4096});
  ::operator delete(nullptr);  // not a free: nothing was allocated
}

// Objects made on one thread and freed on another, on many threads at once: the sums still
// balance.
TEST(AllocationCounterTest, BalancesAcrossThreads) {
  constexpr int threads = 8;
  constexpr int each = 2000;
  std::vector<std::vector<std::unique_ptr<int>>> made(threads);
  for (auto& m : made) m.reserve(each);
  ProcessFigures();
  const Figures before = ProcessFigures();
  {
    std::vector<std::thread> makers;
    for (int t = 0; t < threads; ++t) {
      makers.emplace_back([&made, t] {
        for (int i = 0; i < each; ++i) made[t].push_back(std::make_unique<int>(i));
      });
    }
    for (std::thread& t : makers) t.join();
  }
  const Figures holding = ProcessFigures();
  {
    std::vector<std::thread> freers;
    for (int t = 0; t < threads; ++t) {
      freers.emplace_back([&made, t] { made[(t + 1) % threads].clear(); });
    }
    for (std::thread& t : freers) t.join();
  }
  const Figures after = ProcessFigures();

  EXPECT_GE(holding.allocs - before.allocs, std::uint64_t{threads * each});
  EXPECT_EQ(live(holding) - live(before), threads * each);
  EXPECT_EQ(live(after), live(before));
}

}  // namespace
}  // namespace stats
