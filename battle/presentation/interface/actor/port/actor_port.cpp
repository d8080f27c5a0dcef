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

// steps_ is created here and shared with the swap and warp nodes, which run their work outside the
// plain callbacks. The screen view goes on to the turning operations and the footer environment to
// the footer ones.
battle_actors_t::battle_actors_t(implement_t& state, puppet::system_t& puppets, actor_table_t& rows,
                                 const actor_cb::screen_view_t& screen, const footer_env_t& footers,
                                 const aura_env_t& auras)
    : actor_registry_t(state, puppets, rows),
      steps_(std::make_shared<tavrin::driver::container_t>()),
      screen_(screen),
      footers_(footers),
      marks_(auras) {
    // The registry is given the address of a member, so marks_ must stay in place for as long as
    // the registry may use its maker.
    set_marks_maker(&marks_);
    // Hooks the step container into the core's advancers, so that what the swaps and warps put
    // there moves on. Without a core this is skipped and the container still exists, but is not
    // driven from here.
    if (state.core() != nullptr)
        state.core()->advancers().push_back(steps_->detail());
}

battle_actors_t::~battle_actors_t() = default;

// Answered at once from the registry, unlike the operations that hand back a node.
bool battle_actors_t::is_actor_busy(unit_t unit) {
    return actor_busy(*this, unit);
}

bool battle_actors_t::is_actor_flagged(unit_t unit) {
    return actor_flagged(*this, unit);
}

node_ptr battle_actors_t::create_actor(const std::shared_ptr<actor_init_t>& init) {
    return make_create_actor(&state(), init);
}

// The registry's actor table goes along with the request, because slot and actor_id by themselves
// carry no model data.
node_ptr battle_actors_t::attach_model(unit_t unit, std::int32_t slot, std::int32_t actor_id) {
    return make_attach_model(&state(), rows(), unit, slot, actor_id);
}

node_ptr battle_actors_t::erase_actor(unit_t unit) {
    return make_erase_actor(&state(), unit);
}

node_ptr battle_actors_t::keep_with_actor(unit_t unit, shared_handle kept) {
    // The node holds the handle from the moment it is built, and running it puts a copy into the
    // actor's list. The object therefore lives until both the node and that list have let it go.
    // An empty handle is not stored.
    return make_actor_callback(&state(), unit, [kept = std::move(kept)](battle_actor_t& actor) {
        if (kept)
            actor.held_objects.push_back(kept);
    });
}

node_ptr battle_actors_t::set_actor_key(unit_t unit, std::int32_t key, bool on, bool restart) {
    // The three values are captured by copy, so the node does not depend on the caller's variables
    // when it runs.
    return make_actor_callback(&state(), unit, [key, on, restart](battle_actor_t& actor) {
        actor.set_keyed_state(key, on, restart);
    });
}

node_ptr battle_actors_t::place_actor(unit_t unit, grid_cell_t cell) {
    return make_actor_callback(&state(), unit, [cell](battle_actor_t& actor) {
        const D3DXVECTOR3 world = cell_world(cell);
        // A cell without a usable world position leaves the actor as it was. The test stands
        // before both changes, so the remembered cell and the position cannot drift apart.
        if (std::isnan(world.x) || std::isnan(world.z))
            return;
        actor.remember_cell(cell);
        // Only x and z come from the cell; the height is the actor's own. A cell at (100, 0, 50)
        // and a base height of 60 give (100, 60, 50), so an actor that is off the floor is not
        // pulled down.
        actor.set_position({world.x, actor.base_position.y, world.z});
    });
}

node_ptr battle_actors_t::swap(unit_t first, unit_t second, floor_point_t point,
                               weak_handle watched, double duration) {
    // The port's step container is passed too, since a swap is not bound to a unit's queue and
    // needs another place to be advanced from.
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
    // The node depends on the flag alone, whatever number the caller passes.
    return make_update_marker(&state(), flag);
}

// The facade stores the switch in the node it pushes behind this one.
node_ptr battle_actors_t::marker_blind(bool) {
    // A node is returned even so, which lets the caller queue the result without testing for an
    // empty pointer.
    return make_noop_callback(&state());
}

