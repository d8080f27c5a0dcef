// The fireball spell: the ball flying from the caster to the target with
// its smoke trail, the muzzle smoke and the fires of the impact; and the
// small bursts that the same numbers combine with it.

#include <cstdint>
#include <utility>

#include "base/math/d3dx_math.h"
#include "base/math/random_range.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/hit_bursts.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Seconds between smoke puffs; Update uses it both to count them and to space them along the path.
constexpr double kSmokePeriod = 0.025;

// In each set the third and fourth values share one colour and differ in alpha: C8 and A0 for red,
// 96 and 78 for the others.
constexpr fireball_colours_t kFireballRed{0xC86432u, 0x00C83232u, 0xC8C85032u, 0xA0C85032u,
                                          0xC8F0321Fu};
constexpr fireball_colours_t kFireballYellow{0x969632u, 0x00C86432u, 0x96969632u, 0x78969632u,
                                             0xC8FFD700u};
constexpr fireball_colours_t kFireballPink{0xC86496u, 0x00643296u, 0x96C86496u, 0x78C86496u,
                                           0xC8C86496u};
constexpr fireball_colours_t kFireballBlue{0x6464C8u, 0x003232C8u, 0x966464C8u, 0x786464C8u,
                                           0xC81F32F0u};
constexpr fireball_colours_t kFireballWhite{0xFFFFFFu, 0x00FFFFFFu, 0x96FFFFFFu, 0x78FFFFFFu,
                                            0xC8FFFFFFu};

// A random unit vector: the direction of an elevation and an azimuth, each
// one draw over {0, 1} times 2 pi.
D3DXVECTOR3 random_unit(runtime_t& runtime) {
    // Two statements rather than two arguments of one call: C++ leaves the order of evaluating
    // arguments open, and the elevation has to take the first draw.
    const float elevation = draw_u(runtime) * kTwoPi;
    const float azimuth = draw_u(runtime) * kTwoPi;
    float d[3];
    DirectionFromAngles(elevation, azimuth, d);
    return {d[0], d[1], d[2]};
}

// normalise(3 aim + a random unit vector).
D3DXVECTOR3 jittered(runtime_t& runtime, const D3DXVECTOR3& aim) {
    // For a unit aim the sum is between 2 and 4 long, so it cannot vanish, and the result strays
    // at most about 19.5 degrees. Aim (0, 0, 1) with r = (1, 0, 0) gives about (0.316, 0, 0.949).
    const D3DXVECTOR3 r = random_unit(runtime);
    D3DXVECTOR3 v{3.0f * aim.x + r.x, 3.0f * aim.y + r.y, 3.0f * aim.z + r.z};
    D3DXVec3Normalize(&v, &v);
    return v;
}

}  // namespace

// Takes the same kinds as ByakoColours, but an unlisted one gives white here, not green.
const fireball_colours_t& FireballColours(std::int32_t colourKind) {
    switch (colourKind) {
        case 1:
            return kFireballRed;
        case 4:
            return kFireballYellow;
        case 5:
            return kFireballPink;
        case 7:
            return kFireballBlue;
        default:
            return kFireballWhite;
    }
}

