#include "config/random.h"

#include <random>

#include "threads/mutex.h"

namespace config {
namespace {

// The one generator of the process, seeded at start-up.
struct generatorState {
  threads::Mutex mu;
  std::mt19937_64 gen GUARDED_BY(mu);
};

generatorState& generator() {
  // Never destroyed: threads may still draw numbers while static destructors run.
  static generatorState* const state = new generatorState;
  return *state;
}

}  // namespace

void SeedRandom(std::uint64_t seed) {
  generatorState& g = generator();
  const threads::MutexLock lock(g.mu);
  g.gen.seed(seed);
}

std::uint64_t RandomBelow(std::uint64_t bound) {
  if (bound == 0) return 0;
  std::uniform_int_distribution<std::uint64_t> below(0, bound - 1);
  generatorState& g = generator();
  const threads::MutexLock lock(g.mu);
  return below(g.gen);
}

}  // namespace config
