#pragma once

// The bodies of the actor callbacks that the actors port answers with. Each
// maker builds one node (an actor, actors or block callback of the actor
// commands) that captures its arguments by value and does its work when the
// driver reaches it: every lookup (the actor, a second actor, the puppet,
// the hug) happens then, so a node built before its actor exists acts on
// the actor that exists when it runs. A unit without an actor, an expired
// handle or a NaN coordinate makes the node do nothing.
//
// Operations whose work other parts of the actors bring are called on the
// actor all the same (battle_actor.h notes them until then).
//
// Frame thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/string.h"
#include "battle/presentation/interface/actor/footer/footer.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::graphic {
struct view_t;
}

namespace tavrin::Interface {

class battle_actor_t;

namespace actor_cb {

// What the lean looks at: the view the battle scene is drawn with (its
// viewport and view and projection matrices) and the screen size settings.
// A null size reads as 1280 by 720; without a view no lean is computed.
struct screen_view_t {
    const tavrin::graphic::view_t* view = nullptr;
    const std::int32_t* screen_width = nullptr;
    const std::int32_t* screen_height = nullptr;
};

inline constexpr float kLean = 0.017453292f;

// The lean of a figure at world point `p`: -1 degree in the left-top and
// right-bottom quarters of the screen, +1 degree in the other two; a point
// on a half line counts as right or bottom.
float lean_at(const screen_view_t& screen, const D3DXVECTOR3& p);
// Directions 0 to 7 in eighths of a turn; NaN above 7.
float direction_yaw(std::uint32_t direction);

// ---- Turning.

// With `lean`: the lean of the actor's drawn position is stored and, unless
// its row has the random-yaw flag or it is hugged, written to the holder.
// Then the yaw (NaN: the facing stays) is stored as its facing and, with
// the same two exceptions, facing + yaw offset becomes the holder's yaw.
// `refresh` makes the holder take each change at once.
node_ptr turn(implement_t* state, const screen_view_t& screen, unit_t unit, std::uint32_t direction,
              bool lean, bool refresh);
node_ptr face_angle(implement_t* state, const screen_view_t& screen, unit_t unit, float yaw,
                    bool lean, bool refresh);

// ---- Placing.

// The cell's world x and z at height `height` (NaN: 0); the cell is
// remembered.
node_ptr place_at_height(implement_t* state, unit_t unit, grid_cell_t cell, float height);
// The same at a fractional cell; the cell remembered is the point rounded
// to nearest, ties to even (NaN or out of range: unset).
node_ptr place_at_point(implement_t* state, unit_t unit, floor_point_t point, float height);
// The height alone (NaN: nothing).
node_ptr actor_height(implement_t* state, unit_t unit, float height);
// The figure alone, at the point or beside it (the actor's place_puppet).
node_ptr puppet_point(implement_t* state, unit_t unit, bool beside, floor_point_t point);
// A run counter from `counter_start`, one more before each actor: the actor
// that brings it to 1 has its figure put beside the point, the one that
// brings it to 2 has its puppet's drawn position set to the point's world
// position at height 0 (its base position stays); later ones nothing.
node_ptr two_actor(implement_t* state, std::vector<unit_t> units, std::int32_t counter_start,
                   floor_point_t point);
// The cell rounded from a fractional point, ties to even; a NaN or a
// coordinate out of the 32-bit range gives the unset coordinate.
grid_cell_t rounded_cell(floor_point_t point);

// ---- Appearance.

// Over `seconds` (above 0): a timed scale change; otherwise a new base
// scale applied at once (nothing when it equals the current one).
node_ptr scale(implement_t* state, unit_t unit, float factor, double seconds);
node_ptr alpha(implement_t* state, unit_t unit, double to, double end, double rise, double fall);
node_ptr fade(implement_t* state, unit_t unit, bool in, bool at_once);
// The footer operations (actor/footer/footer_ops.h) over the screen and
// settings of `env`.
node_ptr footer_text(implement_t* state, const footer_env_t& env, unit_t unit,
                     basic_string_t<char16_t> text);
node_ptr footer_hp(implement_t* state, const footer_env_t& env, unit_t unit, std::int32_t highlight,
                   double maximum, double value);
node_ptr footer_gauge(implement_t* state, const footer_env_t& env, unit_t unit,
                      basic_string_t<char16_t> text, std::int32_t highlight, double maximum,
                      double value);
node_ptr conditions(implement_t* state, unit_t unit, std::vector<std::int32_t> images,
                    std::vector<aura_t> auras);
node_ptr modify(implement_t* state, unit_t unit, modify_t modification);
node_ptr change_aura(implement_t* state, unit_t unit, aura_t aura, bool on);
// Stores the shown passive {passive, first, second} on the actor.
node_ptr set_passive(implement_t* state, unit_t unit, std::int32_t passive, bool first,
                     bool second);
// Ends the puppet's one-shot play while it is still running.
node_ptr end_one_shot(implement_t* state, unit_t unit);
// The smoke burst of an erased actor at its base position.
node_ptr vanish_smoke(implement_t* state, unit_t unit, std::int32_t size);

// ---- Hiders.

node_ptr hide_marker(implement_t* state, unit_t unit, std::weak_ptr<const void> hider);
// A live hider joins the actor's radar hiders (expired ones are dropped
// from the back first).
node_ptr radar_hider(implement_t* state, unit_t unit, std::weak_ptr<const void> hider);

// ---- Hugs and bogeys.

node_ptr begin_hug(implement_t* state, unit_t unit, unit_t partner, bool instant);
node_ptr hold_hug(implement_t* state, unit_t unit, unit_t partner);
// A live hug of the actor ends gracefully.
node_ptr end_hug(implement_t* state, unit_t unit);
node_ptr pause_bogey(implement_t* state, unit_t unit, std::weak_ptr<const void> pause,
                     std::int32_t which);
// With at least two entries and a first actor: every further actor trails
// the first, in order.
node_ptr connect_bogeys(implement_t* state, std::vector<unit_t> units);

}  // namespace actor_cb
}  // namespace tavrin::Interface
