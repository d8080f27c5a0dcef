#pragma once

// Fire:
//
//   efEffect::CFireShoot       a shot flying straight or in an arc, trailing
//                              smoke, that may set two ground flames where
//                              it lands
//   efEffect::CFireBall        a ball thrown along a direction to the ground
//   efEffect::CRotateFireBall  a ball spiralling out from a point for 3 s
//   efEffect::CFireBreath2     a ball diving at a tilt to the ground
//   efEffect::CFireBreath      a stream of smoke puffs along a line
//   efEffect::CFireBurst       a ball that flies, explodes and throws eight
//                              fire trails
//   efEffect::CFlame           rising smoke puffs at a point
//   efEffect::CGroundFlame     a row of flame columns, one every 0.1 s
//   efEffect::CFire            a burning fire on the ground for 0.5 s
//   efEffect::CMoveFire        a fire travelling along a line, trailing
//                              smoke
//
// Flying fire is a private billboard (never registered, no texture) that
// the effect steps itself by its masked dt and deletes with itself; a
// registered "smoke" after-image billboard on the same path draws the
// visible trail, and the effect drops smoke puffs along the way every
// 0.025 s. Each effect takes update group 2 inside the runtime's spawn
// scope and 1 outside it, draw mask 1, and registers itself as it is
// constructed (a ground flame owned by a shot excepted); the registry
// deletes it when its update reports the end. Random values come from the
// runtime's presentation state in the order each function lists.
//
//   efEffect::CFireShoot* shot = SpawnFireShot(runtime, request, 0xC8643296u, 1, 1);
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

namespace efEffect {

// The ground flame: a column every 0.1 s along x from the request's
// position, |trunc p1| columns (held to 1000), each an invisible billboard
// growing from its foot, a CFlame, "ef064" and four wind puffs (a
// CUpper more when strong); ends 0.8 s after the start of the last.
class CGroundFlame final : public CEffect {
public:
    // `mode` 0 leaves it unregistered, for an owner that steps it.
    CGroundFlame(runtime_t& runtime, const EffectRequest& request, std::uint32_t colour,
                 std::uint8_t strong, std::int32_t mode = 1);
    ~CGroundFlame() override;

    // False once the time reaches (count - 1) × 0.1 + 0.8; at once for a
    // count of 0.
    bool Update(double dt) override;
    // Every live column's screen rectangle, unshrunk.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    double columnLife = 0.8;
    double interval = 0.1;
    CResourceHolder resources;  // empty
    float origin[3];
    float step;  // the request's angle, negated for a negative p1
    float scale;
    std::uint32_t colour;
    std::uint32_t made = 0;
    std::uint32_t count;
    std::uint8_t strong;
    std::vector<std::unique_ptr<CBillboard>> columns;  // null once ended
};

class CFireShoot final : public CEffect {
public:
    // lifetime 0 means 1 s, speed 0 means 20 units per second; direction
    // (d - 1) × π/2 in the x-y plane (1 along +x); arc > 0 lands the shot on
    // y = 0 over an apex `arc` above the midpoint.
    CFireShoot(runtime_t& runtime, const float position[3], float direction, float size,
               std::uint32_t colour, float speed, float lifetime, float arc,
               std::uint8_t groundFlames, double startTime);
    ~CFireShoot() override;

    // Steps the ground flames (deleting those that end) and, until the
    // lifetime, the head with its smoke; false once the lifetime has
    // passed (or the head ended) and no ground flame remains.
    bool Update(double dt) override;
    // The head's rectangle shrunk by 0.2 on each side until the lifetime,
    // then the started ground flames' rectangles.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    double lifetime;
    float start[3];  // the position with z - 1
    float end[3];
    float size;
    std::uint32_t colour;
    std::unique_ptr<CBillboard> head;
    std::vector<std::unique_ptr<CGroundFlame>> children;
};

// What the fire balls and the diving breath share: the private head, its
// path and the smoke it drops.
class CFlyingFire : public CEffect {
public:
    ~CFlyingFire() override;

