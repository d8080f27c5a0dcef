#pragma once

// The eruptions: the fatal hit (a coloured flash with an X of streaks in
// three quick pulses), the flame columns laid out in diamonds, the flame
// burst hit, the fields of crushing pillars and the thunder catastrophe.
//
//   SpawnFatalHit(runtime, position, 0xC8C83232u, 1.0f, 0xC8C83232u);
//   SpawnFlameColumnDiamond(runtime, position, 3, 1.0f, 0.0);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

class CCrush;

// Category 16, update mask 1, draw mask 1, start time 0, registered as it
// is constructed; the spawn fills the fields.
class CFatalHit final : public CEffect {
public:
    explicit CFatalHit(runtime_t& runtime);

    // Every 0.04 s crossed in the step, a pulse of two "ball_03" streaks
    // stretching out to the length while they thin to nothing; false at
    // once after the third pulse, even inside one step.
    bool Update(double dt) override;

    // The pulses a fatal hit makes.
    static constexpr std::int32_t kPulses = 3;

    float position[3] = {0.0f, 0.0f, 0.0f};
    float length = 0.0f;
    std::uint32_t colour = 0;
    float angle_offset = 0.0f;
    float width_factor = 1.0f;
    std::int32_t pulses = 0;
};

}  // namespace efEffect

// Two "ball_03" flashes with "circle_11" rings of the colour at half alpha
// 0.05 s apart, two "hit1" flashes of alpha 4 q (q = alpha / 5), the hit
// sparks of `sparkColour`, the streaks' CFatalHit (alpha 3 q, length 6 s)
// and "sb021", "sb023". Returns the CFatalHit.
efEffect::CFatalHit* SpawnFatalHit(runtime_t& runtime, const float position[3],
                                   std::uint32_t colour, float scale, std::uint32_t sparkColour);

// Orange flame columns of width 0.4 s and height 0.8 s on the cells
// |i| + |j| <= n - 1 of a grid 0.5 s apart, row by row along +z, each row
// 0.02 s later than the one before it and row 0 `delay` seconds late.
// Nothing for n below 1.
void SpawnFlameColumnDiamond(runtime_t& runtime, const float position[3], std::int32_t n,
                             float scale, double delay);

// A diamond of thirteen flame columns, a 0.3 s CRotateHit of size 1.2 s and
// "ef060", "ef061", "ef073", "ef810".
void SpawnFlameBurstHit(runtime_t& runtime, const float position[3], float scale);

// A crush of half width v sunk by v under the point, of size (2 v, 4 v,
// 2 v), with the shared "crush_break" mesh (none when it does not load:
// the crush then ends at its first update while its ring and cylinders
// play). Returns it.
efEffect::CCrush* SpawnCrushAt(runtime_t& runtime, const float position[3], float halfWidth);

// The crush fields: a crush on every cell |i| + |j| <= R round the point,
// row by row along +z, of half width (c - 0.5 e) s / k on ring e. The
// cluster (R 1, cells 0.5 s apart, c 1.5, k 12) puts a depth-tested orange
// flame column under each cell, row j 0.02 j + `delay` late, and starts its
// crushes `delay` late; the field (R 2, 0.5 s, 1.5, 10) and the large field
// (R 3, 5 s / 12, 2.0, 12) end with their sounds.
void SpawnCrushCluster(runtime_t& runtime, const float position[3], float scale, double delay);
void SpawnCrushField(runtime_t& runtime, const float position[3], float scale);
void SpawnCrushFieldLarge(runtime_t& runtime, const float position[3], float scale);

// A fire storm of scale 2 and a glaciation at the point; on a grid of 5
// units (unscaled) lightning on the eight cells of ring 2 and crushes on
// the centre (half width 1.2) and ring 3 (0.8), all 0.3 s late; eight
// whorls shrinking from 30 to nothing, 0.2 s apart; seven sounds 0.3 s
// late, then "ef077" and "ef121".
void SpawnThunderCatastrophe(runtime_t& runtime, const float position[3]);

}  // namespace tavrin::effect
