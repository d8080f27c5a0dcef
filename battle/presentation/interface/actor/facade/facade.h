#pragma once

// The bodies of the facade's actor operations that the actors port answers
// with: the shows and hides through the actors' faders, the marks over the
// actors and the radar's whole-floor view, the swap and warp steps that run
// in the port's own step container, the making, removing and fitting out of
// actors, and the watcher that binds an object to a handle. Every maker
// builds a node; nothing happens before the node runs.
//
// The nodes reach the battle's actor registry through the state's actors
// port when they run. Frame thread only.

#include <cstdint>
#include <memory>
#include <set>

#include "base/driver/driver.h"
#include "base/math/d3dx_math.h"
#include "base/string.h"
#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::core {
class core_t;
}

namespace tavrin::general {
class watcher_1_t;
}

namespace tavrin::Interface {

class actor_registry_t;
class actor_init_t;
class battle_actor_t;

// ---- Shows and hides.

// A show request (target 1.0) to the unit's actor's fader.
node_ptr make_show_request(implement_t* state, unit_t unit, std::weak_ptr<const void> completion,
                           fade_timing_t timing, fade_timing_t back, std::int32_t speed_class);
// A hide request (hiding, `target`) to the unit's actor's fader.
node_ptr make_hide_request(implement_t* state, unit_t unit, std::weak_ptr<const void> completion,
                           fade_timing_t timing, fade_timing_t back, std::int32_t speed_class,
                           double target);
// The unit has an actor with a fader and the fader is busy.
bool actor_busy(actor_registry_t& registry, unit_t unit);
// The unit has an actor whose row has flags2 bit 0x04.
bool actor_flagged(actor_registry_t& registry, unit_t unit);

// ---- Marks and the radar.

// Sets every actor's marked flag to whether its unit is in `units`, then
// refreshes its marker.
node_ptr make_set_markers(implement_t* state, std::shared_ptr<const std::set<unit_t>> units);
// Resets the first mark of every actor whose unit is in `units`.
node_ptr make_reset_markers(implement_t* state, std::shared_ptr<const std::set<unit_t>> units);
// The marker update with the record's flag (update_marker).
node_ptr make_update_marker(implement_t* state, bool flag);
// The update itself: every marker refreshed; when bit 0 of the whole-floor
// byte (the low byte of the display flags) differs from the value the last
// update remembered, it is remembered and the radar follows: set, or
// `flag` set, reveals the whole floor; otherwise every cell loses its
// whole-map bit. Either way the radar is repainted.
void update_marker(implement_t& state, bool flag);
// The restored marks (the battle screen hands them in): the presentation's
// set of marked units is emptied, every actor is marked exactly when its
// unit is in `units` and its marker refreshed, then the marker update runs.
void apply_marks(implement_t& state, const std::set<std::int32_t>& units);

// ---- The swap and warp steps, pushed into `steps` when their node runs.

// Exactly two actors found: each turns half a circle around its centre
// (the first starting at `point`), the first fading out, the second in.
node_ptr make_pair_swap(implement_t* state,
                        const std::shared_ptr<tavrin::driver::container_t>& steps, unit_t first,
                        unit_t second, floor_point_t point, std::weak_ptr<const void> watched,
                        double duration);
node_ptr make_single_swap(implement_t* state,
                          const std::shared_ptr<tavrin::driver::container_t>& steps, unit_t unit,
                          bool reveal, floor_point_t point, std::weak_ptr<const void> watched,
                          double duration);
// An empty handle: a node that ends at once. Otherwise the warp step: when
// the handle gives the actor's warp executor, the executor is held in
// `steps` until `watched` is gone.
node_ptr make_warp(implement_t* state, const std::shared_ptr<tavrin::driver::container_t>& steps,
                   unit_t unit, std::shared_ptr<void> warp, std::weak_ptr<const void> watched);

// ---- Making, removing and fitting out actors.

node_ptr make_create_actor(implement_t* state, const std::shared_ptr<actor_init_t>& init);
node_ptr make_erase_actor(implement_t* state, unit_t unit);
// The model of row `actor_id` of `rows` in the puppet's `slot`, with the
// row's flags2 bit 0x10 as the attach flag; nothing for an unknown row or a
// unit without an actor or puppet.
node_ptr make_attach_model(implement_t* state, actor_table_t& rows, unit_t unit, std::int32_t slot,
                           std::int32_t actor_id);
// When the node runs and the unit's actor is registered: `token` joins the
// actor's move tokens (after the expired ones at the back are dropped), so
// the actor counts as moving until the token's object is gone. An expired
// token adds nothing.
node_ptr make_hold_actor(implement_t* state, unit_t unit, std::weak_ptr<const void> token);

// ---- Motions and animations.

// Plays motion `motion` (its row of the motion table, looked up now) on the
// actor's puppet while `completion` lives (nothing without a puppet, with
// an empty name or an expired handle); then, in every case, the actor's
// current holdings become `kept` alone (none when empty).
node_ptr make_play_motion(implement_t* state, unit_t unit, std::int32_t motion,
                          std::weak_ptr<const void> completion, std::shared_ptr<void> kept,
                          bool option);
// Plays the named animation (with the play mode and one-shot flag) on the
// actor's puppet; then the holdings as make_play_motion.
node_ptr make_play_animation(implement_t* state, unit_t unit, basic_string_t<char> name, bool flag,
                             std::int32_t play_mode, std::int32_t one_shot,
                             std::shared_ptr<void> kept, double time);
// A command bound to `unit` (its pending commands are found with it) that
// plays the motion when it starts and ends `length` seconds of running
// steps later, ending the motion (at once when `length` is not above 0 or
// the unit has no actor).
node_ptr make_play_motion_for(implement_t* state, unit_t unit, std::int32_t motion, double length);

// ---- Marks over cells.

// The world centre of `rect` raised by the second value of the unit's
// actor extent with `lift` (0 without an actor, nothing when NaN).
D3DXVECTOR3 mark_point(implement_t& state, const grid_rect_t& rect, unit_t unit, float lift);
// The same raise over the grid's midpoint of two rectangles.
D3DXVECTOR3 mark_point_between(implement_t& state, const grid_rect_t& from, const grid_rect_t& to,
                               unit_t unit);

// The battle's registry behind the state's actors port; null without.
actor_registry_t* registry_of(implement_t* state);
// One log line the first time `what` is met in the battle (nothing without
// a registry): what is left to other parts of the actors.
void trace_once(implement_t* state, const char* what);

// ---- The watcher.

// A watcher registered with `core` that holds `object` until `watched`
// has expired, then releases it and removes itself.
std::shared_ptr<tavrin::general::watcher_1_t> make_watcher(tavrin::core::core_t& core,
                                                           std::shared_ptr<void> object,
                                                           std::weak_ptr<const void> watched);

}  // namespace tavrin::Interface
