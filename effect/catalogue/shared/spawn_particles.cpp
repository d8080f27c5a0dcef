// The particle spawners: smoke puffs, spark fountains, ball bursts and the
// streak sparks of hits.

#include "effect/catalogue/shared/spawn_particles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// One streak spark: its start thickness, end thickness, final length,
// rotation, direction, travel along it (negative: inward) and fall start.
struct streak_t {
    // The thickness becomes the quad's width and the length its height. Travel multiplies
    // direction, so the direction must have unit length for travel to be a distance.
    float thickness = 0.0f;
    float end_thickness = 0.0f;
    float length = 0.0f;
    float rotation = 0.0f;
    float direction[3] = {0.0f, 0.0f, 0.0f};
    float travel = 0.0f;
};

// Builds and registers the spark, then draws its stagger U.
void spawn_streak(runtime_t& runtime, const char16_t* key, const float position[3],
                  std::uint32_t colour, const streak_t& spark, float fall, double lifetime,
                  double delay) {
    // The quad starts with height 0 and lives for only 0.35 of the lifetime passed: 0.2 s gives a
    // spark of 0.07 s.
    CPrimitive* const p = register_with(
        key,
        new CPrimitive(runtime, record(position, spark.thickness, 0.0f, colour, spark.rotation), 5,
                       0, kUpAxis, 0.35 * lifetime));
    if (p == nullptr)
        return;
    // Drawn only once the spark has registered, so a spark that fails uses one draw fewer and
    // shifts the values of those after it.
    const double stagger = draw_U(runtime);
    set_track<2>(p->size_track, TrackLerp2, curve_t(CurveLinear),
                 {spark.end_thickness, spark.length});
    // The target is an absolute position, not an offset: from x = 10 with direction (1, 0, 0) and
    // travel -1.5 the spark ends at x = 8.5.
    set_track<3>(p->position_track, TrackLerp3, curve_t(CurveLinear),
                 {position[0] + spark.travel * spark.direction[0],
                  position[1] + spark.travel * spark.direction[1],
                  position[2] + spark.travel * spark.direction[2]});
    // A rise of 0 gives the spark its full alpha from the start; it fades only from the fraction
    // `fall` of its life.
    set_envelope(p->alpha_track, 0.0f, fall);
    p->depth_test = 0;
    for (int i = 0; i < 3; ++i)
        p->axis[i] = spark.direction[i];
    p->mode = 1;
    p->face_camera = 1;
    // A negative time makes the spark start late. The stagger adds at most 5% of the lifetime:
    // lifetime 0.2, U 0.5 and delay 0.1 give -0.105.
    p->time = -(0.05 * lifetime * stagger) - delay;
}

// The sparks of SpawnHitSparksN (`ground` false: in the screen plane) and
// SpawnHitSparksAt (true: in the ground plane).
void spawn_flat_sparks(runtime_t& runtime, const float position[3], std::uint32_t colour,
                       float size, std::int32_t count, float thickness, double lifetime,
                       double delay, bool ground) {
    // A count of zero or less makes no spark and draws nothing. Each pass draws length, rotation
    // and travel, then the stagger inside spawn_streak; changing that order changes the look of
    // every later spark.
    for (std::int32_t i = 0; i < count; ++i) {
        streak_t spark;
        // The length is 0.8 to 1.2 of size, and the thickness follows it, shrinking to a third.
        // Size 2, u 0.5 and thickness 1 give length 2 and a width going from 0.42 to 0.14.
        const float v = (0.8f + 0.4f * draw_u(runtime)) * size;
        spark.thickness = 0.21f * v * thickness;
        spark.end_thickness = 0.07f * v * thickness;
        spark.length = v;
        spark.rotation = kTwoPi * draw_u(runtime);
        // The same angle turns the quad and sets its direction, which keeps the two aligned.
        // Rotation 0 points along +Y, or along +Z on the ground, and the vector has unit length in
        // both cases.
        spark.direction[0] = std::sin(spark.rotation);
        spark.direction[1] = ground ? 0.0f : std::cos(spark.rotation);
        spark.direction[2] = ground ? std::cos(spark.rotation) : 0.0f;
        spark.travel = -(1.2f + 0.6f * draw_u(runtime)) * size;
        spawn_streak(runtime, u"hit2", position, colour, spark, 0.7f, lifetime, delay);
    }
}

}  // namespace

