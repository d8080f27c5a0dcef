// The spark ball bursts: the shared steps, their colour sets and sounds,
// and the variants that forward to them.

#include <cmath>

#include "base/math/math_helpers.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The colours of one burst: the streak and "hit1" flashes, the ring
// model's two colours (the second also the ground rings'), the hit sparks.
struct colour_set_t {
    std::uint32_t flash;
    std::uint32_t ringFirst;
    std::uint32_t ringSecond;
    std::uint32_t sparks;
};

// Colours are 0xAARRGGBB. The red set alone has its own ringFirst; the other four share
// 0x506464C8, so their ring models differ in the second colour only.
constexpr colour_set_t kGreen = {0xC832D732u, 0x506464C8u, 0x6432C832u, 0xC864FA14u};
constexpr colour_set_t kYellow = {0xC8A0A032u, 0x506464C8u, 0x64969632u, 0xC8FFD700u};
constexpr colour_set_t kRed = {0xC8DC4669u, 0x50DC4669u, 0x64C85032u, 0xC8C86432u};
constexpr colour_set_t kBlue = {0xC86464C8u, 0x506464C8u, 0x643250C8u, 0xC83264C8u};
constexpr colour_set_t kIce = {0xC85046F0u, 0x506464C8u, 0x643232C8u, 0xC85A5AE6u};

enum class variant_t { ball, spiral, ice };

// One burst's arguments, by role.
struct burst_t {
    // The spawn functions fill this struct by position in a braced list, so the order of the
    // fields matters. Swapping two floats such as size and angle would still compile and quietly
    // change every burst.
    variant_t variant;
    colour_set_t colours;
    float size;
    float angle;  // degrees; kNoDirection for none
    float mirror;
    bool extraSounds;
    // Scales how far the streak travels and how long its quads grow; their final width does not
    // depend on it.
    float trailFactor;
    // Zero or less leaves the extra piece out. Only the spiral also uses the amount.
    float extra;  // lightning, spiral radius or ice shards
    bool rings;
    double delay;
};

constexpr float kDegreeToRadian = 0.017453292f;

// The streak: three "spark_ball" quads shooting from P - D a to P + D a,
// 0.05 s apart after the delay.
void streak(runtime_t& runtime, const float P[3], const burst_t& b, float A) {
    const float s = b.size;
    const float a = b.trailFactor;
    const D3DXMATRIX frame = CameraFrame(runtime);
    // A direction in the plane of the screen: an angle of 0 points up and 90 degrees points along
    // x. The camera frame then turns it into the world, so the streak crosses the view at the same
    // slant wherever the camera stands.
    const D3DXVECTOR3 screen{std::sin(A), std::cos(A), 0.0f};
    D3DXVECTOR3 turned;
    D3DXVec3TransformNormal(&turned, &screen, &frame);
    // For s = 2 and a = 1.4 the reach is 3, so each quad starts 4.2 before P and ends 4.2 beyond
    // it, covering 8.4 in its 0.2 s.
    const float reach = 1.5f * s;
    const float D[3] = {turned.x * reach, turned.y * reach, turned.z * reach};
    const float from[3] = {P[0] - D[0] * a, P[1] - D[1] * a, P[2] - D[2] * a};
    const float width = s * 0.3f * 0.2f;
    for (int i = 0; i < 3; ++i) {
        CBillboard* const q = register_with(
            u"spark_ball", new CBillboard(runtime,
                                          record(from, width, width * a, b.colours.flash, A, 0.0f,
                                                 0.0f, {0.75f, 0.0f, 1.0f, 1.0f}),
                                          5, 0.2));
        if (q == nullptr)
            continue;
        set_track<3>(q->position_track, TrackLerp3, curve_t(CurveLinear),
                     {P[0] + D[0] * a, P[1] + D[1] * a, P[2] + D[2] * a});
        set_track<2>(q->size_track, TrackLerp2, curve_t(CurveLinear), {0.4f * s, 2.0f * s * a});
        set_envelope(q->alpha_track, 0.1f, 0.7f);
        q->depth_test = 0;
        // With no delay the quads start at 0, 0.05 and 0.1 s, so the last sets off as the rest of
        // the burst begins.
        q->time = -(0.05 * i + b.delay);
    }
}

