// The cross and star flashes, the explosion sheets, the eruption, thrown
// debris, the floor ring and the charge gathering.

#include "effect/catalogue/arrow/flash.h"

#include "effect/catalogue/arrow/arrow.h"
#include "effect/runtime/call_record.h"

#include <algorithm>
#include <cmath>

#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The colour with its alpha byte replaced by the integer alpha / 3.
std::uint32_t third_alpha(std::uint32_t argb) {
    return with_alpha(argb, (argb >> 24) / 3u);
}

// A registered billboard in category 5 without the depth test, growing
// along `curve` to (w, h), under the alpha envelope (rise, fall), `delay`
// seconds late; null when it did not register.
CBillboard* flare(runtime_t& rt, const char16_t* key, const BillboardParam& param, double lifetime,
                  float w, float h, curve_t curve, float rise, float fall, double delay) {
    // The result is null when the billboard does not register, so it is tested before the tracks,
    // the depth flag and the clock are set through it.
    CBillboard* const b = register_with(key, new CBillboard(rt, param, 5, lifetime));
    if (b == nullptr)
        return nullptr;
    set_track<2>(b->size_track, TrackLerp2, curve, {w, h});
    set_envelope(b->alpha_track, rise, fall);
    b->depth_test = 0;
    // A clock below 0 is what makes the flare late: a delay of 0.05 starts it at -0.05.
    // Subtracting from 0.0 also keeps a delay of 0 at plain +0.0, where a negation would give
    // -0.0.
    b->time = 0.0 - delay;
    return b;
}

// One sheet of SpawnExplosionSprites.
void explosion_sheet(runtime_t& rt, const float position[3], std::int32_t category, bool depthTest,
                     double lifetime, float size, float rise, float fall, double startTime) {
    auto* const sprite =
        new CBBSprite(rt, record(position, size, size, 0xA0FFFFFFu), category, lifetime);
    // The sheet is a 4 × 4 grid: a frame is 0.25 of the texture each way and count is 4 × 4 = 16,
    // so these five numbers must change together. The duration equals the billboard's lifetime, so
    // the frames run out as the sheet dies; with 0.8 s and the linear curve a frame lasts 0.05 s.
    sprite->sprite.mode = 2;
    sprite->sprite.duration = lifetime;
    sprite->sprite.frame_width = 0.25f;
    sprite->sprite.frame_height = 0.25f;
    sprite->sprite.columns = 4;
    sprite->sprite.rows = 4;
    sprite->sprite.count = 16;
    sprite->sprite.first = 0;
    sprite->sprite.curve = curve_t(CurveLinear);
    CBBSprite* const b = register_with(u"explo_16", sprite);
    if (b == nullptr)
        return;
    set_envelope(b->alpha_track, rise, fall);
    b->depth_test = depthTest ? 1 : 0;
    // This is a clock value and not a delay: flare and SpawnThrownDebris negate what they are
    // given, but here a late start needs a negative startTime.
    b->time = startTime;
}

// One spark of the eruption's mode 0.
void eruption_spark(runtime_t& rt, const float position[3], bool depthTest, float size, float k) {
    // The draws share rt.random, so their order is part of the result: moving one of these lines
    // changes this spark and whatever draws after it. The size comes out between 0.1 and 0.5 of
    // the given size.
    const float s = (0.1f + 0.4f * draw_u(rt)) * size;
    // The remainder is 0..114, so alpha lies in 140..254 and still fits the top byte after the
    // shift by 24 below.
    const std::uint32_t alpha = 140u + XorShift128Next(rt.random) % 115u;
    const double life = 0.8 + 0.4 * draw_U(rt);
    CBillboard* const b = register_with(
        u"ball_02", new CBillboard(rt, record(position, s, s, (alpha << 24) | 0xC86432u), 5, life));
    // Leaving here skips the direction and the three draws after it, so a spark that does not
    // register also shifts the random sequence of the next ones.
    if (b == nullptr)
        return;
    float d[3];
    RandomDirection(d, rt.random);
    const float r = 5.0f - 4.0f * draw_u(rt);
    const float m = (draw_u(rt) + 1.0f) * k;
    // Only the 20..40 part scales with k; the share along the random direction is added as it is.
    // With k = 1, r = 3 and d[1] = -0.5 the upward launch is between 18.5 and 38.5. The pull of
    // -30 below does not depend on k, so a larger k throws sparks higher against the same fall.
    const float up = (20.0f * draw_u(rt) + 20.0f) * k + r * d[1];
    set_track<3>(b->position_track, TrackBallistic, curve_t(CurveLinear),
                 {r * d[0] * m, up, r * d[2] * m}, {0.0f, -30.0f, 0.0f});
    set_envelope(b->alpha_track, 0.0f, 0.7f);
    b->depth_test = depthTest ? 1 : 0;
}

