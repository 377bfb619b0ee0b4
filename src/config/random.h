#pragma once
// The process-wide pseudo-random generator, seeded once at start-up from the wall clock.
// Thread-safe: one mutex serialises the draws, which are rare (placements, jitter).

#include <cstdint>

namespace config {

// Seeds the generator; start-up calls this with the wall-clock time in nanoseconds.
void SeedRandom(std::uint64_t seed);

// A uniformly distributed whole number in [0, bound); 0 when bound is 0.
std::uint64_t RandomBelow(std::uint64_t bound);

}  // namespace config
