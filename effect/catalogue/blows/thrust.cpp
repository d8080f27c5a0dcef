// The thrust hit, its poison streaks and ice shards.

#include <cmath>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/blows/cones.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;
using namespace blows;

namespace {

constexpr double kFirstCones = 0.005;
constexpr double kWideConePeriod = 0.045;
constexpr double kRingPeriod = 0.035;
// Serves twice: as the age at which the thrust ends, and as the span over which the wide cones'
// progress g runs from 0 to 1.
constexpr double kThrustLife = 0.35;
constexpr std::int32_t kRingLimit = 4;

constexpr std::array<float, 4> kWhiteClear{1.0f, 1.0f, 1.0f, 0.0f};

// A channel byte as a ring colour takes it.
constexpr float channel(int byte) {
    return static_cast<float>(byte) / 255.0f;
}

}  // namespace

namespace efEffect {

// Holds the textures and plays the sounds; cones and rings wait for Update. The direction is kept
// at the length it is given, so a length of 2 would double each offset taken along it.
CHitThrust2::CHitThrust2(runtime_t& runtime, const float point[3], const float direction[3],
                         std::uint8_t blue, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      point{point[0], point[1], point[2]},
      direction{direction[0], direction[1], direction[2]},
      size(size),
      blue(blue) {
    const call_scope_t reported(runtime, this, "CHitThrust2", point, direction, blue, size);
    // The holds are gathered in resources and stay there until the destructor releases them, so
    // they last as long as Update can still make parts.
    for (const char16_t* key : {u"ball_02", u"explo_00", u"circle_11", u"effect06", u"effect09"})
        hold_texture(runtime, resources, key);
    PlaySE(runtime, u"ef704", 100, 0.0);
    PlaySE(runtime, u"ef933", 100, 0.0);
}

CHitThrust2::~CHitThrust2() {
    ReleaseHolder(resources);
}

// The effect's age drives three parts: a pair of cones near the start, wide cones through the
// whole life, and tubes with rings until the rings counter reaches its limit. A model that cannot
// be made ends the whole thrust at once, while a missing ring primitive is passed over.
bool CHitThrust2::Update(double dt) {
    runtime_t& rt = runtime();
    const float* const d = direction;
    const float s = size;
    const std::uint32_t coneColour = blue != 0 ? 0xFF87CDEBu : 0xFFFF6446u;
    if (PassedMark(kFirstCones)) {
        // The pair sits behind the point, against the direction, by 2.25 times its length whatever
        // the size.
        const float at[3] = {point[0] - 2.25f * d[0], point[1] - 2.25f * d[1],
                             point[2] - 2.25f * d[2]};
        const std::array<float, 4> to{channel(blue != 0 ? 50 : 200), channel(50),
                                      channel(blue != 0 ? 200 : 50), 0.0f};
        for (int i = 0; i < 2; ++i) {
            const EffectModelParam param =
                cone_record(at, {0.0f, 3.0f, 0.0f}, 0.0f, coneColour, {0.0f, 0.01f, 2.0f, 1.0f});
            CEffectModel* const cone = make_cone(rt, param, 0.3, 16, 0.1f, 1.4f, u"effect06");
            if (cone == nullptr)
                return false;
            set_track<3>(cone->scale_track, TrackLerp3, curve_t(CurveRoot2),
                         {2.0f * s, 3.0f, 2.0f * s});
            // Each cone has its own draw and they turn opposite ways; a draw of 0.5 gives 22.5
            // degrees.
            const float turn = draw_u(rt) * kPi / 4.0f;
            set_track<1>(cone->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                         {i == 0 ? turn : -turn});
            set_envelope(cone->alpha_track, 0.3f, 0.4f);
            grade_rings(*cone, kWhiteClear, to);
            set_alphas(*cone, 100, 100);
            turn_onto(*cone, d);
        }
    }
    const std::uint32_t wide = EmissionCount(time, dt, kWideConePeriod);
    for (std::uint32_t j = 0; j < wide; ++j) {
        // Held at 1 because the last step can end past kThrustLife, and the square root of 1 - g
        // below would then be NaN. At time 0.175 with s = 2, g is 0.5, reach is 3 and grown is
        // about 2.83.
        const float g = std::min(1.0f, static_cast<float>(time / kThrustLife));
        const float reach = 3.0f * s * g;
        const float at[3] = {point[0] + reach * d[0], point[1] + reach * d[1],
                             point[2] + reach * d[2]};
        const float angle = kTwoPi * draw_w(rt);
        const EffectModelParam param =
            cone_record(at, {0.0f, 2.0f, 0.0f}, angle, blue != 0 ? 0x006464C8u : 0x00C86432u,
                        {0.0f, 0.01f, 6.0f, 1.0f});
        CEffectModel* const cone = make_cone(rt, param, 0.225, 20, 0.4f, 1.0f, u"effect06");
        if (cone == nullptr)
            return false;
        // Later cones open less: this falls to 0 as g nears 1, while reach carries them further
        // out.
        const float grown = std::sqrt(1.0f - g) * 2.0f * s;
        set_track<3>(cone->scale_track, TrackLerp3, curve_t(CurveRoot2), {grown, 2.0f, grown});
        set_envelope(cone->alpha_track, 0.35f, 0.4f);
        grade_rings(*cone, kWhiteClear, {0.11764707f, 0.56862748f, 1.0f, 0.0f});
        set_alphas(*cone, 150, 100);
        turn_onto(*cone, d);
    }
    // The counter is looked at once, before the frame's first ring: a long
    // frame makes all of its steps' rings.
    if (rings < kRingLimit) {
        const std::uint32_t k = EmissionCount(time, dt, kRingPeriod);
        const std::array<float, 4> tint =
            blue != 0 ? std::array<float, 4>{channel(135), channel(205), channel(235), 0.0f}
                      : std::array<float, 4>{channel(200), channel(80), channel(50), 0.0f};
        for (std::uint32_t j = 0; j < k; ++j) {
            const float angle = kTwoPi * draw_w(rt);
            // The tube starts s wide with no length, and its scale track takes it to 6 × s long
            // with no width.
            const EffectModelParam param =
                cone_record(point, {s, 0.0f, s}, angle, coneColour, {0.0f, 0.01f, 3.0f, 0.8f});
            CEffectModel* const tube = make_cone(rt, param, 0.2, 16, 1.0f, 1.0f, u"effect01");
            if (tube == nullptr)
                return false;
            set_track<3>(tube->scale_track, TrackLerp3, curve_t(CurveRoot2),
                         {0.0f, 6.0f * s, 0.0f});
            set_track<4>(tube->uv_track, TrackLerpRect, curve_t(CurveRoot2),
                         {0.0f, 0.0f, 1.0f, 1.0f});
            set_envelope(tube->alpha_track, 0.3f, 0.6f);
            grade_rings(*tube, tint, tint);
            set_alphas(*tube, 50, 100);
            turn_onto(*tube, d);
            // A zero direction cannot serve as the ring's axis, so the ring then falls back to
            // mode 0 with kUpAxis in its place.
            const bool along = has_direction(d);
            CPrimitive* const ring = register_with(
                u"circle_11",
                new CPrimitive(rt, record(point, 0.0f, 0.0f, blue != 0 ? 0x646464C8u : 0x64C89664u),
                               5, along ? 1 : 0, along ? d : kUpAxis, 0.4));
            if (ring != nullptr) {
                set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot2),
                             {1.3f * s, 1.3f * s});
                set_envelope(ring->alpha_track, 0.2f, 0.3f);
                ring->face_camera = along ? 1 : 0;
            }
            // Counts the step whether or not the ring primitive was made, so failures also use up
            // the limit.
            ++rings;
        }
    }
    // Cones and rings made in the last steps run on for their own lifetimes after the thrust has
    // ended.
    return time < kThrustLife;
}

}  // namespace efEffect

