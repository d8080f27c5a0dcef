// The tiger beams: two glowing heads racing from the attacker to the target
// on trail beams under a shower of sparks, and their strike.

#include <cmath>
#include <cstdint>
#include <limits>

#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_beam.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// One spark per step that crosses a boundary of this period (1/45 s).
constexpr double kSparkPeriod = 0.022222222222222223;
// The head lives until the arrival sets its real life: the largest float.
constexpr double kHeadLife = std::numeric_limits<float>::max();

// In these five sets the first three values have alphas C8, 78 and A0, and the fifth repeats the
// fourth's colour with alpha 0. Keep both patterns when adding a set.
constexpr byako_colours_t kByakoRed{0xC8B42828u, 0x78FF3C28u, 0xA0B45050u,
                                    0xC8C86432u, 0x00C86432u, 0x00C83232u};
constexpr byako_colours_t kByakoYellow{0xC88C8C28u, 0x78C8C828u, 0xA08C8C50u,
                                       0xC8969632u, 0x00969632u, 0x00502814u};
constexpr byako_colours_t kByakoPurple{0xC87828B4u, 0x78B43CFFu, 0xA07850B4u,
                                       0xC8C86496u, 0x00C86496u, 0x0028143Cu};
constexpr byako_colours_t kByakoBlue{0xC82828C8u, 0x783C3CFFu, 0xA05050C8u,
                                     0xC86464C8u, 0x006464C8u, 0x003232C8u};
constexpr byako_colours_t kByakoGreen{0xC828A028u, 0x7828DC28u, 0xA050A050u,
                                      0xC864FA14u, 0x0064FA14u, 0x00145014u};

}  // namespace

// A kind outside 1, 4, 5 and 7 gets green, so the lookup cannot fail. The reference is to a
// constant that lasts for the whole program. ElementGlowColour switches on the same kinds with
// matching colours, so change the two together.
const byako_colours_t& ByakoColours(std::int32_t colourKind) {
    switch (colourKind) {
        case 1:
            return kByakoRed;
        case 4:
            return kByakoYellow;
        case 5:
            return kByakoPurple;
        case 7:
            return kByakoBlue;
        default:
            return kByakoGreen;
    }
}

