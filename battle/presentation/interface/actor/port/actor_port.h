#pragma once

// The program's actors port: the actor registry with the bodies of the
// facade's actor operations, the motion commands and the facade bodies
// (shows and hides, marks, swaps, warps, making and fitting out actors).
// The actor callbacks' bodies come from actor/cb. What the registry still
// answers with a node that does nothing is left to later parts of the
// battle actors.

#include <cstdint>
#include <memory>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor/actor_registry.h"
#include "battle/presentation/interface/actor/aura/program_marks.h"
#include "battle/presentation/interface/actor/cb/cb.h"

namespace tavrin::Interface {

class battle_actors_t final : public actor_registry_t {
public:
    // The step container of the swap and warp steps joins the state's
    // core's advancer container. The turns lean by `screen`, the footers
    // read `footers` and the auras and marks `auras` (what they point to
    // outlives the port).
    battle_actors_t(implement_t& state, puppet::system_t& puppets, actor_table_t& rows,
                    const actor_cb::screen_view_t& screen = {}, const footer_env_t& footers = {},
                    const aura_env_t& auras = {});
    ~battle_actors_t() override;

    // Where the swap and warp steps run, on their own.
    const std::shared_ptr<tavrin::driver::container_t>& steps() const { return steps_; }
    // The battle's walk token as the last walk-token node handed it.
    const std::weak_ptr<const void>& walking_token() const { return walking_token_; }

    bool is_actor_busy(unit_t unit) override;
    bool is_actor_flagged(unit_t unit) override;

