#pragma once

// Area strikes and bursts, all but one made only of spawned pieces:
//
//   SpawnIceSpikeBurst        nine tall ice crystals in a star round a point
//                             with wind, glows, glints and cross flashes
//   SpawnIceTower             five such bursts stacked upward with wind
//   SpawnThunderGrid          lightning on every cell of a square or diamond
//                             grid, with a ground ring and a thunder ball
//   SpawnThunderGridStrike... the grid with its sounds
//   SpawnBlueFireStorm        a bottle fire and a blue fire storm
//   SpawnFireVortex           five shrinking fire rings and three arms of
//                             smoke winding up, then a bottle fire and a
//                             red fire storm
//   SpawnSmokeScreen          a smoke ball and 600 drifting puffs on a disc
//                             between the point and the camera
//   efEffect::CReppa          a delayed one-step burst of rings, sparks and
//                             motes
//   SpawnReppaStrike          a spinning wind blade flying to the target and
//                             a burst there as it lands
//   SpawnKnifeFlurryRed       24 red knife hits
//   SpawnSakuraWhirl ...      cherry petals with a whirl, with 24 hits, and
//                             falling maple leaves
//
// The spawns keep nothing; each piece lives its own life and a delayed
// piece starts by its own delay. Random values come from the runtime's
// presentation state in the order each function lists. A piece that its
// manager refuses (or whose mesh cannot be built) is skipped and the rest is
// still made.
//
//   const double R = SpawnIceSpikeBurst(runtime, position, 0.6f, 0.9f, 0.0f, 1.0f, 4.0f, 0.0);
//   SpawnThunderGridStrike(runtime, position, 3, 1.6f, true);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

class runtime_t;
class CPrimitive;

namespace efEffect {

class CFireStorm;

// Draws nothing itself (category 16), update group 2 inside the runtime's
// spawn scope and 1 outside it, draw mask 1, registered as it is
// constructed, its time starting at minus the delay.
class CReppa final : public CEffect {
public:
    CReppa(runtime_t& runtime, const float position[3], float size, double delay);

    // Acts once, in its first update after the delay, and ends (false):
    // three "circle_11" rings of 2.2 r 0.05 s apart, two white "circle_04"
    // of 2.6 r 0.08 s apart, "ef933", "ef044", "ef703" and "sb020", a spark
    // fountain of r, three "circle_30" of 1.6 r 0.05 s apart, 24 ground hit
    // sparks of 1.4 r and 32 blue motes of scale r.
    bool Update(double dt) override;

    double duration = 1.0;  // not read
    float position[3];
    float size;
};

}  // namespace efEffect

// The nine crystals stand at the point and at spread b along the axes and
// the diagonals (half b each way); crystal i lives 0.8 - 0.01 i s and grows
// to 24 size high along its tilt (a × its offset + 14 up, turned about Y
// by `turn` radians when that is not 0). With wind above 0 each crystal
// gets two pairs of wind puffs. Everything `delay` seconds late; "ef376"
// and "ef051" at the delay, "ef095" and "ef376" 0.8 s after it. Returns
// 0.8, the burst's length, for callers that time sounds by it.
double SpawnIceSpikeBurst(runtime_t& runtime, const float position[3], float size, float wind,
                          float turn, float tilt, float spread, double delay);

// Five bursts 4 units apart upward (the distance is not scaled), level i
// 0.1 i s after `delay`, the bottom one larger and more tilted, each with
// two rounds of wind puffs; "ef806" and "ef803" as the bottom burst ends.
void SpawnIceTower(runtime_t& runtime, const float position[3], float scale, double delay);

// The thunder grid: rows and columns from -(n - 1) to n - 1, `spacing`
// apart, rows outer, both ascending; with `diamond` the cells with |row| +
// |column| > n - 1 are left out. Each cell gets bolts from 40 above (three
// with `diamond`, else two; "thunder_04" unless `plain`), a "circle_11"
// ring of 5 h² in the ring alpha of n, and a thunder ball of 5 q h² (only
// the centre's with `centreOnly`), all `delay` seconds late.
//
// Mended: n indexes a table of seven ring alphas and bounds the loops, and
// two request numbers take it from a request value; n is held to 0..6, so
// 0 or less makes no cell and more than 6 makes the grid of 6.
void SpawnThunderGrid(runtime_t& runtime, const float position[3], std::int32_t halfSize,
                      float size, bool plain, bool diamond, float ballFactor, float spacing,
                      bool centreOnly, double delay);