node_ptr battle_actors_t::show_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                                     fade_timing_t back, std::int32_t speed_class) {
    // The completion is passed as a weak handle, so the request does not keep it alive; its owner
    // decides how long it lasts.
    return make_show_request(&state(), unit, std::move(completion), timing, back, speed_class);
}

node_ptr battle_actors_t::hide_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                                     fade_timing_t back, std::int32_t speed_class, double target) {
    return make_hide_request(&state(), unit, std::move(completion), timing, back, speed_class,
                             target);
}

node_ptr battle_actors_t::warp(unit_t unit, shared_handle warp, weak_handle watched) {
    // The two handles differ in ownership: warp is shared and stays alive with whatever holds it
    // here, while watched is weak and does not prolong the watched object's life.
    return make_warp(&state(), steps_, unit, std::move(warp), std::move(watched));
}

node_ptr battle_actors_t::play_animation(unit_t unit, basic_string_t<char> name, bool flag,
                                         std::int32_t play_mode, std::int32_t one_shot,
                                         shared_handle kept, double time) {
    // The caller names the animation and gives the play mode and one-shot values itself;
    // play_motion takes a motion number instead.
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
    // The effects port is fetched on each call instead of being stored, so one that is set or
    // removed after this port was built is respected. Without one, the caller still gets a node
    // that does nothing.
    effects_port_t* effects = state().effects();
    if (effects == nullptr)
        return make_noop_callback(&state());
    // mark_point is called while the node is being built, not when it runs, so the inputs are
    // those of this moment. The lift is fixed at 0.0.
    return effects->spawn705(mark_point(state(), rect, unit, 0.0f), sound);
}

node_ptr battle_actors_t::pop_signed_mark(grid_rect_t rect, unit_t unit, double value, bool zero) {
    effects_port_t* effects = state().effects();
    if (effects == nullptr)
        return make_noop_callback(&state());
    // The value goes on with its sign intact, and zero is passed separately instead of being
    // derived from the value.
    return effects->signed_spawn(mark_point(state(), rect, unit, 0.0f), value, zero);
}

node_ptr battle_actors_t::pop_plain_mark(grid_rect_t rect, unit_t unit, float lift) {
    effects_port_t* effects = state().effects();
    if (effects == nullptr)
        return make_noop_callback(&state());
    // The caller's lift goes into the point here, where pop_mark and pop_signed_mark use 0.0.
    return effects->spawn704(mark_point(state(), rect, unit, lift));
}

node_ptr battle_actors_t::pop_signed_mark_between(grid_rect_t from, grid_rect_t to, unit_t unit,
                                                  double value, bool zero) {
    effects_port_t* effects = state().effects();
    if (effects == nullptr)
        return make_noop_callback(&state());
    // Same spawn as pop_signed_mark, but the point is worked out from two rectangles and no lift
    // is given.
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
    // The speed multiplies the step time. The climb to 60 takes 0.1 * sqrt(60) / sqrt(25), about
    // 0.155 s, so a speed of 2.0 brings it to about 0.077 s.
    return make_launch(&state(), unit, speed);
}

node_ptr battle_actors_t::subside(unit_t unit, double speed) {
    // Shares its falling motion with drop and differs in where it ends: this one comes to rest on
    // the floor.
    return make_subside(&state(), unit, speed);
}

node_ptr battle_actors_t::drop(unit_t unit, double speed) {
    // Passes through the floor and ends at -52.5, the bottom of the hole. Use subside for an actor
    // that should land.
    return make_drop(&state(), unit, speed);
}

node_ptr battle_actors_t::toss(unit_t unit, float apex, double duration, double portion) {
    // The portion says how much of the parabola is flown: a half toss ends at the apex, a whole
    // one back on the floor.
    return make_toss(&state(), unit, apex, duration, portion);
}

node_ptr battle_actors_t::stepback(unit_t unit, floor_point_t to, std::int32_t direction,
                                   float apex, double duration) {
    // The direction is the facing after landing; during the arc the figure faces back the way it
    // came. The target is a floor point, so it may lie between cell centres.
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
    // Home is a cell while the target is a floor point, so the far end need not be a cell centre.
    // The way out, the stay and the way back are timed separately.
    return make_recipro(&state(), unit, home, target, go, hold, back);
}