// One puff in category 2, or null when it does not register. Size and lifetime are both drawn
// before registration, so a failed puff uses the same random values as a successful one.
CBillboard* SpawnSmokeBillboard(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                float size, const float* velocity) {
    const call_scope_t reported(runtime, "SpawnSmokeBillboard", position, colour, size, velocity);
    // The puff starts at 0.4 to 0.6 of size and doubles over its life: size 2 with u 0.5 goes from
    // 1 to 2.
    const float s = size * (0.4f + 0.2f * draw_u(runtime));
    const double lifetime = 0.7 + 0.2 * draw_U(runtime);
    CBillboard* const b = register_with(
        u"smoke", new CBillboard(runtime, record(position, s, s, colour), 2, lifetime));
    if (b == nullptr)
        return nullptr;
    // Without a velocity no position track is set here.
    if (velocity != nullptr)
        set_track<3>(b->position_track, TrackRate3, curve_t(CurveLinear),
                     {velocity[0], velocity[1], velocity[2]});
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {2.0f * s, 2.0f * s});
    set_envelope(b->alpha_track, 0.15f, 0.7f);
    return b;
}

// Two puffs with the same velocity and start time, one a quarter of size above the position and a
// smaller one beside it. Answers true whether or not they registered.
bool SpawnSmokePuff(runtime_t& runtime, const float* velocity, double startTime,
                    const float position[3], std::uint32_t colour, float size) {
    const call_scope_t reported(runtime, "SpawnSmokePuff", velocity, startTime, position, colour,
                                size);
    const float above[3] = {position[0], position[1] + size / 4.0f, position[2]};
    // startTime is stored as passed, unlike the `delay` of the spark spawners, which is negated; a
    // late start therefore needs a negative value.
    if (CBillboard* const b = SpawnSmokeBillboard(runtime, above, colour, size, velocity))
        b->time = startTime;
    const float a = kTwoPi * draw_w(runtime);
    // The second puff sits 0.5 to 0.7 of size away in a random horizontal direction and has 0.5 to
    // 0.7 of the first one's size argument. These draws come after those of the first puff.
    const float d = 0.7f - 0.2f * draw_u(runtime);
    const float k = 0.5f + 0.2f * draw_u(runtime);
    const float beside[3] = {position[0] + d * size * std::cos(a), position[1],
                             position[2] + d * size * std::sin(a)};
    if (CBillboard* const b = SpawnSmokeBillboard(runtime, beside, colour, k * size, velocity))
        b->time = startTime;
    return true;
}

// A puff in category 5 that drifts outwards and rises over a lifetime chosen by the caller. The
// lifetime must be above 0, since the track values are divided by it and by its square.
CBillboard* SpawnSmokeBillboardAt(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                  float size, const float* velocityOffset, double lifetime) {
    const call_scope_t reported(runtime, "SpawnSmokeBillboardAt", position, colour, size,
                                velocityOffset, lifetime);
    const float s = (0.4f + 0.2f * draw_u(runtime)) * size;
    CBillboard* const b = register_with(
        u"smoke", new CBillboard(runtime, record(position, s, s, colour), 5, lifetime));
    if (b == nullptr)
        return nullptr;
    const float theta = kTwoPi * draw_w(runtime);
    const float speed = 5.0f * draw_u(runtime);
    const float h[3] = {speed * std::cos(theta) * size, 0.0f, speed * std::sin(theta) * size};
    // The span -1.6 - (-1.3) is taken in single precision: -0.30000007.
    const float span = -1.6f - -1.3f;
    // Between -1.3 and about -1.6. Multiplied by h it gives an acceleration against the random
    // drift, so the puff slows down sideways.
    const float g = -1.3f + span * draw_u(runtime);
    float v[3] = {h[0], h[1], h[2]};
    if (velocityOffset != nullptr) {
        // The offset goes into v but not into h, so the slowing below acts on the random drift
        // alone and leaves the caller's velocity out.
        for (int i = 0; i < 3; ++i)
            v[i] += velocityOffset[i];
    }
    // Velocity is scaled by 1 / lifetime and acceleration by 1 / lifetime², so the path over a
    // whole life keeps its extent whatever the lifetime. A lifetime of 2 gives the factors 0.5 and
    // 0.25.
    const float inverse = 1.0f / static_cast<float>(lifetime);
    const auto inverse_square = static_cast<float>(1.0 / (lifetime * lifetime));
    const float rise = (1.5f + 0.5f * draw_u(runtime)) * size;
    set_track<3>(b->position_track, TrackBallistic, curve_t(CurveLinear),
                 {v[0] * inverse, v[1] * inverse, v[2] * inverse},
                 {g * h[0] * inverse_square, rise * inverse_square, g * h[2] * inverse_square});
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {2.4f * s, 2.4f * s});
    set_envelope(b->alpha_track, 0.2f, 0.6f);
    return b;
}

