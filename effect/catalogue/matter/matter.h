#pragma once

// Solid and burning matter:
//
//   efEffect::CGlaciation   25 ice spikes raised in every direction from a
//                           point over a quarter of a second, with glows,
//                           cross flashes and wind puffs
//   efEffect::CIce          a wall of ice spikes raised row by row along a
//                           direction, six rows of three lanes
//   efEffect::CCatasStone   a loaded stone model spinning about the
//                           vertical axis while it drops or rises
//   efEffect::CSpFire       a fire spark flying onto its target with a
//                           smoke trail
//   efEffect::CSpecialFire  a rain of fire sparks, then eruptions and
//                           explosion sheets around the centre
//
// Beside them the single ice spike, the cluster, the falling ice rain and
// the ice balls, which only spawn. Every ice spike is an "ice_00" crystal
// model that grows out along its axis over the first 15 % of its life and
// shatters at its end (ShatterIceSpike). Random values come from the
// runtime's presentation state in the order each function lists.
//
//   SpawnIceCluster(runtime, position, 5, 2.0f, 0);
//   new efEffect::CGlaciation(runtime, centre, 1.0f, 1.3, 0.0);  // registered
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/effect_request.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_field_model.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;
class CEffectModel;

namespace efEffect {

// Category 5, registered (mode 1) as it is constructed.
class CGlaciation final : public CEffect {
public:
    // Scale below 1: the invisible billboard grows from nothing to 12 scale
    // over the first 15 % of the duration, its pivot at its bottom; from 1
    // on it is 100 × 100 from the start. Makes the runtime's direction
    // table when it has none; holds "ice_00", "cross_00" and "wind_00";
    // "ef376", "ef051"; time = -delay.
    CGlaciation(runtime_t& runtime, const float centre[3], float scale, double duration,
                double delay);
    ~CGlaciation() override;

    // Wind puffs every 0.1 s while the step starts before 0.6 s; a spike
    // with two glows and a cross flash every 0.01 s until 25; four sounds
    // when the time reaches the duration. False from duration + 1.9 on.
    bool Update(double dt) override;
    // The billboard's rectangle while time < duration.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    std::unique_ptr<CBillboard> billboard;
    CResourceHolder resources;
    double duration;
    float centre[3];
    float scale;
    std::int32_t made = 0;  // spikes
};

// Category 16, registered (mode 1) as it is constructed.
class CIce final : public CEffect {
public:
    // Holds "ice_00", "cross_00" and "wind_00"; "ef376", "ef051". The side
    // is the direction turned by +90 degrees about y.
    CIce(runtime_t& runtime, const float origin[3], const float direction[3], float scale,
         float spacing);
    ~CIce() override;

    // A row every 0.01 s until six: three lanes (0, +spacing, -spacing to
    // the side) r × spacing along the direction, each four spikes, glows,
    // puffs and a cross flash. False in the first update after the sixth
    // row from 0.8 s on, after "ef095", "ef376" and by scale "ef806" (0.5)
    // and "ef803" (0.7).
    bool Update(double dt) override;

    CResourceHolder resources;
    float origin[3];
    float direction[3];
    float side[3];
    float scale;
    float spacing;
    std::int32_t rows = 0;
    std::int32_t spikes = 0;  // the leaning spikes made: the table's index

private:
    void make_row();
};

// Category 16, registered (mode 1) as it is constructed.
class CCatasStone final : public CEffect {
public:
    // Loads `model` of file kind 20 unshared (every stone its own); draws
    // the start angle; a loaded model is placed at the position at scale 0.
    CCatasStone(runtime_t& runtime, double lifetime, const char16_t* model, const float scale[3],
                const float position[3], float drop, float spin);
    ~CCatasStone() override;

    // a = time / lifetime (single precision); false without a model, from
    // a = 1 on, or for a lifetime that is not above 0. Else the model stands
    // at start + (0, drop a², 0), turned by a × spin + start angle about y,
    // scaled by the scale.
    bool Update(double dt) override;

