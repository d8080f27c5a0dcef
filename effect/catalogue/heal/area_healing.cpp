// The area heal, the blue and purple healings without bursts, and the
// healing rain.

#include <algorithm>
#include <cmath>

#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/heal/heal_pieces.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr double kCrossesEnd = 0.46666666666666662;  // 7/15 s
// One instant every 1/150 s gives 70 instants in 7/15 s. Update makes two crosses at each, about
// 140 in all.
constexpr double kCrossPeriod = 0.0066666666666666671;
constexpr double kBurstPeriod = 0.05;
// This is 1.25 / 1.5, the middle of the life range that burst() draws.
constexpr double kFlashLife = 0.83333333333333337;
constexpr double kCrossSpeed = 1.5;
constexpr std::uint32_t kAreaOpaque = 0xFF000000u;

// sin and cos in double precision, rounded to float.
float area_cos(float angle) {
    return static_cast<float>(std::cos(static_cast<double>(angle)));
}
float area_sin(float angle) {
    return static_cast<float>(std::sin(static_cast<double>(angle)));
}
float area_sqrt(float value) {
    return static_cast<float>(std::sqrt(static_cast<double>(value)));
}

}  // namespace

namespace efEffect {

// The cross scale stays at sizeFactor up to a radius of 3 and then grows by a sixth of it per
// unit: radius 6 gives 1.5 times sizeFactor, radius 9 gives 2 times. The formula reads the
// parameter radius, not the member, so it does not depend on the order in which the members are
// declared.
CAreaHealing::CAreaHealing(runtime_t& runtime, const float position[3], float radius, float height,
                           float sizeFactor, float flashSize)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      radius(radius),
      height(height),
      crossScale((std::max(0.0f, radius - 3.0f) / 6.0f + 1.0f) * sizeFactor),
      flashSize(flashSize) {
    const call_scope_t reported(runtime, this, "CAreaHealing", position, radius, height, sizeFactor,
                                flashSize);
    // These textures are held in the effect's own resource list, which the destructor releases.
    for (const char16_t* key : {u"cross_00", u"cross_01", u"circle_01"})
        hold_texture(runtime, resources, key);
    PlaySE(runtime, u"ef071", 100, 0.0);
}

CAreaHealing::~CAreaHealing() {
    resources.ReleaseAll();
}

// Moves the place where later crosses and flashes are made. Pieces already in flight keep the
// start and target worked out from the old position.
void CAreaHealing::SetPosition(const float p[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = p[i];
}

// Changes the strength of crosses made from now on, through twinkle(). The flashes ignore it,
// since they force full alpha.
void CAreaHealing::SetParam3(std::uint32_t value) {
    alpha = heal::clamp_alpha(value);
}

// Makes one cross at a random point of the disc, somewhere in the lower half of the height, and
// sends it straight up while it spins. Its life is 1.0 to 1.6 before the speed factor set at the
// end.
void CAreaHealing::rising_cross() {
    runtime_t& rt = runtime();
    const double life = (0.5f + 0.3f * draw_u(rt)) * 2.0;
    const float s = (0.4f + 0.6f * draw_u(rt)) * crossScale;
    const float phi = kTwoPi * draw_u(rt);
    const float theta = kTwoPi * draw_u(rt);
    // The square root spreads the crosses evenly over the area of the disc: a draw of 0.25 gives
    // half the radius, and the inner half holds a quarter of the area. Without it they would bunch
    // in the middle.
    const float r = area_sqrt(draw_u(rt)) * radius;
    const float lift = draw_u(rt) * height / 2.0f;
    const float start[3] = {position[0] + r * area_cos(theta), position[1] + lift,
                            position[2] + r * area_sin(theta)};
    CBillboard* const b = register_with(
        u"cross_00", new CBillboard(rt, record(start, s, s, colourRGB, phi), 5, life));
    if (b == nullptr)
        return;
    // The climb is half to all of the height, on top of a lift of up to half, so a cross ends
    // between 0.5 and 1.5 heights above the base.
    const float rise = height * (0.5f + 0.5f * draw_u(rt));
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurvePow2),
                 {start[0], start[1] + rise, start[2]});
    const float sign = draw_bit(rt) != 0 ? -1.0f : 1.0f;
    // The turn is between half a circle and a full one, in either direction, counted from the
    // starting angle phi.
    set_track<1>(b->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                 {phi + sign * (kTwoPi - kPi * draw_u(rt))});
    heal::twinkle(rt, *b, alpha);
    b->speed = kCrossSpeed;
}

