// The healing spirals, the simple heal, the enchantment aura and its
// streaks.

#include "effect/catalogue/heal/heal.h"

#include <algorithm>
#include <cmath>

#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/heal/heal_pieces.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace heal {

// Picks a random peak for the alpha, 128 to 254 out of 255, scaled by the effect's own alpha. A
// draw of 200 with alpha 128 gives 25600 / 255 = 100, then 100 / 255, about 0.39. An alpha of 0
// gives 0. Call it after registration has succeeded, as it writes to the billboard.
void twinkle(runtime_t& runtime, CBillboard& billboard, std::int32_t alpha) {
    const std::uint32_t x = XorShift128Next(runtime.random);
    const std::int32_t level = static_cast<std::int32_t>(x % 127u + 128u) * alpha / 255;
    const float a = static_cast<float>(level) / 255.0f;
    set_track<1>(billboard.alpha_track, TrackLerpScalar, curve_t(CurveAbsSin1800), {a});
}

namespace {

std::uint32_t channel(float c) {
    const float v = std::trunc(c * 255.0f + 0.5f);
    // Written as a negated test so that NaN ends up here too and gives 0.
    if (!(v > 0.0f))
        return 0;
    // The upper limit is applied before the cast, because converting a float too large for the
    // integer type is undefined. A channel of 0.5 becomes 127.5 + 0.5 = 128.
    return v >= 255.0f ? 255u : static_cast<std::uint32_t>(v);
}

}  // namespace

std::uint32_t colour_of_floats(float r, float g, float b, float a) {
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// The alpha is cut down to a whole number, not rounded: 255 * 0.625 = 159.375 gives 159. Negative
// and NaN results give 0, large ones 255, and the colour bytes stay as they are.
std::uint32_t scaled_alpha(std::uint32_t argb, float factor) {
    const float a = static_cast<float>(argb >> 24) * factor;
    const std::uint32_t byte = a > 0.0f ? (a >= 255.0f ? 255u : static_cast<std::uint32_t>(a)) : 0u;
    return with_alpha(argb, byte);
}

// The value is read as signed before clamping, so 0xFFFFFFFF counts as -1 and gives 0, while 300
// gives 255.
std::int32_t clamp_alpha(std::uint32_t value) {
    return std::clamp(static_cast<std::int32_t>(value), 0, 255);
}

}  // namespace heal

namespace {

// The spiral runs for 35 steps of 0.02 s, with two particles at each.
constexpr double kSpiralPeriod = 0.02;
constexpr double kSpiralEnd = 0.7;
constexpr double kFlashPeriod = 0.05;
constexpr double kSimplePeriod = 0.01;
constexpr double kSimpleFlashPeriod = 0.1;
constexpr double kSimpleEnd = 0.4;
constexpr double kEnchantPeriod = 0.05;
constexpr float kFourPi = 12.566371f;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// The entries hold no alpha, so they can be joined to a colour that has its alpha alone. The
// length 7 is repeated in the two remainders below and must change with them.
constexpr std::uint32_t kRainbow[7] = {0xC83232u, 0xC86432u, 0x969632u, 0x32C832u,
                                       0x5FBEFFu, 0x3232C8u, 0x643296u};

// Two cross flashes around `centre`: life 1 + 0.5 u (divided by
// `lifeDivisor`), at `distance` × (0.7 + 0.8 u) in a random direction, of
// size (0.8 + 0.4 u) × 2 and × 4 times `size`.
void cross_flash_pair(runtime_t& rt, const float centre[3], float distance, float size,
                      std::uint32_t colourRGB) {
    for (int i = 0; i < 2; ++i) {
        const double life = 1.0 + 0.5 * draw_u(rt);
        float d[3];
        RandomDirection(d, rt.random);
        const float k = distance * (0.7f + 0.8f * draw_u(rt));
        const float at[3] = {centre[0] + d[0] * k, centre[1] + d[1] * k, centre[2] + d[2] * k};
        const float s = (0.8f + 0.4f * draw_u(rt)) * (i == 0 ? 2.0f : 4.0f) * size;
        SpawnCrossFlash(rt, at, colourRGB | kOpaque, life, s, kQuarterPi, 0.0);
    }
}

}  // namespace

// The remainder makes every index valid, so 7 gives the first colour again.
std::uint32_t EnchantRainbowColour(std::uint32_t index) {
    return kRainbow[index % 7u];
}

