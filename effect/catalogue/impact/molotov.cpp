// The fire bomb: its smoke puffs, hopping sparks and flame cones, and its
// three tiers.

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/math/random_range.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Builds a timed fire burst out of many short-lived child effects. A tier function picks one row
// of values, plays that row's sounds and creates a CMolotov, whose Update turns elapsed time into
// counts of smoke puffs, sparks and flame cones through EmissionCount. Sparks and cones stop at
// limits of their own, while smoke goes on until Update returns false. Random values are drawn
// through the runtime, so adding, dropping or reordering a draw shifts the values that follow it.
constexpr double kSmokePeriod = 0.01;
constexpr double kFlamePeriod = 0.18;
constexpr std::int32_t kFlameLimit = 3;
constexpr double kMolotovLife = 0.8;

// One draw between the two ends, from the smaller up to the larger; equal
// ends give that value without a draw.
float ordered_draw(runtime_t& rt, float a, float b) {
    // A spark speed of 0 makes both ends 0, so it takes fewer values from the generator than any
    // other speed.
    if (a == b)
        return a;
    // A negative speed gives its ends in falling order: -2 and -4 become the range -4 to -2.
    return RandomFloatRange(std::pair<float, float>{std::min(a, b), std::max(a, b)}, rt.random);
}

// A channel of 0..1 back to a byte: truncate(x 255 + 0.5) held to 0..255.
std::uint32_t channel_byte(float x) {
    const float v = x * 255.0f + 0.5f;
    // The negated test also catches NaN, which would fail a plain `v <= 0` and reach the cast,
    // where its conversion is undefined.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<std::uint32_t>(v);
}

// The colour with its alpha times `factor`, every channel taken through
// its float and back.
std::uint32_t scaled_colour(std::uint32_t argb, float factor) {
    // The floats stand as red, green, blue, alpha, so c[3] goes back to the top byte. With
    // 0xA0C85032 and 0.625 the alpha 160 becomes 100 and the result is 0x64C85032.
    const std::array<float, 4> c = colour_floats(argb);
    return (channel_byte(c[3] * factor) << 24) | (channel_byte(c[0]) << 16) |
           (channel_byte(c[1]) << 8) | channel_byte(c[2]);
}

// The tiers' values: sounds, count, period, lifetime and flame factor.
struct tier_t {
    std::int32_t sounds;  // how many of "ef063", "ef064", "ef704", "ef703"
    std::int32_t count;
    double period;
    double lifetime;
    float flame;  // flame size / h
};
// Count times period is 0.48, 0.525 and 0.54 seconds for the three rows, each below kMolotovLife,
// so the sparks have time to reach their count. Raising either value needs that product checked
// again.
constexpr tier_t kSmall{2, 12, 0.04, 1.2, 0.9f};
constexpr tier_t kMedium{3, 15, 0.035, 1.4, 1.0f};
constexpr tier_t kLarge{4, 18, 0.03, 1.6, 1.0f};

// The order matters: a tier plays the first `sounds` entries, so a row's number must not exceed
// the four listed here.
constexpr const char16_t* kTierSounds[] = {u"ef063", u"ef064", u"ef704", u"ef703"};

efEffect::CMolotov* tier(runtime_t& rt, const float position[3], float h, const tier_t& row) {
    for (std::int32_t i = 0; i < row.sounds; ++i)
        PlaySE(rt, kTierSounds[i], 100, 0.0);
    // Spark size has a fixed base of 0.3, while speed, smoke and flame are proportional to h. In
    // the small tier h = 10 gives sparks of 0.8, speed 30, smoke 10 and flames of 9.
    return new efEffect::CMolotov(rt, position, 0.3f + h / 20.0f, 3.0f * h, row.count, 0xA0C85032u,
                                  0xC8F0321Fu, row.period, row.lifetime, h, row.flame * h);
}

}  // namespace

