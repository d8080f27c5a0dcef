#pragma once

// The crush: a rock pillar ("crush_break") rising out of the floor and
// breaking apart, with a flame-coloured ground ring, three widening flame
// cylinders and two bursts of falling debris. Other catalogue libraries
// build it (singly or in fields) through this header.
//
//   auto* crush = new efEffect::CCrush(runtime, foot, size);
//   LoadEffectMesh(runtime, crush->mesh, u"crush_break", u"crush_break");
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

class D3DObject;

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

// Draw category 0, update group 2 inside the runtime's spawn scope and 1
// outside it, draw mask 1, registered as it is constructed.
class CCrush final : public CEffect {
public:
    // Draws the yaw, then makes the "circle_18" ground ring and the three
    // flame cylinders one unit above `position`; sizes are (sx, sy, sz) and
    // sx also scales the ring, cylinders and debris. The mesh is left for
    // the creator to load. `unused` is accepted and ignored.
    CCrush(runtime_t& runtime, const float position[3], const float size[3],
           std::int32_t unused = 0);
    // Drops the mesh, then releases the resources.
    ~CCrush() override;

    // "ef073" and "ef060" at the 0.01 s mark (sound on); the break
    // animation's time grows by dt once the second burst is made. Alive
    // while a mesh is held, so a crush without a mesh ends at its first
    // update.
    bool Update(double dt) override;
    // From 2.45 s: drops the mesh, false. Otherwise places the rising mesh,
    // makes the first debris burst (24 pieces) once the time reaches 0.15 s
    // and the second (ring, 12 pieces, "ef060" and "ef061") once it reaches
    // 0.95 s, poses animation 0 and renders the mesh: at full alpha under
    // the device's states before 1.95 s, fading out over 0.5 s after it
    // under alpha blending with depth writes off. A burst happens once,
    // however long the step.
    //
    // Mended: a state whose value could not be read was set all the same
    // and never put back; such a state is now left untouched.
    bool Draw() override;

    // The rise: how long the mesh takes to come up (0.15 s).
    static constexpr double kRiseTime = 0.15;

    CResourceHolder resources;   // not filled; released with the effect
    double animationTime = 0.0;  // 0 until the second burst, then += dt
    double riseTime = kRiseTime;
    float position[3];
    float size[3];
    float yaw;
    float sinkDepth;  // -2 sy: how far below its place the mesh starts
    bool firstBurst = false;
    bool secondBurst = false;
    std::int32_t soundOn = 1;
    D3DObject* mesh = nullptr;  // one reference, or null
};

}  // namespace efEffect
}  // namespace tavrin::effect