node_ptr battle_actors_t::dynamic(unit_t unit, unit_t other, std::int32_t point, double duration,
                                  float arc) {
    // The three zeros are fixed for this port; callers vary the two units, the point, the duration
    // and the arc.
    return make_dynamic(&state(), unit, 0, 0, 0, other, point, duration, arc);
}

node_ptr battle_actors_t::unit_wait(unit_t unit, weak_handle watched) {
    // The wait does not keep the watched object alive. If nobody else holds it, the wait is over
    // on its first step.
    return make_unit_wait(&state(), unit, watched);
}

node_ptr battle_actors_t::hiscale(unit_t unit, weak_handle watched, float height, float factor) {
    return make_hiscale(&state(), unit, watched, height, factor);
}

node_ptr battle_actors_t::blur(unit_t unit, weak_handle watched) {
    // Copies appear every 0.025 s and fade over 0.3 s, so about 12 are visible at once. Those
    // already made finish their fade after the watched object is gone.
    return make_blur(&state(), unit, watched);
}

// ---- The actor callbacks.

node_ptr battle_actors_t::set_conditions(unit_t unit, std::vector<std::int32_t> images,
                                         std::vector<aura_t> auras) {
    // Both lists are taken by value and moved on, so the caller's own vectors are left alone
    // unless it moves them in.
    return actor_cb::conditions(&state(), unit, std::move(images), std::move(auras));
}

node_ptr battle_actors_t::set_passive(unit_t unit, std::int32_t passive, bool on, bool at_once) {
    // The actor_cb qualifier is needed here and in the other operations that share a name with
    // their maker: an unqualified call would find this member first.
    return actor_cb::set_passive(&state(), unit, passive, on, at_once);
}

node_ptr battle_actors_t::set_footer(unit_t unit, basic_string_t<char16_t> text) {
    return actor_cb::footer_text(&state(), footers_, unit, std::move(text));
}

node_ptr battle_actors_t::set_footer_gauge(unit_t unit, basic_string_t<char16_t> text,
                                           std::int32_t highlight, double maximum, double value) {
    return actor_cb::footer_gauge(&state(), footers_, unit, std::move(text), highlight, maximum,
                                  value);
}

node_ptr battle_actors_t::animate_footer_hp(unit_t unit, std::int32_t highlight, double maximum,
                                            double value) {
    // Passes no text, unlike set_footer_gauge; the highlight, maximum and value are the whole
    // request.
    return actor_cb::footer_hp(&state(), footers_, unit, highlight, maximum, value);
}

node_ptr battle_actors_t::alpha(unit_t unit, double to, double end, double rise, double fall) {
    return actor_cb::alpha(&state(), unit, to, end, rise, fall);
}

node_ptr battle_actors_t::pause_bogey(unit_t unit, weak_handle watched) {
    // The fixed 1 makes this the same request as pause_bogey_which with 1 as its last argument.
    return actor_cb::pause_bogey(&state(), unit, std::move(watched), 1);
}

node_ptr battle_actors_t::place_puppet(unit_t unit, bool beside, floor_point_t point) {
    return actor_cb::puppet_point(&state(), unit, beside, point);
}

// The handle is kept weakly: the radar shows the actor again once its
// owner lets it go.
node_ptr battle_actors_t::hide_on_radar(unit_t unit, shared_handle completion) {
    // The shared parameter is released when this call returns. A caller that keeps no copy of its
    // own leaves the node with an expired handle.
    return actor_cb::radar_hider(&state(), unit, std::weak_ptr<const void>(completion));
}

node_ptr battle_actors_t::end_hug(unit_t unit) {
    return actor_cb::end_hug(&state(), unit);
}

node_ptr battle_actors_t::turn(unit_t unit, std::uint32_t direction, bool lean, bool refresh) {
    // Takes a numbered direction where face_angle takes a yaw. Both need the screen view, which is
    // why the port keeps it.
    return actor_cb::turn(&state(), screen_, unit, direction, lean, refresh);
}

