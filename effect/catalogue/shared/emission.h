#pragma once

// The clocks of the emitters: how many pieces an effect that emits every p
// seconds makes in one step, and whether a mark at T falls into the step.
// t is the effect's time after the runtime advanced it, dt the step, so the
// step covers (t - dt, t].

#include <cstdint>

namespace tavrin::effect {

// n = trunc(t / p) - trunc((t - dt) / p), each quotient as an unsigned
// 32-bit count (a negative quotient counts 0, one past the range the
// largest count).
//
// Mended: a period of 0 or below, or NaN (a negative rate), gave a negative
// period and a huge count; such a period emits nothing. A step that goes
// back in time (negative dt) emits nothing instead of wrapping round.
std::uint32_t EmissionCount(double t, double dt, double period);

// The mark at T fires in the one step with t >= T and t - dt < T.
bool MarkReached(double t, double dt, double mark);

}  // namespace tavrin::effect
