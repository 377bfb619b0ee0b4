#pragma once
// The baseline the command benchmarks are read against: work of the same kind as a command's
// (small allocations, a reader lock, a hash map) that shares nothing at all between threads,
// so that its scaling is the machine's own.

#include <benchmark/benchmark.h>

#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace bench {

inline void BM_PrivateWork(benchmark::State& state) {
  auto mu = std::make_unique<std::shared_mutex>();
  for (auto _ : state) {
    std::vector<std::string> words{"nop", "more"};
    std::unordered_map<const void*, std::shared_ptr<int>> map;
    map.emplace(&words, std::make_shared<int>(1));
    for (int i = 0; i < 8; ++i) {
      std::shared_lock lock(*mu);
      benchmark::DoNotOptimize(words);
    }
    benchmark::DoNotOptimize(map);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace bench