    // The head advances by the masked dt; false once it ends; smoke puffs
    // (depth test off) at its position every 0.025 s.
    bool Update(double dt) override;
    // The head's rectangle shrunk by 0.2 on each side.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    double flight = 0.0;
    float start[3] = {0.0f, 0.0f, 0.0f};
    float end[3] = {0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    std::uint32_t colour = 0;
    std::unique_ptr<CBillboard> head;

protected:
    // Category 5, registered (mode 1).
    CFlyingFire(runtime_t& runtime, double startTime);
    // Of `category`, registered (mode 1).
    CFlyingFire(runtime_t& runtime, double startTime, std::int32_t category);
};

// Thrown from the position (z - 1) along (dirX, dirY) at 20 units per
// second until y = 0; plays "ef064", "ef063".
class CFireBall final : public CFlyingFire {
public:
    CFireBall(runtime_t& runtime, const float position[3], float dirX, float size,
              std::uint32_t colour, float dirY, double startTime);
};

// One circle in the x-y plane from elevation 2π × turn (the other way for a
// negative turn) while the radius grows to 5 × size, in 3 s.
class CRotateFireBall final : public CFlyingFire {
public:
    CRotateFireBall(runtime_t& runtime, const float position[3], float size, float turn,
                    double startTime);
};

// Diving from the position (z - 1) at angle tilt × -π (mirrored to π - a
// for a negative side) to y = 0 at 20 units per second.
class CFireBreath2 final : public CFlyingFire {
public:
    CFireBreath2(runtime_t& runtime, const float position[3], std::uint32_t colour, float tilt,
                 double startTime, float side, float size);
};

// Smoke puffs from start to end over `flight` seconds, one every 0.01 s,
// growing from 0.2 to 1.0 times the size; category 3 with the flag, else 5.
class CFireBreath final : public CEffect {
public:
    CFireBreath(runtime_t& runtime, const float start[3], const float end[3], double flight,
                float size, std::uint32_t colour, std::uint8_t puffCategoryFlag, double startTime);

    // False once the time reaches the flight.
    bool Update(double dt) override;

    double flight;
    float start[3];
    float end[3];
    float size;
    std::uint32_t colour;
    std::uint8_t puffCategoryFlag;
};

// The burst: a ball flying from the request's position (z - 1), then at
// its end a facing cylinder ring, eight trails 45 degrees apart and four
// sounds; ends with its last trail.
class CFireBurst final : public CEffect {
public:
    CFireBurst(runtime_t& runtime, const EffectRequest& request, std::uint32_t colour);
    ~CFireBurst() override;

    // The ball (or the trails) advance by the masked dt with smoke every
    // 0.025 s at each of them; false once the last trail has ended.
    bool Update(double dt) override;
    // The ball's and the trails' rectangles shrunk by 0.2 on each side.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    float position[3];
    float scale;
    std::uint32_t colour;
    float angle = 0.0f;  // radians in the x-y plane
    std::unique_ptr<CBillboard> ball;
    std::vector<std::unique_ptr<CBillboard>> trails;
};

// Rising "smoke_00" puffs (SpawnFlameSmoke) every `period` seconds (none
// for 0) until `life`; not held back by the run mask.
class CFlame final : public CEffect {
public:
    CFlame(runtime_t& runtime, double life, double puffLifetime, double period,
           const float position[3], float size, float rise, std::uint32_t colour);

    bool Update(double dt) override;

    double life;
    double puffLifetime;
    double period;
    float position[3];
    float size;
    float rise;
    std::uint32_t colour;
};

// A fire burning on the ground for half a second: a flame puff every
// 0.01 s (SpawnFlameSmoke: 0.6 s, flame size × 0.8..1.2, spread 5), a
// hopping "ball_03" spark every spark period up to the spark limit (none
// for period 0), and with a ring size above 0 a ground ring and a flared,
// turning "effect09" cylinder every 0.1 s, two of each in all. Puffs,
// rings and cylinders in layer 3 with `lowLayer`, else 5; sparks in 5.
// Holds "smoke_00" for its life; plays nothing.
class CFire final : public CEffect {
public:
    CFire(runtime_t& runtime, const float position[3], float sparkSize, float sparkSpeed,
          std::int32_t sparkLimit, std::uint32_t flameColour, std::uint32_t sparkColour,
          bool lowLayer, double sparkPeriod, double sparkLifetime, float flameSize, float ringSize);
    ~CFire() override;

    // Alive while the time is below 0.5 s.
    bool Update(double dt) override;

    CResourceHolder resources;
    float position[3];
    float flameSize;
    float ringSize;  // 0 or less: no rings
    std::int32_t ringCount = 0;
    double sparkPeriod;  // 0: no sparks
    double sparkLifetime;
    float sparkSize;
    float sparkSpeed;
    std::int32_t sparkCount = 0;
    std::int32_t sparkLimit;
    std::uint32_t flameColour;
    std::uint32_t sparkColour;
    bool lowLayer;
};

// A fire travelling from start to end over `duration`: at 0.01 s a "smoke"
// after-image flame of 2.5 × size flying there in exactly that time
// ("ef044", "ef064"), and every 0.025 s a smoke puff at the point it has
// reached (SpawnSmokeBillboardAt, size × 0.8..1.2, 0.4 s). Ends in the step
// whose puff reaches the end point. Holds "smoke_00" for its life.
class CMoveFire final : public CEffect {
public:
    // Mended: a duration of 0 or below, NaN or infinite put the puffs at
    // NaN points (0 / 0) or never let the fire arrive; such a fire arrives
    // at once (duration 0).
    CMoveFire(runtime_t& runtime, const float start[3], const float end[3], std::uint32_t colour,
              double duration, float size);
    ~CMoveFire() override;

