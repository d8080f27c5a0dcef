// The blow along a direction: its long cone, tubes with rings and the row
// of flattening cones.

#include <array>

#include "effect/catalogue/blows/cones.h"
#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;
using namespace blows;

namespace {

constexpr double kTubePeriod = 0.07;
constexpr double kConePeriod = 0.04;
// The two limits act differently: reaching four tubes only stops further tubes, while the eighth
// cone ends the effect. Four tubes at 0.07 s take about 0.28 s and eight cones at 0.04 s about
// 0.32 s, so a change to either period or limit can cut the tubes short.
constexpr std::int32_t kTubeLimit = 4;
constexpr std::int32_t kConeLimit = 8;
constexpr std::uint32_t kConeColour = 0xFFFF6446u;

// The cones' rings, from pale gold at the point to dark red at the base.
constexpr std::array<float, 4> kConeFrom{1.0f, 0.90196085f, 0.70588237f, 0.0f};
constexpr std::array<float, 4> kConeTo{0.7843138f, 0.19607845f, 0.19607845f, 0.0f};
// The tubes' rings: (100, 100, 200) / 255 all along.
constexpr std::array<float, 4> kTubeTint{0.3921569f, 0.3921569f, 0.7843138f, 0.0f};

// point + k d.
std::array<float, 3> along(const float point[3], float k, const float d[3]) {
    // The direction is not normalised, so a vector of length 2 doubles each offset built from it.
    return {point[0] + k * d[0], point[1] + k * d[1], point[2] + k * d[2]};
}

// The cones' shared finish: graded rings, a clear point, the axis.
void finish_cone(CEffectModel& cone, const float direction[3]) {
    set_envelope(cone.alpha_track, 0.1f, 0.7f);
    grade_rings(cone, kConeFrom, kConeTo);
    set_alphas(cone, 0, 150);
    turn_onto(cone, direction);
}

}  // namespace

