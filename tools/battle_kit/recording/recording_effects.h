#pragma once

// The kit's effects port: every effect answers a recorded node that ends at
// once; no unit has a volume and a table effect has the moments the
// recorder lists for it (zeros for any other).

#include "battle/presentation/interface/effects_port.h"
#include "tools/battle_kit/recording/recording_base.h"

namespace battle_kit {

class recording_effects_t : public effects_port_t, private recording_base_t {
public:
    recording_effects_t(implement_t& state, recorder_t& recorder)
        : recording_base_t(state, recorder) {}

    node_ptr play_singly(std::int32_t id, const grid_rect_t& source, std::size_t count,
                         const unit_t* keys, std::size_t key_stride, const grid_rect_t* rects,
                         std::size_t rect_stride, const volume_of_t& volume_of) override;
    bool query_unit_volume(rs_volume_t& volume, unit_t unit) override;
    node_ptr singly_at_point(std::int32_t id, float x, float y) override;
    node_ptr singly_on_actor(std::int32_t id, unit_t unit) override;
    effect_moments_t effect_timing(std::int32_t id, const grid_rect_t& source,
                                   floor_point_t target) override;
    node_ptr play_effect(std::int32_t id, const effect_source_t& source, std::int32_t direction,
                         std::vector<floor_point_t> main_points,
                         std::vector<floor_point_t> secondary_points,
                         std::vector<grid_cell_t> cells,
                         std::function<void(D3DXVECTOR3&)> adjust) override;
    node_ptr spawn704(D3DXVECTOR3 position) override;
    node_ptr spawn705(D3DXVECTOR3 position, bool sound) override;
    node_ptr signed_spawn(D3DXVECTOR3 position, double value, bool zero) override;
};

}  // namespace battle_kit
