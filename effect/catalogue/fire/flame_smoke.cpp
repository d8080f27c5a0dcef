// The flame's smoke puff: the rising, spreading puff that fires are made of.

#include <cmath>

#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

// Makes one smoke puff that grows to 2.4 times its starting size while it climbs and drifts
// sideways, and returns null if the puff could not be registered.
CBillboard* SpawnFlameSmoke(runtime_t& runtime, const float position[3], std::uint32_t colour,
                            double lifetime, float size, bool depthTest, double startAge,
                            float spread, std::int32_t layer) {
    const call_scope_t reported(runtime, "SpawnFlameSmoke", position, colour, lifetime, size,
                                depthTest, startAge, spread, layer);
    const float b = size * (draw_u(runtime) * 0.20000002f + 0.4f);
    const float rotation = draw_u(runtime) * kTwoPi;
    CBillboard* const puff = register_with(
        u"smoke_00",
        new CBillboard(runtime, record(position, b, b, colour, rotation), layer, lifetime));
    if (puff == nullptr)
        return nullptr;
    const float theta = draw_u(runtime) * kTwoPi;
    // An even draw of the radius, not of the area, so the puffs gather towards the middle.
    const float r = draw_u(runtime);
    const float d[3] = {std::cos(theta) * spread * r * size, 0.0f,
                        std::sin(theta) * spread * r * size};
    const float brake = -1.3f - draw_u(runtime) * 0.30000007f;
    const float lift = draw_u(runtime) * 3.0f + 5.0f;
    const auto L = static_cast<float>(lifetime);
    const float L2 = L * L;
    // Speeds are divided by the lifetime and accelerations by its square, so the path over a whole
    // life has the same shape and length for any lifetime; 0 is not allowed. The sideways
    // acceleration opposes the drift and slows it.
    set_track<3>(puff->position_track, TrackBallistic, curve_t(CurveLinear),
                 {d[0] / L, size / L, d[2] / L},
                 {brake * d[0] / L2, lift * size / L2, brake * d[2] / L2});
    set_track<2>(puff->size_track, TrackLerp2, curve_t(CurveLinear), {2.4f * b, 2.4f * b});
    set_envelope(puff->alpha_track, 0.2f, 0.6f);
    puff->depth_test = depthTest ? 1 : 0;
    // A start age above 0 shows the puff already partly risen and grown.
    puff->time = startAge;
    return puff;
}

}  // namespace tavrin::effect
