// The ice needles, their shatter hook and the large ice burst.

#include <cmath>
#include <string>

#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/ramp_curves.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Grows crystal needles out of a point and breaks them up at the end of their life.
// CIceNeedle::Update turns elapsed time into calls of start_needle, which spawns the crystals,
// glows and puffs and keeps one invisible column per needle. When a crystal ends, its hook
// ShatterIceModel breaks up the mesh and, by the strength stored at its making, throws streaks and
// shards. CIceSpecial holds only a covering column, around which SpawnIceSpecial sets registered
// single needles. The columns are not registered, so their owner has to step them through
// advance_columns.
constexpr std::uint32_t kIceBlue = 0x006464C8u;
constexpr std::uint32_t kGlowColours[2] = {0xA0643296u, 0xA06464C8u};
constexpr float kShardFactors[4] = {2.0f, 2.0f, 1.0f, 1.0f};

// The masked step: dt when the effect's update groups run, else 0.
double masked(const CEffect& effect, double dt) {
    return (effect.updateMask & effect.runtime().run_mask) != 0 ? dt : 0.0;
}

// Advances every live column by dt; a column whose life is over is deleted
// and its entry set to null. A column still waiting for its start (negative
// time) only counts down.
void advance_columns(std::vector<std::unique_ptr<CBillboard>>& columns, double dt) {
    for (std::unique_ptr<CBillboard>& column : columns) {
        if (column == nullptr)
            continue;
        column->time += dt;
        if (column->time < 0.0)
            continue;
        // The entry is nulled and not erased. CIceSpecial::Update takes an empty vector to mean
        // that its column was never made, so erasing would make it build a second one.
        if (!column->Update(dt))
            column.reset();
    }
}

void collect_columns(const std::vector<std::unique_ptr<CBillboard>>& columns,
                     std::vector<screen_rect_t>& rects) {
    for (const std::unique_ptr<CBillboard>& column : columns) {
        if (column == nullptr)
            continue;
        float r[4];
        column->GetScreenRect(r);
        rects.push_back({r[0], r[1], r[2], r[3]});
    }
}

// The texture's file name without folder and extension; empty without one.
std::u16string texture_stem(const D3DTexture* texture) {
    if (texture == nullptr || !texture->path)
        return {};
    std::u16string name = *texture->path;
    const std::u16string::size_type slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    // The folder has to be gone before this search, or a dot in a folder name would cut the wrong
    // part: "a.b/ice_00" gives "ice_00", while the other order would give "a".
    const std::u16string::size_type dot = name.rfind(u'.');
    if (dot != std::u16string::npos)
        name.erase(dot);
    return name;
}

// `v` turned about z by `angle` radians.
void turn_about_z(float v[3], float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Both results need the old x and y, so neither is written back until both are known.
    const float x = v[0] * c - v[1] * s;
    const float y = v[0] * s + v[1] * c;
    v[0] = x;
    v[1] = y;
}

}  // namespace

float CurveRoot2TwoFifths(double t) {
    return t < 0.4 ? static_cast<float>(std::sqrt(t / 0.4)) : 1.0f;
}

std::uint32_t ShatterStrength(float value) {
    // Mended: the strength was a float truncated to an unsigned word
    // unchecked, undefined for a negative value or NaN; those give 0 and
    // values past the range the largest word.
    if (!(value >= 1.0f))
        return 0;
    // As a float this limit rounds up to 2^32, the first value the cast below could not hold. The
    // next smaller float, 4294967040, still converts.
    if (value >= 4294967295.0f)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value);
}

void ShatterIntoFragments(CEffectModel& model) {
    const std::u16string name = texture_stem(model.texture.get());
    D3DXMATRIX texture_matrix;
    // Maps 0..1 onto the model's texture window: the scale is the window's extent, and the third
    // row holds its corner, added for row vectors (u, v, 1). A window of (0.1, 0.1, 2, 3) gives
    // scales 1.9 and 2.9, so u = 1 lands on 2.
    D3DXMatrixScaling(&texture_matrix, model.uv[2] - model.uv[0], model.uv[3] - model.uv[1], 1.0f);
    texture_matrix._31 = model.uv[0];
    texture_matrix._32 = model.uv[1];
    const D3DXMATRIX world = model.World();
    model.model.Shatter(name.empty() ? nullptr : name.c_str(), model.category, &world,
                        &texture_matrix, 13.0f, 1.0);
}

