// The red knife flurry and the petal bursts: the cherry whirl, the 24-hit
// cherry flurry.

#include <array>
#include <cmath>

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/ground/ground.h"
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

// With 0.03 s between hits, the last of the 24 starts at 0.69 s. SpawnKnifeFlurryRed passes its
// own 24 and 0.03 and does not follow these constants.
constexpr int kFlurryHits = 24;
constexpr double kFlurryInterval = 0.03;

// The flurry's colours by hit mod 4: the flares' and the slashes'.
constexpr std::array<std::uint32_t, 4> kFlareColours = {0xF0C86496u, 0xF0643296u, 0xF0C83232u,
                                                        0xF0FFFFFFu};
// The same four colours as the flares with alpha 0x96 in place of 0xF0. Both tables are read with
// the same index, so their order must match.
constexpr std::array<std::uint32_t, 4> kSlashColours = {0x96C86496u, 0x96643296u, 0x96C83232u,
                                                        0x96FFFFFFu};

// A "hit1" flare growing from nothing to 16 over 0.2 s, over the scene,
// `delay` seconds late.
void flare(runtime_t& rt, const float at[3], std::uint32_t colour, double delay) {
    CBillboard* const b =
        register_with(u"hit1", new CBillboard(rt, record(at, 0.0f, 0.0f, colour), 5, 0.2));
    if (b == nullptr)
        return;
    // The billboard is made with size 0, so this track alone makes it visible.
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {16.0f, 16.0f});
    // No fade in: the flare is at full strength at once and fades from 0.14 s of its 0.2 s.
    set_envelope(b->alpha_track, 0.0f, 0.7f);
    b->depth_test = 0;
    b->time = -delay;
}

}  // namespace

void SpawnKnifeFlurryRed(runtime_t& runtime, const float position[3]) {
    const call_scope_t reported(runtime, "SpawnKnifeFlurryRed", position);
    SpawnKnifeFlurry(runtime, position, 24, 8.0f, true, 0xC8C83232u, 0.03);
}

void SpawnSakuraWhirl(runtime_t& runtime, const float position[3]) {
    const call_scope_t reported(runtime, "SpawnSakuraWhirl", position);
    runtime_t& rt = runtime;
    const float* const p = position;
    for (int i = 0; i < 2; ++i) {
        if (CPrimitive* const glow =
                SpawnGlowPrimitive(rt, u"circle_11", p, 0.4, 22.5f, 0x64C86496u, nullptr))
            glow->time = -0.08 * i;
    }
    // It starts at once, so the returned pointer is not needed.
    SpawnGlowPrimitive(rt, u"circle_04", p, 0.4, 45.0f, 0x64FFFFFFu, nullptr);
    new efEffect::CRotateBlow(rt, p, false, 0.9, 2.0f, 6.0f);
    // Eight bursts of petals climb from 0 to 6.3 above the point, each 0.07 s after the one below.
    // The height passed after the count stays 6 under each burst's own start, so it climbs as
    // well: for i = 7 it is p[1] + 0.3.
    for (int i = 0; i < 8; ++i) {
        const float rise = 0.9f * static_cast<float>(i);
        const float at[3] = {p[0], p[1] + rise, p[2]};
        new efEffect::CSakura(rt, u"sakura", at, 0.3996f, 0xF0C86496u, 14.4f, 40,
                              p[1] + rise - 6.0f, 5, false, 1.5, 0.07 * i);
    }
    for (const char16_t* key : {u"ef909", u"ef933", u"ef044", u"ef703", u"ef061", u"ef810"})
        PlaySE(rt, key, 100, 0.0);
    PlaySE(rt, u"ef810", 100, 0.3);
}

// All 24 hits are created in this one call, and t delays every part of hit i by the same amount.
void SpawnSakuraFlurry(runtime_t& runtime, const float position[3]) {
    const call_scope_t reported(runtime, "SpawnSakuraFlurry", position);
    runtime_t& rt = runtime;
    const float* const p = position;
    for (int i = 0; i < kFlurryHits; ++i) {
        const double t = kFlurryInterval * i;
        const std::uint32_t flareColour = kFlareColours[static_cast<std::size_t>(i % 4)];
        const std::uint32_t slashColour = kSlashColours[static_cast<std::size_t>(i % 4)];
        const float a = kTwoPi * draw_u(rt);
        // A random point on a circle of radius 11.2, raised by 5.6; an angle of 0 lies on +X.
        const float P[3] = {p[0] + 11.2f * std::cos(a), p[1] + 5.6f, p[2] + 11.2f * std::sin(a)};
        // The second flare starts while the first still lives, and 0.02 s after the next hit has
        // begun.
        for (int j = 0; j < 2; ++j)
            flare(rt, P, flareColour, t + 0.05 * j);
        SpawnHitSparks(rt, P, 0xC8C86432u, 0.1f, 8.0f, 1.0, t);
        SpawnHitSparksN(rt, P, slashColour, 6.4f, 16, 0.7f, 0.8, t);
        // Drawn apart from `a`, so the slash's turn has no tie to its place on the circle.
        const float turn = kTwoPi * draw_u(rt);
        auto* const slash = new efEffect::CKnifeSkill(rt, P, 60.0f, slashColour, turn, 0.7f);
        // The slash's constructor is given no delay, unlike the sparks and petals, so its time is
        // set here.
        slash->time = -t;
        const float above[3] = {P[0], P[1] + 1.6f, P[2]};
        // The height P[1] - 8 lies 2.4 below the flurry's own position, since P is 5.6 above it.
        new efEffect::CSakura(rt, u"sakura", above, 0.4f, flareColour, 16.0f, 20, P[1] - 8.0f, 5,
                              false, 2.0, t);
        PlaySE(rt, u"ef908", 100, t);
    }
}

}  // namespace tavrin::effect