// The arrow with a hit burst at its start (SpawnArrowHit and its large
// form).
CPrimitive* arrow_hit(runtime_t& rt, bool energy, double lifetime, const float from[3],
                      const float to[3], float size, bool large) {
    // The control point is the midpoint of the shot itself, so the flight is straight; arrow_shot
    // lifts it to get an arc.
    const float mid[3] = {(from[0] + to[0]) * 0.5f, (from[1] + to[1]) * 0.5f,
                          (from[2] + to[2]) * 0.5f};
    // The arrow registers itself while it is constructed and the registry deletes it, so the
    // pointer is not kept. The large form differs in trail 2.1 against 0.7, streak 6 against 4
    // (both times size) and charge level 3 against 2.
    new efEffect::CArrow(rt, from, mid, to, size, (large ? 2.1f : 0.7f) * size,
                         (large ? 6.0f : 4.0f) * size, large ? 3 : 2, 0, energy ? 1 : 0, lifetime);
    const std::uint32_t c = energy ? 0x646464C8u : 0x64C86432u;
    const float burst = large ? 8.0f : 6.0f;
    for (int i = 0; i < 4; ++i) {
        // The turn is drawn before registering, so a burst that fails still uses up its draw and
        // the other bursts keep their angles.
        const float rotation = kTwoPi * draw_u(rt);
        CBillboard* const b = register_with(
            u"hit1", new CBillboard(rt, record(from, 0.0f, 0.0f, c, rotation), 5, 0.2));
        if (b == nullptr)
            continue;
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {burst, burst});
        set_envelope(b->alpha_track, 0.0f, 0.7f);
        b->depth_test = 0;
    }
    float dir[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // A shot onto its own start has no direction: the glows stand upright.
    const float* along = nullptr;
    // The test guards the division below. From (0, 0, 0) to (3, 0, 4) the length is 5 and the
    // direction (0.6, 0, 0.8). A length that is not a number fails the test too and leaves along
    // null.
    if (length > 0.0f) {
        for (float& v : dir)
            v /= length;
        // This points into the local dir, which therefore has to stay in scope until the last glow
        // is spawned.
        along = dir;
    }
    const float glow = large ? 20.0f : 15.0f;
    SpawnGlowPrimitive(rt, u"circle_11", from, 0.4, glow, c, along);
    // A second copy of the same glow, 0.08 s behind the first, so the pair is gone after 0.48 s
    // instead of 0.4.
    if (CPrimitive* const late = SpawnGlowPrimitive(rt, u"circle_11", from, 0.4, glow, c, along))
        late->time = -0.08;
    // The caller gets this white glow and not the arrow, and null if it could not be made, even
    // when the arrow and the bursts are already flying.
    return SpawnGlowPrimitive(rt, u"circle_04", from, 0.4, large ? 40.0f : 30.0f, 0x64FFFFFFu,
                              along);
}

// An arrow on an arc `arcHeight` above the midpoint; the arrow.
efEffect::CArrow* arrow_shot(runtime_t& rt, const float from[3], const float to[3], float arcHeight,
                             float size, double lifetime, float trail, float streak,
                             std::int32_t impact, std::uint8_t energy) {
    // The arc height is added to the midpoint's height only: from y = 0 to y = 2 with arcHeight 3
    // the control point is at y = 4. An arcHeight of 0 gives a straight shot.
    const float control[3] = {(from[0] + to[0]) * 0.5f, (from[1] + to[1]) * 0.5f + arcHeight,
                              (from[2] + to[2]) * 0.5f};
    // Trail and streak are factors of size: a factor of 0.3 with size 2 makes a ribbon 0.6 wide,
    // and a streak factor of 0 passes a width of 0. The charge level is 0 for these shots.
    return new efEffect::CArrow(rt, from, control, to, size, trail * size, streak * size, 0, impact,
                                energy, lifetime);
}

}  // namespace