node_ptr battle_actors_t::place_actor_at_height(unit_t unit, grid_cell_t cell, float height) {
    // The height is given by the caller, whereas place_actor keeps the one the actor has.
    return actor_cb::place_at_height(&state(), unit, cell, height);
}

node_ptr battle_actors_t::place_actor_at_point(unit_t unit, floor_point_t point, float height) {
    // Like place_actor_at_height, but for a floor point, so the actor can stand between cell
    // centres.
    return actor_cb::place_at_point(&state(), unit, point, height);
}

node_ptr battle_actors_t::actor_height(unit_t unit, float height) {
    // Carries a height and no place, for callers that do not want to name a cell or point.
    return actor_cb::actor_height(&state(), unit, height);
}

node_ptr battle_actors_t::scale_actor(unit_t unit, float scale, double seconds) {
    return actor_cb::scale(&state(), unit, scale, seconds);
}

node_ptr battle_actors_t::fade_actor(unit_t unit, bool in, bool at_once) {
    return actor_cb::fade(&state(), unit, in, at_once);
}

node_ptr battle_actors_t::modify_actor(unit_t unit, modify_t modification) {
    return actor_cb::modify(&state(), unit, modification);
}

node_ptr battle_actors_t::change_aura(unit_t unit, aura_t aura, bool flag) {
    // Handles a single aura with a flag, while set_conditions takes a whole list together with the
    // images.
    return actor_cb::change_aura(&state(), unit, aura, flag);
}

node_ptr battle_actors_t::begin_hug(unit_t unit, unit_t partner, bool flag) {
    return actor_cb::begin_hug(&state(), unit, partner, flag);
}

node_ptr battle_actors_t::hold_hug(unit_t unit, unit_t partner) {
    return actor_cb::hold_hug(&state(), unit, partner);
}

node_ptr battle_actors_t::two_actor(std::vector<unit_t> units, std::int32_t counter_start,
                                    floor_point_t point) {
    return actor_cb::two_actor(&state(), std::move(units), counter_start, point);
}

node_ptr battle_actors_t::connect_bogeys(std::vector<unit_t> units) {
    return actor_cb::connect_bogeys(&state(), std::move(units));
}

node_ptr battle_actors_t::end_one_shot(unit_t unit) {
    return actor_cb::end_one_shot(&state(), unit);
}

node_ptr battle_actors_t::face_angle(unit_t unit, float yaw, bool lean, bool refresh) {
    return actor_cb::face_angle(&state(), screen_, unit, yaw, lean, refresh);
}

node_ptr battle_actors_t::pause_bogey_which(unit_t unit, weak_handle pause, std::int32_t which) {
    // The general form of pause_bogey: the caller chooses the number that is fixed at 1 there.
    return actor_cb::pause_bogey(&state(), unit, std::move(pause), which);
}

node_ptr battle_actors_t::vanish_smoke(unit_t unit, std::int32_t size) {
    return actor_cb::vanish_smoke(&state(), unit, size);
}

node_ptr battle_actors_t::hide_marker(unit_t unit, weak_handle hider) {
    return actor_cb::hide_marker(&state(), unit, std::move(hider));
}

node_ptr battle_actors_t::hold_actor(unit_t unit, weak_handle token) {
    // Built by the motion commands, not by the actor callbacks around it. The token is weak, so
    // the caller must keep the owning handle for as long as it matters.
    return make_hold_actor(&state(), unit, std::move(token));
}

// The port is found again when the node runs: the node may outlive it.
node_ptr battle_actors_t::walk_token(std::weak_ptr<const void> token) {
    // The presentation is captured as a plain pointer in place of this port, so it must outlive
    // the node.
    implement_t* presentation = &state();
    return make_callback(presentation, [presentation, token = std::move(token)] {
        // The cast gives null both when there is no actors port and when it is of another type,
        // and the token is then dropped. Otherwise it replaces the earlier one, and being weak it
        // does not keep the walk's object alive.
        if (auto* port = dynamic_cast<battle_actors_t*>(presentation->actors()))
            port->walking_token_ = token;
    });
}

}  // namespace tavrin::Interface
