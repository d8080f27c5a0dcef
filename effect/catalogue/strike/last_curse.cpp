// The last curse: gathering motes, a swelling orb and rising streaks, then
// contracting rings, a burst and a fade to black, on a doubled clock.

#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/gathering.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/strike/strike.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_fade.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// These times are on the effect's own clock, which Update advances by twice the step: the burst at
// 4.5 comes after 2.25 of ordinary time and the end at 6.5 after 3.25.
constexpr double kGatherEnd = 3.0;
constexpr double kMotePeriod = 0.03;
constexpr double kStreakPeriod = 0.3;
constexpr double kOrbMark = 0.5;
constexpr double kStageMark = 1.0;
constexpr double kSecondSoundMark = 2.0;
constexpr double kRingMarks[3] = {3.8, 3.9, 4.0};
constexpr double kBurstMark = 4.5;
constexpr double kFadeMark = 5.5;
constexpr double kEnd = 6.5;
// Both have the same RGB and differ in alpha: C8 for the motes, streaks and one burst billboard,
// FF for the orbs, rings and the other burst pieces.
constexpr std::uint32_t kDark = 0xC8141450u;
constexpr std::uint32_t kDeep = 0xFF141450u;

}  // namespace

namespace efEffect {

// Stores the centre and size and spawns nothing; the pieces come from Update as the marks are
// crossed.
CLastCurse::CLastCurse(runtime_t& runtime, const float centre[3], float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1), centre{centre[0], centre[1], centre[2]}, size(size) {
    const call_scope_t reported(runtime, this, "CLastCurse", centre, size);
}

bool CLastCurse::Update(double dt) {
    // Adds the step a second time, which doubles the clock. The step therefore counts as 2 dt
    // below, and `from` is where it began. This effect's time alone is touched, so the pieces it
    // spawns are not sped up by it.
    time += dt;
    const double step = 2.0 * dt;
    const double from = time - step;
    // Judged by the start of the step, so a step that begins before 3.0 and ends after it still
    // gathers for its whole length.
    if (from < kGatherEnd) {
        motes(from);
        if (stage == 0) {
            if (PassedMark(kOrbMark))
                SpawnGatherOrbs(runtime(), centre, size, kDeep);
            // Comes after the orb test and before the streaks: a step crossing both marks still
            // spawns the orbs, and the streaks begin in the very step that reaches 1.0.
            if (PassedMark(kStageMark))
                stage = 1;
        }
        if (stage == 1)
            streaks(from);
        if (PassedMark(kStageMark) || PassedMark(kSecondSoundMark))
            PlaySE(runtime(), u"ef104", 100, 0.0);
    }
    // Mended: only the first of these marks crossed in a step fired, and
    // none while the step began in the gathering: a long step lost rings,
    // the burst or the fade. Every mark crossed fires, in order.
    for (const double mark : kRingMarks) {
        if (PassedMark(mark))
            SpawnGatherRing(runtime(), centre, size, kDeep, 0x00141450u);
    }
    if (PassedMark(kBurstMark))
        burst();
    if (PassedMark(kFadeMark))
        SpawnScreenFade(runtime(), 0xFF000000u, 1.5, 0.333, 0.666);
    return time < kEnd;
}

// Spawns motes at random points on a shell around the centre, 10 to 15 sizes away. The period of
// 0.03 is on the doubled clock, so in ordinary time they come every 0.015.
void CLastCurse::motes(double from) {
    runtime_t& rt = runtime();
    // The step passed is time − from, the doubled one; passing dt would halve the number of motes.
    const std::uint32_t n = EmissionCount(time, time - from, kMotePeriod);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double life = 0.8 + 0.2 * draw_U(rt);
        const float side = (1.8f + 1.8f * draw_u(rt)) * size;
        const float elevation = draw_u(rt) * kTwoPi;
        const float azimuth = draw_u(rt) * kTwoPi;
        float d[3];
        DirectionFromAngles(elevation, azimuth, d);
        const float reach = 10.0f + 5.0f * draw_u(rt);
        const float at[3] = {centre[0] + d[0] * reach * size, centre[1] + d[1] * reach * size,
                             centre[2] + d[2] * reach * size};
        SpawnGatherMote(rt, centre, at, side, kDark, life);
    }
}

void CLastCurse::streaks(double from) {
    runtime_t& rt = runtime();
    // Streaks widen as the gathering goes on: with size 1 the base width is 2.5 at time 1 and
    // about 3.33 at time 3. Stage 1 starts at 1.0, so the time term is not negative.
    const auto k = static_cast<float>(((time - 1.0) / 6.0 + size) * 2.5);
    // Two streaks for each emission; the index j goes along with each, counting from 0 in every
    // step.
    const std::uint32_t n = 2u * EmissionCount(time, time - from, kStreakPeriod);
    const float foot[3] = {centre[0], centre[1] - 2.0f * size, centre[2]};
    for (std::uint32_t j = 0; j < n; ++j) {
        const float w = (0.9f + 0.2f * draw_u(rt)) * k;
        const double life = 1.0 + 0.3 * draw_U(rt);
        SpawnGatherStreak(rt, foot, w, life, kDark, j);
    }
}

// Sets off the climax in one go, with every piece scaled by the size. The explosion sits 5 sizes
// above the centre; the billboards are on it.
void CLastCurse::burst() {
    runtime_t& rt = runtime();
    const float s = size;
    SpawnGatherBurst(rt, centre, s, kDeep, 2.0, 0.0);
    SpawnBillboardRoot4(rt, u"circle_17", centre, 0.6, 60.0f * s, kDark, 2);
    SpawnBillboardRoot4(rt, u"ring00", centre, 2.0, 50.0f * s, 0x64000000u, 2);
    const float raised[3] = {centre[0], centre[1] + 5.0f * s, centre[2]};
    new CExplode(rt, raised, 10.0f * s, 0.0f, 40.0f * s, 0, kDeep, 1, 1, 3.0);
    for (const char16_t* key : {u"ef929", u"ef078", u"ef079"})
        PlaySE(rt, key, 100, 0.0);
}

}  // namespace efEffect

// Converts the caller's scale to the effect's size, a tenth of it, so scale 10 starts the motes 10
// to 15 units away. The ef104 played here is heard again when Update crosses 1.0 and 2.0.
efEffect::CLastCurse* SpawnLastCurse(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnLastCurse", position, scale);
    auto* const curse = new efEffect::CLastCurse(runtime, position, scale / 10.0f);
    PlaySE(runtime, u"ef075", 100, 0.0);
    PlaySE(runtime, u"ef104", 100, 0.0);
    return curse;
}

}  // namespace tavrin::effect
