// The red and blue thrust hits and the spawns that place them.

#include <algorithm>
#include <array>
#include <cmath>

#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/blows/cones.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;
using blows::cone_record;
using blows::grade_rings;
using blows::has_direction;
using blows::make_cone;
using blows::set_alphas;
using blows::turn_onto;

namespace {

// Time within the thrust's own clock at which the two tip cones are made; a thrust started with a
// negative time reaches it that much later.
constexpr double kTipMark = 0.005;
constexpr double kShellPeriod = 0.045;
constexpr double kSpikePeriod = 0.035;
// Used twice: it ends the effect and it scales the trail's progress from 0 to 1, so a longer life
// also slows the shells' travel.
constexpr double kThrustLife = 0.35;
constexpr std::int32_t kSpikeLimit = 4;

// The colours of one set.
struct thrust_colours_t {
    std::uint32_t cone;   // the records of the tip cones and spikes
    std::uint8_t tip[3];  // the tip cones' bottom ring
    std::uint32_t shell;  // the trail shells' records
    std::uint8_t trail[3];
    std::uint8_t spike[3];  // the spikes' rings, top and bottom
    std::uint32_t ring;     // the spikes' flat rings
};
// The leading byte of a packed colour is alpha. The shells' records carry alpha 0 here, and Update
// hands their ring alphas to set_alphas.
constexpr thrust_colours_t kRed{0xFFFF6446u,    {200, 50, 50}, 0x00C86432u,
                                {255, 100, 70}, {200, 80, 50}, 0x64C89664u};
constexpr thrust_colours_t kBlue{0xFF87CDEBu,    {50, 50, 200},   0x006464C8u,
                                 {30, 145, 255}, {135, 205, 235}, 0x646464C8u};

// An RGB as a ring colour takes it, with alpha 0.
std::array<float, 4> clear_rgb(const std::uint8_t (&rgb)[3]) {
    // Divides by 255 to bring bytes into the range 0 to 1: {200, 50, 50} becomes about {0.784,
    // 0.196, 0.196, 0}.
    return {static_cast<float>(rgb[0]) / 255.0f, static_cast<float>(rgb[1]) / 255.0f,
            static_cast<float>(rgb[2]) / 255.0f, 0.0f};
}

// The first ring colour for tip cones and shells, so they grade from white into the set's colour;
// the spikes pass their own colour for both rings.
constexpr std::array<float, 4> kWhiteClear{1.0f, 1.0f, 1.0f, 0.0f};

}  // namespace

