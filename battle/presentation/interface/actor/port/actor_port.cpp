// The program's actors port: each operation it fills builds its node from
// the bodies of the motion commands and of the facade.

#include "battle/presentation/interface/actor/port/actor_port.h"

#include <cmath>
#include <utility>

#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/facade/facade.h"
#include "battle/presentation/interface/actor/motion_cmd/makers.h"
#include "battle/presentation/interface/actor/motion_cmd/motion_command.h"
#include "battle/presentation/interface/effects_port.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"

namespace tavrin::Interface {

using namespace motion_cmd;

battle_actors_t::battle_actors_t(implement_t& state, puppet::system_t& puppets, actor_table_t& rows)
    : actor_registry_t(state, puppets, rows),
      steps_(std::make_shared<tavrin::driver::container_t>()) {
    if (state.core() != nullptr)
        state.core()->advancers().push_back(steps_->detail());
}

battle_actors_t::~battle_actors_t() = default;

bool battle_actors_t::is_actor_busy(unit_t unit) {
    return actor_busy(*this, unit);
}

bool battle_actors_t::is_actor_flagged(unit_t unit) {
    return actor_flagged(*this, unit);
}

node_ptr battle_actors_t::create_actor(const std::shared_ptr<actor_init_t>& init) {
    return make_create_actor(&state(), init);
}

node_ptr battle_actors_t::attach_model(unit_t unit, std::int32_t slot, std::int32_t actor_id) {
    return make_attach_model(&state(), rows(), unit, slot, actor_id);
}

node_ptr battle_actors_t::erase_actor(unit_t unit) {
    return make_erase_actor(&state(), unit);
}

node_ptr battle_actors_t::keep_with_actor(unit_t unit, shared_handle kept) {
    return make_actor_callback(&state(), unit, [kept = std::move(kept)](battle_actor_t& actor) {
        if (kept)
            actor.held_objects.push_back(kept);
    });
}

node_ptr battle_actors_t::set_actor_key(unit_t unit, std::int32_t key, bool on, bool restart) {
    return make_actor_callback(&state(), unit, [key, on, restart](battle_actor_t& actor) {
        actor.set_keyed_state(key, on, restart);
    });
}

node_ptr battle_actors_t::place_actor(unit_t unit, grid_cell_t cell) {
    return make_actor_callback(&state(), unit, [cell](battle_actor_t& actor) {
        const D3DXVECTOR3 world = cell_world(cell);
        if (std::isnan(world.x) || std::isnan(world.z))
            return;
        actor.remember_cell(cell);
        actor.set_position({world.x, actor.base_position.y, world.z});
    });
}

node_ptr battle_actors_t::swap(unit_t first, unit_t second, floor_point_t point,
                               weak_handle watched, double duration) {
    return make_pair_swap(&state(), steps_, first, second, point, std::move(watched), duration);
}

node_ptr battle_actors_t::swap_one(unit_t unit, bool reveal, floor_point_t point,
                                   weak_handle watched, double duration) {
    return make_single_swap(&state(), steps_, unit, reveal, point, std::move(watched), duration);
}

node_ptr battle_actors_t::set_markers(unit_set units) {
    return make_set_markers(&state(), std::move(units));
}

node_ptr battle_actors_t::reset_markers(unit_set units) {
    return make_reset_markers(&state(), std::move(units));
}

node_ptr battle_actors_t::refresh_markers(std::int32_t, bool flag) {
    return make_update_marker(&state(), flag);
}

// The facade stores the switch in the node it pushes behind this one.
node_ptr battle_actors_t::marker_blind(bool) {
    return make_noop_callback(&state());
}

node_ptr battle_actors_t::show_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                                     fade_timing_t back, std::int32_t speed_class) {
    return make_show_request(&state(), unit, std::move(completion), timing, back, speed_class);
}

node_ptr battle_actors_t::hide_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                                     fade_timing_t back, std::int32_t speed_class, double target) {
    return make_hide_request(&state(), unit, std::move(completion), timing, back, speed_class,
                             target);
}

node_ptr battle_actors_t::warp(unit_t unit, shared_handle warp, weak_handle watched) {
    return make_warp(&state(), steps_, unit, std::move(warp), std::move(watched));
}

node_ptr battle_actors_t::play_animation(unit_t unit, basic_string_t<char> name, bool flag,
                                         std::int32_t play_mode, std::int32_t one_shot,
                                         shared_handle kept, double time) {
    return make_play_animation(&state(), unit, std::move(name), flag, play_mode, one_shot,
                               std::move(kept), time);
}

