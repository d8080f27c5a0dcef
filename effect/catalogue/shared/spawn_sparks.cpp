// The spark, ring and puff spawners.

#include "effect/catalogue/shared/spawn_sparks.h"

#include <array>
#include <cmath>

#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The colours of the element rings, by element 0..6.
constexpr std::array<std::uint32_t, 7> kElementColours{
    0xB43232C8u, 0x64C86432u, 0x78643296u, 0x6432C832u, 0x64000000u, 0x64969632u, 0x78C85032u,
};

// One spark of a ring: its colour, end colour and category.
struct ring_spark_t {
    std::uint32_t colour = 0;
    // Stays 0 where a caller fills in only the other two fields, as SpawnTypedSparkleRing does.
    std::uint32_t end = 0;
    std::int32_t category = 5;
};

// Ten points at random angles around the centre at `height`, each with the
// sparks given (one or two), lifetime 1 s. The last spark's result.
CBillboard* spark_ring(runtime_t& runtime, const float centre[3], float radius, float scale,
                       float height, const ring_spark_t* sparks, int count) {
    // Overwritten by every spark, so a null result tells only that the last one did not register;
    // the sparks before it may well have.
    CBillboard* last = nullptr;
    for (int i = 0; i < 10; ++i) {
        // One angle per point, drawn before the sparks that stand on it. A pair shares the point
        // but not its size, rotation or flight, since SpawnBallSpark draws those afresh on each
        // call. Moving this draw would shift the random values of everything after it.
        const float theta = kTwoPi * draw_w(runtime);
        const float point[3] = {centre[0] + radius * std::cos(theta), centre[1] + height,
                                centre[2] + radius * std::sin(theta)};
        for (int j = 0; j < count; ++j)
            last = SpawnBallSpark(runtime, sparks[j].colour, sparks[j].end, sparks[j].category, 1.0,
                                  point, scale);
    }
    return last;
}

}  // namespace

// Turns a random throw into a velocity and an acceleration scaled to the lifetime, so the path
// keeps its shape whether the spark lives long or short. Size and rotation are drawn before
// registration and the four flight values after it, so a spark that does not register takes two
// draws here instead of six.
CBillboard* SpawnBallSpark(runtime_t& runtime, std::uint32_t colour, std::uint32_t endColour,
                           std::int32_t category, double lifetime, const float position[3],
                           float scale) {
    const call_scope_t reported(runtime, "SpawnBallSpark", colour, endColour, category, lifetime,
                                position, scale);
    const float s = (0.8f + 0.2f * draw_u(runtime)) * scale;
    const float rotation = kTwoPi * draw_u(runtime);
    CBillboard* const b = register_with(
        u"ball_02",
        new CBillboard(runtime, record(position, s, s, colour, rotation), category, lifetime));
    if (b == nullptr)
        return nullptr;
    const float theta = kTwoPi * draw_w(runtime);
    const float speed = 5.0f * draw_u(runtime);
    const float h[3] = {speed * std::cos(theta) * scale, 0.0f, speed * std::sin(theta) * scale};
    // The pull-back, as a multiple of the sideways throw h. With g = -1.5 the offset after a
    // fraction f of the life is h (f - 0.75 f²): it peaks at h / 3 when f = 2/3 and ends at h / 4.
    // The constant is a different float from the 0.3f in SpawnEmberSpark, so sharing one would
    // change the low bits.
    const float g = -1.3f - 0.30000007f * draw_u(runtime);
    const float inverse = 1.0f / static_cast<float>(lifetime);
    // Squared and inverted in double, then narrowed, where SpawnEmberSpark squares a float; the
    // two can round differently. The lifetime must not be zero.
    const auto inverse_square = static_cast<float>(1.0 / (lifetime * lifetime));
    const float rise = (7.5f + 4.5f * draw_u(runtime)) * scale;
    // Velocity carries 1 / L and acceleration 1 / L², so the lifetime cancels at the end of the
    // path and the height gained is scale + rise / 2. With scale 1 and a last draw of 0.5, rise is
    // 9.75 and the spark climbs 5.875.
    set_track<3>(b->position_track, TrackBallistic, curve_t(CurveLinear),
                 {h[0] * inverse, scale * inverse, h[2] * inverse},
                 {g * h[0] * inverse_square, rise * inverse_square, g * h[2] * inverse_square});
    // The target follows the drawn size, not the scale: at scale 1 a draw of 0.5 gives s = 0.9,
    // which grows to 1.44.
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {1.6f * s, 1.6f * s});
    set_track<4>(b->colour_track, TrackLerpColor, curve_t(CurveLinear), colour_floats(endColour));
    set_envelope(b->alpha_track, 0.2f, 0.6f);
    return b;
}

