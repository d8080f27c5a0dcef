// The galaxy ball, the energy ball, the magma and the magic circle.

#include "effect/catalogue/flight/balls.h"

#include <array>
#include <cmath>

#include "base/math/random.h"
#include "effect/catalogue/flight/draws.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/thunder_ball.h"

namespace tavrin::effect {

using namespace spawn;
using flight::rnd;
using flight::unit;

namespace {

// Four turns.
constexpr float kFourPi = 12.566371f;

// The discs' sizes (times the disc size) and turns over their lives.
constexpr std::array<float, 4> kDiscSizes = {1.0f, 0.8f, 1.0f, 1.2f};
constexpr std::array<float, 4> kDiscSpins = {0.0f, 1.0f, -0.8f, 0.6f};

using disc_colours_t = std::array<std::uint32_t, 4>;

// What the four discs of one set have in common. Both callers fill it by position, so the order of
// the fields matters.
struct disc_set_t {
    double lifetime;
    float size;     // the disc size the factors multiply
    // Fraction of the lifetime at which the discs reach full size.
    float arrival;  // of the size track
    float fall;     // fall start of the alpha
    std::uint8_t depth;
    double age;  // the discs start this old
};

// Four discs at X: "circle_02" (category 2) under three "galaxy01"
// (category 5), growing to their sizes within the arrival fraction and
// turning their turns over their lives.
void lay_discs(runtime_t& rt, const float X[3], const disc_colours_t& colours,
               const disc_set_t& set) {
    // The index ties the tables together: size, spin and colour of a disc stand at the same place
    // in each. Each disc starts 45 degrees further round than the one before.
    for (int i = 0; i < 4; ++i) {
        const float turn = static_cast<float>(i) * kQuarterPi;
        CBillboard* const disc = register_with(
            i == 0 ? u"circle_02" : u"galaxy01",
            new CBillboard(rt, record(X, 0.0f, 0.0f, colours[static_cast<std::size_t>(i)], turn),
                           i == 0 ? 2 : 5, set.lifetime));
        // A refused disc is left out and the others are still laid.
        if (disc == nullptr)
            continue;
        const float m = set.size * kDiscSizes[static_cast<std::size_t>(i)];
        set_track<2>(disc->size_track, TrackLerp2Within, curve_t(CurveLinear), {m, m},
                     {set.arrival, 0.0f});
        const float spin = kDiscSpins[static_cast<std::size_t>(i)];
        // The track holds the final angle, so the starting turn is added in. Disc 1 goes from
        // 0.785 to about 13.35 radians.
        if (spin != 0.0f)
            set_track<1>(disc->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                         {turn + spin * kFourPi});
        set_envelope(disc->alpha_track, 0.0f, set.fall);
        disc->depth_test = set.depth;
        disc->time = set.age;
    }
}

// A spark at X + d × r × w drawn in to X along CurvePow2.
void gather_spark(runtime_t& rt, const float X[3], float far, float near, float w,
                  std::uint32_t colour, double lifetime, std::uint8_t depth, double late) {
    float d[3];
    flight::random_direction(rt, d);
    // Callers pass the smaller bound first, such as 5.0 and 7.5. Distance and spark size are both
    // multiplied by w, so the whole picture scales together.
    const float r = rnd(rt, far, near);
    const float at[3] = {X[0] + d[0] * r * w, X[1] + d[1] * r * w, X[2] + d[2] * r * w};
    const float h = rnd(rt, 0.3f, 0.6f) * w;
    CBillboard* const spark =
        register_with(u"ball_05", new CBillboard(rt, record(at, h, h, colour), 5, lifetime));
    if (spark == nullptr)
        return;
    set_track<3>(spark->position_track, TrackLerp3, curve_t(CurvePow2), {X[0], X[1], X[2]});
    // The late fall keeps the spark bright until it has nearly reached X.
    set_envelope(spark->alpha_track, 0.2f, 0.98f);
    spark->depth_test = depth;
    // A positive delay becomes a negative clock, so the spark begins that many seconds later.
    spark->time = -late;
}

// The colour's alpha times 4/6, truncated.
std::uint32_t two_thirds_alpha(std::uint32_t argb) {
    // Multiplying before dividing matters in whole numbers: 160 gives 106, whereas 4 / 6 on its
    // own would be 0.
    return with_alpha(argb, (argb >> 24) * 4u / 6u);
}

// One colour scheme of the galaxy ball. SpawnGalaxyBall uses all but the discs, which CGalaxyBall
// looks up again from the variant when it lays them.
struct galaxy_colours_t {
    std::uint32_t gather;
    std::uint32_t main;
    std::uint32_t cylinderA;
    std::uint32_t cylinderB;
    disc_colours_t discs;
};

// Entry 0 is for variant false, entry 1 for true.
constexpr galaxy_colours_t kGalaxyColours[2] = {
    {0xB4C8B450u,
     0xA0969632u,
     0xC8DC644Bu,
     0xC8964B4Bu,
     {0xC8000000u, 0xB4FFD700u, 0xA0C86432u, 0x8C969632u}},
    {0xB46450DCu,
     0xF06464C8u,
     0xC84B4BDCu,
     0xC8644B96u,
     {0xC8000000u, 0xB46464C8u, 0xB4643296u, 0xB43232C8u}},
};

const galaxy_colours_t& galaxy_colours(bool variant) {
    return kGalaxyColours[variant ? 1 : 0];
}

// The energy ball's disc colours by colour kind.
const disc_colours_t& energy_discs(std::int32_t kind) {
    static constexpr disc_colours_t kKind1 = {0xC8000000u, 0xB4C85032u, 0xA0C83232u, 0x8CC86432u};
    static constexpr disc_colours_t kKind4 = {0xC8000000u, 0xB4FFD700u, 0xA03C3C14u, 0x8CC86432u};
    static constexpr disc_colours_t kKind5 = {0xC8000000u, 0xB4C86496u, 0xA028143Cu, 0x8C643296u};
    static constexpr disc_colours_t kKind7 = {0xC8000000u, 0xB487CDEBu, 0xA03232C8u, 0x8C6464C8u};
    static constexpr disc_colours_t kOther = {0xC8000000u, 0xB464FA14u, 0xA0145014u, 0x8C32C832u};
    // The kinds listed here are the same as in CEnergyBall::SparkColour. A kind added to one only
    // would get default colours in the other. The tables are static, so the returned reference
    // stays valid.
    switch (kind) {
        case 1:
            return kKind1;
        case 4:
            return kKind4;
        case 5:
            return kKind5;
        case 7:
            return kKind7;
        default:
            return kOther;
    }
}

}  // namespace

// Builds the whole show in one call and spreads it over time by giving the pieces negative clocks:
// sparks gather, the galaxy grows, then the cylinders, streaks and strikes break out together.
void SpawnGalaxyBall(runtime_t& runtime, const float point[3], bool variant, float size,
                     double duration) {
    const call_scope_t reported(runtime, "SpawnGalaxyBall", point, variant, size, duration);
    runtime_t& rt = runtime;
    const float* const P = point;
    const float s = size;
    const double T = duration;
    const galaxy_colours_t& colours = galaxy_colours(variant);
    const std::uint32_t M = colours.main;
    // The marks of the show follow from T. For T = 3, g is 0.7, the life of a spark and the moment
    // the galaxy appears; q is 0.02, the gap between sparks; D is 2.7, the moment of the strikes.
    const double g = T / 3.0 * 0.7;
    const double q = T / 150.0;
    const double D = 100.0 * q + g;

    // The ball hangs 12 above the point whatever the size; glow and strikes lie at the point's own
    // height.
    const float C[3] = {P[0], P[1] + 12.0f, P[2]};
    // The last spark starts at 99 * q and lives g, so it arrives just before D: at 2.68 against
    // 2.7 for T = 3.
    for (int i = 0; i < 100; ++i)
        gather_spark(rt, C, 5.0f, 7.5f, s, colours.gather, g, 0, static_cast<double>(i) * q);
    if (CPrimitive* const glow =
            flight::world_quad(rt, u"ball_05", record(P, 0.0f, 0.0f, M), 5, T, kUpAxis, 0, 0)) {
        set_track<2>(glow->size_track, TrackLerp2Within, curve_t(CurveLinear), {7.5f * s, 7.5f * s},
                     {0.6f, 0.0f});
        set_envelope(glow->alpha_track, 0.6f, 0.98f);
        glow->depth_test = 1;
        // Glow and galaxy share the delay g and the life T, so they appear and end together.
        glow->time = -g;
    }
    auto* const galaxy = new efEffect::CGalaxyBall(rt, T, C, 5.0f * s, 0.6f, 0.98f, variant);
    galaxy->time = -g;
    for (int i = 0; i < 3; ++i) {
        if (CEffectModel* const cylinder = SpawnCylinderModel(rt, C, colours.cylinderA, 32.0f * s,
                                                              colours.cylinderB, 0.3f, 0.5))
            cylinder->time = -(D + 0.05 * i);
    }
    for (const std::uint32_t colour : {0x78FFFFFFu, half_alpha(M)}) {
        auto* const streaks =
            new efEffect::CConcentrate(rt, C, 24.0f * s, 0.2f, colour, 5,
                                       static_cast<double>(0.15f), static_cast<double>(0.005f));
        streaks->time = -D;
    }
    // Sixteen strikes on two circles: radius 10 at multiples of 45 degrees, and radius 20 set half
    // a step further, so r = 1 with k = 1 stands at 67.5 degrees. The radii do not grow with the
    // size.
    for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 2; ++k) {
            // One delay, drawn per strike, serves its bolts, ring and ball, so they appear at the
            // same moment.
            const double delta = D + unit(rt, 0.0, 0.2);
            const float theta = (static_cast<float>(r) + 0.5f * static_cast<float>(k)) * kQuarterPi;
            const float R = k == 0 ? 10.0f : 20.0f;
            const float Q[3] = {P[0] + R * std::cos(theta), P[1], P[2] + R * std::sin(theta)};
            // The bolts bend at a point straight above the target, so they come down on it from
            // overhead.
            const float bend[3] = {Q[0], Q[1] + 8.4f, Q[2]};
            for (int i = 0; i < 3; ++i) {
                // The first bolt is the main one; the other two are half as wide.
                const float width = i == 0 ? 1.5f * s : 0.75f * s;
                // Drawn into locals first because the order in which call arguments are evaluated
                // is not fixed, and the random sequence depends on it.
                const float segment = rnd(rt, 1.8f, 2.2f) * 1.5f * s;
                const std::int32_t segments = flight::segment_count(rt);
                if (CLightningVolt* const bolt = flight::pointed_volt(
                        rt, C, bend, Q, width, segment, segments, 0.7, !variant))
                    bolt->time = -delta;
            }
            if (CBillboard* const ring =
                    SpawnBillboard(rt, u"circle_11", Q, static_cast<double>(0.7f), 9.0f * s,
                                   two_thirds_alpha(M), 5))
                ring->time = -delta;
            if (CThunderBall* const ball =
                    SpawnThunderBall(rt, Q, variant ? 1 : 0, 1.1, 9.0f * s, 1.2f * s))
                ball->time = -delta;
        }
    }
    for (const char16_t* key : {u"ef075", u"ef104", u"ef077"})
        PlaySE(rt, key, 100, 0.0);
    // The sounds take the same marks as the pieces: for T = 3 they are given 0, 0.8 and 2.7.
    PlaySE(rt, u"ef940", 100, g + 0.1);
    for (const char16_t* key : {u"ef146b", u"ef930", u"ef931", u"ef933"})
        PlaySE(rt, key, 100, D);
}

