#pragma once
// Runs the loader's independent pieces of work (one zone file, the doors of one zone) side by
// side on the processors there are.

#include <cstddef>
#include <functional>
#include <vector>

#include "log/log.h"

namespace zones {

// Runs work(0) to work(n - 1), each once, on up to one thread per processor, the calling
// thread among them; returns when all have finished. An exception of any of them is thrown
// again then.
void forEachInParallel(std::size_t n, const std::function<void(std::size_t)>& work);

// The same, each piece logging into a Deferred of its own: answers the lines of each piece,
// by index, for the caller to write out in that order once all are done.
std::vector<std::vector<logging::Line>> forEachLoggedInParallel(
    std::size_t n, const std::function<void(std::size_t)>& work);

}  // namespace zones
