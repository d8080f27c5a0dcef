#pragma once

// The ice bomb and its crushing ice crystals:
//
//   efEffect::CDizevuBomb      three rings closing in on the point, a
//                              second ring pulsing, then 32 burning
//                              fragments and seven ice crystals bursting
//                              out of the ground one after another
//   efEffect::CDizevuBombFire  a burning fragment trailing embers
//   efEffect::CCrushIce  one ice crystal shooting out of the ground along
//                        its tilt, with wind puffs, glitter and a cross
//                        flash; it shatters at the end of its life
//
// Each draws nothing itself (category 16), takes update group 2 inside the
// runtime's spawn scope and 1 outside it, draw mask 1, and registers itself
// as it is constructed. Random values come from the runtime's presentation
// state in the order each function lists. A piece its manager refuses is
// skipped.
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

class CDizevuBomb final : public CEffect {
public:
    // Three "s_ring0" rings from 6 r out at π/3, -π/3 and π sliding into
    // the point within the first fifth of the lifetime L, turning blue
    // between 0.2 and 0.5 of it.
    CDizevuBomb(runtime_t& runtime, const float position[3], float size, double lifetime);

    // At 0.2 L the pulsing ring; at 0.3 L the fragments, the crystals of
    // the bomb's table (each started its delay × L late, all ending L after
    // that step), "ef063", "ef064" and "ef077", and false.
    bool Update(double dt) override;

    double lifetime;
    float position[3];
    float size;
};

// Registered by the bomb, which fills its fields.
class CDizevuBombFire final : public CEffect {
public:
    explicit CDizevuBombFire(runtime_t& runtime);

    // An ember per 0.05 s boundary the step passes while the step began
    // within the lifetime; false from the lifetime on.
    bool Update(double dt) override;

    double lifetime = 0.0;
    double secondDuration = 0.0;  // kept, never read
    float position[3] = {0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    std::uint32_t emberColour = 0;
};

class CCrushIce final : public CEffect {
public:
    // Holds "ice_00", "cross_00" and "wind_00" for its life. `tilt` is the
    // crystal's axis (a unit vector). A start delay is set on `time` by the
    // creator.
    CCrushIce(runtime_t& runtime, const float position[3], const float tilt[3], double lifetime,
              float size, bool last);

    // "ef376" and "ef051" at the 0.01 s mark. The crystal is built once, in
    // the first step that passes a 0.01 s boundary, living what remains of
    // the lifetime: the crystal model (shattering at its end), two rounds
    // of two wind puffs, and two rounds of three glitters and a cross flash
    // along the tilt. False once built and the lifetime is reached; the
    // last crystal then plays "ef095" and "ef376", with "ef806" from size
    // 0.6 and "ef803" from size 0.8.
    //
    // Mended: the crystals that were not the last never ended and stayed
    // registered, idle, until the registry was cleared; every crystal ends
    // at its lifetime, and only the last plays the closing sounds.
    bool Update(double dt) override;

    CResourceHolder textures;
    double lifetime;
    float position[3];
    float tilt[3];
    float size;
    std::int32_t built = 0;  // 1 once the crystal is built
    bool last;
};

}  // namespace efEffect
}  // namespace tavrin::effect