namespace efEffect {

// A long cone that cannot be made is skipped, while the sounds still play and Update still runs
// its tubes and row of cones.
CDirImpact::CDirImpact(runtime_t& runtime, const float position[3], const float direction[3],
                       float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      direction{direction[0], direction[1], direction[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CDirImpact", position, direction, size);
    const float c = size;
    const std::array<float, 3> start = along(position, 0.5f * c, direction);
    // With size 15 and a unit direction, the cone starts 7.5 out and travels to 30, while its
    // width scale shrinks from 4.5 to 0 and its y scale goes from -7.5 to -30. The y scale is
    // negative at both ends, so the cone never turns over on the way.
    const EffectModelParam param = cone_record(start.data(), {0.3f * c, -0.5f * c, 0.3f * c}, 0.0f,
                                               kConeColour, {0.0f, 0.0f, 3.0f, 1.0f});
    if (CEffectModel* const cone = make_cone(runtime, param, 0.56, 32, 1.2f, 0.0f, u"effect06")) {
        const std::array<float, 3> end = along(position, 2.0f * c, direction);
        set_track<3>(cone->position_track, TrackLerp3, curve_t(CurveRoot2), end);
        set_track<3>(cone->scale_track, TrackLerp3, curve_t(CurveRoot2), {0.0f, -2.0f * c, 0.0f});
        finish_cone(*cone, direction);
    }
    PlaySE(runtime, u"ef073", 100, 0.0);
    PlaySE(runtime, u"ef044", 100, 0.0);
}

// Tubes are handled before cones because the cone loop may return false; in a long step the tubes
// due are still made before the effect ends.
bool CDirImpact::Update(double dt) {
    runtime_t& rt = runtime();
    const float c = size;
    const float* const d = direction;
    if (tubes < kTubeLimit) {
        const float h = 0.5f * c;
        const std::array<float, 3> q = along(position, 0.2f * c, d);
        // A direction that fails this test cannot orient the ring, so the ring gets the up axis
        // and a 0 flag instead.
        const bool pointed = has_direction(d);
        const std::uint32_t n = EmissionCount(time, dt, kTubePeriod);
        // The limit is tested on each pass as well, since one long step can owe more tubes than
        // remain: with three made and three due, only one more appears.
        for (std::uint32_t j = 0; j < n && tubes < kTubeLimit; ++j) {
            const float angle = kTwoPi * draw_u(rt);
            const EffectModelParam param =
                cone_record(q.data(), {h, 0.0f, h}, angle, 0xFF6464C8u, {0.0f, 0.01f, 3.0f, 0.8f});
            CEffectModel* const tube = make_cone(rt, param, 0.4, 16, 1.0f, 1.0f, u"effect01");
            // Leaving here also skips this tube's ring and the cones due in the same step.
            if (tube == nullptr)
                return false;
            // The tube starts with no height and width h, then stretches to 6h while narrowing to
            // nothing; at size 15, h is 7.5 and the final height 45.
            set_track<3>(tube->scale_track, TrackLerp3, curve_t(CurveRoot2),
                         {0.0f, 6.0f * h, 0.0f});
            set_track<4>(tube->uv_track, TrackLerpRect, curve_t(CurveRoot2),
                         {0.0f, 0.0f, 1.0f, 1.0f});
            set_envelope(tube->alpha_track, 0.3f, 0.6f);
            grade_rings(*tube, kTubeTint, kTubeTint);
            set_alphas(*tube, 30, 60);
            turn_onto(*tube, d);
            CPrimitive* const ring = register_with(
                u"circle_11",
                new CPrimitive(rt, record(q.data(), 0.0f, 0.0f, 0x646464C8u), 5, pointed ? 1 : 0,
                               pointed ? d : kUpAxis, static_cast<double>(0.4f)));
            // The ring is optional: without it the tube stays and still counts towards the limit.
            if (ring != nullptr) {
                set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot2),
                             {1.3f * h, 1.3f * h});
                set_envelope(ring->alpha_track, 0.2f, 0.3f);
            }
            ++tubes;
        }
    }
    const std::uint32_t k = EmissionCount(time, dt, kConePeriod);
    for (std::uint32_t j = 0; j < k; ++j) {
        // Both factors use the count before it is raised. Offsets run from 0.25c for the first
        // cone to 1.125c for the eighth, while f falls from 1 to 5/12, so later cones lie further
        // out and are smaller.
        const float e = static_cast<float>(cones + 2) * c / 8.0f;
        const float f = static_cast<float>(12 - cones) / 12.0f;
        const std::array<float, 3> base = along(position, e, d);
        // Each cone starts 0.4c beyond its resting place and slides back to it.
        const std::array<float, 3> start = along(base.data(), 0.4f * c, d);
        const EffectModelParam param =
            cone_record(start.data(), {0.2f * c * f, -8.0f * f, 0.2f * c * f}, 0.0f, kConeColour,
                        {0.0f, 0.0f, 3.0f, 1.0f});
        CEffectModel* const cone = make_cone(rt, param, 0.4, 32, 1.2f, 0.6f, u"effect06");
        ++cones;
        if (cone == nullptr)
            return false;
        set_track<3>(cone->position_track, TrackLerp3, curve_t(CurveRoot2), base);
        // The width grows sixfold while the height shrinks to a quarter. The heights do not scale
        // with c: at size 15 the first cone goes from width 3 and height -8 to width 18 and height
        // -2.
        set_track<3>(cone->scale_track, TrackLerp3, curve_t(CurveRoot2),
                     {1.2f * c * f, -2.0f * f, 1.2f * c * f});
        finish_cone(*cone, d);
        // Testing inside the loop stops a long step from making a ninth cone, and keeps f above
        // zero.
        if (cones >= kConeLimit)
            return false;
    }
    return true;
}

}  // namespace efEffect
}  // namespace tavrin::effect
