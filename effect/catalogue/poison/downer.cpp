// The downer: a shower of falling light streaks, in its colours and with
// falling crosses.

#include "effect/catalogue/poison/downer.h"
#include "effect/catalogue/poison/poison_local.h"
#include "effect/runtime/call_record.h"

#include <cmath>

#include "base/math/d3dx_math.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace efEffect {

// Rains thin streaks of light onto a point and can set a shower of crosses around it. The spawn
// functions at the end build the effect with a height factor of 3 and a spread of scale + 1, so
// the streaks keep some spread even at scale 0. Update turns elapsed time into due streaks through
// EmissionCount and ends the effect by returning false at the sixtieth. It reads the position that
// SetPosition writes, so a move affects later streaks.
CDowner::CDowner(runtime_t& runtime, const float position[3], float heightFactor, float spread,
                 std::uint32_t colour)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      heightFactor(heightFactor),
      spread(spread),
      colour(colour) {
    const call_scope_t reported(runtime, this, "CDowner", position, heightFactor, spread, colour);
    PlaySE(runtime, u"ef064", 100, 0.0);
    PlaySE(runtime, u"ef098", 100, 0.0);
}

void CDowner::SetPosition(const float p[3]) {
    position[0] = p[0];
    position[1] = p[1];
    position[2] = p[2];
}

bool CDowner::Update(double dt) {
    runtime_t& rt = runtime();
    const float a = heightFactor;
    const float b = spread;
    const std::uint32_t n = EmissionCount(time, dt, kPeriod);
    for (std::uint32_t k = 0; k < n; ++k) {
        // With a spread of 2, s lies in 0.8 to 1.6, which gives streaks 0.32 to 0.64 wide and 1.6
        // to 3.2 long, starting 0.6 to 2 from the vertical axis.
        const float s = (0.4f + 0.4f * draw_u(rt)) * b;
        const float g = 0.3f + 0.7f * draw_u(rt);
        const float theta = kTwoPi * draw_u(rt);
        const float c = cos_of(theta);
        const float sn = sin_of(theta);
        const float start[3] = {position[0] + g * b * c,
                                position[1] + (3.0f + 0.5f * draw_u(rt)) * a,
                                position[2] + g * b * sn};
        CPrimitive* const streak = register_with(
            u"ball_02",
            new CPrimitive(rt, record(start, 0.4f * s, 2.0f * s, colour), 2, 0, kUpAxis, 0.8));
        if (streak != nullptr) {
            // The target height is drawn only for a registered streak, so a refused one takes four
            // random values instead of five. The factor 0.75 makes the streaks converge as they
            // fall.
            const float target[3] = {position[0] + 0.75f * g * b * c,
                                     position[1] - (1.0f + 0.5f * draw_u(rt)) * a,
                                     position[2] + 0.75f * g * b * sn};
            set_track<3>(streak->position_track, TrackLerp3, curve_t(CurveLinear),
                         {target[0], target[1], target[2]});
            set_envelope(streak->alpha_track, 0.2f, 0.8f);
            const D3DXVECTOR3 fall(target[0] - start[0], target[1] - start[1],
                                   target[2] - start[2]);
            // The streak's axis is its direction of travel, so the orientation has to be derived
            // after both end points are known.
            D3DXVECTOR3 axis;
            D3DXVec3Normalize(&axis, &fall);
            streak->axis[0] = axis.x;
            streak->axis[1] = axis.y;
            streak->axis[2] = axis.z;
            streak->mode = 1;
            streak->face_camera = 1;
        }
        // Sits outside the null check so that the effect still ends when streaks are refused.
        if (++count >= kStreaks)
            return false;
    }
    return true;
}

}  // namespace efEffect

efEffect::CDowner* SpawnRedDowner(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnRedDowner", position, scale);
    return new efEffect::CDowner(runtime, position, 3.0f, scale + 1.0f, 0xC8C83232u);
}

efEffect::CDowner* SpawnOrangeDowner(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnOrangeDowner", position, scale);
    return new efEffect::CDowner(runtime, position, 3.0f, scale + 1.0f, 0xC8C86432u);
}

efEffect::CDowner* SpawnCrossDowner(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnCrossDowner", position, scale);
    const float s = scale;
    for (int i = 0; i < 40; ++i) {
        const float f = static_cast<float>(i) / 40.0f;
        const float theta = kTwoPi * draw_u(runtime);
        // The square root spreads the crosses evenly over the disc; the plain draw would crowd
        // them at the centre.
        const float r =
            static_cast<float>(std::sqrt(static_cast<double>(draw_u(runtime)))) * s * 1.3f;
        const float k = 3.2f + 0.79999995f * draw_u(runtime);
        // The factor before k falls with the index: 0.8 to 1.2 for the first cross, about 0.12 to
        // 0.52 for the last. No position track is set, so the shower runs down only because later
        // crosses are placed lower.
        const float h = (0.4f * draw_u(runtime) - 0.2f + (1.0f - 0.7f * f)) * k * s;
        const float z = (0.15f + 0.15f * draw_u(runtime)) * s;
        const float at[3] = {position[0] + r * cos_of(theta), position[1] + h,
                             position[2] + r * sin_of(theta)};
        CBillboard* const cross = register_with(
            u"cross_01",
            new CBillboard(runtime, record(at, z, z, 0xB46464C8u, kQuarterPi), 5, 0.3));
        if (cross == nullptr)
            continue;
        set_envelope(cross->alpha_track, 0.4f, 0.6f);
        cross->depth_test = 0;
        // A negative age delays the start: the last cross, i = 39, waits 0.78 s.
        cross->time = -(0.02 * i);
    }
    return new efEffect::CDowner(runtime, position, 3.0f, s + 1.0f, 0xC86464C8u);
}

}  // namespace tavrin::effect
