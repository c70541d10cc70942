// Test controls of the stand-in's clocks.
//
// Two clocks: the local wall-clock time that GetLocalTime reports, which a test
// or tool may pin to any value (midnight, a tick file's own times), and the
// monotonic milliseconds that drive timers. The monotonic clock is virtual by
// default: a wait jumps it forward at once, so tests never sleep through a
// timer period. Tools that show a live window can switch it to real time.
#pragma once

#include "win32_api.h"

#include <cstdint>

namespace standin {

// GetLocalTime reports this value from now on, until the next call.
void setLocalTime(const SYSTEMTIME& time);
// GetLocalTime reports the machine's real local time again (the default).
void useRealLocalTime();

enum class ClockMode { Virtual, Real };
void setClockMode(ClockMode mode);
ClockMode clockMode();

// Milliseconds on the monotonic clock since the stand-in started.
std::uint64_t nowMs();
// Moves the virtual clock forward; in real mode it sleeps instead.
void advanceMs(std::uint64_t milliseconds);
// Waits until the monotonic clock reaches `deadline`: in virtual mode the clock
// jumps there at once, in real mode the calling thread sleeps.
void waitUntilMs(std::uint64_t deadline);

// Back to the start: real local time, virtual clock at 0.
void resetClocks();

}  // namespace standin
