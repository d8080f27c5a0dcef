#pragma once

// Ice:
//
//   efEffect::CIceNeedle   a row of ice needles started 0.18 s apart, each
//                          five "ice_00" crystal models growing out of the
//                          ground with two glows and two wind puffs; the
//                          models shatter into fragments and "ice_01"
//                          shards at the end of their 0.8 s life
//   efEffect::CIceSpecial  the covering column of the large ice burst
//   efEffect::CBlizzard    white snow streaks and flakes blown sideways out
//                          of a point, 400 and 100 a second, usually over
//                          a faint growing "circle_11" ring
//   efEffect::CBlackHole   a lightning ball and three growing rings raised
//                          0.01 s after its start, living with its holder
//
// Beside them the snow vortex and the orb bursts, which only spawn. The
// needle row and the ice burst keep invisible column billboards, the held
// blizzard and the black hole an invisible holder (never registered, no
// texture), whose only use is CollectScreenRects: the screen area the
// effect covers as it grows. Every effect takes update group 2 inside the
// runtime's spawn scope and 1 outside it, draw mask 1. Random values come
// from the runtime's presentation state in the order each function lists.
//
//   EffectRequest request;        // position, scale, angle, first value
//   efEffect::CIceNeedle* row = SpawnIceNeedle(runtime, request);
//   row->Activate(5);             // or owned and stepped by the caller
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/random.h"
#include "device/effect_request.h"
#include "effect/catalogue/shared/ramp_curves.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

class runtime_t;
class CEffectModel;

namespace efEffect {

class CIceNeedle final : public CEffect {
public:
    // time = startTime; registered (mode 5) only when registerNow is not 0.
    // A count below 1 makes one needle. Holds "ice_00", "cross_00" and
    // "wind_00" for its life.
    CIceNeedle(runtime_t& runtime, const float origin[3], std::int32_t count,
               std::uint8_t registerNow, double startTime, float step, float size);
    ~CIceNeedle() override;

    // Advances the columns by the masked dt, starts the needles whose
    // interval mark the step passed (the first in the first update), and
    // from the needle life on asks for "ef095". False from (count - 1) ×
    // interval + needle life on.
    bool Update(double dt) override;
    // Every live column's screen rectangle, unshrunk.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    double needleLife = 0.8;
    double interval = 0.18;
    CResourceHolder resources;
    float origin[3];
    float step;          // spacing factor; its sign gives the side
    float direction[3];  // (step, 3, 0) normalised: the needles' axis
    float size;          // the last needle's size
    std::uint32_t made = 0;
    std::uint32_t count;
    std::vector<std::unique_ptr<CBillboard>> columns;  // null after their end

private:
    void start_needle();
};

class CIceSpecial final : public CEffect {
public:
    // Not registered. top, height and width as SpawnIceSpecial works them
    // out.
    CIceSpecial(runtime_t& runtime, double startTime, double life, const float top[3], float height,
                float width);
    ~CIceSpecial() override;

    // Advances the column by the masked dt; makes it in the first update
    // (growing down from the top over 40 % of the life). False from the
    // life on.
    bool Update(double dt) override;
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    double life;
    float top[3];
    float height;
    float width;
    std::vector<std::unique_ptr<CBillboard>> columns;
};

// Registered (category 16, mode 5): ends when its time reaches the life.
// Held (category 5, not registered, stepped by its owner): an invisible
// holder billboard of that life, growing to the radius along CurveRoot16,
// gives it its life and screen rectangle.
class CBlizzard final : public CEffect {
public:
    // The ring unless noRing: "circle_11", 0x786464C8, growing to the
    // radius over the life.
    CBlizzard(runtime_t& runtime, const float position[3], std::uint8_t registerNow,
              std::uint8_t noRing, double life, double startTime, float radius, float spread);
    ~CBlizzard() override;

    // Four "spark_ball" streaks and one "ball_02" flake for every 0.01 s
    // mark the step passed, the streaks alternating sides. Held: false when
    // the holder ends; registered: false from the life on.
    bool Update(double dt) override;
    // The holder's screen rectangle, unshrunk, when there is one.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    std::unique_ptr<CBillboard> holder;  // null when registered
    double life;
    float position[3];
    float radius;
    float spread;
};

// Category 5, registered (mode 1) as it is constructed. The invisible
// holder (never registered, no texture) grows to the radius along
// CurveRoot16 over the life and gives the effect its life and screen
// rectangle.
class CBlackHole final : public CEffect {
public:
    CBlackHole(runtime_t& runtime, const float position[3], double startTime, float radius,
               double life);
    ~CBlackHole() override;