namespace efEffect {

CMolotov::CMolotov(runtime_t& runtime, const float position[3], float sparkSize, float sparkSpeed,
                   std::int32_t sparkCount, std::uint32_t smokeColour, std::uint32_t sparkColour,
                   double sparkPeriod, double sparkLifetime, float smokeSize, float flameSize)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      smokeSize(smokeSize),
      flameSize(flameSize),
      sparkPeriod(sparkPeriod),
      sparkLifetime(sparkLifetime),
      sparkSize(sparkSize),
      sparkSpeed(sparkSpeed),
      sparkCount(sparkCount),
      smokeColour(smokeColour),
      sparkColour(sparkColour) {
    const call_scope_t reported(runtime, this, "CMolotov", position, sparkSize, sparkSpeed,
                                sparkCount, smokeColour, sparkColour, sparkPeriod, sparkLifetime,
                                smokeSize, flameSize);
    // Held for the whole life of the effect, since the puffs spawned on later updates ask for this
    // key; the destructor releases it.
    hold_texture(runtime, resources, u"smoke_00");
}

CMolotov::~CMolotov() {
    ReleaseHolder(resources);
}

// Runs three independent emitters from the same clock. Each asks how many items fall due in this
// step, so a long step makes several at once and a short one may make none.
bool CMolotov::Update(double dt) {
    runtime_t& rt = runtime();
    const std::uint32_t puffs = EmissionCount(time, dt, kSmokePeriod);
    for (std::uint32_t j = 0; j < puffs; ++j) {
        const float z = smokeSize * RandomFloatRange({0.8f, 1.2f}, rt.random);
        SpawnMolotovSmokePuff(rt, position, smokeColour, 0.6, z, 0.0, 5.0f, 5);
    }
    // A period of 0 switches the sparks off here, before it can reach EmissionCount.
    if (sparksMade < sparkCount && sparkPeriod != 0.0) {
        const std::uint32_t k = EmissionCount(time, dt, sparkPeriod);
        // The count is tested again inside the loop because one long step can owe more than
        // remain: with 10 of 12 made and k = 5, only two more are made.
        for (std::uint32_t j = 0; j < k && sparksMade < sparkCount; ++j) {
            const double life = RandomRealRange(0.9, 1.1, rt.random) * sparkLifetime;
            const float half = sparkSize * RandomFloatRange({0.75f, 1.25f}, rt.random);
            CBillboard* const spark = register_with(
                u"ball_03", new CBillboard(rt, record(position, half, half, sparkColour), 5, life));
            // The direction and speed are drawn before the null test, so a spark that could not be
            // registered still uses the same random values.
            const float b = kTwoPi * draw_w(rt);
            const float s = sparkSpeed;
            const float v = ordered_draw(rt, s, 2.0f * s);
            const float vy = ordered_draw(rt, s, 1.5f * s);
            if (spark != nullptr) {
                // The horizontal part has length v in direction b, with vy straight up. For a
                // speed of 30, v lies in 30 to 60 and vy in 30 to 45.
                set_track<3>(spark->position_track, TrackDoubleHop, curve_t(CurveLinear),
                             {v * std::cos(b), vy, v * std::sin(b)});
                set_envelope(spark->alpha_track, 0.1f, 0.9f);
            }
            // Counted even when the spark is null, so a failed registration uses up its place and
            // is not retried.
            ++sparksMade;
        }
    }
    if (flameSize > 0.0f && flamesMade < kFlameLimit) {
        const float f = flameSize;
        // All flame widths derive from this. A flame size of 10 gives w = 26: the cone is set up
        // 7.8 wide and 20 high, and its track is given 26 wide and 5 high, so it spreads as it
        // sinks.
        const float w = 2.5999999f * f;
        const float q[3] = {position[0], position[1] + 0.1f, position[2]};
        const std::uint32_t k = EmissionCount(time, dt, kFlamePeriod);
        for (std::uint32_t j = 0; j < k && flamesMade < kFlameLimit; ++j) {
            // The ring keeps the cone's 0.3 to 1 growth and its 0.7 second life, at 1.6 times the
            // width, so both widen in step.
            SpawnRingPrimitive(rt, q, 0.7, 1.6f * (0.3f * w), 1.6f * w, smokeColour, 5, 0);
            const float a0 = kTwoPi * draw_u(rt);
            const std::uint32_t colour = scaled_colour(smokeColour, 0.625f);
            EffectModelParam param;
            for (int i = 0; i < 3; ++i)
                param.position[i] = q[i];
            param.scale[0] = 0.3f * w;
            param.scale[1] = 2.0f * f;
            param.scale[2] = 0.3f * w;
            param.angle = a0;
            param.first_colour = colour;
            param.last_colour = colour;
            param.uv[0] = 0.0f;
            param.uv[1] = 0.0f;
            param.uv[2] = 4.0f;
            param.uv[3] = 1.0f;
            auto* const cone = new CEffectModel(rt, &param, 0.7, 5);
            // A failed build deletes the cone at once; the flame is still counted below and its
            // ring stays.
            if (cone->model.BuildCylinder(24, 1.3f, 1.0f)) {
                LoadEffectTexture(rt, cone->texture, u"effect09");
                // Both the base and the current first colour lose their alpha, while last_colour
                // keeps it, so the cone fades out towards one end.
                cone->base.first_colour = with_alpha(cone->base.first_colour, 0);
                cone->first_colour = with_alpha(cone->first_colour, 0);
                set_track<3>(cone->scale_track, TrackLerp3, curve_t(CurveLinear), {w, 0.5f * f, w});
                // The cone turns by only 9 degrees (pi / 20) from its random starting angle.
                set_track<1>(cone->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                             {a0 + 0.157079637f});
                set_track<1>(cone->alpha_track, TrackFadeInHoldOut, curve_t(CurvePow2), {0.2f},
                             {0.6f});
                cone->cull = 0;
                cone->depth_test = 0;
            } else {
                delete cone;
            }
            ++flamesMade;
        }
    }
    // Smoke has no count of its own and ends with this test; at one puff per 0.01 seconds that
    // makes about 80.
    return time < kMolotovLife;
}

}  // namespace efEffect

