#pragma once

// Sword spirals and bursts, knife skill hits and the web trap:
//
//   efEffect::CSwordSkill05  a double spiral of flame smoke winding twice
//                            round its point while it moves out from half
//                            its radius to the whole, for one second
//   efEffect::CKnifeSkill04  the one-step burst of rings, spark sprays and
//                            sparks that follows the knife's wind blade
//   efEffect::CSetTrap       the marker of a set web trap: a dark disc, a web
//                            and a ring that it owns, steps and draws itself;
//                            it stays until its owner sets its alpha to 0,
//                            then fades out over 0.5 s and ends
//
// and the spawns that compose them with glows, whirls, bolts, streaks and
// sounds. CSwordSkill05 and CKnifeSkill04 draw nothing themselves (category
// 16); CSetTrap draws in category 5. Each takes update group 2 inside the
// runtime's spawn scope and 1 outside it, draw mask 1, and registers itself
// as it is constructed; the registry deletes it when its update reports the
// end. The spawns keep nothing. Random values come from the runtime's
// presentation state in the order each function lists. A piece that its
// manager refuses is skipped, nothing is set on it, and the rest is still
// made.
//
//   SpawnSwordSkill05(runtime, position, 10.0f);
//   auto* trap = new efEffect::CSetTrap(runtime, position, 8.0f);
//   ...
//   trap->SetAlpha(0);  // the trap is gone: fade out and end
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/runtime/effect.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

class runtime_t;
class CPrimitive;

namespace efEffect {

class CSwordSkill05 final : public CEffect {
public:
    // Category 16, time 0; radius `size`, puffs of 0.2 size, two turns over
    // one second.
    CSwordSkill05(runtime_t& runtime, const float position[3], float size);

    // A pair of flame smoke puffs per 0.005 s, at P + O and P - O with O on
    // the spiral at the fraction puff count × 0.005 / duration: the pairs
    // of a long step are spread along the spiral by their count, not by
    // time. Alive while the time is below the duration.
    bool Update(double dt) override;

    double duration = 1.0;
    float position[3];
    float radius;
    float puffSize;
    float turns = 2.0f;
    std::int32_t puffCount = 0;
};

class CKnifeSkill04 final : public CEffect {
public:
    // Category 16, time -0.15: it waits 0.15 s.
    CKnifeSkill04(runtime_t& runtime, const float position[3], float size);

    // Makes the whole burst at its point on its first update and ends.
    bool Update(double dt) override;

    double duration = 1.0;  // kept, not read
    float position[3];
    float size;
};

class CSetTrap final : public CEffect {
public:
    // Category 5, time 0. Makes the three owned primitives (never
    // registered: a "circle_02" disc in category 6 growing to size, a web
    // to 0.8 size and a ring to 1.2 size, each in 0.3 s), the two flashes
    // of web and ring shown from 1.0 s to 2.0 s, and plays "ef109b",
    // "ef075" and, 1.0 s later, "ef107".
    CSetTrap(runtime_t& runtime, const float position[3], float size);
    // Deletes the owned primitives.
    ~CSetTrap() override;

    // SetAlpha(0) starts the fade-out (0.5 s; a second 0 keeps the time
    // already faded); any other value does nothing.
    void SetParam3(std::uint32_t value) override;
    // While its update group is paused nothing fades or ages. During the
    // fade every owned primitive's colour takes the alpha trunc(A × (1 -
    // elapsed / 0.5)) of its own colour; the owned primitives age and step
    // their tracks for as long as the marker lives, past their 2.0 s. False
    // once the fade has run its time.
    bool Update(double dt) override;
    // The identity world transform, then each owned primitive: the disc
    // under the blend ZERO / INVSRCCOLOR (a blend state that cannot be read
    // is left as it is), the others as they are. Returns true.
    bool Draw() override;

    std::vector<std::unique_ptr<CPrimitive>> primitives;
    double fadeDuration = 0.0;  // 0: no fade running
    double fadeElapsed = 0.0;
    std::uint32_t darkColour = 0x64FFFFFFu;
    std::uint32_t webColour = 0xC86464C8u;
};

}  // namespace efEffect

// The pivot of a billboard moving on an arc: with c = curve(age / life),
// the angle b = base x + (base y - base x) c and the radius r = P x + (P y
// - P x) c, the pivot is (r sin b, -r cos b), so the quad's centre circles
// its position at r times its size. Always true.
bool TrackAnchorArc(float* out, const float* base, double age, double life,
                    const track_argument_t& argument, const float* first, const float* second);

// Glows, an orange whirl of 1.3 s, the spiral, six ground rings 0.2 s apart
// and sounds.
void SpawnSwordSkill05(runtime_t& runtime, const float position[3], float size);
// Glows, a blue whirl, a thunder ball and thirty running bolts to random
// points 2 size away, each up to 0.8 s late; sounds. A size of 0 makes
// bolts of no width or length, which draw nothing.
void SpawnThunderSwordBurst(runtime_t& runtime, const float position[3], float size);
// Glows, an orange whirl blow, forty rising spark streaks starting between
// size / 2 and size from the point, forty flame tongues between 0.7 and
// 1.4 size; sounds.
void SpawnRotateBlowBurst(runtime_t& runtime, const float position[3], float size);
// Stone fragments thrown forward along (sin angle, 0, cos angle) and fanned
// out round the point, glows across that direction, spark streaks, a
// thrust hit and sounds.
void SpawnStoneBreak(runtime_t& runtime, const float position[3], float size, float angle);

// A blue wind blade sweeping once round the point in 0.3 s and, 0.15 s
// later, the knife burst 0.8 size ahead along (sin angle, 0, cos angle).
void SpawnKnifeSkill04(runtime_t& runtime, const float position[3], float size, float angle);
// `count` knife hits on the point `interval` seconds apart, slashing at
// π/4, 3π/4, ... (a count of 0 or less makes 2, an interval of 0 or less
// 0.2 s).
void SpawnKnifeSkillCombo(runtime_t& runtime, const float position[3], std::int32_t count,
                          float size, double interval);
// `count` knife hits `interval` seconds apart at random points on a
// horizontal circle of 1.4 size, 0.7 size above the point, slashing in
// random directions; flashes of `colour`, streaks of its alpha × 3 / 4
// (floored), with spark sprays when `sparks`. Nothing for a count of 0 or
// less.
void SpawnKnifeFlurry(runtime_t& runtime, const float position[3], std::int32_t count, float size,
                      bool sparks, std::uint32_t colour, double interval);
// The flurry in blue without sparks: 16 hits 0.03 s apart; the given count
// and interval (6 and 0.06 s, 16 and 0.03 s when 0 or less).
void SpawnKnifeFlurryDefault(runtime_t& runtime, const float position[3], float size);
void SpawnKnifeFlurrySlow(runtime_t& runtime, const float position[3], std::int32_t count,
                          float size, double interval);
void SpawnKnifeFlurryFast(runtime_t& runtime, const float position[3], std::int32_t count,
                          float size, double interval);

// The web springing: a web and a ring on the floor, six webs growing out of
// the point 0.1 s apart, and sounds.
void SpawnSpiderWeb(runtime_t& runtime, const float position[3], float size);
// Blue wind puffs, one per whole 0.1 s of `duration`, 0.1 s apart, and
// twenty blue sparks thrown up under gravity.
void SpawnWindSparkBurst(runtime_t& runtime, const float position[3], float size, double duration);

}  // namespace tavrin::effect