namespace efEffect {

// Copies the point and the direction, so the caller's arrays need not outlive the call. No cone is
// made here: the pieces come from Update, which leaves the spawns free to set a negative time
// straight after construction.
CHitThrust3::CHitThrust3(runtime_t& runtime, const float point[3], const float direction[3],
                         float size, bool blue)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      point{point[0], point[1], point[2]},
      direction{direction[0], direction[1], direction[2]},
      size(size),
      blue(blue) {
    const call_scope_t reported(runtime, this, "CHitThrust3", point, direction, size, blue);
    for (const char16_t* key : {u"ball_02", u"explo_00", u"circle_11", u"effect06", u"effect09"})
        hold_texture(runtime, resources, key);
}

CHitThrust3::~CHitThrust3() {
    ReleaseHolder(resources);
}

// Three parts run in a fixed order, each behind its own condition, so one long step can run them
// all. They share the runtime's random state: moving a part or adding a draw changes the values
// the later parts get. A false result ends the thrust, while pieces made earlier have lifetimes of
// their own.
bool CHitThrust3::Update(double dt) {
    runtime_t& rt = runtime();
    const thrust_colours_t& set = blue ? kBlue : kRed;
    const float* const P = point;
    const float* const D = direction;
    const float h = size;
    const double t = time;

    // The tip cones.
    if (PassedMark(kTipMark)) {
        // Sets the cones 2.25 units back from the struck point, against the direction. The
        // distance does not scale with the size: a point at the origin and direction (0, 0, 1)
        // give (0, 0, -2.25).
        const float at[3] = {P[0] - 2.25f * D[0], P[1] - 2.25f * D[1], P[2] - 2.25f * D[2]};
        for (int k = 0; k < 2; ++k) {
            CEffectModel* const cone =
                make_cone(rt, cone_record(at, {0.0f, 3.0f, 0.0f}, 0.0f, set.cone, {0, 0.01f, 2, 1}),
                          0.3, 16, 0.1f, 1.4f, u"effect06");
            // Must stay ahead of the calls below, which dereference the cone. Leaving here also
            // skips this step's shells and spikes.
            if (cone == nullptr)
                return false;
            grade_rings(*cone, kWhiteClear, clear_rgb(set.tip));
            set_alphas(*cone, 100, 100);
            turn_onto(*cone, D);
            // The height is 3 in both the record and the track's end, so the cone just opens
            // sideways from 0 to 2h.
            set_track<3>(cone->scale_track, TrackLerp3, curve_t(CurveRoot2),
                         {2.0f * h, 3.0f, 2.0f * h});
            // Each cone draws its own angle of up to a quarter of pi, and the second is negated,
            // so the two turn opposite ways by amounts that may differ.
            const float w = draw_u(rt) * 0.785398185f;
            set_track<1>(cone->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                         {k == 0 ? w : -w});
            set_envelope(cone->alpha_track, 0.3f, 0.4f);
        }
    }

    // The trail shells: further along and thinner as the thrust goes on.
    const std::uint32_t shells = EmissionCount(t, dt, kShellPeriod);
    if (shells > 0) {
        // The clamp keeps the square root below real. Life is tested at the end of the step, so t
        // can be past 0.35 here: at t = 0.36 the quotient is about 1.029, and 1 - g would be
        // negative.
        const float g = std::min(1.0f, static_cast<float>(t / kThrustLife));
        // Halfway, at t = 0.175, g is 0.5: the shell sits 1.5h along the direction and opens to a
        // radius scale of about 1.41h. At g = 1 it is 3h out with radius 0.
        const float reach = 3.0f * h * g;
        const float at[3] = {P[0] + D[0] * reach, P[1] + D[1] * reach, P[2] + D[2] * reach};
        const float r = std::sqrt(1.0f - g) * 2.0f * h;
        // Shells due in the same step share position and radius, both taken from the time at the
        // step's end; their rotations are drawn separately.
        for (std::uint32_t i = 0; i < shells; ++i) {
            const float rotation = draw_u(rt) * kTwoPi;
            CEffectModel* const shell = make_cone(
                rt, cone_record(at, {0.0f, 2.0f, 0.0f}, rotation, set.shell, {0, 0.01f, 6, 1}),
                0.225, 20, 0.4f, 1.0f, u"effect06");
            if (shell == nullptr)
                return false;
            grade_rings(*shell, kWhiteClear, clear_rgb(set.trail));
            set_alphas(*shell, 150, 100);
            turn_onto(*shell, D);
            set_track<3>(shell->scale_track, TrackLerp3, curve_t(CurveRoot2), {r, 2.0f, r});
            set_envelope(shell->alpha_track, 0.35f, 0.4f);
        }
    }

    // The spikes: the count is looked at once, before the step's first; a
    // long step makes every spike due in it and may pass four.
    if (spikeCount < kSpikeLimit) {
        // Asked for just while the limit is not reached. With three spikes made and two due, the
        // count ends at five and this block stays shut from then on.
        const std::uint32_t spikes = EmissionCount(t, dt, kSpikePeriod);
        const bool along = has_direction(D);
        for (std::uint32_t i = 0; i < spikes; ++i) {
            const float rotation = draw_u(rt) * kTwoPi;
            CEffectModel* const spike =
                make_cone(rt, cone_record(P, {h, 0.0f, h}, rotation, set.cone, {0, 0.01f, 3, 0.8f}),
                          0.2, 16, 1.0f, 1.0f, u"effect01");
            if (spike == nullptr)
                return false;
            grade_rings(*spike, clear_rgb(set.spike), clear_rgb(set.spike));
            set_alphas(*spike, 50, 100);
            turn_onto(*spike, D);
            // The reverse of the other cones: width shrinks from h to 0 while height grows from 0
            // to 6h, which draws the cone out into a needle.
            set_track<3>(spike->scale_track, TrackLerp3, curve_t(CurveRoot2),
                         {0.0f, 6.0f * h, 0.0f});
            set_track<4>(spike->uv_track, TrackLerpRect, curve_t(CurveRoot2), {0, 0, 1, 1});
            set_envelope(spike->alpha_track, 0.3f, 0.6f);

            // Mended: a zero direction gave the ring no plane; it lies flat.
            if (CPrimitive* const ring =
                    register_with(u"circle_11", new CPrimitive(rt, record(P, 0.0f, 0.0f, set.ring),
                                                               5, 1, along ? D : kUpAxis, 0.4f))) {
                // The ring starts at size 0 in its record and grows to 1.3h. It is reached only
                // when registration gave a ring back; a refused one is skipped.
                set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot2),
                             {1.3f * h, 1.3f * h});
                set_envelope(ring->alpha_track, 0.2f, 0.3f);
            }
            // Counts the cone, whether or not its ring was accepted, so refused rings cannot lead
            // to extra spikes.
            ++spikeCount;
        }
    }
    // Tested after the emissions, so the step that passes 0.35 still makes the pieces due in it.
    return t < kThrustLife;
}

}  // namespace efEffect