CPrimitive* SpawnArrowHit(runtime_t& runtime, bool energy, double lifetime, const float from[3],
                          const float to[3], float size) {
    // The scope object is a named local so that it lives until the function returns and spans the
    // spawns made inside; an unnamed temporary would end on this line.
    const call_scope_t reported(runtime, "SpawnArrowHit", energy, lifetime, from, to, size);
    return arrow_hit(runtime, energy, lifetime, from, to, size, false);
}

CPrimitive* SpawnArrowHitLarge(runtime_t& runtime, bool energy, double lifetime,
                               const float from[3], const float to[3], float size) {
    const call_scope_t reported(runtime, "SpawnArrowHitLarge", energy, lifetime, from, to, size);
    return arrow_hit(runtime, energy, lifetime, from, to, size, true);
}

// The three plain shots share arrow_shot and differ in their numbers: trail 0.2, 0.3 and 0.4 of
// size, impact level 1, 2 and 3, and a streak of 3 × size for the third only.
void SpawnArrowShot1(runtime_t& runtime, const float from[3], const float to[3], float arcHeight,
                     float size, double lifetime) {
    const call_scope_t reported(runtime, "SpawnArrowShot1", from, to, arcHeight, size, lifetime);
    arrow_shot(runtime, from, to, arcHeight, size, lifetime, 0.2f, 0.0f, 1, 0);
}

void SpawnArrowShot2(runtime_t& runtime, const float from[3], const float to[3], float arcHeight,
                     float size, double lifetime) {
    const call_scope_t reported(runtime, "SpawnArrowShot2", from, to, arcHeight, size, lifetime);
    arrow_shot(runtime, from, to, arcHeight, size, lifetime, 0.3f, 0.0f, 2, 0);
}

void SpawnArrowShot3(runtime_t& runtime, bool burst, double lifetime, const float from[3],
                     const float to[3], float arcHeight, float size) {
    const call_scope_t reported(runtime, "SpawnArrowShot3", burst, lifetime, from, to, arcHeight,
                                size);
    efEffect::CArrow* const arrow =
        arrow_shot(runtime, from, to, arcHeight, size, lifetime, 0.4f, 3.0f, 3, 0);
    // The flag can be set after construction because the arrow acts on its arrival in a later
    // Update, not in its constructor. No null test is needed, as a failing new throws.
    arrow->arrivalBurst = burst ? 1 : 0;
}

void SpawnEnergyArrowShot(runtime_t& runtime, const float from[3], const float to[3],
                          float arcHeight, float size, double lifetime) {
    const call_scope_t reported(runtime, "SpawnEnergyArrowShot", from, to, arcHeight, size,
                                lifetime);
    // The same numbers as SpawnArrowShot1, but with energy 1, so a bolt flies in place of the
    // mesh.
    arrow_shot(runtime, from, to, arcHeight, size, lifetime, 0.2f, 0.0f, 1, 1);
}

// Rises as a square root, holds 1, then falls in a straight line to 0 at t = 1, without a jump at
// 0.15 or 0.6. For example t = 0.0375 gives the root of 0.25 = 0.5, and t = 0.8 gives 1 - 0.2 /
// 0.4 = 0.5. Keep t in 0..1: below 0 the root is not a number, above 1 the result is negative.
float CurveRiseHoldFall_15_60(double t) {
    if (t < 0.15)
        return static_cast<float>(std::sqrt(t / 0.15));
    if (t < 0.6)
        return 1.0f;
    return static_cast<float>(1.0 - (t - 0.6) / 0.4);
}

void SpawnCrossFlash(runtime_t& runtime, const float position[3], std::uint32_t colour,
                     double lifetime, float size, float rotation, double delay) {
    const call_scope_t reported(runtime, "SpawnCrossFlash", position, colour, lifetime, size,
                                rotation, delay);
    flare(runtime, u"cross_01", record(position, 0.0f, 0.0f, colour, rotation), lifetime, size,
          size, curve_t(CurveSin180), 0.1f, 0.6f, delay);
    // The soft centre gets the same curve, envelope and delay as the cross, so both stay in step.
    // It only swells from 0.3 to 0.4 of size, at a third of the alpha: 0x64 = 100 becomes 33.
    flare(runtime, u"circle_01", record(position, 0.3f * size, 0.3f * size, third_alpha(colour)),
          lifetime, 0.4f * size, 0.4f * size, curve_t(CurveSin180), 0.1f, 0.6f, delay);
}

