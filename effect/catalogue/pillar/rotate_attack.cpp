// The whirling attack with its swirl cones, and the forward sword thrust.

#include <cmath>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/pillar/models.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;
using pillar::model_record;
using pillar::new_model;

namespace {

// 4π: the swirl cones turn this far per second of the attack.
constexpr float kTurnPerSecond = 12.566371f;

constexpr std::uint32_t kPulseColour = 0x786464C8u;

// The alpha byte of the model's first colour (record and current) cleared.
void clear_first_alpha(CEffectModel& model) {
    model.base.first_colour = with_alpha(model.base.first_colour, 0);
    model.first_colour = with_alpha(model.first_colour, 0);
}

// The whirl's glows at P: two red rings, the second 0.08 s late, and a
// white one twice as large.
void whirl_glows(runtime_t& runtime, const float position[3], float size) {
    for (const double late : {0.0, 0.08}) {
        // The start time is set below zero, so the glow's own clock must first run up to 0 and the
        // ring appears 0.08 s late without a timer. SpawnGlowPrimitive can hand back null, and
        // that ring is then left out.
        if (CPrimitive* const glow = SpawnGlowPrimitive(runtime, u"circle_11", position, 0.4,
                                                        2.0f * size, 0x64C86432u, nullptr))
            glow->time = -late;
    }
    SpawnGlowPrimitive(runtime, u"circle_04", position, 0.4, 4.0f * size, 0x64FFFFFFu, nullptr);
}

constexpr std::uint32_t kSparkColour = 0xC8C83232u;
constexpr std::uint32_t kConeColour = 0xC8C84132u;
constexpr std::uint32_t kRingColour = 0xC8C83232u;
// Shared by the single and the double attack. The cones live for the full 1.3 s, while sparks are
// thrown for the first 1.0 s, because CRotateAttack stops 0.3 s early.
constexpr double kWhirlDuration = 1.3;

}  // namespace

// Spawns one swirl cone that turns through the given angle, in radians, over its lifetime. The
// sign of turn sets the direction, which is how CRotateAttack gets two cones whirling against each
// other.
void SpawnSwirlCylinder(runtime_t& runtime, const float position[3], std::uint32_t colour,
                        float radius, float height, float turn, double lifetime) {
    const call_scope_t reported(runtime, "SpawnSwirlCylinder", position, colour, radius, height,
                                turn, lifetime);
    bool built = false;
    CEffectModel* const cone = new_model(
        runtime, model_record(position, {radius, height, radius}, 0.0f, colour, {0, 0, 3, 1}),
        lifetime, 12, 1.0f, 0.1f, built);
    if (!built)
        return;
    LoadEffectTexture(runtime, cone->texture, u"effect09");
    clear_first_alpha(*cone);
    // The scale target repeats the scale already in the record, so the cone keeps its size for its
    // whole life and only its angle and alpha change.
    set_track<3>(cone->scale_track, TrackLerp3, curve_t(CurveLinear), {radius, height, radius});
    // The curve is linear, so the speed is constant: turn divided by lifetime.
    set_track<1>(cone->angle_track, TrackLerpScalar, curve_t(CurveLinear), {turn});
    set_envelope(cone->alpha_track, 0.1f, 0.9f);
    cone->cull = 0;
}

