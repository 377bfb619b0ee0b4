#pragma once
// For tests only: what lets a test see the inside of the player files' bookkeeping.

#include <functional>

namespace playerfile::test_hooks {

// Called, on the waiting thread, each time WaitForSaves finds a save under way and waits for
// it; empty (the default) calls nothing. Set it only while no save or login runs.
void SetOnWaitForSaves(std::function<void()> hook);

}  // namespace playerfile::test_hooks