CEffectModel* SpawnIceCrystal(runtime_t& rt, const float point[3], float width, double life,
                              float drift) {
    EffectModelParam param;
    for (int i = 0; i < 3; ++i)
        param.position[i] = point[i];
    // The height starts at 0; the caller's scale track raises the crystal from there.
    param.scale[0] = width;
    param.scale[1] = 0.0f;
    param.scale[2] = width;
    param.angle = 0.0f;
    param.first_colour = kIceBlue;
    param.last_colour = kIceBlue;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 2.0f;
    param.uv[3] = 3.0f;
    auto* const model = new CEffectModel(rt, &param, life, 5);
    const std::uint32_t segments = sphere_segments(rt);
    if (!model->model.BuildSphere(segments, 2, 0.0f, kPi)) {
        delete model;
        return nullptr;
    }
    LoadEffectTexture(rt, model->texture, u"ice_00");
    model->end_hook = ShatterIceModel;
    // The strength is cut to a whole number: width 1.7 gives 3, while a width below 0.5 gives 0
    // and the crystal then breaks without streaks or shards.
    model->end_hook_word = ShatterStrength(2.0f * width);
    model->model.SetRingAlpha(255, -240, curve_t(CurveLinear));
    set_track<1>(model->alpha_track, TrackLerpScalar, curve_t(CurveOne), {1.0f});
    // Drawn after the segment count. With both draws 0.5 and a drift of 0.2 the window moves from
    // (0, 0, 2, 3) to (0.05, 0.2, 2, 3).
    const float a = draw_u(rt);
    const float b = draw_u(rt);
    set_track<4>(model->uv_track, TrackLerpRect, curve_t(CurveLinear),
                 {0.1f * a, 0.1f + drift * b, 2.0f, 3.0f});
    return model;
}

void SpawnIceNeedleGlows(runtime_t& rt, const float point[3], float width, double life) {
    for (const std::uint32_t colour : kGlowColours) {
        CBillboard* const glow = register_with(
            u"ball_02",
            new CBillboard(rt, record(point, 1.4f * width, 1.4f * width, colour), 5, life));
        if (glow == nullptr)
            continue;
        set_envelope(glow->alpha_track, 0.1f, 0.9f);
        glow->depth_test = 0;
    }
}

bool ShatterIceModel(CEffectModel& model) {
    runtime_t& rt = model.runtime();
    ShatterIntoFragments(model);

    const std::uint32_t word = model.end_hook_word;
    // Leaving here uses none of the random draws below.
    if (word == 0)
        return false;
    const auto p = static_cast<float>(word);
    const float* const at = model.position;
    for (int i = 0; i < 2; ++i) {
        const float life = 0.7f + 0.40000004f * draw_u(rt);
        const float size = 0.6f + 0.6f * draw_u(rt);
        const std::uint32_t alpha = XorShift128Next(rt.random) % 100u + 80u;
        const float speed = (0.7f + 0.59999996f * draw_u(rt)) * p;
        const float a = kTwoPi * draw_w(rt);
        const float b = kTwoPi * draw_w(rt);
        // A unit vector, with a as the elevation and b as the heading, so speed alone is the
        // length.
        const float dir[3] = {std::cos(a) * std::cos(b), std::sin(a), std::cos(a) * std::sin(b)};
        // The extra speed on y lifts the whole sphere of end points: the height gained lies
        // between 0 and twice speed, so no streak ends below its start.
        const float end[3] = {at[0] + speed * dir[0], at[1] + speed * dir[1] + speed,
                              at[2] + speed * dir[2]};
        CBBAfter* const streak =
            SpawnCrossStreak(rt, at, end, (alpha << 24) | 0x6464C8u, life, size);
        if (streak != nullptr)
            streak->after_lifetime = life / 3.0f;
    }
    for (const float factor : kShardFactors) {
        const float size = (0.1f - 0.060000002f * draw_u(rt)) * p;
        const double life = 0.4 + 0.1 * draw_U(rt);
        const float rotation = kTwoPi * draw_u(rt);
        const float theta = kTwoPi * draw_w(rt);
        // Between 0.7 p and 1.3 p: for p = 2 and a draw of 0.5 it is 2, so the shard moves 2
        // outwards and, by its factor, 4 or 2 upwards.
        const float j = 0.7f * p + draw_u(rt) * (1.3f * p - 0.7f * p);
        // All of a shard's draws come before the billboard, so a shard that cannot be registered
        // does not shift the values of the next.
        const double delay = -0.15 * draw_U(rt);
        CBillboard* const shard = register_with(
            u"ice_01", new CBillboard(rt, record(at, size, size, 0xC86464C8u, rotation), 5, life));
        if (shard == nullptr)
            continue;
        set_track<3>(
            shard->position_track, TrackLerp3, curve_t(CurveRoot2),
            {at[0] + j * std::cos(theta), at[1] + j * factor, at[2] + j * std::sin(theta)});
        set_envelope(shard->alpha_track, 0.1f, 0.7f);
        shard->depth_test = 0;
        shard->time = delay;
    }
    return false;
}

