// The elemental explosion, the spark scatter, the flame smoke burst and the
// fire explosions and blasts.

#include <cmath>
#include <cstdint>
#include <utility>

#include "base/math/random_range.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Twice the 0.75 s for which CExplosion itself runs: the domes and rings play on after their maker
// has ended, and it keeps no pointer to them.
constexpr double kModelLife = 1.5;
constexpr double kWindPeriod = 0.1;
constexpr double kExplosionEnd = 0.75;

// One row of the dome table. The field fixed is read when colour is negative; layer is handed to
// the model as its category, and rate is the speed of the texture scroll along v.
struct dome_t {
    std::int32_t colour;  // 0..4: a colour of the element; -1: colour below
    std::uint32_t fixed;
    std::int32_t layer;
    float rate;
};

// The six domes: two dark ones under the scene's layer, then C, A, B, D.
constexpr dome_t kDomes[6] = {{-1, 0x7D000000u, 2, -0.4f},
                              {-1, 0x64000000u, 2, -0.8f},
                              {2, 0u, 5, 1.0f},
                              {0, 0u, 5, 1.2f},
                              {1, 0u, 5, 1.4f},
                              {3, 0u, 5, 1.6f}};

// A ground quad (flat, Y up, no turn) of half size (z, z).
CPrimitive* ground_quad(runtime_t& rt, const char16_t* key, const float at[3], float z,
                        std::uint32_t colour, double lifetime) {
    // The result can be null, so callers test it before they touch the tracks.
    return register_with(key,
                         new CPrimitive(rt, record(at, z, z, colour), 5, 0, kUpAxis, lifetime));
}

// A byte from trunc(scale × strength), held to 0..255.
std::uint32_t alpha_byte(float scale, float strength) {
    // The negated test turns NaN as well as zero and negative values into 0, and the upper bound
    // comes before the cast because converting an out-of-range float to an integer is undefined.
    // 60 × 0.5 gives 30; 255 × 1.5 gives 382 and is held to 255.
    const float a = std::trunc(scale * strength);
    if (!(a > 0.0f))
        return 0u;
    return a >= 255.0f ? 255u : static_cast<std::uint32_t>(a);
}

}  // namespace

void ExplosionColours(std::int32_t element, std::uint32_t out[5]) {
    static constexpr std::uint32_t kFire[5] = {0xC8C86432u, 0xFAC85032u, 0x64643296u, 0x7DC83232u,
                                               0x64C89664u};
    static constexpr std::uint32_t kEarth[5] = {0xC8FFD700u, 0xFAC86432u, 0x64969632u, 0x7D3C3C14u,
                                                0x64502814u};
    static constexpr std::uint32_t kLight[5] = {0xC8C86496u, 0xFAFFE6B4u, 0x64643296u, 0x7D28143Cu,
                                                0x64502814u};
    static constexpr std::uint32_t kWater[5] = {0xC887CDEBu, 0xFA5FBEFFu, 0x646464C8u, 0x7D3232C8u,
                                                0x6428143Cu};
    static constexpr std::uint32_t kGreen[5] = {0xC864FA14u, 0xFA32C832u, 0x6464F064u, 0x7D3C3C14u,
                                                0x64145014u};
    // Starting from the green row means an unknown element, 0 or a negative one included, still
    // fills all five entries. CExplosion uses entries 0 to 3 for its bright domes, 0 for the
    // ground ring and flash, 1 for the rings and front wind puffs, and 4 for the rear puffs.
    const std::uint32_t* row = kGreen;
    switch (element) {
        case 1:
            row = kFire;
            break;
        case 4:
            row = kEarth;
            break;
        case 5:
            row = kLight;
            break;
        case 7:
            row = kWater;
            break;
        default:
            break;
    }
    for (int i = 0; i < 5; ++i)
        out[i] = row[i];
}

