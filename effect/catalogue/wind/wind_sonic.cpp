// The wind sonic: a shrinking whirl, a hit, cylinder rings and, in the
// spin form, rings spinning in random planes.

#include <cmath>

#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/wind/wind.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr std::uint32_t kWhirlGusts = 24;
constexpr double kRingPeriod = 0.2;
constexpr double kSpinPeriod = 0.03;
constexpr std::uint32_t kEndPhase = 3;

}  // namespace

namespace efEffect {

// The delay becomes a negative start time, so Update does not reach the hit until delay + duration
// has passed. The sounds do not follow that clock and get the delay added to their own.
CWindSonic::CWindSonic(runtime_t& runtime, const float position[3], float size, std::uint8_t flags,
                       float alpha, double delay)
    : CEffect(runtime, 16, 1, 1, 0.0 - delay, 1),
      position{position[0], position[1], position[2]},
      size(size),
      // Mended: an alpha outside 0..1 (or NaN) wrapped the byte; it is held
      // to 0..255.
      alphaByte(SaturateToByte(alpha)),
      spinFlag(flags != 0 ? 1 : 0),
      soundFlag(flags != 0 ? 1 : 0) {
    for (const double at : {0.01, 0.21, 0.41})
        PlaySE(runtime, u"ef075b", 100, delay + at);
}

std::uint32_t CWindSonic::scaled(std::uint32_t k, std::uint32_t rgb) const {
    // The product is divided before the shift, so the result stays within a byte for k up to 255:
    // alphaByte 128 and k 200 give 100. The top byte of rgb must be 0, since the alpha is merged
    // in with an OR.
    return ((alphaByte * k / 255u) << 24) | rgb;
}

bool CWindSonic::Update(double dt) {
    runtime_t& rt = runtime();
    if (spins < kWhirlGusts) {
        // With duration 0.3 the period is 0.015 s, and 24 gusts at that pace take longer than 0.3
        // s. That is why this block stands before the time test and can still add gusts after the
        // hit.
        const std::uint32_t n = EmissionCount(time, dt, duration / 20.0);
        for (std::uint32_t j = 0; j < n && spins < kWhirlGusts; ++j) {
            SpawnWindSpin(rt, position, 1.5f * size, 0.0f, scaled(200, 0x6464C8u), 5, duration);
            ++spins;
        }
    }
    if (time < duration)
        return true;
    // Leaving phase 0 at once makes the hit happen a single time, although every later update
    // passes this point.
    if (phase == 0) {
        phase = 1;
        const float s = 2.0f * size;
        for (std::int32_t k = 0; k < hitCount; ++k) {
            const double delay = 0.18 * k;
            SpawnHitBurst(rt, position, 0xC832C832u, s, delay);
            SpawnBallStreaks(rt, position, 0x7864F064u, 0.15f, 1.1f * s, 8, 0.6, delay);
            for (int j = 0; j < 2; ++j) {
                // A negative start time holds a ring back: the second one starts 0.05 s after the
                // first, and both wait for the delay of their hit.
                if (CBillboard* const ring =
                        SpawnBillboard(rt, u"circle_11", position, 0.4, 1.2f * s, 0x6464F064u, 5))
                    ring->time = 0.0 - 0.05 * j - delay;
            }
        }
    }
    // From here phase counts the rings, going from 1 to 3. The hit comes at 0.3 s, so the ring
    // steps fall at about 0.4 and 0.6 s. Returning inside the loop stops a long frame from making
    // a third ring, and the last frame adds no spinning rings.
    if (phase < kEndPhase) {
        const std::uint32_t n = EmissionCount(time, dt, kRingPeriod);
        for (std::uint32_t j = 0; j < n; ++j) {
            SpawnCylinderModel(rt, position, scaled(120, 0x64C832u), 3.0f * size,
                               scaled(150, 0x6464C8u), 1.0f, 0.6);
            SpawnBillboardRoot4(rt, u"circle_11", position, 0.7, 1.8f * size,
                                scaled(150, 0x6464C8u), 5);
            PlaySE(rt, u"ef810", 100, 0.0);
            PlaySE(rt, u"ef061", 100, 0.0);
            if (soundFlag != 0)
                PlaySE(rt, u"ef044", 100, 0.0);
            if (++phase == kEndPhase)
                return false;
        }
    }
    if (spinFlag != 0) {
        const std::uint32_t n = EmissionCount(time, dt, kSpinPeriod);
        for (std::uint32_t j = 0; j < n; ++j) {
            for (int i = 0; i < 2; ++i) {
                CPrimitive* const ring = register_with(
                    u"wind_00",
                    new CPrimitive(rt, record(position, 0.0f, 0.0f, scaled(200, 0x6464C8u)), 5, 0,
                                   kUpAxis, 0.5));
                // A ring that did not register is skipped alone, and it draws no random direction
                // either.
                if (ring == nullptr)
                    continue;
                // Both rings start at size 0 and grow over their 0.5 s, the first to 2 × size and
                // the second to 4 × size.
                const float grown = static_cast<float>(2 * i + 2) * size;
                set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveLinear), {grown, grown});
                set_track<1>(ring->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {kTwoPi});
                set_envelope(ring->alpha_track, 0.1f, 0.8f);
                RandomDirection(ring->axis, rt.random);
                ring->mode = 1;
            }
        }
    }
    return true;
}

}  // namespace efEffect

efEffect::CWindSonic* SpawnWindSonic(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnWindSonic", position, scale);
    // The registry deletes the effect when its update reports the end, so the caller must not
    // delete the returned pointer or rely on it after that.
    return new efEffect::CWindSonic(runtime, position, 1.3f * scale, 0, 1.0f, 0.0);
}

efEffect::CWindSonic* SpawnWindSonicSpin(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnWindSonicSpin", position, scale);
    auto* const sonic = new efEffect::CWindSonic(runtime, position, 1.3f * scale, 1, 1.0f, 0.0);
    PlaySE(runtime, u"ef933", 100, 0.0);
    PlaySE(runtime, u"ef810", 100, 0.0);
    return sonic;
}

}  // namespace tavrin::effect
