#pragma once

// The port through which the battle actors fill the facade: the actor
// registry, the actor queries, and the nodes that make, move, show, hide and
// change actors. The battle actors install it; each battle's presentation
// state makes one (port_makers.h).
//
// Node operations build and return a node; nothing happens before the node
// runs. A unit without an actor makes the node do nothing when it runs.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/string.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

class actor_t;
class actor_init_t;
class action_informer_t;

class actors_port_t {
public:
    using weak_handle = std::weak_ptr<const void>;
    using shared_handle = std::shared_ptr<void>;
    using unit_set = std::shared_ptr<const std::set<unit_t>>;

    virtual ~actors_port_t() = default;

    // The registry.
    virtual std::shared_ptr<actor_t> add_actor(const std::shared_ptr<actor_init_t>& init) = 0;
    virtual void remove_actor(unit_t unit) = 0;
    virtual std::shared_ptr<actor_t> find_actor(unit_t unit) = 0;
    virtual const std::map<unit_t, std::shared_ptr<actor_t>>& actors() const = 0;
    virtual void preload(std::int32_t actor_id) = 0;
    virtual void preload_all(const std::vector<std::int32_t>& actor_ids) = 0;
    // The geometry of the unit's actor, or of the snapshot its destroyed
    // actor left; null for unit 0 and a unit never added.
    virtual const action_informer_t* informer_of(unit_t unit) = 0;
    // Appends handles that keep every actor's figure resources loaded (its
    // holder's, its accessories' models, its face textures).
    virtual void collect_resources(std::vector<std::shared_ptr<void>>& keep) = 0;

    // Queries, answered at once.
    virtual bool is_actor_busy(unit_t unit) = 0;
    virtual bool is_actor_flagged(unit_t unit) = 0;
    virtual extent_t actor_extent(unit_t unit, float lift) = 0;
    virtual double motion_time(unit_t unit, const basic_string_t<char>& name) = 0;
    // The timing points of the named motion of the unit's puppet; zeros
    // without actor or motion.
    virtual motion_points_t motion_points(unit_t unit, const basic_string_t<char>& name) = 0;
    virtual companion_t find_companion() = 0;
    // The position provider of attachment point `index` of the unit's
    // puppet: each call writes the point's current world position. Empty
    // when the unit has no actor, its actor no puppet or the puppet no such
    // point.
    virtual std::function<void(D3DXVECTOR3&)> locater(unit_t unit, std::int32_t index) = 0;

