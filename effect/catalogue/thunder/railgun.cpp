// The railgun: a long scrolling beam to the side of the muzzle, rings and
// spinning cylinders at the muzzle, and volleys of short lightning runs.

#include <algorithm>
#include <cmath>

#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Fires the railgun in two stages. SpawnRailgun plays the sounds and makes the shines and all
// volleys of lightning runs at once, staggered by negative start times, then creates the CRailgun
// that lives on. Its constructor makes a visible beam and a private holder of equal life. Each
// update steps the holder first, then turns the 0.05 s periods passed into bursts at the muzzle.
// The holder ends the effect and supplies its screen rectangle, while the beam, rings and
// cylinders are not kept by the railgun.
constexpr double kBurstPeriod = 0.05;
constexpr double kBurstEnd = 0.9;  // of the life
constexpr float kDegree = 0.017453292f;
// An eighth of pi, so k from 1 to 3 gives 22.5, 45 and 67.5 degrees.
constexpr float kVolleyStep = 0.3926991f;
constexpr float kBeamLength = 150.0f;

}  // namespace

namespace efEffect {

CRailgun::CRailgun(runtime_t& runtime, const float position[3], float width, std::uint8_t tinted,
                   double life, float direction, float length)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      life(life),
      position{position[0], position[1], position[2]},
      direction(direction),
      length(length),
      width(width),
      tinted(tinted) {
    const call_scope_t reported(runtime, this, "CRailgun", position, width, tinted, life, direction,
                                length);
    // A direction of 0 counts as the +x side. Only the sign matters here, but burst() uses the
    // value itself in its axes.
    const bool ahead = direction >= 0.0f;
    holder = std::make_unique<CBillboard>(
        runtime, record(position, length, 0.0f, 0xFFFFFFFFu, 0.0f, ahead ? -1.0f : 1.0f, 0.0f), 5,
        life);
    // The width is already length at the start, so only the height opens and closes. A life of 2 s
    // has it full at 0.1 s, held until 1.8 s and gone at 2 s.
    set_track<2>(holder->size_track, TrackLerp2, curve_t(CurveRise5Fall90),
                 {length, 0.35f * width});
    // The beam's length is its second size, so a quarter turn lays it along x; the sign chooses
    // the side.
    const float rotation = kDegree * (ahead ? -90.0f : 90.0f);
    // Mended: the texture's height length / width × 0.25 was infinite (or
    // NaN) for a beam of width 0; such a beam has no width, its height is 0.
    const float v = width != 0.0f ? length / width * 0.25f : 0.0f;
    // The texture height follows the beam's proportions: length 150 and width 2 give a v of 18.75.
    CBillboard* const beam =
        register_with(tinted != 0 ? u"beam_00" : u"beam_02",
                      new CBillboard(runtime,
                                     record(position, 0.0f, length, 0xFFFFFFFFu, rotation, 0.0f,
                                            -1.0f, {0.75f, 0.0f, 1.0f, v}),
                                     5, life));
    if (beam != nullptr) {
        set_track<2>(beam->size_track, TrackLerp2, curve_t(CurveRise5Fall90),
                     {width / 2.0f, length});
        // Both v coordinates move at the same rate, so the texture scrolls without stretching.
        set_track<4>(beam->uv_track, TrackRate4, curve_t(CurveLinear), {0.0f, -5.0f, 0.0f, -5.0f});
        beam->depth_test = 0;
    }
}

CRailgun::~CRailgun() = default;

bool CRailgun::Update(double dt) {
    // The same masked step that HolderDrivenUpdate works out for itself, which is why that call
    // takes the plain dt. Passing the step on to it would mask twice.
    const double step = (updateMask & runtime().run_mask) != 0 ? dt : 0.0;
    if (!HolderDrivenUpdate(*this, holder.get(), dt))
        return false;
    // The time at which this step began, as time already includes it.
    const double from = time - step;
    const double last = kBurstEnd * life;
    if (from < last) {
        const std::uint32_t k = EmissionCount(time, step, kBurstPeriod);
        // The test uses the step's start plus j periods. With a life of 1, a start of 0.88 and k
        // of 2, j 0 passes (0.88) and j 1 stops (0.93 is above 0.9). This keeps a long step from
        // bursting far beyond the cut-off.
        for (std::uint32_t j = 0; j < k && from + kBurstPeriod * j <= last; ++j)
            burst();
    }
    return true;
}

void CRailgun::burst() {
    runtime_t& rt = runtime();
    const float r = 0.8f * width;
    // The axis leans toward the beam's side: a direction of 1 gives the diagonal between +x and
    // up. The cylinder below uses the same axis.
    const float axisOut[3] = {direction, 1.0f, 0.0f};
    CPrimitive* const ring = register_with(
        u"circle_02",
        new CPrimitive(rt, record(position, 0.0f, 0.0f, tinted != 0 ? 0x78643296u : 0x78C86432u), 5,
                       1, axisOut, 0.3));
    // A ring that fails to register is skipped, and the cylinder is still made.
    if (ring != nullptr) {
        set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot8), {1.1f * r, 1.1f * r});
        set_envelope(ring->alpha_track, 0.0f, 0.7f);
        ring->depth_test = 0;
    }
    EffectModelParam param;
    for (int i = 0; i < 3; ++i)
        param.position[i] = position[i];
    // With width 2, r is 1.6 and the cylinder starts at (1.12, 6.4, 1.12). Its scale track then
    // takes it to (1.6, 0, 1.6), widening as it flattens.
    param.scale[0] = 0.7f * r;
    param.scale[1] = 4.0f * r;
    param.scale[2] = 0.7f * r;
    // The burst's one random draw, made whether or not the ring registered.
    param.angle = kTwoPi * draw_u(rt);
    param.first_colour = param.last_colour = tinted != 0 ? 0x64643296u : 0x64C86432u;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 3.0f;
    param.uv[3] = 1.0f;
    auto* const spiral = new CEffectModel(rt, &param, 0.3, 5);
    if (!spiral->model.BuildCylinder(12, 1.5f, 1.0f))
        return;
    LoadEffectTexture(rt, spiral->texture, u"effect09");
    // Clears the top byte of the base's first colour only; the last colour keeps its 0x64.
    spiral->base.first_colour &= 0x00FFFFFFu;
    set_track<3>(spiral->scale_track, TrackLerp3, curve_t(CurveLinear), {r, 0.0f, r});
    // Turns by a further 9 degrees over the cylinder's 0.3 s.
    set_track<1>(spiral->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                 {param.angle + 0.15707964f});
    set_track<1>(spiral->alpha_track, TrackFadeInHoldOut, curve_t(CurvePow2), {0.2f}, {0.6f});
    spiral->axis[0] = direction;
    spiral->axis[1] = 1.0f;
    spiral->axis[2] = 0.0f;
    spiral->turn_to_axis = 1;
    spiral->cull = 0;
    spiral->depth_test = 0;
}