void SpawnExplosionSprites(runtime_t& runtime, const float position[3], bool depthTest,
                           double lifetime, float size, double startTime) {
    const call_scope_t reported(runtime, "SpawnExplosionSprites", position, depthTest, lifetime,
                                size, startTime);
    // The two sheets play the same frames at the same place and time; only the category and the
    // alpha envelope differ.
    explosion_sheet(runtime, position, 2, depthTest, lifetime, size, 0.2f, 0.7f, startTime);
    explosion_sheet(runtime, position, 5, depthTest, lifetime, size, 0.0f, 0.5f, startTime);
}

bool SpawnEruption(runtime_t& runtime, const float position[3], std::int32_t mode, bool depthTest,
                   double lifetime, float size, float height) {
    const call_scope_t reported(runtime, "SpawnEruption", position, mode, depthTest, lifetime, size,
                                height);
    const std::uint8_t depth = depthTest ? 1 : 0;
    if (CBillboard* const column = register_with(
            u"ball_05",
            new CBillboard(runtime,
                           record(position, 2.0f * size, 0.0f, 0x64C86432u, 0.0f, 0.0f, 1.0f), 5,
                           lifetime))) {
        // The target width is 0, so the column starts flat and 2 × size wide, then thins out as it
        // shoots up to height.
        set_track<2>(column->size_track, TrackLerp2, curve_t(CurveRoot4), {0.0f, height});
        set_envelope(column->alpha_track, 0.0f, 0.7f);
        column->depth_test = depth;
    }
    if (CPrimitive* const glow = SpawnPrimitiveRoot4(runtime, u"circle_02", position,
                                                     2.0 * lifetime, 1.7f * size, 0xFFC89664u, 5))
        glow->depth_test = depth;
    // Only mode 0 gives sparks and a flash; any other value takes the debris and explosion below.
    // Both ways return true, whether or not the billboards registered.
    if (mode == 0) {
        // A height of 18 gives k = 1, so a height of 36 doubles the launch speeds that scale with
        // k.
        const float k = height / 18.0f;
        for (int i = 0; i < 8; ++i)
            eruption_spark(runtime, position, depthTest, size, k);
        if (CPrimitive* const flash = SpawnPrimitiveRoot4(runtime, u"circle_10", position, 0.7,
                                                          2.2f * size, 0x64C89664u, 5))
            flash->depth_test = depth;
        return true;
    }
    // Two rounds of 8 make up to 16 stones, each round a call of its own. The lift follows the
    // height: a height of 10 gives 25.
    for (int i = 0; i < 2; ++i)
        SpawnThrownDebris(runtime, u"stone_01", position, size, 2.5f * height, 0.1f * size,
                          0xFFC86432u, 2, 8, depthTest, 0.0);
    new efEffect::CExplode(runtime, position, 0.6f * size, 1.3f * size, 3.0f * size, 0, 0x00C85032u,
                           0xFFFFFFFFu, depth, 1.0);
    return true;
}

