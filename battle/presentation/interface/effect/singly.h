#pragma once

// Single effects: a row of "btSingly" played once over one or more targets,
// at a point or on an actor. Each target's effect is placed and sized from
// the row and from the target's volume (radius and height).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/effect/effect_env.h"
#include "battle/presentation/interface/effect/effect_rows.h"
#include "battle/presentation/interface/effects_port.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

// One effect of a single effect: world position and scale.
struct singly_spawn_t {
    D3DXVECTOR3 position;
    float scale = 1.0f;
};

struct singly_plan_t {
    std::int32_t number = 0;
    std::uint8_t flags = 0;
    std::vector<singly_spawn_t> spawns;
};

// The spreads of the automatic height mode, radians and units of 10.
inline constexpr float kSinglySpread = 1.658062816f;
inline constexpr float kSinglyDistance = 1.75f;

// The spawns of `row` for `count` targets: keys every `key_stride` bytes
// (null: all 0), rectangles every `rect_stride` bytes. Height: relative
// (times the target's height) over absolute over automatic (1.75 from the
// target towards the source, spread up to 95 degrees either way, 1 to 6
// up; two draws from `random`, the spread first). Scale: relative (times
// the radius) over absolute over 1; a scale that comes out NaN is 1.
// Unknown keys and NaN volume members take {2.5, 7.5}.
singly_plan_t plan_singly(const singlyinf_t& row, const grid_rect_t& source, std::size_t count,
                          const unit_t* keys, std::size_t key_stride, const grid_rect_t* rects,
                          std::size_t rect_stride, const volume_of_t& volume_of,
                          std::uint32_t& random);

// Spawns the plan: flag bit 1 with both volumes at 0 and the immediate
// update; else bit 2 at half volume with the update; else plainly.
// 65536 flashes the screen (speed 1, 0.3 s), 65537 to 65539 nothing, any
// other number goes to the factory under the nested-spawn flag.
void run_singly(const effect_env_t& env, const singly_plan_t& plan);

// One single-effect number at a point (the flash, nothing, or the factory).
void spawn_singly_number(const effect_env_t& env, std::int32_t number, const D3DXVECTOR3& position,
                         float scale);

// The row played at `position` raised by its absolute height (NaN counts
// 0) with its absolute scale (NaN counts 1).
void spawn_singly_row_at(const effect_env_t& env, const singlyinf_t& row, D3DXVECTOR3 position);

// The volume of a unit's figure from its size factor a, radius b and
// height c: radius = a b (k / 4), height = a c (k / 2 x sqrt 2), k the
// fourth root of 2.
rs_volume_t volume_from(float a, float b, float c);

}  // namespace tavrin::Interface
