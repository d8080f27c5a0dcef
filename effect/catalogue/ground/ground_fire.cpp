// The ground fire and its flame and smoke puffs.

#include <bit>
#include <cmath>

#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Keeps a fire or a smoke column going by releasing short-lived puffs at a fixed period. Each
// update counts the periods passed in the step and spawns one puff for each, through the flame or
// the smoke function; both lead to the same builder and differ in layer. The two parameter setters
// only raise a stop flag, which the update reports after emitting. Puffs already released finish
// on their own.
constexpr double kPuffPeriod = 0.06;

CBillboard* ground_puff(runtime_t& runtime, std::int32_t layer, const float position[3],
                        std::uint32_t colour, float radius, float rise, double lifetime,
                        double startAge) {
    // Between 0.6 and 0.9 of the radius; the puff later grows to 2.4 times this.
    const float s = (0.6f + 0.29999995f * draw_u(runtime)) * radius;
    const float r = draw_u(runtime) * kTwoPi;
    const float e = draw_u(runtime) * kTwoPi;
    // Uniform in distance, so puffs gather towards the centre.
    const float d = draw_u(runtime) * radius;
    const float at[3] = {position[0] + std::cos(e) * d, position[1] + 0.0f,
                         position[2] + std::sin(e) * d};
    CBillboard* const b = register_with(
        u"smoke_00", new CBillboard(runtime, record(at, s, s, colour, r), layer, lifetime));
    if (b == nullptr)
        return nullptr;
    const auto life = static_cast<float>(lifetime);
    // Dividing by life squared keeps the height gained from the pull independent of the lifetime.
    // With rise 9 and life 3 the pull is 0.75 to 1.25. The lifetime must not be 0, as it divides
    // here and below.
    const float pull = (0.75f + 0.5f * draw_u(runtime)) * rise / (life * life);
    set_track<3>(b->position_track, TrackBallistic, curve_t(CurveLinear),
                 {0.0f, radius / life, 0.0f}, {0.0f, pull, 0.0f});
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {2.4000001f * s, 2.4000001f * s});
    set_envelope(b->alpha_track, 0.2f, 0.6f);
    // Starts the puff part way through its life when the age is above 0.
    b->time = startAge;
    return b;
}

}  // namespace

CBillboard* SpawnGroundFlamePuff(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                 float radius, float rise, double lifetime, double startAge) {
    const call_scope_t reported(runtime, "SpawnGroundFlamePuff", position, colour, radius, rise,
                                lifetime, startAge);
    return ground_puff(runtime, 5, position, colour, radius, rise, lifetime, startAge);
}

// Layer 2 is the only difference from the flame puff; the longer life comes from the caller.
CBillboard* SpawnGroundSmokePuff(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                 float radius, float rise, double lifetime, double startAge) {
    const call_scope_t reported(runtime, "SpawnGroundSmokePuff", position, colour, radius, rise,
                                lifetime, startAge);
    return ground_puff(runtime, 2, position, colour, radius, rise, lifetime, startAge);
}

namespace efEffect {

CGroundFire::CGroundFire(runtime_t& runtime, const float position[3], std::uint32_t colour,
                         bool flame, float radius, float rise)
    : CEffect(runtime, 5, 1, 1, 0.0, 0),
      position{position[0], position[1], position[2]},
      radius(radius),
      rise(rise),
      colour(colour),
      flame(flame) {
    const call_scope_t reported(runtime, this, "CGroundFire", position, colour, flame, radius,
                                rise);
}

void CGroundFire::SetParam2(std::uint32_t argb) {
    // True when the top byte is 0: 0x00FFFFFF stops the fire, 0x01000000 does not.
    if (argb < 0x1000000u)
        stopped = true;
}

void CGroundFire::SetParam3(std::uint32_t alphaValue) {
    if (alphaValue == 0)
        stopped = true;
}

bool CGroundFire::Update(double dt) {
    const std::uint32_t n = EmissionCount(time, dt, kPuffPeriod);
    for (std::uint32_t i = 0; i < n; ++i) {
        // The literal lifetimes repeat puff_lifetime(), so change them together.
        if (flame)
            SpawnGroundFlamePuff(runtime(), position, colour, radius, rise, 0.6, prerun());
        else
            SpawnGroundSmokePuff(runtime(), position, colour, radius, rise, 3.0, prerun());
    }
    // Nothing here clears the flag, so a stop is final.
    return !stopped;
}

}  // namespace efEffect

}  // namespace tavrin::effect
