#pragma once

// Thrusts, drains and rising pillars:
//
//   efEffect::CHitThrust3  a spear thrust at the struck point: two spinning
//                          cones at the tip, a trail of shells shooting
//                          along the thrust, four spikes with rings; red or
//                          blue; 0.35 s
//   efEffect::CDrain       an orb thrown up from a source that curves onto
//                          its target, drawing a beam trail and shedding
//                          sparkles; it ends on arrival, its trail fades
//                          after it
//
// and the spawns that place them and the rising pillars
// (efEffect::CUpper, fire/upper_pillar.h) with glows, streak bursts, lightning and
// sounds, and the motes that rise from a disc. Each effect draws nothing
// itself (category 16), takes update group 2 inside the runtime's spawn
// scope and 1 outside it, draw mask 1, and registers itself as it is
// constructed; the registry deletes it when its update reports the end.
// Random values come from the runtime's presentation state in the order
// each function lists. A piece that its manager refuses is skipped and its
// counters still advance.
//
//   SpawnThrustAtAngle(runtime, position, 1.0f, 0.5f);
//   new efEffect::CUpper(runtime, position, 1.0f, 0xC8C83232u, 1.0f, true, 5);
//
// User-interface thread only.

#include <cstdint>

#include "device/effect_request.h"
#include "effect/catalogue/fire/upper_pillar.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;
class CBillboard;
class CEffectBeam;

namespace efEffect {

class CHitThrust3 final : public CEffect {
public:
    // Holds "ball_02", "explo_00", "circle_11", "effect06" and "effect09"
    // (those that load) until it is deleted. `direction` is a unit vector
    // from the callers; a zero one leaves the cones upright and the rings
    // flat.
    CHitThrust3(runtime_t& runtime, const float point[3], const float direction[3], float size,
                bool blue);
    ~CHitThrust3() override;

    // The tip cones at the 0.005 s mark; a trail shell per 0.045 s; while
    // fewer than four spikes were made (looked at once per step), a spike
    // with its ring per 0.035 s. A cone whose cylinder cannot be built ends
    // the step with false; otherwise alive while the time is below 0.35.
    bool Update(double dt) override;

    CResourceHolder resources;
    float point[3];
    float direction[3];
    float size;
    std::int32_t spikeCount = 0;
    bool blue;
};

// The colours of a drain orb: its trail, its head and its sparkles.
struct drain_colours_t {
    std::uint32_t beam;
    std::uint32_t head;
    std::uint32_t sparkle;
};
inline constexpr drain_colours_t kDrainBlue{0xC82828B4u, 0x78283CFFu, 0xA05050B4u};
inline constexpr drain_colours_t kDrainMagenta{0xC8B428B4u, 0x78FF3CFFu, 0xA0B450B4u};
inline constexpr drain_colours_t kDrainGreen{0xC828B428u, 0x7828FF3Cu, 0xA050B450u};

class CDrain final : public CEffect {
public:
    // Makes the trail: a beam of `colour` with its point lifetime and width;
    // null when it cannot be made.
    using trail_maker_t = CEffectBeam* (*)(runtime_t& runtime, std::uint32_t colour,
                                           double lifetime, float width);

    // Starts at `source` with time `startTime` (negative: a delay). Draws
    // the launch direction: two angles 2πu give DirectionFromAngles, whose
    // y becomes |y| + 2 + 2 size before it is normalised (the orb always
    // starts upward).
    CDrain(runtime_t& runtime, const float source[3], const float target[3], float size, bool blue,
           double speed, const drain_colours_t& colours, double startTime);

    // The first update makes the trail and its "par01" head; then the orb
    // turns from its launch direction onto the target (fully once speed ×
    // time reaches 1) and covers 60 direction lengths per second. It adds a
    // trail point per 1/60 and drops a sparkle per 1/45 of speed × time (at
    // most one each per step). The step that reaches the target sets the
    // head's fade-out and returns false.
    //
    // Mended: an orb whose trail could not be made waited for it for ever
    // without moving; after one failed attempt it flies without a trail.
    bool Update(double dt) override;

