#pragma once

// The process's high-resolution clock: seconds since its first use, behind
// every frame time, time stamp and timeout of the game.

#include <cstdint>
#include <functional>

// Seconds since the first call, as a double. Never smaller than any value it
// returned before: when the source steps back, the clock holds still until
// the source catches up. Never fails. May be called from any thread.
double GetHighResolutionTime();

// Milliseconds of the clock's source as a 32-bit count that wraps about
// every 49.7 days: the source's millisecond count as it stands, or, without
// one, its tick counter converted to milliseconds (0 when neither can be
// read). Unlike GetHighResolutionTime it has no fixed origin and may go
// back; callers take unsigned differences or use it as a varying value.
std::uint32_t timeGetTime();

// The raw sources the clock reads, replaceable for tests.
struct HighResolutionClockSource {
    // Reads a tick counter into `ticks`; false when it cannot be read. Unset,
    // or with a frequency of 0 or less, the clock runs on `milliseconds`.
    std::function<bool(std::int64_t& ticks)> counter;
    // Ticks per second of `counter`.
    std::int64_t frequency = 0;
    // A millisecond count that wraps at 2^32; the clock takes the unsigned
    // difference from its first reading, so it stays right across one wrap.
    std::function<std::uint32_t()> milliseconds;
};

// The sources of the running program: the steady clock in nanoseconds, and
// its milliseconds cut to 32 bits.
HighResolutionClockSource SystemHighResolutionClockSource();

// Replaces the sources and starts the clock again as if never used: the next
// call is its first. For tests; not safe while other threads read the clock.
void SetHighResolutionClockSourceForTesting(HighResolutionClockSource source);
// Returns to the system sources, starting the clock again.
void ResetHighResolutionClockForTesting();
