// The ice spike, its shatter hook, and the shapes built from it that only
// spawn: the single spike, the cluster, the ice rain and the ice balls.

#include <algorithm>
#include <cmath>

#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/matter/matter_local.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Builds pieces of ice from sphere models that break by themselves when their time is up.
// dress_ice_model hangs ShatterIceSpike on each model as its end hook, so the spawn functions can
// return at once and keep no object to watch over the pieces. The spike and the cluster go through
// MakeIceSpike, while the rain and the balls build their own models from the same helpers. The
// matter functions add glows, puffs and flashes with a delay, and the delays of sounds are matched
// by hand to the lifetimes of the models.
constexpr std::uint32_t kIceBlue = 0x006464C8u;

EffectModelParam ice_param(const float position[3], float sx, float sy, float sz, float angle,
                           float uvRight, float uvBottom) {
    EffectModelParam param;
    for (int i = 0; i < 3; ++i)
        param.position[i] = position[i];
    param.scale[0] = sx;
    param.scale[1] = sy;
    param.scale[2] = sz;
    param.angle = angle;
    // The colour carries an alpha of zero; dress_ice_model sets the ring alphas once the mesh is
    // built.
    param.first_colour = kIceBlue;
    param.last_colour = kIceBlue;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = uvRight;
    param.uv[3] = uvBottom;
    return param;
}

// The sliding texture rectangle of the spikes and falling spikes: two u.
void slide_texture(runtime_t& rt, CEffectModel& model) {
    // Only the left and top edges travel, to 0 to 0.1 and 0.1 to 0.3. The right and bottom targets
    // equal the 2 and 3 that the callers pass to ice_param, so those must change together.
    const float a = draw_u(rt);
    const float b = draw_u(rt);
    set_track<4>(model.uv_track, TrackLerpRect, curve_t(CurveLinear),
                 {0.1f * a, 0.1f + 0.20000002f * b, 2.0f, 3.0f});
}

// Texture, end hook, ring alphas and the constant alpha track of every
// ice model.
void dress_ice_model(runtime_t& rt, CEffectModel& model, float strength, std::int32_t lastAlpha) {
    // Call this only after the mesh has been built, because the ring alphas are set on the mesh.
    LoadEffectTexture(rt, model.texture, u"ice_00");
    model.end_hook = ShatterIceSpike;
    // The strength travels as an integer word that the hook reads back; a word of 0 leaves the
    // fragments but no streaks.
    model.end_hook_word = ShatterStrength(strength);
    model.model.SetRingAlpha(255, lastAlpha, curve_t(CurveLinear));
    set_track<1>(model.alpha_track, TrackLerpScalar, curve_t(CurveOne), {1.0f});
}

// Works in place, so a caller that still needs the raw vector must keep it apart, as
// SpawnIceCluster does with its offset.
void normalise(float v[3]) {
    const D3DXVECTOR3 raw{v[0], v[1], v[2]};
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &raw);
    v[0] = unit.x;
    v[1] = unit.y;
    v[2] = unit.z;
}

// The cluster's offsets (in units of d) and height factors.
struct cluster_spike_t {
    float x, z, height;
};
// A count takes rows from the top, so the order is the order of growth: 1 gives the tall centre
// alone, 5 adds the four diagonal spikes and 9 adds the low outer ones.
constexpr cluster_spike_t kCluster[9] = {
    {0.0f, 0.0f, 1.3f},   {0.5f, -0.5f, 1.0f}, {-0.5f, 0.5f, 1.0f},
    {-0.5f, -0.5f, 1.0f}, {0.5f, 0.5f, 1.0f},  {0.0f, 0.8f, 0.8f},
    {0.0f, -0.8f, 0.8f},  {0.8f, 0.0f, 0.8f},  {-0.8f, 0.0f, 0.8f},
};

}  // namespace

