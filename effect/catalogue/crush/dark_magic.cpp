// The dark magic's gathering and collapse, and the dark burst.

#include "effect/catalogue/crush/dark_magic.h"

#include <cmath>

#include "base/math/d3dx_math.h"
#include "base/math/random_range.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/shared/camera_plane.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Stages two purple effects out of independent billboards and black holes. CDarkMagic creates the
// whole gathering in its constructor, spreading the pieces over its lifetime by giving them
// negative start times; Update then does nothing until the lifetime mark, where it spawns the
// collapse and ends. SpawnDarkBurst has no controller: it creates everything in one call and
// staggers it the same way. Both paths make their motes through glow(), whose result must be
// tested before use. Random draws are taken in a fixed order from the runtime, so moving one
// changes every later value.
constexpr std::uint32_t kWhite = 0xF0F0F0F0u;

// A billboard drawn over the scene, or null when it did not register.
CBillboard* glow(runtime_t& rt, const char16_t* key, const float at[3], float w, float h,
                 std::uint32_t colour, std::int32_t category, double lifetime) {
    CBillboard* const b =
        register_with(key, new CBillboard(rt, record(at, w, h, colour), category, lifetime));
    if (b != nullptr)
        b->depth_test = 0;
    return b;
}

}  // namespace

namespace efEffect {

CDarkMagic::CDarkMagic(runtime_t& runtime, const float position[3], bool echo,
                       std::int32_t holeCount, bool flare, double lifetime, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      lifetime(lifetime),
      position{position[0], position[1], position[2]},
      size(size),
      echo(echo),
      holeCount(holeCount),
      flare(flare) {
    const call_scope_t reported(runtime, this, "CDarkMagic", position, echo, holeCount, flare,
                                lifetime, size);
    const double L = lifetime;
    const float r = size;
    // Even turns give a purple "ball_05" growing to 0.4 r in category 5, odd turns a pale
    // "ball_03" growing to 0.5 r in category 6, so two of each lie stacked on the point.
    for (int i = 0; i < 4; ++i) {
        const bool odd = i % 2 == 1;
        const float target = odd ? 0.5f * r : 0.4f * r;
        CBillboard* const b = glow(runtime, odd ? u"ball_03" : u"ball_05", position, 0.0f, 0.0f,
                                   odd ? kWhite : 0xB4643296u, odd ? 6 : 5, L);
        if (b == nullptr)
            continue;
        // A negative time is a delay. With a life of L after a wait of 0.3 L, the glow lasts until
        // 1.3 L and is still there when the collapse comes at L.
        b->time = -0.3 * L;
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {target, target});
        set_envelope(b->alpha_track, 0.1f, 0.9f);
    }
    for (int i = 0; i < 60; ++i) {
        const bool odd = i % 2 == 1;
        const float w = (0.1f - 0.05f * draw_u(runtime)) * r;
        const float elevation = kTwoPi * draw_u(runtime);
        const float azimuth = kTwoPi * draw_u(runtime);
        float dir[3];
        DirectionFromAngles(elevation, azimuth, dir);
        // Motes start in the outer half of the sphere: a draw of 0 puts one at 0.5 r, a draw of
        // 0.5 at 0.75 r. None begins near the centre it has to travel to.
        const float reach = 0.5f + 0.5f * draw_u(runtime);
        const float from[3] = {position[0] + dir[0] * r * reach, position[1] + dir[1] * r * reach,
                               position[2] + dir[2] * r * reach};
        CBillboard* const mote = glow(runtime, odd ? u"ball_03" : u"ball_05", from, w, w,
                                      odd ? kWhite : 0xC8643296u, odd ? 6 : 5, 0.3 * L);
        // The four draws of this turn are already taken, so skipping a refused mote leaves the
        // next one's values unchanged.
        if (mote == nullptr)
            continue;
        // The last mote, i = 59, starts at about 0.688 L and lives 0.3 L, arriving at about 0.988
        // L, just before the collapse. A longer stream or mote life would run into it.
        mote->time = -(static_cast<double>(i) * 0.7 * L / 60.0);
        set_track<3>(mote->position_track, TrackLerp3, curve_t(CurveLinear),
                     {position[0], position[1], position[2]});
        set_envelope(mote->alpha_track, 0.2f, 0.9f);
    }
    PlaySE(runtime, u"ef075", 90, 0.0);
    PlaySE(runtime, u"ef109", 100, 0.0);
    if (flare)
        PlaySE(runtime, u"ef104", 100, 0.0);
}

bool CDarkMagic::Update(double) {
    if (!PassedMark(lifetime))
        return true;
    runtime_t& rt = runtime();
    const float r = size;
    // The ring has its own life of 0.7 s and goes on after this effect has returned false.
    if (CBillboard* const ring =
            glow(rt, u"circle_11", position, 0.0f, 0.0f, 0xA0643296u, 5, 0.7)) {
        set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot4), {1.5f * r, 1.5f * r});
        set_envelope(ring->alpha_track, 0.0f, 0.7f);
    }
    // A count of zero or less takes no random values, so the count also decides what later draws
    // in the runtime return.
    if (holeCount > 0) {
        const D3DXMATRIX M = CameraPlaneRotation(rt.view);
        for (std::int32_t i = 0; i < holeCount; ++i) {
            const float hole = (0.3f + 0.1f * draw_u(rt)) * r;
            // The square root spreads the holes evenly over the disc's area: a draw of 0.25 gives
            // 0.5 r, and the inner half of the radius holds a quarter of the area.
            const float reach = std::sqrt(draw_u(rt)) * r;
            const float b = kTwoPi * draw_u(rt);
            const D3DXVECTOR3 flat{std::cos(b), 0.0f, std::sin(b)};
            D3DXVECTOR3 o;
            // The offset is made in the XZ plane and turned by the camera rotation; transforming
            // it as a normal leaves out any translation, so it stays relative to `position`.
            D3DXVec3TransformNormal(&o, &flat, &M);
            const float at[3] = {position[0] + reach * o.x, position[1] + reach * o.y,
                                 position[2] + reach * o.z};
            new CBlackHole(rt, at, -0.05 * static_cast<double>(i), hole, 1.0);
        }
    }
    if (flare)
        SpawnBillboard(rt, u"circle_04", position, 0.4, 3.0f * r, 0xA0F0F0F0u, 6);
    new CBlackHole(rt, position, 0.0, r, 2.0);
    for (const char16_t* key : {u"ef098", u"ef153", u"ef073"})
        PlaySE(rt, key, 100, 0.0);
    // `echo` affects nothing but these two sounds.
    if (echo) {
        PlaySE(rt, u"ef931", 100, 0.0);
        PlaySE(rt, u"ef077b", 100, 0.0);
    }
    if (flare) {
        for (const char16_t* key : {u"ef044", u"ef082", u"ef147"})
            PlaySE(rt, key, 100, 0.0);
    }
    return false;
}

}  // namespace efEffect