namespace efEffect {

// Makes the ball at once and leaves it to its own tracks; Update only lays smoke. If the ball is
// refused, the sounds and the smoke still go ahead.
CFireball::CFireball(runtime_t& runtime, const float origin[3], const float target[3],
                     std::uint32_t colour, double flightTime, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      flightTime(DelayFromValue(flightTime)),
      origin{origin[0], origin[1], origin[2]},
      target{target[0], target[1], target[2]},
      size(size),
      colour(colour) {
    const call_scope_t reported(runtime, this, "CFireball", origin, target, colour, flightTime,
                                size);
    if (CBBAfter* const ball = register_with(
            u"smoke",
            new CBBAfter(runtime, record(origin, size, size, colour), 5, this->flightTime))) {
        // Linear over a life equal to the flight time, the same motion Update computes for the
        // smoke. Change one without the other and the smoke leaves the ball's path.
        set_track<3>(ball->position_track, TrackLerp3, curve_t(CurveLinear),
                     {target[0], target[1], target[2]});
        // The ball shrinks evenly from its full size to nothing as it reaches the target.
        set_track<2>(ball->size_track, TrackLerp2, curve_t(CurveLinear), {0.0f, 0.0f});
        set_envelope(ball->alpha_track, 0.1f, 1.0f);
        // Widened from float, so the double keeps the float's rounding and is not quite the same
        // number as a double 0.033.
        ball->interval = static_cast<double>(0.033f);
        ball->after_lifetime = static_cast<double>(0.3f);
    }
    PlaySE(runtime, u"ef064", 100, 0.0);
    PlaySE(runtime, u"ef063", 100, 0.0);
}

bool CFireball::Update(double dt) {
    runtime_t& rt = runtime();
    const std::uint32_t puffs = EmissionCount(time, dt, kSmokePeriod);
    // Puffs are spread over the step from its start, not stacked at its end. In a flight of 1 s at
    // time 0.5 with dt 0.05, two puffs land at f = 0.45 and 0.475.
    for (std::uint32_t i = 0; i < puffs; ++i) {
        // A flight of 0 ends at its first update, which emits nothing; the
        // guard keeps a 0 / 0 out of the points all the same.
        const float f = flightTime > 0.0
                            ? static_cast<float>(
                                  (time - dt + static_cast<double>(i) * kSmokePeriod) / flightTime)
                            : 1.0f;
        const float at[3] = {origin[0] + (target[0] - origin[0]) * f,
                             origin[1] + (target[1] - origin[1]) * f,
                             origin[2] + (target[2] - origin[2]) * f};
        const float z = RandomFloatRange(std::pair{0.7f, 0.8f}, rt.random) * size;
        SpawnSmokeBillboardAt(rt, at, colour, z, nullptr, 0.4);
    }
    // A strict comparison, so a flight time of 0 ends at the first update.
    return flightTime > time;
}

}  // namespace efEffect

// Creates the whole spell in one call: muzzle shine and smoke now, the ball in flight, and the
// fires and impact sounds held back by the flight time.
void SpawnFireballVolley(runtime_t& runtime, const float origin[3], const float target[3],
                         float size, std::int32_t colourKind, double flightTime) {
    const call_scope_t reported(runtime, "SpawnFireballVolley", origin, target, size, colourKind,
                                flightTime);
    const double d = DelayFromValue(flightTime);
    const float s = size;
    const fireball_colours_t& colours = FireballColours(colourKind);
    SpawnShine(runtime, origin, colours.shine, 2.0f * s, colours.shineEnd, 0.5, 0.0);

    D3DXVECTOR3 aim{target[0] - origin[0], target[1] - origin[1], target[2] - origin[2]};
    D3DXVec3Normalize(&aim, &aim);
    // The aim is jittered once for the volley and again for each puff, so the eight puffs fan out
    // around a shared direction that is itself slightly off the line to the target.
    aim = jittered(runtime, aim);
    for (int i = 0; i < 8; ++i) {
        D3DXVECTOR3 drift = jittered(runtime, aim);
        // Speeds run from 2 to 3. The puff's direction is drawn before this and its size after, an
        // order to keep.
        const float speed = draw_u(runtime) + 2.0f;
        drift = D3DXVECTOR3{drift.x * speed, drift.y * speed, drift.z * speed};
        const float z = s * RandomFloatRange(std::pair{0.3f, 0.4f}, runtime.random);
        const float w[3] = {drift.x, drift.y, drift.z};
        SpawnSmokeBillboardAt(runtime, origin, colours.smoke, z, w, 0.4);
    }

    // The ball and its trail take the same smoke colour as the muzzle puffs.
    new efEffect::CFireball(runtime, origin, target, colours.smoke, d, s);

    const float third = s / 3.0f;
    // Five fires in three waves: one on the target, then pairs 7 and 14 units to either side, 0.15
    // and 0.3 s later. With s = 3 the middle fire's f is 4 and the others' is 3.
    for (int r = 0; r < 3; ++r) {
        const double late = d + 0.15 * r;
        const float z = 7.0f * static_cast<float>(r);
        const float f = third * (r == 0 ? 4.0f : 3.0f);
        const std::int32_t limit = r == 0 ? 18 : 0;
        const float sides[2] = {1.0f, -1.0f};
        // The first wave has an offset of 0, where both sides would fall on the same spot, so it
        // makes a single fire.
        for (int k = 0; k < (r == 0 ? 1 : 2); ++k) {
            // The offset runs along the world's z axis whatever the line of flight, and does not
            // scale with s.
            const float at[3] = {target[0] + 0.0f, target[1] + 0.0f, target[2] + sides[k] * z};
            auto* const fire = new efEffect::CFire(runtime, at, 0.5f, 12.0f, limit, colours.flame,
                                                   colours.spark, false, 0.03, 1.6, f, f);
            // Holds the fire back until the ball has landed, plus its wave's own lateness.
            fire->time = -late;
        }
    }
    // Two of these sounds were also played at launch by the CFireball constructor; here they come
    // again with the impact.
    for (const char16_t* key : {u"ef063", u"ef064", u"ef704", u"ef703"})
        PlaySE(runtime, key, 100, d);
}

// Fixes the size at 3 and the colour kind at 1; the blue one differs only in using kind 7.
void SpawnFireballRed(runtime_t& runtime, const float origin[3], const float target[3],
                      double flightTime) {
    const call_scope_t reported(runtime, "SpawnFireballRed", origin, target, flightTime);
    SpawnFireballVolley(runtime, origin, target, 3.0f, 1, flightTime);
}

void SpawnFireballBlue(runtime_t& runtime, const float origin[3], const float target[3],
                       double flightTime) {
    const call_scope_t reported(runtime, "SpawnFireballBlue", origin, target, flightTime);
    SpawnFireballVolley(runtime, origin, target, 3.0f, 7, flightTime);
}

void SpawnHeartBurst(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnHeartBurst", position, size);
    // A starting size of 0.4 to 0.6 of the argument. The track below triples it, so the heart ends
    // between 1.2 and 1.8 times the size.
    const float h = size * (draw_u(runtime) * 0.20000002f + 0.4f);
    // A tilt of up to 0.2 either way, drawn after the size.
    const float rotation = draw_u(runtime) * 0.4f - 0.2f;
    if (CBillboard* const heart = register_with(
            u"heart_01",
            new CBillboard(runtime, record(position, h, h, 0xC8C86496u, rotation), 5, 0.4))) {
        set_track<2>(heart->size_track, TrackLerp2, curve_t(CurveLinear), {3.0f * h, 3.0f * h});
        set_envelope(heart->alpha_track, 0.1f, 0.8f);
        heart->depth_test = 0;
    }
    // Outside the test above, so the shine appears even when the heart is refused.
    SpawnShine(runtime, position, 0xC86496u, 1.5f * size, 0x00C86496u, 0.5, 0.0);
}

void SpawnSmallHitBurst(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnSmallHitBurst", position, size);
    // The flash is half the given size, turned by a random angle so that repeated hits do not look
    // alike.
    SpawnBlueHitFlash(runtime, position, 0.5f * size, draw_u(runtime) * kTwoPi);
    PlaySE(runtime, u"ef014", 100, 0.0);
}

void SpawnRotateHitBlue(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnRotateHitBlue", position, size);
    // The pointer is dropped on purpose: like the other effects made here with new, it is not
    // deleted by the spawn.
    new efEffect::CRotateHit(runtime, position, 0xC86464C8u, 0.3, size);
    PlaySE(runtime, u"ef810", 100, 0.0);
    PlaySE(runtime, u"ef061", 100, 0.0);
}

}  // namespace tavrin::effect