// Follows the plan of SpawnBallSpark with a smaller spark, a lower rise, a fixed category and no
// colour track. The angle comes from draw_u here and from draw_w there, so the two are not
// interchangeable where the random sequence must stay the same.
CBillboard* SpawnEmberSpark(runtime_t& runtime, const float position[3], std::uint32_t colour,
                            double lifetime, float size, double startAge) {
    const call_scope_t reported(runtime, "SpawnEmberSpark", position, colour, lifetime, size,
                                startAge);
    const float half = (0.4f + 0.2f * draw_u(runtime)) * size;
    const float rotation = kTwoPi * draw_u(runtime);
    CBillboard* const b = register_with(
        u"ball_02",
        new CBillboard(runtime, record(position, half, half, colour, rotation), 5, lifetime));
    if (b == nullptr)
        return nullptr;
    b->depth_test = 0;
    // The age is set only once the billboard has registered. A startAge of -0.5 makes the ember
    // begin half a second late.
    b->time = startAge;
    const float theta = kTwoPi * draw_u(runtime);
    const float speed = 5.0f * draw_u(runtime);
    const float h[3] = {speed * std::cos(theta) * size, 0.0f, speed * std::sin(theta) * size};
    const float g = -1.3f - 0.3f * draw_u(runtime);
    const float rise = (5.0f + 3.0f * draw_u(runtime)) * size;
    const auto L = static_cast<float>(lifetime);
    const float L2 = L * L;
    // Size is a factor of both terms, so the whole flight scales with it: size 2 and a draw of 0.5
    // give a rise of 13 and a climb of 2 + 6.5 = 8.5.
    set_track<3>(b->position_track, TrackBallistic, curve_t(CurveLinear),
                 {h[0] / L, size / L, h[2] / L}, {g * h[0] / L2, rise / L2, g * h[2] / L2});
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {2.4f * half, 2.4f * half});
    set_envelope(b->alpha_track, 0.2f, 0.6f);
    return b;
}

CBillboard* SpawnSparkleRingOrange(runtime_t& runtime, const float centre[3], float radius,
                                   float scale) {
    const call_scope_t reported(runtime, "SpawnSparkleRingOrange", centre, radius, scale);
    const ring_spark_t sparks[1] = {{0x3CC85032u, 0, 5}};
    return spark_ring(runtime, centre, radius, scale, 0.0f, sparks, 1);
}

CBillboard* SpawnSparkleRing(runtime_t& runtime, const float centre[3], float radius, float scale) {
    const call_scope_t reported(runtime, "SpawnSparkleRing", centre, radius, scale);
    // Order matters: at each point the category 2 spark with alpha 0x64 is made before the
    // category 5 one with alpha 0x1E, and the second is the one whose pointer comes back.
    const ring_spark_t sparks[2] = {{0x646464C8u, 0x32000000u, 2}, {0x1E6464C8u, 0, 5}};
    return spark_ring(runtime, centre, radius, scale, 0.6f, sparks, 2);
}

CBillboard* SpawnSparkleRingBlue(runtime_t& runtime, const float centre[3], float radius,
                                 float scale) {
    const call_scope_t reported(runtime, "SpawnSparkleRingBlue", centre, radius, scale);
    const ring_spark_t sparks[1] = {{0x506464C8u, 0, 5}};
    return spark_ring(runtime, centre, radius, scale, 0.0f, sparks, 1);
}

CBillboard* SpawnSparkleRingDeepBlue(runtime_t& runtime, const float centre[3], float radius,
                                     float scale) {
    const call_scope_t reported(runtime, "SpawnSparkleRingDeepBlue", centre, radius, scale);
    // The pair of SpawnSparkleRing with red and green at 0x32 instead of 0x64; alphas, end
    // colours, categories and order are the same.
    const ring_spark_t sparks[2] = {{0x643232C8u, 0x32000000u, 2}, {0x1E3232C8u, 0, 5}};
    return spark_ring(runtime, centre, radius, scale, 0.6f, sparks, 2);
}

// On false `colour` is left as it was, so a caller must test the result before using it.
bool ElementSparkleColour(std::int32_t element, std::uint32_t& colour) {
    // Negative values have to be refused before the cast to size_t below, which would turn -1 into
    // a huge index.
    if (element < 0 || element >= static_cast<std::int32_t>(kElementColours.size()))
        return false;
    colour = kElementColours[static_cast<std::size_t>(element)];
    return true;
}

CBillboard* SpawnElementSparkleRing(runtime_t& runtime, const float centre[3], std::int32_t element,
                                    float radius, float scale) {
    const call_scope_t reported(runtime, "SpawnElementSparkleRing", centre, element, radius, scale);
    std::uint32_t colour = 0;
    // Mended: the element indexed the seven colours unchecked; one outside
    // them reads past the table, so it makes nothing.
    if (!ElementSparkleColour(element, colour))
        return nullptr;
    // The category hangs on the colour value, not on the element number: element 4 holds
    // 0x64000000 and goes to category 2, the rest to 5. Editing that table entry would also move
    // its ring to category 5.
    const ring_spark_t sparks[1] = {{colour, 0, colour == 0x64000000u ? 2 : 5}};
    return spark_ring(runtime, centre, radius, scale, 0.0f, sparks, 1);
}

