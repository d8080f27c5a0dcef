// The floor trap marker with its emission, and the talisman seal.

#include <cstdint>

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/circles/circles.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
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

// The upper half of the dome's sphere band: 0.6 π from the pole.
constexpr float kDomeLatitude = 1.8849558f;

// The colour's RGB with the alpha byte trunc(a × factor).
std::uint32_t with_byte(std::uint32_t rgb, std::uint32_t a, double factor) {
    // The product is truncated, not rounded: 255 × 0.7 is 178.5 and gives 178. The result must fit
    // a byte, which holds for `a` up to 255 and the factors below 1 used here.
    return with_alpha(rgb, static_cast<std::uint32_t>(static_cast<std::int32_t>(a * factor)));
}

// A primitive lying flat on the floor at the position.
CPrimitive* flat(runtime_t& runtime, const char16_t* key, const float position[3], float size,
                 std::uint32_t colour, float rotation, double lifetime, std::int32_t category) {
    // The result is null when the registration gives nothing back, so callers test it before they
    // set a track.
    return register_with(
        key, new CPrimitive(runtime, record(position, size, size, colour, rotation), category, 0,
                            kUpAxis, lifetime));
}

// One light dome of the pair: a sphere band to 0.6 π whose texture runs
// upward at 1 + 0.4 i per second, fading out toward its lower rim. Deleted
// when its sphere cannot be built.
void dome(runtime_t& runtime, const float position[3], float s, std::uint32_t colour,
          std::int32_t layer, int i) {
    EffectModelParam param;
    for (int k = 0; k < 3; ++k)
        param.position[k] = position[k];
    param.scale[0] = 0.9f * s;
    param.scale[1] = 1.8f * s;
    param.scale[2] = 0.9f * s;
    param.angle = 0.0f;
    param.first_colour = colour;
    param.last_colour = colour;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 1.0f;
    param.uv[3] = 3.0f;
    auto* const model = new CEffectModel(runtime, &param, 1.0, layer);
    // This check comes before the texture and the tracks, so a failed dome leaves nothing half set
    // up. The model must not be touched after the delete.
    if (!model->model.BuildSphere(16, 16, 0.0f, kDomeLatitude)) {
        delete model;
        return;
    }
    LoadEffectTexture(runtime, model->texture, u"effect06");
    // The first dome scrolls at 1.0 and the second at 1.4, so the two textures slide past each
    // other instead of moving as one.
    const float rate = 1.0f + 0.4f * static_cast<float>(i);
    // Both corners of the texture window get the same pair of rates, so the window moves without
    // stretching.
    set_track<4>(model->uv_track, TrackRate4, curve_t(CurveLinear), {0.1f, rate, 0.1f, rate});
    set_envelope(model->alpha_track, 0.2f, 0.7f);
    model->base.last_colour = with_alpha(model->base.last_colour, 0);
    model->last_colour = with_alpha(model->last_colour, 0);
}

// A talisman billboard: "fuda" in layer 2 without the depth test.
CBillboard* talisman(runtime_t& runtime, const float position[3], float w, float h,
                     std::uint32_t colour, float rotation, double lifetime, double time) {
    CBillboard* const b = register_with(
        u"fuda", new CBillboard(runtime, record(position, w, h, colour, rotation), 2, lifetime));
    if (b == nullptr)
        return nullptr;
    b->depth_test = 0;
    // The caller passes the age already negated: -0.7 means a start 0.7 s from now.
    b->time = time;
    return b;
}

}  // namespace

namespace efEffect {

// A colour without any RGB cannot tint anything, so it becomes white with its alpha kept, and the
// marker moves to layer 6. For example 0x80000000 is stored as 0x80FFFFFF. Both tests look at the
// argument, not the stored colour, which by then is no longer black.
CTrap::CTrap(runtime_t& runtime, const float position[3], std::uint32_t colour, bool crosses,
             bool domes, float size)
    : CMarker(runtime, u"ball_03", position, size,
              (colour & 0x00FFFFFFu) == 0 ? colour | 0x00FFFFFFu : colour),
      marker_layer((colour & 0x00FFFFFFu) == 0 ? 6 : 5),
      crosses(crosses),
      domes(domes) {
    const call_scope_t reported(runtime, this, "CTrap", position, colour, crosses, domes, size);
}

// An alpha of 0 only stops the emission: pieces already made live on, and the marker stays
// registered. Since this always returns true, the marker never ends itself from here.
bool CTrap::Update(double dt) {
    if (alpha != 0)
        EmitTrapMarker(runtime(), position, colour, scale, alpha, marker_layer, crosses, domes,
                       tall_motes, time, running_dt(dt));
    return true;
}

}  // namespace efEffect

