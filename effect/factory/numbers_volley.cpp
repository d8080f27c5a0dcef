// The volley numbers: 77 the elemental explosion, 95 the frying pan, 400
// the tiger beams, 401 the spreading blast; 676 the fireball volley, 78 and
// 79 the red and blue fireballs, 80 the heart burst, 430, 431, 432 and 568
// the small and rotating hits; 596 the white sparkle ring, 597 the streak
// slashes, 87, 387, 456, 457, 602 and 636 the streak line bursts, 492 and
// 566 the blue streak barrages, 725 the flame knife strike; 592 the maple
// hit, 595 the maple vortex.

#include <cstdint>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/eruption/eruption.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle element_explosion(runtime_t& runtime, const EffectRequest& request) {
    // The third argument is fixed at 1, so the request's variant plays no part in this number.
    SpawnElementExplosion(runtime, request.position, 1, request.scale[0], 0.0);
    return {};
}

EffectHandle frying_pan(runtime_t& runtime, const EffectRequest& request) {
    // The size is fixed at 3; the request's scale is not read.
    new efEffect::CMorningShot(runtime, request.position, 3.0f);
    return {};
}

// The flight time from p1, read through the checked conversion.
EffectHandle tiger_beams(runtime_t& runtime, const EffectRequest& request) {
    // The scale is taken from the request as it stands, with no fallback, unlike the fireball
    // volley below.
    SpawnByakoStrike(runtime, request.position, request.target, request.scale[0], request.variant,
                     DelayFromValue(request.param1()));
    return {};
}

EffectHandle spreading_blast(runtime_t& runtime, const EffectRequest& request) {
    SpawnSpreadingBlast(runtime, request.position, request.scale[0]);
    return {};
}

// The flight times from p1, read through the checked conversion.
EffectHandle fireball_volley(runtime_t& runtime, const EffectRequest& request) {
    // The scale goes through ScaleOr with 3 as its fallback value.
    SpawnFireballVolley(runtime, request.position, request.target, ScaleOr(request, 3.0f),
                        request.variant, DelayFromValue(request.param1()));
    return {};
}

EffectHandle fireball_red(runtime_t& runtime, const EffectRequest& request) {
    // Takes both ends of the flight and its time from p1, but no scale, so the request's scale has
    // no effect. The blue fireball works the same way.
    SpawnFireballRed(runtime, request.position, request.target, DelayFromValue(request.param1()));
    return {};
}

EffectHandle fireball_blue(runtime_t& runtime, const EffectRequest& request) {
    SpawnFireballBlue(runtime, request.position, request.target, DelayFromValue(request.param1()));
    return {};
}

EffectHandle heart_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnHeartBurst(runtime, request.position, request.scale[0]);
    return {};
}

// Five small bursts a quarter size up along z, 5 apart, round a rotating
// hit.
EffectHandle small_hits_row(runtime_t& runtime, const EffectRequest& request) {
    const float* const P = request.position;
    const float s = request.scale[0];
    // The offsets are in world units and do not grow with the scale, so the row keeps its length
    // of 20 from end to end while the bursts themselves change size.
    for (const float dz : {0.0f, 5.0f, -5.0f, 10.0f, -10.0f}) {
        // At scale 4 each burst sits 1 unit above the position and is spawned at size 2.
        const float at[3] = {P[0], P[1] + 0.25f * s, P[2] + dz};
        SpawnSmallHitBurst(runtime, at, 0.5f * s);
    }
    // The rotating hit stays at the unraised position and takes the full scale, twice what each
    // small burst gets.
    SpawnRotateHitBlue(runtime, P, s);
    return {};
}