// Three puffs thrown out evenly around one random base angle. `rate` divides the lifetimes and
// must not be 0: a rate of 2 gives 0.4 to 0.6 s.
bool SpawnSmokePuffTrio(runtime_t& runtime, const float position[3], std::uint32_t colour,
                        float size, const float* velocityOffset, double startTime, double rate) {
    const call_scope_t reported(runtime, "SpawnSmokePuffTrio", position, colour, size,
                                velocityOffset, startTime, rate);
    const float base = kTwoPi * draw_u(runtime);
    for (int i = 0; i < 3; ++i) {
        const float s = (0.4f + 0.2f * draw_u(runtime)) * size;
        const float rotation = kTwoPi * draw_u(runtime);
        const double lifetime = (0.8 + 0.4 * draw_U(runtime)) / rate;
        CBillboard* const b = register_with(
            u"smoke_00",
            new CBillboard(runtime, record(position, s, s, colour, rotation), 2, lifetime));
        // A puff that fails is skipped after three of its draws, so the puffs after it get other
        // random values than they would otherwise.
        if (b == nullptr)
            continue;
        // 2.0943952 is a third of a full turn, which sets the three puffs 120 degrees apart
        // whatever the base angle.
        const float a = base + static_cast<float>(i) * 2.0943952f;
        const float speed = 1.5f + draw_u(runtime);
        float velocity[3] = {std::cos(a) * speed * size, 0.0f, std::sin(a) * speed * size};
        if (velocityOffset != nullptr) {
            for (int j = 0; j < 3; ++j)
                velocity[j] += velocityOffset[j];
        }
        const float lift = 3.0f * draw_u(runtime) * size;
        set_track<3>(b->position_track, TrackBallistic, curve_t(CurveLinear),
                     {velocity[0], velocity[1], velocity[2]}, {0.0f, lift, 0.0f});
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {2.4f * s, 2.4f * s});
        // A turn of up to 45 degrees either way. The track takes the final angle, so the starting
        // rotation is added to it.
        const float turn = kHalfPi * draw_u(runtime) - kQuarterPi;
        set_track<1>(b->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {rotation + turn});
        set_envelope(b->alpha_track, 0.2f, 0.7f);
        b->depth_test = 0;
        // Clears the alpha of the current colour and keeps RGB, 0xFF8040C0 becoming 0x008040C0, so
        // the puff begins transparent like its envelope, which rises from 0.
        b->current.colour &= 0x00FFFFFFu;
        b->time = startTime;
    }
    return true;
}

void SpawnSparkFountain(runtime_t& runtime, const float position[3], std::uint32_t colour,
                        float size, double delay) {
    const call_scope_t reported(runtime, "SpawnSparkFountain", position, colour, size, delay);
    for (int i = 0; i < 16; ++i) {
        const double lifetime = 0.35 + 0.15 * draw_U(runtime);
        // Not multiplied by size: the sparks are 0.2 to 0.5 in any fountain, and size changes only
        // how fast they fly.
        const float s = 0.2f + 0.3f * draw_u(runtime);
        CBillboard* const b = register_with(
            u"ball_03", new CBillboard(runtime, record(position, s, s, colour), 5, lifetime));
        if (b == nullptr)
            continue;
        const float speed = (0.6f + 0.6f * draw_u(runtime)) * size;
        float d[3];
        RandomDirection(d, runtime.random);
        const float push = 2.5f * speed;
        // A random push plus a constant upward share makes the fountain lean up. Size 1 with u 0.5
        // gives speed 0.9 and push 2.25, with 1.8 added to Y.
        set_track<3>(b->position_track, TrackBallistic, curve_t(CurveRoot2),
                     {push * d[0], push * d[1] + 1.8f * size, push * d[2]}, {0.0f, -20.0f, 0.0f});
        set_envelope(b->alpha_track, 0.2f, 0.8f);
        b->depth_test = 0;
        b->time = -delay;
    }
    // The shine has fixed colours, not the caller's. The first needs no alpha because SpawnShine
    // gives each flare its own; the end colour's alpha of 0 makes the flares fade out.
    SpawnShine(runtime, position, 0xC86432u, size, 0x00C83232u, 0.2, delay);
}

