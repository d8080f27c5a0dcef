// The drain orbs, their spawns and the rising motes.

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "base/math/d3dx_math.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_beam.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Trail points per unit of speed × time, and sparkles.
constexpr double kPointRate = 60.0;
constexpr double kSparkleRate = 45.0;

// Default maker behind CDrain's makeTrail. The nothrow form turns a failed allocation into null,
// which Update accepts by flying the orb without a trail.
CEffectBeam* new_trail(runtime_t& runtime, std::uint32_t colour, double lifetime, float width) {
    return new (std::nothrow) CEffectBeam(runtime, colour, 1, lifetime, width, 1.0f);
}

// Whether x × rate enters a new whole number between `before` and `now`.
bool crosses(double now, double before, double rate) {
    // With a rate of 60, going from 0.98 to 1.0 moves the product from 58.8 to 60, so it is true.
    // However many whole numbers a step passes, the answer is one event.
    return std::floor(rate * now) != std::floor(rate * before);
}

}  // namespace

namespace efEffect {

// Only the launch direction is worked out here; the trail waits for the first Update. The colours
// come from the given set, while the blue flag is merely stored.
CDrain::CDrain(runtime_t& runtime, const float source[3], const float target[3], float size,
               bool blue, double speed, const efEffect::drain_colours_t& colours, double startTime)
    : CEffect(runtime, 16, 1, 1, startTime, 1),
      position{source[0], source[1], source[2]},
      target{target[0], target[1], target[2]},
      launch{0.0f, 0.0f, 0.0f},
      size(size),
      blue(blue),
      speed(speed),
      beamColour(colours.beam),
      headColour(colours.head),
      sparkleColour(colours.sparkle),
      makeTrail(new_trail) {
    const call_scope_t reported(runtime, this, "CDrain", source, target, size, blue, speed, colours,
                                startTime);
    const float elevation = draw_u(runtime) * kTwoPi;
    const float azimuth = draw_u(runtime) * kTwoPi;
    DirectionFromAngles(elevation, azimuth, launch);
    // Folding y upwards and adding at least 2 makes every orb leave steeply upwards. At size 0.3
    // the amount added is 2.6, so the vector cannot be zero when it is normalised.
    launch[1] = std::fabs(launch[1]) + 2.0f + 2.0f * size;
    D3DXVECTOR3 v{launch[0], launch[1], launch[2]};
    D3DXVec3Normalize(&v, &v);
    launch[0] = v.x;
    launch[1] = v.y;
    launch[2] = v.z;
}

// Each step makes the trail if that was not yet tried, moves the orb, then emits at the new
// position. After arrival the orb reports its end, and the trail lives on without it.
bool CDrain::Update(double dt) {
    runtime_t& rt = runtime();
    const float t = size;

    // The trail and its head, once.
    if (!trailTried) {
        // Set before the attempt, so a failed trail is not tried again on later steps.
        trailTried = true;
        const float w = 0.7f * t;
        beam = makeTrail != nullptr ? makeTrail(rt, beamColour, trailLifetime, 1.6f * w) : nullptr;
        if (beam != nullptr) {
            // The handle is kept beside the pointer because the registry may delete the trail
            // while the orb still flies; it is what tells whether the pointer may be used.
            beamHandle = beam->handle();
            LoadEffectTexture(rt, beam->texture, u"beam_00");
            beam->v0 = 0.0f;
            beam->v1 = 0.25f;
            beam->AddPoint(position);
            beam->fade_mode = 0;
            // The flight time is not known yet, so the head gets an endless lifetime, which is
            // replaced on arrival.
            auto* const made = new CBillboard(rt,
                                              record(position, 6.0f * w, 6.0f * w, headColour, 0.0f,
                                                     0.0f, 0.0f, {0.0f, 0.5f, 0.5f, 1.0f}),
                                              5, std::numeric_limits<double>::max());
            LoadEffectTexture(rt, made->texture, u"par01");
            beam->AddHead(made);
            head = made;
        }
    }
    // The trail lives on its own: it is used only while it is registered.
    CEffectBeam* const trail = beam != nullptr && IsEffectAlive(rt, beamHandle) ? beam : nullptr;

    // The path: from the launch direction onto the target.
    D3DXVECTOR3 u{target[0] - position[0], target[1] - position[1], target[2] - position[2]};
    // The distance has to be taken before the next call, which overwrites u with its unit vector.
    const float L = D3DXVec3Length(&u);
    // A zero vector (the orb on its target) stays zero.
    D3DXVec3Normalize(&u, &u);
    const double s = speed * time;
    // k shifts the heading from the launch direction, at 0.6 strength, to the target. At k = 0.5
    // it is half the target direction plus 0.3 of the launch. The given speed sets how soon k
    // reaches 1, not how fast the orb travels.
    const float k = static_cast<float>(std::min(1.0, s));
    const float way[3] = {u.x * k + launch[0] * (1.0f - k) * 0.6f,
                          u.y * k + launch[1] * (1.0f - k) * 0.6f,
                          u.z * k + launch[2] * (1.0f - k) * 0.6f};

    if (!arrived) {
        const float step = static_cast<float>(60.0 * dt);
        // The orb covers at most 60 units a second, as the heading is never longer than 1 from
        // launch on. When the rest of the way fits into one step it is set exactly on the target,
        // so it cannot overshoot and circle.
        if (L > step) {
            for (int i = 0; i < 3; ++i)
                position[i] += way[i] * step;
        } else {
            if (trail != nullptr && head != nullptr) {
                // With s at 1.5 and a trail lifetime of 0.5, life is 2 and the envelope's second
                // mark falls at 0.75, the moment of arrival on that scale.
                const double life = s + trailLifetime;
                head->lifetime = life;
                set_envelope(head->alpha_track, 0.0f, static_cast<float>(s / life));
            }
            arrived = true;
            for (int i = 0; i < 3; ++i)
                position[i] = target[i];
        }
    }

    // A trail point and a sparkle, each at most once per step.
    if (trail != nullptr && crosses(s, s - dt, kPointRate))
        trail->AddPoint(position);
    // At speed 1 and 60 steps a second, the rate of 45 yields a sparkle in three steps out of
    // four.
    if (crosses(s, s - dt, kSparkleRate)) {
        const float a = draw_u(rt) * kTwoPi;
        // The distance is drawn evenly up to 3 sizes, so sparkles crowd towards the orb; at size
        // 0.3 they lie within 0.9 of it, level with it.
        const float m = 3.0f * t * draw_u(rt);
        const float at[3] = {position[0] + std::cos(a) * m, position[1],
                             position[2] + std::sin(a) * m};
        const float q = (1.0f + 2.0f * draw_u(rt)) * t;
        const double life = 0.4 + 0.2 * draw_U(rt);
        if (CBillboard* const sparkle = register_with(
                u"ball_02", new CBillboard(rt, record(at, q, q, sparkleColour), 5, life))) {
            const float fall = (8.0f + 4.0f * draw_u(rt)) * t;
            // The sparkle sinks straight down from where it was made, by 8 to 12 sizes, and does
            // not follow the orb.
            set_track<3>(sparkle->position_track, TrackLerp3, curve_t(CurvePow2),
                         {at[0], at[1] - fall, at[2]});
        }
    }
    // The arriving step still emits its point and sparkle at the target before the orb reports its
    // end.
    return !arrived;
}

}  // namespace efEffect

