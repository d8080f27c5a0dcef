// The fatal hit: a coloured impact flash with an X of light streaks that
// pulses three times.

#include <cstdint>

#include "effect/catalogue/eruption/eruption.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Both values are in seconds. The pulse period paces the streaks in Update, while the lateness
// separates the paired flashes of the spawn, so the two can be tuned apart.
constexpr double kPulsePeriod = 0.04;
constexpr double kFlashLate = 0.05;

}  // namespace

namespace efEffect {

CFatalHit::CFatalHit(runtime_t& runtime) : CEffect(runtime, 16, 1, 1, 0.0, 1) {
    const call_scope_t reported(runtime, this, "CFatalHit");
}

// The pulse count lives in a field, so it carries over from one step to the next. A long step that
// crosses five ticks still stops at the third pulse, and the false returned there ends the effect.
bool CFatalHit::Update(double dt) {
    runtime_t& rt = runtime();
    const std::uint32_t ticks = EmissionCount(time, dt, kPulsePeriod);
    for (std::uint32_t n = 0; n < ticks; ++n) {
        for (int i = 0; i < 2; ++i) {
            // The two streaks lie a quarter turn apart, which makes the X. With the spawn's offset
            // of -0.1 they sit at about 0.685 and 2.256 radians, slightly off the true diagonals.
            const float rotation = static_cast<float>(i) * kHalfPi + kQuarterPi + angle_offset;
            // The streak starts with no length and a width of length / 20. At scale 1 the spawn
            // gives length 6, so it runs from 0 by 0.3 to 6 by 0.
            CBillboard* const streak = register_with(
                u"ball_03",
                new CBillboard(
                    rt, record(position, 0.0f, length / 20.0f * width_factor, colour, rotation), 5,
                    0.2));
            if (streak == nullptr)
                continue;
            set_track<2>(streak->size_track, TrackLerp2, curve_t(CurveLinear), {length, 0.0f});
            set_envelope(streak->alpha_track, 0.1f, 0.7f);
            streak->depth_test = 0;
        }
        // Counted once per tick even when a streak was refused, so refusals cannot prolong the
        // effect.
        ++pulses;
        if (pulses >= kPulses)
            return false;
    }
    return true;
}

}  // namespace efEffect

// The returned hit has already registered itself and ends at its third pulse, so a caller should
// not hold the pointer beyond that.
efEffect::CFatalHit* SpawnFatalHit(runtime_t& runtime, const float position[3],
                                   std::uint32_t colour, float scale, std::uint32_t sparkColour) {
    const call_scope_t reported(runtime, "SpawnFatalHit", position, colour, scale, sparkColour);
    const float s = 0.8f * scale;
    for (int i = 0; i < 2; ++i) {
        // A negative time holds a piece back: the first pair starts at 0, the second at -0.05.
        const double late = kFlashLate * i;
        if (CBillboard* const flash =
                SpawnBillboard(runtime, u"ball_03", position, 0.4, 2.0f * s, 0x78F0F0F0u, 6))
            flash->time = -late;
        if (CBillboard* const ring = SpawnBillboard(runtime, u"circle_11", position, 0.4, 2.0f * s,
                                                    half_alpha(colour), 5))
            ring->time = -late;
    }
    // The division comes first and truncates. Alpha 200 gives q 40, hence 160 for the flashes and
    // 120 for the streaks; an alpha below 5 gives 0 for both.
    const std::uint32_t q = (colour >> 24) / 5u;
    for (int j = 0; j < 2; ++j) {
        CBillboard* const flash = register_with(
            u"hit1",
            new CBillboard(runtime, record(position, 0.0f, 0.0f, with_alpha(colour, 4u * q)), 5,
                           0.2));
        if (flash == nullptr)
            continue;
        set_track<2>(flash->size_track, TrackLerp2, curve_t(CurveRoot2), {2.0f * s, 2.0f * s});
        set_envelope(flash->alpha_track, 0.0f, 0.7f);
        flash->depth_test = 0;
        flash->time = -(kFlashLate * j);
    }
    SpawnHitSparks(runtime, position, sparkColour, 0.1f, 1.5f * s, 1.0, 0.0);
    auto* const hit = new efEffect::CFatalHit(runtime);
    for (int k = 0; k < 3; ++k)
        hit->position[k] = position[k];
    hit->length = 7.5f * s;
    hit->colour = with_alpha(colour, 3u * q);
    hit->angle_offset = -0.1f;
    hit->width_factor = 1.0f;
    hit->pulses = 0;
    PlaySE(runtime, u"sb021", 100, 0.0);
    PlaySE(runtime, u"sb023", 100, 0.0);
    return hit;
}

}  // namespace tavrin::effect