namespace matter {

CBillboard* ice_glow(runtime_t& rt, const float point[3], double lifetime, float half,
                     std::uint32_t colour, double delay) {
    CBillboard* const glow = register_with(
        u"ball_02", new CBillboard(rt, record(point, half, half, colour), 5, lifetime));
    // Callers may ignore the result; null means that the glow could not be registered.
    if (glow == nullptr)
        return nullptr;
    set_envelope(glow->alpha_track, 0.1f, 0.9f);
    glow->depth_test = 0;
    // A delay of 0.1 starts the clock at -0.1, so the glow reaches time 0 that much later.
    glow->time = 0.0 - delay;
    return glow;
}

void ice_puffs(runtime_t& rt, const float point[3], std::uint32_t colour, float factor,
               double delay) {
    // Each puff draws its own life and size. The second spans 0.2 to 0.7 of its size where the
    // first spans 0.4 to 1, giving a smaller puff inside a larger one.
    for (int j = 0; j < 2; ++j) {
        const double life = 0.7 + 0.2 * draw_U(rt);
        const float z = factor * (0.8f + 0.4f * draw_u(rt));
        CPrimitive* const puff =
            j == 0 ? SpawnWindPuff(rt, point, colour, life, 0.4f * z, z, 2)
                   : SpawnWindPuff(rt, point, colour, life, 0.2f * z, 0.7f * z, 2);
        if (puff != nullptr)
            puff->time = 0.0 - delay;
    }
}

void ice_sparkle(runtime_t& rt, const float base[3], float reach, double lifetime, float glowHalf,
                 float crossScale, double delay) {
    // The glows and the flash lie on the vertical line above the base, each at a random height up
    // to `reach`, so they do not follow a leaning spike.
    for (const std::uint32_t colour : {0xA0643296u, 0xA03232C8u}) {
        const float at[3] = {base[0], base[1] + draw_w(rt) * reach, base[2]};
        ice_glow(rt, at, lifetime, glowHalf, colour, delay);
    }
    const float at[3] = {base[0], base[1] + draw_w(rt) * reach, base[2]};
    const double life = 1.5 + 0.7 * draw_U(rt);
    const float size = (4.0f + 4.0f * draw_u(rt)) * crossScale;
    SpawnCrossFlash(rt, at, 0xFF6464C8u, life, size, kQuarterPi, delay);
}

}  // namespace matter

float CurveRoot2ThreeTwentieths(double t) {
    // Rises steeply and then holds: 0.0375 gives 0.5, and from 0.15 on the value is 1. A negative
    // t must not be passed, as its root is not a number.
    return t < 0.15 ? static_cast<float>(std::sqrt(t / 0.15)) : 1.0f;
}

float CurvePow2Half(double t) {
    // Starts slowly and arrives at half time: 0.25 gives 0.25 and 0.5 gives 1. SpawnIceRain relies
    // on that half for its moment of impact.
    if (!(t < 0.5))
        return 1.0f;
    const double s = 2.0 * t;
    return static_cast<float>(s * s);
}

// Returns null when the mesh cannot be built, so callers that use the result must test it.
CEffectModel* MakeIceSpike(runtime_t& runtime, const float position[3], const float axis[3],
                           float width, float length, double lifetime, float glow) {
    // The height starts at 0 while the width is already final, so the spike shoots out along its
    // axis without thickening.
    const EffectModelParam param = ice_param(position, width, 0.0f, width, 0.0f, 2.0f, 3.0f);
    auto* const model = new CEffectModel(runtime, &param, lifetime, 5);
    const std::uint32_t segments = sphere_segments(runtime);
    if (!model->model.BuildSphere(segments, 2, 0.0f, kPi)) {
        delete model;
        return nullptr;
    }
    // Alpha runs in a straight line from 255 to -240, passing zero a little beyond the middle (255
    // / 495, about 0.52), which leaves one end of the spike clear.
    dress_ice_model(runtime, *model, 17.0f * glow, -240);
    slide_texture(runtime, *model);
    for (int i = 0; i < 3; ++i)
        model->axis[i] = axis[i];
    model->turn_to_axis = 1;
    // The curve is done at 15 percent of the life, so a spike that lives 0.8 seconds is at full
    // length after 0.12.
    set_track<3>(model->scale_track, TrackLerp3, curve_t(CurveRoot2ThreeTwentieths),
                 {width, length, width});
    return model;
}