void CRailgun::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (holder != nullptr)
        rects.push_back(HolderRectTwiceHigh(*holder));
}

}  // namespace efEffect

efEffect::CRailgun* SpawnRailgun(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnRailgun", request);
    const float duration = request.param1();
    const bool tinted = request.param2 != 0.0f;
    const float* const p = request.position;
    const float scale = request.scale[0];
    for (const char16_t* key : {tinted ? u"ef925c" : u"ef925b", tinted ? u"ef077d" : u"ef077c",
                                u"ef048", u"ef082", u"ef153", u"ef810", u"ef931"})
        PlaySE(runtime, key, 100, 0.0);
    for (int i = 0; i < 2; ++i)
        SpawnShine(runtime, p, tinted ? 0x00643296u : 0x00C86432u, 3.0f * scale,
                   tinted ? 0x003232C8u : 0x00C83232u, 1.5 * duration, 0.0);
    // Mended: the volley count came from the request unchecked, so a huge
    // or NaN duration gave a wild loop; it goes through the checked
    // conversion (0..1000), and the runs' segment count saturates.
    const std::int32_t volleys =
        CountFromValue(std::max(1.0, 0.9 * static_cast<double>(duration) / 0.2));
    const std::int32_t segments = SaturateToInt32(std::trunc(3.0f * scale));
    const char16_t* const texture = tinted ? u"thunder_00" : u"thunder_04";
    const float angle = request.rotation[0];
    // A duration of 2 gives 9 volleys, and a short one still gives 1. All their runs exist from
    // this call on.
    for (std::int32_t i = 0; i < volleys; ++i) {
        for (int k = 1; k <= 3; ++k) {
            const float a = static_cast<float>(k) * kVolleyStep;
            for (const float side : {-1.0f, 1.0f}) {
                const float reach = scale * (4.0f + 2.0f * draw_u(runtime));
                // The request's rotation is a signed factor on x here, not an angle. With factor
                // 1, k 1 and reach 5 the offset is about (8.12, ±1.91, 0); the added 0.7 pushes
                // the fan forward.
                const float v[3] = {angle * (std::cos(a) + 0.7f) * reach,
                                    side * std::sin(a) * reach, 0.0f * reach};
                const float end[3] = {p[0] + v[0], p[1] + v[1], p[2] + v[2]};
                const float bend[3] = {p[0] + v[0] / 2.0f, p[1] + v[1] / 2.0f, p[2] + v[2] / 2.0f};
                CLightningRun* const run =
                    SpawnLightningRun(runtime, texture, p, bend, end, 0.2f * scale, 0.8f * scale,
                                      segments, 0.7f * scale, 0.3);
                run->depth_test = 0;
                // Volley 2 (the third) with k 3 starts at -0.44, so volleys follow one another by
                // 0.2 s and pairs by 0.02 s.
                run->time = 0.0 - 0.2 * i - 0.02 * (k - 1);
            }
        }
    }
    const float muzzle[3] = {p[0], p[1], p[2] - 1.0f};
    return new efEffect::CRailgun(runtime, muzzle, scale, tinted ? 1 : 0,
                                  static_cast<double>(duration), angle, kBeamLength);
}

}  // namespace tavrin::effect
