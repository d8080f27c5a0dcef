// The sword spiral and the sword skill bursts: the whirl with its flame
// spiral, the thunder burst, the whirl blow burst and the stone break.

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "base/math/d3dx_math.h"
#include "base/math/math_helpers.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/thunder_ball.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Starts every key at once, without delay; a sound that has to come later needs its own PlaySE
// call.
void play_all(runtime_t& runtime, std::initializer_list<const char16_t*> keys) {
    for (const char16_t* key : keys)
        PlaySE(runtime, key, 100, 0.0);
}

// Two "circle_11" glows of `size` (the second 0.08 s late) and a white
// "circle_04" of `whiteSize`, across `direction` when given.
void glows(runtime_t& runtime, const float P[3], float size, std::uint32_t colour, float whiteSize,
           const float* direction) {
    // A null direction is passed straight on, and only SpawnStoneBreak gives a real one. A refused
    // glow is skipped without affecting the other or the white one.
    for (int i = 0; i < 2; ++i) {
        if (CPrimitive* const glow =
                SpawnGlowPrimitive(runtime, u"circle_11", P, 0.4, size, colour, direction))
            glow->time = -0.08 * i;
    }
    SpawnGlowPrimitive(runtime, u"circle_04", P, 0.4, whiteSize, 0x64FFFFFFu, direction);
}

// The sword bursts' sounds: "ef060", "ef073", "ef704", "ef810" now and
// "ef810" 0.3 s and 0.6 s later.
void whirl_sounds(runtime_t& runtime) {
    // Shared by the sword spiral and the thunder burst. SpawnRotateBlowBurst plays its own set
    // instead, in which "ef810" comes only twice.
    play_all(runtime, {u"ef060", u"ef073", u"ef704", u"ef810"});
    PlaySE(runtime, u"ef810", 100, 0.3);
    PlaySE(runtime, u"ef810", 100, 0.6);
}

}  // namespace

