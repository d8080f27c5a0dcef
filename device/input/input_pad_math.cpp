/*
 * Turns raw pad data into sticks, hat values, buttons and repeat timers, keeping no state of its
 * own. A report takes one of two forms: ReadingFromReport merges the d-pad into the left stick at
 * full thumb range, while PadStateFromReport scales to the caller's range and leaves the d-pad as
 * a hat value. UpdatePovStick reads the axes and hat of a pad state, so it must run after they are
 * filled. Both merges go through MergeSticks.
 */
#include "device/input/input_pad_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace input_math {
namespace {

constexpr std::int32_t kThumbMin = -32768;
constexpr std::int32_t kThumbMax = 32767;
// A trigger counts as pressed above this value of 255.
constexpr std::uint8_t kTriggerThreshold = 30;

// Both limits are exclusive and the division truncates: over -1000..1000 a value of 333 still
// counts as rest and 334 as deflected.
bool Deflected(std::int32_t value, std::int32_t min, std::int32_t max) {
    return value < min / 3 || value > max / 3;
}

std::int32_t MergeAxis(std::int32_t stick, std::int32_t second, std::int32_t min,
                       std::int32_t max) {
    const bool stick_out = Deflected(stick, min, max);
    const bool second_out = Deflected(second, min, max);
    // The second input is the default, so when neither is deflected a slight stick value is lost:
    // stick 200 with second 0 gives 0.
    std::int64_t merged = second;
    // Summed in 64 bits, since two values near the int32 limits would overflow.
    if (stick_out && second_out)
        merged = (static_cast<std::int64_t>(stick) + second) / 2;
    else if (stick_out)
        merged = stick;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(merged, min, max));
}

}  // namespace

std::int32_t TruncateToInt32(double value) {
    if (std::isnan(value))
        return 0;
    // The limits are checked before the cast, because converting a double outside the int32 range
    // is undefined.
    if (value <= -2147483648.0)
        return INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

Stick MergeSticks(Stick stick, Stick second, std::int32_t min, std::int32_t max) {
    return Stick{MergeAxis(stick.x, second.x, min, max), MergeAxis(stick.y, second.y, min, max)};
}

std::int32_t ScaleThumb(std::int32_t value, std::int32_t min, std::int32_t max) {
    // The halves are scaled apart because the thumb range is lopsided: over -1000..1000, -32768
    // gives -1000 and 32767 gives 1000. The products are 64-bit so that wide ranges do not
    // overflow.
    if (value < 0)
        return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * -min / 32768);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * max / 32767);
}

std::uint32_t DpadPov(std::uint16_t buttons) {
    int dx = 0;
    int dy = 0;  // up positive
    if (buttons & XINPUT_GAMEPAD_DPAD_RIGHT)
        ++dx;
    if (buttons & XINPUT_GAMEPAD_DPAD_LEFT)
        --dx;
    if (buttons & XINPUT_GAMEPAD_DPAD_UP)
        ++dy;
    if (buttons & XINPUT_GAMEPAD_DPAD_DOWN)
        --dy;
    // Indexed by (dy + 1) * 3 + (dx + 1).
    static constexpr std::uint32_t kPov[9] = {22500, 18000, 13500, 27000, 0xFFFFFFFF,
                                              9000,  31500, 0,     4500};
    // Up and right give dx 1 and dy 1, so index 8 and 4500, which is 45 degrees. Index 4 is the
    // centred hat.
    return kPov[(dy + 1) * 3 + (dx + 1)];
}

DIXInputReading ReadingFromReport(const XINPUT_GAMEPAD& report) {
    DIXInputReading reading{};
    reading.report = report;
    reading.buttons = report.wButtons;
    // The comparison is strict: 30 is not pressed, 31 is. The trigger bits sit just above the
    // 16-bit button word.
    if (report.bLeftTrigger > kTriggerThreshold)
        reading.buttons |= 1u << 16;
    if (report.bRightTrigger > kTriggerThreshold)
        reading.buttons |= 1u << 17;
    const Stick left{report.sThumbLX, report.sThumbLY};
    constexpr std::uint16_t kDpad = XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN |
                                    XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_DPAD_RIGHT;
    // With no d-pad button the stick is passed on raw. Merging it with a zero d-pad would turn a
    // light push such as 8000 into 0, as it lies below a third of the range (10922).
    if ((report.wButtons & kDpad) == 0) {
        reading.stick_x = left.x;
        reading.stick_y = left.y;
        return reading;
    }
    // Opposite directions cancel.
    const bool right = (report.wButtons & XINPUT_GAMEPAD_DPAD_RIGHT) != 0;
    const bool left_down = (report.wButtons & XINPUT_GAMEPAD_DPAD_LEFT) != 0;
    const bool up = (report.wButtons & XINPUT_GAMEPAD_DPAD_UP) != 0;
    const bool down = (report.wButtons & XINPUT_GAMEPAD_DPAD_DOWN) != 0;
    Stick dpad;
    // Equal flags mean neither or both are pressed, and both cases give 0.
    dpad.x = right == left_down ? 0 : (right ? kThumbMax : kThumbMin);
    dpad.y = up == down ? 0 : (up ? kThumbMax : kThumbMin);
    // A stick at 20000 with the d-pad to the right gives (20000 + 32767) / 2 = 26383.
    const Stick merged = MergeSticks(left, dpad, kThumbMin, kThumbMax);
    reading.stick_x = merged.x;
    reading.stick_y = merged.y;
    return reading;
}