// Lays two circle patterns that grow and turn against each other, then a flash over them once they
// have reached full size.
void SpawnMagicCircle(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnMagicCircle", position, size);
    runtime_t& rt = runtime;
    const float* const X = position;
    const float s = size;
    struct circle_t {
        const char16_t* key;
        std::uint32_t colour;
        std::int32_t category;
        float spin;
    };
    // Each pattern comes twice, coloured in category 5 and black in category 6. Both copies have
    // the same spin and tracks, so they stay exactly on top of each other.
    static constexpr circle_t kCircles[4] = {
        {u"magic_01", 0xDCC86432u, 5, 1.0f},
        {u"magic_01", 0x78000000u, 6, 1.0f},
        {u"magic_02", 0xDCC83232u, 5, -1.0f},
        {u"magic_02", 0x78000000u, 6, -1.0f},
    };
    for (const circle_t& c : kCircles) {
        CBillboard* const disc =
            register_with(c.key, new CBillboard(rt, record(X, s, s, c.colour), c.category, 2.0));
        if (disc == nullptr)
            continue;
        // Growth and turning both finish at 0.6 of the 2 s life, that is at 1.2 s.
        set_track<2>(disc->size_track, TrackLerp2Within, curve_t(CurveRoot2), {2.0f * s, 2.0f * s},
                     {0.6f, 0.0f});
        set_track<1>(disc->rotation_track, TrackLerpScalarWithin, curve_t(CurveRoot8),
                     {c.spin * kFourPi}, {0.6f});
        set_envelope(disc->alpha_track, 0.2f, 0.8f);
        disc->depth_test = 0;
    }
    const float w = 2.0f * s;
    if (CBillboard* const flash =
            register_with(u"magic_01", new CBillboard(rt, record(X, w, w, 0x50C86432u), 5, 0.7))) {
        set_track<2>(flash->size_track, TrackLerp2, curve_t(CurveRoot2), {w * 1.3f, w * 1.3f});
        set_envelope(flash->alpha_track, 0.1f, 0.5f);
        flash->depth_test = 0;
        // The flash waits 1.2 s, until the circles have stopped growing, and starts at their final
        // size of 2 * s. With its life of 0.7 s it is gone before they are.
        flash->time = -static_cast<double>(1.2f);
    }
    PlaySE(rt, u"ef096b", 100, 0.0);
    PlaySE(rt, u"ef098", 100, 0.0);
}