namespace efEffect {

CExplosion::CExplosion(runtime_t& runtime, const float position[3], float size, bool sounds,
                       float flash, std::int32_t element)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      sounds(sounds ? 1 : 0),
      flash(flash),
      element(element) {
    // Nothing visible is made here; the constructor stores the settings, and the first Update
    // builds the explosion from them.
    const call_scope_t reported(runtime, this, "CExplosion", position, size, sounds, flash,
                                element);
}

bool CExplosion::Update(double dt) {
    runtime_t& rt = runtime();
    const float* const p = position;
    const float s = size;
    std::uint32_t colours[5];
    // Looked up in each update, not just the first, because the wind puffs further down need the
    // colours too.
    ExplosionColours(element, colours);
    // A flag, not the time, marks the first update, so the one-time parts appear exactly once
    // however long the first step is.
    if (started == 0) {
        started = 1;
        for (const dome_t& dome : kDomes) {
            const std::uint32_t colour = dome.colour < 0 ? dome.fixed : colours[dome.colour];
            EffectModelParam param;
            for (int i = 0; i < 3; ++i) {
                param.position[i] = p[i];
                param.scale[i] = 0.0f;
            }
            param.angle = 0.0f;
            param.first_colour = colour;
            param.last_colour = colour;
            param.uv[0] = 0.0f;
            param.uv[1] = 0.0f;
            param.uv[2] = 1.0f;
            param.uv[3] = 3.0f;
            auto* const model = new CEffectModel(rt, &param, kModelLife, dome.layer);
            // A dome whose mesh fails is dropped before its tracks are set, and the loop goes on,
            // so the others still appear.
            if (!model->model.BuildSphere(16, 16, 0.0f, 1.8849556f)) {
                delete model;
                continue;
            }
            LoadEffectTexture(rt, model->texture, u"effect06");
            set_track<3>(model->scale_track, TrackLerp3, curve_t(CurveRoot2), {s, s, s});
            // The first and third rates are equal, as are the second and fourth, so both corners
            // of the texture window move together: it slides over the texture and keeps its size
            // of 1 by 3.
            set_track<4>(model->uv_track, TrackRate4, curve_t(CurveLinear),
                         {0.1f, dome.rate, 0.1f, dome.rate});
            set_envelope(model->alpha_track, 0.0f, 0.6f);
            // Clearing just the alpha byte leaves red, green and blue as they were, so the dome
            // fades out without a shift of hue. The rings below clear the first colour instead,
            // since they have to fade in.
            model->base.last_colour = with_alpha(model->base.last_colour, 0u);
        }
        // The ring starts at size 0 and grows to 1.6 times the explosion's size, 4.8 for size 3.
        if (CPrimitive* const ring =
                ground_quad(rt, u"circle_18", p, 0.0f, colours[0], kModelLife)) {
            set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot2), {1.6f * s, 1.6f * s});
            set_envelope(ring->alpha_track, 0.0f, 0.7f);
        }
        for (int i = 0; i < 3; ++i) {
            const float theta = kTwoPi * draw_u(rt);
            // The three start heights are 1, 0.8 and 0.6 of the size, so 3, 2.4 and 1.8 for size
            // 3. The scale track below halves them while the width grows from 0 to the full size,
            // so the rings flatten as they spread.
            const float h = static_cast<float>(5 - i) / 5.0f * s;
            const std::uint32_t colour = with_alpha(colours[1], 0x78u);
            EffectModelParam param;
            for (int k = 0; k < 3; ++k)
                param.position[k] = p[k];
            param.scale[0] = 0.0f;
            param.scale[1] = h;
            param.scale[2] = 0.0f;
            param.angle = theta;
            param.first_colour = colour;
            param.last_colour = colour;
            param.uv[0] = 0.0f;
            param.uv[1] = 0.0f;
            param.uv[2] = 4.0f;
            param.uv[3] = 1.0f;
            auto* const model = new CEffectModel(rt, &param, kModelLife, 5);
            // The middle argument rises through 1.3, 1.367 and 1.433, so the three rings differ in
            // shape as well as height. The start angle is drawn before the build, so a failed mesh
            // does not change the number of draws.
            if (!model->model.BuildCylinder(12, 1.3f + static_cast<float>(i) / 15.0f, 1.0f)) {
                delete model;
                continue;
            }
            LoadEffectTexture(rt, model->texture, u"effect09");
            set_track<3>(model->scale_track, TrackLerp3, curve_t(CurveRoot2), {s, 0.5f * h, s});
            // 0.31415927 is a tenth of π, 18 degrees. With i - 1 running through -1, 0 and 1, the
            // first ring turns back by 18 degrees, the second keeps its start angle and the third
            // turns forward by 18.
            set_track<1>(model->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                         {theta + static_cast<float>(i - 1) * 0.31415927f});
            set_envelope(model->alpha_track, 0.2f, 0.6f);
            model->base.first_colour = with_alpha(model->base.first_colour, 0u);
        }
        // A NaN flash fails this test as well and makes no flash. At 1 the core has alpha 255 and
        // the second cylinder colour 60; at 0.5 they are 127 and 30.
        if (flash > 0.0f) {
            // Mended: a flash above 1 overflowed the alpha byte into the
            // colour; the alphas are held to 255.
            const std::uint32_t core = with_alpha(colours[0], alpha_byte(255.0f, flash));
            SpawnBillboard(rt, u"circle_11", p, 1.0499999999999998, 1.6500001f * s, core, 5);
            SpawnCylinderModel(rt, p, core, 3.3000002f * s,
                               with_alpha(0x6464C8u, alpha_byte(60.0f, flash)), 1.0f,
                               0.8999999999999999);
        }
        if (sounds != 0) {
            PlaySE(rt, u"ef929b", 100, 0.0);
            PlaySE(rt, u"ef078b", 100, 0.0);
            PlaySE(rt, u"ef079", 100, 0.0);
        }
    }
    const std::uint32_t gusts = EmissionCount(time, dt, kWindPeriod);
    // One pair of draws serves both puffs of a gust, so they share their life of 1.4 to 1.8 s and
    // their base size w, which for size 3 lies between 4.05 and 5.4. The second puff ends a fifth
    // larger and goes into category 2 with the dark domes, so it can show as a rim around the
    // first.
    for (std::uint32_t j = 0; j < gusts; ++j) {
        const double life = draw_U(rt) * 0.40000000000000013 + 1.4;
        const float w = (0.9f + 0.30000007f * draw_u(rt)) * 1.5f * s;
        SpawnWindPuff(rt, p, with_alpha(colours[1], 0x64u), life, 0.2f * w, w, 5);
        SpawnWindPuff(rt, p, colours[4], life, 0.2f * w, 1.2f * w, 2);
    }
    // The end stops new gusts only; puffs already made live out their own time.
    return time < kExplosionEnd;
}

}  // namespace efEffect