    // Making, removing and changing actors.
    virtual node_ptr create_actor(const std::shared_ptr<actor_init_t>& init) = 0;
    virtual node_ptr attach_model(unit_t unit, std::int32_t slot, std::int32_t actor_id) = 0;
    virtual node_ptr erase_actor(unit_t unit) = 0;
    virtual node_ptr dead(unit_t unit, bool at_once) = 0;
    virtual node_ptr keep_with_actor(unit_t unit, shared_handle kept) = 0;
    virtual node_ptr set_conditions(unit_t unit, std::vector<std::int32_t> images,
                                    std::vector<aura_t> auras) = 0;
    virtual node_ptr set_passive(unit_t unit, std::int32_t passive, bool on, bool at_once) = 0;
    virtual node_ptr set_footer(unit_t unit, basic_string_t<char16_t> text) = 0;
    virtual node_ptr set_footer_gauge(unit_t unit, basic_string_t<char16_t> text,
                                      std::int32_t highlight, double maximum, double value) = 0;
    virtual node_ptr animate_footer_hp(unit_t unit, std::int32_t highlight, double maximum,
                                       double value) = 0;
    virtual node_ptr alpha(unit_t unit, double to, double end, double rise, double fall) = 0;
    virtual node_ptr set_actor_key(unit_t unit, std::int32_t key, bool on, bool restart) = 0;
    virtual node_ptr pause_bogey(unit_t unit, weak_handle watched) = 0;
    virtual node_ptr place_puppet(unit_t unit, bool beside, floor_point_t point) = 0;
    virtual node_ptr place_actor(unit_t unit, grid_cell_t cell) = 0;
    virtual node_ptr swap(unit_t first, unit_t second, floor_point_t point, weak_handle watched,
                          double duration) = 0;
    virtual node_ptr swap_one(unit_t unit, bool reveal, floor_point_t point, weak_handle watched,
                              double duration) = 0;
    virtual node_ptr set_markers(unit_set units) = 0;
    virtual node_ptr reset_markers(unit_set units) = 0;
    virtual node_ptr refresh_markers(std::int32_t tag, bool flag) = 0;
    virtual node_ptr hide_on_radar(unit_t unit, shared_handle completion) = 0;
    virtual node_ptr end_hug(unit_t unit) = 0;
    virtual node_ptr show_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                                fade_timing_t back, std::int32_t speed_class) = 0;
    virtual node_ptr hide_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                                fade_timing_t back, std::int32_t speed_class, double target) = 0;
    virtual node_ptr turn(unit_t unit, std::uint32_t direction, bool lean, bool refresh) = 0;
    virtual node_ptr warp(unit_t unit, shared_handle warp, weak_handle watched) = 0;
    virtual node_ptr play_animation(unit_t unit, basic_string_t<char> name, bool flag,
                                    std::int32_t play_mode, std::int32_t one_shot,
                                    shared_handle kept, double time) = 0;
    virtual node_ptr play_motion(unit_t unit, std::int32_t motion, weak_handle completion,
                                 shared_handle kept, bool option) = 0;
    // The motion for `length` seconds; the node ends with it.
    virtual node_ptr play_motion_for(unit_t unit, std::int32_t motion, double length) = 0;

    // Motion commands.
    virtual node_ptr run(unit_t unit, grid_cell_t to, double time_per_cell) = 0;
    virtual node_ptr fly(unit_t unit, grid_cell_t to, double time) = 0;
    virtual node_ptr launch(unit_t unit, double speed) = 0;
    virtual node_ptr subside(unit_t unit, double speed) = 0;
    virtual node_ptr drop(unit_t unit, double speed) = 0;
    virtual node_ptr toss(unit_t unit, float apex, double duration, double portion) = 0;
    virtual node_ptr stepback(unit_t unit, floor_point_t to, std::int32_t direction, float apex,
                              double duration) = 0;
    // Every form of the step: `final_record` and `target` may be null;
    // `by_angle` takes `angle` in place of the direction.
    struct step_t {
        grid_cell_t home;
        floor_point_t home_point;
        bool by_angle = false;
        float angle = 0.0f;
        std::int32_t direction = -1;
        const step_final_t* final_record = nullptr;
        const floor_point_t* target = nullptr;
        float out_height = 0.0f;
        double out_time = 0.0;
        double return_start = 0.0;
        double back_time = 0.0;
        shared_handle warp;
        float distance = 1.0f;
        float back_height = 0.0f;
    };
    virtual node_ptr step(unit_t unit, const step_t& step) = 0;
    virtual node_ptr move2(unit_t unit, grid_cell_t to, std::int32_t direction, double duration,
                           bool dust, float apex) = 0;
    virtual node_ptr recipro(unit_t unit, grid_cell_t home, floor_point_t target, double go,
                             double hold, double back) = 0;
    virtual node_ptr dynamic(unit_t unit, unit_t other, std::int32_t point, double duration,
                             float arc) = 0;
    virtual node_ptr unit_wait(unit_t unit, weak_handle watched) = 0;
    virtual node_ptr hiscale(unit_t unit, weak_handle watched, float height, float factor) = 0;
    virtual node_ptr blur(unit_t unit, weak_handle watched) = 0;

    // Marks over cells.
    virtual node_ptr pop_mark(grid_rect_t rect, unit_t unit, bool sound) = 0;
    virtual node_ptr pop_signed_mark(grid_rect_t rect, unit_t unit, double value, bool zero) = 0;
    virtual node_ptr pop_plain_mark(grid_rect_t rect, unit_t unit, float lift) = 0;
    virtual node_ptr pop_signed_mark_between(grid_rect_t from, grid_rect_t to, unit_t unit,
                                             double value, bool zero) = 0;
    // The hit mark over a target, its size weighted by where the blow came
    // from (1.0 from behind to 5.0 head-on).
    virtual node_ptr pop_weighted_mark(grid_rect_t rect, unit_t unit, double weight) = 0;

    // The actor callbacks that callers build directly.
    virtual node_ptr place_actor_at_height(unit_t unit, grid_cell_t cell, float height) = 0;
    virtual node_ptr place_actor_at_point(unit_t unit, floor_point_t point, float height) = 0;
    virtual node_ptr actor_height(unit_t unit, float height) = 0;
    virtual node_ptr scale_actor(unit_t unit, float scale, double seconds) = 0;
    virtual node_ptr fade_actor(unit_t unit, bool in, bool at_once) = 0;
    virtual node_ptr modify_actor(unit_t unit, modify_t modification) = 0;
    virtual node_ptr change_aura(unit_t unit, aura_t aura, bool flag) = 0;
    virtual node_ptr begin_hug(unit_t unit, unit_t partner, bool flag) = 0;
    virtual node_ptr hold_hug(unit_t unit, unit_t partner) = 0;
    virtual node_ptr two_actor(std::vector<unit_t> units, std::int32_t counter_start,
                               floor_point_t point) = 0;
    virtual node_ptr connect_bogeys(std::vector<unit_t> units) = 0;
    virtual node_ptr end_one_shot(unit_t unit) = 0;
    virtual node_ptr face_angle(unit_t unit, float yaw, bool lean, bool refresh) = 0;
    virtual node_ptr pause_bogey_which(unit_t unit, weak_handle pause, std::int32_t which) = 0;
    virtual node_ptr vanish_smoke(unit_t unit, std::int32_t size) = 0;
    virtual node_ptr hide_marker(unit_t unit, weak_handle hider) = 0;
    virtual node_ptr marker_blind(bool flag) = 0;
    virtual node_ptr preload_callback(std::vector<std::int32_t> actor_ids) = 0;
    virtual node_ptr walk_token(std::weak_ptr<const void> token) = 0;
    // Registers `token` (weakly) with the unit's actor when it exists and is
    // active: the actor counts as held while the token lives.
    virtual node_ptr hold_actor(unit_t unit, weak_handle token) = 0;
    // The condition display of the unit's actor: the condition ids added
    // and removed.
    virtual node_ptr update_conditions(unit_t unit, std::vector<std::int32_t> added,
                                       std::vector<std::int32_t> removed) = 0;
};

}  // namespace tavrin::Interface