// Nothing is remembered between calls. What to emit follows from t, the time after the step, and
// dt, the step itself, so a caller has to pass a clock that moves on by the same dt.
void EmitTrapMarker(runtime_t& runtime, const float position[3], std::uint32_t colour, float size,
                    std::int32_t alpha, std::int32_t layer, bool crosses, bool domes, bool tall,
                    double t, double dt) {
    const float s = size;
    const std::uint32_t rgb = colour & 0x00FFFFFFu;
    // The two alphas are multiplied as bytes with whole-number division: 128 with a colour alpha
    // of 200 gives 25600 / 255 = 100. The cast to unsigned means `alpha` has to be between 0 and
    // 255.
    const std::uint32_t a = static_cast<std::uint32_t>(alpha) * (colour >> 24) / 255u;

    const std::uint32_t discs = EmissionCount(t, dt, 0.2);
    // The shadow's alpha is fixed by the layer and does not follow `a`. Its discs go to category 2
    // instead of the marker's own layer.
    const std::uint32_t shadow = layer == 6 ? 0x3C000000u : 0x78000000u;
    for (std::uint32_t k = 0; k < discs; ++k) {
        if (CPrimitive* const p =
                flat(runtime, u"circle_02", position, 1.2f * s, shadow, 0.0f, 0.5, 2))
            set_envelope(p->alpha_track, 0.1f, 0.7f);
    }

    const std::uint32_t rings = EmissionCount(t, dt, 0.1);
    // With domes the ring is drawn at half strength, leaving room for their light: an `a` of 200
    // gives 60 instead of 120.
    const std::uint32_t rune = with_byte(rgb, a, domes ? 0.3 : 0.6);
    for (std::uint32_t k = 0; k < rings; ++k) {
        CPrimitive* const p =
            flat(runtime, u"s_ring0", position, 0.9f * s, rune, static_cast<float>(t), 0.5, layer);
        if (p == nullptr)
            continue;
        // The start and the end both come from t, so each new ring picks up the turn at the
        // current time. At t = 3 it goes from 3.0 to 3.2.
        set_track<1>(p->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                     {static_cast<float>(t + 0.2)});
        set_envelope(p->alpha_track, 0.1f, 0.7f);
    }

    if (domes) {
        // On the first step t equals dt, and one extra pair is made so that the domes show at once
        // instead of after the first 0.5 s. The test t > 0 keeps a step of zero length at time 0
        // from counting as the first.
        const std::uint32_t first = t > 0.0 && t == dt ? 1u : 0u;
        const std::uint32_t count = EmissionCount(t, dt, 0.5) + first;
        const std::uint32_t glow = with_byte(rgb, a, 0.6);
        for (std::uint32_t k = 0; k < count; ++k) {
            for (int i = 0; i < 2; ++i)
                dome(runtime, position, s, glow, layer, i);
        }
    } else {
        // A pulse opens from size 0 and lives 1.6 s, longer than the 0.6 s interval, so several
        // widening circles are visible together.
        const std::uint32_t pulses = EmissionCount(t, dt, 0.6);
        for (std::uint32_t k = 0; k < pulses; ++k) {
            CPrimitive* const p = flat(runtime, u"circle_04", position, 0.0f,
                                       with_byte(rgb, a, 0.7), 0.0f, 1.6, layer);
            if (p == nullptr)
                continue;
            set_track<2>(p->size_track, TrackLerp2, curve_t(CurveRoot2), {1.4f * s, 1.4f * s});
            set_envelope(p->alpha_track, 0.1f, 0.7f);
        }

        const std::uint32_t mote = with_byte(rgb, a, 0.6);
        const char16_t* const key = layer == 6 ? u"ball_03" : u"ball_02";
        // The motes reuse the ring count, so one mote is tried for each ring and both keep the
        // same 0.1 s rhythm.
        for (std::uint32_t k = 0; k < rings; ++k) {
            float start[3];
            DrawDiscPoint(runtime, position, s, start);
            // Plain motes are 0.2 s to 0.4 s wide and twice as tall. Tall ones are half as wide
            // again and four times as tall. With s = 1 and a draw of 0.5, that is 0.3 by 0.6
            // against 0.45 by 1.8.
            float w = (draw_u(runtime) * 0.2f + 0.2f) * s;
            if (tall)
                w *= 1.5f;
            const float height = tall ? w * 4.0f : w * 2.0f;
            CBillboard* const b = register_with(
                key, new CBillboard(runtime, record(start, w, height, mote), layer, 1.4));
            if (b == nullptr)
                continue;
            const float rise = (draw_u(runtime) * 0.5f + 2.0f) * s;
            set_track<3>(b->position_track, TrackLerp3, curve_t(CurveLinear),
                         {start[0], start[1] + rise, start[2]});
            if (tall) {
                // The tall mote shrinks in height only, from 4 w to w, so it ends square as it
                // rises.
                set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {w, w});
                set_envelope(b->alpha_track, 0.2f, 0.8f);
            } else {
                set_envelope(b->alpha_track, 0.1f, 0.7f);
            }
        }
    }

    if (!crosses)
        return;
    const std::uint32_t count = EmissionCount(t, dt, 0.25);
    // The twinkles get the combined alpha `a`, so they weaken together with the rings.
    for (std::uint32_t k = 0; k < count; ++k)
        SpawnTrapTwinkle(runtime, position, s, static_cast<std::int32_t>(a), 128, 127, nullptr);
}