bool SpawnThrownDebris(runtime_t& runtime, const char16_t* key, const float position[3],
                       float radius, float lift, float size, std::uint32_t colour,
                       std::int32_t category, std::int32_t count, bool depthTest, double delay) {
    const call_scope_t reported(runtime, "SpawnThrownDebris", key, position, radius, lift, size,
                                colour, category, count, depthTest, delay);
    const float base_alpha = static_cast<float>(colour >> 24);
    // A count of 0 or less throws nothing and the function still returns true.
    for (std::int32_t i = 0; i < count; ++i) {
        float d[3];
        RandomDirection(d, runtime.random);
        // The piece starts between 0.2 and 1 times radius from the centre; a radius of 2 gives 0.4
        // to 2. The same direction and distance feed the launch below, so pieces fly away from the
        // centre.
        const float r = radius * (1.0f - 0.8f * draw_u(runtime));
        const float start[3] = {position[0] + r * d[0], position[1] + r * d[1],
                                position[2] + r * d[2]};
        const float s = size * (0.3f + 1.2f * draw_u(runtime));
        const float rotation = kTwoPi * draw_u(runtime);
        // The product is below 1.3 × 255 and not negative: the truncation
        // always has a value.
        const auto scaled =
            static_cast<std::uint32_t>((0.7f + 0.6f * draw_u(runtime)) * base_alpha);
        // The factor runs from 0.7 to 1.3, so an alpha of 200 scales to 140..259. Without the
        // limit a value above 255 would no longer fit the alpha byte.
        const std::uint32_t alpha = std::min(255u, scaled);
        const double life = 0.8 + 0.4 * draw_U(runtime);
        CBillboard* const b = register_with(
            key, new CBillboard(runtime, record(start, s, s, with_alpha(colour, alpha), rotation),
                                category, life));
        // A piece that does not register skips the two draws below, which shifts the values of the
        // pieces after it.
        if (b == nullptr)
            continue;
        const float p = 1.0f + draw_u(runtime);
        const float q = 1.0f + draw_u(runtime);
        // Sideways speed is 1 to 2 times the starting offset, upward speed 1 to 2 times lift plus
        // the vertical offset. The pull is -2 × lift, so unlike the eruption's sparks the fall
        // grows along with the throw.
        set_track<3>(b->position_track, TrackBallistic, curve_t(CurveLinear),
                     {r * d[0] * p, q * lift + r * d[1], r * d[2] * p}, {0.0f, -2.0f * lift, 0.0f});
        set_envelope(b->alpha_track, 0.0f, 0.7f);
        b->depth_test = depthTest ? 1 : 0;
        b->time = 0.0 - delay;
    }
    return true;
}

void SpawnFloorRing(runtime_t& runtime, const float position[3], double lifetime, float size,
                    float targetSize, std::uint32_t colour, std::int32_t category) {
    const call_scope_t reported(runtime, "SpawnFloorRing", position, lifetime, size, targetSize,
                                colour, category);
    CPrimitive* const ring =
        register_with(u"circle_18", new CPrimitive(runtime, record(position, size, size, colour),
                                                   category, 0, kUpAxis, lifetime));
    if (ring == nullptr)
        return;
    // Cleared so that the ring keeps the up axis it was built with and lies flat instead of
    // turning to the viewer.
    ring->face_camera = 0;
    // The size runs evenly from size to targetSize, so a target below size makes the ring close
    // in.
    set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveLinear), {targetSize, targetSize});
    set_envelope(ring->alpha_track, 0.0f, 0.7f);
}

void SpawnStarFlash(runtime_t& runtime, const float position[3], std::uint32_t colour, float size) {
    const call_scope_t reported(runtime, "SpawnStarFlash", position, colour, size);
    // This curve returns to 0 at the end, so the parts shrink back to the size they began with:
    // the cross and the shines to nothing, the circle to 0.2 × size.
    const curve_t curve(CurveRiseHoldFall_15_60);
    flare(runtime, u"cross_01", record(position, 0.0f, 0.0f, colour, kQuarterPi), 1.0, 1.2f * size,
          1.2f * size, curve, 0.1f, 0.6f, 0.0);
    // The two shines are narrow strips, 0.3 × size by size, turned by plus and minus a quarter of
    // pi, so they cross at a right angle.
    flare(runtime, u"shine_00", record(position, 0.0f, 0.0f, colour, kQuarterPi), 1.0, 0.3f * size,
          size, curve, 0.1f, 0.6f, 0.0);
    flare(runtime, u"shine_00", record(position, 0.0f, 0.0f, colour, -kQuarterPi), 1.0, 0.3f * size,
          size, curve, 0.1f, 0.6f, 0.0);
    flare(runtime, u"circle_01", record(position, 0.2f * size, 0.2f * size, third_alpha(colour)),
          1.0, 0.3f * size, 0.3f * size, curve, 0.1f, 0.6f, 0.0);
    // The ring keeps half the alpha and drops the tint: 0x64C86432 gives 0x32FFFFFF. It starts
    // 0.05 s late and lives 0.9 s, so it ends before the other parts do at 1.0 s.
    const std::uint32_t ring_colour = (((colour >> 24) / 2u) << 24) | 0x00FFFFFFu;
    flare(runtime, u"ring00", record(position, 0.8f * size, 0.8f * size, ring_colour), 0.9,
          0.9f * size, 0.9f * size, curve, 0.3f, 0.6f, 0.05);
    PlaySE(runtime, u"ef906", 100, 0.0);
}