void SpawnSparkScatter(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnSparkScatter", position, scale);
    const float reach = 1.4f * scale;
    for (int i = 0; i < 20; ++i) {
        // The scale is left out of the spark size on purpose of the formula: the first ten get a
        // half size of 0.28 to 0.42 and the last ten 0.14 to 0.21, while the scale acts on the
        // flight distance through reach.
        const float k = i < 10 ? 1.0f : 0.5f;
        const float z = (1.4f + 0.6999999f * draw_u(runtime)) * 0.4f * 0.5f * k;
        // The scatter makes one more draw whose value it does not use.
        static_cast<void>(draw_u(runtime));
        CBillboard* const spark = register_with(
            u"ball_02",
            new CBillboard(runtime, record(position, z, z, 0xA0C85032u), 5, 0.48999999999999994));
        // A spark that could not be registered skips the four draws below, so the random values
        // after it differ from those of a run in which it succeeded.
        if (spark == nullptr)
            continue;
        // The distance is 1.2 to 1.8 times reach, so 1.68 to 2.52 times the scale; for scale 2 a
        // spark flies between 3.36 and 5.04.
        const float d = (1.2f + 0.5999999f * draw_u(runtime)) * reach;
        const float elevation = kTwoPi * draw_u(runtime);
        const float azimuth = kTwoPi * draw_u(runtime);
        float n[3];
        DirectionFromAngles(elevation, azimuth, n);
        set_track<3>(spark->position_track, TrackLerp3, curve_t(CurveRoot2),
                     {position[0] - d * n[0], position[1] - d * n[1], position[2] - d * n[2]});
        set_envelope(spark->alpha_track, 0.0f, 0.9f);
        // Without the depth test, scene geometry in front does not hide the sparks. The negative
        // start time holds each one back by its own share of 0.07 s, so they do not all leave in
        // the same frame.
        spark->depth_test = 0;
        spark->time = -(draw_U(runtime) * 0.06999999999999999);
    }
}

