#pragma once

// The volleys: a frying pan dropped onto a target that bursts as it lands,
// a pair of tiger beams racing from the attacker to the target under a
// shower of sparks, a blast spreading over the ground in a cross, the
// elemental explosion with its coloured glows, and the fireballs with the
// small bursts that go with them.
//
//   SpawnByakoStrike(runtime, origin, target, 1.0f, 1, 0.5);
//   SpawnSpreadingBlast(runtime, point, 1.0f);
//
// User-interface thread only.

#include <cstdint>

#include "effect/catalogue/arrow/flash.h"  // SpawnMapleHit
#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;
class CBillboard;
class CEffectBeam;

namespace efEffect {

// The frying pan: category 16, update mask 1, draw mask 1, start time 0,
// registered as it is constructed. The constructor drops a "frypan"
// billboard (category 0) 40 units onto the position over 0.5 s.
class CMorningShot final : public CEffect {
public:
    CMorningShot(runtime_t& runtime, const float position[3], float size);

    // In the step that reaches the impact time (e = 5 size): three
    // "circle_11" and two "circle_04" rings, the burst and seven sounds; in
    // the step that reaches 0.12 s later, the burst again and false. One
    // long step crossing both marks plays both and ends.
    bool Update(double dt) override;

    double impactTime = 0.5;
    float position[3];
    float size;
};

// One tiger beam: category 16, update mask 1, draw mask 1, start time 0,
// registered as it is constructed. Its trail beam and the beam's head are
// made by the first update and belong to the registry; they fade out by
// themselves after the tiger beam has ended.
class CByako final : public CEffect {
public:
    // Mended: a flight time that is not finite (NaN from a request) becomes
    // 0, so the beam arrives at its first update instead of never ending.
    CByako(runtime_t& runtime, const float origin[3], const float target[3], float size,
           std::int32_t colourKind, double flightTime);

    // The beam once; the head moved along the line (on the target from the
    // arrival, when it starts to fade over the fade time) and added as a
    // beam point; ONE falling "ball_02" spark in a step that crosses any
    // 1/45 s boundary. False from the step of arrival (time >= flight
    // time; a flight time of 0 or below arrives at the first update).
    bool Update(double dt) override;

    // Whether the trail beam is still in the registry.
    bool beam_alive() const;

    std::uint8_t arrived = 0;
    double fadeTime = 0.3;
    double flightTime;
    float head[3];
    float origin[3];
    float target[3];
    float size;
    std::int32_t colourKind;
    CEffectBeam* beam = nullptr;  // the registry's; valid while beam_alive()
    effect_handle_t beamHandle;
    CBillboard* headBillboard = nullptr;  // the beam's, valid with it
};

// The fireball: category 16, update mask 1, draw mask 1, start time 0,
// registered as it is constructed. The constructor launches a "smoke"
// after-image ball (category 5) that flies to the target and shrinks to
// nothing in exactly the flight time, and plays "ef064" and "ef063".
class CFireball final : public CEffect {
public:
    // Mended: a flight time that is not finite (NaN from a request) becomes
    // 0, so the fireball ends at its first update instead of never.
    CFireball(runtime_t& runtime, const float origin[3], const float target[3],
              std::uint32_t colour, double flightTime, float size);

    // A smoke puff every 0.025 s on the line, at the points of the step's
    // old time in steps of 0.025 s; false from the step whose time reaches
    // the flight time.
    bool Update(double dt) override;

    double flightTime;
    float origin[3];
    float target[3];
    float size;
    std::uint32_t colour;
};

}  // namespace efEffect

// The fireballs' colours by kind: rows for 1 (red), 4 (yellow), 5 (pink)
// and 7 (blue), the white row for every other value. The shine is RGB.
struct fireball_colours_t {
    std::uint32_t shine;
    std::uint32_t shineEnd;
    std::uint32_t smoke;  // the ball's and its smoke's
    std::uint32_t flame;  // the impact fires'
    std::uint32_t spark;  // the impact fires' sparks
};
const fireball_colours_t& FireballColours(std::int32_t colourKind);

// The fireball spell: a shine and eight smoke puffs at the origin aimed at
// the target with one random jitter, the fireball, five fires along z
// round the target in three waves 0.15 s apart from the arrival, and the
// impact sounds "ef063", "ef064", "ef704", "ef703" at the arrival.
//
// Mended: a flight time that is not finite counts 0 (a NaN made fires with
// NaN times that never end); an origin on the target aims by the jitter
// alone (the zero vector normalises to zero).
void SpawnFireballVolley(runtime_t& runtime, const float origin[3], const float target[3],
                         float size, std::int32_t colourKind, double flightTime);
// The volley of size 3 in red (kind 1) and in blue (kind 7).
void SpawnFireballRed(runtime_t& runtime, const float origin[3], const float target[3],
                      double flightTime);