namespace efEffect {

// The count is stored as at least 1, which keeps the unsigned count - 1 in Update from wrapping
// round.
CIceNeedle::CIceNeedle(runtime_t& runtime, const float origin[3], std::int32_t count,
                       std::uint8_t registerNow, double startTime, float step, float size)
    : CEffect(runtime, 5, 1, 1, startTime, registerNow != 0 ? 5 : 0),
      origin{origin[0], origin[1], origin[2]},
      step(step),
      direction{step, 3.0f, 0.0f},
      size(size),
      count(count < 1 ? 1u : static_cast<std::uint32_t>(count)) {
    const call_scope_t reported(runtime, this, "CIceNeedle", origin, count, registerNow, startTime,
                                step, size);
    // The fixed 3 in y keeps this vector from having zero length. A step of 1 gives about (0.32,
    // 0.95, 0).
    const D3DXVECTOR3 raw{step, 3.0f, 0.0f};
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &raw);
    direction[0] = unit.x;
    direction[1] = unit.y;
    direction[2] = unit.z;
    hold_texture(runtime, resources, u"ice_00");
    hold_texture(runtime, resources, u"cross_00");
    hold_texture(runtime, resources, u"wind_00");
}

CIceNeedle::~CIceNeedle() {
    resources.ReleaseAll();
}

void CIceNeedle::start_needle() {
    runtime_t& rt = runtime();
    const std::uint32_t c = made;
    const std::uint32_t n = count;
    // Sizes rise evenly to the full size at the last needle: in a row of four they are 5/8, 6/8,
    // 7/8 and 8/8, and a single needle has the full size.
    const float q = size * static_cast<float>(c + 1 + n) / static_cast<float>(2 * n);
    const float h = 3.0f * q;
    const float point[3] = {origin[0] + 1.5f * step * q * static_cast<float>(c), origin[1] + 0.3f,
                            origin[2] + 0.0f};
    // The needle's age, counted from its own mark and not from this update: at time 0.40 needle 2,
    // due at 0.36, starts 0.04 s old. If the effect's clock is negative, so is this, and the
    // needle waits.
    const double start = time - static_cast<double>(c) * interval;

    // The invisible column: only its screen rectangle is used.
    float columnAt[3] = {point[0], point[1], point[2]};
    if (step != 0.0f)
        columnAt[0] = point[0] + 0.8f * step * q;
    auto column = std::make_unique<CBillboard>(
        rt, record(columnAt, q, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f), 5, needleLife);
    // 3.45 q is half the length of the middle crystal, 2.3 * 3 q = 6.9 q.
    set_track<2>(column->size_track, TrackLerp2, curve_t(CurveRoot2Fifth),
                 {step != 0.0f ? 2.1f * q : 1.5f * q, 3.45f * q});
    column->time = start;
    columns.push_back(std::move(column));

    // The crystals: the up axes differ in x only before the common turn.
    constexpr float kAxisFactors[5] = {0.0f, -1.0f, 1.0f, -2.0f, 2.0f};
    for (int s = 0; s < 5; ++s) {
        CEffectModel* const model = SpawnIceCrystal(rt, point, q, needleLife, 0.20000002f);
        if (model == nullptr)
            continue;
        // Crystal 0 stands upright, the next two lean to either side and the last two lean twice
        // as far in x before normalising. The turn then tilts the whole cluster towards the side
        // the row runs to; with step 0 all five stay upright.
        float axis[3] = {direction[0] * kAxisFactors[s], direction[1], direction[2]};
        turn_about_z(axis, -0.3f * step);
        for (int i = 0; i < 3; ++i)
            model->axis[i] = axis[i];
        model->turn_to_axis = 1;
        const float length = s == 0 ? 2.3f * h : (s <= 2 ? 1.5f * h : h);
        set_track<3>(model->scale_track, TrackLerp3, curve_t(CurveRoot2Fifth), {q, length, q});
        model->time = start;
    }

    SpawnIceNeedleGlows(rt, point, q, needleLife);

    // One draw sizes both puffs, so their proportions hold.
    const float y = 2.8f * q * (0.8f + 0.40000004f * draw_u(rt));
    SpawnWindPuff(rt, point, 0xB4FFFFFFu, needleLife, 0.4f * y, y, 2);
    SpawnWindPuff(rt, point, 0xB4FFFFFFu, needleLife, 0.2f * y, 0.7f * y, 2);
    PlaySE(rt, u"ef051", 100, 0.0);
    // Raised last, since the index above is read from it, and raised even if a crystal failed, so
    // no needle is tried twice.
    ++made;
}

