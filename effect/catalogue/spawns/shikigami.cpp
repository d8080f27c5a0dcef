// The paper-charm summon.

#include <cmath>

#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/shared/small_spawns.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/spawns/spawns.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Sends one charm up from the point and follows it with two light bursts, sparkles and two sounds
// that share a single delay. The bursts take kSummonDelay as a negative start time, while the
// sparkle and sound calls take it as a positive argument, so changing it here moves all of them
// together.
constexpr double kSummonDelay = 0.7;

}  // namespace

void SpawnShikigami(runtime_t& runtime, const float point[3], float size) {
    const call_scope_t reported(runtime, "SpawnShikigami", point, size);
    const float target[3] = {point[0], point[1] + size, point[2]};
    if (CPrimitive* const charm = register_with(
            u"shikigami",
            new CPrimitive(runtime, record(point, 0.0f, 0.0f, 0xFFFFFFFFu), 2, 0, kUpAxis, 1.0))) {
        set_track<3>(charm->position_track, TrackLerp3, curve_t(CurveOvershootSettle),
                     {target[0], target[1], target[2]});
        set_track<2>(charm->size_track, TrackSizeGrowBlink, curve_t(CurveLinear),
                     {0.5f * size, 0.5f * size});
        set_envelope(charm->alpha_track, 0.0f, 0.9f);
        const float d[3] = {target[0] - point[0], target[1] - point[1], target[2] - point[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The constructor's kUpAxis stays when there is no usable direction. That covers a size so
        // small that adding it to point[1] changes nothing, and an infinite size, where the
        // division would give NaN. A negative size passes the test and turns the axis to point
        // down.
        if (length > 0.0f && std::isfinite(length)) {
            for (int i = 0; i < 3; ++i)
                charm->axis[i] = d[i] / length;
        }
        charm->mode = 1;
        charm->face_camera = 1;
    }
    auto* const blue =
        new efEffect::CCombo(runtime, size, point, 0x643232C8u, 0x783232C8u, false, 5);
    blue->time = -kSummonDelay;
    auto* const white =
        new efEffect::CCombo(runtime, size, point, 0x32FFFFFFu, 0x3CFFFFFFu, true, 2);
    white->time = -kSummonDelay;
    SpawnBallSparkle(runtime, point, size, 0xC83232C8u, 5, kSummonDelay);
    PlaySE(runtime, u"ef082", 100, kSummonDelay);
    PlaySE(runtime, u"ef109", 100, kSummonDelay);
}

}  // namespace tavrin::effect