void SpawnFireballBlue(runtime_t& runtime, const float origin[3], const float target[3],
                       double flightTime);

// A pink "heart_01" that grows threefold and fades over 0.4 s, with a
// pink shine.
void SpawnHeartBurst(runtime_t& runtime, const float position[3], float size);
// A blue hit flash of half the size at a random angle, and "ef014".
void SpawnSmallHitBurst(runtime_t& runtime, const float position[3], float size);
// A blue 0.3 s rotating hit, "ef810" and "ef061".
void SpawnRotateHitBlue(runtime_t& runtime, const float position[3], float size);

// A fire vortex of scale 6, five maple falls stacked 1.2 apart from 0.6 s
// on, 0.15 s apart, and 100 leaves spiralling in from a ring of 18 to a
// point 12 above the position, leaf i 0.005 i s late, white and red in
// turn.
void SpawnMapleVortex(runtime_t& runtime, const float position[3]);

// Ten sparks on a ring of `radius` round the position, of `sparkSize`,
// turning from translucent blue to transparent white over 1 s.
void SpawnSparkleRingWhite(runtime_t& runtime, const float position[3], float radius,
                           float sparkSize);

// A blue streak sweeping across the position at `angle` degrees (below 0
// brought up by 360, then mirrored to 360 - angle for a negative mirror),
// 5 (size + length) long each way, after a ring; 0.1 s later a flash, hit
// sparks and "ef908", "ef703". Everything `delay` seconds late.
void SpawnStreakSlash(runtime_t& runtime, const float position[3], float size, float angle,
                      float mirror, float length, double delay);

// Rings, a concentrate, a spark fountain, 32 motes and three lines of
// light growing across the position (vertical with `vertical`), and five
// sounds; `large` doubles the rings, motes and lines (each pair at one
// delay) and lengthens the lines.
void SpawnStreakLineBurst(runtime_t& runtime, const float position[3], float size, bool large,
                          bool vertical);
// The burst, small and horizontal; size 0 counts 7.
void SpawnStreakLineHit(runtime_t& runtime, const float position[3], float size);
// Rings, a white concentrate and two rings of sparks with the large
// horizontal burst; size 0 counts 7.
void SpawnStreakLineBlast(runtime_t& runtime, const float position[3], float size);

// Blue and white rings, two concentrates and 16 blue streaks flying out,
// `delay` seconds late.
void SpawnBlueStreakBurst(runtime_t& runtime, const float position[3], float size, double delay);
// Eight blue streak bursts 0.1 s apart and "ef026" at 95 %; with `bell`
// also "ef300".
void SpawnBlueStreakBarrage(runtime_t& runtime, const float position[3], float size, bool bell);

// An orange knife strike over a 3 x 3 square of flame columns (row j
// starting 0.2 + 0.02 j s late), a rotating hit 0.2 s late and four
// sounds 0.2 s late.
void SpawnFlameKnifeStrike(runtime_t& runtime, const float position[3], float size);

// The tiger beams' colours by kind: rows for 1, 4, 5 and 7, the green row
// for every other value. The muzzle shine is RGB (alpha 0).
struct byako_colours_t {
    std::uint32_t beam;
    std::uint32_t head;
    std::uint32_t spark;  // its alpha is replaced by a random one
    std::uint32_t muzzleSpark;
    std::uint32_t muzzleShine;
    std::uint32_t muzzleShineEnd;
};
const byako_colours_t& ByakoColours(std::int32_t colourKind);

// Muzzle sparks and shines at the origin three times 0.07 s apart, two
// tiger beams of size 1.2, "ef044", "ef082", "ef933", and the elemental
// explosion of the kind at the target `flightTime` seconds late.
//
// Mended: a flight time that is not finite counts 0 (a NaN made NaN start
// times that never end).
void SpawnByakoStrike(runtime_t& runtime, const float origin[3], const float target[3], float size,
                      std::int32_t colourKind, double flightTime);

// Twelve orange blasts on a cross of step 5 round the point, four at once,
// four 0.1 s and four 0.2 s late, then "ef044", "sb001", "sb022", "ef703".
void SpawnSpreadingBlast(runtime_t& runtime, const float position[3], float size);

// The glow colour of an element: rows for 1, 4, 5 and 7, green otherwise.
std::uint32_t ElementGlowColour(std::int32_t element);

// Two "circle_11" glows 0.08 s apart and a white "circle_04" glow `delay`
// seconds late, and an explosion of the element (passed on as it is) with
// its sounds and a full flash, started `delay` seconds late.
void SpawnElementExplosion(runtime_t& runtime, const float position[3], std::int32_t element,
                           float size, double delay);

}  // namespace tavrin::effect