bool ShatterIceSpike(CEffectModel& model) {
    runtime_t& rt = model.runtime();
    // The fragments come first and for every strength; the test below decides only about the
    // streaks.
    ShatterIntoFragments(model);

    const std::uint32_t word = model.end_hook_word;
    if (word == 0)
        return false;
    const auto p = static_cast<float>(word);
    const float* const at = model.position;
    for (int i = 0; i < 2; ++i) {
        const float life = 0.7f + 0.4f * draw_u(rt);
        const float size = 0.6f + 0.6f * draw_u(rt);
        // The strength sets how far the streaks fly: a word of 17 gives 11.9 to 22.1 units.
        const float distance = (0.7f + 0.6f * draw_u(rt)) * p;
        // Gives 80 to 179, which fits in the byte it is shifted into below.
        const std::uint32_t alpha = 80u + XorShift128Next(rt.random) % 100u;
        float dir[3];
        RandomDirection(dir, rt.random);
        const float end[3] = {at[0] + distance * dir[0], at[1] + distance * dir[1],
                              at[2] + distance * dir[2]};
        CBBAfter* const streak =
            SpawnCrossStreak(rt, at, end, (alpha << 24) | 0x6464C8u, life, size);
        // The trailing part lasts a third of the streak's own life, so 0.9 seconds gives 0.3.
        if (streak != nullptr)
            streak->after_lifetime = life / 3.0f;
    }
    return false;
}

CEffectModel* SpawnIceSpike(runtime_t& runtime, const float position[3], const float lean[3],
                            float scale) {
    const call_scope_t reported(runtime, "SpawnIceSpike", position, lean, scale);
    const float s = 4.0f * scale;
    const float l = 24.0f * scale;
    // The lean is added to straight up, so a zero lean stands upright and (1, 0, 0) tilts by 45
    // degrees.
    float axis[3] = {lean[0] + 0.0f, lean[1] + 1.0f, lean[2] + 0.0f};
    normalise(axis);
    // The result may be null, yet the puffs, glows and sounds below still follow.
    CEffectModel* const model = MakeIceSpike(runtime, position, axis, s, l, 0.8, scale);
    matter::ice_puffs(runtime, position, 0xC8FFFFFFu, 7.0f * scale, 0.0);
    matter::ice_glow(runtime, position, 0.8, 4.8f * scale, 0x406464C8u, 0.0);
    for (const std::uint32_t colour : {0xA0643296u, 0xA03232C8u}) {
        const float at[3] = {position[0], position[1] + draw_w(runtime) * l, position[2]};
        matter::ice_glow(runtime, at, 0.8, 3.2f * scale, colour, 0.0);
    }
    const float at[3] = {position[0], position[1] + draw_w(runtime) * l, position[2]};
    const double life = 1.5 + 0.7 * draw_U(runtime);
    SpawnCrossFlash(runtime, at, 0xFF6464C8u, life, (4.0f + 4.0f * draw_u(runtime)) * scale,
                    kQuarterPi, 0.0);
    PlaySE(runtime, u"ef376", 100, 0.0);
    PlaySE(runtime, u"ef051", 100, 0.0);
    // Delayed by the same 0.8 seconds that the spike lives, so the breaking is heard as it
    // shatters. Change both together.
    PlaySE(runtime, u"ef095", 100, 0.8);
    PlaySE(runtime, u"ef376", 100, 0.8);
    return model;
}

