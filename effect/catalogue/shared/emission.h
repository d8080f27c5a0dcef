#pragma once

// The clocks of the emitters: how many pieces an effect that emits every p
// seconds makes in one step. t is the effect's time after the runtime
// advanced it, dt the step, so the step covers (t - dt, t]; whether a mark
// falls into the step is the effect's own test (CEffect::PassedMark). Beside them the two rules
// that the factory's cases and the effects built from requests share: counts taken from request
// values, and the group-2 scope.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;

// n = trunc(t / p) - trunc((t - dt) / p), each quotient as an unsigned
// 32-bit count (a negative quotient counts 0, one past the range the
// largest count).
//
// Mended: a period of 0 or below, or NaN (a negative rate), gave a negative
// period and a huge count; such a period emits nothing. A step that goes
// back in time (negative dt) emits nothing instead of wrapping round.
std::uint32_t EmissionCount(double t, double dt, double period);

// A loop count from a request value: NaN and infinities count 0, others
// are truncated and held to 0..1000. A value that is not a number or lies
// outside the range leaves one log line.
//
// Mended: request values became loop counts unchecked, so a NaN, a
// negative or a huge value gave a wild count.
std::int32_t CountFromValue(double value);

// Sets the runtime's group-2 flag for its life, then restores the value the
// caller had.
//
// Mended: the cases that set the flag cleared it afterwards, so a caller's
// own setting was lost; the scope gives it back.
class group2_guard_t {
public:
    group2_guard_t(runtime_t& runtime, bool on);
    ~group2_guard_t();
    group2_guard_t(const group2_guard_t&) = delete;
    group2_guard_t& operator=(const group2_guard_t&) = delete;

private:
    runtime_t& runtime_;
    std::uint8_t saved_;
};

}  // namespace tavrin::effect