    // False in the step whose puff lies at (or past) the end point.
    bool Update(double dt) override;

    CResourceHolder resources;
    double duration;
    float start[3];
    float end[3];
    float size;
    std::uint32_t colour;
    bool flameMade = false;
};

}  // namespace efEffect

// sqrt(4 t) below 0.25, then 1: full at a quarter of the life.
float CurveRoot2Quarter(double t);

// The private head of flying fire on `path` from `start` over `lifetime`
// (half size `size`, `headColour`), and its registered "smoke" after-image
// trail of `trailColour` on the same path, shrinking to nothing, fading in
// over 0.1, an image every 0.033 s living 0.3 s, with depth test
// `trailDepth`.
std::unique_ptr<CBillboard> SpawnFirePath(runtime_t& runtime, const float start[3], double lifetime,
                                          float size, std::uint32_t headColour,
                                          std::uint32_t trailColour, const BillboardTrack<3>& path,
                                          std::uint8_t trailDepth);
// The private head of flying fire from `start` to `end` over `lifetime`
// (TrackLerp3, CurveLinear; half size `size`, the colour), and its
// registered "smoke" after-image trail shrinking to nothing, fading in
// over 0.1, an image every 0.033 s living 0.3 s, drawn over the scene.
std::unique_ptr<CBillboard> SpawnFireFlight(runtime_t& runtime, const float start[3],
                                            const float end[3], double lifetime, float size,
                                            std::uint32_t colour);
// Flying fire from `start` `distance` units along `angle` in the x-y plane.
std::unique_ptr<CBillboard> SpawnFireTrail(runtime_t& runtime, const float start[3],
                                           std::uint32_t colour, float angle, float distance,
                                           double duration, float size);

// Eight smoke puffs about the request's position, then a CFireShoot of the
// request's angle, scale, speed p1 and, with `arc`, lifetime p2 / 10 over an
// arc p2 high (else lifetime p2, straight), starting at the request's time.
efEffect::CFireShoot* SpawnFireShot(runtime_t& runtime, const EffectRequest& request,
                                    std::uint32_t colour, std::uint8_t arc,
                                    std::uint8_t groundFlames);
// A flare, then an orange straight shot.
efEffect::CFireShoot* SpawnFireShotFlare(runtime_t& runtime, const EffectRequest& request);
// One "smoke" puff of (0.4 + 0.2 u) × size thrown sideways, braking and
// rising, growing to 2.4 times; null when it does not register.
CBillboard* SpawnBreathPuff(runtime_t& runtime, const float position[3], std::uint32_t colour,
                            float size, std::int32_t category, double lifetime);
// The colour of a breath fan's type (1..6; others take type 1's).
std::uint32_t FireBreathColour(std::int32_t type);
// Five directions 18 degrees apart about the vertical, centred on target -
// origin, each with n breaths 0.2 s apart (n = trunc(max(1, duration /
// 0.2)), held to 1000) travelling |d| / 100 s; "ef064", "ef063".
void SpawnFireBreathFan(runtime_t& runtime, std::int32_t type, const float origin[3],
                        const float target[3], double duration, float size);
// The burst of the request: p1 × -π the angle (π - a for a negative request
// angle), the flight from the request's height (|y / 18| s); the spawn
// scope set for a non-zero p2 and given back afterwards.
efEffect::CFireBurst* SpawnFireBurst(runtime_t& runtime, const EffectRequest& request,
                                     std::uint32_t colour);
// One rising "smoke_00" puff of CFlame in category 5; null when it does
// not register.
CBillboard* SpawnFlameSmoke(runtime_t& runtime, const float position[3], std::uint32_t colour,
                            float size, float rise, double lifetime);
// The flame's puff, of which fires are made: a "smoke_00" billboard of half
// size s × (0.4 + 0.2 u) at a random rotation in `layer`, living `lifetime`
// L, thrown out up to `spread` × s sideways while it brakes, rising ever
// faster (s / L up, (5 + 3 u) s / L² more), growing to 2.4 times and fading
// in over 0.2 and out from 0.6 of its life; its depth test and start age
// (negative: that late) as given. Null when it does not register.
CBillboard* SpawnFlameSmoke(runtime_t& runtime, const float position[3], std::uint32_t colour,
                            double lifetime, float size, bool depthTest, double startAge,
                            float spread, std::int32_t layer);

// The rectangle of `billboard` shrunk by 0.2 of its width on the left and
// the right and 0.2 of its height at the top and the bottom.
screen_rect_t ShrunkScreenRect(const CBillboard& billboard);

}  // namespace tavrin::effect
