// The billboard and model spawners: flares, rings, streaks, spark-ball
// sparks, shines, wind swirls and hit flashes.

#include "effect/catalogue/shared/spawn_billboards.h"

#include <array>

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The growing quad of the simple helpers: record size 0, size track to
// (size, size) along `curve`, alpha held to 0.7 of the life, then falling.
template <class Drawable>
Drawable* grow(Drawable* made, const char16_t* key, float size, curve_t::plain_t curve,
               std::uint8_t depth) {
    Drawable* const b = register_with(key, made);
    // Passes the failure on, so callers of the public helpers built on this must expect null.
    if (b == nullptr)
        return nullptr;
    // The callers make the record with size 0, so the track shows the quad growing from nothing to
    // the full size.
    set_track<2>(b->size_track, TrackLerp2, curve_t(curve), {size, size});
    set_envelope(b->alpha_track, 0.0f, 0.7f);
    // The billboard helpers pass 0 here and the primitive helpers pass 1.
    b->depth_test = depth;
    return b;
}

// Shared by SpawnCylinderModel and SpawnCylinderModelFade, which differ in `facing` alone. The
// result is a flat ring rather than a tube, because the height stays 0 throughout.
CEffectModel* spawn_cylinder(runtime_t& runtime, const float position[3], std::uint32_t colourA,
                             float radius, std::uint32_t colourB, float vSpan, double lifetime,
                             bool facing) {
    EffectModelParam param;
    for (int i = 0; i < 3; ++i) {
        param.position[i] = position[i];
        param.scale[i] = 0.0f;
    }
    param.angle = 0.0f;
    param.first_colour = colourA;
    param.last_colour = colourB;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 8.0f;
    param.uv[3] = vSpan;
    auto* model = new CEffectModel(runtime, &param, lifetime, 5);
    if (!model->model.BuildCylinder(32, 0.5f, 1.0f)) {
        // The model has been made by this point, so it must be deleted here. SpawnRingPillar
        // instead returns its model in the same case, so only callers of this one can read null as
        // a failed build.
        delete model;
        return nullptr;
    }
    LoadEffectTexture(runtime, model->texture, u"effect06");
    // Just x and z grow; y starts at 0 and ends at 0. As the mesh runs from radius 0.5 to 1, a
    // radius of 4 ends as a ring with an inner edge at 2 and an outer edge at 4.
    set_track<3>(model->scale_track, TrackLerp3, curve_t(CurveRoot2), {radius, 0.0f, radius});
    set_envelope(model->alpha_track, 0.0f, 0.7f);
    const std::array<float, 4> inner = colour_floats(colourA);
    const std::array<float, 4> outer = colour_floats(colourB);
    // Colours the mesh from colourA on the inside to colourB on the outside.
    model->model.SetRingColor(inner.data(), outer.data(), curve_t(CurveLinear));
    // The facing variant turns to the camera and drops the depth test. The other keeps the model's
    // own settings for both.
    if (facing) {
        model->face_camera = 1;
        model->depth_test = 0;
    }
    return model;
}

// One flare of SpawnShine.
void shine_flare(runtime_t& runtime, const char16_t* key, const float position[3], float size,
                 std::uint32_t colour, float rotation, const std::array<float, 4>& end,
                 double lifetime, double delay) {
    CBillboard* const b = register_with(
        key, new CBillboard(runtime, record(position, size, size, colour, rotation), 5, lifetime));
    if (b == nullptr)
        return;
    b->depth_test = 0;
    // A negative age holds the flare back until `delay` seconds have passed.
    b->time = -delay;
    // The end colour includes its alpha, so an end alpha of 0 fades the flare out. There is no
    // separate alpha envelope here.
    set_track<4>(b->colour_track, TrackLerpColor, curve_t(CurveLinear), end);
}

// A core, glow or halo of the hit flashes: record size 0 growing to (w, h)
// along CurveRoot2, alpha held to 0.7.
CBillboard* flash_part(runtime_t& runtime, const char16_t* key, const float position[3],
                       std::uint32_t colour, float rotation, float w, float h, double delay) {
    // The life is fixed at 0.2 s; callers choose the look and the delay, not the duration.
    CBillboard* const b = register_with(
        key, new CBillboard(runtime, record(position, 0.0f, 0.0f, colour, rotation), 5, 0.2));
    if (b == nullptr)
        return nullptr;
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {w, h});
    set_envelope(b->alpha_track, 0.0f, 0.7f);
    b->depth_test = 0;
    b->time = -delay;
    return b;
}

}  // namespace

