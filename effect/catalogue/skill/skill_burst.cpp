// The skill flash lines and the bursts composed around them.

#include <cfloat>
#include <cmath>

#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/skill/skill.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Throws the flash lines and sparks of a skill. CDuradSkill1 is a timed emitter: each Update asks
// EmissionCount how many lines are due, builds them through flat_billboard and ends by returning
// false once its line counter passes kLastLine. The free functions layer one-shot pieces round
// such an emitter. SpawnSkillBurstShort and SpawnSkillBurstLong settle the size and line length
// and pass them to SpawnSkillBurst, which creates the emitter last and hands it back. Pieces are
// staggered by negative start times, and random values come from the runtime's generator, so the
// order of draws matters.
constexpr double kLinePeriod = 0.04;
constexpr std::int32_t kLastLine = 2;

// A billboard in category 5, depth test off, or null.
CBillboard* flat_billboard(runtime_t& rt, const char16_t* key, const BillboardParam& param,
                           double life) {
    CBillboard* const made = register_with(key, new CBillboard(rt, param, 5, life));
    if (made != nullptr)
        made->depth_test = 0;
    return made;
}

}  // namespace

namespace efEffect {

CDuradSkill1::CDuradSkill1(runtime_t& runtime, const float position[3], std::uint32_t colour,
                           float rotation, float length)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      length(length),
      colour(colour),
      rotation(rotation) {
    const call_scope_t reported(runtime, this, "CDuradSkill1", position, colour, rotation, length);
}

bool CDuradSkill1::Update(double dt) {
    runtime_t& rt = runtime();
    const std::uint32_t n = EmissionCount(time, dt, kLinePeriod);
    for (std::uint32_t j = 0; j < n; ++j) {
        if (CBillboard* const line = flat_billboard(
                rt, u"ball_03", record(position, 0.0f, 3.0f, colour, rotation), 0.2)) {
            // The line starts 0 wide and 3 high and heads for length by 0, so it stretches out
            // while it thins away.
            set_track<2>(line->size_track, TrackLerp2, curve_t(CurveLinear), {length, 0.0f});
            set_envelope(line->alpha_track, 0.1f, 0.7f);
        }
        // Counts a line even when its billboard did not register, so the effect still ends.
        // Counting from 0, the third line makes this 3 > 2 and ends it; if a long step owes five
        // lines, the last two are dropped.
        if (++lines > kLastLine)
            return false;
    }
    return true;
}

}  // namespace efEffect

void SpawnSkillSlash(runtime_t& runtime, const float position[3], float rotation) {
    // Named, so it lasts to the closing brace and spans the spawns below; an unnamed temporary
    // would be gone at the semicolon.
    const call_scope_t reported(runtime, "SpawnSkillSlash", position, rotation);
    SpawnSlashHitBlueSparks(runtime, position, 6.0f, 0.0f);
    SpawnImpactRings(runtime, position, 0xC85A5AE6u, 6.0f, 2, 1.0f, 0.0);
    for (int i = 0; i < 2; ++i) {
        CBillboard* const flash =
            flat_billboard(runtime, u"hit1", record(position, 0.0f, 0.0f, 0xA06464C8u), 0.2);
        if (flash == nullptr)
            continue;
        set_track<2>(flash->size_track, TrackLerp2, curve_t(CurveRoot2), {12.0f, 12.0f});
        set_envelope(flash->alpha_track, 0.0f, 0.7f);
        // The second flash starts 0.05 s behind the first. Subtracting from 0.0 keeps the first at
        // plus zero, where -0.05 * i would give minus zero.
        flash->time = 0.0 - 0.05 * i;
    }
    SpawnSparkFountain(runtime, position, 0xC8C86432u, 6.0f, 0.0);
    new efEffect::CDuradSkill1(runtime, position, 0x786464C8u, rotation, 70.0f);
}

