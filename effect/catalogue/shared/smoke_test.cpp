// The smoke source: the effect factory's mark for numbers it does not know.

#include <cmath>

#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace efEffect {

// The colour is a half-transparent grey: at alpha 255 its alpha byte of 128 passes through
// unchanged, and at 100 it comes to 50.
CSmokeTest::CSmokeTest(runtime_t& runtime, const float position[3], float scale)
    : CMarker(runtime, u"smoke_00", position, scale, 0x80808080u) {
    const call_scope_t reported(runtime, this, "CSmokeTest", position, scale);
}

bool CSmokeTest::Update(double dt) {
    // A hidden source emits nothing but stays alive, and it draws no random values meanwhile.
    if (alpha == 0)
        return true;
    // A rate of 0 or below, or NaN, gives a period the emission refuses.
    const double period = 0.06 / rate;
    const std::uint32_t n = EmissionCount(time, running_dt(dt), period);
    const float s = scale;
    const std::uint32_t smoke = with_alpha(
        colour, static_cast<std::uint32_t>(static_cast<std::int32_t>(colour >> 24) * alpha / 255));
    for (std::uint32_t k = 0; k < n; ++k) {
        const float elevation = draw_u(runtime()) * kTwoPi;
        const float azimuth = draw_u(runtime()) * kTwoPi;
        float direction[3];
        DirectionFromAngles(elevation, azimuth, direction);
        const float reach = 3.0f * s;
        // The distance lies between 3 × scale and a fixed 1. At scale 1 it runs from 3 in to 1,
        // and at scale 0.5 from 1.5 to 1. Below a third the fixed end is the outer one.
        const float d = reach + draw_u(runtime()) * (1.0f - reach);
        const float point[3] = {position[0] + d * direction[0], position[1] + d * direction[1],
                                position[2] + d * direction[2]};
        const float size = (1.0f + draw_u(runtime())) * s;
        // Sideways the puff heads back to the centre at half its offset. The rise of 3 to 5 does
        // not depend on the scale.
        const float drift[3] = {-0.5f * d * direction[0], 3.0f + 2.0f * draw_u(runtime()),
                                -0.5f * d * direction[2]};
        // The rate sets both how often puffs come, through the period above, and the last argument
        // of each trio.
        SpawnSmokePuffTrio(runtime(), point, smoke, size, drift, 0.0, rate);
    }
    // The source never ends itself.
    return true;
}

}  // namespace efEffect

void SpawnSmokeTest(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnSmokeTest", position, scale);
    // The pointer is dropped, so the caller gets no handle with which to move, hide or stop the
    // source.
    new efEffect::CSmokeTest(runtime, position, scale);
}

}  // namespace tavrin::effect