CBillboard* SpawnBillboard(runtime_t& runtime, const char16_t* key, const float position[3],
                           double lifetime, float size, std::uint32_t colour,
                           std::int32_t category) {
    const call_scope_t reported(runtime, "SpawnBillboard", key, position, lifetime, size, colour,
                                category);
    // Grows along CurveRoot2 with the depth test off.
    return grow(new CBillboard(runtime, record(position, 0.0f, 0.0f, colour), category, lifetime),
                key, size, CurveRoot2, 0);
}

CBillboard* SpawnBillboardRoot4(runtime_t& runtime, const char16_t* key, const float position[3],
                                double lifetime, float size, std::uint32_t colour,
                                std::int32_t category) {
    const call_scope_t reported(runtime, "SpawnBillboardRoot4", key, position, lifetime, size,
                                colour, category);
    // Matches SpawnBillboard except for the growth curve, CurveRoot4.
    return grow(new CBillboard(runtime, record(position, 0.0f, 0.0f, colour), category, lifetime),
                key, size, CurveRoot4, 0);
}

CPrimitive* SpawnPrimitiveRoot4(runtime_t& runtime, const char16_t* key, const float position[3],
                                double lifetime, float size, std::uint32_t colour,
                                std::int32_t category) {
    const call_scope_t reported(runtime, "SpawnPrimitiveRoot4", key, position, lifetime, size,
                                colour, category);
    // The primitive counterpart of SpawnBillboardRoot4: it takes the up axis, and the depth test
    // is on.
    return grow(new CPrimitive(runtime, record(position, 0.0f, 0.0f, colour), category, 0, kUpAxis,
                               lifetime),
                key, size, CurveRoot4, 1);
}

CPrimitive* SpawnGlowPrimitive(runtime_t& runtime, const char16_t* key, const float position[3],
                               double lifetime, float size, std::uint32_t colour,
                               const float* direction) {
    const call_scope_t reported(runtime, "SpawnGlowPrimitive", key, position, lifetime, size,
                                colour, direction);
    // Without a direction the primitive uses mode 0 and the up axis; with one it uses mode 1 and
    // that direction. The two must change together.
    const std::uint8_t mode = direction != nullptr ? 1 : 0;
    auto* made = new CPrimitive(runtime, record(position, 0.0f, 0.0f, colour), 5, mode,
                                direction != nullptr ? direction : kUpAxis, lifetime);
    return grow(made, key, size, CurveRoot2, 1);
}

CEffectModel* SpawnCylinderModel(runtime_t& runtime, const float position[3], std::uint32_t colourA,
                                 float radius, std::uint32_t colourB, float vSpan,
                                 double lifetime) {
    const call_scope_t reported(runtime, "SpawnCylinderModel", position, colourA, radius, colourB,
                                vSpan, lifetime);
    // Faces the camera, and comes back null when the cylinder cannot be built.
    return spawn_cylinder(runtime, position, colourA, radius, colourB, vSpan, lifetime, true);
}

CEffectModel* SpawnCylinderModelFade(runtime_t& runtime, const float position[3],
                                     std::uint32_t colourA, float radius, std::uint32_t colourB,
                                     float vSpan, double lifetime) {
    const call_scope_t reported(runtime, "SpawnCylinderModelFade", position, colourA, radius,
                                colourB, vSpan, lifetime);
    return spawn_cylinder(runtime, position, colourA, radius, colourB, vSpan, lifetime, false);
}

CPrimitive* SpawnStreakPrimitive(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                 float length, float width, const float direction[3],
                                 float distance, double lifetime) {
    const call_scope_t reported(runtime, "SpawnStreakPrimitive", position, colour, length, width,
                                direction, distance, lifetime);
    // Starts at 70% of the final width and length, and the size track brings it to the rest. The
    // axis given here is a placeholder that is overwritten below.
    CPrimitive* const p = register_with(
        u"ball_03", new CPrimitive(runtime, record(position, 0.7f * width, 0.7f * length, colour),
                                   2, 0, kUpAxis, lifetime));
    if (p == nullptr)
        return nullptr;
    set_track<2>(p->size_track, TrackLerp2, curve_t(CurveRoot2), {width, length});
    // The direction is not normalised here, so the streak travels `distance` times its length: (0,
    // 1, 0) with distance 3 ends 3 units up, and (0, 2, 0) ends 6 up.
    set_track<3>(p->position_track, TrackLerp3, curve_t(CurveRoot2),
                 {position[0] + distance * direction[0], position[1] + distance * direction[1],
                  position[2] + distance * direction[2]});
    set_envelope(p->alpha_track, 0.1f, 0.8f);
    // The streak's own direction replaces the up axis it was built with, so it lies along its
    // path.
    for (int i = 0; i < 3; ++i)
        p->axis[i] = direction[i];
    p->face_camera = 1;
    return p;
}