    bool arrived = false;
    double trailLifetime = 0.3;
    float position[3];
    float target[3];
    float launch[3];
    float size;
    bool blue;
    CEffectBeam* beam = nullptr;
    effect_handle_t beamHandle;
    CBillboard* head = nullptr;  // owned by the beam
    double speed;
    std::uint32_t beamColour;
    std::uint32_t headColour;
    std::uint32_t sparkleColour;
    // The trail's maker (a seam: tests put in one that fails).
    trail_maker_t makeTrail;
    bool trailTried = false;
};

}  // namespace efEffect

// A red thrust of size s / 2 along `direction`, itself and its sounds
// ("ef704", "ef044") `delay` seconds late.
void SpawnThrust(runtime_t& runtime, const float position[3], float size, double delay,
                 const float direction[3]);
// SpawnThrust along (sin angle, 0, cos angle) at once.
void SpawnThrustAtAngle(runtime_t& runtime, const float position[3], float size, float angle);
// Glows along the direction, the white streak burst, a blue thrust of size
// s / 2 and four sounds.
void SpawnThrustBlue(runtime_t& runtime, const float position[3], float size,
                     const float direction[3]);
// SpawnThrustBlue along (sin angle, 0, cos angle).
void SpawnThrustBlueAtAngle(runtime_t& runtime, const float position[3], float size, float angle);
// The lightning volt of ThrustVoltRequest, then SpawnThrustBlueAtAngle.
void SpawnThrustBlueVolt(runtime_t& runtime, const float position[3], float size, float angle);
// The request the volted thrust hands the lightning: the position, the
// angle, scale 0.3 s and param1 0.3 s × 20 / 3.
EffectRequest ThrustVoltRequest(const float position[3], float size, float angle);

// Three drain orbs 0.1 s apart of size 0.3 s, then "ef104".
void SpawnDrainBlue(runtime_t& runtime, const float source[3], const float target[3], float size);
void SpawnDrainMagenta(runtime_t& runtime, const float source[3], const float target[3],
                       float size);
// The same `delay` seconds later, closing with "ef098" and "ef103" after
// the delay. The green orbs carry the blue flag.
void SpawnDrainBlueDelayed(runtime_t& runtime, const float source[3], const float target[3],
                           float size, double delay);
void SpawnDrainMagentaDelayed(runtime_t& runtime, const float source[3], const float target[3],
                              float size, double delay);
void SpawnDrainGreen(runtime_t& runtime, const float source[3], const float target[3], float size,
                     double delay);
// Six magenta orbs of speed 2 and size 0.15 s onto the request's position
// from position + (param1 × the angle, param2, 0), then "ef098" and
// "ef103".
void SpawnDrainFromRequest(runtime_t& runtime, const EffectRequest& request);

// 120 "ball_02" motes rising from a disc of radius s in `drawLayer`, 0.01 s
// apart, alpha ⌊A² / 255⌋ × 0.6 truncated; then "ef077b".
void SpawnRisingMotes(runtime_t& runtime, const float position[3], float size, std::uint32_t colour,
                      std::int32_t drawLayer);
void SpawnRisingMotesOrange(runtime_t& runtime, const float position[3], float size);

// One pillar of height scale 1 in category 5 with its sounds.
efEffect::CUpper* SpawnUpperOrange(runtime_t& runtime, const float position[3], float radius);
efEffect::CUpper* SpawnUpperRed(runtime_t& runtime, const float position[3], float radius);
efEffect::CUpper* SpawnUpperWhite(runtime_t& runtime, const float position[3], float radius);
// Three pairs of silent pillars in category 2, 0.3 s apart (a black one and
// an orange one), then "ef026" and "ef098".
void SpawnUpperTriple(runtime_t& runtime, const float position[3], float radius);
// The same low (height scale 0.3), black and red, with "ef026", "ef098",
// "sb022" and "sb023".
void SpawnUpperTripleLow(runtime_t& runtime, const float position[3], float radius);

}  // namespace tavrin::effect