efEffect::CDuradSkill1* SpawnSkillBurst(runtime_t& runtime, const float position[3], bool lightning,
                                        float size, float length, float rotation) {
    const call_scope_t reported(runtime, "SpawnSkillBurst", position, lightning, size, length,
                                rotation);
    const float s = size;
    SpawnSparkFountain(runtime, position, lightning ? 0xC8969632u : 0xC8C86432u, s, 0.0);
    if (lightning) {
        SpawnSparkBall(runtime, position, s / 2.0f, FLT_MAX, FLT_MAX, true, 3.0f, s, true, 4, 0.0);
    } else {
        for (int i = 0; i < 3; ++i) {
            if (CBillboard* const ring =
                    SpawnBillboard(runtime, u"circle_30", position, 0.3, 1.5f * s, 0x64C86496u, 5))
                ring->time = 0.0 - 0.05 * i;
        }
        SpawnHitSparksN(runtime, position, 0xC8C85032u, s, 16, 1.0f, 1.0, 0.0);
        SpawnHitFlash(runtime, 0xC8DC4669u, 2.0f, 0, 0.0, position, 0x78DC4669u, s, 0.0f);
        SpawnBallStreaks(runtime, position, 0x8CC86496u, 0.3f, 1.1f * s, 6, 0.6, 0.0);
        SpawnHitSparksN(runtime, position, 0xF0C83232u, 1.2f * s, 12, 0.5f, 0.8, 0.0);
        SpawnImpactRings(runtime, position, 0xC8C86432u, s, 2, 1.0f, 0.0);
    }
    const std::uint32_t sparkColour = lightning ? 0xC8969632u : 0xC8C85032u;
    for (int i = 0; i < 32; ++i) {
        float d[3];
        RandomDirection(d, runtime.random);
        // The square root pushes sparks outwards. With s = 6 and a draw of 0.25, r is 0.5 * 6 *
        // 0.8 = 2.4, so the spark travels from 1.2 to 2.16 along d.
        const float r = std::sqrt(draw_u(runtime)) * s * 0.8f;
        const float b = 0.15f + 1.05f * draw_u(runtime);
        const float near = 0.5f * r;
        const float far = 0.9f * r;
        const float from[3] = {position[0] + near * d[0], position[1] + near * d[1],
                               position[2] + near * d[2]};
        CBillboard* const spark =
            flat_billboard(runtime, u"ball_02", record(from, b / 2.0f, b / 2.0f, sparkColour), 0.4);
        // Drawn before the null test, so a spark that fails to register uses as many random values
        // as one that succeeds.
        const double start = RandomRealRange(0.0, -0.2, runtime.random);
        if (spark == nullptr)
            continue;
        set_track<3>(
            spark->position_track, TrackLerp3, curve_t(CurveLinear),
            {position[0] + far * d[0], position[1] + far * d[1], position[2] + far * d[2]});
        set_track<2>(spark->size_track, TrackLerp2, curve_t(CurveRoot2), {b, b});
        set_envelope(spark->alpha_track, 0.1f, 0.7f);
        spark->time = start;
    }
    return new efEffect::CDuradSkill1(runtime, position, lightning ? 0x78969632u : 0x78C85032u,
                                      rotation, length);
}

void SpawnSkillBurstShort(runtime_t& runtime, const float position[3], bool lightning, float size) {
    const call_scope_t reported(runtime, "SpawnSkillBurstShort", position, lightning, size);
    // SpawnSkillBurst has no default of its own, so a size of exactly 0 is turned into 6 here.
    SpawnSkillBurst(runtime, position, lightning, size == 0.0f ? 6.0f : size, 40.0f, -0.1f);
}

void SpawnSkillBurstLong(runtime_t& runtime, const float position[3], bool lightning, float size) {
    const call_scope_t reported(runtime, "SpawnSkillBurstLong", position, lightning, size);
    const float s = size == 0.0f ? 12.0f : size;
    for (int i = 0; i < 24; ++i) {
        // The factors come to between 0.84 and about 1.37 times s; at the default 12 a streak is
        // roughly 10 to 16.4 long, and its width below is 0.2 to 2 per cent of that.
        const float length = (1.6f + 0.99999988f * draw_u(runtime)) * 1.5f * 0.35f * s;
        const float width = (0.002f + 0.018f * draw_u(runtime)) * length;
        const float turn = kTwoPi * draw_w(runtime);
        // The remainder is 0 to 79, so alpha runs from 160 to 239 and stays within a byte.
        const std::uint32_t alpha = 160u + XorShift128Next(runtime.random) % 80u;
        const double life = 0.4 + 0.1 * draw_U(runtime);
        const float drift = 2.7f + 0.5f * draw_u(runtime);
        CBillboard* const streak = SpawnSparkBallBillboard(
            runtime, position, with_alpha(0xFFFFFFu, alpha), life, length, width, turn, drift);
        const double start = 0.0 - 0.2 * draw_U(runtime);
        if (streak != nullptr)
            streak->time = start;
    }
    for (int i = 0; i < 2; ++i) {
        if (CBillboard* const ring = SpawnBillboard(runtime, u"circle_11", position, 0.4, 2.0f * s,
                                                    lightning ? 0x64969632u : 0x64C85032u, 5))
            ring->time = 0.0 - 0.05 * i;
    }
    SpawnBillboard(runtime, u"circle_04", position, 0.4, 4.0f * s, 0x64FFFFFFu, 5);
    PlaySE(runtime, u"ef061", 100, 0.0);
    PlaySE(runtime, u"sb006", 100, 0.0);
    // Passes the settled s and not size, since a caller's 0 has to reach the burst as 12.
    SpawnSkillBurst(runtime, position, lightning, s, 80.0f, -0.1f);
}

}  // namespace tavrin::effect
