#pragma once

// The port through which the effect runtime fills the facade: the single
// effects of the single-effect table, the table effects with their moments,
// and effects spawned by number at a point. Installed by the effect folder;
// each battle's presentation state makes one (port_makers.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

// Fills the volume of a unit; false when it does not know the unit.
using volume_of_t = std::function<bool(rs_volume_t&, unit_t)>;

class effects_port_t {
public:
    virtual ~effects_port_t() = default;

    // The single effect `id` for `count` targets: unit ids every
    // `key_stride` bytes from `keys` (null: all 0) and rectangles every
    // `rect_stride` bytes from `rects`.
    virtual node_ptr play_singly(std::int32_t id, const grid_rect_t& source, std::size_t count,
                                 const unit_t* keys, std::size_t key_stride,
                                 const grid_rect_t* rects, std::size_t rect_stride,
                                 const volume_of_t& volume_of) = 0;
    // The facade's own volume of a unit.
    virtual bool query_unit_volume(rs_volume_t& volume, unit_t unit) = 0;
    virtual node_ptr singly_at_point(std::int32_t id, float x, float y) = 0;
    virtual node_ptr singly_on_actor(std::int32_t id, unit_t unit) = 0;

    // The moments of table effect `id` from `source` toward `target`; zero
    // for a missing row.
    virtual effect_moments_t effect_timing(std::int32_t id, const grid_rect_t& source,
                                           floor_point_t target) = 0;
    virtual node_ptr play_effect(std::int32_t id, const effect_source_t& source,
                                 std::int32_t direction, std::vector<floor_point_t> main_points,
                                 std::vector<floor_point_t> secondary_points,
                                 std::vector<grid_cell_t> cells,
                                 std::function<void(D3DXVECTOR3&)> adjust) = 0;

    // Fixed effect numbers spawned at a world point.
    virtual node_ptr spawn704(D3DXVECTOR3 position) = 0;
    virtual node_ptr spawn705(D3DXVECTOR3 position, bool sound) = 0;
    virtual node_ptr signed_spawn(D3DXVECTOR3 position, double value, bool zero) = 0;
};

}  // namespace tavrin::Interface
