#pragma once

// The battle presentation facade. The battle rules and the presentation
// orders never draw: everything they want shown goes through one facade per
// battle, whose operations build command nodes (command.h) and return them.
// The caller pushes a node into one of the facade's two root containers, or
// behind another node, and the node then runs frame by frame. Building a node
// changes nothing; the effect happens when the node runs.
//
// Order within a step of the battle mode's core: the sub container
// (0x80000002) drives its commands, then the main container (0x80000003),
// then the wait_drive watchers (0x80000004), then every ordinary node
// (priority 0: sustained commands, waits), and last the facade state's own
// advance (0x7FFFFFFD).
//
// The facade itself builds the wait and callback nodes, the node searches,
// the adventure-request callback and wait_drive; everything else goes
// through the ports of its state (implement.h): the battle actors, the HUD,
// the camera, the effects and the sound. An operation of an absent port
// answers a node that does nothing.
//
// Frame thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/noncopyable.h"
#include "base/string.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/effects_port.h"
#include "battle/presentation/interface/port_makers.h"
#include "battle/presentation/interface/values.h"

struct D3DLIGHT9;

namespace tavrin::core {
class core_t;
class has_3d_t;
class has_adv_t;
}  // namespace tavrin::core

namespace tavrin::driver {
class container_t;
}

namespace tavrin::Interface {

class implement_t;
class actor_init_t;
class stage_host_t;

class interface_t : private tavrin::noncopyable {
public:
    using weak_handle = std::weak_ptr<const void>;
    using shared_handle = std::shared_ptr<void>;
    using text_t = basic_string_t<char16_t>;
    using unit_set = std::shared_ptr<const std::set<unit_t>>;

    // Builds the state (implement.h) with the mode's side (stage_host.h,
    // made for a core by interface/host/core_host.h; owned by the state),
    // the battle's four-word system record and the makers of the ports.
    // Exceptions of the state's construction reach the caller.
    interface_t(std::unique_ptr<stage_host_t> host, void* system_record,
                const port_makers_t& makers);
    ~interface_t();

    implement_t* state() const { return impl_; }
    tavrin::core::core_t* core() const { return core_; }
    tavrin::core::has_3d_t* scene() const { return scene_; }
    void* system_record() const { return system_record_; }

    // ---- The root containers and the drive watcher.

    // The first root container (0x80000002).
    std::shared_ptr<tavrin::driver::container_t> sub_container() const;
    // The second root container (0x80000003): where callers usually push.
    std::shared_ptr<tavrin::driver::container_t> container() const;
    // Calls `function` once, on the first step at which the sub container
    // has no live command, then removes the watcher; an empty function is
    // not called. The core's owned-node list keeps the watcher until then;
    // the result lets the caller keep it too.
    std::shared_ptr<void> wait_drive(const std::function<void()>& function);

    // ---- Waits and callbacks.

    // Ends once `seconds` of running steps have passed (on the first running
    // step for 0, negative or NaN).
    node_ptr wait_time(double seconds);
    // Ends on the first running step at which the watched object is gone.
    node_ptr wait_watch(weak_handle watched);
    // As wait_watch, and bound to every unit for the node searches.
    node_ptr odd(weak_handle watched);
    // A callback that drops its copy of `held` when it runs (so a
    // wait_watch on it ends after the callback ran).
    node_ptr callback(const shared_handle& held);
    node_ptr callback(shared_handle&& held);
    // The copying form of callback, by its callers' name.
    node_ptr drop_handle(const shared_handle& held) { return callback(held); }

    // Appends {no script, `name`, `before`, `after`} at the back of the
    // battle's adventure-request queue when it runs.
    node_ptr enqueue(text_t name, std::function<void()> before, std::function<void()> after);

    // ---- Node searches: after what a new command of these units chains.

    // A join after the unit's live commands in the sub container (an odd_t
    // counts for every unit), or a node started at once when there are none.
    node_ptr find_actor_node(unit_t unit);
    node_ptr find_actors_node(const std::vector<unit_t>& units);
    // The units a and b; 0 is left out.
    node_ptr find_actors_node(unit_t a, unit_t b);
    // As above, in the main container.
    node_ptr find_main_actor_node(unit_t unit);
    node_ptr find_main_actors_node(unit_t a, unit_t b);
    node_ptr find_actor_node_main(unit_t unit) { return find_main_actor_node(unit); }
    node_ptr find_pair_node(unit_t a, unit_t b) { return find_actors_node(a, b); }
    node_ptr find_pair_node_main(unit_t a, unit_t b) { return find_main_actors_node(a, b); }

    // ---- Actor queries (answered at once).