void ResetPadState(DIPadState& state) {
    // Zeroing alone would leave the hats pointing up, since a POV of 0 is a direction; hence the
    // loop that follows.
    std::memset(&state, 0, sizeof(state));
    for (std::uint32_t& pov : state.joy.rgdwPOV)
        pov = 0xFFFFFFFF;
}

void PadStateFromReport(const XINPUT_GAMEPAD& report, std::int32_t min, std::int32_t max,
                        DIPadState& state) {
    state.joy.lX = ScaleThumb(report.sThumbLX, min, max);
    // Widened before negating, because -32768 becomes 32768, which an int16 cannot hold. Over
    // -1000..1000 that still scales to 1000.
    state.joy.lY = ScaleThumb(-static_cast<std::int32_t>(report.sThumbLY), min, max);
    state.joy.lRx = ScaleThumb(report.sThumbRX, min, max);
    state.joy.lRy = ScaleThumb(-static_cast<std::int32_t>(report.sThumbRY), min, max);
    // Both triggers share one axis, left positive and right negative, so equal pulls cancel out.
    const std::int32_t triggers =
        static_cast<std::int32_t>(report.bLeftTrigger) - report.bRightTrigger;
    state.joy.lZ = triggers < 0
                       ? static_cast<std::int32_t>(static_cast<std::int64_t>(triggers) * -min / 255)
                       : static_cast<std::int32_t>(static_cast<std::int64_t>(triggers) * max / 255);
    state.joy.rgdwPOV[0] = DpadPov(report.wButtons);
    // The position in this table is the button index in the pad state, so reordering it renumbers
    // the buttons.
    static constexpr std::uint16_t kButtons[10] = {XINPUT_GAMEPAD_A,
                                                   XINPUT_GAMEPAD_B,
                                                   XINPUT_GAMEPAD_X,
                                                   XINPUT_GAMEPAD_Y,
                                                   XINPUT_GAMEPAD_LEFT_SHOULDER,
                                                   XINPUT_GAMEPAD_RIGHT_SHOULDER,
                                                   XINPUT_GAMEPAD_BACK,
                                                   XINPUT_GAMEPAD_START,
                                                   XINPUT_GAMEPAD_LEFT_THUMB,
                                                   XINPUT_GAMEPAD_RIGHT_THUMB};
    for (int b = 0; b < 10; ++b)
        state.joy.rgbButtons[b] = (report.wButtons & kButtons[b]) ? 0x80 : 0;
}

void UpdatePovStick(DIPadState& state, bool has_pov, std::int32_t min, std::int32_t max) {
    const std::uint32_t pov = state.joy.rgdwPOV[0];
    // A centred hat reads 0xFFFF in its low word.
    if (!has_pov || (pov & 0xFFFF) == 0xFFFF) {
        state.pov_x = 0;
        state.pov_y = 0;
        // Copied without merging, so that small axis values survive when no hat is pressed.
        state.stick_x = state.joy.lX;
        state.stick_y = state.joy.lY;
        return;
    }
    // Clockwise from up in hundredths of degrees; y grows downwards.
    const double angle = (pov / 100.0 + 270.0) / 360.0 * 2.0 * std::numbers::pi;
    // Each sign has its own end of the range. A hat at 4500 becomes 315 degrees, and over
    // -1000..1000 gives x 707 and y -707.
    auto scaled = [&](double v) {
        return TruncateToInt32(v > 0 ? v * max : v * -static_cast<double>(min));
    };
    state.pov_x = scaled(std::cos(angle));
    state.pov_y = scaled(std::sin(angle));
    const Stick merged =
        MergeSticks(Stick{state.joy.lX, state.joy.lY}, Stick{state.pov_x, state.pov_y}, min, max);
    state.stick_x = merged.x;
    state.stick_y = merged.y;
}

// The size of the timer is the next due time, and its sign tells whether it was set in this step:
// negative on a press or repeat, positive while waiting, 0 when up.
void StepRepeat(double& timer, bool down, bool was_down, double now, double delay,
                double interval) {
    if (!down) {
        timer = 0.0;
        return;
    }
    // With delay 0.5 and interval 0.1, a press at 10.0 stores -10.5; the next step makes it 10.5,
    // and a step at 10.5 stores -10.6. A button already down with a timer of 0 stays at 0 and does
    // not repeat until released.
    timer = was_down ? std::fabs(timer) : -(now + delay);
    if (timer > 0.0 && timer <= now)
        timer = -(now + interval);
}

}  // namespace input_math