    node_ptr create_actor(const std::shared_ptr<actor_init_t>& init) override;
    node_ptr attach_model(unit_t unit, std::int32_t slot, std::int32_t actor_id) override;
    node_ptr erase_actor(unit_t unit) override;
    node_ptr keep_with_actor(unit_t unit, shared_handle kept) override;
    node_ptr set_actor_key(unit_t unit, std::int32_t key, bool on, bool restart) override;
    node_ptr place_actor(unit_t unit, grid_cell_t cell) override;
    node_ptr swap(unit_t first, unit_t second, floor_point_t point, weak_handle watched,
                  double duration) override;
    node_ptr swap_one(unit_t unit, bool reveal, floor_point_t point, weak_handle watched,
                      double duration) override;
    node_ptr set_markers(unit_set units) override;
    node_ptr reset_markers(unit_set units) override;
    node_ptr refresh_markers(std::int32_t tag, bool flag) override;
    node_ptr marker_blind(bool flag) override;
    node_ptr show_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                        fade_timing_t back, std::int32_t speed_class) override;
    node_ptr hide_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                        fade_timing_t back, std::int32_t speed_class, double target) override;
    node_ptr warp(unit_t unit, shared_handle warp, weak_handle watched) override;
    node_ptr play_animation(unit_t unit, basic_string_t<char> name, bool flag,
                            std::int32_t play_mode, std::int32_t one_shot, shared_handle kept,
                            double time) override;
    node_ptr play_motion(unit_t unit, std::int32_t motion, weak_handle completion,
                         shared_handle kept, bool option) override;
    node_ptr play_motion_for(unit_t unit, std::int32_t motion, double length) override;

    node_ptr run(unit_t unit, grid_cell_t to, double time_per_cell) override;
    node_ptr fly(unit_t unit, grid_cell_t to, double time) override;
    node_ptr launch(unit_t unit, double speed) override;
    node_ptr subside(unit_t unit, double speed) override;
    node_ptr drop(unit_t unit, double speed) override;
    node_ptr toss(unit_t unit, float apex, double duration, double portion) override;
    node_ptr stepback(unit_t unit, floor_point_t to, std::int32_t direction, float apex,
                      double duration) override;
    node_ptr step(unit_t unit, const step_t& step) override;
    node_ptr move2(unit_t unit, grid_cell_t to, std::int32_t direction, double duration, bool dust,
                   float apex) override;
    node_ptr recipro(unit_t unit, grid_cell_t home, floor_point_t target, double go, double hold,
                     double back) override;
    node_ptr dynamic(unit_t unit, unit_t other, std::int32_t point, double duration,
                     float arc) override;
    node_ptr unit_wait(unit_t unit, weak_handle watched) override;
    node_ptr hiscale(unit_t unit, weak_handle watched, float height, float factor) override;
    node_ptr blur(unit_t unit, weak_handle watched) override;

    node_ptr pop_mark(grid_rect_t rect, unit_t unit, bool sound) override;
    node_ptr pop_signed_mark(grid_rect_t rect, unit_t unit, double value, bool zero) override;
    node_ptr pop_plain_mark(grid_rect_t rect, unit_t unit, float lift) override;
    node_ptr pop_signed_mark_between(grid_rect_t from, grid_rect_t to, unit_t unit, double value,
                                     bool zero) override;
    node_ptr pop_weighted_mark(grid_rect_t rect, unit_t unit, double weight) override;

    // The actor callbacks.
    node_ptr set_conditions(unit_t unit, std::vector<std::int32_t> images,
                            std::vector<aura_t> auras) override;
    node_ptr set_passive(unit_t unit, std::int32_t passive, bool on, bool at_once) override;
    node_ptr set_footer(unit_t unit, basic_string_t<char16_t> text) override;
    node_ptr set_footer_gauge(unit_t unit, basic_string_t<char16_t> text, std::int32_t highlight,
                              double maximum, double value) override;
    node_ptr animate_footer_hp(unit_t unit, std::int32_t highlight, double maximum,
                               double value) override;
    node_ptr alpha(unit_t unit, double to, double end, double rise, double fall) override;
    // Pauses the following of the bogeys the actor leads.
    node_ptr pause_bogey(unit_t unit, weak_handle watched) override;
    node_ptr place_puppet(unit_t unit, bool beside, floor_point_t point) override;
    node_ptr hide_on_radar(unit_t unit, shared_handle completion) override;
    node_ptr end_hug(unit_t unit) override;
    node_ptr turn(unit_t unit, std::uint32_t direction, bool lean, bool refresh) override;
    node_ptr place_actor_at_height(unit_t unit, grid_cell_t cell, float height) override;
    node_ptr place_actor_at_point(unit_t unit, floor_point_t point, float height) override;
    node_ptr actor_height(unit_t unit, float height) override;
    node_ptr scale_actor(unit_t unit, float scale, double seconds) override;
    node_ptr fade_actor(unit_t unit, bool in, bool at_once) override;
    node_ptr modify_actor(unit_t unit, modify_t modification) override;
    node_ptr change_aura(unit_t unit, aura_t aura, bool flag) override;
    node_ptr begin_hug(unit_t unit, unit_t partner, bool flag) override;
    node_ptr hold_hug(unit_t unit, unit_t partner) override;
    node_ptr two_actor(std::vector<unit_t> units, std::int32_t counter_start,
                       floor_point_t point) override;
    node_ptr connect_bogeys(std::vector<unit_t> units) override;
    node_ptr end_one_shot(unit_t unit) override;
    node_ptr face_angle(unit_t unit, float yaw, bool lean, bool refresh) override;
    node_ptr pause_bogey_which(unit_t unit, weak_handle pause, std::int32_t which) override;
    node_ptr vanish_smoke(unit_t unit, std::int32_t size) override;
    node_ptr hide_marker(unit_t unit, weak_handle hider) override;
    node_ptr hold_actor(unit_t unit, weak_handle token) override;
    // Keeps the token (weakly) for the actors that walk, per battle.
    node_ptr walk_token(std::weak_ptr<const void> token) override;

private:
    std::shared_ptr<tavrin::driver::container_t> steps_;
    actor_cb::screen_view_t screen_;
    footer_env_t footers_;
    program_marks_t marks_;
    std::weak_ptr<const void> walking_token_;
};

}  // namespace tavrin::Interface