// Elements count from 1 and all colours are opaque. Any other number gives plain white, which
// leaves the talisman untinted.
std::uint32_t TalismanElement(std::int32_t element) {
    static constexpr std::uint32_t kColours[7] = {
        0xFFFA5A32u, 0xFF5A5AFFu, 0xFF6EDC6Eu, 0xFFF0F032u, 0xFF7832F0u, 0xFFFAA032u, 0xFF64B4FAu};
    return element >= 1 && element <= 7 ? kColours[element - 1] : 0xFFFFFFFFu;
}

double SpawnTalismanSeal(runtime_t& runtime, const float position[3], std::int32_t element,
                         float size, bool burst, double delay) {
    const call_scope_t reported(runtime, "SpawnTalismanSeal", position, element, size, burst,
                                delay);
    const float s = size;
    const double d = delay;
    const std::uint32_t k = TalismanElement(element);
    const float half = s / 2.0f;

    // The talisman turns from 8.639 to -0.785, which is 3 π or one and a half turns, while it
    // shrinks to a third. It ends at the size and angle where the next stage starts, so the change
    // of billboards does not show.
    if (CBillboard* const spin =
            talisman(runtime, position, 1.5f * s, 3.0f * s, k, 8.639379501342773f, 0.7, -d)) {
        set_track<2>(spin->size_track, TrackLerp2, curve_t(CurveLinear), {half, s});
        set_track<1>(spin->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                     {-0.7853981852531433f});
        set_envelope(spin->alpha_track, 0.1f, 1.0f);
    }

    // The second stage waits out the 0.7 s of the spin: with a delay of 0.3 its clock starts at
    // -1.0.
    const double second = -0.7 - d;
    if (!burst) {
        if (CBillboard* const drop =
                talisman(runtime, position, half, s, k, -kQuarterPi, 0.8, second)) {
            set_track<3>(drop->position_track, TrackLerp3, curve_t(CurvePow2),
                         {position[0], position[1] - 1.5f * s, position[2]});
            set_track<1>(drop->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                         {-1.5707963705062866f});
            set_envelope(drop->alpha_track, 0.0f, 0.7f);
        }
        // The returned time is the end of the spin, counted like `delay`, not the end of the seal.
        // The drop goes on for another 0.8 s after it.
        return d + 0.7;
    }

    if (CBillboard* const hold = talisman(runtime, position, half, s, k, -kQuarterPi, 0.7, second))
        set_envelope(hold->alpha_track, 0.0f, 0.7f);
    // The glow keeps the element's RGB but takes the alpha 0x80, so the swelling copy and the
    // flashes are see-through over the solid talisman.
    const std::uint32_t glow = (k & 0x00FFFFFFu) | 0x80000000u;
    if (CBillboard* const swell =
            talisman(runtime, position, half, s, glow, -kQuarterPi, 0.7, second)) {
        set_envelope(swell->alpha_track, 0.0f, 0.7f);
        // Both sides grow by 1.4, from (0.5 s, s), so the copy spreads evenly around the talisman
        // that holds still.
        set_track<2>(swell->size_track, TrackLerp2, curve_t(CurveRoot2), {0.7f * s, 1.4f * s});
    }
    // The second flash follows the first by 0.08 s, and both wait for the spin to end.
    for (int j = 0; j < 2; ++j) {
        if (CBillboard* const flash =
                SpawnBillboard(runtime, u"cross_01", position, 0.4, 3.0f * s, glow, 5))
            flash->time = second - 0.08 * j;
    }
    return d + 0.7;
}

}  // namespace tavrin::effect
