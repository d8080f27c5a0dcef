#pragma once

// The effect nodes that callers build directly: single effects over any
// number of targets, at a point or on an actor, effects spawned by number at
// a world point, and table effects with their moments.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/effects_port.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

node_ptr play_singly(implement_t* state, std::int32_t id, const grid_rect_t& source,
                     std::size_t count, const unit_t* keys, std::size_t key_stride,
                     const grid_rect_t* rects, std::size_t rect_stride,
                     const volume_of_t& volume_of);
node_ptr make_singly_at_point_callback(implement_t* state, std::int32_t id, float x, float y);
node_ptr make_singly_on_actor_callback(implement_t* state, std::int32_t id, unit_t unit);
node_ptr make_spawn704_callback(implement_t* state, D3DXVECTOR3 position);
node_ptr make_spawn705_callback(implement_t* state, D3DXVECTOR3 position, bool sound);
node_ptr make_signed_spawn_callback(implement_t* state, D3DXVECTOR3 position, double value,
                                    bool zero);
effect_moments_t effect_timing(implement_t* state, std::int32_t id, const grid_rect_t& source,
                               floor_point_t target);
node_ptr play_effect(implement_t* state, std::int32_t id, const effect_source_t& source,
                     std::int32_t direction, std::vector<floor_point_t> main_points,
                     std::vector<floor_point_t> secondary_points, std::vector<grid_cell_t> cells,
                     std::function<void(D3DXVECTOR3&)> adjust);

}  // namespace tavrin::Interface