namespace {

// One orb v of a spawn: `delay` + 0.1 v seconds late with its "ef048".
void drain_orb(runtime_t& runtime, int v, const float source[3], const float target[3], float size,
               double delay, bool blue, const efEffect::drain_colours_t& colours, double speed) {
    // Orb 2 with a delay of 0.5 is 0.7 s late: its clock starts at -0.7 and its sound gets the
    // same 0.7, which keeps the two together.
    const double late = 0.1 * v + delay;
    new efEffect::CDrain(runtime, source, target, size, blue, speed, colours, -late);
    PlaySE(runtime, u"ef048", 100, late);
}

// Three orbs at 0.3 of the size, starting 0.1 s apart at speed 1.
void drain_three(runtime_t& runtime, const float source[3], const float target[3], float size,
                 double delay, bool blue, const efEffect::drain_colours_t& colours) {
    for (int v = 0; v < 3; ++v)
        drain_orb(runtime, v, source, target, 0.3f * size, delay, blue, colours, 1.0);
}

// Both sounds get the bare delay, so they play together with the first orb's sound, not after the
// last orb.
void closing_sounds(runtime_t& runtime, double delay) {
    PlaySE(runtime, u"ef098", 100, delay);
    PlaySE(runtime, u"ef103", 100, delay);
}

}  // namespace

void SpawnDrainBlue(runtime_t& runtime, const float source[3], const float target[3], float size) {
    // The named scope object lasts until the function returns, so the orbs and sounds below are
    // made while it is in place.
    const call_scope_t reported(runtime, "SpawnDrainBlue", source, target, size);
    drain_three(runtime, source, target, size, 0.0, true, efEffect::kDrainBlue);
    PlaySE(runtime, u"ef104", 100, 0.0);
}

