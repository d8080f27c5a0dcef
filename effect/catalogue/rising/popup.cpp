/*
 * Turns a number or a label kind into short-lived billboards. The constructors only store what to
 * show, a number being split into decimal digits there. Update then picks a scale from the view
 * distance and hands over to the digit or the label builder. Digits are laid out along the
 * horizontal axis that PopupRowAxis derives from the view, so the row reads across the screen. The
 * billboards carry their own tracks and lifetimes, which lets the pop-up end right after making
 * them.
 */
#include "effect/catalogue/rising/popup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "effect/catalogue/rising/popup_curves.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_view.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace efEffect {
namespace {

constexpr std::int32_t kPopupLayer = 8;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kEchoColour = 0x28FFFFFFu;
constexpr double kDigitLife = 0.7;
constexpr double kLabelLife = 1.2;
constexpr double kEchoLife = 0.5;

// The same values 0 to 4 serve as the row index into the digit sheet, so widening this range also
// needs rows in the sheet.
bool is_number(PopupKind kind) {
    const auto k = static_cast<std::int32_t>(kind);
    return k >= 0 && k <= 4;
}

}  // namespace

CPopup::CPopup(runtime_t& runtime, const float position[3], PopupKind kind)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      kind(kind) {
    const call_scope_t reported(runtime, this, "CPopup", position, kind);
    digits.fill(-1);
}

CPopup::CPopup(runtime_t& runtime, const float position[3], std::int32_t number, PopupKind kind,
               bool large)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      magnitude(std::abs(static_cast<std::int64_t>(number))),
      kind(kind),
      large(large) {
    const call_scope_t reported(runtime, this, "CPopup", position, number, kind, large);
    digits.fill(-1);
    if (magnitude == 0) {
        digits[0] = 0;
        digit_count = 1;
    } else {
        // -45 arrives as 45 and stores 5, then 4. The limit of ten digits never cuts a 32-bit
        // number, whose largest magnitude is 2147483648.
        do {
            digits[digit_count] = static_cast<std::int32_t>(magnitude % 10);
            ++digit_count;
            magnitude /= 10;
        } while (magnitude != 0 && digit_count < kMaxDigits);
    }
    row = static_cast<std::int32_t>(kind);
}

bool CPopup::Update(double) {
    // The scale is flat up to distance 40 and proportional beyond: at 80 a normal number gets 2, a
    // large one 3.
    const float d = runtime().view.distance;
    float a = large ? 1.5f : 1.0f;
    if (d > 40.0f)
        a = a * d / 40.0f;
    if (is_number(kind))
        make_digits(a);
    else if (kind == PopupKind::Miss || kind == PopupKind::LevelUp)
        make_label(a);
    return false;
}

void CPopup::make_digits(float a) {
    float axis[3];
    PopupRowAxis(runtime().view, axis);
    const float w = a * 0.84000003f * 0.93f;
    const float h = a * 1.0500001f * 0.93f;
    // Rows are 40 units apart on a sheet 192 high. Row 1 spans 41 to 79; row 4 starts at 160 and
    // ends at 160 + 32 = 192, the bottom edge, where 39 would run past it.
    const std::int32_t m = row * 40;
    const float v0 = static_cast<float>(m + 1) / 192.0f;
    const float v1 = static_cast<float>(m + (kind == PopupKind::Row4 ? 32 : 39)) / 192.0f;
    for (; next_digit < digit_count; ++next_digit) {
        const std::uint32_t i = next_digit;
        // Centres the row on the position. With two digits and a = 1, the units digit sits at
        // +0.56 and the tens digit at -0.56, so the least significant digit is on the right.
        const float o =
            static_cast<float>(digit_count - 1) * (a * 0.56f) - static_cast<float>(i) * 1.12f * a;
        const std::int32_t g = digits[i];
        // Digit cells are 32 units wide on a sheet of 320, inset by one unit on both sides: digit
        // 4 spans 129 to 159.
        const std::array<float, 4> uv = {static_cast<float>(g * 32 + 1) / 320.0f, v0,
                                         static_cast<float>(g * 32 + 31) / 320.0f, v1};
        float point[3] = {position[0] + o * axis[0], position[1] + o * axis[1],
                          position[2] + o * axis[2]};
        if (large)
            point[1] = point[1] + a * 1.5f * 0.5f;
        const float grow = large ? 3.0f : 1.0f;
        CBillboard* const b = register_with(
            u"bt_number",
            new CBillboard(runtime(),
                           record(point, grow * w, grow * h, kWhite, 0.0f, 0.0f, 0.0f, uv),
                           kPopupLayer, kDigitLife));
        // A refused digit leaves a gap in the row and is not tried again, because next_digit still
        // advances.
        if (b == nullptr)
            continue;
        b->depth_test = 0;
        if (large) {
            // A large digit starts at three times its size and shrinks to w by h within the first
            // fifth of its life, 0.14 s.
            set_track<2>(b->size_track, TrackLerp2, curve_t(CurvePopEaseIn), {w, h});
            set_envelope(b->alpha_track, 0.2f, 0.75f);
        } else {
            set_track<3>(b->position_track, TrackRate3, curve_t(CurveRoot2),
                         {0.0f, 1.5f * a, 0.0f});
            set_envelope(b->alpha_track, 0.0f, 0.75f);
        }
    }
}