// The counter lives in the runtime and is shared by all rainbow streaks, so this restarts the
// colours for every effect that uses them.
void ResetEnchantRainbow(runtime_t& runtime) {
    runtime.enchant_rainbow = 0;
}

// Makes one streak that starts 0.5 to 0.8 radii from the centre, up to half a radius above the
// position, and flies up and outwards along the same angle for 0.4 s.
void SpawnEnchantStreak(runtime_t& runtime, const float position[3], std::uint32_t colour,
                        float radius, float size) {
    const call_scope_t reported(runtime, "SpawnEnchantStreak", position, colour, radius, size);
    runtime_t& rt = runtime;
    const float len = (0.4f + 0.4f * draw_u(rt)) * size;
    const float f = 0.5f + 0.3f * draw_u(rt);
    const float a = kTwoPi * draw_w(rt);
    const float c = std::cos(a);
    const float s = std::sin(a);
    float start[3] = {position[0] + c * f * radius, position[1], position[2] + s * f * radius};
    start[1] += 0.5f * draw_u(rt) * radius;
    // Red, green and blue all zero ask for the next rainbow colour, so plain black cannot be had.
    // The given alpha is kept: 0xC8000000 with the counter at 2 becomes 0xC8969632, and the
    // counter moves to 3. It advances even if the streak then fails to register.
    if ((colour & 0x00FFFFFFu) == 0) {
        colour |= EnchantRainbowColour(rt.enchant_rainbow);
        rt.enchant_rainbow = (rt.enchant_rainbow + 1u) % 7u;
    }
    auto* const made =
        new CPrimitive(rt, record(start, 0.8f * len, 2.0f * len, colour), 5, 0, kUpAxis, 0.4);
    // The flight is drawn whether or not the streak registered.
    const float end[3] = {position[0] + c * 1.25f * f * radius,
                          position[1] + (1.0f + 0.5f * draw_u(rt)) * radius,
                          position[2] + s * 1.25f * f * radius};
    CPrimitive* const p = register_with(u"ball_02", made);
    if (p == nullptr)
        return;
    // The flight carries on past the end point by 0.8 of its length. Sideways that takes the
    // streak from f to 1.45 f radii, beyond the 1.25 f of the end point.
    const float target[3] = {end[0] + 0.8f * (end[0] - start[0]),
                             end[1] + 0.8f * (end[1] - start[1]),
                             end[2] + 0.8f * (end[2] - start[2])};
    set_track<3>(p->position_track, TrackLerp3, curve_t(CurveLinear),
                 {target[0], target[1], target[2]});
    set_envelope(p->alpha_track, 0.3f, 0.7f);
    // The end lies at least half a radius above the start, so with a positive radius the direction
    // has a length to normalise.
    const D3DXVECTOR3 along{target[0] - start[0], target[1] - start[1], target[2] - start[2]};
    D3DXVECTOR3 axis;
    D3DXVec3Normalize(&axis, &along);
    p->axis[0] = axis.x;
    p->axis[1] = axis.y;
    p->axis[2] = axis.z;
    p->mode = 1;
    p->face_camera = 1;
}