namespace efEffect {

// Spawns the long-lived parts at once and stores just what Update needs for the sparks. The cone
// and ring colours are passed straight on and not kept, so changing them later would take new
// members.
CRotateAttack::CRotateAttack(runtime_t& runtime, const float position[3], std::uint32_t sparkColour,
                             std::uint32_t coneColour, std::uint32_t ringColour, double duration,
                             float size, float ringSize)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      duration(duration),
      position{position[0], position[1], position[2]},
      size(size),
      sparkColour(sparkColour) {
    const call_scope_t reported(runtime, this, "CRotateAttack", position, sparkColour, coneColour,
                                ringColour, duration, size, ringSize);
    // The angle grows with the duration, so the speed stays the same for long and short attacks. A
    // duration of 1.3 s gives about 16.3 radians, or 2.6 full turns.
    const float turn = static_cast<float>(duration * kTurnPerSecond);
    // The two cones swap their proportions and turn opposite ways. With size 10 the first has
    // radius 10 and height 15, the second radius 15 and height 10.
    SpawnSwirlCylinder(runtime, position, coneColour, size, 1.5f * size, turn, duration);
    SpawnSwirlCylinder(runtime, position, coneColour, 1.5f * size, size, -turn, duration);
    // The hit gets the same shortened time at which Update stops, so both limits must be changed
    // together. For 1.3 s that is 1.0 s.
    new CRotateHit(runtime, position, ringColour, duration - 0.3, ringSize);
}

// Throws sparks at a period of 0.1 s. The cones and the hit run on their own, so returning false
// here ends the sparks but not the cones, which last 0.3 s longer.
bool CRotateAttack::Update(double dt) {
    runtime_t& rt = runtime();
    // A long frame can cover several periods, so the count may be above one and the sparks are
    // spawned in a loop. This keeps their number tied to time and not to the frame rate.
    const std::uint32_t n = EmissionCount(time, dt, 0.1);
    for (std::uint32_t i = 0; i < n; ++i)
        SpawnHitSparks(rt, position, sparkColour, size / 50.0f, 1.5f * size, 0.8, 0.0);
    return time < duration - 0.3;
}

// Stores the thrust and plays its sounds; everything visible is spawned by Update. The angle is in
// radians about the vertical axis, and 0 points along +z. The size sets the length of the thrust,
// while secondSize scales the height of the pulses and arcs and the size and rise of the shards.
CSwordSkill::CSwordSkill(runtime_t& runtime, const float position[3], float angle, bool lightning,
                         float size, float secondSize)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      secondSize(secondSize),
      angle(angle),
      lightning(lightning) {
    const call_scope_t reported(runtime, this, "CSwordSkill", position, angle, lightning, size,
                                secondSize);
    for (const char16_t* key : {u"ef908", u"ef933", u"ef060"})
        PlaySE(runtime, key, 100, 0.0);
}

// Runs three schedules on one clock: up to three flame pulses at a period of 0.1 s, shards at a
// period of 0.02 s from 0.1 s on, and the lightning at the 0.1 s mark. What is spawned here has
// its own lifetime and can outlast the 0.6 s of this effect.
bool CSwordSkill::Update(double dt) {
    runtime_t& rt = runtime();
    const double t = time;
    const float s = size;
    const float S2 = secondSize;
    const float S = std::sin(angle);
    const float C = std::cos(angle);
    // The centre of the thrust, one size ahead of the start on the ground plane. With angle 0 and
    // size 10 it lies at the position plus (0, 0, 10).
    const float c[3] = {position[0] + S * s, position[1], position[2] + C * s};
    // Sizes along the thrust; negative below 2, which mirrors the quads.
    const float along = s - 2.0f;

    // The flame pulses.
    if (pulseCount < 3) {
        const std::uint32_t n = EmissionCount(t, dt, 0.1);
        // The cap is tested again inside the loop, since one long frame may ask for more pulses
        // than are left. With pulseCount 2 and n 3, a single pulse is spawned.
        for (std::uint32_t i = 0; i < n && pulseCount < 3; ++i) {
            bool built = false;
            CEffectModel* const pulse = new_model(
                rt, model_record(c, {1.0f, 0.1f * s, along}, angle, kPulseColour, {0, 0, 3, 1}),
                0.4, 12, 1.5f, 1.0f, built);
            if (built) {
                LoadEffectTexture(rt, pulse->texture, u"effect09");
                clear_first_alpha(*pulse);
                // The length along the thrust equals the starting length, so the track changes
                // just the width, from 1 towards 0.1, and the height, from a tenth of the size
                // towards secondSize.
                set_track<3>(pulse->scale_track, TrackLerp3, curve_t(CurveSin180),
                             {0.1f, S2, along});
                set_envelope(pulse->alpha_track, 0.2f, 0.8f);
                set_track<4>(pulse->uv_track, TrackRate4, curve_t(CurveLinear),
                             {0.5f, 0.0f, 0.5f, 0.0f});
                pulse->cull = 0;
            } else {
                // A model that failed to build is deleted here and its tracks are never set. The
                // flat glow and the disc below are still spawned for this pulse.
                delete pulse;
            }
            if (CPrimitive* const flat = register_with(
                    u"ball_02",
                    new CPrimitive(rt, record(c, 1.5f, 1.5f * along, kPulseColour, angle), 5, 0,
                                   kUpAxis, 0.4)))
                set_envelope(flat->alpha_track, 0.2f, 0.8f);
            if (CPrimitive* const disc = register_with(
                    u"circle_11", new CPrimitive(rt, record(c, 0.0f, along, kPulseColour, angle), 5,
                                                 0, kUpAxis, 0.4))) {
                // The disc opens from zero width to 1.4 and stretches by a fifth. With size 10,
                // along is 8 and the length goes from 8 to 9.6.
                set_track<2>(disc->size_track, TrackLerp2, curve_t(CurveRoot2),
                             {1.4f, 1.2f * along});
                set_envelope(disc->alpha_track, 0.0f, 0.8f);
            }
            // Counted even if the model or a primitive could not be made, so a failure uses up one
            // of the three pulses and is not retried.
            ++pulseCount;
        }
    }

    // The shards, each a streak along its own flight.
    if (t >= 0.1) {
        const std::uint32_t n = EmissionCount(t, dt, 0.02);
        for (std::uint32_t i = 0; i < n; ++i) {
            const double life = 0.2 + 0.1 * draw_U(rt);
            const float width = S2 / 2.5f * (0.02f + 0.04f * draw_u(rt));
            const float length = S2 / 2.5f * (0.4f + 0.4f * draw_u(rt));
            const float k = 0.7f + 0.2f * draw_u(rt);
            const float v = 2.0f * draw_u(rt) - 1.0f;
            // This vector runs along the thrust line, not across it, scaled by v between -1 and 1.
            // A negative v puts the shard between the start and the centre, a positive one beyond
            // the centre.
            const float side[3] = {v * S, 0.0f, v * C};
            const float near = k * s;
            const float far = 1.2f * k * s;
            const float lift = (0.6f + 0.3f * draw_u(rt)) * S2;
            // The shard starts on the thrust line and ends a little further from the centre and
            // higher up. With size 10, v -0.5 and k 0.8, it starts 4 behind the centre, which is 6
            // from the position, and ends 4.8 behind the centre, raised by lift.
            const float p0[3] = {c[0] + side[0] * near, c[1] + side[1] * near,
                                 c[2] + side[2] * near};
            const float p1[3] = {c[0] + side[0] * far, c[1] + side[1] * far + lift,
                                 c[2] + side[2] * far};
            float flight[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float norm =
                std::sqrt(flight[0] * flight[0] + flight[1] * flight[1] + flight[2] * flight[2]);
            // With secondSize 0 and v 0 both ends fall together, and dividing by that length would
            // put NaN into the axis. The finite test also keeps out a length that overflowed.
            if (norm > 0.0f && std::isfinite(norm)) {
                for (float& d : flight)
                    d /= norm;
            } else {
                // A flight of no length has no way: the streak stands upright.
                flight[0] = 0.0f;
                flight[1] = 1.0f;
                flight[2] = 0.0f;
            }
            if (CPrimitive* const shard = register_with(
                    u"effect06", new CPrimitive(rt, record(p0, width, length, 0x646464C8u), 5, 1,
                                                flight, life))) {
                set_track<3>(shard->position_track, TrackLerp3, curve_t(CurveLinear),
                             {p1[0], p1[1], p1[2]});
                set_envelope(shard->alpha_track, 0.2f, 0.8f);
                shard->face_camera = 1;
            }
        }
    }

    // The lightning arcs over the blade.
    if (lightning && PassedMark(0.1)) {
        // The arcs reach from 0.3 to 1.7 sizes ahead, so their middle falls on the centre of the
        // thrust. With size 10 they run from 3 to 17 with the bend at 10.
        const float a = 0.3f * s;
        const float b = 1.7f * s;
        const float from[3] = {position[0] + a * S, position[1], position[2] + a * C};
        const float to[3] = {position[0] + b * S, position[1], position[2] + b * C};
        const float mid[3] = {(from[0] + to[0]) / 2.0f, (from[1] + to[1]) / 2.0f,
                              (from[2] + to[2]) / 2.0f};
        // The three arcs share both ends and differ only in how high the middle is lifted. With
        // secondSize 5 the bends are 1.5, 3 and 4.5 up.
        for (const float k : {0.3f, 0.6f, 0.9f}) {
            const float bend[3] = {mid[0], mid[1] + k * S2, mid[2]};
            // The leading colons start the name lookup at the global namespace, so a class of the
            // same name inside efEffect would not be picked here.
            auto* const volt = new ::tavrin::effect::CLightningVolt(rt, from, bend, to, 0.1f * s,
                                                                    0.4f * s, 0, 0.5);
            // A volt that did not get registered is deleted here and must not be touched
            // afterwards, so the loop moves on before pointed_ends is set.
            if ((volt->flags & CEffect::kRegistered) == 0) {
                delete volt;
                continue;
            }
            volt->pointed_ends = 1;
        }
        // Outside the loop, so the sounds play once for the three arcs, whether or not the volts
        // were registered.
        PlaySE(rt, u"ef153", 100, 0.0);
        PlaySE(rt, u"ef931", 100, 0.0);
    }

    return t < 0.6;
}

}  // namespace efEffect

// Sets off the glows, one CRotateAttack and the sounds. The cones work from a third of the size,
// the glows and the ring from all of it: size 30 gives cone radii of 10 and 15, a ring size of 30
// and glows of 60 and 120.
void SpawnRotateAttack(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnRotateAttack", position, size);
    whirl_glows(runtime, position, size);
    new efEffect::CRotateAttack(runtime, position, kSparkColour, kConeColour, kRingColour,
                                kWhirlDuration, size / 3.0f, size);
    for (const char16_t* key : {u"ef060", u"ef073", u"ef704", u"ef810"})
        PlaySE(runtime, key, 100, 0.0);
    PlaySE(runtime, u"ef810", 100, 0.3);
}

// Plays the whole single attack and lays a second, wider one over it. With size 30 the added cones
// have radii of 21 and 31.5 and the ring size is 45. The glows are not doubled.
void SpawnRotateAttackDouble(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnRotateAttackDouble", position, size);
    SpawnRotateAttack(runtime, position, size);
    new efEffect::CRotateAttack(runtime, position, kSparkColour, kConeColour, kRingColour,
                                kWhirlDuration, 0.7f * size, 1.5f * size);
    // The single attack has already queued this sound at 0 and 0.3 s, so this makes a third beat
    // at the same spacing.
    PlaySE(runtime, u"ef810", 100, 0.6);
    PlaySE(runtime, u"ef933", 100, 0.0);
}

}  // namespace tavrin::effect
