#pragma once

// The dark family:
//
//   efEffect::CDowner  a shower of thin light streaks falling onto a point,
//                      one per 0.015 s, until the sixtieth (0.9 s)
//
// and the spawns beside it: the downers in their colours, the falling
// crosses, the spider-web burst, the ballistic smoke puff, the dark spiral
// that winds in towards a point in the screen plane and ends in two poison
// clouds, the black and red poison, and three stacks of flat rings that
// spiral in, shrink or pulse on the ground, with their curves and track.
// Everything but the downer is spawn-and-forget. Random values come from
// the runtime's presentation state in the order each function lists; a
// piece that its manager refuses is skipped (nothing is set on it) and the
// counters still advance.
//
//   new efEffect::CDowner(runtime, position, 3.0f, scale + 1.0f, 0xC8969632u);
//   SpawnDarkSpiral(runtime, position, scale, 4.0f * scale, 6.2831855f, 0.9);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

class runtime_t;
class CBillboard;

namespace efEffect {

class CDowner final : public CEffect {
public:
    // Plays "ef064" and "ef098".
    CDowner(runtime_t& runtime, const float position[3], float heightFactor, float spread,
            std::uint32_t colour);

    // Streaks emitted afterwards pour onto the new point; falling ones keep
    // their paths.
    void SetPosition(const float position[3]) override;
    // A "ball_02" streak in category 2 per 0.015 s, from (3 .. 3.5) A above
    // the point down to (1 .. 1.5) A below it, stretched along its fall. A
    // refused streak counts too; false at once in the step that makes the
    // sixtieth (the periods still due are dropped).
    bool Update(double dt) override;

    static constexpr double kPeriod = 0.015;
    static constexpr std::int32_t kStreaks = 60;

    float position[3];
    float heightFactor;  // A
    float spread;        // B
    std::uint32_t colour;
    std::int32_t count = 0;
};

}  // namespace efEffect

// Downers of height factor 3 and spread scale + 1: red, orange.
efEffect::CDowner* SpawnRedDowner(runtime_t& runtime, const float position[3], float scale);
efEffect::CDowner* SpawnOrangeDowner(runtime_t& runtime, const float position[3], float scale);
// Forty blue "cross_01" sparkles 0.02 s apart running down over 0.8 s, and
// a blue downer made at once.
efEffect::CDowner* SpawnCrossDowner(runtime_t& runtime, const float position[3], float scale);
// Five growing "s_spiderweb" webs 0.07 s apart, "ef044" with each even web
// that registered, then "ef048".
void SpawnSpiderWebBurst(runtime_t& runtime, const float position[3], float scale);
// A "smoke_00" puff of `size` thrown out up to `spread` × size, pulled back
// and rising ever faster over `lifetime` (TrackBallistic), growing 2.4
// times, fading (0.2, 0.6), no depth test, its age `startAge`. Null when it
// was refused (after two draws; a registered one draws five more).
CBillboard* SpawnBallisticSmoke(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                float size, float spread, std::int32_t drawLayer, double lifetime,
                                double startAge);
// Two arms of 200 black and purple puff pairs that start at `radius` and
// wind `turn` radians in towards the point over `delay` seconds, in the
// plane facing the camera (the ground turned onto the viewing direction),
// then two poison clouds starting `delay` seconds late.
void SpawnDarkSpiral(runtime_t& runtime, const float position[3], float scale, float radius,
                     float turn, double delay);
// A black and a red poison cloud and seven sounds.
void SpawnDarkRedPoison(runtime_t& runtime, const float position[3], float scale);
// Three purple "circle_17" rings a third of a turn apart on a circle of
// 2 scale that spiral in to the axis and shrink away; four sounds.
void SpawnSpiralRings(runtime_t& runtime, const float position[3], float scale);
// Three pairs of orange and red rings stacked scale / 4 apart, shrinking
// away from 30 % of their 1.4 s; two sounds.
void SpawnShrinkingRingStack(runtime_t& runtime, const float position[3], float scale);
// As SpawnShrinkingRingStack in pink and dark purple, their size dipping
// to half and back, then settling at half from 80 %; three sounds.
void SpawnPulsingRingStack(runtime_t& runtime, const float position[3], float scale);

// 1 below 0.2, 0 from 0.6, falling linearly between.
float CurveHoldFall60(double t);
// 0 below 0.65, then rising linearly to 1 at t = 1.
float CurveLateRamp65(double t);
// 0 below 0.3, then rising linearly to 1 at t = 1.
float CurveLateRamp30(double t);
// 0 below 0.2; a half sine up to 1 and back over 0.2 .. 0.6; a quarter sine
// up to 1 over 0.6 .. 0.8; then 1.
float CurvePulseSettle(double t);

// N = 3, curve of t, P = (radius r0, start angle a0, turn w): with c the
// curve, the base + (c r0 sin(a0 + c w), 0, c r0 cos(a0 + c w)). True.
bool TrackFlatSpiral(float* out, const float* base, double age, double life,
                     const track_argument_t& argument, const float* first, const float* second);

}  // namespace tavrin::effect