CBillboard* SpawnSparkBallBillboard(runtime_t& runtime, const float position[3],
                                    std::uint32_t colour, double lifetime, float height,
                                    float width, float rotation, float pivotEnd) {
    const call_scope_t reported(runtime, "SpawnSparkBallBillboard", position, colour, lifetime,
                                height, width, rotation, pivotEnd);
    // The texture rectangle takes the left quarter of the image at full height.
    CBillboard* const b = register_with(
        u"spark_ball", new CBillboard(runtime,
                                      record(position, 0.7f * width, 0.7f * height, colour,
                                             rotation, 0.0f, 0.0f, {0.0f, 0.0f, 0.25f, 1.0f}),
                                      5, lifetime));
    if (b == nullptr)
        return nullptr;
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {width, height});
    // The second pivot component moves from the record's 0 to pivotEnd, so the spark shifts along
    // its own length as it grows.
    set_track<2>(b->pivot_track, TrackLerp2, curve_t(CurveRoot2), {0.0f, pivotEnd});
    set_envelope(b->alpha_track, 0.1f, 0.8f);
    b->depth_test = 0;
    return b;
}

CBillboard* SpawnSparkBallInward(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                 float height, float width, float rotation, float pivotStart,
                                 double lifetime) {
    const call_scope_t reported(runtime, "SpawnSparkBallInward", position, colour, height, width,
                                rotation, pivotStart, lifetime);
    // The same quarter of the image as in SpawnSparkBallBillboard but with top and bottom swapped,
    // which turns the spark end for end.
    CBillboard* const b = register_with(
        u"spark_ball", new CBillboard(runtime,
                                      record(position, width, height, colour, rotation, 0.0f,
                                             pivotStart, {0.0f, 1.0f, 0.25f, 0.0f}),
                                      5, lifetime));
    if (b == nullptr)
        return nullptr;
    // Shrinks to 40% of its size while the pivot moves from pivotStart to 0.4, the reverse of the
    // outward spark.
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {0.4f * width, 0.4f * height});
    set_track<2>(b->pivot_track, TrackLerp2, curve_t(CurvePow2), {0.0f, 0.4f});
    set_envelope(b->alpha_track, 0.2f, 0.9f);
    b->depth_test = 0;
    return b;
}

CPrimitive* SpawnRingPrimitive(runtime_t& runtime, const float position[3], double lifetime,
                               float startSize, float endSize, std::uint32_t colour,
                               std::int32_t category, std::uint8_t depth) {
    const call_scope_t reported(runtime, "SpawnRingPrimitive", position, lifetime, startSize,
                                endSize, colour, category, depth);
    // The width and height are equal at both ends, so the ring stays round; endSize may be smaller
    // than startSize to make it close in.
    CPrimitive* const p = register_with(
        u"circle_18", new CPrimitive(runtime, record(position, startSize, startSize, colour),
                                     category, 0, kUpAxis, lifetime));
    if (p == nullptr)
        return nullptr;
    set_track<2>(p->size_track, TrackLerp2, curve_t(CurveLinear), {endSize, endSize});
    p->depth_test = depth;
    set_envelope(p->alpha_track, 0.0f, 0.7f);
    return p;
}

void SpawnShine(runtime_t& runtime, const float position[3], std::uint32_t colour, float size,
                std::uint32_t endColour, double lifetime, double delay) {
    const call_scope_t reported(runtime, "SpawnShine", position, colour, size, endColour, lifetime,
                                delay);
    // Converted once because the three flares share the same end colour.
    const std::array<float, 4> end = colour_floats(endColour);
    // The colour's own alpha byte is replaced in each flare, by 200, 100 and 240, so callers may
    // leave it at 0. For size 2 the flares measure 1.2, 2.8 and 0.8.
    shine_flare(runtime, u"shine_00", position, 0.6f * size, with_alpha(colour, 0xC8u), 0.0f, end,
                lifetime, delay);
    shine_flare(runtime, u"shine_00", position, 1.4f * size, with_alpha(colour, 0x64u), 0.1f, end,
                lifetime, delay);
    shine_flare(runtime, u"ball_03", position, 0.4f * size, with_alpha(colour, 0xF0u), 0.0f, end,
                lifetime, delay);
}