void CPopup::make_label(float a) {
    const float d = runtime().view.distance;
    const float s = d > 40.0f ? d / 40.0f * 2.625f : 3.5f;
    const char16_t* const key = kind == PopupKind::Miss ? u"bt_miss" : u"B_lvup";
    if (CBillboard* const b = register_with(
            key, new CBillboard(runtime(), record(position, s / 2.0f, s / 4.0f, kWhite),
                                kPopupLayer, kLabelLife))) {
        b->depth_test = 0;
        // The bounce curve settles at 0.5, so the label ends 3a × 0.5 = 1.5a up, the height at
        // which the echoes are placed. Changing one needs the other changed too.
        set_track<3>(b->position_track, TrackRate3, curve_t(CurvePopBounce),
                     {0.0f, 3.0f * a, 0.0f});
        // Full size is reached at 0.3 of the 1.2 s life, 0.36 s, the moment the first echo starts.
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurvePopRamp), {s, s / 2.0f});
        set_envelope(b->alpha_track, 0.0f, 0.8f);
    }
    // Where the label comes to rest, one echo for the miss label and two
    // for the level-up label, 0.36 s and 0.46 s after it.
    const float rest[3] = {position[0], position[1] + 1.5f * a, position[2]};
    const int echoes = kind == PopupKind::Miss ? 1 : 2;
    for (int j = 0; j < echoes; ++j) {
        CBillboard* const b =
            register_with(key, new CBillboard(runtime(), record(rest, s, s / 2.0f, kEchoColour),
                                              kPopupLayer, kEchoLife));
        if (b == nullptr)
            continue;
        b->depth_test = 0;
        b->time = -0.36 - 0.1 * j;
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {2.0f * s, s});
        set_envelope(b->alpha_track, 0.0f, 0.5f);
    }
}

void PopupRowAxis(const CEffectView& view, float axis[3]) {
    const float dx = view.direction.x;
    const float dz = view.direction.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    // Written as a negated comparison so that a NaN length also takes the fixed axis.
    if (!(h > 0.0f)) {
        axis[0] = 1.0f;
        axis[1] = 0.0f;
        axis[2] = 0.0f;
        return;
    }
    // acos cannot tell dz from -dz, hence the second case. For (0.6, -0.8), 53.13 - 90 = -36.87
    // becomes 216.87 degrees, giving the axis (-0.8, 0, -0.6).
    float angle = std::acos(std::clamp(dx / h, -1.0f, 1.0f)) * 57.2957763671875f - 90.0f;
    if (dz < 0.0f)
        angle = 180.0f - angle;
    const float r = angle * 0.01745329238474369f;
    axis[0] = std::cos(r);
    axis[1] = 0.0f;
    axis[2] = std::sin(r);
}

}  // namespace efEffect

}  // namespace tavrin::effect