    // True while the unit's actor is held hidden (its fader is busy).
    bool is_actor_busy(unit_t unit);
    bool is_actor_flagged(unit_t unit);
    bool has_actor_flag(unit_t unit) { return is_actor_flagged(unit); }
    // {width, height + lift} of the unit's actor; {0, 0} without one.
    extent_t actor_extent(unit_t unit, float lift = 0.0f);
    // Seconds of the named animation on the unit's actor; 0 without actor or
    // animation.
    double motion_time(unit_t unit, const basic_string_t<char>& name);
    // motion_time of the motion table's animation for `motion`.
    double motion_time_of(unit_t unit, std::int32_t motion);
    // The five timing points of the named animation of the unit's puppet;
    // zeros without actor or animation.
    motion_points_t motion_points(unit_t unit, const basic_string_t<char>& name);
    void preload(std::int32_t actor_id);
    companion_t find_companion();
    // The position provider of attachment point `index` of the unit's
    // puppet (writes its current world position on every call); empty
    // without an actor, a puppet or such a point.
    std::function<void(D3DXVECTOR3&)> locater(unit_t unit, std::int32_t index);
    // The facade's own volume of a unit; false when unknown.
    bool query_unit_volume(rs_volume_t& volume, unit_t unit);
    // True when the centre of the cell projects inside the screen.
    bool on_screen(grid_cell_t cell);
    // Puts the scene's camera on the cell's world position at once (a
    // restored battle's camera on its player); an unset coordinate leaves
    // the camera as it is.
    void place_camera(grid_cell_t cell);

    // ---- Actors: making, removing and changing them.