CBillboard* SpawnImpactRings(runtime_t& runtime, const float position[3], std::uint32_t colour,
                             float size, std::int32_t count, float flareScale, double delay) {
    const call_scope_t reported(runtime, "SpawnImpactRings", position, colour, size, count,
                                flareScale, delay);
    // The two shines have fixed colours; `colour` affects the rings alone. The first colour has no
    // alpha byte because SpawnShine supplies its own.
    SpawnShine(runtime, position, 0xC86432u, 1.5f * size * flareScale, 0x00C83232u, 0.2, delay);
    SpawnShine(runtime, position, 0xC86432u, 2.0f * size * flareScale, 0x00C83232u, 0.2, delay);
    const std::uint32_t ring_colour = half_alpha(colour);
    // Holds the last ring that registered. It stays null when count is 0 or below, even though the
    // shines above have been made.
    CBillboard* last = nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        if (CBillboard* const b =
                SpawnBillboard(runtime, u"circle_11", position, 0.3, 1.5f * size, ring_colour, 5)) {
            // Each ring starts 0.05 s after the one before: with a delay of 0.1 the third begins
            // at age -0.2. The second loop uses the same times, so the two kinds of ring start in
            // pairs.
            b->time = -(0.05 * i) - delay;
            last = b;
        }
    }
    for (std::int32_t i = 0; i < count; ++i) {
        if (CBillboard* const b =
                SpawnBillboard(runtime, u"circle_30", position, 0.3, 2.8f * size, ring_colour, 5)) {
            b->time = -(0.05 * i) - delay;
            last = b;
        }
    }
    return last;
}

bool SpawnWindSwirl(runtime_t& runtime, float radius, float azimuth, std::int32_t category,
                    double lifetime, const float centre[3], std::uint32_t colour, float size,
                    float endSize) {
    const call_scope_t reported(runtime, "SpawnWindSwirl", radius, azimuth, category, lifetime,
                                centre, colour, size, endSize);
    const float rotation = kTwoPi * draw_u(runtime);
    // Each random bit becomes 0 or 1 and picks a mirroring in the record below. With a = 1 the
    // image runs from 0 to 1 across, and with a = 0 from 1 to 0; b does the same vertically.
    const float a = static_cast<float>(1u - draw_bit(runtime));
    const float b = static_cast<float>(1u - draw_bit(runtime));
    CPrimitive* const p =
        register_with(u"wind_00", new CPrimitive(runtime,
                                                 record(centre, size, size, colour, rotation, 0.0f,
                                                        0.0f, {1.0f - a, 1.0f - b, a, b}),
                                                 category, 0, kUpAxis, lifetime));
    if (p == nullptr)
        return false;
    const auto life = static_cast<float>(lifetime);
    // The azimuth advances by π for each second of life, so a swirl that lives 2 s goes once round
    // the centre at a constant radius.
    set_track<3>(p->position_track, TrackOrbit, curve_t(CurveLinear), {azimuth, 0.0f, radius},
                 {azimuth + kPi * life, 0.0f, radius});
    set_track<2>(p->size_track, TrackLerp2, curve_t(CurvePow2), {endSize, endSize});
    // Turns about itself at one revolution a second, twice its orbital speed.
    set_track<1>(p->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                 {rotation + kTwoPi * life});
    set_envelope(p->alpha_track, 0.2f, 0.8f);
    // Clears just the alpha of the current state, so the swirl starts out transparent until its
    // envelope takes over.
    p->current.colour &= 0x00FFFFFFu;
    return true;
}

