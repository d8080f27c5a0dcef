#pragma once

// The battle's floating feedback over a unit: a number (damage, healing and
// the like) drawn digit by digit from the digit sheet "bt_number" in one of
// five colour rows, or a word label, "bt_miss" or "B_lvup". Its first step
// makes every camera-facing billboard at once (draw layer 8, no depth test;
// they rise, bounce, grow and fade by their own tracks) and ends. Sizes
// follow the effect view's distance, so a pop-up keeps about the same size
// on screen when the camera pulls back.
//
//   new efEffect::CPopup(runtime, position, -45, efEffect::PopupKind::Row1, false);  // "45"
//
// User-interface thread only.

#include <array>
#include <cstdint>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

class CEffectView;

namespace efEffect {

// What a pop-up shows: a number in colour row 0-4, the miss label or the
// level-up label. Any other value shows nothing.
enum class PopupKind : std::int32_t {
    Row0 = 0,
    Row1 = 1,
    Row2 = 2,
    Row3 = 3,
    Row4 = 4,
    Miss = 10,
    LevelUp = 11,
};

class CPopup final : public CEffect {
public:
    static constexpr std::uint32_t kMaxDigits = 10;

    // A label: position and kind kept, not large, no digits. Draw layer 16,
    // update group 1 (2 inside the spawn scope), draw mask 1, time 0,
    // registered in the most recently freed slot, else a new one.
    CPopup(runtime_t& runtime, const float position[3], PopupKind kind);
    // A number: the digits of |number| (at most ten), least significant
    // first, the unused ones -1; 0 gives the one digit 0. The colour row is
    // the kind. Registered as the label is.
    CPopup(runtime_t& runtime, const float position[3], std::int32_t number, PopupKind kind,
           bool large);

    // Makes the billboards of the kind (every digit not made yet) and ends.
    bool Update(double dt) override;

    float position[3];
    // |number|, consumed (divided down to 0) while the digits are taken.
    //
    // Mended: the magnitude of the smallest int does not fit an int; it is
    // taken in 64 bits (2147483648, ten digits).
    std::int64_t magnitude = 0;
    PopupKind kind;
    std::array<std::int32_t, kMaxDigits> digits;
    std::uint32_t digit_count = 0;
    std::uint32_t next_digit = 0;
    std::int32_t row = 0;  // the digit sheet's colour row: the kind
    bool large = false;    // 1.5 times the scale; digits start three times larger

private:
    void make_digits(float a);
    void make_label(float a);
};

// The horizontal direction running left to right across the screen for
// the view direction (dx, dy, dz), h = √(dx² + dz²): from the angle
// acos(dx / h) × 57.2957763671875 - 90 degrees (180 minus that when
// dz < 0), (cos r, 0, sin r) with r the angle in radians; that is
// (dz / h, 0, -dx / h).
//
// Mended: a view straight down (h = 0) gave acos(dx / 0), NaN; the axis is
// (1, 0, 0) then, and a quotient rounded past ±1 is held to it.
void PopupRowAxis(const CEffectView& view, float axis[3]);

}  // namespace efEffect

}  // namespace tavrin::effect
