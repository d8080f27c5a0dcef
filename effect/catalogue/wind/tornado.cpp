// The tornado's column of swirls and the moving tornado.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/wind/wind.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr double kSwirlPeriod = 0.02;  // divided by the rate
constexpr double kGustPeriod = 0.2;    // divided by the rate
constexpr std::uint32_t kSwirlsPerStep = 5;
constexpr int kMovingSwirls = 120;
constexpr float kDrift = 15.0f;
constexpr float kFourPi = 12.566371f;

// trunc(value) as a count: NaN and below 0 count 0, past the range the
// largest count.
std::uint32_t saturated_count(float value) {
    // NaN fails every comparison, so the negated test sends it here instead of to the cast, whose
    // result would be undefined. 0.9 also gives 0.
    if (!(value >= 1.0f))
        return 0;
    // As a float this limit rounds to 2^32. The largest float below it, 4294967040, still fits the
    // type, so the cast below is defined.
    if (value >= 4294967295.0f)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

bool TrackOrbitDriftX(float* out, const float* base, double age, double life,
                      const track_argument_t& argument, const float* first, const float* second) {
    const float e = curve_of(argument)(age / life);
    const float azimuth = first[0] + (second[0] - first[0]) * e;
    const float offset = first[1] + (second[1] - first[1]) * e;
    const float radius = first[2] + (second[2] - first[2]) * e;
    out[0] = base[0] + (std::cos(azimuth) * radius + offset);
    out[1] = base[1] + 0.0f;
    out[2] = base[2] + std::sin(azimuth) * radius;
    return true;
}

bool SpawnMovingSwirl(runtime_t& runtime, float radius, float azimuth, float drift, double lifetime,
                      const float centre[3], float size, float endSize) {
    const call_scope_t reported(runtime, "SpawnMovingSwirl", radius, azimuth, drift, lifetime,
                                centre, size, endSize);
    const float rotation = kTwoPi * draw_u(runtime);
    // Drawn after the rotation and in separate statements, which fixes the order in which the
    // random state is used. Each bit swaps one pair of the record's last four values: 0, 0, 1, 1
    // when a and b are both 1, and 1, 1, 0, 0 when both are 0.
    const float a = static_cast<float>(1u - draw_bit(runtime));
    const float b = static_cast<float>(1u - draw_bit(runtime));
    CPrimitive* const p =
        register_with(u"wind_00", new CPrimitive(runtime,
                                                 record(centre, size, size, 0xA0FFFFFFu, rotation,
                                                        0.0f, 0.0f, {1.0f - a, 1.0f - b, a, b}),
                                                 2, 0, kUpAxis, lifetime));
    if (p == nullptr)
        return false;
    const auto life = static_cast<float>(lifetime);
    // The end azimuth grows with the lifetime to cancel the age / life in the track, which leaves
    // 2π × age: a swirl of 2 s ends 4π further on, after two turns.
    set_track<3>(p->position_track, TrackOrbitDriftX, curve_t(CurveLinear), {azimuth, 0.0f, radius},
                 {azimuth + kTwoPi * life, drift, radius});
    set_track<2>(p->size_track, TrackLerp2, curve_t(CurvePow2), {endSize, endSize});
    set_track<1>(p->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                 {rotation + kFourPi * life});
    set_envelope(p->alpha_track, 0.2f, 0.8f);
    // The current colour starts with alpha 0 where the record carried 0xA0, so the swirl does not
    // show at full strength before its alpha track has run.
    p->current.colour = 0x00FFFFFFu;
    const D3DXVECTOR3 leaning{0.0f, 1.0f, -0.2f};
    D3DXVECTOR3 axis;
    D3DXVec3Normalize(&axis, &leaning);
    p->axis[0] = axis.x;
    p->axis[1] = axis.y;
    p->axis[2] = axis.z;
    p->mode = 1;
    p->depth_test = 0;
    return true;
}

namespace efEffect {

CTornado::CTornado(runtime_t& runtime, const float position[3], float size, float height)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      gustCentre{position[0], position[1] + height / 2.0f, position[2]},
      size(size),
      height(height),
      // Mended: the count was truncated from the height unchecked, so a NaN
      // or huge height gave a wild count; it saturates (NaN 0).
      total(saturated_count(6.0f * height)) {
    hold_texture(runtime, resources, u"wind_00");
    hold_texture(runtime, resources, u"wind_03");
    PlaySE(runtime, u"ef077", 100, 0.0);
    PlaySE(runtime, u"ef121", 100, 0.0);
}

bool CTornado::Update(double dt) {
    runtime_t& rt = runtime();
    if (made < total) {
        const std::uint32_t steps = EmissionCount(time, dt, kSwirlPeriod / rate);
        // One long frame can be due several steps, so both loops test the total again and made
        // stops exactly on it, as the equality that ends Update requires. A total of 43 takes
        // eight steps of five and one of three.
        for (std::uint32_t j = 0; j < steps && made < total; ++j) {
            for (std::uint32_t i = 0; i < kSwirlsPerStep && made < total; ++i) {
                // made < total holds here, so total is at least 1 and this never divides by zero.
                const float f = static_cast<float>(made) / static_cast<float>(total);
                const float s = std::sin(kPi * f);
                const double lifetime = (2.0f + 0.4f * draw_u(rt)) / rate;
                // (2 - s) / 2 is 1 at the foot and 0.5 at mid height, so the swirls are smallest
                // where s makes the column widest.
                const float swirlSize = size * (0.9f + 0.2f * draw_u(rt)) * (2.0f - s) / 2.0f;
                const float centre[3] = {position[0], position[1] + height * f, position[2]};
                SpawnWindSwirl(rt, size / 5.0f * s, kFourPi * f, 2, lifetime, centre, 0xA0FFFFFFu,
                               swirlSize, swirlSize);
                ++made;
            }
        }
    }
    const std::uint32_t gusts = EmissionCount(time, dt, kGustPeriod / rate);
    for (std::uint32_t j = 0; j < gusts; ++j)
        SpawnWindSpin(rt, gustCentre, 0.0f, 3.0f * size, 0x64FFFFFFu, 2,
                      (1.6f + 0.4f * draw_u(rt)) / rate);
    // Both conditions matter. A short column, or one with a total of 0, still sends out gusts
    // until the time has passed, while 600 swirls need 120 steps of 0.0133 s, about 1.6 s, and so
    // end on the count.
    return !(made == total && time > 1.0 / rate);
}

CMoveTornado::CMoveTornado(runtime_t& runtime, const float position[3], float sideways, float size,
                           double speed, double startTime)
    : CEffect(runtime, 5, 1, 1, startTime, 1), size(size) {
    const call_scope_t reported(runtime, this, "CMoveTornado", position, sideways, size, speed,
                                startTime);
    // 15 is also the value of kDrift, so with sideways at 1 a speed of 5 covers the 15 units in 3
    // s.
    double crossing = 15.0 / speed;
    // Mended: a speed of 0 (or a NaN or negative one) gave an endless or
    // meaningless crossing, so the tornado never ended; it ends at once.
    if (!std::isfinite(crossing) || crossing < 0.0)
        crossing = 0.0;
    const float foot[3] = {position[0], position[1], position[2] - 1.0f};
    // No registry updates the body, so it moves only through this effect's Update. Its track below
    // covers the same distance on the same linear curve as the swirls' drift, which keeps the
    // marked rectangle with them.
    body = std::make_unique<CBillboard>(
        runtime, record(foot, 1.2f * size, 2.4f * size, colour, 0.0f, 0.0f, 0.5f), 5, crossing);
    set_track<3>(body->position_track, TrackLerp3, curve_t(CurveLinear),
                 {foot[0] + kDrift * sideways, foot[1] + 0.0f, foot[2] + 0.0f});
    // Only the width changes: at size 10 it narrows from 12 to 6 while the height stays 24.
    set_track<2>(body->size_track, TrackLerp2, curve_t(CurvePow2), {0.6f * size, 2.4f * size});
    for (int i = 0; i < kMovingSwirls; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(kMovingSwirls);
        const float s = CurveSin180(v);
        // The lifetimes vary by about a tenth around the crossing, 2.7 to 3.3 s for one of 3 s.
        // Each swirl drifts the full distance over its own life, so they spread out a little and
        // some outlast the body.
        const double lifetime = (0.9f + 0.2f * draw_u(runtime)) * crossing;
        const float b = (0.9f + 0.2f * draw_u(runtime)) * 1.2f * size * (2.0f - s) / 2.0f;
        const float centre[3] = {foot[0], foot[1] + 2.4f * size * v, foot[2]};
        SpawnMovingSwirl(runtime, 1.2f * size / 5.0f * s, kFourPi * v, kDrift * sideways, lifetime,
                         centre, b, b / 2.0f);
    }
    for (const char16_t* key : {u"ef940", u"ef077b", u"ef048", u"ef064"})
        PlaySE(runtime, key, 100, 0.0);
}

CMoveTornado::~CMoveTornado() = default;

bool CMoveTornado::Update(double dt) {
    if (body == nullptr)
        return false;
    // When the masks share no bit the step is 0: the body is still updated, but it neither moves
    // nor ages.
    const double step = (updateMask & runtime().run_mask) != 0 ? dt : 0.0;
    body->time += step;
    return body->Update(step);
}

void CMoveTornado::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (body == nullptr)
        return;
    float r[4];
    body->GetScreenRect(r);
    // r[1] is taken as the upper edge and r[3] as the lower, with y growing upward: (0, 100, 50,
    // 0) gives w = 10 and h = 20, and the rectangle (10, 80, 40, 20).
    const float w = (r[2] - r[0]) * 0.2f;
    const float h = (r[1] - r[3]) * 0.2f;
    rects.push_back({r[0] + w, r[1] - h, r[2] - w, r[3] + h});
}

}  // namespace efEffect

}  // namespace tavrin::effect