void SpawnPoisonStreaks(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnPoisonStreaks", request);
    const float s = request.scale[0];
    for (int i = 0; i < 24; ++i) {
        // With s = 4 and a draw of 0.5 this is 2.1 × 1.5 × 0.35 × 4 = 4.41. Width is a small
        // fraction of it, 0.011 for the same draw, so long streaks are also the thicker ones.
        const float length = (1.6f + 0.99999988f * draw_u(runtime)) * 1.5f * 0.35f * s;
        const double life = 0.4 + 0.1 * draw_U(runtime);
        const float rotation = kTwoPi * draw_w(runtime);
        const float width = (0.002f + 0.018f * draw_u(runtime)) * length;
        const std::uint32_t alpha = 160u + XorShift128Next(runtime.random) % 80u;
        const float drift = 2.7f + 0.5f * draw_u(runtime);
        CBillboard* const streak =
            SpawnSparkBallBillboard(runtime, request.position, with_alpha(0x00FFFFFFu, alpha), life,
                                    length, width, rotation, drift);
        // Drawn before the null check, so a streak that could not be made uses up the same random
        // draws as one that was.
        const double start = -0.2 * draw_U(runtime);
        if (streak != nullptr)
            streak->time = start;
    }
    PlaySE(runtime, u"ef061", 100, 0.0);
    PlaySE(runtime, u"sb006", 100, 0.0);
}

// Throws twelve shards outwards, adds the sounds and streaks of SpawnPoisonStreaks for the same
// request, and returns a blue CHitThrust2 at half the request's scale. The caller gets only that
// last effect.
efEffect::CHitThrust2* SpawnIceThrust(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnIceThrust", request);
    const float* const p = request.position;
    const float s = request.scale[0];
    for (int i = 0; i < 12; ++i) {
        const float half = (0.1f + 0.1f * draw_u(runtime)) * s;
        const double life = 0.4 + 0.1 * draw_U(runtime);
        const float rotation = kTwoPi * draw_w(runtime);
        CBillboard* const shard = register_with(
            u"ice_01",
            new CBillboard(runtime, record(p, half, half, 0xC86464C8u, rotation), 5, life));
        // The angle, distance and start are drawn before the null check to keep the random
        // sequence the same for later shards.
        const float th = kTwoPi * draw_w(runtime);
        const float m = 0.8f + 0.4f * draw_u(runtime);
        const double start = -0.2 * draw_U(runtime);
        if (shard == nullptr)
            continue;
        // The shards fly out in the plane of x and y, with z unchanged. For s = 2 and a draw of
        // 0.5, m is 1 and the shard ends 2 units from the position.
        set_track<3>(
            shard->position_track, TrackLerp3, curve_t(CurveRoot2),
            {p[0] + m * (std::sin(th) * s), p[1] + m * (std::cos(th) * s), p[2] + m * 0.0f});
        set_envelope(shard->alpha_track, 0.1f, 0.7f);
        shard->time = start;
    }
    PlaySE(runtime, u"ef703", 100, 0.0);
    PlaySE(runtime, u"ef095", 100, 0.0);
    SpawnPoisonStreaks(runtime, request);
    // Only rotation[0] counts, so the thrust runs along x: its sign picks the side and its size
    // scales the offsets.
    const float along[3] = {request.rotation[0], 0.0f, 0.0f};
    return new efEffect::CHitThrust2(runtime, p, along, 1, s / 2.0f);
}

}  // namespace tavrin::effect