CBillboard* SpawnWindSpin(runtime_t& runtime, const float position[3], float startSize,
                          float endSize, std::uint32_t colour, std::int32_t category,
                          double lifetime) {
    const call_scope_t reported(runtime, "SpawnWindSpin", position, startSize, endSize, colour,
                                category, lifetime);
    const float rotation = kTwoPi * draw_u(runtime);
    CBillboard* const b = register_with(
        u"wind_03",
        new CBillboard(runtime, record(position, startSize, startSize, colour, rotation), category,
                       lifetime));
    if (b == nullptr)
        return nullptr;
    // Growing and shrinking use different curves. Equal sizes fall to CurvePow2, where the choice
    // makes no difference because both ends match.
    set_track<2>(b->size_track, TrackLerp2, curve_t(endSize > startSize ? CurveRoot2 : CurvePow2),
                 {endSize, endSize});
    // Scaling the angle by the lifetime keeps the spin at one revolution a second however long the
    // billboard lives.
    set_track<1>(b->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                 {rotation + kTwoPi * static_cast<float>(lifetime)});
    set_envelope(b->alpha_track, 0.3f, 0.7f);
    b->depth_test = 0;
    return b;
}

CBillboard* SpawnHitFlash(runtime_t& runtime, std::uint32_t coreColour, float aspect,
                          std::uint8_t sideSparks, double delay, const float position[3],
                          std::uint32_t lineColour, float size, float rotation) {
    const call_scope_t reported(runtime, "SpawnHitFlash", coreColour, aspect, sideSparks, delay,
                                position, lineColour, size, rotation);
    CBillboard* last = nullptr;
    // The line starts wide with no height, then stretches to 5 times the size while its width
    // closes to 0.
    if (CBillboard* const line = register_with(
            u"ball_03",
            new CBillboard(runtime,
                           record(position, 0.3f * size * aspect, 0.0f, lineColour, rotation), 5,
                           0.2))) {
        set_track<2>(line->size_track, TrackLerp2, curve_t(CurveLinear), {0.0f, 5.0f * size});
        set_envelope(line->alpha_track, 0.1f, 0.7f);
        line->depth_test = 0;
        line->time = -delay;
        last = line;
    }
    // Widens the parts by a damped share of the aspect, while their height takes all of it. At
    // aspect 2, k is 1.3, so the 0.4 core at size 1 becomes 0.52 wide and 0.8 high. At aspect 1 or
    // below the width is left alone.
    const float k = aspect > 1.0f ? 1.0f + 0.3f * (aspect - 1.0f) : 1.0f;
    const struct {
        const char16_t* key;
        float scale;
    } parts[3] = {{u"ball_02", 0.4f}, {u"ball_02", 0.9f}, {u"hit1", 1.2f}};
    for (const auto& part : parts) {
        if (CBillboard* const b =
                flash_part(runtime, part.key, position, coreColour, rotation, part.scale * size * k,
                           part.scale * size * aspect, delay))
            last = b;
    }
    if (sideSparks != 0) {
        const float s = 1.5f * size;
        const std::uint32_t colour = half_alpha(coreColour);
        const float pivots[2] = {2.5f, 3.0f};
        // The two sparks differ in pivot and start time alone; the second begins 0.05 s after the
        // first.
        for (int i = 0; i < 2; ++i) {
            CBillboard* const b =
                register_with(u"hit2", new CBillboard(runtime,
                                                      record(position, 0.2f * s * aspect, 0.0f,
                                                             colour, rotation, 0.0f, pivots[i]),
                                                      5, 0.2));
            if (b == nullptr)
                continue;
            // Narrows to a third of its width while its length grows from 0 to s.
            set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear),
                         {0.2f * s * aspect / 3.0f, s});
            set_envelope(b->alpha_track, 0.0f, 0.7f);
            b->depth_test = 0;
            b->time = -(0.05 * i) - delay;
            last = b;
        }
    }
    // The last piece in build order that registered, or null when none did. A non-null result does
    // not mean that every piece was made.
    return last;
}

CBillboard* SpawnHitBurst(runtime_t& runtime, const float position[3], std::uint32_t colour,
                          float size, double delay) {
    const call_scope_t reported(runtime, "SpawnHitBurst", position, colour, size, delay);
    CBillboard* last = nullptr;
    // The same parts as in SpawnHitFlash. With no aspect or rotation they come out round and at
    // the sizes that function gives for an aspect of 1, without the line and side sparks.
    const struct {
        const char16_t* key;
        float scale;
    } parts[3] = {{u"ball_02", 0.4f}, {u"ball_02", 0.9f}, {u"hit1", 1.2f}};
    for (const auto& part : parts) {
        if (CBillboard* const b = flash_part(runtime, part.key, position, colour, 0.0f,
                                             part.scale * size, part.scale * size, delay))
            last = b;
    }
    return last;
}

}  // namespace tavrin::effect