void ball_sounds(runtime_t& runtime, const burst_t& b, double late) {
    // The ice branch uses fixed times where the others use late. They agree because
    // SpawnIceSparkBall passes a delay of 0, which makes late 0.1; an ice burst with a delay would
    // need them changed.
    if (b.variant == variant_t::ice) {
        PlaySE(runtime, u"ef909", 100, 0.0);
        PlaySE(runtime, u"ef376", 100, 0.0);
        if (b.extraSounds) {
            PlaySE(runtime, u"ef933", 100, 0.0);
            PlaySE(runtime, u"ef095", 100, 0.1);
        }
        if (b.rings) {
            PlaySE(runtime, u"ef082", 100, 0.0);
            PlaySE(runtime, u"ef703", 100, 0.1);
            PlaySE(runtime, u"ef806", 100, 0.1);
        }
        return;
    }
    PlaySE(runtime, u"ef909", 100, 0.0);
    PlaySE(runtime, u"ef060", 100, late);
    PlaySE(runtime, u"ef061", 100, late);
    if (b.extraSounds) {
        PlaySE(runtime, u"ef933", 100, 0.0);
        PlaySE(runtime, u"ef063", 100, late);
        PlaySE(runtime, u"ef064", 100, late);
    }
    if (b.rings) {
        PlaySE(runtime, u"ef082", 100, 0.0);
        PlaySE(runtime, u"ef703", 100, late);
        PlaySE(runtime, u"ef704", 100, late);
    }
}

// The common path of all the variants: the streak first, then ring models, flashes, sparks, the
// variant's extra piece, the optional rings and the sounds. The variant chooses the extra piece
// and the sounds, and the spawn functions supply the colours.
void burst(runtime_t& runtime, const float P[3], const burst_t& b) {
    const float s = b.size;
    // The direction in radians: only the plain ball may have none.
    float A = 0.0f;
    // The exact comparison works because kNoDirection is handed through unchanged. When the ball
    // skips this block A stays 0, which does no harm: after the streak only the spiral reads A,
    // and a spiral always comes through here.
    if (b.variant != variant_t::ball || b.angle != kNoDirection) {
        A = SparkBallAngle(b.angle, b.mirror);
        streak(runtime, P, b, A);
    }
    // Everything after the streak comes 0.1 s later, streak or not.
    const double late = b.delay + 0.1;

    for (int v = 0; v < 2; ++v) {
        // With no delay the two ring models start at 0.1 and 0.17 s.
        if (CEffectModel* const ring = SpawnCylinderModel(runtime, P, b.colours.ringFirst, 2.0f * s,
                                                          b.colours.ringSecond, 1.0f, 0.4))
            ring->time = -(0.07 * v + late);
    }
    for (int w = 0; w < 2; ++w) {
        CBillboard* const flash = register_with(
            u"hit1", new CBillboard(runtime, record(P, 0.0f, 0.0f, b.colours.flash), 5, 0.2));
        if (flash == nullptr)
            continue;
        set_track<2>(flash->size_track, TrackLerp2, curve_t(CurveRoot2), {1.4f * s, 1.4f * s});
        set_envelope(flash->alpha_track, 0.0f, 0.7f);
        flash->depth_test = 0;
        flash->time = -(0.05 * w + late);
    }
    SpawnHitSparks(runtime, P, b.colours.sparks, 0.1f, 0.7f * s, 1.0, late);

    switch (b.variant) {
        case variant_t::ball:
            // The value only switches the burst on; it is sized by the ball.
            if (b.extra > 0.0f)
                SpawnLightningBurst(runtime, P, s, late, 0.1);
            break;
        case variant_t::spiral:
            if (b.extra > 0.0f)
                SpawnSmokeSpiral(runtime, P, s, A, b.colours.flash, b.extra, 0.1);
            break;
        case variant_t::ice:
            if (b.extra > 0.0f)
                SpawnIceShardBurst(runtime, P, s, 0.0);
            break;
    }

    // Two rings in the set's second ring colour, 0.08 s apart, and one larger white ring that
    // starts together with the first of them.
    if (b.rings) {
        for (int i = 0; i < 2; ++i) {
            if (CBillboard* const ring = SpawnBillboard(runtime, u"circle_11", P, 0.4, 2.8f * s,
                                                        b.colours.ringSecond, 5))
                ring->time = -(0.08 * i + late);
        }
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_04", P, 0.4, 4.0f * s, 0x64FFFFFFu, 5))
            ring->time = -late;
    }
    ball_sounds(runtime, b, late);
}

}  // namespace

// Brings a negative angle up by one turn, then mirrors it left to right. For -90 degrees the
// result is 270, or 4.71 radians; with a negative mirror it becomes 90, or 1.57. A mirrored 0
// gives a full turn, which is the same direction. Only one turn is added, so angles below -360
// stay negative before the mirroring.
float SparkBallAngle(float degrees, float mirror) {
    float A = degrees;
    if (A < 0.0f)
        A += 360.0f;
    if (mirror < 0.0f)
        A = 360.0f - A;
    return A * kDegreeToRadian;
}