void SpawnFlameSmokeBurst(runtime_t& runtime, const float position[3], float scale,
                          double timeOffset, double lifetime) {
    const call_scope_t reported(runtime, "SpawnFlameSmokeBurst", position, scale, timeOffset,
                                lifetime);
    for (int i = 0; i < 20; ++i) {
        // One draw per puff sets its size; colour, place and start age are the same for all
        // twenty. With timeOffset 0 the start age is -0.4, so the smoke begins 0.4 s late.
        const float z = RandomFloatRange(std::pair{0.8f, 1.2f}, runtime.random) * scale;
        SpawnFlameSmoke(runtime, position, 0xA0C85032u, lifetime, z, false, timeOffset - 0.4, 5.0f,
                        5);
    }
}

efEffect::CExplosion* SpawnFireExplosion(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnFireExplosion", request);
    const float* const p = request.position;
    // Only the first component of the request's scale is used; the other two have no effect here.
    const float s = request.scale[0];
    SpawnPrimitiveRoot4(runtime, u"circle_11", p, 0.7, 2.0f * s, 0xC8C85032u, 5);
    for (int i = 0; i < 2; ++i) {
        // The half size is 0.28 times the scale, 1.4 for a scale of 5. Both sparks lie at the same
        // place with the same size and life.
        const float z = 0.2f * s * 1.4f;
        if (CPrimitive* const spark = ground_quad(runtime, u"ball_03", p, z, 0xFFC86432u, 0.66))
            set_envelope(spark->alpha_track, 0.1f, 0.8f);
    }
    // Element 1 picks the fire row. The registry owns the explosion and deletes it once its update
    // returns false, so a caller must neither delete the pointer nor keep it past that time.
    return new efEffect::CExplosion(runtime, p, s, true, 1.0f, 1);
}

namespace {

// The fire blast; with sparks the hit sparks after the streaks and "ef060"
// after the other sounds.
void fire_blast(runtime_t& runtime, const float p[3], float s, bool sparks) {
    // The calls share one random state, so changing their order, or putting the optional sparks
    // elsewhere, would change the look of whatever is spawned after them.
    SpawnHitBurst(runtime, p, 0xDCC83232u, s, 0.0);
    SpawnBallStreaks(runtime, p, 0x8CC85032u, 0.15f, 1.1f * s, 8, 0.6, 0.0);
    if (sparks)
        SpawnHitSparksN(runtime, p, 0xF0C83232u, 1.2f * s, 12, 0.5f, 0.8, 0.0);
    for (int i = 0; i < 2; ++i) {
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_11", p, 0.4, 0.8f * s * 1.5f, 0x64C85032u, 5))
            ring->time = -0.05 * i;
    }
    // At 0.6 of the blast's scale the sparks fly about 1.0 to 1.5 times that scale, while their
    // own size stays the same for small and large blasts.
    SpawnSparkScatter(runtime, p, 0.6f * s);
    new efEffect::CExplode(runtime, p, 0.3f * s, 0.3f * s, 0.8f * s, 1, 0x00C85032u, 0xFFFFFFFFu, 1,
                           0.4);
    PlaySE(runtime, u"sb002", 100, 0.0);
    PlaySE(runtime, u"sb005", 100, 0.0);
    PlaySE(runtime, u"ef061", 100, 0.0);
    if (sparks)
        PlaySE(runtime, u"ef060", 100, 0.0);
}

}  // namespace

void SpawnFireBlast(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnFireBlast", position, scale);
    fire_blast(runtime, position, scale, false);
}

void SpawnFireBlastSparks(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnFireBlastSparks", position, scale);
    fire_blast(runtime, position, scale, true);
}

}  // namespace tavrin::effect
