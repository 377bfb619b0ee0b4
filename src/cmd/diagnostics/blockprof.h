#pragma once
// The blocking profile behind #DEBUG BLOCKPROF: while it runs, every wait at one of the
// server's blocking points (threads/blocking.h) is recorded with how long it took and the call
// stack it was made from; stopping it writes a plain-text report.
//
// The report is one entry for each kind of wait and call stack, the longest total first:
//
//   # inventory lock: 12 waits, 0.004211s in all, longest 0.000950s
//   #   cmd::state::sync()  (brenmor+0x8c1f0)
//   #   ...
//   4211093 12 @ 0x55d0c1e8c1f0 ...
//
// The "#" lines are for reading; the others are the contention format of gperftools' pprof,
// so `google-pprof --text <server binary> blockprof` reads the same file.
//
// Thread-safety: every function may be called from any thread; the samples have their own
// lock, which is taken after any other and never held across a call out.

#include <string>

namespace cmd::diagnostics {

// Forgets earlier samples and starts recording.
void StartRecordingWaits();
// The report of what was recorded since StartRecordingWaits; recording goes on.
std::string WaitsReport();
// Stops recording.
void StopRecordingWaits();

}  // namespace cmd::diagnostics
