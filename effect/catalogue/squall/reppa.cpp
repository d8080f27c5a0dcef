// The wind-blade strike: the blade, the burst where it lands, and the
// delayed burst of rings, sparks and motes.

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/crush/dark_magic.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// `count` billboards of `key`, `spacing` seconds apart after `delay`.
void ring_train(runtime_t& rt, const char16_t* key, const float at[3], double lifetime, float size,
                std::uint32_t colour, int count, double spacing, double delay) {
    // The time comes from i, so a refused billboard leaves a gap and does not move the later ones.
    // A count of 0 or less makes none.
    for (int i = 0; i < count; ++i) {
        if (CBillboard* const b = SpawnBillboard(rt, key, at, lifetime, size, colour, 5))
            b->time = -(delay + spacing * i);
    }
}

}  // namespace

namespace efEffect {

// The position is copied, so the caller's array need not outlive the call. Inside the parentheses
// and in the body, `position` and `size` mean the parameters, not the members. The start delay
// goes to the base as a negative time.
CReppa::CReppa(runtime_t& runtime, const float position[3], float size, double delay)
    : CEffect(runtime, 16, 1, 1, -delay, 1),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CReppa", position, size, delay);
}

// The start delay has already run off in this object, so the parts begin at 0 or a few hundredths
// of a second later. Passing the delay on to them would make it count twice.
bool CReppa::Update(double) {
    runtime_t& rt = runtime();
    const float* const p = position;
    const float r = size;
    // Three rings start at 0, 0.05 and 0.1 s. Each lives 0.4 s, so they overlap.
    for (int i = 0; i < 3; ++i) {
        if (CBillboard* const b =
                SpawnBillboard(rt, u"circle_11", p, 0.4, 2.2f * r, 0x50644BC8u, 5))
            b->time = -0.05 * i;
    }
    for (int j = 0; j < 2; ++j) {
        if (CBillboard* const b =
                SpawnBillboard(rt, u"circle_04", p, 0.4, 2.6f * r, 0x50FFFFFFu, 5))
            b->time = -0.08 * j;
    }
    for (const char16_t* key : {u"ef933", u"ef044", u"ef703", u"sb020"})
        PlaySE(rt, key, 100, 0.0);
    SpawnSparkFountain(rt, p, 0xC8C86432u, r, 0.0);
    for (int k = 0; k < 3; ++k) {
        if (CBillboard* const b =
                SpawnBillboard(rt, u"circle_30", p, 0.3, 1.6f * r, 0x64C86496u, 5))
            b->time = -0.05 * k;
    }
    SpawnHitSparksAt(rt, p, 0x646464C8u, 1.4f * r, 24, 1.0f, 1.2, 0.0);
    SpawnDarkBurstMotes(rt, p, r, 0xC86464C8u);
    // It acts once, in its first update after its start delay.
    return false;
}

}  // namespace efEffect

// The quad's whole life is `travel`, and its position track spans that life, so it reaches `to`
// just as it ends. Returns null when the billboard is refused.
CPrimitive* SpawnWindStreak(runtime_t& runtime, const float from[3], const float to[3], float size,
                            std::uint32_t colour, double travel, double delay) {
    const call_scope_t reported(runtime, "SpawnWindStreak", from, to, size, colour, travel, delay);
    CPrimitive* const blade = register_with(
        u"wind_00",
        new CPrimitive(runtime, record(from, size, size, colour, kPi), 5, 0, kUpAxis, travel));
    if (blade == nullptr)
        return nullptr;
    blade->time = -delay;
    // From the starting angle π to -5π is a change of -6π: three full turns over the flight,
    // whatever its length. A shorter travel spins the blade faster.
    set_track<1>(blade->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {-15.707963f});
    set_track<3>(blade->position_track, TrackLerp3, curve_t(CurveLinear), {to[0], to[1], to[2]});
    set_track<2>(blade->pivot_track, TrackAnchorArc, curve_t(CurveLinear), {0.5f, 0.5f});
    // The blade is at full strength from 10 % to 90 % of the way and fades out as it lands.
    set_envelope(blade->alpha_track, 0.1f, 0.9f);
    blade->depth_test = 0;
    return blade;
}

// The blade leaves at once and takes T seconds; everything at `to` is created in the same call but
// given T as its delay, so it starts when the blade lands. Both must use the same T, or the burst
// comes before or after the hit.
void SpawnReppaStrike(runtime_t& runtime, const float from[3], const float to[3], float size,
                      bool colourFlag, bool sparkBall, double travel) {
    const call_scope_t reported(runtime, "SpawnReppaStrike", from, to, size, colourFlag, sparkBall,
                                travel);
    runtime_t& rt = runtime;
    const float* const b = to;
    const float r = size;
    const double T = travel;
    std::uint32_t blade = 0;
    if (sparkBall) {
        // On this path `colourFlag` has no effect and none of the three landing sounds below is
        // played here.
        SpawnSparkBall(rt, b, r, kNoDirection, kNoDirection, true, 3.0f, 2.0f * r, true, 4, T);
        blade = 0xC8969632u;
    } else {
        const std::uint32_t c1 = colourFlag ? 0xC85A5AE6u : 0xC8C86496u;
        const std::uint32_t c1h = half_alpha(c1);
        const float turn = kTwoPi * draw_u(rt);
        SpawnHitFlash(rt, c1, 1.0f, 1, T, b, colourFlag ? 0x8C5A5AE6u : 0x8CC86496u, r, turn);
        SpawnBallStreaks(rt, b, 0x8C6464C8u, 0.15f, 1.1f * r, 8, 0.6, T);
        SpawnHitSparksAt(rt, b, colourFlag ? 0xF03232C8u : 0xF0643296u, 1.2f * r, 12, 0.5f, 0.8, T);
        SpawnShine(rt, b, 0xC86432u, 1.5f * r, 0xC83232u, 0.2, T);
        SpawnShine(rt, b, 0xC86432u, 2.0f * r, 0xC83232u, 0.2, T);
        // Each train gives one ring at T and one at T + 0.05, so the last is gone at T + 0.35.
        ring_train(rt, u"circle_11", b, 0.3, 1.5f * r, c1h, 2, 0.05, T);
        ring_train(rt, u"circle_30", b, 0.3, 2.8f * r, c1h, 2, 0.05, T);
        PlaySE(rt, u"ef061", 100, T);
        PlaySE(rt, u"ef044", 100, T);
        PlaySE(rt, u"sb020", 100, T);
        blade = colourFlag ? 0xC86464C8u : 0xC8C86496u;
    }
    // The blade's size is fixed at 3; `size` scales only the effects at the landing point. The
    // streak must come after the branches, which choose its colour.
    SpawnWindStreak(rt, from, to, 3.0f, blade, T, 0.0);
    // The launch sound, played at once on both paths.
    PlaySE(rt, u"ef907", 100, 0.0);
}

void SpawnReppaStrikeFromRequest(runtime_t& runtime, bool sparkBall, double travel,
                                 const float from[3], const float to[3], float size) {
    const call_scope_t reported(runtime, "SpawnReppaStrikeFromRequest", sparkBall, travel, from, to,
                                size);
    // A size of exactly 0 stands for the default of 5; a negative size is passed on unchanged. The
    // colour flag is always true here, so without the spark ball the strike takes the first colour
    // of each pair.
    SpawnReppaStrike(runtime, from, to, size != 0.0f ? size : 5.0f, true, sparkBall, travel);
}

}  // namespace tavrin::effect