// Nothing here deletes the thrust: it registers itself as it is constructed, and the registry owns
// it from then on.
void SpawnThrust(runtime_t& runtime, const float position[3], float size, double delay,
                 const float direction[3]) {
    const call_scope_t reported(runtime, "SpawnThrust", position, size, delay, direction);
    auto* const thrust =
        new efEffect::CHitThrust3(runtime, position, direction, size / 2.0f, false);
    // The effect's clock starts below zero, so a delay of 0.2 puts the tip cones at about 0.205 s
    // from now. The sounds do not follow this clock and take the delay themselves.
    thrust->time = -delay;
    PlaySE(runtime, u"ef704", 100, delay);
    PlaySE(runtime, u"ef044", 100, delay);
}

// Angle 0 points along +z and a quarter turn along +x. Sine and cosine of one angle give a unit
// vector, which the thrust expects.
void SpawnThrustAtAngle(runtime_t& runtime, const float position[3], float size, float angle) {
    const call_scope_t reported(runtime, "SpawnThrustAtAngle", position, size, angle);
    const float direction[3] = {std::sin(angle), 0.0f, std::cos(angle)};
    SpawnThrust(runtime, position, size, 0.0, direction);
}

// The glows and sparks take the full size while the thrust takes half: for size 2 the glows
// measure 4 and 8 and the thrust's h is 1.
void SpawnThrustBlue(runtime_t& runtime, const float position[3], float size,
                     const float direction[3]) {
    const call_scope_t reported(runtime, "SpawnThrustBlue", position, size, direction);
    for (const double late : {0.0, 0.08}) {
        // The second glow starts 0.08 s after the first; a null result means there is no clock to
        // set.
        if (CPrimitive* const glow = SpawnGlowPrimitive(runtime, u"circle_11", position, 0.4,
                                                        2.0f * size, 0x646464C8u, direction))
            glow->time = -late;
    }
    SpawnGlowPrimitive(runtime, u"circle_04", position, 0.4, 4.0f * size, 0x64FFFFFFu, direction);
    SpawnSparkStreakBurst(runtime, position, size, 0);
    new efEffect::CHitThrust3(runtime, position, direction, size / 2.0f, true);
    for (const char16_t* key : {u"ef704", u"ef933", u"ef061", u"ef806"})
        PlaySE(runtime, key, 100, 0.0);
}

void SpawnThrustBlueAtAngle(runtime_t& runtime, const float position[3], float size, float angle) {
    const call_scope_t reported(runtime, "SpawnThrustBlueAtAngle", position, size, angle);
    const float direction[3] = {std::sin(angle), 0.0f, std::cos(angle)};
    SpawnThrustBlue(runtime, position, size, direction);
}

EffectRequest ThrustVoltRequest(const float position[3], float size, float angle) {
    EffectRequest request;
    for (int i = 0; i < 3; ++i)
        request.position[i] = position[i];
    request.rotation[0] = angle;
    request.scale[0] = 0.3f * size;
    // The factors reduce to twice the size: size 1.5 gives a scale of 0.45 and a parameter of 3.
    request.set_param1(request.scale[0] * 20.0f / 3.0f);
    return request;
}

void SpawnThrustBlueVolt(runtime_t& runtime, const float position[3], float size, float angle) {
    const call_scope_t reported(runtime, "SpawnThrustBlueVolt", position, size, angle);
    // The lightning takes the plain angle in its request, while the thrust turns the same angle
    // into a vector. It runs first, so its random draws come before those of the spark burst.
    SpawnLightningSpray(runtime, ThrustVoltRequest(position, size, angle), 1);
    SpawnThrustBlueAtAngle(runtime, position, size, angle);
}

}  // namespace tavrin::effect