void SpawnDrainMagenta(runtime_t& runtime, const float source[3], const float target[3],
                       float size) {
    const call_scope_t reported(runtime, "SpawnDrainMagenta", source, target, size);
    drain_three(runtime, source, target, size, 0.0, false, efEffect::kDrainMagenta);
    PlaySE(runtime, u"ef104", 100, 0.0);
}

void SpawnDrainBlueDelayed(runtime_t& runtime, const float source[3], const float target[3],
                           float size, double delay) {
    const call_scope_t reported(runtime, "SpawnDrainBlueDelayed", source, target, size, delay);
    drain_three(runtime, source, target, size, delay, true, efEffect::kDrainBlue);
    closing_sounds(runtime, delay);
}

void SpawnDrainMagentaDelayed(runtime_t& runtime, const float source[3], const float target[3],
                              float size, double delay) {
    const call_scope_t reported(runtime, "SpawnDrainMagentaDelayed", source, target, size, delay);
    drain_three(runtime, source, target, size, delay, false, efEffect::kDrainMagenta);
    closing_sounds(runtime, delay);
}

void SpawnDrainGreen(runtime_t& runtime, const float source[3], const float target[3], float size,
                     double delay) {
    const call_scope_t reported(runtime, "SpawnDrainGreen", source, target, size, delay);
    // The blue flag is passed as true here although the colours are the green set; what the orb
    // paints comes from the set alone.
    drain_three(runtime, source, target, size, delay, true, efEffect::kDrainGreen);
    closing_sounds(runtime, delay);
}

// The request's position is the target, and the source is worked out from it. With a position of
// (10, 0, 5), param1 4, rotation[0] -1 and param2 3, the orbs start at (6, 3, 5). rotation[0] acts
// as a plain factor here, not as an angle.
void SpawnDrainFromRequest(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnDrainFromRequest", request);
    const float* const T = request.position;
    const float S[3] = {T[0] + request.param1() * request.rotation[0], T[1] + request.param2,
                        T[2] + 0.0f};
    // Six orbs at half the usual size and speed 2, started over half a second; each heads straight
    // for the target after 0.5 s instead of 1 s.
    for (int v = 0; v < 6; ++v)
        drain_orb(runtime, v, S, T, 0.15f * request.scale[0], 0.0, false, efEffect::kDrainMagenta,
                  2.0);
    closing_sounds(runtime, 0.0);
}

void SpawnRisingMotes(runtime_t& runtime, const float position[3], float size, std::uint32_t colour,
                      std::int32_t drawLayer) {
    const call_scope_t reported(runtime, "SpawnRisingMotes", position, size, colour, drawLayer);
    const std::uint32_t A = colour >> 24;
    // An alpha of 200 gives 200 * 200 / 255 = 156 in whole numbers, then 93 after the factor 0.6
    // is cut off. The square is at most 65025, so it cannot overflow.
    const auto alpha = static_cast<std::uint32_t>(static_cast<double>(A * A / 255u) * 0.6);
    const std::uint32_t mote = with_alpha(colour, alpha);
    for (int i = 0; i < 120; ++i) {
        const float b = draw_u(runtime) * kTwoPi;
        // The square root spreads the motes evenly over the disc's area; a plain draw would crowd
        // them in the middle.
        const float r = std::sqrt(draw_u(runtime)) * size;
        const float at[3] = {position[0] + r * std::cos(b), position[1],
                             position[2] + r * std::sin(b)};
        const float w = (0.2f + 0.2f * draw_u(runtime)) * size;
        CBillboard* const made = register_with(
            u"ball_02", new CBillboard(runtime, record(at, w, 2.0f * w, mote), drawLayer, 1.0));
        if (made == nullptr)
            continue;
        // A start time below zero staggers the motes by 0.01 s each, so the last one begins 1.19 s
        // after the first although all are made at once.
        made->time = -0.01 * i;
        const float rise = (1.0f + 0.25f * draw_u(runtime)) * size;
        set_track<3>(made->position_track, TrackLerp3, curve_t(CurveLinear),
                     {at[0], at[1] + rise, at[2]});
        set_envelope(made->alpha_track, 0.1f, 0.7f);
    }
    PlaySE(runtime, u"ef077b", 100, 0.0);
}

void SpawnRisingMotesOrange(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnRisingMotesOrange", position, size);
    SpawnRisingMotes(runtime, position, size, 0xC8643296u, 5);
}

}  // namespace tavrin::effect
