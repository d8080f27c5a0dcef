// The spark balls (199-201, 248, 252, 268-270, 305-310, 321-323, 434, 468,
// 612, 613, 733) with their extras on their own (677-679), the knife hits
// (65, 157, 159, 203, 204, 243, 250, 251, 303, 304, 376, 398, 435, 658,
// 724, 727), the ring hit (185) and the whirl blows (205, 256, 257).

#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// The balls of the request's param1 (angle) and rotation (mirror): plain
// (no extras), with extra sounds and lightning, and large with rings.
EffectHandle spark_ball_plain(runtime_t& runtime, const EffectRequest& request) {
    // The element 4 passed here is the yellow that spark_ball_undirected<4> also asks for.
    SpawnSparkBall(runtime, request.position, request.scale[0], request.param1(),
                   request.rotation[0], false, 1.0f, 0.0f, false, 4, 0.0);
    // The empty handle gives the caller no hold on the ball once it is spawned, unlike
    // EffectHandle::Active, which hands an object back.
    return {};
}

// Against the plain ball the first flag turns on, the factor after it rises from 1.0 to 1.4, and
// the lightning size goes from zero to 1.5 times the scale, so a scale of 2 gives 3. The rings
// flag stays off.
EffectHandle spark_ball_medium(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnSparkBall(runtime, request.position, s, request.param1(), request.rotation[0], true, 1.4f,
                   s * 1.5f, false, 4, 0.0);
    return {};
}

// This one also sets the rings flag. The lightning size is twice the scale, so a scale of 2 gives
// 4.
EffectHandle spark_ball_large(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnSparkBall(runtime, request.position, s, request.param1(), request.rotation[0], true, 3.0f,
                   s * 2.0f, true, 4, 0.0);
    return {};
}

// Undirected large balls: with lightning, or without it in yellow
// (element 4) or green (element 3).
EffectHandle spark_ball_lightning(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    // kNoDirection fills both the angle and the mirror place, so the request's param1 and rotation
    // have no effect on this ball.
    SpawnSparkBall(runtime, request.position, s, kNoDirection, kNoDirection, true, 3.0f, s * 2.0f,
                   true, 4, 0.0);
    return {};
}

// Element is fixed at compile time, so each value yields its own function of the signature the
// table takes. The 0.0f before the rings flag is what leaves out the lightning;
// spark_ball_lightning passes s * 2.0f there.
template <std::int32_t Element>
EffectHandle spark_ball_undirected(runtime_t& runtime, const EffectRequest& request) {
    SpawnSparkBall(runtime, request.position, request.scale[0], kNoDirection, kNoDirection, true,
                   3.0f, 0.0f, true, Element, 0.0);
    return {};
}

// The two values after the scale are constants, so the request supplies just its position and
// scale[0]; param1 and rotation are ignored.
EffectHandle spiral_162(runtime_t& runtime, const EffectRequest& request) {
    SpawnSparkBallSpiral(runtime, request.position, request.scale[0], 162.0f, 0.0f, false, 1.0f,
                         0.0f, false, false);
    return {};
}

// Shares the spawner of spiral_162 but passes 3.0 where that one passes 1.0, and sets both closing
// flags. The request's angle and mirror are ignored here too.
EffectHandle spiral_blue(runtime_t& runtime, const EffectRequest& request) {
    SpawnSparkBallSpiral(runtime, request.position, request.scale[0], 1.8f, 0.0f, false, 3.0f, 0.0f,
                         true, true);
    return {};
}

// The spawner is a template argument, so several sizes share this body without a lookup at run
// time. A new spawner must match this signature exactly. The angle goes before the mirror; both
// are floats, so swapping them would still compile.
template <void (*Spawn)(runtime_t&, const float*, float, float, float)>
EffectHandle sized_ball(runtime_t& runtime, const EffectRequest& request) {
    Spawn(runtime, request.position, request.scale[0], request.param1(), request.rotation[0]);
    return {};
}

// Uses the spawner that 201 and 307 reach through sized_ball, but with a constant angle and
// mirror. Numbers wired here therefore look the same whatever direction the request carries.
EffectHandle large_ball_fixed(runtime_t& runtime, const EffectRequest& request) {
    SpawnSparkBallLarge(runtime, request.position, request.scale[0], 1.8f, 0.0f);
    return {};
}

// The flags and factors match spark_ball_plain. The ice spawner takes no element argument.
EffectHandle ice_ball_plain(runtime_t& runtime, const EffectRequest& request) {
    SpawnIceSparkBall(runtime, request.position, request.scale[0], request.param1(),
                      request.rotation[0], false, 1.0f, 0.0f, false);
    return {};
}

// Repeats the 1.4 and s * 1.5 of spark_ball_medium, so a change to one has to be copied by hand if
// both are to keep the same proportions.
EffectHandle ice_ball_medium(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnIceSparkBall(runtime, request.position, s, request.param1(), request.rotation[0], true,
                      1.4f, s * 1.5f, false);
    return {};
}