void SpawnDarkBurstMotes(runtime_t& runtime, const float position[3], float scale,
                         std::uint32_t colour) {
    const call_scope_t reported(runtime, "SpawnDarkBurstMotes", position, scale, colour);
    const float* const p = position;
    const float s = scale;
    for (int n = 0; n < 32; ++n) {
        const float elevation = kTwoPi * draw_u(runtime);
        const float azimuth = kTwoPi * draw_u(runtime);
        float dir[3];
        DirectionFromAngles(elevation, azimuth, dir);
        // With s = 1 and a draw of 0.25, d is 0.4 and the mote travels from 0.2 to 0.36 along its
        // direction.
        const float d = std::sqrt(draw_u(runtime)) * 0.8f * s;
        // The mote's size is not multiplied by the scale: a larger burst throws its motes farther
        // but leaves them the same size, z growing from half to full.
        const float z = 0.15f + 1.05f * draw_u(runtime);
        const float from[3] = {p[0] + 0.5f * d * dir[0], p[1] + 0.5f * d * dir[1],
                               p[2] + 0.5f * d * dir[2]};
        CBillboard* const mote =
            glow(runtime, u"ball_02", from, 0.5f * z, 0.5f * z, colour, 5, 0.4);
        // The start is drawn for every mote, so a refused one keeps the
        // sequence of the next.
        const double start = RandomUniformReal({-0.2, 0.0}, runtime.random);
        if (mote == nullptr)
            continue;
        set_track<3>(
            mote->position_track, TrackLerp3, curve_t(CurveLinear),
            {p[0] + 0.9f * d * dir[0], p[1] + 0.9f * d * dir[1], p[2] + 0.9f * d * dir[2]});
        set_track<2>(mote->size_track, TrackLerp2, curve_t(CurveRoot2), {z, z});
        set_envelope(mote->alpha_track, 0.1f, 0.7f);
        mote->time = start;
    }
}

void SpawnDarkBurst(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnDarkBurst", position, scale);
    const float* const p = position;
    const float s = scale;
    SpawnHitSparks(runtime, p, 0xC8643296u, 0.1f, 0.7f * s, 1.0, 0.1);
    // Each pair shares one delay, the sixth starting 0.25 s late. The two are tested separately,
    // so a refused ring does not cost its partner the delay.
    for (int i = 0; i < 6; ++i) {
        const double late = 0.05 * i;
        if (CBillboard* const b =
                SpawnBillboard(runtime, u"circle_11", p, 0.4, 1.54f * s, 0x50644BC8u, 5))
            b->time = -late;
        if (CBillboard* const b =
                SpawnBillboard(runtime, u"circle_02", p, 0.4, 1.54f * s, 0x80808080u, 6))
            b->time = -late;
    }
    for (int j = 0; j < 4; ++j) {
        if (CBillboard* const b =
                SpawnBillboard(runtime, u"circle_04", p, 0.4, 1.82f * s, 0x50FFFFFFu, 5))
            b->time = -0.08 * j;
    }
    for (int k = 0; k < 3; ++k) {
        if (CBillboard* const b =
                SpawnBillboard(runtime, u"circle_30", p, 0.3, 1.6f * s, 0x64C86496u, 5))
            b->time = -0.05 * k;
    }
    SpawnDarkBurstMotes(runtime, p, s, 0xC8643296u);
}

}  // namespace tavrin::effect
