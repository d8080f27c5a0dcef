// The world end: gathering motes, a swelling orb and rising streaks, then
// contracting rings, a burst of flat flashes and orbs and a screen fade, on
// a doubled clock.

#include "effect/catalogue/finisher/finisher.h"
#include "effect/catalogue/finisher/finisher_draws.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/gathering.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_fade.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;
using finisher::rnd;
using finisher::unit;

namespace {

// These marks are on the doubled clock, so kEnd = 6.5 is reached after 3.25 s of summed dt.
constexpr double kGatherEnd = 3.0;
constexpr double kMotePeriod = 0.03;
constexpr double kStreakPeriod = 0.3;
constexpr double kOrbMark = 0.5;
constexpr double kStageMark = 1.0;
constexpr double kSecondSoundMark = 2.0;
constexpr double kRingMarks[3] = {3.8, 4.0, 4.2};
constexpr double kBurstMark = 4.5;
constexpr double kFadeMark = 5.5;
constexpr double kEnd = 6.5;

}  // namespace

namespace efEffect {

CWorldEnd::CWorldEnd(runtime_t& runtime, const float position[3], std::uint32_t glowColour,
                     std::uint32_t fadeColour, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      centre{position[0], position[1], position[2]},
      size(size),
      glow(glowColour),
      fade(fadeColour) {
    const call_scope_t reported(runtime, this, "CWorldEnd", position, glowColour, fadeColour, size);
    PlaySE(runtime, u"ef075", 100, 0.0);
    PlaySE(runtime, u"ef104", 100, 0.0);
}

bool CWorldEnd::Update(double dt) {
    // Time has already moved by dt when Update is entered; adding it again doubles the clock. With
    // dt = 0.02 the step is 0.04. This must come before the emission counts and mark tests, which
    // work on the doubled step.
    time += dt;
    const double step = 2.0 * dt;
    const double from = time - step;
    bool marked = false;
    // Judged by the beginning of the step, so the step that crosses 3.0 still emits its motes and
    // streaks.
    if (from < kGatherEnd) {
        motes(EmissionCount(time, step, kMotePeriod));
        if (stage == 0) {
            if (PassedMark(kOrbMark))
                SpawnGatherOrbs(runtime(), centre, size, with_alpha(glow, 0xFF));
            // Tested after the orb mark, so a long step that crosses both 0.5 and 1.0 still makes
            // the orbs before leaving stage 0. The stage 1 test is a separate if, and streaks can
            // start in that same step.
            if (PassedMark(kStageMark))
                stage = 1;
        }
        if (stage == 1)
            streaks(2u * EmissionCount(time, step, kStreakPeriod), time);
        // One sound even when a single step crosses both marks.
        if (PassedMark(kStageMark) || PassedMark(kSecondSoundMark))
            PlaySE(runtime(), u"ef104", 100, 0.0);
        marked = true;
    }
    // Mended: only the first of these marks crossed in a step fired, and
    // none while the step began in the gathering, so a long step lost a
    // ring, the burst or the fade. Every mark crossed fires, in order.
    for (const double mark : kRingMarks) {
        if (PassedMark(mark)) {
            SpawnGatherRing(runtime(), centre, size, with_alpha(glow, 0xFF),
                            with_alpha(glow, 0x00));
            marked = true;
        }
    }
    if (PassedMark(kBurstMark)) {
        burst();
        marked = true;
    }
    if (PassedMark(kFadeMark)) {
        SpawnScreenFade(runtime(), with_alpha(fade, 0xFF), 1.5, 0.333, 0.666);
        marked = true;
    }
    // A step that fired a mark keeps the effect alive even if it ran past 6.5; the effect then
    // ends on a later step that fires nothing.
    return marked || time < kEnd;
}

void CWorldEnd::motes(std::uint32_t count) {
    runtime_t& rt = runtime();
    const float s = size;
    for (std::uint32_t i = 0; i < count; ++i) {
        float d[3];
        finisher::random_direction(rt, d);
        // Motes start 10 to 15 units from the centre, times the size, in a random direction; the
        // centre is passed along with the starting point.
        const float reach = rnd(rt, 10.0f, 15.0f);
        const float at[3] = {centre[0] + d[0] * reach * s, centre[1] + d[1] * reach * s,
                             centre[2] + d[2] * reach * s};
        const double life = unit(rt, 0.8, 1.0);
        const float h = rnd(rt, 1.8f, 3.6f) * s;
        SpawnGatherMote(rt, centre, at, h, with_alpha(glow, 0xC8), life);
    }
}

void CWorldEnd::streaks(std::uint32_t count, double now) {
    runtime_t& rt = runtime();
    // The width grows with the clock, and the growth is added to the size, not multiplied by it.
    // For size 1, k is 2.5 at now = 1 and about 3.33 at now = 3.
    const auto k = static_cast<float>(((now - 1.0) / 6.0 + size) * 2.5);
    const float foot[3] = {centre[0], centre[1] - 2.0f * size, centre[2]};
    for (std::uint32_t j = 0; j < count; ++j) {
        const float w = rnd(rt, 0.9f, 1.1f) * k;
        const double life = unit(rt, 1.0, 1.3);
        // The index j restarts at 0 on each call. Update passes twice the emission count, so an
        // even and an odd index come for each emission.
        SpawnGatherStreak(rt, foot, w, life, with_alpha(glow, 0xC8), j);
    }
}

void CWorldEnd::burst() {
    runtime_t& rt = runtime();
    const float s = size;
    const std::uint32_t bright = with_alpha(glow, 0xFF);
    SpawnGatherBurst(rt, centre, s, bright, 1.0, 1.0);
    // The ball starts at zero size and grows to 30 times s. It is held back by 0.1 s, and if it
    // cannot be registered the rest of the burst still follows.
    if (CBillboard* const b = register_with(
            u"ball_03", new CBillboard(rt, record(centre, 0.0f, 0.0f, bright), 2, 1.0))) {
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {30.0f * s, 30.0f * s});
        b->depth_test = 0;
        b->time = -0.1;
    }
    SpawnBillboardRoot4(rt, u"circle_17", centre, 0.6, 60.0f * s, with_alpha(glow, 0xC8), 2);
    // The one part of the burst that takes the fade colour; the others use the glow.
    SpawnBillboardRoot4(rt, u"ring00", centre, 2.0, 50.0f * s, with_alpha(fade, 0x64), 2);
    PlaySE(rt, u"ef933", 100, 0.1);
}

}  // namespace efEffect

}  // namespace tavrin::effect