namespace efEffect {

// Copies both points and starts the head at the origin. The beam and its head are left to the
// first Update.
CByako::CByako(runtime_t& runtime, const float origin[3], const float target[3], float size,
               std::int32_t colourKind, double flightTime)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      flightTime(DelayFromValue(flightTime)),
      head{origin[0], origin[1], origin[2]},
      origin{origin[0], origin[1], origin[2]},
      target{target[0], target[1], target[2]},
      size(size),
      colourKind(colourKind) {
    const call_scope_t reported(runtime, this, "CByako", origin, target, size, colourKind,
                                flightTime);
}

// The beam can die before this effect lets go of its pointer, so the handle is asked as well. The
// null test comes first because the handle is set only once a beam has been made.
bool CByako::beam_alive() const {
    return beam != nullptr && IsEffectAlive(runtime(), beamHandle);
}

// Makes the beam on the first run, moves the head, extends the trail to it and perhaps drops a
// spark. The order matters: the trail point and the spark both use the position the head has just
// reached.
bool CByako::Update(double dt) {
    runtime_t& rt = runtime();
    const byako_colours_t& colours = ByakoColours(colourKind);
    const float c = size;
    const float w = 0.7f * c;

    // The pointer is not cleared when the beam dies, so this block runs once and a lost beam is
    // not replaced.
    if (beam == nullptr) {
        // With size 1.2, w is 0.84: the beam is about 1.34 wide and the head about 5.04 across.
        beam = new CEffectBeam(rt, colours.beam, 1, fadeTime, 1.6f * w, 1.0f);
        beamHandle = beam->handle();
        LoadEffectTexture(rt, beam->texture, u"beam_00");
        beam->v0 = 0.0f;
        beam->v1 = 0.25f;
        beam->AddPoint(head);
        beam->fade_mode = 0;
        headBillboard = new CBillboard(rt,
                                       record(head, 6.0f * w, 6.0f * w, colours.head, 0.0f, 0.0f,
                                              0.0f, {0.0f, 0.5f, 0.5f, 1.0f}),
                                       5, kHeadLife);
        LoadEffectTexture(rt, headBillboard->texture, u"par01");
        headBillboard->depth_test = 0;
        beam->AddHead(headBillboard);
        beam->depth_test = 0;
    }
    // Null once the beam is gone. The uses of beam and head below go through this pointer, so the
    // flight carries on without touching a dead object.
    CEffectBeam* const trail = beam_alive() ? beam : nullptr;

    if (arrived == 0) {
        // A flight of 0 or below arrives at once: the head never takes a
        // 0 / 0 position.
        const float f = flightTime > 0.0 ? static_cast<float>(time / flightTime) : 1.0f;
        // A straight, even flight: 0.2 s into a flight of 0.5 s, f is 0.4 and the head is two
        // fifths of the way along.
        if (f < 1.0f) {
            for (int i = 0; i < 3; ++i)
                head[i] = origin[i] + (target[i] - origin[i]) * f;
        } else {
            if (trail != nullptr && headBillboard != nullptr) {
                // Replaces the head's huge placeholder life so that it ends fadeTime from now. The
                // envelope gets the share already lived as the start of the fade: at 0.5 s, a
                // fadeTime of 0.3 would give a life of 0.8 and a share of 0.625.
                const double life = time + fadeTime;
                headBillboard->lifetime = life;
                set_envelope(headBillboard->alpha_track, 0.0f, static_cast<float>(time / life));
            }
            // Set outside the trail test, so a flight whose beam has died still arrives and ends.
            arrived = 1;
            // Puts the head exactly on the target, however far f ran past 1, so the last trail
            // point lands there too.
            for (int i = 0; i < 3; ++i)
                head[i] = target[i];
        }
    }
    if (trail != nullptr)
        trail->AddPoint(head);

    if (EmissionCount(time, dt, kSparkPeriod) != 0) {
        // The draws run in the order life, size, alpha, angle, radius, and the fall is drawn only
        // if the spark was accepted. Reordering them changes the values that follow.
        const double life = 0.4 + (0.6 - 0.4) * draw_U(rt);
        const float z = (draw_u(rt) * 2.0f + 1.0f) * c;
        // The remainder lies between 0 and 59, which gives an alpha of 100 to 159.
        const std::uint32_t alpha = 100u + XorShift128Next(rt.random) % 60u;
        const float phi = draw_u(rt) * kTwoPi;
        const float radius = draw_u(rt) * (3.0f * c);
        // A point on a level disc of radius up to 3c around the head; the zero factor keeps the
        // height at the head's.
        const float at[3] = {head[0] + std::cos(phi) * radius, head[1] + 0.0f * radius,
                             head[2] + std::sin(phi) * radius};
        if (CBillboard* const spark = register_with(
                u"ball_02",
                new CBillboard(rt, record(at, z, z, with_alpha(colours.spark, alpha)), 5, life))) {
            // Between 8c and 12c, so 9.6 to 14.4 for size 1.2; the spark drops straight down by
            // that much over its life.
            const float fall = (draw_u(rt) * 4.0f + 8.0f) * c;
            set_track<3>(spark->position_track, TrackLerp3, curve_t(CurvePow2),
                         {at[0] - 0.0f, at[1] - fall, at[2] - 0.0f});
        }
    }
    // False on the step that arrives, after that step's trail point and spark have been made.
    return arrived == 0;
}

}  // namespace efEffect

void SpawnByakoStrike(runtime_t& runtime, const float origin[3], const float target[3], float size,
                      std::int32_t colourKind, double flightTime) {
    const call_scope_t reported(runtime, "SpawnByakoStrike", origin, target, size, colourKind,
                                flightTime);
    // The same value times the flight and delays the explosion, so the blast starts as the heads
    // arrive.
    const double d = DelayFromValue(flightTime);
    const byako_colours_t& colours = ByakoColours(colourKind);
    // Three muzzle bursts at 0, 0.07 and 0.14 s. Their sizes are fixed; the size argument reaches
    // only the explosion.
    for (int i = 0; i < 3; ++i) {
        const double late = 0.07 * i;
        SpawnHitSparks(runtime, origin, colours.muzzleSpark, 0.1f, 13.499999f, 1.0, late);
        SpawnShine(runtime, origin, colours.muzzleShine, 18.75f, colours.muzzleShineEnd, 0.2, late);
    }
    // Both heads fly the same line in the same time with a fixed size of 1.2; what sets them apart
    // is their own random sparks.
    for (int i = 0; i < 2; ++i)
        new efEffect::CByako(runtime, origin, target, 1.2f, colourKind, d);
    PlaySE(runtime, u"ef044", 100, 0.0);
    PlaySE(runtime, u"ef082", 100, 0.0);
    PlaySE(runtime, u"ef933", 100, 0.0);
    SpawnElementExplosion(runtime, target, colourKind, size, d);
}

}  // namespace tavrin::effect