// The plain grid (ball factor 0.5, spacing 5, every ball, no delay) with
// "ef153", "ef931" and "ef930b" at 95; the loud one with "ef153", "ef931",
// "ef930" and "ef803". The sounds play even when the grid has no cell.
void SpawnThunderGridStrike(runtime_t& runtime, const float position[3], std::int32_t halfSize,
                            float size, bool diamond);
void SpawnThunderGridStrikeLoud(runtime_t& runtime, const float position[3], std::int32_t halfSize,
                                float size, bool diamond);

// A position track (N = 3) with block 1 = (start angle a0, radius r,
// height h): with c = curve(age / life) and f = c², the angle 3π f + a0
// (1.5 turns over the life) and the position base + (r sin angle, h f,
// r cos angle). Always true.
bool TrackSpiralRise(float* out, const float* base, double age, double life,
                     const track_argument_t& argument, const float* first, const float* second);

// "ef063", "ef064" and "ef704", a bottle fire of size 3.5 with blue smoke
// and blue-violet sparks, and a blue fire storm of scale 1.6.
void SpawnBlueFireStorm(runtime_t& runtime, const float position[3]);

// Five fire rings of 3 s shrinking to nothing over 0.7 s, 0.1 s apart;
// three arms of twenty "smoke_00" puffs winding up 5 s high, the puffs of
// an arm leaving 0.02 s apart from 0.3 s; "ef048" and "ef075" at once,
// "ef063", "ef064" and "ef704" at 0.6 s; a bottle fire of size 0.4375 s
// and a red fire storm of scale s / 5, both starting 0.6 s late. Returns
// the storm. A scale of 0 still makes every piece (of no size) and sound.
efEffect::CFireStorm* SpawnFireVortex(runtime_t& runtime, const float position[3], float scale);

// A smoke ball of 1 s at the point, then 600 "smoke_00" puffs in category
// 2 on a disc of radius 30 held 10 units from the point towards the camera
// (the disc's normal runs against the device camera's viewing direction):
// ring A of 200 (radius 30 sqrt(A / 200)) gives three puffs starting 0.5 +
// 0.005 A s late, light grey for odd A and darker for even, each drifting
// out and rising faster and faster, growing 2.4 times and fading.
void SpawnSmokeScreen(runtime_t& runtime, const float position[3]);

// A "wind_00" blade of (size, size) in category 5, lying flat, that flies
// from `from` to `to` over `travel` seconds while it turns three times and
// circles half its size round its centre, fading in over the first 10 %
// and out from 90 %, over the scene, `delay` seconds late. Null when it
// was refused.
CPrimitive* SpawnWindStreak(runtime_t& runtime, const float from[3], const float to[3], float size,
                            std::uint32_t colour, double travel, double delay);

// A blade of size 3 from `from` to `to` taking `travel` seconds ("ef907"
// at once), and as it lands (everything at the target `travel` seconds
// late): with `sparkBall` an undirected spark ball of `size` with
// lightning of 2 size and a yellow blade; otherwise a hit flash, streaks,
// hit sparks, two shines, two "circle_11" and two "circle_30" rings and
// "ef061", "ef044", "sb020", blue (`colourFlag`) or pink.
void SpawnReppaStrike(runtime_t& runtime, const float from[3], const float to[3], float size,
                      bool colourFlag, bool sparkBall, double travel);
// The blue strike, of size 5 when `size` is 0.
void SpawnReppaStrikeFromRequest(runtime_t& runtime, bool sparkBall, double travel,
                                 const float from[3], const float to[3], float size);

// The knife flurry: 24 hits of 8 with red flashes and spark sprays 0.03 s
// apart.
void SpawnKnifeFlurryRed(runtime_t& runtime, const float position[3]);

// Two pink and one white glow, a whirl blow of 0.9 s, eight cherry petal
// emitters stacked 0.9 apart and 0.07 s apart, and seven sounds.
void SpawnSakuraWhirl(runtime_t& runtime, const float position[3]);

// 24 hits 0.03 s apart (the last at 0.69 s) on random points of a circle
// of 11.2, 5.6 above the point: two "hit1" flares, hit sparks, slash
// sparks, a knife slash of 60, a petal emitter and "ef908" each; their
// colours repeat every four hits.
void SpawnSakuraFlurry(runtime_t& runtime, const float position[3]);

}  // namespace tavrin::effect