namespace efEffect {

// Splits the colour for the two looks: plain particles use it whole, while sparkling ones use the
// part without alpha and hand the alpha to twinkle() as a number. 0xC86464C8 gives alpha 200.
CHeal::CHeal(runtime_t& runtime, const float position[3], std::uint32_t colour, float height,
             float particleSize, std::int32_t flashesToMake, bool sparkling)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      height(height),
      particleSize(particleSize),
      colour(colour),
      colourRGB(colour & 0x00FFFFFFu),
      alpha(static_cast<std::int32_t>(colour >> 24)),
      flashesToMake(flashesToMake),
      sparkling(sparkling ? 1 : 0) {
    const call_scope_t reported(runtime, this, "CHeal", position, colour, height, particleSize,
                                flashesToMake, sparkling);
    for (const char16_t* key : {u"cross_00", u"cross_01", u"circle_01"})
        hold_texture(runtime, resources, key);
    PlaySE(runtime, u"ef071", 100, 0.0);
}

// Gives back the textures held by the constructor.
CHeal::~CHeal() {
    resources.ReleaseAll();
}

void CHeal::SetPosition(const float p[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = p[i];
}

// Zero stops the effect at its next Update, and any other value lifts the stop if it comes before
// then. It does not set the alpha.
void CHeal::SetParam3(std::uint32_t value) {
    stopped = value == 0 ? 1 : 0;
}

// Places two particles on opposite sides of a spiral that makes two turns, climbs 5 heights and
// closes in from 3 heights to the axis. The fourth root keeps it wide until late: with height 1 at
// 0.35 s, j is 0.5, the radius is still about 2.52 and the climb 2.5.
void CHeal::spiral_step(double instant) {
    runtime_t& rt = runtime();
    // Capping the instant keeps j at 1 or less, so the square root below does not get a negative
    // number.
    const double j = std::min(kSpiralEnd, instant) / kSpiralEnd;
    const double angle = static_cast<double>(kFourPi) * j;
    const double r = 3.0 * static_cast<double>(height) * std::sqrt(std::sqrt(1.0 - j));
    const auto y = static_cast<float>(static_cast<double>(position[1]) +
                                      5.0 * static_cast<double>(height) * j);
    const double dx = std::cos(angle) * r;
    const double dz = std::sin(angle) * r;
    for (int p = 0; p < 2; ++p) {
        const double side = p == 0 ? -1.0 : 1.0;
        const float at[3] = {static_cast<float>(static_cast<double>(position[0]) + side * dx), y,
                             static_cast<float>(static_cast<double>(position[2]) + side * dz)};
        const double life = (0.5f + 0.3f * draw_u(rt)) * (sparkling != 0 ? 2.2 : 1.0);
        const float s = (0.4f + 0.6f * draw_u(rt)) * particleSize;
        const float r0 = kTwoPi * draw_u(rt);
        CBillboard* const b = register_with(
            sparkling != 0 ? u"cross_00" : u"ball_05",
            new CBillboard(rt, record(at, s, s, sparkling != 0 ? colourRGB : colour, r0), 5, life));
        if (b == nullptr)
            continue;
        // This vector is a rate and not an end point, so the starting position is not added to it
        // as it is for TrackLerp3. Particles drift down at 0.5 to 1.
        set_track<3>(b->position_track, TrackRate3, curve_t(CurvePow2),
                     {0.0f, -0.5f - 0.5f * draw_u(rt), 0.0f});
        if (sparkling != 0) {
            const float g = draw_bit(rt) != 0 ? -1.0f : 1.0f;
            set_track<1>(b->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                         {r0 + g * (kTwoPi - kPi * draw_u(rt))});
            heal::twinkle(rt, *b, alpha);
        } else {
            set_envelope(b->alpha_track, 0.1f, 0.7f);
        }
    }
}

// Throws 32 crosses from 5 heights up, the point where the spiral closes, so the two must change
// together. They leave upwards at 5 to 8 and sideways at up to 3, and are pulled down at 10. These
// speeds do not grow with the height.
void CHeal::burst() {
    runtime_t& rt = runtime();
    const float top[3] = {position[0], position[1] + 5.0f * height, position[2]};
    for (int i = 0; i < 32; ++i) {
        const double life = (0.5f + 0.3f * draw_u(rt)) * 2.2;
        const float s = (0.4f + 0.6f * draw_u(rt)) * particleSize;
        const float rotation = kTwoPi * draw_u(rt);
        CBillboard* const b = register_with(
            u"cross_00", new CBillboard(rt, record(top, s, s, colourRGB, rotation), 5, life));
        if (b == nullptr)
            continue;
        const float a = kTwoPi * draw_w(rt);
        const float k = 3.0f * draw_u(rt);
        const float up = 3.0f * draw_u(rt) + 5.0f;
        set_track<3>(b->position_track, TrackBallistic, curve_t(CurveLinear),
                     {k * std::cos(a), up, k * std::sin(a)}, {0.0f, -10.0f, 0.0f});
        heal::twinkle(rt, *b, alpha);
    }
}

// Phase 0 draws the spiral and phase 1 the flashes. A plain heal ends with the spiral, a sparkling
// one adds the burst, and it goes on to phase 1 if flashes were asked for.
bool CHeal::Update(double dt) {
    if (stopped != 0)
        return false;
    runtime_t& rt = runtime();
    if (phase == 0) {
        const std::uint32_t steps = EmissionCount(time, dt, kSpiralPeriod);
        // Each step gets its own instant, counted from the start of this update, so a long step
        // still fills in the spiral without gaps.
        for (std::uint32_t j = 0; j < steps; ++j)
            spiral_step((time - dt) + kSpiralPeriod * static_cast<double>(j));
        if (time >= kSpiralEnd) {
            if (sparkling == 0)
                return false;
            burst();
            if (flashesToMake == 0)
                return false;
            phase = 1;
            // The clock goes back to zero so that the flashes are counted from the start of their
            // own phase. The first ones come with the next Update, because this one returns below.
            time = 0.0;
            PlaySE(rt, u"ef108", 100, 0.0);
        }
        return true;
    }
    // The flashes centre on the middle of the 5 heights that the spiral climbed.
    const float centre[3] = {position[0], position[1] + 2.5f * height, position[2]};
    const std::uint32_t steps = EmissionCount(time, dt, kFlashPeriod);
    for (std::uint32_t j = 0; j < steps && flashesMade < flashesToMake; ++j) {
        cross_flash_pair(rt, centre, 3.0f * height, particleSize, colourRGB);
        // One count stands for a pair of flashes. Reaching the number ends the effect within the
        // step, whatever else was due.
        if (++flashesMade >= flashesToMake)
            return false;
    }
    return true;
}

CSimpleHeal::CSimpleHeal(runtime_t& runtime, const float position[3], float scale)
    : CEffect(runtime, 16, 1, 1, 0.0, 0),
      position{position[0], position[1], position[2]},
      scale(scale) {
    const call_scope_t reported(runtime, this, "CSimpleHeal", position, scale);
}

void CSimpleHeal::SetPosition(const float p[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = p[i];
}

void CSimpleHeal::SetParam3(std::uint32_t value) {
    stopped = value == 0 ? 1 : 0;
}

// Drops crosses from a shell around a point 4.5 above the position and adds a few flash pairs, all
// within 0.4 s. Distances are fixed, and scale changes the size of the pieces alone.
bool CSimpleHeal::Update(double dt) {
    if (stopped != 0)
        return false;
    runtime_t& rt = runtime();
    const std::uint32_t crosses = EmissionCount(time, dt, kSimplePeriod);
    for (std::uint32_t j = 0; j < crosses; ++j) {
        float d[3];
        RandomDirection(d, rt.random);
        // The distance runs from 1.5 to 3.6, so the crosses form a thick shell with an empty
        // middle.
        const float r = 3.0f * (0.5f + 0.7f * draw_u(rt));
        const float at[3] = {position[0] + r * d[0], position[1] + 4.5f + r * d[1],
                             position[2] + r * d[2]};
        const double life = (0.5f + 0.3f * draw_u(rt)) * 2.2;
        const float s = (0.4f + 0.6f * draw_u(rt)) * scale;
        const float rotation = kTwoPi * draw_u(rt);
        CBillboard* const b = register_with(
            u"cross_00", new CBillboard(rt, record(at, s, s, colourRGB, rotation), 5, life));
        if (b == nullptr)
            continue;
        // The fall is 3 to 5 units straight down from the cross's own start.
        set_track<3>(b->position_track, TrackLerp3, curve_t(CurvePow2),
                     {at[0], at[1] - (3.0f + 2.0f * draw_u(rt)), at[2]});
        heal::twinkle(rt, *b, alpha);
    }
    const float centre[3] = {position[0], position[1] + 2.5f, position[2]};
    const std::uint32_t flashes = EmissionCount(time, dt, kSimpleFlashPeriod);
    // Reaching the wanted number just stops the flashes. The crosses go on until the time runs
    // out.
    for (std::uint32_t j = 0; j < flashes && flashesMade < flashesToMake; ++j) {
        cross_flash_pair(rt, centre, 3.0f, scale, colourRGB);
        ++flashesMade;
    }
    return time < kSimpleEnd;
}

CEffectEnchant::CEffectEnchant(runtime_t& runtime, float size, const float position[3],
                               std::uint32_t colour)
    : CEffect(runtime, 5, 1, 1, 0.0, 0),
      position{position[0], position[1], position[2]},
      size(size),
      colour(colour) {
    const call_scope_t reported(runtime, this, "CEffectEnchant", size, position, colour);
}

void CEffectEnchant::SetPosition(const float p[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = p[i];
}

// Adds a streak every 0.05 s for as long as the effect is kept, since it returns true each time.
// Size serves as both the radius and the streak size. The colour is passed by value, so one
// without red, green and blue stays that way here and each streak takes the next rainbow colour.
bool CEffectEnchant::Update(double dt) {
    const std::uint32_t steps = EmissionCount(time, dt, kEnchantPeriod);
    for (std::uint32_t j = 0; j < steps; ++j)
        SpawnEnchantStreak(runtime(), position, colour, size, size);
    return true;
}

}  // namespace efEffect
}  // namespace tavrin::effect
