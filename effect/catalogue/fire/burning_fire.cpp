// The fire burning on the ground, and the fire that travels along a line.

#include <cmath>
#include <utility>

#include "base/math/random_range.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// At this period the half second of kFireLife has room for about fifty puffs.
constexpr double kFirePuffPeriod = 0.01;
constexpr double kFireRingPeriod = 0.1;
// Caps the rings, since 0.5 s at a period of 0.1 would otherwise bring about five.
constexpr std::int32_t kFireRingLimit = 2;
constexpr double kFireLife = 0.5;

constexpr double kMoveFireFlameMark = 0.01;
constexpr double kMoveFireSmokePeriod = 0.025;

// The fire's flared cylinder at Q: widening and flattening while it turns
// by π/20 and fades, transparent at its top. Skipped when its cylinder
// cannot be built.
void flame_cylinder(runtime_t& rt, const float q[3], float r, std::uint32_t colour,
                    std::int32_t layer) {
    const float theta = draw_u(rt) * kTwoPi;
    // Both ends start with 0.625 of the colour's alpha: 200 becomes 125.
    const std::uint32_t faded = alpha_times(colour, 0.625f);
    EffectModelParam param;
    for (int i = 0; i < 3; ++i)
        param.position[i] = q[i];
    param.scale[0] = 0.78f * r;
    param.scale[1] = 2.0f * r;
    param.scale[2] = 0.78f * r;
    param.angle = theta;
    param.first_colour = faded;
    param.last_colour = faded;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 4.0f;
    param.uv[3] = 1.0f;
    auto* const cylinder = new CEffectModel(rt, &param, 0.7, layer);
    // On failure the cylinder is deleted here and must not be touched afterwards. On success it is
    // not deleted here, and its texture and tracks are set only then.
    if (!cylinder->model.BuildCylinder(24, 1.3f, 1.0f)) {
        delete cylinder;
        return;
    }
    LoadEffectTexture(rt, cylinder->texture, u"effect09");
    // The first colour is held twice, in base and on the cylinder itself, and both copies lose
    // their alpha. The last colour keeps its share, which gives the gradient along the height.
    cylinder->base.first_colour = with_alpha(cylinder->base.first_colour, 0);
    cylinder->first_colour = with_alpha(cylinder->first_colour, 0);
    // For r = 1 the width goes from 0.78 to 2.6 while the height drops from 2.0 to 0.5.
    set_track<3>(cylinder->scale_track, TrackLerp3, curve_t(CurveLinear),
                 {2.6f * r, 0.5f * r, 2.6f * r});
    set_track<1>(cylinder->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                 {theta + 0.15707964f});
    set_track<1>(cylinder->alpha_track, TrackFadeInHoldOut, curve_t(CurvePow2), {0.2f}, {0.6f});
}

}  // namespace

