// The light streaks flying out from a point.

#include "base/math/random.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace efEffect {

CConcentrate::CConcentrate(runtime_t& runtime, const float position[3], float length, float width,
                           std::uint32_t colour, std::int32_t category, double lifetime,
                           double period)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      lifetime(lifetime),
      period(period),
      position{position[0], position[1], position[2]},
      length(length),
      width(width),
      colour(colour),
      category_of_streaks(category) {
    const call_scope_t reported(runtime, this, "CConcentrate", position, length, width, colour,
                                category, lifetime, period);
    // Update picks either texture at random for each streak, so both are held for the effect's
    // whole life; the destructor drops them through ReleaseHolder.
    hold_texture(runtime, resources, u"ball_03");
    hold_texture(runtime, resources, u"ball_05");
}

CConcentrate::~CConcentrate() {
    ReleaseHolder(resources);
}

bool CConcentrate::Update(double dt) {
    runtime_t& rt = runtime();
    // The count covers the step just taken. With period 0.25, time 0.6 and dt 0.2 it is trunc(2.4)
    // - trunc(1.6) = 1 streak.
    const std::uint32_t n = EmissionCount(time, dt, period);
    for (std::uint32_t k = 0; k < n; ++k) {
        const double life = 0.5f + 0.4f * draw_u(rt);
        const float angle = kTwoPi * draw_u(rt);
        const std::uint32_t x = XorShift128Next(rt.random);
        // The factor runs from 200 to 254 over 255, so a streak never exceeds the colour's own
        // alpha. Alpha 200 with x % 55 = 20 gives 200 * 220 / 255 = 172.
        const std::uint32_t alpha = ((colour >> 24) * (200u + x % 55u)) / 255u;
        const float pivotY = 1.1f + 0.7f * draw_u(rt);
        const float w = (0.5f + 0.5f * draw_u(rt)) * width;
        const float start = draw_u(rt) * w;
        CBillboard* const b = CBillboard::Register(new CBillboard(
            rt, record(position, start, 0.0f, with_alpha(colour, alpha), angle, 0.0f, pivotY),
            category_of_streaks, life));
        // A streak that does not register also skips the two draws below, so the random sequence
        // moves on by fewer steps.
        if (b == nullptr)
            continue;
        const bool second = (XorShift128Next(rt.random) & 1u) != 0;
        LoadEffectTexture(rt, b->texture, second ? u"ball_05" : u"ball_03");
        const float h = (0.5f + 0.5f * draw_u(rt)) * length;
        // The streak was recorded with width start and height 0, so it opens from a flat line to w
        // by h.
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {w, h});
        set_envelope(b->alpha_track, 0.0f, 0.6f);
        b->depth_test = 0;
    }
    // Tested after the loop, so the step that reaches the lifetime still emits its streaks.
    return lifetime > time;
}

}  // namespace efEffect

}  // namespace tavrin::effect
