#pragma once
// Start-up timestamps for measuring how long the game takes to show its first frame.
//
// When TIERLANE_STARTUP_TRACE names a file, each Mark appends a line "<name> <ns>" to it, with
// <ns> the CLOCK_MONOTONIC time in nanoseconds, so marks of two processes (the launcher and the
// window program it execs) and of the process that started them share one time line. With the
// variable unset a mark costs one cached check.
namespace tl::StartupTrace {

// Appends the mark (a short name without spaces) when tracing is on.
void Mark(const char* name);

// Whether TIERLANE_STARTUP_TRACE is set (read once).
bool Enabled();

// CLOCK_MONOTONIC now, in nanoseconds.
long long NowNs();

}  // namespace tl::StartupTrace