    // In the one update whose step passes 0.01 s: a thunder ball (size 1.1
    // radius, width radius / 15, variant 1), a "circle_19" ring to 1.4
    // radius and two "circle_02" rings in category 6 to the radius, all of
    // the life. False without a holder, else the holder's update.
    bool Update(double dt) override;
    // The holder's screen rectangle, unshrunk.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    std::unique_ptr<CBillboard> holder;
    double life;
    float position[3];
    float radius;
};

}  // namespace efEffect

// One raw step of `random`: 1 when bit 0 is clear, else 0 (t unused).
float CurveBlink(double t, RandomState128& random);
// The orb colours by type: 1..6 alike, 7 white for the sphere and blue for
// the ring, any other white for the sphere and pale blue for the ring.
std::uint32_t OrbSphereColour(std::int32_t type);
std::uint32_t OrbRingColour(std::int32_t type);
// A sphere of 30 × 6 "ball_02" dots of radius R, drawn from the bottom
// pole up over 0.4 s and gone together at 1.6 s; three blinking
// "circle_11" rings from 0.4 s; "ef048", "ef075b", then "ef228" and
// "ef109b" after 0.4 s.
void SpawnOrbSphere(runtime_t& runtime, const float centre[3], std::int32_t type, float r);
// A ring of 60 "ball_02" dots of radius R facing the camera, 0.6 s, and
// three blinking rings; silent.
void SpawnOrbRing(runtime_t& runtime, const float centre[3], std::int32_t type, float r);

// Position track: with c = curve(age / life) and first = (start angle,
// start radius, rise): angle = start + 4π c², radius = start radius × (1 -
// c^(1/4)); out = base + (sin(angle) radius, rise c³, cos(angle) radius).
// True.
bool TrackSpiralIn(float* out, const float* base, double age, double life,
                   const track_argument_t& argument, const float* first, const float* second);

// Two registered blizzards of 3 s with rings (spread 12 and 15.6 × scale,
// radius 8 × scale); "ef077b", "ef117c" and "ef121".
void SpawnBlizzard(runtime_t& runtime, const float position[3], float scale);
// Four: each pair of SpawnBlizzard's and one of radius 11 × scale and 1.375
// times the spread; the same sounds and "ef075".
void SpawnBlizzardDouble(runtime_t& runtime, const float position[3], float scale);
// SpawnBlizzardDouble's four without rings or sounds.
void SpawnBlizzardSilent(runtime_t& runtime, const float position[3], float scale);
// Ten shrinking "effect06" cylinders 0.1 s apart, 300 "smoke" puffs
// spiralling in on six arms, 25 "cross_01" crosses, and "ef048", "ef075",
// "ef098", "ef112", "ef077". `a` is the scale.
void SpawnSnowVortex(runtime_t& runtime, const float position[3], float a);

// CurveRoot2Fifth: effect/catalogue/shared/ramp_curves.h.
// sqrt(t / 0.4) while t < 0.4, then 1.
float CurveRoot2TwoFifths(double t);

// Shatters a model into fragments of its texture window (power 13, life
// 1 s), in its category and at its world matrix.
void ShatterIntoFragments(CEffectModel& model);

// The end hook of the needles' crystal models: shatters the model into
// fragments (power 13, life 1 s) and, for a strength (the hook's word)
// above 0, sends out two cross streaks and four "ice_01" shards. False:
// the model ends.
bool ShatterIceModel(CEffectModel& model);

// A row of |trunc(first value)| needles (held to 1..1000; NaN and
// infinities make one) along the request's angle, negated for a negative
// value; size the scale, from the request's time. Not registered.
efEffect::CIceNeedle* SpawnIceNeedle(runtime_t& runtime, const EffectRequest& request);
// Eighteen registered single needles in six rows (the lower 0.04 s later
// each) and three columns, and the unregistered covering column, which it
// returns.
efEffect::CIceSpecial* SpawnIceSpecial(runtime_t& runtime, const EffectRequest& request);

// One crystal of an ice needle: a registered sphere model of three or four
// segments (one draw) at `point`, `width` wide, textured "ice_00" in ice
// blue, its rings fading, shattering at its end with strength 2 x width,
// its texture window drifting to (0.1 u, 0.1 + `drift` u', 2, 3) (two
// draws). The caller sets its axis, scale track and time. Null when its
// model cannot be built (nothing is left registered).
CEffectModel* SpawnIceCrystal(runtime_t& rt, const float point[3], float width, double life,
                              float drift);
// The two glows of an ice needle ("ball_02", 1.4 x width, unregistered
// from depth), living `life`.
void SpawnIceNeedleGlows(runtime_t& rt, const float point[3], float width, double life);

// The word a model's shatter strength is kept in: trunc(value), NaN and
// values below 0 as 0, past the range the largest word.
std::uint32_t ShatterStrength(float value);

}  // namespace tavrin::effect