namespace efEffect {

CGalaxyBall::CGalaxyBall(runtime_t& runtime, double duration, const float centre[3], float discSize,
                         float arrivalFraction, float fallStart, bool variant)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      duration(duration),
      centre{centre[0], centre[1], centre[2]},
      discSize(discSize),
      arrivalFraction(arrivalFraction),
      fallStart(fallStart),
      variant(variant) {
    const call_scope_t reported(runtime, this, "CGalaxyBall", duration, centre, discSize,
                                arrivalFraction, fallStart, variant);
}

// Lays the discs once near the start, then throws out lightning in batches that grow larger and
// more frequent until the discs are full size.
bool CGalaxyBall::Update(double dt) {
    runtime_t& rt = runtime();
    const double t = time;
    const double T = duration;
    const float s5 = discSize;
    // The mark is passed in one step only, so there is one set of discs. They take the ball's
    // lifetime and its present age, and so end when it does.
    if (PassedMark(0.01))
        lay_discs(rt, centre, galaxy_colours(variant).discs,
                  {T, s5, arrivalFraction, fallStart, 0, t});
    // Lightning stops 0.2 s before the discs begin to fade: at 2.74 for a duration of 3 and a fall
    // start of 0.98.
    if (t < static_cast<double>(fallStart) * T - 0.2) {
        // Growth runs to the same fraction of the life as the discs' size. Halfway, u = 0.5 gives
        // a reach z of 0.2 times the disc size and a period of 0.225 s. Duration and fraction must
        // not be 0.
        const double grown = t / (static_cast<double>(arrivalFraction) * T);
        const float u = grown < 1.0 ? static_cast<float>(grown) : 1.0f;
        const float z = (0.05f + u * 0.29999998f) * s5;
        const double period = 0.3 - 0.15 * static_cast<double>(u);
        const std::uint32_t n = EmissionCount(t, dt, period);
        for (std::uint32_t e = 0; e < n; ++e) {
            for (int i = 0; i < 3; ++i) {
                float d[3];
                flight::random_direction(rt, d);
                const float a = 0.5f * z;
                const float b = 2.2f * z;
                const float from[3] = {centre[0] + a * d[0], centre[1] + a * d[1],
                                       centre[2] + a * d[2]};
                const float to[3] = {centre[0] + b * d[0], centre[1] + b * d[1],
                                     centre[2] + b * d[2]};
                // The middle point lies on the line between the ends, so the volt runs straight
                // outwards.
                const float mid[3] = {(from[0] + to[0]) / 2.0f, (from[1] + to[1]) / 2.0f,
                                      (from[2] + to[2]) / 2.0f};
                const float segment = rnd(rt, 1.8f, 2.2f) * z;
                const std::int32_t segments = flight::segment_count(rt);
                flight::pointed_volt(rt, from, mid, to, i == 0 ? z : 0.5f * z, segment, segments,
                                     0.4, !variant);
            }
        }
    }
    return t < T;
}

// Keeps emitting round its position for as long as it is updated: it has no lifetime, and Update
// never reports an end, so whoever holds it has to stop it.
CEnergyBall::CEnergyBall(runtime_t& runtime, const float position[3], float size,
                         std::int32_t colourKind)
    : CEffect(runtime, 5, 1, 1, 0.0, 0),
      position{position[0], position[1], position[2]},
      size(size),
      colourKind(colourKind) {
    const call_scope_t reported(runtime, this, "CEnergyBall", position, size, colourKind);
}

// Moves the source only. Discs already laid stay where they are, and sparks under way still run to
// the old point.
void CEnergyBall::SetPosition(const float at[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = at[i];
}

std::uint32_t CEnergyBall::SparkColour(std::int32_t colourKind) {
    switch (colourKind) {
        case 1:
            return 0xC6C85032u;
        case 4:
            return 0xB4C86432u;
        case 5:
            return 0xC6C86496u;
        case 7:
            return 0xB46464C8u;
        default:
            return 0xB432C832u;
    }
}

bool CEnergyBall::Update(double dt) {
    runtime_t& rt = runtime();
    const float X[3] = {position[0], position[1], position[2]};
    const std::uint32_t K = SparkColour(colourKind);
    // With one spark per 0.02 s and a life of 0.4 s, about twenty are under way at a time. They
    // start 1.2 to 1.8 times the size away from the centre.
    const std::uint32_t sparks = EmissionCount(time, dt, 0.02);
    for (std::uint32_t i = 0; i < sparks; ++i)
        gather_spark(rt, X, 4.0f, 6.0f, 0.3f * size, K, 0.4, 1, 0.0);
    // Sets overlap in pairs: each lives 0.5 s and a new one comes every 0.25 s. A set is full at
    // 0.225 s and starts to fade at 0.275 s, so the next one grows in as it goes.
    const std::uint32_t discs = EmissionCount(time, dt, 0.25);
    for (std::uint32_t i = 0; i < discs; ++i)
        lay_discs(rt, X, energy_discs(colourKind), {0.5, size, 0.45f, 0.55f, 1, 0.0});
    return true;
}

CMagma::CMagma(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 5, 1, 1, 0.0, 0),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CMagma", position, size);
}

void CMagma::SetPosition(const float at[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = at[i];
}

// Every 0.1 s renews the glowing pool with two discs and throws up eight drops. Like the energy
// ball, it goes on until its owner stops it.
bool CMagma::Update(double dt) {
    runtime_t& rt = runtime();
    const float X[3] = {position[0], position[1], position[2]};
    const float s = size;
    const float pool = 0.7f * s;
    // The speeds are set for a size of 9, where this factor is 1 and the drops rise at 20 to 40
    // units per second.
    const float s9 = s / 9.0f;
    const std::uint32_t n = EmissionCount(time, dt, 0.1);
    for (std::uint32_t e = 0; e < n; ++e) {
        // A bright disc in category 5 and a black one of the same size in category 2. Each pair
        // lives 0.5 s, so about five pairs overlap.
        SpawnPrimitiveRoot4(rt, u"circle_02", X, 0.5, pool * 1.7f, 0xFFC89664u, 5);
        SpawnPrimitiveRoot4(rt, u"circle_02", X, 0.5, pool * 1.7f, 0xC8000000u, 2);
        for (int i = 0; i < 8; ++i) {
            // The remainder runs from 0 to 114, so the alpha lies between 140 and 254 and cannot
            // overflow its byte.
            const std::uint32_t a = 140u + XorShift128Next(rt.random) % 115u;
            const double lifetime = unit(rt, 0.8, 1.2);
            const float h = rnd(rt, 0.1f, 0.5f) * pool;
            CBillboard* const drop = register_with(
                u"ball_02",
                new CBillboard(rt, record(X, h, h, with_alpha(0xC86432u, a)), 5, lifetime));
            if (drop == nullptr)
                continue;
            float d[3];
            flight::random_direction(rt, d);
            const float k = 5.0f - 4.0f * draw_u(rt);
            const float spread = rnd(rt, 2.0f, 3.0f) * s9;
            const float rise = rnd(rt, 20.0f, 40.0f) * s9;
            // Sideways speed and rise grow with the size but the pull of -30 does not, so drops of
            // a larger magma climb higher. At size 9 a rise of 30 is used up after 1 second, about
            // the middle of the drops' lives of 0.8 to 1.2 s.
            set_track<3>(drop->position_track, TrackBallistic, curve_t(CurveLinear),
                         {k * d[0] * spread, k * d[1] + rise, k * d[2] * spread},
                         {0.0f, -30.0f, 0.0f});
            set_envelope(drop->alpha_track, 0.0f, 0.7f);
            drop->depth_test = 1;
        }
    }
    return true;
}

}  // namespace efEffect
}  // namespace tavrin::effect
