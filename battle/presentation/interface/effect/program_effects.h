#pragma once

// The program's effects port: the bodies behind the facade's effect
// operations, spawning through the effect runtime's one port (effect_env_t).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/presentation/interface/effect/effect_env.h"
#include "battle/presentation/interface/effect/effect_rows.h"
#include "battle/presentation/interface/effect/unit_door.h"
#include "battle/presentation/interface/effects_port.h"
#include "puppet/implement.h"

namespace tavrin::Interface {

struct program_effects_setup_t {
    effect_env_t env;
    singly_table_t* singly = nullptr;
    effect_table_t* effects = nullptr;
    actor_table_t* actors = nullptr;
    // The battle's units (unit_door.h); null: only the actors' geometry
    // gives volumes and the player's id reads 0.
    const effect_units_t* units = nullptr;
    // Pulls a point towards the camera eye (scaling `factor` alike); empty:
    // points stay.
    std::function<bool(D3DXVECTOR3&, float&, float)> pull;
    // The thrown objects' puppets live in the state's 3D scene and advance
    // with its core (env.scene is then set by the port).
    bool scene_of_state = false;
};

class program_effects_t final : public effects_port_t {
public:
    program_effects_t(implement_t& state, program_effects_setup_t setup);

    node_ptr play_singly(std::int32_t id, const grid_rect_t& source, std::size_t count,
                         const unit_t* keys, std::size_t key_stride, const grid_rect_t* rects,
                         std::size_t rect_stride, const volume_of_t& volume_of) override;
    // The actor's geometry (size a, radius b, height c), else the unit's
    // actor row (radius NaN 5, height NaN 1; a from configuration cell 118
    // for flags 0x400, 117 for 0x4 or 0x8, else 1); else false.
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

    const effect_env_t& env() const { return setup_.env; }

private:
    implement_t& state_;
    program_effects_setup_t setup_;
    puppet::scene_t scene_;
};

// The number of a signed spawn: 709 below 0, 708 above, 708 + the zero flag
// for 0 (NaN counts as 0).
std::int32_t signed_spawn_number(double value, bool zero);

}  // namespace tavrin::Interface
