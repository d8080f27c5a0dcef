#pragma once

// Blows:
//
//   efEffect::CTwinkleBom   two explosions, then sparks from 0.6 of its
//                           lifetime, alive until 0.9 of it
//   efEffect::CUpperHitEx   a blow throwing its target up (or down): a
//                           ground ring, smoke, a fountain of sparks, then a
//                           climbing column of twinkle bursts and streaks
//   efEffect::CUpperHitEx2  the larger form, always with smoke, straight up
//   efEffect::CRotateHit    two cones spinning opposite ways about a point
//                           while wind rings spin up around it
//   efEffect::CWaveImpact   a short series of flat rings at a point
//   efEffect::CHitThrust2   a piercing blow along a direction: cones out of
//                           the point, a wider cone repeated, flat rings
//   efEffect::CFlareBurst   an invisible marker holding one billboard for
//                           its life, for the hit's screen rectangle
//
// and the builders that compose them with slash streaks, debris, smoke
// lines, flame columns and dash cones. Each effect takes update group 2
// inside the runtime's spawn scope and 1 outside it, draw mask 1, draws
// nothing itself (category 16) and registers itself as it is constructed;
// the registry deletes it when its update reports the end. Cones and rings
// are procedural models (CEffectModel) registered by themselves; a cone
// whose cylinder cannot be built is deleted at once. Random values come
// from the runtime's presentation state in the order each function lists.
//
//   SpawnRotateHit(runtime, position);
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "device/effect_request.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;
class CPrimitive;

namespace efEffect {

class CTwinkleBom final : public CEffect {
public:
    CTwinkleBom(runtime_t& runtime, const float centre[3], std::uint32_t colour, float spread,
                double lifetime, float size);

    // The first update makes two "explo_00" explosions; from 0.6 of the
    // lifetime 20 "ball_02" sparks every 0.15 of it (none for lifetime 0);
    // alive while the time is below 0.9 of the lifetime.
    bool Update(double dt) override;

    double lifetime;
    float centre[3];
    float size;
    std::uint32_t colour;
    float spread;
    std::uint8_t started = 0;
};

class CUpperHitEx final : public CEffect {
public:
    // The ground ring, with `smoke` a CSmoke, 24 sparks and five sounds;
    // `variant` 1 orange-red, 0 violet; `facing` a signed factor that
    // leans the column and the streaks.
    CUpperHitEx(runtime_t& runtime, const float position[3], std::uint8_t smoke,
                std::uint8_t variant, float facing, float size);

    // A twinkle burst every 0.05 s at u' = 2 ((t - dt) + 0.05 c), c the
    // bursts made: the update ends (false) after the burst whose u' reaches
    // 1. Streaks every 0.01 s while t - dt is below 0.25 s.
    bool Update(double dt) override;

    float position[3];
    float facing;
    float size;
    std::int32_t bursts = 0;
    std::uint8_t smoke;
    std::uint8_t variant;
};

class CUpperHitEx2 final : public CEffect {
public:
    // `variant` 1 blue, 0 orange.
    CUpperHitEx2(runtime_t& runtime, const float position[3], std::uint8_t variant, float size);

    // As CUpperHitEx's, the column straight up by 3 s u'.
    bool Update(double dt) override;

    float position[3];
    float size;
    std::int32_t bursts = 0;
    std::uint8_t variant;
};

class CRotateHit final : public CEffect {
public:
    // Two 0.6 s cones turning ±0.9424779 rad/s about the point; the time
    // may be set negative as a start delay.
    CRotateHit(runtime_t& runtime, const float position[3], std::uint32_t colour, double lifetime,
               float size);

    // A wind ring every 0.025 s one unit above the point; alive while the
    // lifetime exceeds the time.
    bool Update(double dt) override;

    float position[3];
    float size;
    std::uint32_t colour;
    double lifetime;
};

class CWaveImpact final : public CEffect {
public:
    // The base alone: category 16, update mask 1, draw mask 1, registered
    // as by mode 5; InitWaveImpactRing fills the rings.
    explicit CWaveImpact(runtime_t& runtime);
    ~CWaveImpact() override;

    // With a period, a flat ring every period; false in the update whose
    // ring brings the rings made to the ring count. Without one it lives
    // on.
    bool Update(double dt) override;

    CResourceHolder resources;  // empty
    double ringLifetime = 0.0;
    double period = 0.0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    std::uint32_t inner = 0;
    std::uint32_t outer = 0;
    std::int32_t ringCount = 0;
    std::int32_t ringsMade = 0;
};

class CHitThrust2 final : public CEffect {
public:
    // Preloads "ball_02", "explo_00", "circle_11", "effect06" and
    // "effect09", plays "ef704" and "ef933". `direction` is used as
    // passed (its length scales the offsets along it); a zero direction
    // leaves the cones upright.
    CHitThrust2(runtime_t& runtime, const float point[3], const float direction[3],
                std::uint8_t blue, float size);
    ~CHitThrust2() override;

    // Two cones in the update passing 0.005 s; a wide cone every 0.045 s;
    // while fewer than four rings were made (tested before the frame's
    // first), a flat tube and a "circle_11" ring every 0.035 s. False at
    // 0.35 s, or at once when a cone's cylinder cannot be built.
    bool Update(double dt) override;