void SpawnIceCluster(runtime_t& runtime, const float position[3], std::int32_t count, float size,
                     std::int32_t loud) {
    const call_scope_t reported(runtime, "SpawnIceCluster", position, count, size, loud);
    // These factors tie the cluster to the single spike: size 6 gives e = 1, a basic width of 4
    // and a basic length of 24, as SpawnIceSpike has at scale 1.
    const float e = size / 6.0f;
    const float d = 1.3f * size;
    const float l = 4.0f * size;
    // Mended: the table of nine was read for any count; the count is held
    // to 0..9.
    const std::int32_t n = std::clamp(count, 0, 9);
    for (std::int32_t i = 0; i < n; ++i) {
        const cluster_spike_t& row = kCluster[i];
        // Each further spike lives 0.01 seconds less, so the ninth breaks at 0.72 and the centre
        // last, at 0.8.
        const double lifetime = 0.8 - 0.01 * i;
        const float s = (0.9f + 0.2f * draw_u(runtime)) * (4.0f * e);
        const float offset[3] = {row.x * d, 0.0f, row.z * d};
        const float point[3] = {position[0] + offset[0], position[1] + offset[1],
                                position[2] + offset[2]};
        // The fixed 14 upwards against an offset that grows with size makes the spikes lean
        // outwards, and more so in larger clusters. The centre has no offset and stays upright.
        float axis[3] = {offset[0] + 0.0f, offset[1] + 14.0f, offset[2] + 0.0f};
        normalise(axis);
        const float height = row.height * l;
        MakeIceSpike(runtime, point, axis, s, height, lifetime, e);
        matter::ice_puffs(runtime, point, 0xC8FFFFFFu, 9.0f * e, 0.0);
        matter::ice_glow(runtime, point, lifetime, 1.2f * s, 0x406464C8u, 0.0);
        matter::ice_sparkle(runtime, point, height, lifetime, 0.8f * s, e, 0.0);
    }
    // Played once for the cluster and outside the loop, so a count of 0 is still heard.
    PlaySE(runtime, u"ef376", 100, 0.0);
    PlaySE(runtime, u"ef051", 100, 0.0);
    PlaySE(runtime, u"ef095", 100, 0.8);
    PlaySE(runtime, u"ef376", 100, 0.8);
    if (loud >= 1)
        PlaySE(runtime, u"ef806", 100, 0.8);
}

void SpawnIceRain(runtime_t& runtime, const float position[3], float size, std::int32_t loud) {
    const call_scope_t reported(runtime, "SpawnIceRain", position, size, loud);
    const float c = size / 6.0f;
    for (int d = 0; d < 5; ++d) {
        // The five pieces live 1.6, 1.5, 1.4, 1.3 and 1.2 seconds, which staggers both their
        // landing and their breaking.
        const double lifetime = 1.6 - 0.1 * d;
        float offset[3] = {0.0f, 0.0f, 0.0f};
        // The first piece falls on the target itself. The others alternate between the two sides
        // of x, 0.7 to 1.2 sizes out, and scatter up to one size either way along z.
        if (d >= 1) {
            offset[2] = (2.0f * draw_u(runtime) - 1.0f) * size;
            const float sign = (d % 2) != 0 ? -1.0f : 1.0f;
            offset[0] = sign * (0.7f + 0.5f * draw_u(runtime)) * size;
        }
        const float ground[3] = {position[0] + offset[0], position[1] + offset[1],
                                 position[2] + offset[2]};
        // The centre piece is 1.4 times the basic size and the others 0.8, so the middle one
        // stands out.
        const float f = d == 0 ? 1.4f : 0.8f;
        const float s = (0.9f + 0.2f * draw_u(runtime)) * (4.0f * c) * f;
        const float l = 12.0f * c * f;
        const float drop = d == 0 ? 20.0f : 14.0f + 4.0f * draw_u(runtime);
        const float sky[3] = {ground[0], ground[1] + drop, ground[2]};
        const float turn = kTwoPi * draw_u(runtime);
        const EffectModelParam param = ice_param(sky, 0.0f, turn, 0.0f, 0.0f, 2.0f, 3.0f);
        auto* const model = new CEffectModel(runtime, &param, lifetime, 5);
        XorShift128Next(runtime.random);  // drawn and not used
        if (!model->model.BuildSphere(5, 2, 0.0f, kPi)) {
            delete model;
        } else {
            dress_ice_model(runtime, *model, 17.0f * c, 255);
            slide_texture(runtime, *model);
            set_track<3>(model->scale_track, TrackLerp3, curve_t(CurveRoot2ThreeTwentieths),
                         {s, l, s});
            // The fall takes the first half of the life and gathers speed on the way; the piece
            // then rests on the ground until it shatters.
            set_track<3>(model->position_track, TrackLerp3, curve_t(CurvePow2Half),
                         {ground[0], ground[1], ground[2]});
        }
        // Matches the curve that ends the fall at half time: the first piece lands at 0.8 and the
        // last at 0.6. If the curve changes, this has to follow.
        const double impact = lifetime / 2.0;
        matter::ice_puffs(runtime, ground, 0xC8FFFFFFu, 9.0f * c, impact);
        matter::ice_glow(runtime, ground, lifetime, 1.2f * s, 0x406464C8u, impact);
        matter::ice_sparkle(runtime, ground, l, lifetime, 0.8f * s, c, impact);
    }
    // One set of sounds serves all five pieces. 0.55 comes just ahead of the earliest landing at
    // 0.6, and 1.1 just ahead of the earliest break at 1.2.
    PlaySE(runtime, u"ef376", 100, 0.55);
    PlaySE(runtime, u"ef051", 100, 0.55);
    PlaySE(runtime, u"ef095", 100, 1.1);
    PlaySE(runtime, u"ef376", 100, 1.1);
    if (loud >= 1)
        PlaySE(runtime, u"ef806", 100, 1.1);
}

