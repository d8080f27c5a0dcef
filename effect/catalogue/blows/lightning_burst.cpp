// The upper hits' lightning burst: side and vertical bolts over a slash.

#include <cmath>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

// Builds its parts round c, a point moved from the request's position by rotation[0] times the
// scale: a shine, eight side bolts and three upright ones. SpawnUpperSlashBurst then runs on the
// same request, and its smoke is what the caller gets back; the bolts are not returned.
CEffect* SpawnUpperLightningBurst(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnUpperLightningBurst", request);
    const float s = request.scale[0];
    const float a = request.rotation[0];
    const float* const p = request.position;
    const float height = request.param1();
    const double delay = request.param2;
    const float h = s / 2.0f;
    const float c[3] = {p[0] + 2.0f * h * a, p[1], p[2] - 1.0f};
    SpawnShine(runtime, c, 0x00C86432u, 3.0f * h, 0x00C83232u, 0.5, delay);
    // Mended: the segment counts came from the request unchecked; they are
    // held to 0..1000 (0 takes the run's own count).
    const std::int32_t sideSegments = CountFromValue(3.0f * h);
    for (int m = 1; m <= 4; ++m) {
        // m steps the bolts by 22.5 degrees. At m = 2, e is 0.71 and k is 1.41; the added 0.7
        // keeps even the last pair, at 90 degrees, climbing.
        const float e = std::sin(static_cast<float>(m) * kPi / 8.0f);
        const float k = std::cos(static_cast<float>(m) * kPi / 8.0f) + 0.7f;
        for (const float side : {-1.0f, 1.0f}) {
            const float w = 4.0f + 2.0f * draw_u(runtime);
            // This is the exact midpoint of c and end, so the three guide points lie on a straight
            // line.
            const float bend[3] = {c[0] + side * e * w / 2.0f, c[1] + k * w / 2.0f, c[2]};
            const float end[3] = {c[0] + side * e * w, c[1] + k * w, c[2]};
            CLightningRun* const bolt =
                SpawnLightningRun(runtime, u"thunder_04", c, bend, end, 0.2f * h, 0.8f * h,
                                  sideSegments, 0.7f * h, 0.3);
            bolt->depth_test = 0;
            // A negative start time holds the bolt back by the delay, in step with the shine.
            bolt->time = -delay;
        }
    }
    const float top[3] = {p[0], p[1] + height, p[2]};
    const float mid[3] = {(c[0] + top[0]) / 2.0f, (c[1] + top[1]) / 2.0f, (c[2] + top[2]) / 2.0f};
    // Halved after the count is held, so it is at most 500; a count of 1 becomes 0 and takes the
    // run's own.
    const std::int32_t upSegments = CountFromValue(height) / 2;
    for (int i = 0; i < 3; ++i) {
        CLightningRun* const bolt =
            SpawnLightningRun(runtime, u"thunder_04", c, mid, top, (i == 0 ? 0.35f : 0.15f) * h,
                              0.9f * h, upSegments, height / 10.0f, 0.02 * height);
        bolt->time = -delay;
    }
    PlaySE(runtime, u"ef153", 100, 0.0);
    PlaySE(runtime, u"ef931", 100, 0.0);
    return SpawnUpperSlashBurst(runtime, request);
}

}  // namespace tavrin::effect