    node_ptr create_actor(const std::shared_ptr<actor_init_t>& init);
    node_ptr attach_model(unit_t unit, std::int32_t slot, std::int32_t actor_id);
    node_ptr erase_actor(unit_t unit);
    node_ptr dead(unit_t unit, bool at_once);
    node_ptr keep_with_actor(unit_t unit, shared_handle kept);
    node_ptr set_conditions(unit_t unit, std::vector<std::int32_t> images,
                            std::vector<aura_t> auras);
    node_ptr set_passive(unit_t unit, std::int32_t passive, bool on, bool at_once);
    node_ptr set_footer(unit_t unit, text_t text);
    node_ptr set_footer_gauge(unit_t unit, text_t text, std::int32_t highlight, double maximum,
                              double value);
    node_ptr animate_footer_hp(unit_t unit, std::int32_t highlight, double maximum, double value);
    // A timed opacity change: to `to` over `rise`, held until end - fall,
    // back to 1 at `end`.
    node_ptr alpha(unit_t unit, double to, double end, double rise, double fall);
    node_ptr set_actor_key(unit_t unit, std::int32_t key, bool on, bool restart);
    node_ptr pause_bogey(unit_t unit, weak_handle watched);
    node_ptr pause_companions(unit_t unit, weak_handle watched) {
        return pause_bogey(unit, watched);
    }
    node_ptr place_puppet(unit_t unit, bool beside, floor_point_t point);
    node_ptr place_actor(unit_t unit, grid_cell_t cell);
    node_ptr swap(unit_t first, unit_t second, floor_point_t point, weak_handle watched,
                  double duration);
    node_ptr swap_one(unit_t unit, bool reveal, floor_point_t point, weak_handle watched,
                      double duration);
    node_ptr set_markers(unit_set units);
    node_ptr reset_markers(unit_set units);
    // `tag` is not used; `flag` is copied.
    node_ptr refresh_markers(std::int32_t tag, const bool& flag);
    node_ptr update_markers(bool flag) { return refresh_markers(0, flag); }
    node_ptr hide_on_radar(unit_t unit, shared_handle completion);
    node_ptr end_hug(unit_t unit);
    node_ptr show_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                        fade_timing_t back, std::int32_t speed_class);
    node_ptr hide_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                        fade_timing_t back, std::int32_t speed_class, double target);
    // Turns to direction x 2 pi / 8; above 7 keeps the facing.
    node_ptr turn(unit_t unit, std::uint32_t direction, bool lean = false, bool refresh = false);
    // An empty warp handle answers a node that ends at once.
    node_ptr warp(unit_t unit, shared_handle warp, weak_handle watched);
    node_ptr hold_warp(unit_t unit, shared_handle record, weak_handle token) {
        return warp(unit, std::move(record), std::move(token));
    }
    node_ptr play_animation(unit_t unit, basic_string_t<char> name, bool flag,
                            std::int32_t play_mode, std::int32_t one_shot, shared_handle kept,
                            double time);
    node_ptr play_animation(unit_t unit, const char* name, bool flag, std::int32_t play_mode,
                            std::int32_t one_shot, shared_handle kept, double time);
    // play_animation with the motion table's name, play mode and one-shot
    // flag of `motion`.
    node_ptr play_motion_animation(unit_t unit, std::int32_t motion, bool flag, shared_handle kept,
                                   double time);
    node_ptr play_motion(unit_t unit, std::int32_t motion, weak_handle completion,
                         shared_handle kept, bool option);
    node_ptr play_motion(unit_t unit, std::int32_t motion) {
        return play_motion(unit, motion, {}, {}, false);
    }
    // Plays the motion for `length` seconds, then lets it end.
    node_ptr play_motion_for(unit_t unit, std::int32_t motion, double length);

    // ---- Actor motion commands.

    node_ptr run(unit_t unit, grid_cell_t to, double time_per_cell);
    node_ptr fly(unit_t unit, grid_cell_t to, double time);
    node_ptr launch(unit_t unit, double speed);
    node_ptr subside(unit_t unit, double speed);
    node_ptr drop(unit_t unit, double speed);
    node_ptr toss(unit_t unit, float apex, float unused_a, double duration, double portion,
                  float unused_b = 0.0f);
    node_ptr stepback(unit_t unit, floor_point_t to, std::int32_t direction, float apex,
                      double duration);
    node_ptr step(unit_t unit, grid_cell_t home, std::int32_t direction, float out_height,
                  double out_time, double return_start, double back_time, shared_handle warp,
                  float distance, float back_height);
    node_ptr step(unit_t unit, floor_point_t home, float angle, float out_height, double out_time,
                  double return_start, double back_time, shared_handle warp, float distance,
                  float back_height);
    node_ptr step(unit_t unit, grid_cell_t home, std::int32_t direction,
                  const step_final_t* final_record, float out_height, double out_time,
                  double return_start, double back_time, shared_handle warp, float distance,
                  float back_height);
    node_ptr step(unit_t unit, grid_cell_t home, std::int32_t direction,
                  const step_final_t* final_record, float out_height, double out_time,
                  double return_start, double back_time, shared_handle warp,
                  const floor_point_t* target, float back_height);
    node_ptr step(unit_t unit, grid_cell_t home, std::int32_t direction, float height,
                  double out_time, double return_start, double back_time, float distance);
    node_ptr move2(unit_t unit, std::int32_t unused, grid_cell_t to, std::int32_t direction,
                   double duration, bool dust, float apex);
    node_ptr recipro(unit_t unit, grid_cell_t home, floor_point_t target, double go, double hold,
                     double back);
    node_ptr dynamic(unit_t unit, std::int32_t unused_a, std::int32_t unused_b,
                     std::int32_t unused_c, unit_t other, std::int32_t point, double duration,
                     float arc);
    node_ptr unit_wait(unit_t unit, weak_handle watched);

    // ---- Marks, effects and voices over units.

    node_ptr pop_mark(grid_rect_t rect, unit_t unit, std::int32_t unused, bool sound);
    // The hit mark over a target with the weight of the blow's direction.
    node_ptr pop_mark(grid_rect_t rect, unit_t unit, double weight);
    node_ptr pop_signed_mark(grid_rect_t rect, unit_t unit, double value, bool zero);
    node_ptr pop_number(grid_rect_t rect, unit_t unit, double value, bool zero) {
        return pop_signed_mark(rect, unit, value, zero);
    }
    node_ptr pop_plain_mark(grid_rect_t rect, unit_t unit, float lift);
    node_ptr pop_signed_mark_between(grid_rect_t from, grid_rect_t to, unit_t unit, double value,
                                     bool zero);
    // The single effect `id` from `source` for one target.
    node_ptr singly(std::int32_t id, const grid_rect_t& source, unit_t unit,
                    const grid_rect_t& target);
    // The single effect `id` from `source` (the acting unit's cell area)
    // for every target of the list, read at the record's stride; an empty
    // list passes no arrays and gives an empty result.
    node_ptr singly(std::int32_t id, const grid_rect_t& source,
                    std::span<const singly_target_t> targets);
    // The fixed form: exactly two targets, from the source record's area.
    node_ptr singly(std::int32_t id, const singly_target_t& source,
                    const std::array<singly_target_t, 2>& targets);
    // The table effect `id` from the source toward the main point nearest
    // the source's centre.
    node_ptr effect(std::int32_t id, const effect_source_t& source, std::int32_t direction,
                    std::vector<floor_point_t> main_points,
                    std::vector<floor_point_t> secondary_points, std::vector<grid_cell_t> cells,
                    std::function<void(D3DXVECTOR3&)> adjust = {});
    node_ptr show_result(std::int32_t speaker, std::int32_t kind, answers_t answers);
    node_ptr show_results(std::shared_ptr<std::vector<result_entry_t>> entries, answers_t answers);
    node_ptr show_results(std::vector<result_entry_t>&& entries, answers_t answers);
    node_ptr se(text_t name, float volume);
    node_ptr se(const char16_t* name, float volume) { return se(text_t(name), volume); }
    node_ptr voice(std::int32_t speaker, std::int32_t number);
    node_ptr speak(std::shared_ptr<const std::vector<result_entry_t>> voices, voice_units_t units);

    // ---- Camera and lights.

    node_ptr follow(unit_t unit);
    node_ptr regard(unit_t unit) { return follow(unit); }
    node_ptr set_player_actor(unit_t unit);
    // Points the camera at the cell's world position, `height` above the
    // floor (0 for NaN); an unset coordinate makes it do nothing.
    node_ptr look_at_cell(std::int32_t unused, grid_cell_t cell, float height, float s);
    node_ptr look_at_position(std::int32_t unused, floor_point_t point, float height);
    node_ptr look_at_point(std::int32_t unused, floor_point_t point, float height) {
        return look_at_position(unused, point, height);
    }
    node_ptr look_at_rect(std::int32_t unused, grid_rect_t rect, float height);
    // A scene light that lives as long as `key`.
    node_ptr light(std::shared_ptr<const void> key, const D3DLIGHT9& light, double fade_in,
                   double fade_out);

    // ---- The HUD.

    node_ptr log(std::uint64_t key, text_t text);
    node_ptr log_unless(std::shared_ptr<const bool> suppress, std::uint64_t key, text_t text,
                        weak_handle keeper);
    node_ptr set_pc_hp(double hp, double maximum, bool jump);
    node_ptr set_mp(std::int32_t mp, std::int32_t maximum);
    node_ptr set_pc_level(std::int32_t level);
    node_ptr set_tp(std::int32_t tp, std::int32_t maximum, unit_t unit, bool restart);
    node_ptr set_dp(std::int32_t dp, bool jump);
    node_ptr add_valet(unit_t unit, std::int32_t valet_key, std::int32_t level, double hp,
                       double maximum, valet_order_t order);
    node_ptr set_valet_hp(unit_t unit, double hp, double maximum, bool jump);
    node_ptr set_valet_hp_by_key(std::int32_t valet_key, double hp, double maximum, bool jump);
    node_ptr set_caption(text_t text, shared_handle owner, bool urgent);
    node_ptr scope(std::int32_t level, weak_handle holder, bool at_once);
    node_ptr show_loss(bool on, bool immediate);
    node_ptr satellite(gameid::RACE_ID race, D3DXVECTOR3 position, float facing,
                       basic_string_t<char> animation, face_t face, double total, double fade_in,
                       double fade_out);
    node_ptr pop_exclamation(grid_cell_t cell);
    node_ptr pop_any(unit_t unit, grid_cell_t cell, std::int32_t kind, unit_t closing);
    node_ptr the_world(std::function<void(const std::shared_ptr<void>&)> receiver);
    node_ptr alert(bool on);
    node_ptr anacoustic(bool on);
    node_ptr set_marker_state(std::int32_t flags);
    node_ptr set_marker_mode(std::int32_t flags) { return set_marker_state(flags); }
    node_ptr hud_cleanup(bool start, bool relocate);
    node_ptr touch_radar(std::vector<std::int32_t> cells);
    node_ptr radar_mode(std::int32_t mode);
    node_ptr radar_floor_start(bool on);
    node_ptr stage_rank(std::int32_t rank, bool show);
    node_ptr setup_cockpit(unit_t unit, std::int32_t record_id, cockpit_figures_t figures,
                           std::int32_t floor_number);
    node_ptr show_floor_flags(std::uint32_t flags);
    node_ptr show_dungeon_flag(bool on);
    node_ptr refresh_cockpit();
    node_ptr refresh_gauges();
    node_ptr set_player_drawer(std::int32_t record_id);
    // The level pop over `rect` for the unit.
    node_ptr pop_level(grid_rect_t rect, unit_t unit, bool flag);
    // The condition display of the unit's actor: the ids added and removed
    // (an actor callback; nothing without an actor).
    node_ptr update_conditions(unit_t unit, std::vector<std::int32_t> added,
                               std::vector<std::int32_t> removed);
    // The MP gauge with the jump flag given.
    node_ptr set_mp_gauge(std::int32_t mp, std::int32_t maximum, bool jump);

    // ---- Flow callbacks.

    node_ptr call(std::function<void()> function);
    // Suppresses fast-forward while the blocker lives, unless the player
    // allows skipping.
    node_ptr block_fast_forward(weak_handle blocker);
    // Releases every element when it runs.
    node_ptr clear_nodes(std::vector<std::shared_ptr<void>> nodes);

private:
    std::shared_ptr<implement_t> state_;
    implement_t* impl_;
    tavrin::core::core_t* core_;
    tavrin::core::has_3d_t* scene_;
    void* system_record_;
    tavrin::driver::container_t* sub_;
    tavrin::driver::container_t* main_;
};

}  // namespace tavrin::Interface