void SpawnIceBall(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnIceBall", position, size);
    // Two balls share one centre but have their own turn and proportions, so their surfaces cross
    // and look less regular.
    for (int k = 0; k < 2; ++k) {
        const float turn = kTwoPi * draw_u(runtime);
        const EffectModelParam param = ice_param(position, 0.0f, 0.0f, 0.0f, turn, 3.0f, 3.0f);
        auto* const model = new CEffectModel(runtime, &param, 1.0, 5);
        XorShift128Next(runtime.random);  // drawn and not used
        XorShift128Next(runtime.random);  // drawn and not used
        if (!model->model.BuildSphere(5, 5, 0.0f, kPi)) {
            delete model;
        } else {
            dress_ice_model(runtime, *model, 2.0f * size, 255);
            // Width and height are drawn apart, each within a tenth of the size, so the ball comes
            // out slightly flattened or stretched.
            const float a = (0.9f + 0.2f * draw_u(runtime)) * size;
            const float b = (0.9f + 0.2f * draw_u(runtime)) * size;
            set_track<3>(model->scale_track, TrackLerp3, curve_t(CurveRoot2ThreeTwentieths),
                         {a, b, a});
            // The target is the starting position, so the ball stays where it is.
            set_track<3>(model->position_track, TrackLerp3, curve_t(CurvePow2Half),
                         {position[0], position[1], position[2]});
        }
        for (const std::uint32_t colour : {0xA0643296u, 0xA03232C8u}) {
            float dir[3];
            RandomDirection(dir, runtime.random);
            // The root spreads the glows through the ball instead of crowding them at its centre.
            const float r = std::sqrt(draw_w(runtime)) * size;
            const float at[3] = {position[0] + dir[0] * r, position[1] + dir[1] * r,
                                 position[2] + dir[2] * r};
            matter::ice_glow(runtime, at, 1.3, 0.5f * size, colour, 0.1);
        }
        for (int j = 0; j < 2; ++j) {
            float dir[3];
            RandomDirection(dir, runtime.random);
            // The flashes may lie up to one and a half sizes out, beyond the ice itself.
            const float r = std::sqrt(draw_w(runtime)) * 1.5f * size;
            const float at[3] = {position[0] + dir[0] * r, position[1] + dir[1] * r,
                                 position[2] + dir[2] * r};
            SpawnCrossFlash(runtime, at, 0xFF6464C8u, 1.3, (0.5f + 0.5f * draw_u(runtime)) * size,
                            0.785398f, 0.1);
        }
    }
    // The first sound matches the 0.1 delay of the glows and flashes, the second the 1.0 second
    // life of the balls.
    PlaySE(runtime, u"ef051", 100, 0.1);
    PlaySE(runtime, u"ef095", 100, 1.0);
}

}  // namespace tavrin::effect
