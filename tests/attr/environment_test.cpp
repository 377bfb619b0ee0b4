// Every test of the attribute module runs with the registry filled, as the server does at
// start-up: ctest runs each test in a process of its own, so no test may rely on another
// having filled it.

#include <gtest/gtest.h>

#include "attr/kinds.h"

namespace {

class KindsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { attr::RegisterKinds(); }
};

[[maybe_unused]] ::testing::Environment* const kinds =
    ::testing::AddGlobalTestEnvironment(new KindsEnvironment);

}  // namespace
