#pragma once

// The base of the program's actors port: the registry of a battle's actors
// by unit id, with a two-entry most-recently-used cache in front of it and
// the map of the snapshots removed actors leave behind; the queries on
// actors; the figures' resources for the battle's backup. The node
// operations answer a node that does nothing (logged once per operation)
// until the port (actor/port) gives them their bodies.
//
// Frame thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/presentation/interface/actors_port.h"
#include "battle/presentation/interface/informer.h"
#include "puppet/implement.h"

namespace tavrin::puppet {
struct system_t;
}

namespace tavrin::Interface {

class implement_t;
class battle_actor_t;
class marks_maker_t;

// The node operations answer nodes that do nothing here; the port library
// (actor/port) derives the program's port from this one with their bodies.
class actor_registry_t : public actors_port_t {
public:
    // The actors of `state` are made with `puppets` in the battle's scene
    // (its core's advancer container, its 3D scene's render container and
    // shadow list) from the rows of `rows`, which all outlive the port.
    actor_registry_t(implement_t& state, puppet::system_t& puppets, actor_table_t& rows);
    ~actor_registry_t() override;

    // ---- The registry.

    // Makes the actor of a unit_actor_init_t with a unit and a row (empty
    // otherwise), hands it to the HUD's world-effect join, registers it
    // (releasing an actor registered under the unit before) and puts it in
    // cache entry 0.
    std::shared_ptr<actor_t> add_actor(const std::shared_ptr<actor_init_t>& init) override;
    // Hides the unit's actor at once (an opacity factor 0 kept by the
    // actor), unregisters it, clears the cache ids of the unit and tells
    // the HUD (remove_valet(unit, 0)). The actor lives on while others hold
    // it.
    void remove_actor(unit_t unit) override;
    // Entry 0, then entry 1 (swapping the entries), then the map.
    std::shared_ptr<actor_t> find_actor(unit_t unit) override;
    const std::map<unit_t, std::shared_ptr<actor_t>>& actors() const override { return actors_; }
    const action_informer_t* informer_of(unit_t unit) override;
    void collect_resources(std::vector<std::shared_ptr<void>>& keep) override;

    // The unit's actor as the actor library's own type; null without.
    std::shared_ptr<battle_actor_t> find_battle_actor(unit_t unit);
    // Grows by one on every actor added.
    std::int32_t generation() const { return generation_; }
    // A cache entry: unit 0 is empty; the actor is held weakly.
    struct cache_entry_t {
        unit_t unit = 0;
        std::weak_ptr<actor_t> actor;
    };
    const std::array<cache_entry_t, 2>& cache() const { return cache_; }
    const std::shared_ptr<residua_t>& residua() const { return residua_; }

    // ---- Queries.

    extent_t actor_extent(unit_t unit, float lift) override;
    double motion_time(unit_t unit, const basic_string_t<char>& name) override;
    motion_points_t motion_points(unit_t unit, const basic_string_t<char>& name) override;
    std::function<void(D3DXVECTOR3&)> locater(unit_t unit, std::int32_t index) override;
    bool is_actor_busy(unit_t unit) override;
    bool is_actor_flagged(unit_t unit) override;
    companion_t find_companion() override;
    void preload(std::int32_t actor_id) override;
    void preload_all(const std::vector<std::int32_t>& actor_ids) override;

    // ---- Node operations that later parts fill: each answers a node that
    // does nothing.
    node_ptr create_actor(const std::shared_ptr<actor_init_t>& init) override;
    node_ptr attach_model(unit_t unit, std::int32_t slot, std::int32_t actor_id) override;
    node_ptr erase_actor(unit_t unit) override;
    node_ptr dead(unit_t unit, bool at_once) override;
    node_ptr keep_with_actor(unit_t unit, shared_handle kept) override;
    node_ptr set_conditions(unit_t unit, std::vector<std::int32_t> images,
                            std::vector<aura_t> auras) override;
    node_ptr set_passive(unit_t unit, std::int32_t passive, bool on, bool at_once) override;
    node_ptr set_footer(unit_t unit, basic_string_t<char16_t> text) override;
    node_ptr set_footer_gauge(unit_t unit, basic_string_t<char16_t> text, std::int32_t highlight,
                              double maximum, double value) override;
    node_ptr animate_footer_hp(unit_t unit, std::int32_t highlight, double maximum,
                               double value) override;
    node_ptr alpha(unit_t unit, double to, double end, double rise, double fall) override;
    node_ptr set_actor_key(unit_t unit, std::int32_t key, bool on, bool restart) override;
    node_ptr pause_bogey(unit_t unit, weak_handle watched) override;
    node_ptr place_puppet(unit_t unit, bool beside, floor_point_t point) override;
    node_ptr place_actor(unit_t unit, grid_cell_t cell) override;
    node_ptr swap(unit_t first, unit_t second, floor_point_t point, weak_handle watched,
                  double duration) override;
    node_ptr swap_one(unit_t unit, bool reveal, floor_point_t point, weak_handle watched,
                      double duration) override;
    node_ptr set_markers(unit_set units) override;
    node_ptr reset_markers(unit_set units) override;
    node_ptr refresh_markers(std::int32_t tag, bool flag) override;
    node_ptr hide_on_radar(unit_t unit, shared_handle completion) override;
    node_ptr end_hug(unit_t unit) override;
    node_ptr show_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                        fade_timing_t back, std::int32_t speed_class) override;
    node_ptr hide_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                        fade_timing_t back, std::int32_t speed_class, double target) override;
    node_ptr turn(unit_t unit, std::uint32_t direction, bool lean, bool refresh) override;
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
    node_ptr marker_blind(bool flag) override;
    node_ptr preload_callback(std::vector<std::int32_t> actor_ids) override;
    node_ptr walk_token(std::weak_ptr<const void> token) override;
    node_ptr hold_actor(unit_t unit, weak_handle token) override;
    node_ptr update_conditions(unit_t unit, std::vector<std::int32_t> added,
                               std::vector<std::int32_t> removed) override;

    // One log line the first time `operation` is met in this battle.
    void not_yet(const char* operation);

protected:
    implement_t& state() { return state_; }
    actor_table_t& rows() { return rows_; }
    // not_yet, then a node that does nothing.
    node_ptr later(const char* operation);
    // What makes the auras and condition marks of the actors made from now
    // on; it must outlive them.
    void set_marks_maker(marks_maker_t* marks) { marks_ = marks; }

private:
    // Entry 0 moves to entry 1 (when not empty); entry 0 becomes {unit,
    // actor}.
    void cache_front(unit_t unit, const std::shared_ptr<actor_t>& actor);

    implement_t& state_;
    puppet::system_t& puppets_;
    actor_table_t& rows_;
    puppet::scene_t scene_;
    std::map<unit_t, std::shared_ptr<actor_t>> actors_;
    std::int32_t generation_ = 0;
    std::array<cache_entry_t, 2> cache_{};
    std::shared_ptr<residua_t> residua_ = std::make_shared<residua_t>();
    std::set<std::string> logged_;
    marks_maker_t* marks_ = nullptr;
};

}  // namespace tavrin::Interface
