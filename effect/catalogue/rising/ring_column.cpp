/*
 * Builds columns of light from staggered rings and rising sparks. The burst and cluster functions
 * lay down the rings first, then the sparks through spark_steps, then the sounds. Delays are
 * expressed as negative start times, so all pieces are created in one call and appear in sequence.
 * Only the sparks draw random values, which keeps the rings identical from call to call.
 */
#include "effect/catalogue/rising/ring_column.h"

#include <cmath>

#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr std::int32_t kColumnLayer = 5;
constexpr std::uint32_t kRingColour = 0x502828C8u;
constexpr std::uint32_t kSparkColour = 0x646464C8u;
constexpr double kRingLife = 1.4;
constexpr int kRings = 10;
constexpr int kSparkSteps = 10;
// 2π / 5 in single precision.
constexpr float kFifthTurn = 1.2566371f;

void play_column_sounds(runtime_t& runtime, bool cluster) {
    PlaySE(runtime, u"ef805", 100, 0.0);
    PlaySE(runtime, u"ef071", 100, 0.0);
    PlaySE(runtime, u"ef108", 100, 0.0);
    if (cluster)
        PlaySE(runtime, u"ef107", 100, 0.0);
}

// `perStep` sparks every 0.05 s for ten steps.
void spark_steps(runtime_t& runtime, const float position[3], float size, int perStep) {
    // The size serves as the spark radius and a sixth of it as the width. The last step starts at
    // 0.05 × 9 = 0.45 s.
    for (int i = 0; i < kSparkSteps; ++i) {
        for (int k = 0; k < perStep; ++k)
            SpawnColumnSpark(runtime, position, size, kRingColumnHeight, size / 6.0f, 0.05 * i);
    }
}

}  // namespace

void SpawnRingColumn(runtime_t& runtime, const float position[3], const char16_t* texture,
                     float size, float height) {
    const call_scope_t reported(runtime, "SpawnRingColumn", position, texture, size, height);
    for (int i = 0; i < kRings; ++i) {
        // Ring i sits at i tenths of the height, so with height 9 the rings run from 0 to 8.1 and
        // none lies at the very top.
        const float point[3] = {position[0], position[1] + static_cast<float>(i) / 10.0f * height,
                                position[2]};
        const auto r = static_cast<float>(0.06 * i);
        CPrimitive* const ring = register_with(
            texture, new CPrimitive(runtime, record(point, size, size, kRingColour, r),
                                    kColumnLayer, 0, kUpAxis, kRingLife));
        // A refused ring leaves its place empty; the others keep their height, angle and delay,
        // since these depend on i alone.
        if (ring == nullptr)
            continue;
        // The target is an absolute angle, so r has to be included for each ring to turn by the
        // same 0.4.
        set_track<1>(ring->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {r + 0.4f});
        set_envelope(ring->alpha_track, 0.1f, 0.7f);
        ring->depth_test = 1;
        // The ninth index starts at 0.54 s, so the whole column is over 0.54 + 1.4 = 1.94 s after
        // the call.
        ring->time = -0.06 * i;
    }
}

// Four values are drawn before registration and the rise after it, so a refused spark uses one
// draw fewer and shifts the values of whatever is drawn next.
void SpawnColumnSpark(runtime_t& runtime, const float position[3], float radius, float height,
                      float width, double delay) {
    const call_scope_t reported(runtime, "SpawnColumnSpark", position, radius, height, width,
                                delay);
    const double life = 0.8 + 0.4 * draw_U(runtime);
    const float b = draw_u(runtime) * kTwoPi;
    const float k = 1.0f + 0.200000048f * draw_u(runtime);
    // The root spreads sparks evenly over the disc's area instead of crowding the centre: u = 0.25
    // lands at half the radius. The factor k lets them reach up to 1.2 times the radius.
    const float d = std::sqrt(draw_u(runtime)) * k * radius;
    const float x = d * std::cos(b);
    const float z = d * std::sin(b);
    const float lift = height / 5.0f;
    const float start[3] = {position[0] + x, position[1] + lift, position[2] + z};
    CBillboard* const spark = register_with(
        u"ball_02",
        new CBillboard(runtime, record(start, 0.0f, 0.0f, kSparkColour), kColumnLayer, life));
    if (spark == nullptr)
        return;
    // For height 9 the lift is 1.8 and the rise 7.2 to 14.4, so sparks end between 9 and 16.2
    // above the position, some well over the rings.
    const float rise = (0.8f + 0.8f * draw_u(runtime)) * height;
    set_track<2>(spark->size_track, TrackLerp2, curve_t(CurveLinear), {width, 4.0f * width});
    // This target is a world position, so x and z are repeated to keep the path vertical.
    set_track<3>(spark->position_track, TrackLerp3, curve_t(CurveLinear),
                 {position[0] + x, position[1] + (lift + rise), position[2] + z});
    set_envelope(spark->alpha_track, 0.1f, 0.8f);
    spark->depth_test = 1;
    spark->time = -delay;
}

void SpawnRingColumnBurst(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnRingColumnBurst", position, size);
    SpawnRingColumn(runtime, position, u"s_ring0", size, kRingColumnHeight);
    spark_steps(runtime, position, size, 2);
    play_column_sounds(runtime, false);
}

void SpawnRingColumnCluster(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnRingColumnCluster", position, size);
    for (int j = 0; j < 5; ++j) {
        // Starts at +z, as the sine goes to x and the cosine to z: j = 0 with size 1 gives the
        // offset (0, 0.6).
        const float b = static_cast<float>(j) * kFifthTurn;
        const float spread = 0.6f * size;
        const float point[3] = {position[0] + spread * std::sin(b), position[1],
                                position[2] + spread * std::cos(b)};
        SpawnRingColumn(runtime, point, u"s_ring0", 0.4f * size, kRingColumnHeight);
    }
    // The middle column starts together with the outer five, making 60 rings in all, and the
    // sparks are spread around the middle at full size.
    SpawnRingColumn(runtime, position, u"circle_04", size, kRingColumnHeight);
    spark_steps(runtime, position, size, 3);
    play_column_sounds(runtime, true);
}

}  // namespace tavrin::effect
