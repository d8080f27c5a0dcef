// The frying pan: it falls onto the target and bursts twice.

#include <cstdint>

#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The second burst follows the impact by this much.
constexpr double kSecondBurst = 0.12;
constexpr float kDropHeight = 40.0f;

}  // namespace

namespace efEffect {

// The pan's lifetime is impactTime, which already holds its default of 0.5 when the body runs.
// Changing impactTime after construction would move the bursts but not the fall.
CMorningShot::CMorningShot(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CMorningShot", position, size);
    const float above[3] = {position[0] + 0.0f, position[1] + kDropHeight, position[2] + 0.0f};
    CBillboard* const pan = register_with(
        u"frypan", new CBillboard(runtime, record(above, size, size, 0xFFFFFFFFu), 0, impactTime));
    // Without a pan the effect still bursts, because Update works from position and impactTime
    // alone.
    if (pan != nullptr)
        set_track<3>(pan->position_track, TrackLerp3, curve_t(CurveLinear),
                     {position[0], position[1], position[2]});
}

// Ignores the step length and relies on PassedMark to pick out the steps in which something
// happens; all other steps just return true.
bool CMorningShot::Update(double) {
    runtime_t& rt = runtime();
    const float e = 5.0f * size;
    if (PassedMark(impactTime)) {
        for (int i = 0; i < 3; ++i) {
            if (CBillboard* const ring =
                    SpawnBillboard(rt, u"circle_11", position, 0.4, 2.2f * e, 0x50644BC8u, 5))
                ring->time = -(0.05 * i);
        }
        for (int i = 0; i < 2; ++i) {
            if (CBillboard* const ring =
                    SpawnBillboard(rt, u"circle_04", position, 0.4, 2.6f * e, 0x50FFFFFFu, 5))
                ring->time = -(0.08 * i);
        }
        SpawnBlastHit(rt, position, e);
        for (const char16_t* key :
             {u"sb005", u"sb001", u"sb000", u"sb006", u"ef909", u"ef044", u"ef703"})
            PlaySE(rt, key, 100, 0.0);
    }
    // A separate test rather than an else, so a step from 0.4 to 0.7 s crosses both 0.5 and 0.62
    // and runs both blocks in order. This is the one place that returns false, so the effect lasts
    // until this mark.
    if (PassedMark(impactTime + kSecondBurst)) {
        SpawnBlastHit(rt, position, e);
        return false;
    }
    return true;
}

}  // namespace efEffect

}  // namespace tavrin::effect