// The rotation that carries the reference axes, z forward and y up, onto the camera's. Without a
// device or a camera the identity is returned, so a streak then lies in the world's xy plane.
D3DXMATRIX CameraFrame(runtime_t& runtime) {
    D3DXMATRIX frame;
    D3DXMatrixIdentity(&frame);
    device_camera_t camera;
    // The null test has to come first, since the second half calls through the same pointer.
    if (runtime.device() == nullptr || !runtime.device()->camera(camera))
        return frame;
    const D3DXVECTOR3 forward0{0.0f, 0.0f, 1.0f};
    const D3DXVECTOR3 up0{0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 forward = camera.look_at - camera.eye;
    // Mended: with the eye on the look-at point the camera has no forward;
    // the reference forward is kept instead of normalising a zero vector.
    if (D3DXVec3Length(&forward) > 0.0f)
        D3DXVec3Normalize(&forward, &forward);
    else
        forward = forward0;
    RotateFromTo(&frame, &forward0, &forward, &up0, &camera.up);
    return frame;
}

void SpawnSparkBall(runtime_t& runtime, const float position[3], float size, float angle,
                    float mirror, bool extraSounds, float trailFactor, float lightning, bool rings,
                    std::int32_t element, double delay) {
    const call_scope_t reported(runtime, "SpawnSparkBall", position, size, angle, mirror,
                                extraSounds, trailFactor, lightning, rings, element, delay);
    // Only element 3 selects the green set; every other value gives yellow. Of the three spawns
    // that call burst directly, this one alone can carry a delay or go without a direction.
    burst(runtime, position,
          {variant_t::ball, element == 3 ? kGreen : kYellow, size, angle, mirror, extraSounds,
           trailFactor, lightning, rings, delay});
}

void SpawnSparkBallSpiral(runtime_t& runtime, const float position[3], float size, float angle,
                          float mirror, bool extraSounds, float trailFactor, float spiralRadius,
                          bool rings, bool blueVariant) {
    const call_scope_t reported(runtime, "SpawnSparkBallSpiral", position, size, angle, mirror,
                                extraSounds, trailFactor, spiralRadius, rings, blueVariant);
    burst(runtime, position,
          {variant_t::spiral, blueVariant ? kBlue : kRed, size, angle, mirror, extraSounds,
           trailFactor, spiralRadius, rings, 0.0});
}

void SpawnIceSparkBall(runtime_t& runtime, const float position[3], float size, float angle,
                       float mirror, bool extraSounds, float trailFactor, float iceShards,
                       bool rings) {
    const call_scope_t reported(runtime, "SpawnIceSparkBall", position, size, angle, mirror,
                                extraSounds, trailFactor, iceShards, rings);
    burst(runtime, position,
          {variant_t::ice, kIce, size, angle, mirror, extraSounds, trailFactor, iceShards, rings,
           0.0});
}

void SpawnSparkBallSmall(runtime_t& runtime, const float position[3], float size, float angle,
                         float mirror) {
    const call_scope_t reported(runtime, "SpawnSparkBallSmall", position, size, angle, mirror);
    // The plainest form, in red: a radius of 0 leaves out the spiral, and neither the extra sounds
    // nor the rings are asked for.
    SpawnSparkBallSpiral(runtime, position, size, angle, mirror, false, 1.0f, 0.0f, false, false);
}

void SpawnSparkBallMedium(runtime_t& runtime, const float position[3], float size, float angle,
                          float mirror) {
    const call_scope_t reported(runtime, "SpawnSparkBallMedium", position, size, angle, mirror);
    // Adds the spiral and the extra sounds. The radius follows the size, so a size of 2 gives a
    // spiral of 3 and a trail 1.4 times as long.
    SpawnSparkBallSpiral(runtime, position, size, angle, mirror, true, 1.4f, 1.5f * size, false,
                         false);
}

void SpawnSparkBallLarge(runtime_t& runtime, const float position[3], float size, float angle,
                         float mirror) {
    const call_scope_t reported(runtime, "SpawnSparkBallLarge", position, size, angle, mirror);
    // The one size of the three with rings; for a size of 2 the spiral radius is 4 and the trail
    // factor 3.
    SpawnSparkBallSpiral(runtime, position, size, angle, mirror, true, 3.0f, 2.0f * size, true,
                         false);
}

void SpawnSparkBallBlast(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnSparkBallBlast", position, size);
    // With no direction the streak is skipped and the angle is not worked out, so the mirror
    // argument has no effect. The 2 × size merely has to be positive to switch on the lightning,
    // which takes its size from the ball. Element 4 gives the yellow set.
    SpawnSparkBall(runtime, position, size, kNoDirection, kNoDirection, true, 3.0f, 2.0f * size,
                   true, 4, 0.0);
    SpawnBlastHit(runtime, position, 0.6f * size);
    SpawnBlastHit(runtime, position, 0.6f * size);
    for (const char16_t* key : {u"sb005", u"sb002", u"sb006"})
        PlaySE(runtime, key, 100, 0.0);
}

}  // namespace tavrin::effect
