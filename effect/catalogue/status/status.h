#pragma once

// Marks of a unit or a place:
//
//   efEffect::CBatStatus    an ailment: smoke sinking onto the unit for
//                           0.7 s, then rising "bubble_00" sprites; 1.2 s
//   efEffect::CMagicSquare  an "s_ring0" circle under a point, a new one
//                           every 0.1 s, until its lifetime or until stopped
//   efEffect::CSkill        a skill in use: streaks rising around the unit
//                           and four growing cylinder rings
//
// and the builders that combine the cloud with smoke rings and sparkles.
// Each effect draws nothing itself (category 16), takes update group 2
// inside the runtime's spawn scope and 1 outside it, and registers itself
// as it is constructed; the registry deletes it when its update reports
// the end. Emission follows EmissionCount (emission.h); random values come
// from the runtime's presentation state in the order each update lists.
//
//   auto* square = new efEffect::CMagicSquare(runtime, position, 3.0f,
//                                             0x506464C8u, 1.0f, 1.0);
//   square->SetParam3(1);  // runs past its lifetime until SetParam3(0)
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

// Smoke trios (SpawnSmokePuffTrio) 3 to 5 units above the unit sinking onto
// it, one every 0.04 s while the time is below 0.7 s; afterwards "bubble_00"
// sprites in `bubbleCategory` rising around it; ends at 1.2 s. Holds
// "smoke_00" and plays "ef072" and "ef098".
class CBatStatus final : public CEffect {
public:
    CBatStatus(runtime_t& runtime, const float position[3], std::uint32_t smokeColour,
               std::uint32_t bubbleColour, std::int32_t bubbleCategory);
    ~CBatStatus() override;

    // False once the time reaches 1.2 s.
    bool Update(double dt) override;

    static constexpr double kSmokeEnd = 0.7;
    static constexpr double kEnd = 1.2;

    CResourceHolder resources;  // "smoke_00"
    float position[3];
    std::uint32_t smokeColour;
    std::uint32_t bubbleColour;
    std::int32_t bubbleCategory;
};

// An "s_ring0" primitive lying flat 0.3 above the position every 0.1 s,
// each at angle time × spin turning a further 0.2 × spin over its 0.5 s.
class CMagicSquare final : public CEffect {
public:
    CMagicSquare(runtime_t& runtime, const float position[3], float size, std::uint32_t colour,
                 float spin, double lifetime);

    // Later rings appear at the new position.
    void SetPosition(const float position[3]) override;
    // 0: the square ends at its lifetime (at its next update when that has
    // passed); any other value: it runs until a SetParam3(0).
    void SetParam3(std::uint32_t value) override;
    // False when it ends at its lifetime and the time has reached it.
    bool Update(double dt) override;

    std::uint8_t endAtLife = 1;
    double lifetime;
    float position[3];
    float size;
    std::uint32_t colour;
    float spin;  // radians per second
};

// Streaks ("effect06" primitives) rising and spreading around the unit,
// one every 0.02 / rate s, and a "circle_18" ring with an "effect09"
// cylinder every 0.1 / rate s; ends with the fourth ring (0.4 / rate s) or
// at the first update after SetParam3(0).
class CSkill final : public CEffect {
public:
    CSkill(runtime_t& runtime, const float position[3], float size, float height,
           std::uint32_t colour, double rate);
    ~CSkill() override;

    // Later pieces appear at the new position.
    void SetPosition(const float position[3]) override;
    // As CMagicSquare's: 0 stops the aura at its next update, any other
    // value lets it run on.
    void SetParam3(std::uint32_t value) override;
    // False when stopped, after the fourth ring, or (mended) for a rate
    // that is not above 0.
    bool Update(double dt) override;

    std::uint8_t stopped = 0;
    CResourceHolder resources;  // empty
    float position[3];
    float size;    // radius scale of the aura
    float height;  // of the cylinder rings at their start
    std::uint32_t rings = 0;
    std::uint32_t colour;  // its RGB is used
    double rate;           // divides every period and lifetime
};

}  // namespace efEffect

// The size of the status clouds' sparkles: 0.6 × size, or 0.6 × 3 for a
// size of 0.
float StatusSparkleSize(float size);

// When height > 0 a quick smoke ring (CSmoke: height above the position,
// spread `height`, radius 0 to `size`, period 0.012 s, started at 0.2 s);
// then the cloud, which is returned.
efEffect::CBatStatus* SpawnStatusCloud(runtime_t& runtime, const float position[3],
                                       std::uint32_t smokeColour, float height, float size,
                                       std::uint32_t bubbleColour, std::int32_t bubbleCategory);
// Three sparkles of the bubble colour 0.3 s apart (category 5), then
// SpawnStatusCloud with the same arguments; its cloud.
efEffect::CBatStatus* SpawnStatusCloudSparkle(runtime_t& runtime, const float position[3],
                                              std::uint32_t smokeColour, float height, float size,
                                              std::uint32_t bubbleColour,
                                              std::int32_t bubbleCategory);
// The dark cloud: black smoke, black bubbles in category 2.
efEffect::CBatStatus* SpawnStatusCloudDark(runtime_t& runtime, const float position[3], float size);
// The yellow cloud.
efEffect::CBatStatus* SpawnStatusCloudYellow(runtime_t& runtime, const float position[3],
                                             float size);
// Black and white sparkles and five clouds (green, pink, orange, white,
// red) with their smoke rings, and a last black smoke ring: that ring, or,
// for a size of 0, the last cloud.
CEffect* SpawnStatusCloudRainbow(runtime_t& runtime, const float position[3], float size);

}  // namespace tavrin::effect
