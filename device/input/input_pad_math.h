#pragma once

// The arithmetic of the input snapshot: merging a stick with a d-pad or POV
// hat, turning an XInput report into a pad state, the POV stick and the
// repeat timers. Pure functions, shared by the poll and its tests.

#include <cstdint>

#include "device/input/input_devices.h"

namespace input_math {

// Truncates toward zero, saturating at the int32 range (NaN gives 0).
std::int32_t TruncateToInt32(double value);

struct Stick {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Stick&, const Stick&) = default;
};

// Merges `stick` with `second` over [min, max]: an axis value is deflected
// below min / 3 or above max / 3; both deflected give their average, only the
// stick the stick, otherwise the second input; results clamped to the range.
Stick MergeSticks(Stick stick, Stick second, std::int32_t min, std::int32_t max);

// -32768..32767 onto [min, max]: negative values times -min / 32768, positive
// ones times max / 32767.
std::int32_t ScaleThumb(std::int32_t value, std::int32_t min, std::int32_t max);

// The d-pad of an XInput button word as a POV value in hundredths of degrees
// (opposite directions cancel), 0xFFFFFFFF when centred.
std::uint32_t DpadPov(std::uint16_t buttons);

// The reading of an XInput report: the button word with the trigger bits and
// the left stick merged with the d-pad (seen as a stick at the range's ends).
DIXInputReading ReadingFromReport(const XINPUT_GAMEPAD& report);

// All zero with the four POV values centred.
void ResetPadState(DIPadState& state);

// An XInput report as a pad state over the axis range [min, max]: axes from
// the sticks (y negated) and the triggers, the first POV from the d-pad,
// buttons 0..9 from A, B, X, Y, the shoulders, back, start and the thumbs.
void PadStateFromReport(const XINPUT_GAMEPAD& report, std::int32_t min, std::int32_t max,
                        DIPadState& state);

// Fills the POV stick and the merged stick of `state`: without a POV or with
// the first POV centred, the merged stick is the x and y axes and the POV
// stick is 0; otherwise the POV direction scaled to the range, merged with
// the axes.
void UpdatePovStick(DIPadState& state, bool has_pov, std::int32_t min, std::int32_t max);

// One step of a repeat timer at time `now`.
void StepRepeat(double& timer, bool down, bool was_down, double now, double delay, double interval);

}  // namespace input_math
