// The skill aura: rising streaks and four growing cylinder rings.

#include <cmath>

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/status/status.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace efEffect {

namespace {

// The aura ends with this ring, so together with the ring period it sets how long the aura lasts.
constexpr std::uint32_t kRingCount = 4;

// One streak from a point of the circle around the unit up and outward.
void spawn_streak(runtime_t& rt, const CSkill& skill) {
    // Divides by the rate, which Update has checked to be above 0. A draw of 0.5 at rate 1 gives
    // 0.15 s, and rate 2 halves that.
    const double life = (0.4 + 0.2 * draw_U(rt)) * 0.3 / skill.rate;
    const float thickness = (0.02f + 0.04f * draw_u(rt)) * skill.size;
    const float length = (0.8f + 0.8f * draw_u(rt)) * skill.size;
    // k is the starting radius as a share of the size, and the end lies at 1.25 times that radius.
    // With k = 0.8 and size 2 the streak moves from 1.6 out to 2.0.
    const float k = 0.7f + 0.2f * draw_u(rt);
    const float a = kTwoPi * draw_w(rt);
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float start[3] = {skill.position[0] + k * skill.size * c, skill.position[1],
                            skill.position[2] + k * skill.size * s};
    CPrimitive* const streak = register_with(
        u"effect06",
        new CPrimitive(rt, record(start, thickness, length, with_alpha(skill.colour, 0x78u)), 5, 0,
                       kUpAxis, life));
    // A refused streak leaves before the draw for its end height, so it takes one random value
    // fewer than one that is made.
    if (streak == nullptr)
        return;
    const float end[3] = {skill.position[0] + 1.25f * k * skill.size * c,
                          skill.position[1] + (2.0f + draw_u(rt)) * skill.size,
                          skill.position[2] + 1.25f * k * skill.size * s};
    set_track<3>(streak->position_track, TrackLerp3, curve_t(CurveLinear),
                 {end[0], end[1], end[2]});
    set_envelope(streak->alpha_track, 0.2f, 0.8f);
    // The direction of travel becomes the streak's axis, in place of the upward one it was
    // constructed with, so its length follows its slanted path.
    float along[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float norm = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    // With a size of 0 the start and end coincide. The test avoids a division by 0, and the axis
    // is then a zero vector.
    if (norm > 0.0f) {
        for (float& v : along)
            v /= norm;
    }
    for (int i = 0; i < 3; ++i)
        streak->axis[i] = along[i];
    streak->mode = 1;
    streak->face_camera = 1;
}

// One "circle_18" ring and one widening, sinking "effect09" cylinder.
void spawn_ring(runtime_t& rt, const CSkill& skill) {
    const float point[3] = {skill.position[0], skill.position[1] + 0.3f, skill.position[2]};
    const double life = 0.3 / skill.rate;
    // The flat ring has the same life as the cylinder made below, so the pair ends together.
    SpawnPrimitiveRoot4(rt, u"circle_18", point, life, 1.6f * skill.size,
                        with_alpha(skill.colour, 0x78u), 5);
    EffectModelParam param;
    for (int i = 0; i < 3; ++i)
        param.position[i] = point[i];
    param.scale[0] = 0.7f * skill.size;
    param.scale[1] = skill.height;
    param.scale[2] = 0.7f * skill.size;
    // A random starting angle keeps the texture of successive cylinders from lining up.
    param.angle = kTwoPi * draw_u(rt);
    // The caller's alpha is replaced, so fading is governed by the constants here and not by the
    // colour passed in.
    param.first_colour = with_alpha(skill.colour, 0x64u);
    param.last_colour = param.first_colour;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 3.0f;
    param.uv[3] = 1.0f;
    auto* const model = new CEffectModel(rt, &param, life, 5);
    // If the mesh cannot be built the model is dropped and the flat ring stands alone. Update
    // still counts it as one of the four.
    if (!model->model.BuildCylinder(12, 1.5f, 1.0f)) {
        delete model;
        return;
    }
    LoadEffectTexture(rt, model->texture, u"effect09");
    // The top edge starts transparent.
    model->base.first_colour &= 0x00FFFFFFu;
    // The cleared colour is copied to the model's working fields so that they agree with its base.
    // The last colour keeps its alpha of 0x64, which gives the fade along the cylinder.
    model->first_colour = model->base.first_colour;
    model->model.colour = model->base.first_colour;
    // The radius scale grows from 0.7 to 1 times the size while the height scale goes from
    // `height` to 0, so the cylinder flattens as it widens.
    set_track<3>(model->scale_track, TrackLerp3, curve_t(CurveLinear),
                 {skill.size, 0.0f, skill.size});
    // The turn is small: pi / 20 is 9 degrees over the whole life.
    set_track<1>(model->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                 {param.angle + kPi / 20.0f});
    set_track<1>(model->alpha_track, TrackFadeInHoldOut, curve_t(CurvePow2), {0.2f}, {0.6f});
    model->cull = 0;
}

}  // namespace

CSkill::CSkill(runtime_t& runtime, const float position[3], float size, float height,
               std::uint32_t colour, double rate)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      height(height),
      colour(colour),
      rate(rate) {
    const call_scope_t reported(runtime, this, "CSkill", position, size, height, colour, rate);
}

CSkill::~CSkill() {
    ReleaseHolder(resources);
}

void CSkill::SetPosition(const float value[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = value[i];
}

void CSkill::SetParam3(std::uint32_t value) {
    stopped = value == 0 ? 1 : 0;
}

// Makes the streaks that are due, then the rings, and ends in the same update that makes the
// fourth ring. The pieces are not tied to the aura, so the last ones outlive it.
bool CSkill::Update(double dt) {
    if (stopped != 0)
        return false;
    // Mended: a rate of 0 (or below, or NaN) made every period endless, so
    // the aura never made its rings and never ended; it ends at once.
    if (!(rate > 0.0))
        return false;
    runtime_t& rt = runtime();
    // Streaks come five times as often as rings: at rate 2 the periods are 0.01 s and 0.05 s.
    const std::uint32_t streaks = EmissionCount(time, dt, 0.02 / rate);
    for (std::uint32_t k = 0; k < streaks; ++k)
        spawn_streak(rt, *this);
    // Keeps the count from passing four. With it full, an update makes streaks alone.
    if (rings >= kRingCount)
        return true;
    const std::uint32_t n = EmissionCount(time, dt, 0.1 / rate);
    // A long step can ask for more rings than remain. With 3 made and n = 2, one is made and the
    // loop stops.
    for (std::uint32_t k = 0; k < n && rings < kRingCount; ++k) {
        spawn_ring(rt, *this);
        ++rings;
        if (rings == kRingCount)
            return false;
    }
    return true;
}

}  // namespace efEffect

}  // namespace tavrin::effect