namespace efEffect {

CFire::CFire(runtime_t& runtime, const float position[3], float sparkSize, float sparkSpeed,
             std::int32_t sparkLimit, std::uint32_t flameColour, std::uint32_t sparkColour,
             bool lowLayer, double sparkPeriod, double sparkLifetime, float flameSize,
             float ringSize)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      flameSize(flameSize),
      ringSize(ringSize),
      sparkPeriod(sparkPeriod),
      sparkLifetime(sparkLifetime),
      sparkSize(sparkSize),
      sparkSpeed(sparkSpeed),
      sparkLimit(sparkLimit),
      flameColour(flameColour),
      sparkColour(sparkColour),
      lowLayer(lowLayer) {
    const call_scope_t reported(runtime, this, "CFire", position, sparkSize, sparkSpeed, sparkLimit,
                                flameColour, sparkColour, lowLayer, sparkPeriod, sparkLifetime,
                                flameSize, ringSize);
    // Held for the life of the fire and given back by the destructor.
    hold_texture(runtime, resources, u"smoke_00");
}

CFire::~CFire() {
    ReleaseHolder(resources);
}

bool CFire::Update(double dt) {
    runtime_t& rt = runtime();
    // The choice of layer covers the puffs, rings and cylinders; the sparks are made on layer 5
    // either way.
    const std::int32_t layer = lowLayer ? 3 : 5;

    const std::uint32_t puffs = EmissionCount(time, dt, kFirePuffPeriod);
    for (std::uint32_t j = 0; j < puffs; ++j) {
        const float z = flameSize * RandomFloatRange(std::pair{0.8f, 1.2f}, rt.random);
        SpawnFlameSmoke(rt, position, flameColour, 0.6, z, true, 0.0, 5.0f, layer);
    }

    // A period of 0 turns the sparks off and never reaches EmissionCount; a limit of 0 turns them
    // off as well.
    if (sparkCount < sparkLimit && sparkPeriod != 0.0) {
        const std::uint32_t sparks = EmissionCount(time, dt, sparkPeriod);
        // The limit is tested again for each spark, because one step may owe more than remain:
        // with a limit of 10, 8 made and 5 due, only 2 follow.
        for (std::uint32_t j = 0; j < sparks && sparkCount < sparkLimit; ++j) {
            const double life = sparkLifetime * RandomRealRange(0.9, 1.1, rt.random);
            const float z = sparkSize * RandomFloatRange(std::pair{0.75f, 1.25f}, rt.random);
            if (CBillboard* const spark = register_with(
                    u"ball_03", new CBillboard(rt, record(position, z, z, sparkColour), 5, life))) {
                const float theta = draw_u(rt) * kTwoPi;
                // The sideways reach is 1 to 2 times sparkSpeed and the hop 1 to 1.5 times, drawn
                // separately so that sparks of one step scatter.
                const float v = sparkSpeed * (1.0f + draw_u(rt));
                const float h = sparkSpeed * (1.0f + 0.5f * draw_u(rt));
                set_track<3>(spark->position_track, TrackDoubleHop, curve_t(CurveLinear),
                             {std::cos(theta) * v, h, std::sin(theta) * v});
                set_envelope(spark->alpha_track, 0.1f, 0.9f);
            }
            // Counted even when registration failed, so the limit bounds attempts and not just
            // visible sparks.
            ++sparkCount;
        }
    }

    // A ring size of zero or less leaves out both the rings and the cylinders.
    if (ringSize > 0.0f && ringCount < kFireRingLimit) {
        const float r = ringSize;
        const float q[3] = {position[0], position[1] + 0.1f, position[2]};
        const std::uint32_t rings = EmissionCount(time, dt, kFireRingPeriod);
        for (std::uint32_t j = 0; j < rings && ringCount < kFireRingLimit; ++j) {
            SpawnRingPrimitive(rt, q, 0.7, 1.248f * r, 4.16f * r, flameColour, layer, 1);
            flame_cylinder(rt, q, r, flameColour, layer);
            // A ring and its cylinder count as one, whether or not the cylinder could be built.
            ++ringCount;
        }
    }
    // Ends the emission only; a cylinder made on the way has a lifetime of its own, 0.7 s.
    return time < kFireLife;
}

// A zero, negative, infinite or NaN duration is stored as 0, which Update treats as already
// arrived. In the body the name means the parameter, so the call is reported with the value as it
// was passed.
CMoveFire::CMoveFire(runtime_t& runtime, const float start[3], const float end[3],
                     std::uint32_t colour, double duration, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      duration(duration > 0.0 && std::isfinite(duration) ? duration : 0.0),
      start{start[0], start[1], start[2]},
      end{end[0], end[1], end[2]},
      size(size),
      colour(colour) {
    const call_scope_t reported(runtime, this, "CMoveFire", start, end, colour, duration, size);
    hold_texture(runtime, resources, u"smoke_00");
}

CMoveFire::~CMoveFire() {
    ReleaseHolder(resources);
}

bool CMoveFire::Update(double dt) {
    runtime_t& rt = runtime();
    // Mended: a step that ended exactly on the mark made the flame again in
    // the next step, whose t - dt rounded below it; it comes once.
    if (!flameMade && PassedMark(kMoveFireFlameMark)) {
        // Set before the flame is made, so a failed registration is not tried again and the two
        // sounds play once.
        flameMade = true;
        const float z = 2.5f * size;
        if (CBBAfter* const flame = register_with(
                u"smoke", new CBBAfter(rt, record(start, z, z, colour), 5, duration))) {
            flame->interval = static_cast<double>(0.033f);
            flame->after_lifetime = static_cast<double>(0.3f);
            // The flame moves from start to end while shrinking to nothing, on the same duration
            // that places the smoke below.
            set_track<3>(flame->position_track, TrackLerp3, curve_t(CurveLinear),
                         {end[0], end[1], end[2]});
            set_track<2>(flame->size_track, TrackLerp2, curve_t(CurveLinear), {0.0f, 0.0f});
            set_envelope(flame->alpha_track, 0.1f, 1.0f);
        }
        PlaySE(rt, u"ef044", 100, 0.0);
        PlaySE(rt, u"ef064", 100, 0.0);
    }

    const std::uint32_t puffs = EmissionCount(time, dt, kMoveFireSmokePeriod);
    for (std::uint32_t i = 0; i < puffs; ++i) {
        // Each puff is placed by its own time within the step, not by the step's end. With time =
        // 0.10, dt = 0.05 and a duration of 1, the first two puffs get f = 0.05 and 0.075. A
        // duration of 0 skips the division and puts the puff at the end point.
        const float f =
            duration > 0.0
                ? static_cast<float>((time - dt + static_cast<double>(i) * kMoveFireSmokePeriod) /
                                     duration)
                : 1.0f;
        const float point[3] = {start[0] + (end[0] - start[0]) * f,
                                start[1] + (end[1] - start[1]) * f,
                                start[2] + (end[2] - start[2]) * f};
        const float z = size * RandomFloatRange(std::pair{0.8f, 1.2f}, rt.random);
        SpawnSmokeBillboardAt(rt, point, colour, z, nullptr, 0.4);
        // The puff that reaches the end is made before the effect stops, and any still due in the
        // step are dropped. Since f is not clamped, that last puff may lie a little beyond the
        // end.
        if (f >= 1.0f)
            return false;
    }
    // Arrival is noticed only by a puff, so a step that emits none keeps the effect alive.
    return true;
}

}  // namespace efEffect

}  // namespace tavrin::effect