// Makes two flashes at mid-height, each with its own angle and a distance of 0.6 to 1.3 radii, so
// some fall outside the healed circle. The factors 2.6 and 4.0 make one clearly larger than the
// other.
void CAreaHealing::burst() {
    runtime_t& rt = runtime();
    const float middle[3] = {position[0], position[1] + height / 2.0f, position[2]};
    for (const float k : {2.6f, 4.0f}) {
        const double life = (draw_U(rt) * 0.5 + 1.0) / 1.5;
        const float theta = kTwoPi * draw_u(rt);
        const float rho = (0.6f + 0.6999999f * draw_u(rt)) * radius;
        const float at[3] = {middle[0] + rho * area_cos(theta), middle[1],
                             middle[2] + rho * area_sin(theta)};
        const float s = (0.8f + 0.40000004f * draw_u(rt)) * k * crossScale;
        SpawnCrossFlash(rt, at, colourRGB | kAreaOpaque, life, s, kQuarterPi, 0.0);
    }
}

// Runs in two stages: crosses until 7/15 s, then a sound with an optional central flash, followed
// by bursts. With no bursts wanted it ends at the mark without flash or sound.
bool CAreaHealing::Update(double dt) {
    runtime_t& rt = runtime();
    // The test uses the start of the step, so the step that crosses the mark still emits its
    // crosses.
    if (time - dt < kCrossesEnd) {
        const std::uint32_t n = 2u * EmissionCount(time, dt, kCrossPeriod);
        for (std::uint32_t i = 0; i < n; ++i)
            rising_cross();
    }
    if (PassedMark(kCrossesEnd)) {
        if (bursts == 0)
            return false;
        if (flashSize > 0.0f) {
            const float middle[3] = {position[0], position[1] + height / 2.0f, position[2]};
            SpawnCrossFlash(rt, middle, colourRGB | kAreaOpaque, kFlashLife, flashSize, kQuarterPi,
                            0.0);
            if (sounds != 0)
                PlaySE(rt, u"ef112", 100, 0.0);
        } else if (sounds != 0) {
            PlaySE(rt, u"ef108", 100, 0.0);
        }
    }
    if (time >= kCrossesEnd && bursts != 0) {
        // Bursts run on a clock of their own that starts at zero when the crosses end. It has to
        // advance before the count, because EmissionCount is given the end of the step, as with
        // time above.
        burstClock += dt;
        const std::uint32_t due = EmissionCount(burstClock, dt, kBurstPeriod);
        for (std::uint32_t j = 0; j < due; ++j) {
            burst();
            // The effect ends as soon as the wanted number is reached, even if more bursts were
            // due in this step.
            if (++burstsDone >= bursts)
                return false;
        }
    }
    return true;
}

}  // namespace efEffect

// The scale serves as the radius, and it also sets the central flash to 1.2 times itself, so a
// positive scale gets the flash and its sound. With scale 6 the crosses are 1.5 times as large and
// the flash has size 7.2.
efEffect::CAreaHealing* SpawnAreaHealing(runtime_t& runtime, const float position[3], float scale,
                                         float height) {
    const call_scope_t reported(runtime, "SpawnAreaHealing", position, scale, height);
    return new efEffect::CAreaHealing(runtime, position, scale, height, 1.0f, 1.2f * scale);
}

efEffect::CHealing* SpawnBlueHealing(runtime_t& runtime, const float position[3], float scale,
                                     float height) {
    const call_scope_t reported(runtime, "SpawnBlueHealing", position, scale, height);
    return new efEffect::CHealing(runtime, position, 0.9f, 0xC86464C8u, 0, 0.0f, scale, height);
}

// Differs from the blue healing in its colour alone. The alpha byte 0xC8, which is 200, is the
// same in both.
efEffect::CHealing* SpawnPurpleHealingNoBurst(runtime_t& runtime, const float position[3],
                                              float scale, float height) {
    const call_scope_t reported(runtime, "SpawnPurpleHealingNoBurst", position, scale, height);
    return new efEffect::CHealing(runtime, position, 0.9f, 0xC8A050F0u, 0, 0.0f, scale, height);
}