    CResourceHolder resources;
    float point[3];
    float direction[3];
    float size;
    std::int32_t rings = 0;
    std::uint8_t blue;
};

// Draws nothing: its one owned billboard (never registered, untextured,
// category 5) gives the effect its life and its screen rectangle.
class CFlareBurst final : public CEffect {
public:
    // The billboard: half size (1.4 s, 1.2 s), pivot (-0.6 facing, 0),
    // white, living `lifetime` from `startTime` (negative: later).
    CFlareBurst(runtime_t& runtime, const float position[3], double lifetime, double startTime,
                float facing, float size);
    ~CFlareBurst() override;

    // The holder-driven update: the billboard ages by the masked dt; the
    // effect lives while it does.
    bool Update(double dt) override;
    // The billboard's rectangle.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    std::unique_ptr<CBillboard> holder;
};

}  // namespace efEffect

// The wave's rings: lifetime, period, point, radius, inner and outer
// colours and count; none made yet.
void InitWaveImpactRing(efEffect::CWaveImpact& wave, double ringLifetime, double period,
                        const float position[3], float radius, std::uint32_t inner,
                        std::uint32_t outer, std::int32_t ringCount);

// A "wind_00" primitive (category 5, depth-tested) of half size h0 growing
// to h1 along CurvePow2, fading in over 0.3 and out from 0.7: along `axis`
// when given, else lying flat facing up. Null when it does not register.
CPrimitive* SpawnWindRing(runtime_t& runtime, float rotation, std::uint32_t colour,
                          const float* axis, double lifetime, const float position[3], float h0,
                          float h1);

// A flame column: a "ball_05" flame of half width 2 w narrowing while it
// grows h tall, a "circle_02" ring living 1.2 L, eight falling "ball_02"
// embers and a "circle_04" ring living 1.1 L; orange for colour flag 0,
// red otherwise. Every piece takes the depth flag and starts at `startAge`
// (negative: later).
void SpawnFlameColumn(runtime_t& runtime, const float position[3], std::uint8_t depth, float width,
                      float height, std::uint8_t red, double lifetime, double startAge);

// "ef073", "ef810" and a 0.3 s CRotateHit of size 9 (0xC8C83232).
efEffect::CRotateHit* SpawnRotateHit(runtime_t& runtime, const float position[3]);
// Sixteen flame columns round the eight neighbours 5 units away, twice,
// 0.02 s apart; four sounds; a 0.3 s CRotateHit of size 12, orange with
// the flag, blue without. Returns it.
efEffect::CRotateHit* SpawnRotateHitBurst(runtime_t& runtime, const float position[3],
                                          std::uint8_t flag);
// Two cones shooting from 7.5 to 30 units along the normalised direction,
// 0.1 s apart, `delay` seconds late, and "ef044" after the delay.
void SpawnDashCones(runtime_t& runtime, const float point[3], const float direction[3],
                    double delay);
// Three sounds, four cones from the point 18 units along (cos a, 0, sin a)
// 0.08 s apart, "ef044" and a 0.3 s CRotateHit of size 12. Returns it.
efEffect::CRotateHit* SpawnRotateDash(runtime_t& runtime, const float position[3], float angle);

// 24 white streaks at the request's position, "ef061" and "sb006".
void SpawnPoisonStreaks(runtime_t& runtime, const EffectRequest& request);
// Twelve "ice_01" shards, two sounds, the poison streaks and a blue
// CHitThrust2 of half the scale along (angle, 0, 0). Returns it.
efEffect::CHitThrust2* SpawnIceThrust(runtime_t& runtime, const EffectRequest& request);

// The larger upper hit's fountain: 24 "ball_02" sparks of the colour's RGB
// from the ground disc of radius `size`, thrown up and out under gravity.
void SpawnUpperHitSparks(runtime_t& runtime, const float position[3], std::uint32_t colour,
                         float size);

// The builders of the upper hits' family; each reads the request's
// position, angle, scale and first parameter; all but the wide slash
// burst (rings and streaks only) hand back their main effect, registered
// (the effect factory returns it for its numbers; the other callers ignore
// it): the smoke of the slash and debris bursts, the first smoke cloud of
// the smoke line, the volt of the twinkle line.
//
// Two flat rings, smoke and twelve white streaks leaning by 25 degrees
// times the angle.
CEffect* SpawnUpperSlashBurst(runtime_t& runtime, const EffectRequest& request);
// The same without the smoke, leaning by 115 degrees times the angle.
void SpawnUpperSlashBurstWide(runtime_t& runtime, const EffectRequest& request);
// A flare, eight side bolts and three vertical bolts up to p1 ("thunder_04"
// runs, p2 seconds late), two sounds, then SpawnUpperSlashBurst (whose
// smoke it hands back).
CEffect* SpawnUpperLightningBurst(runtime_t& runtime, const EffectRequest& request);
// Twelve "stone_01" shards thrown up, smoke and three sounds.
CEffect* SpawnDebrisBurst(runtime_t& runtime, const EffectRequest& request);
// Four smoke clouds along the angle over 0.4 p1 and twelve white streaks.
CEffect* SpawnThrustSmokeLine(runtime_t& runtime, const EffectRequest& request);
// The smoke line, a flare, two pairs of facing rings, trunc(p1 / 3) twinkle
// bursts along the angle 0.04 s apart (held to 1000) and a lightning volt
// p1 long along the angle, starting at the request's time.
CEffect* SpawnUpperTwinkleLine(runtime_t& runtime, const EffectRequest& request);

}  // namespace tavrin::effect