void SpawnSparkStreakBurst(runtime_t& runtime, const float position[3], float size,
                           std::uint32_t colour) {
    const call_scope_t reported(runtime, "SpawnSparkStreakBurst", position, size, colour);
    // Only a colour of exactly 0 means white; 0xFF000000 stays black. The alpha passed in is
    // dropped, as each streak draws its own in 160..239.
    const std::uint32_t rgb = colour == 0 ? 0x00FFFFFFu : (colour & 0x00FFFFFFu);
    for (int i = 0; i < 24; ++i) {
        const double life = 0.4 + 0.1 * draw_U(runtime);
        // The factors come to 0.84 to about 1.365 times size, so a size of 10 gives streaks 8.4 to
        // 13.65 long. The width is then 0.2 to 2 percent of that length.
        const float length = (1.6f + 0.99999988f * draw_u(runtime)) * 1.5f * 0.35f * size;
        const float width = (0.002f + 0.018f * draw_u(runtime)) * length;
        const float rotation = kTwoPi * draw_w(runtime);
        const std::uint32_t alpha = 160u + XorShift128Next(runtime.random) % 80u;
        const float anchor = 2.7f + 0.5f * draw_u(runtime);
        CBillboard* const streak = SpawnSparkBallBillboard(
            runtime, position, with_alpha(rgb, alpha), life, length, width, rotation, anchor);
        // Drawn ahead of the null test, so this draw happens for a failed streak as well. The
        // clock starts at or below 0, which staggers the 24 streaks.
        const double start = 0.0 - 0.2 * draw_U(runtime);
        if (streak != nullptr)
            streak->time = start;
    }
}

void SpawnSparkBallBurst(runtime_t& runtime, const float position[3], std::uint32_t colour,
                         float size) {
    const call_scope_t reported(runtime, "SpawnSparkBallBurst", position, colour, size);
    // The two functions take size and colour in opposite order, and since both convert implicitly,
    // swapped arguments would still compile.
    SpawnSparkStreakBurst(runtime, position, size, colour);
}

std::uint32_t ChargeGatherColour(std::int32_t colourIndex) {
    switch (colourIndex) {
        case 1:
            return 0x64C85050u;
        case 2:
            return 0x646464C8u;
        case 3:
            return 0x5064FA14u;
        case 4:
            return 0x64969632u;
        case 5:
            return 0x78643296u;
        case 6:
            return 0x64C86432u;
        // Index 0, negative values and those above 6 end up here, in white with alpha 200, against
        // 80 to 120 for the named colours.
        default:
            return 0xC8FFFFFFu;
    }
}

void SpawnChargeGather(runtime_t& runtime, const float position[3], std::int32_t colourIndex) {
    const call_scope_t reported(runtime, "SpawnChargeGather", position, colourIndex);
    const std::uint32_t colour = ChargeGatherColour(colourIndex);
    // Three waves of a large glow and one half its size start 0, 0.06 and 0.12 s late, so the last
    // is gone after 0.52 s.
    for (int i = 0; i < 3; ++i) {
        for (const float size : {26.6f, 13.3f}) {
            if (CBillboard* const b =
                    SpawnBillboard(runtime, u"circle_04", position, 0.4, size, colour, 5))
                b->time = 0.0 - 0.06 * i;
        }
    }
    // Two gatherings are white with alpha 0x78 = 120 whatever the index; only the last takes the
    // chosen colour.
    for (const std::uint32_t c : {0x78FFFFFFu, 0x78FFFFFFu, colour})
        new efEffect::CConcentrate(runtime, position, 63.0f, 0.2f, c, 5, 0.15, 0.005);
    PlaySE(runtime, u"ef906", 88, 0.0);
    PlaySE(runtime, u"ef802", 100, 0.0);
}

void SpawnMapleHit(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnMapleHit", position, size);
    // The flare and the rings use 0.7 of the size while the leaves get all of it: a size of 10
    // gives 7, 7 and 10.
    SpawnSparkHitFlare(runtime, position, 0.7f * size);
    SpawnImpactRings(runtime, position, 0xF0C85032u, 0.7f * size, 1, 1.0f, 0.0);
    SpawnMapleFall(runtime, position, size, 0.0);
}

}  // namespace tavrin::effect