// Creates everything at once: 40 falling streaks, 40 short crosses and one purple healing. The
// staggering comes from clocks set below zero, not from later calls.
void SpawnHealingRain(runtime_t& runtime, const float position[3], float scale, float height) {
    const call_scope_t reported(runtime, "SpawnHealingRain", position, scale, height);
    const float* const p = position;
    for (int i = 0; i < 40; ++i) {
        const float theta = kTwoPi * draw_u(runtime);
        const float r = area_sqrt(draw_u(runtime)) * scale * 1.3f;
        const float ground[3] = {p[0] + r * area_cos(theta), p[1], p[2] + r * area_sin(theta)};
        const float drop = (1.4f + 0.35000002f * draw_u(runtime)) * height;
        const float z = (0.02f + 0.02f * draw_u(runtime)) * scale * 3.0f;
        // The streak starts 1.4 to 1.75 heights straight above its ground point and falls back to
        // it, so it lands inside a circle of 1.3 scales.
        const float top[3] = {ground[0], ground[1] + drop, ground[2]};
        auto* const made =
            new CPrimitive(runtime, record(top, z, z, 0xC8FFFFFFu), 5, 1, kUpAxis, 1.6);
        made->face_camera = 1;
        CPrimitive* const streak = register_with(u"ball_02", made);
        if (streak == nullptr)
            continue;
        set_track<3>(streak->position_track, TrackLerp3, curve_t(CurveLinear),
                     {ground[0], ground[1], ground[2]});
        set_envelope(streak->alpha_track, 0.1f, 0.9f);
        // The clock starts below zero, so each streak begins 0.02 s after the one before: number
        // 10 waits 0.2 s and the last one 0.78 s.
        streak->time = -(0.02 * i);
    }
    for (int i = 0; i < 40; ++i) {
        const float f = static_cast<float>(i) / 40.0f;
        const float theta = kTwoPi * draw_u(runtime);
        const float r = area_sqrt(draw_u(runtime)) * scale * 1.3f;
        const float k = 1.4f + 0.35000002f * draw_u(runtime);
        const float e = 0.4f * draw_u(runtime) - 0.2f;
        const float z = (0.15f + 0.15f * draw_u(runtime)) * scale;
        // Later crosses appear lower, as if following the rain down. The base factor falls from
        // 1.0 at i = 0 to 0.7 at i = 20 and 0.415 at i = 39, give or take 0.2, before k and the
        // height multiply it.
        const float rise = ((1.0f - 0.6f * f) + e) * k * height;
        const float at[3] = {p[0] + r * area_cos(theta), p[1] + rise, p[2] + r * area_sin(theta)};
        CBillboard* const cross = register_with(
            u"cross_01",
            new CBillboard(runtime, record(at, z, z, 0xFFFFFFFFu, kQuarterPi), 5, 0.3));
        if (cross == nullptr)
            continue;
        set_envelope(cross->alpha_track, 0.4f, 0.6f);
        cross->depth_test = 0;
        cross->time = -(0.02 * i);
    }
    efEffect::CHealing* const healing = SpawnPurpleHealingNoBurst(runtime, p, scale, height);
    // The healing joins 0.3 s in, while streaks and crosses are still starting.
    healing->time = -0.3;
}

void SpawnLeafHealing(runtime_t& runtime, const float position[3], float size, float height) {
    const call_scope_t reported(runtime, "SpawnLeafHealing", position, size, height);
    SpawnAreaHealing(runtime, position, size, height);
    const float at[3] = {position[0], position[1] + 0.7f * height, position[2]};
    // Mended: the petal count came from the size unchecked (NaN or huge
    // sizes gave a wild count); it goes through the checked conversion.
    const std::int32_t limit = CountFromValue(0.9f * size * 10.0f);
    // The three calls differ in their last argument alone: 0, 0.2 and 0.4. The limit grows with
    // size, about 18 for size 2, and is passed to each call rather than shared out among them.
    for (int i = 0; i < 3; ++i) {
        new efEffect::CSakura(runtime, u"leaf00", at, 0.5f, 0xD2FFFFFFu, 0.9f * size * 1.4f, limit,
                              position[1], 2, true, 3.0, 0.2 * i);
    }
}

}  // namespace tavrin::effect