EffectHandle small_hit(runtime_t& runtime, const EffectRequest& request) {
    SpawnSmallHitBurst(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle rotate_hit_blue(runtime_t& runtime, const EffectRequest& request) {
    SpawnRotateHitBlue(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle rotate_hit_blue_blow(runtime_t& runtime, const EffectRequest& request) {
    SpawnRotateHitBlue(runtime, request.position, request.scale[0]);
    // The blow is added at half the scale of the hit it goes with: at scale 6 the hit gets 6 and
    // the blow 3.
    SpawnRotateBlow(runtime, request.position, request.scale[0] * 0.5f);
    return {};
}

EffectHandle sparkle_ring_white(runtime_t& runtime, const EffectRequest& request) {
    // p1 is passed on directly here, without the checked conversion that the fireballs and beams
    // use.
    SpawnSparkleRingWhite(runtime, request.position, request.scale[0], request.param1());
    return {};
}

// Nine slashes 1.2 units out in random directions at random angles, 0.15 s
// apart.
EffectHandle streak_slashes(runtime_t& runtime, const EffectRequest& request) {
    const float* const P = request.position;
    for (int i = 0; i < 9; ++i) {
        float d[3];
        // The direction is drawn before the angle in each pass. Both use random draws, so their
        // order decides which slashes a given random sequence produces.
        RandomDirection(d, runtime.random);
        const float at[3] = {P[0] + 1.2f * d[0], P[1] + 1.2f * d[1], P[2] + 1.2f * d[2]};
        // This angle is in degrees, from 0 to 360, unlike the radian angles fed to sine and cosine
        // elsewhere.
        const float angle = 360.0f * spawn::draw_u(runtime);
        // The size of 8 is fixed and the request's scale is not read. The ninth slash starts 1.2 s
        // after the first.
        SpawnStreakSlash(runtime, at, 8.0f, angle, 0.0f, 6.0f, 0.15 * i);
    }
    return {};
}

EffectHandle streak_line_hit(runtime_t& runtime, const EffectRequest& request) {
    SpawnStreakLineHit(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle streak_line_blast(runtime_t& runtime, const EffectRequest& request) {
    // Uses the request's scale, while number 457 spawns the same blast at a fixed 7.
    SpawnStreakLineBlast(runtime, request.position, request.scale[0]);
    return {};
}

// The diamond's flame columns, a rotating hit and the sounds, all 0.2 s
// late; `more` adds "ef803" and "ef806".
void flame_diamond_late(runtime_t& runtime, const EffectRequest& request, std::int32_t n,
                        bool more) {
    const float s = request.scale[0];
    // The columns take their delay as an argument. The same 0.2 s is repeated for the hit and for
    // the sounds below, so all of these values must change together to stay in step.
    SpawnFlameColumnDiamond(runtime, request.position, n, s, 0.2);
    auto* const hit =
        new efEffect::CRotateHit(runtime, request.position, 0xC8C85032u, 0.3, 1.2f * s);
    // No delay is passed to the constructor, so the hit is held back by starting its clock below
    // zero.
    hit->time = -0.2;
    for (const char16_t* key : {u"ef060", u"ef061", u"ef073", u"ef810"})
        PlaySE(runtime, key, 100, 0.2);
    if (more) {
        PlaySE(runtime, u"ef803", 100, 0.2);
        PlaySE(runtime, u"ef806", 100, 0.2);
    }
}

EffectHandle streak_line_diamond(runtime_t& runtime, const EffectRequest& request) {
    // The streak burst starts at once at a fixed size of 7, while the diamond that follows 0.2 s
    // later uses the request's scale. Changing the scale therefore alters the second part alone.
    SpawnStreakLineBurst(runtime, request.position, 7.0f, false, false);
    flame_diamond_late(runtime, request, 3, false);
    return {};
}

EffectHandle streak_blast_diamond(runtime_t& runtime, const EffectRequest& request) {
    SpawnStreakLineBlast(runtime, request.position, 7.0f);
    // The larger version: the blast in place of the plain burst, 4 instead of 3 for the diamond,
    // and six late sounds instead of four.
    flame_diamond_late(runtime, request, 4, true);
    return {};
}

// The rings and concentrate of the vertical bursts.
void vertical_rings(runtime_t& runtime, const float P[3], float s) {
    for (int i = 0; i < 2; ++i) {
        // The second ring starts 0.08 s after the first. The spawner can return null, so the
        // pointer is tested before its time is set.
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_04", P, 0.4, 3.8f * s, 0x50FF6446u, 5))
            ring->time = -(0.08 * i);
    }
}

void vertical_gather(runtime_t& runtime, const float P[3], float s) {
    // The last two values are float constants widened to double. They keep the float rounding, so
    // 0.15f arrives as about 0.150000006, and writing 0.15 instead would pass a slightly different
    // number.
    new efEffect::CConcentrate(runtime, P, 9.0f * s, 0.2f, 0x78FFFFFFu, 5,
                               static_cast<double>(0.15f), static_cast<double>(0.005f));
}

// The vertical burst with grey rings and eight waves of sparks 0.025 s
// apart.
EffectHandle streak_line_vertical_waves(runtime_t& runtime, const EffectRequest& request) {
    const float* const P = request.position;
    // One size, with 7 as the fallback given to ScaleOr, drives every part of this effect, so the
    // rings, sparks and streaks keep their proportions.
    const float s = ScaleOr(request, 7.0f);
    vertical_rings(runtime, P, s);
    // Four grey rings start 0, 0.05, 0.1 and 0.15 s late. They pass 6 as the last argument where
    // the shared rings pass 5.
    for (int i = 0; i < 4; ++i) {
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_02", P, 0.4, 3.0f * s, 0x80808080u, 6))
            ring->time = -(0.05 * i);
    }
    vertical_gather(runtime, P, s);
    // Each wave has an inner and an outer burst with the same delay. At size 7 they are 10.5 and
    // 14.7, and the last wave starts 0.175 s late.
    for (int i = 0; i < 8; ++i) {
        SpawnHitSparksN(runtime, P, 0xF0501414u, 1.5f * s, 16, 0.7f, 0.8, 0.025 * i);
        SpawnHitSparksN(runtime, P, 0xF0501414u, 2.1f * s, 16, 0.7f, 0.8, 0.025 * i);
    }
    SpawnStreakLineBurst(runtime, P, s, true, true);
    return {};
}

EffectHandle streak_line_vertical(runtime_t& runtime, const EffectRequest& request) {
    const float* const P = request.position;
    const float s = ScaleOr(request, 7.0f);
    vertical_rings(runtime, P, s);
    vertical_gather(runtime, P, s);
    // A single wave with no delay, at the same two sizes as each of the eight waves of number 602
    // but in a slightly different colour. The grey rings are left out as well.
    SpawnHitSparksN(runtime, P, 0xF0502814u, 1.5f * s, 16, 0.7f, 0.8, 0.0);
    SpawnHitSparksN(runtime, P, 0xF0502814u, 2.1f * s, 16, 0.7f, 0.8, 0.0);
    SpawnStreakLineBurst(runtime, P, s, true, true);
    return {};
}

// The flag is fixed by the wiring: 492 passes false and 566 passes true, and the two are otherwise
// the same.
template <bool Bell>
EffectHandle blue_streak_barrage(runtime_t& runtime, const EffectRequest& request) {
    SpawnBlueStreakBarrage(runtime, request.position, request.scale[0], Bell);
    return {};
}

EffectHandle flame_knife_strike(runtime_t& runtime, const EffectRequest& request) {
    SpawnFlameKnifeStrike(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle maple_hit(runtime_t& runtime, const EffectRequest& request) {
    // The size is fixed at 5, so just the position comes from the request.
    SpawnMapleHit(runtime, request.position, 5.0f);
    PlaySE(runtime, u"sb023", 100, 0.0);
    return {};
}

EffectHandle maple_vortex(runtime_t& runtime, const EffectRequest& request) {
    // Neither scale nor target is passed on; the vortex depends on the position alone.
    SpawnMapleVortex(runtime, request.position);
    return {};
}

}  // namespace

// The handlers sit in an unnamed namespace, so other files cannot name them and reach them through
// the table filled here. A new handler has no effect until it gets a line of its own.
void WireVolleyNumbers(effect_case_table_t& table) {
    table.wire(77, element_explosion);
    table.wire(95, frying_pan);
    table.wire(400, tiger_beams);
    table.wire(401, spreading_blast);
    table.wire(676, fireball_volley);
    table.wire(78, fireball_red);
    table.wire(79, fireball_blue);
    table.wire(80, heart_burst);
    table.wire(430, small_hits_row);
    table.wire(431, small_hit);
    table.wire(432, rotate_hit_blue);
    table.wire(568, rotate_hit_blue_blow);
    table.wire(596, sparkle_ring_white);
    table.wire(597, streak_slashes);
    table.wire(87, streak_line_hit);
    table.wire(387, streak_line_blast);
    table.wire(456, streak_line_diamond);
    table.wire(457, streak_blast_diamond);
    table.wire(602, streak_line_vertical_waves);
    table.wire(636, streak_line_vertical);
    table.wire(492, blue_streak_barrage<false>);
    table.wire(566, blue_streak_barrage<true>);
    table.wire(725, flame_knife_strike);
    table.wire(592, maple_hit);
    table.wire(595, maple_vortex);
}

}  // namespace tavrin::effect