    EffectFieldModel model;
    double lifetime;
    float start[3];
    float position[3];
    float scale[3];
    float drop;
    float start_angle;
    float angle;
    float spin;
};

// Category 16, registered (mode 1): the shared update of flying fire (the
// private head moving onto the target, smoke every 0.025 s). The head and
// its "smoke" trail are 0xC8C85032.
class CSpFire final : public CFlyingFire {
public:
    // Target = position with z - 1; the head starts `distance` from it
    // along (sin angle, cos angle, 0) and reaches it at the lifetime.
    // "ef064", "ef063".
    CSpFire(runtime_t& runtime, double lifetime, float distance, const float position[3],
            float size, float angle);
};

// Category 16, registered (mode 1) as it is constructed.
class CSpecialFire final : public CEffect {
public:
    // The invisible billboard (100 × 100, 1 s, category 5); holds
    // "explo_16"; "ef147", "ef148".
    CSpecialFire(runtime_t& runtime, const float centre[3], float size, float angle);
    // Deletes the billboard, starts a field fade back (1 s to 1.0) and
    // releases the holder.
    ~CSpecialFire() override;

    // Fire sparks every 0.015 s while time < 1.6; an eruption and two
    // explosion sheets every 0.05 s while 0.8 <= time < 2.0; "ef077b" as
    // the time passes 2.0. False from 3.2 s on, or without the billboard.
    bool Update(double dt) override;
    // The billboard's rectangle when there is one.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    std::unique_ptr<CBillboard> billboard;
    CResourceHolder resources;
    float centre[3];
    float size;
    float angle;  // where the sparks fly in from
    std::int32_t bursts = 0;
};

}  // namespace efEffect

// sqrt(t / 0.15) below 0.15, then 1.
float CurveRoot2ThreeTwentieths(double t);
// (2t)² below 0.5, then 1.
float CurvePow2Half(double t);

// The glaciations' direction table of the runtime: (0, 1, 0) and 24
// RandomDirection vectors, made by the first glaciation. Empty before.
const std::vector<std::array<float, 3>>& GlaciationDirections(runtime_t& runtime);
// Forgets the table: the next glaciation makes a new one.
void ResetGlaciationDirections(runtime_t& runtime);

// One ice spike at P growing along A to (S, L, S) over 15 % of its life T,
// its shatter strength 17 G: the model, or null when its mesh could not be
// built. Registered.
CEffectModel* MakeIceSpike(runtime_t& runtime, const float position[3], const float axis[3],
                           float width, float length, double lifetime, float glow);

// The end hook of every ice spike: the mesh shatters into fragments (power
// 13, 1 s) and, for a strength (the hook's word) above 0, two cross streaks
// fly out in random directions. False: the model ends.
bool ShatterIceSpike(CEffectModel& model);

// A glaciation at the request's position (z - 1) of the request's scale,
// 1.3 s, no delay.
efEffect::CGlaciation* SpawnGlaciation(runtime_t& runtime, const EffectRequest& request);
// A wall along (sin angle, 0, cos angle).
efEffect::CIce* SpawnIce(runtime_t& runtime, const float origin[3], float angle, float scale,
                         float spacing);
// One spike leaning by `lean` from up, 0.8 s, with puffs, glows, a cross
// flash and four sounds: the spike's model (or null).
CEffectModel* SpawnIceSpike(runtime_t& runtime, const float position[3], const float lean[3],
                            float scale);
// Up to nine spikes from the cluster table (a count held to 0..9), 0.01 s
// shorter each; "ef806" too when loud >= 1.
void SpawnIceCluster(runtime_t& runtime, const float position[3], std::int32_t count, float size,
                     std::int32_t loud);
// Five spikes falling from the sky onto the ground about the position,
// each landing at half its life with puffs, glows and a cross flash;
// "ef806" too when loud >= 1.
void SpawnIceRain(runtime_t& runtime, const float position[3], float size, std::int32_t loud);
// Two ice balls with glows and cross flashes 0.1 s late.
void SpawnIceBall(runtime_t& runtime, const float position[3], float size);

// A special fire at the camera's look-at point 6 lower (the origin without
// a device), z the request's z - 1, size the scale / 10, angle -0.471239.
efEffect::CSpecialFire* SpawnSpecialFire(runtime_t& runtime, const EffectRequest& request);

}  // namespace tavrin::effect