bool CIceNeedle::Update(double dt) {
    const double d = masked(*this, dt);
    // Older columns move before new ones are made. A new column's clock already holds its exact
    // age, and the other order would add d to it again.
    advance_columns(columns, d);
    if (made < count) {
        // A long step can pass several marks: time 0.40 with d = 0.25 gives 2 - 0 = 2, and both
        // needles start in this update with different ages.
        double k = std::floor(time / interval) - std::floor((time - d) / interval);
        // The first needle shows in the first update.
        if (made == 0 && !(k > 0.0))
            k = 1.0;
        for (; k > 0.0 && made < count; k -= 1.0)
            start_needle();
    }
    if (time >= needleLife)
        PlaySE(runtime(), u"ef095", 100, 0.0);
    // Four needles give 3 * 0.18 + 0.8 = 1.34 s, the end of the last needle's life.
    return time < static_cast<double>(count - 1) * interval + needleLife;
}

void CIceNeedle::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    collect_columns(columns, rects);
}

CIceSpecial::CIceSpecial(runtime_t& runtime, double startTime, double life, const float top[3],
                         float height, float width)
    : CEffect(runtime, 5, 1, 1, startTime, 0),
      life(life),
      top{top[0], top[1], top[2]},
      height(height),
      width(width) {
    const call_scope_t reported(runtime, this, "CIceSpecial", startTime, life, top, height, width);
}

CIceSpecial::~CIceSpecial() = default;

bool CIceSpecial::Update(double dt) {
    const double d = masked(*this, dt);
    advance_columns(columns, d);
    if (columns.empty()) {
        const float at[3] = {top[0], top[1] + 0.3f, top[2]};
        auto column = std::make_unique<CBillboard>(
            runtime(), record(at, 1.5f * width, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f, -1.0f), 5, life);
        // The curve is full at 0.4 of the life, so with the 1.2 s of SpawnIceSpecial the column
        // stops growing after 0.48 s.
        set_track<2>(column->size_track, TrackLerp2, curve_t(CurveRoot2TwoFifths),
                     {3.0f * width, height / 2.0f});
        columns.push_back(std::move(column));
    }
    return time < life;
}

void CIceSpecial::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    collect_columns(columns, rects);
}

}  // namespace efEffect

efEffect::CIceNeedle* SpawnIceNeedle(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnIceNeedle", request);
    // Mended: the count was the value truncated to an integer and its sign
    // dropped unchecked (NaN and infinities undefined, the smallest integer
    // overflowing); it goes through the one checked conversion, held to
    // 1000, and only a whole negative number turns the row round.
    const float value = request.param1();
    // Truncating first means -0.5 does not turn the row, while -3.7 does.
    const bool negative = std::isfinite(value) && std::trunc(value) < 0.0f;
    const std::int32_t count = CountFromValue(std::isfinite(value) ? std::fabs(value) : 0.0);
    // Both the spacing and the lean come from step, so its sign mirrors the whole row.
    const float step = negative ? -request.rotation[0] : request.rotation[0];
    return new efEffect::CIceNeedle(runtime, request.position, count, 0, request.time, step,
                                    request.scale[0]);
}

efEffect::CIceSpecial* SpawnIceSpecial(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnIceSpecial", request);
    const float* const p = request.position;
    const float s = 1.5f * request.scale[0];
    const float s2 = 1.5f * s;
    const float h = 20.0f * s;
    for (int i = 0; i < 6; ++i) {
        // Row 0 is the highest and row 5 stands at the request's height. For scale 1, h is 30 and
        // the rows lie 6 apart.
        const float y = p[1] + h * static_cast<float>(5 - i) / 5.0f;
        const double delay = -0.04 * i;
        const float right[3] = {p[0] + s2, y, p[2]};
        const float left[3] = {p[0] - s2, y, p[2]};
        const float middle[3] = {p[0], y, p[2]};
        auto* const a = new efEffect::CIceNeedle(runtime, right, 1, 1, request.time, 1.0f, s);
        // With a negative clock the needle is still made in the first update, but its column and
        // crystals take that clock over and wait it out.
        a->time = delay;
        auto* const b = new efEffect::CIceNeedle(runtime, left, 1, 1, request.time, -1.0f, s);
        b->time = delay;
        auto* const c = new efEffect::CIceNeedle(runtime, middle, 1, 1, request.time, 0.0f, s2);
        c->time = delay;
    }
    // The height equals the top's distance above the request's position, so the column reaches
    // down to it: 52.5 for scale 1.
    const float top[3] = {p[0], p[1] + (15.0f * s + h), p[2]};
    return new efEffect::CIceSpecial(runtime, request.time, 1.2, top, 15.0f * s + h, s2);
}

}  // namespace tavrin::effect
