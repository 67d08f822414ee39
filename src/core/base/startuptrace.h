#pragma once

// Marks of how far start-up has come, for the start-up benchmark. Only when
// POCOPLAY_STARTUP_TRACE holds a moment of the monotonic clock (in
// milliseconds, as the starter read it just before starting the process)
// is each mark written to the standard error stream, as
// "startup-trace: <step> <milliseconds since that moment>". Otherwise a mark
// costs one test of a flag.
namespace StartupTrace {

bool enabled();
// `step` is a short word without blanks.
void mark(const char* step);
// Milliseconds of the monotonic clock, as the starter reads them.
double monotonicMs();

} // namespace StartupTrace