node_ptr battle_actors_t::play_motion(unit_t unit, std::int32_t motion, weak_handle completion,
                                      shared_handle kept, bool option) {
    return make_play_motion(&state(), unit, motion, std::move(completion), std::move(kept), option);
}

node_ptr battle_actors_t::play_motion_for(unit_t unit, std::int32_t motion, double length) {
    return make_play_motion_for(&state(), unit, motion, length);
}

node_ptr battle_actors_t::pop_mark(grid_rect_t rect, unit_t unit, bool sound) {
    effects_port_t* effects = state().effects();
    if (effects == nullptr)
        return make_noop_callback(&state());
    return effects->spawn705(mark_point(state(), rect, unit, 0.0f), sound);
}

node_ptr battle_actors_t::pop_signed_mark(grid_rect_t rect, unit_t unit, double value, bool zero) {
    effects_port_t* effects = state().effects();
    if (effects == nullptr)
        return make_noop_callback(&state());
    return effects->signed_spawn(mark_point(state(), rect, unit, 0.0f), value, zero);
}

node_ptr battle_actors_t::pop_plain_mark(grid_rect_t rect, unit_t unit, float lift) {
    effects_port_t* effects = state().effects();
    if (effects == nullptr)
        return make_noop_callback(&state());
    return effects->spawn704(mark_point(state(), rect, unit, lift));
}

node_ptr battle_actors_t::pop_signed_mark_between(grid_rect_t from, grid_rect_t to, unit_t unit,
                                                  double value, bool zero) {
    effects_port_t* effects = state().effects();
    if (effects == nullptr)
        return make_noop_callback(&state());
    return effects->signed_spawn(mark_point_between(state(), from, to, unit), value, zero);
}

// The weighted hit mark's spawn belongs to the single effects.
node_ptr battle_actors_t::pop_weighted_mark(grid_rect_t, unit_t, double) {
    return later("pop_weighted_mark");
}

node_ptr battle_actors_t::run(unit_t unit, grid_cell_t to, double time_per_cell) {
    return make_run(&state(), unit, to, time_per_cell);
}

node_ptr battle_actors_t::fly(unit_t unit, grid_cell_t to, double time) {
    return make_fly(&state(), unit, to, time);
}

node_ptr battle_actors_t::launch(unit_t unit, double speed) {
    return make_launch(&state(), unit, speed);
}

node_ptr battle_actors_t::subside(unit_t unit, double speed) {
    return make_subside(&state(), unit, speed);
}

node_ptr battle_actors_t::drop(unit_t unit, double speed) {
    return make_drop(&state(), unit, speed);
}

node_ptr battle_actors_t::toss(unit_t unit, float apex, double duration, double portion) {
    return make_toss(&state(), unit, apex, duration, portion);
}

node_ptr battle_actors_t::stepback(unit_t unit, floor_point_t to, std::int32_t direction,
                                   float apex, double duration) {
    return make_stepback(&state(), unit, to, direction, apex, duration);
}

node_ptr battle_actors_t::step(unit_t unit, const step_t& step) {
    return make_step(&state(), unit, step);
}

node_ptr battle_actors_t::move2(unit_t unit, grid_cell_t to, std::int32_t direction,
                                double duration, bool dust, float apex) {
    return make_move2(&state(), unit, to, direction, duration, dust, apex);
}

node_ptr battle_actors_t::recipro(unit_t unit, grid_cell_t home, floor_point_t target, double go,
                                  double hold, double back) {
    return make_recipro(&state(), unit, home, target, go, hold, back);
}

node_ptr battle_actors_t::dynamic(unit_t unit, unit_t other, std::int32_t point, double duration,
                                  float arc) {
    return make_dynamic(&state(), unit, 0, 0, 0, other, point, duration, arc);
}

node_ptr battle_actors_t::unit_wait(unit_t unit, weak_handle watched) {
    return make_unit_wait(&state(), unit, watched);
}

node_ptr battle_actors_t::hiscale(unit_t unit, weak_handle watched, float height, float factor) {
    return make_hiscale(&state(), unit, watched, height, factor);
}

node_ptr battle_actors_t::blur(unit_t unit, weak_handle watched) {
    return make_blur(&state(), unit, watched);
}

}  // namespace tavrin::Interface
