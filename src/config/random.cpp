#include "config/random.h"

#include <mutex>
#include <random>

namespace config {
namespace {

std::mutex& randomMutex() {
  static std::mutex mu;
  return mu;
}

// Guarded by randomMutex().
std::mt19937_64& generator() {
  static std::mt19937_64 gen;
  return gen;
}

}  // namespace

void SeedRandom(std::uint64_t seed) {
  std::lock_guard lock(randomMutex());
  generator().seed(seed);
}

std::uint64_t RandomBelow(std::uint64_t bound) {
  if (bound == 0) return 0;
  std::uniform_int_distribution<std::uint64_t> below(0, bound - 1);
  std::lock_guard lock(randomMutex());
  return below(generator());
}

}  // namespace config