void SpawnBallBurst(runtime_t& runtime, const float position[3], std::uint32_t colour,
                    float scale) {
    const call_scope_t reported(runtime, "SpawnBallBurst", position, colour, scale);
    // Only the spark size uses the clamped scale; speed, lift and gravity take the scale as
    // passed. A scale of 10 still gives sparks of 0.225 to 0.54.
    const float clamped = std::clamp(scale, 1.5f, 4.5f);
    // The downward pull is weaker for small bursts: scale 4 and above gives -33, scale 3 gives -23
    // and scale 2 gives -13.
    const float gravity = -(33.0f - std::max(0.0f, 10.0f * (4.0f - scale)));
    for (int i = 0; i < 16; ++i) {
        const double lifetime = 0.25 + 0.1 * draw_U(runtime);
        const float s = (0.05f + 0.07f * draw_u(runtime)) * clamped;
        CBillboard* const b = register_with(
            u"ball_03", new CBillboard(runtime, record(position, s, s, colour), 5, lifetime));
        if (b == nullptr)
            continue;
        const float speed = (0.6f + 0.6f * draw_u(runtime)) * scale;
        float d[3];
        RandomDirection(d, runtime.random);
        const float push = 3.0f * speed;
        set_track<3>(b->position_track, TrackBallistic, curve_t(CurveRoot2),
                     {push * d[0], push * d[1] + 3.0f * scale, push * d[2]}, {0.0f, gravity, 0.0f});
        set_envelope(b->alpha_track, 0.2f, 0.8f);
        b->depth_test = 0;
    }
}

// Twelve "hit2" sparks in directions all round the position, drawn inwards. Here thickness is an
// absolute width, while in SpawnHitSparksN and SpawnHitSparksAt it is a factor on the length.
void SpawnHitSparks(runtime_t& runtime, const float position[3], std::uint32_t colour,
                    float thickness, float size, double lifetime, double delay) {
    const call_scope_t reported(runtime, "SpawnHitSparks", position, colour, thickness, size,
                                lifetime, delay);
    for (int i = 0; i < 12; ++i) {
        streak_t spark;
        spark.thickness = (1.4f + 0.7f * draw_u(runtime)) * thickness;
        spark.end_thickness = spark.thickness / 3.0f;
        spark.length = (0.4f + 0.2f * draw_u(runtime)) * size;
        spark.rotation = kTwoPi * draw_u(runtime);
        const float a = kTwoPi * draw_w(runtime);
        const float b = kTwoPi * draw_w(runtime);
        // Elevation a and azimuth b give a vector of unit length, so travel is the true distance;
        // a = b = 0 gives (1, 0, 0).
        spark.direction[0] = std::cos(a) * std::cos(b);
        spark.direction[1] = std::sin(a);
        spark.direction[2] = std::cos(a) * std::sin(b);
        spark.travel = -(1.2f + 0.6f * draw_u(runtime)) * size;
        spawn_streak(runtime, u"hit2", position, colour, spark, 0.8f, lifetime, delay);
    }
}

void SpawnHitSparksN(runtime_t& runtime, const float position[3], std::uint32_t colour, float size,
                     std::int32_t count, float thickness, double lifetime, double delay) {
    const call_scope_t reported(runtime, "SpawnHitSparksN", position, colour, size, count,
                                thickness, lifetime, delay);
    // The false puts the directions in the X-Y plane with Z at 0.
    spawn_flat_sparks(runtime, position, colour, size, count, thickness, lifetime, delay, false);
}

void SpawnHitSparksAt(runtime_t& runtime, const float position[3], std::uint32_t colour, float size,
                      std::int32_t count, float thickness, double lifetime, double delay) {
    const call_scope_t reported(runtime, "SpawnHitSparksAt", position, colour, size, count,
                                thickness, lifetime, delay);
    // The true puts the directions in the X-Z plane, so the sparks stay at the height of the
    // position.
    spawn_flat_sparks(runtime, position, colour, size, count, thickness, lifetime, delay, true);
}

// Like SpawnHitSparks but with "ball_03", a chosen count, half the thickness and 1.7 times the
// length. Thickness 1 gives widths of 0.7 to 1.05, and size 1 gives lengths of 0.68 to 1.02.
void SpawnBallStreaks(runtime_t& runtime, const float position[3], std::uint32_t colour,
                      float thickness, float size, std::int32_t count, double lifetime,
                      double delay) {
    const call_scope_t reported(runtime, "SpawnBallStreaks", position, colour, thickness, size,
                                count, lifetime, delay);
    for (std::int32_t i = 0; i < count; ++i) {
        streak_t spark;
        spark.thickness = (1.4f + 0.7f * draw_u(runtime)) * thickness * 0.5f;
        spark.end_thickness = spark.thickness / 3.0f;
        spark.length = (0.4f + 0.2f * draw_u(runtime)) * size * 1.7f;
        spark.rotation = kTwoPi * draw_u(runtime);
        // Takes its values from the same generator between the rotation and travel draws, so
        // moving it would change both the direction and the travel.
        RandomDirection(spark.direction, runtime.random);
        spark.travel = -(1.2f + 0.6f * draw_u(runtime)) * size;
        spawn_streak(runtime, u"ball_03", position, colour, spark, 0.8f, lifetime, delay);
    }
}

}  // namespace tavrin::effect