// The counterpart of spark_ball_large, with the same 3.0, s * 2.0 and rings flag.
EffectHandle ice_ball_large(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnIceSparkBall(runtime, request.position, s, request.param1(), request.rotation[0], true,
                      3.0f, s * 2.0f, true);
    return {};
}

EffectHandle ball_blast(runtime_t& runtime, const EffectRequest& request) {
    SpawnSparkBallBlast(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle smoke_spiral(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    // Colours are alpha first, then red, green and blue: 0xC8 is an alpha of 200 out of 255 and
    // C83232 a red. At a scale of 2 the size passed is 1.4.
    SpawnHitSparks(runtime, request.position, 0xC8C83232u, 0.1f, s * 0.7f, 1.0, 0.1);
    SpawnSmokeSpiral(runtime, request.position, s, 0.0f, 0xC8DC4669u, s * 1.5f, 0.1);
    return {};
}

EffectHandle ice_shards(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnHitSparks(runtime, request.position, 0xC85A5AE6u, 0.1f, 0.7f * s, 1.0, 0.1);
    // The bursts differ just in the last argument, 0.0 for the first and 0.1 for the second.
    for (int i = 0; i < 2; ++i)
        SpawnIceShardBurst(runtime, request.position, s, 0.1 * i);
    return {};
}

EffectHandle lightning_burst(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    // The same spark values as in smoke_spiral and ice_shards, apart from the colour, here a gold
    // at alpha 200.
    SpawnHitSparks(runtime, request.position, 0xC8FFD700u, 0.1f, s * 0.7f, 1.0, 0.1);
    SpawnLightningBurst(runtime, request.position, s, 0.1, 0.1);
    return {};
}

EffectHandle knife_slash(runtime_t& runtime, const EffectRequest& request) {
    SpawnKnifeSlash(runtime, request.position, request.scale[0], 0xC8643296u);
    return {};
}

// Unlike SpawnKnifeSlash, this spawner takes no colour, so the shade cannot be changed from here.
EffectHandle knife_slash_blue(runtime_t& runtime, const EffectRequest& request) {
    SpawnKnifeSlashBlue(runtime, request.position, request.scale[0]);
    return {};
}

// `count` rings of `key` at P of `size`, ring i `step` i seconds late.
void rings(runtime_t& runtime, const char16_t* key, const float P[3], float size,
           std::uint32_t colour, std::int32_t category, int count, double step, double late) {
    // A ring starts late by getting a negative time. With step 0.05 and late 0.15, ring 2 gets
    // -(0.1 + 0.15) = -0.25. If no billboard comes back, that ring is skipped and the loop goes
    // on. A count of zero spawns nothing.
    for (int i = 0; i < count; ++i) {
        if (CBillboard* const ring = SpawnBillboard(runtime, key, P, 0.4, size, colour, category))
            ring->time = -(step * i + late);
    }
}

// Four pairs of blue and grey rings, two white ones and two knife bursts
// across.
EffectHandle knife_burst_pair(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    // Each call asks for one ring, so step plays no part and the loop supplies the lateness: 0,
    // 0.05, 0.1 and 0.15 s. Looping here rather than inside rings keeps the spawn order blue,
    // grey, blue, grey.
    for (int i = 0; i < 4; ++i) {
        rings(runtime, u"circle_11", p, 3.0f * s, 0x50644BC8u, 5, 1, 0.0, 0.05 * i);
        rings(runtime, u"circle_02", p, 3.0f * s, 0x80808080u, 6, 1, 0.0, 0.05 * i);
    }
    rings(runtime, u"circle_04", p, 4.6f * s, 0x50FFFFFFu, 5, 2, 0.08, 0.0);
    // -1.5707964 is minus half pi, a quarter turn in radians. Neither call depends on i, so both
    // get the same arguments.
    for (int i = 0; i < 2; ++i)
        SpawnKnifeBurst(runtime, p, s, 7.5f * s, -1.5707964f, 0xC8643296u);
    for (const char16_t* key : {u"ef908", u"ef909", u"ef933", u"ef044"})
        PlaySE(runtime, key, 100, 0.0);
    return {};
}

// A blue strike of size 7, whatever the request's scale.
EffectHandle knife_strike_7(runtime_t& runtime, const EffectRequest& request) {
    SpawnKnifeStrike(runtime, request.position, 7.0f, 0.0f, 0xC86464C8u);
    // This strike plays its sound here, whereas knife_strike_at leaves sound out of its own body.
    PlaySE(runtime, u"sb022", 100, 0.0);
    return {};
}

// The body and signature are those of sized_ball, so a change to the argument order there needs
// the same change here.
template <void (*Spawn)(runtime_t&, const float*, float, float, float)>
EffectHandle knife_strike_at(runtime_t& runtime, const EffectRequest& request) {
    Spawn(runtime, request.position, request.scale[0], request.param1(), request.rotation[0]);
    return {};
}

// Three bursts of rings and splashes 0.15 s apart, each with its sounds.
EffectHandle spark_splashes(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    for (int k = 0; k < 3; ++k) {
        // The bursts start at 0, 0.15 and 0.3 s. This offset is added to the spacing inside rings,
        // so the last blue ring of the last burst waits 2 * 0.05 + 0.3 = 0.4 s.
        const double late = 0.15 * k;
        rings(runtime, u"circle_11", p, 2.2f * s, 0x50644BC8u, 5, 3, 0.05, late);
        rings(runtime, u"circle_04", p, 2.6f * s, 0x50FFFFFFu, 5, 2, 0.08, late);
        SpawnSparkSplash(runtime, p, s, late);
    }
    // PlaySE takes its delay as a positive number of seconds, while a billboard waits through a
    // negative time. The same 0.15 * k keeps each set of sounds level with its burst.
    for (int k = 0; k < 3; ++k) {
        for (const char16_t* key : {u"ef909", u"ef933", u"ef044", u"ef703"})
            PlaySE(runtime, key, 100, 0.15 * k);
    }
    return {};
}

EffectHandle ring_blast(runtime_t& runtime, const EffectRequest& request) {
    SpawnRingBlast(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle double_strike(runtime_t& runtime, const EffectRequest& request) {
    SpawnKnifeDoubleStrike(runtime, request.position, request.scale[0]);
    return {};
}

// The double strike with a grey flash and dark streaks drawn in.
EffectHandle double_strike_concentrate(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    SpawnKnifeDoubleStrike(runtime, p, s);
    // The returned billboard is not touched, so the flash gets no late start. At a scale of 2 it
    // has size 8, and the streaks below are given 16.
    SpawnBillboard(runtime, u"circle_04", p, 0.4, s * 4.0f, 0xA0F0F0F0u, 6);
    // The pointer is dropped, so nothing in this function can reach or delete the object
    // afterwards.
    new efEffect::CConcentrate(runtime, p, s * 8.0f, 0.2f, 0xA0000000u, 2, 0.15, 0.005);
    return {};
}

EffectHandle ring_hit(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    // Here the sparks take the full scale and 0.2, where the extras 677 to 679 use 0.7 of the
    // scale and 0.1.
    SpawnHitSparks(runtime, request.position, 0xC8C86432u, 0.2f, s, 1.0, 0.0);
    new efEffect::CSkillHit1(runtime, request.position, s * 0.15f);
    PlaySE(runtime, u"ef044", 100, 0.0);
    PlaySE(runtime, u"ef073", 100, 0.0);
    return {};
}

EffectHandle rotate_blow(runtime_t& runtime, const EffectRequest& request) {
    SpawnRotateBlow(runtime, request.position, request.scale[0]);
    return {};
}

}  // namespace

// Ties each effect number to its function. Numbers that share a function give the same effect for
// the same request, so changing a function changes every number wired to it.
void WireBurstNumbers(effect_case_table_t& table) {
    table.wire(321, spark_ball_plain);
    table.wire(322, spark_ball_medium);
    table.wire(323, spark_ball_large);
    table.wire(468, spark_ball_lightning);
    // The template argument is the element, not the order of the numbers: 612 is element 4,
    // yellow, and 613 is element 3, green.
    table.wire(612, spark_ball_undirected<4>);
    table.wire(613, spark_ball_undirected<3>);
    table.wire(252, spiral_162);
    table.wire(434, spiral_blue);
    for (const std::int32_t n : {199, 305})
        table.wire(n, sized_ball<SpawnSparkBallSmall>);
    for (const std::int32_t n : {200, 306})
        table.wire(n, sized_ball<SpawnSparkBallMedium>);
    for (const std::int32_t n : {201, 307})
        table.wire(n, sized_ball<SpawnSparkBallLarge>);
    // These go to the fixed version, not to sized_ball<SpawnSparkBallLarge>, which would make them
    // follow the request's angle and mirror.
    for (const std::int32_t n : {248, 268, 269, 270})
        table.wire(n, large_ball_fixed);
    table.wire(308, ice_ball_plain);
    table.wire(309, ice_ball_medium);
    table.wire(310, ice_ball_large);
    table.wire(733, ball_blast);
    table.wire(677, smoke_spiral);
    table.wire(678, ice_shards);
    table.wire(679, lightning_burst);
    table.wire(157, knife_slash);
    for (const std::int32_t n : {203, 250, 303})
        table.wire(n, knife_slash_blue);
    table.wire(435, knife_burst_pair);
    table.wire(65, knife_strike_7);
    for (const std::int32_t n : {204, 251, 304})
        table.wire(n, knife_strike_at<SpawnKnifeStrikeBlue>);
    table.wire(724, knife_strike_at<SpawnKnifeStrikeOrange>);
    table.wire(658, spark_splashes);
    table.wire(727, ring_blast);
    for (const std::int32_t n : {159, 243, 376})
        table.wire(n, double_strike);
    // Builds on the same double strike as 159, 243 and 376, so a change to SpawnKnifeDoubleStrike
    // shows in all four.
    table.wire(398, double_strike_concentrate);
    table.wire(185, ring_hit);
    for (const std::int32_t n : {205, 256, 257})
        table.wire(n, rotate_blow);
}

}  // namespace tavrin::effect
