#pragma once

// The seams through which the battle reaches bodies that later parts of the
// battle bring (the battle screen first). Each hook is a HookSlot (one
// answer, app/shell_hooks.h) or a HookList (several fillers); the battle's
// root owns one set. An empty hook answers plainly, as the comment beside
// it says, and the battle logs each empty hook once when it starts
// (log_empty_hooks); tests fill them with recorders.

#include "app/shell_hooks.h"

namespace tavrin::battle::act {
class action_t;
class order_list_t;
struct emit_context_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class npc_unit_t;
class player_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

class main_t;
class system_t;

struct battle_hooks_t {
    // Whether the battle screen waits for the player's input. Empty: not
    // idle.
    HookSlot<bool(main_t& screen)> screen_is_idle{"battle.screen_is_idle"};
    // Hands the 3D resources of the system's scene and actors to the script
    // engine, which keeps them until the battle is released, so that the
    // next battle finds them loaded. Run while the system is destroyed.
    // Empty: nothing is kept.
    HookSlot<void(system_t& system)> backup_resources{"battle.backup_resources"};

    // The order emission's visibility orders for a stealthy unit: a hide or
    // show order into a step's orders (with the emitters' context, may be
    // null), or the same as suborders of an act. The flag of the show forms
    // is handed on. Empty: nothing is recorded (the unit's answer stands).
    HookSlot<void(unit::npc_unit_t& unit, act::order_list_t& orders,
                  const act::emit_context_t* context)>
        emit_hide_order{"battle.emit_hide_order"};
    HookSlot<void(unit::npc_unit_t& unit, act::order_list_t& orders, bool flag,
                  const act::emit_context_t* context)>
        emit_show_order{"battle.emit_show_order"};
    HookSlot<void(unit::npc_unit_t& unit, act::action_t& act)> emit_hide_suborder{
        "battle.emit_hide_suborder"};
    HookSlot<void(unit::npc_unit_t& unit, act::action_t& act, bool flag)> emit_show_suborder{
        "battle.emit_show_suborder"};
    // Registers the player's controller object with the player's actor.
    // Empty: no controller is registered.
    HookSlot<void(unit::player_unit_t& player)> register_player_controller{
        "battle.register_player_controller"};
};

// One log line naming the empty hooks of `hooks`; nothing when all are
// filled.
void log_empty_hooks(const battle_hooks_t& hooks);

}  // namespace tavrin::battle