namespace efEffect {

// The puff size is fixed here from the size, so a later change of the radius would not alter it. A
// size of 10 gives a radius of 10 and puffs of 2.
CSwordSkill05::CSwordSkill05(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      radius(size),
      puffSize(0.2f * size) {
    const call_scope_t reported(runtime, this, "CSwordSkill05", position, size);
}

bool CSwordSkill05::Update(double dt) {
    runtime_t& rt = runtime();
    // With the default two turns this is 0.01 / 2 = 0.005 s. More turns shorten the period in
    // proportion, so the number of pairs per turn stays the same; turns must not be 0.
    const double period = 0.01 / turns;
    const std::uint32_t n = EmissionCount(time, dt, period);
    for (std::uint32_t k = 0; k < n; ++k) {
        // The fraction comes from the running count and not from the clock. Pair 50 has f = 0.25,
        // so it lies 0.625 of the radius out at the angle π; pair 100 has f = 0.5 and lies 0.75
        // out after one full turn.
        const float f = static_cast<float>(puffCount * period / duration);
        const float d = (0.5f + 0.5f * f) * radius;
        const float b = turns * kTwoPi * f;
        const float o[3] = {std::sin(b) * d, 0.0f, std::cos(b) * d};
        // Adding and subtracting the same offset gives two arms exactly opposite each other. The
        // offset has no height, so both stay level with the point.
        const float out[3] = {position[0] + o[0], position[1] + o[1], position[2] + o[2]};
        const float in[3] = {position[0] - o[0], position[1] - o[1], position[2] - o[2]};
        SpawnFlameSmoke(rt, out, 0xC8C85032u, 0.5, puffSize, false, 0.0, 5.0f, 5);
        SpawnFlameSmoke(rt, in, 0xC8C85032u, 0.5, puffSize, false, 0.0, 5.0f, 5);
        // Counted inside the loop so that each pair of a long step gets its own place; counted
        // once per update, they would all fall on one spot.
        ++puffCount;
    }
    // Tested after the puffs are made, so the update that reaches the duration still emits its
    // share before the effect ends.
    return time < duration;
}

}  // namespace efEffect

void SpawnSwordSkill05(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnSwordSkill05", position, size);
    const float* const P = position;
    const float S = size;
    glows(runtime, P, 2.0f * S, 0x64C86432u, 4.0f * S, nullptr);
    new efEffect::CRotateAttack(runtime, P, 0xC8C83232u, 0xC8C84132u, 0xC8C83232u, 1.3, S / 3.0f,
                                S);
    new efEffect::CSwordSkill05(runtime, P, S);
    // The rings start at 0, 0.2 and so on up to 1.0 s, so the last one begins as the one-second
    // spiral runs out.
    for (int i = 0; i < 6; ++i) {
        if (CEffectModel* const ring =
                SpawnCylinderModelFade(runtime, P, 0x64969632u, 4.0f * S, 0x64C83232u, 1.0f, 0.5))
            ring->time = -0.2 * i;
    }
    whirl_sounds(runtime);
    play_all(runtime, {u"ef933", u"ef063", u"ef064", u"ef072"});
}

void SpawnThunderSwordBurst(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnThunderSwordBurst", position, size);
    const float* const P = position;
    const float S = size;
    glows(runtime, P, 2.0f * S, 0x646464C8u, 4.0f * S, nullptr);
    new efEffect::CRotateAttack(runtime, P, 0xC83232C8u, 0xC83241C8u, 0xC83232C8u, 1.3, S / 3.0f,
                                S);
    SpawnThunderBall(runtime, P, 1, 1.5, 0.9f * S, 0.7f);
    for (int i = 0; i < 30; ++i) {
        // The run time lies between 0.2 and 0.35 s. The draws of each bolt follow a fixed order:
        // run, g, w, end direction, bend direction, bend length and, for a bolt that was made, its
        // delay.
        const double run = 0.2 + static_cast<double>(0.15f) * draw_u(runtime);
        const float g = (0.1f + 0.1f * draw_u(runtime)) * S;
        const float w = (0.03f + 0.03f * draw_u(runtime)) * S;
        float D[3];
        random_direction(runtime, D);
        const float reach = 2.0f * S;
        const float E[3] = {P[0] + reach * D[0], P[1] + reach * D[1], P[2] + reach * D[2]};
        float n[3];
        random_direction(runtime, n);
        // Runs from S / 3 at a draw of 0 down to S / 4 at 1, so from 4 to 3 for S = 12.
        const float m = S / 3.0f + draw_u(runtime) * (S / 4.0f - S / 3.0f);
        // The middle point is halfway to the end, which is S from the point, pushed off by m in a
        // random direction. This is what bends the bolt away from a straight line.
        const float B[3] = {(P[0] + E[0]) / 2.0f + n[0] * m, (P[1] + E[1]) / 2.0f + n[1] * m,
                            (P[2] + E[2]) / 2.0f + n[2] * m};
        // A segment length of exactly 0 takes the path length × w / 10
        // (0 too for a size of 0: the bolt has no width and no jitter).
        CLightningRun* const bolt =
            SpawnLightningRun(runtime, u"thunder_00", P, B, E, w, g, 20, 0.4f, run);
        // A refused bolt also skips its delay draw, so every random value after it moves up by
        // one.
        if (bolt == nullptr)
            continue;
        bolt->depth_test = 0;
        bolt->time = -0.8 * RandomUnit(runtime.random);
    }
    whirl_sounds(runtime);
    play_all(runtime, {u"ef933", u"ef153", u"ef930b"});
}

void SpawnRotateBlowBurst(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnRotateBlowBurst", position, size);
    const float* const P = position;
    const float S = size;
    glows(runtime, P, 3.75f * S, 0x64C86432u, 7.5f * S, nullptr);
    new efEffect::CRotateBlow(runtime, P, false, 0.9, S / 3.0f, S);
    for (int i = 0; i < 40; ++i) {
        const float b = draw_u(runtime) * kTwoPi;
        // Gives a distance between S / 2 and S: for S = 10, a draw of 0.4 puts the streak 8 units
        // out.
        const float d = S - draw_u(runtime) * S / 2.0f;
        const float Q[3] = {P[0] + std::cos(b) * d, P[1], P[2] + std::sin(b) * d};
        CPrimitive* const streak = register_with(
            u"ball_03", new CPrimitive(runtime, record(Q, 0.03f * S, 0.25f * S, 0xC8C83232u), 5, 0,
                                       kUpAxis, 0.5));
        if (streak == nullptr)
            continue;
        // The width keeps its start value and only the length doubles, from 0.25 S to 0.5 S, while
        // the streak climbs 6 S.
        set_track<2>(streak->size_track, TrackLerp2, curve_t(CurveLinear), {0.03f * S, 0.5f * S});
        set_track<3>(streak->position_track, TrackLerp3, curve_t(CurveLinear),
                     {Q[0], Q[1] + 6.0f * S, Q[2]});
        set_envelope(streak->alpha_track, 0.2f, 0.7f);
        streak->depth_test = 0;
        streak->mode = 1;
        streak->face_camera = 1;
        // With a lifetime of 0.5 s and a delay of up to 0.8 s, the last streak is gone within 1.3
        // s of the call.
        streak->time = -0.8 * RandomUnit(runtime.random);
    }
    for (int i = 0; i < 40; ++i) {
        const double lifetime = 0.3 + 0.15 * RandomUnit(runtime.random);
        // The halving leaves a width of 0.01 to 0.03 S and, on the next line, a height of 0.4 to
        // 0.8 S, so the tongues are tall and thin.
        const float w = (0.02f + 0.04f * draw_u(runtime)) * S / 2.0f;
        const float h = (0.8f + 0.8f * draw_u(runtime)) * S / 2.0f;
        const float b = draw_u(runtime) * kTwoPi;
        const float d = 1.4f * S - 0.7f * S * draw_u(runtime);
        const float Q[3] = {P[0] + std::cos(b) * d, P[1], P[2] + std::sin(b) * d};
        // The alpha lies between 0.6 and 1 and is rounded to a byte: a draw of 0.5 gives x = 0.8
        // and 204. The clamp keeps the value inside the eight bits it has in the colour.
        const float x = 0.6f + 0.4f * draw_u(runtime);
        const std::uint32_t alpha =
            x >= 1.0f ? 255u : (x <= 0.0f ? 0u : static_cast<std::uint32_t>(255.0f * x + 0.5f));
        CPrimitive* const tongue = register_with(
            u"effect06", new CPrimitive(runtime, record(Q, w, h, with_alpha(0xC85032u, alpha)), 5,
                                        0, kUpAxis, lifetime));
        if (tongue == nullptr)
            continue;
        // Between 3 S and 4.5 S, drawn only for a tongue that registered, so a refused one changes
        // the random values of those that follow.
        const float rise = (3.0f + 1.5f * draw_u(runtime)) * S;
        set_track<3>(tongue->position_track, TrackLerp3, curve_t(CurveLinear),
                     {Q[0], Q[1] + rise, Q[2]});
        set_envelope(tongue->alpha_track, 0.2f, 0.8f);
        tongue->mode = 1;
        tongue->face_camera = 1;
        tongue->time = -0.8 * RandomUnit(runtime.random);
    }
    play_all(runtime, {u"ef909", u"ef933", u"ef044", u"ef703", u"ef061", u"ef810"});
    PlaySE(runtime, u"ef810", 100, 0.3);
    play_all(runtime, {u"ef931", u"ef077"});
}

void SpawnStoneBreak(runtime_t& runtime, const float position[3], float size, float angle) {
    const call_scope_t reported(runtime, "SpawnStoneBreak", position, size, angle);
    const float* const P = position;
    const float S = size;
    // A horizontal direction of length 1, so distances multiplied by it stay true. An angle of 0
    // gives +z.
    const float D[3] = {std::sin(angle), 0.0f, std::cos(angle)};
    float axis[3];
    float turn = 0.0f;
    // Finds the turn that carries the up axis onto D, so that a flat ring round the up axis
    // becomes a ring facing along D. D has no height and is never parallel to the up axis, so the
    // rotation axis is always defined.
    AxisAngleBetween(kUpAxis, D, axis, &turn);
    const D3DXVECTOR3 about(axis[0], axis[1], axis[2]);
    D3DXMATRIX M;
    D3DXMatrixRotationAxis(&M, &about, turn);

    // The first twelve fragments start on a ring of radius 0.6 S round the point and are 0.02 to
    // 0.05 S in size.
    for (int i = 0; i < 12; ++i) {
        const float z = (0.05f - 0.03f * draw_u(runtime)) * S;
        const double lifetime = 0.4 + 0.1 * RandomUnit(runtime.random);
        const float b = draw_u(runtime) * kTwoPi;
        const D3DXVECTOR3 ring(0.6f * S * std::cos(b), 0.0f, 0.6f * S * std::sin(b));
        D3DXVECTOR3 V;
        // The matrix is a pure rotation about the origin, so the ring keeps its radius; the point
        // is added only afterwards. Turning a position that already held the point would swing the
        // ring round the world's origin.
        D3DXVec3TransformCoord(&V, &ring, &M);
        const float rotation = draw_u(runtime) * kTwoPi;
        const float at[3] = {P[0] + V.x, P[1] + V.y, P[2] + V.z};
        // The reach is drawn only for a fragment that registered.
        CBillboard* const stone = register_with(
            u"stone_01",
            new CBillboard(runtime, record(at, z, z, 0xC8F08C46u, rotation), 5, lifetime));
        if (stone == nullptr)
            continue;
        stone->depth_test = 0;
        // Between 1.2 S and 2.4 S. All twelve fly parallel to D, so the ring moves forward without
        // widening.
        const float reach = (1.2f + 1.2f * draw_u(runtime)) * S;
        set_track<3>(stone->position_track, TrackLerp3, curve_t(CurveRoot2),
                     {at[0] + reach * D[0], at[1] + reach * D[1], at[2] + reach * D[2]});
        set_envelope(stone->alpha_track, 0.1f, 0.7f);
        stone->time = -0.2 * RandomUnit(runtime.random);
    }
    // The second twelve start on the point itself and are larger, 0.07 to 0.2 S. They spread
    // sideways and up or down instead of flying forward.
    for (int i = 0; i < 12; ++i) {
        const float z = (0.07f + 0.13f * draw_u(runtime)) * S;
        const double lifetime = 0.4 + 0.1 * RandomUnit(runtime.random);
        const float rotation = draw_u(runtime) * kTwoPi;
        CBillboard* const stone = register_with(
            u"stone_01",
            new CBillboard(runtime, record(P, z, z, 0xC8F08C46u, rotation), 5, lifetime));
        if (stone == nullptr)
            continue;
        stone->depth_test = 0;
        // A fan in the world's x-y plane.
        const float b = draw_u(runtime) * kTwoPi;
        // Between 0.8 S and 1.2 S. An angle b of 0 sends the fragment straight up and π/2 along
        // +x, while z keeps its start value.
        const float reach = (0.8f + 0.4f * draw_u(runtime)) * S;
        set_track<3>(stone->position_track, TrackLerp3, curve_t(CurveRoot2),
                     {P[0] + reach * std::sin(b), P[1] + reach * std::cos(b), P[2]});
        set_envelope(stone->alpha_track, 0.1f, 0.7f);
        stone->time = -0.2 * RandomUnit(runtime.random);
    }
    // The only call with a direction, which sets the glows across the line of the blow.
    glows(runtime, P, 2.0f * S, 0x64C86432u, 4.0f * S, D);
    SpawnSparkStreakBurst(runtime, P, S, 0u);
    new efEffect::CHitThrust2(runtime, P, D, 0, 0.5f * S);
    // All nine sounds start with the call, whereas the fragments are held back by up to 0.2 s.
    play_all(runtime, {u"ef703", u"ef095", u"ef704", u"ef933", u"ef061", u"ef806", u"ef060",
                       u"ef073", u"ef803"});
}

}  // namespace tavrin::effect