CBillboard* SpawnMolotovSmokePuff(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                  double lifetime, float size, double startTime, float spread,
                                  std::int32_t category) {
    const call_scope_t reported(runtime, "SpawnMolotovSmokePuff", position, colour, lifetime, size,
                                startTime, spread, category);
    const float z0 = size;
    // The half size is 0.4 to 0.6 of the size asked for, with the draw in 0 to 1.
    const float h = (0.4f + 0.200000018f * draw_u(runtime)) * z0;
    const float rotation = kTwoPi * draw_u(runtime);
    CBillboard* const puff = register_with(
        u"smoke_00",
        new CBillboard(runtime, record(position, h, h, colour, rotation), category, lifetime));
    const float a = kTwoPi * draw_w(runtime);
    // The drift can reach spread times size: 5 and 10 allow up to 50 units.
    const float m = draw_u(runtime) * spread * z0;
    const float dx = m * std::cos(a);
    const float dz = m * std::sin(a);
    const float g = -1.3f - 0.300000072f * draw_u(runtime);
    const float k = 5.0f + 3.0f * draw_u(runtime);
    // Tested only after the last draw, so a missing puff leaves the random sequence as a made one
    // would.
    if (puff == nullptr)
        return nullptr;
    // Over the life and its square, each quotient rounded once.
    const double square = lifetime * lifetime;
    const auto per = [](float x, double by) { return static_cast<float>(x / by); };
    // The first triple is a velocity, the second an acceleration. g is negative, so sideways
    // motion is pulled back against its own direction, while k is positive and the rise gains
    // speed.
    set_track<3>(puff->position_track, TrackBallistic, curve_t(CurveLinear),
                 {per(dx, lifetime), per(z0, lifetime), per(dz, lifetime)},
                 {per(g * dx, square), per(k * z0, square), per(g * dz, square)});
    set_track<2>(puff->size_track, TrackLerp2, curve_t(CurveLinear),
                 {2.4000001f * h, 2.4000001f * h});
    set_envelope(puff->alpha_track, 0.2f, 0.6f);
    puff->depth_test = 0;
    puff->time = startTime;
    return puff;
}

efEffect::CMolotov* SpawnMolotovSmall(runtime_t& runtime, const float position[3], float h) {
    const call_scope_t reported(runtime, "SpawnMolotovSmall", position, h);
    return tier(runtime, position, h, kSmall);
}

efEffect::CMolotov* SpawnMolotovMedium(runtime_t& runtime, const float position[3], float h) {
    const call_scope_t reported(runtime, "SpawnMolotovMedium", position, h);
    return tier(runtime, position, h, kMedium);
}

efEffect::CMolotov* SpawnMolotovLarge(runtime_t& runtime, const float position[3], float h) {
    const call_scope_t reported(runtime, "SpawnMolotovLarge", position, h);
    // Two equal glows differ only in their clocks, which start below zero and 0.08 seconds apart,
    // so the second trails the first.
    for (const double start : {-0.1, -0.18}) {
        if (CPrimitive* const glow = SpawnGlowPrimitive(runtime, u"circle_11", position, 0.4,
                                                        1.4f * (3.0f * h), 0x64C85032u, nullptr))
            glow->time = start;
    }
    // The white glow shares the -0.1 start of the first coloured one and is wider, 6h against
    // 4.2h.
    if (CPrimitive* const glow = SpawnGlowPrimitive(runtime, u"circle_04", position, 0.4, 6.0f * h,
                                                    0x64FFFFFFu, nullptr))
        glow->time = -0.1;
    return tier(runtime, position, h, kLarge);
}

}  // namespace tavrin::effect