// Both outputs are written for every type, so callers need not set them first. An unlisted type
// such as 0 or 9 falls to the default instead of being refused as in ElementSparkleColour.
void TypedSparkleColour(std::int32_t type, std::uint32_t& colour, std::int32_t& category) {
    // Set ahead of the switch so that only type 12 has to replace it.
    category = 5;
    switch (type) {
        case 1:
            colour = 0x3CC85032u;
            break;
        case 2:
        case 7:
            colour = 0x503232C8u;
            break;
        case 3:
            colour = 0x3232C832u;
            break;
        case 4:
            colour = 0x32969632u;
            break;
        case 5:
            colour = 0x46643296u;
            break;
        case 6:
            colour = 0x3CC86432u;
            break;
        case 12:
            colour = 0x3C000000u;
            category = 2;
            break;
        default:
            colour = 0x32FFFFFFu;
            break;
    }
}

CBillboard* SpawnTypedSparkleRing(runtime_t& runtime, const float centre[3], std::int32_t type,
                                  float radius, float scale) {
    const call_scope_t reported(runtime, "SpawnTypedSparkleRing", centre, type, radius, scale);
    ring_spark_t sparks[1];
    TypedSparkleColour(type, sparks[0].colour, sparks[0].category);
    return spark_ring(runtime, centre, radius, scale, 0.0f, sparks, 1);
}

CPrimitive* SpawnWindPuff(runtime_t& runtime, const float position[3], std::uint32_t colour,
                          double lifetime, float size, float targetSize, std::int32_t category) {
    const call_scope_t reported(runtime, "SpawnWindPuff", position, colour, lifetime, size,
                                targetSize, category);
    const float rotation = kTwoPi * draw_u(runtime);
    CPrimitive* const p = register_with(
        u"wind_00", new CPrimitive(runtime, record(position, size, size, colour, rotation),
                                   category, 1, kUpAxis, lifetime));
    if (p == nullptr)
        return nullptr;
    set_track<2>(p->size_track, TrackLerp2, curve_t(CurveRoot2), {targetSize, targetSize});
    const float speed = 0.5f + 0.5f * draw_u(runtime);
    // The direction is a draw of its own, taken after the speed. A speed draw of 0.5 gives 0.75,
    // and a zero bit makes that -0.75 radians per second.
    const float sign = draw_bit(runtime) != 0 ? 1.0f : -1.0f;
    set_track<1>(p->rotation_track, TrackRateScalar, curve_t(CurveLinear), {speed * sign});
    set_envelope(p->alpha_track, 0.2f, 0.6f);
    p->depth_test = 1;
    return p;
}

CBillboard* SpawnFlickerBall(runtime_t& runtime, const float start[3], const float end[3],
                             std::uint32_t colour, double lifetime, float size) {
    const call_scope_t reported(runtime, "SpawnFlickerBall", start, end, colour, lifetime, size);
    // The alpha byte is masked off so that the ball starts at alpha 0 and the alpha track has a
    // range to sweep. With the colour passed whole, start and target would be equal and the
    // flicker would not show.
    CBillboard* const b = register_with(
        u"ball_02",
        new CBillboard(runtime, record(start, size, size, colour & 0x00FFFFFFu), 5, lifetime));
    if (b == nullptr)
        return nullptr;
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurveRoot2), {end[0], end[1], end[2]});
    // Brings the masked alpha back as the target: 0x80 becomes 128 / 255, about 0.5. This track
    // takes the place of the fade envelope the sparks use.
    set_track<1>(b->alpha_track, TrackLerpScalar, curve_t(CurveFlicker, runtime.random),
                 {static_cast<float>(colour >> 24) / 255.0f});
    return b;
}

CBBAfter* SpawnCrossStreak(runtime_t& runtime, const float start[3], const float end[3],
                           std::uint32_t colour, double lifetime, float size) {
    const call_scope_t reported(runtime, "SpawnCrossStreak", start, end, colour, lifetime, size);
    // Alpha starts at 0 for the same reason as in SpawnFlickerBall; here the curve below supplies
    // regular pulses instead of random ones.
    CBBAfter* const b = register_with(
        u"cross_00",
        new CBBAfter(runtime, record(start, size, size, colour & 0x00FFFFFFu), 5, lifetime));
    if (b == nullptr)
        return nullptr;
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurveRoot2), {end[0], end[1], end[2]});
    set_track<1>(b->alpha_track, TrackLerpScalar, curve_t(CurveAbsSin1800),
                 {static_cast<float>(colour >> 24) / 255.0f});
    b->depth_test = 0;
    return b;
}

// Starts at 0, reaches 1 at t = 0.05 and is back near 0 at t = 0.1, which makes ten humps for t
// from 0 to 1. The absolute value folds the negative half-waves up, so an alpha driven by it never
// drops below its start.
float CurveAbsSin1800(double t) {
    // Ten times the single-precision π, multiplied in single precision.
    constexpr double kTenPiF = static_cast<double>(31.415928f);
    return static_cast<float>(std::fabs(std::sin(t * kTenPiF)));
}

}  // namespace tavrin::effect
