#pragma once

// The presentation of defeats. Two handler sets turn the reports of
// resolve_defeat into top-level orders (a defeat outside an act) or into
// suborders of the act (a defeat inside one); a third, the reward bundle,
// reports the rewards an act pays when it defeats an enemy. Line handlers
// write btText group-2 lines: the defeat bundles write nothing for an
// amount of 0, the reward bundle always writes. The file also holds the
// order that ends a defeated unit's presence, the removal of an actor,
// the record of the player's defeat and the drop and bogey-removal
// handlers.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/defeat/defeat_resolution.h"
#include "battle/rules/logic/action/defeat/hp_change.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class unit_t;
class bogey_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

// What the caller of a defeat report hands to its handlers: the defeat
// routine's context value (the DP order builder's argument) and the
// caller's flag (the darkness order and the level-up suborder read it;
// null reads as false).
struct defeat_report_context_t {
    std::int32_t value = 0;
    bool* flag = nullptr;
};

// The capture of an actor removal: the order vector to append to and the
// key list of the source actor (null: none, the pushed form is used).
struct defeat_capture_t {
    act::order_list_t* orders = nullptr;
    const std::vector<gameid::UNIT_ID>* source_keys = nullptr;
};

// The handler of the battle's pending defeat callback.
using pending_defeat_handler_t = std::function<void(std::function<void()>&&)>;

// The bogey-removal handler.
using bogey_removal_handler_t = std::function<void(unit::bogey_unit_t&)>;

// ---- Handler sets.

// The order bundle: line handlers append log_t orders keyed to the line's
// unit and `defeated`; DP, level-up, conditions and darkness run their
// order builders.
defeat_handlers_t make_defeat_order_handlers(state_t& system, act::order_list_t& orders,
                                             const unit::unit_t& defeated,
                                             const defeat_report_context_t& context);
// The suborder bundle: the same reports as suborders of `act`
// (show_log_t<8> lines and the builders' suborder forms).
defeat_handlers_t make_defeat_suborder_handlers(state_t& system, act::action_t& act,
                                                const defeat_report_context_t& context);
// The reward bundle of an act (suborders only): unit line, race line,
// level up (flag 0) and experience line (key 182 naming the second unit
// when the first is on the player's side); lines even for 0.
defeat_handlers_t report_defeat_rewards(state_t& system, act::action_t& act);

// The drop handler in its two forms: the battle presents the drop (0.1
// s); the suborder form hands the holder to a discard_object_t<7> (freed
// at the act's end), the order form to a discard_t keyed by `key`.
drop_handler_t make_drop_suborder_handler(state_t& system, act::action_t& act);
drop_handler_t make_drop_order_handler(state_t& system, act::order_list_t& orders,
                                       gameid::UNIT_ID key);

// The bogey-removal handlers: an erase_actor_t {id, 0.5 s, 1} into the
// act; a del_unit_actor_t order for the bogey.
bogey_removal_handler_t make_bogey_removal_suborder(act::action_t& act);
bogey_removal_handler_t make_bogey_removal_order(act::order_list_t& orders);

// ---- Reports.

}  // namespace tavrin::battle::logic

namespace tavrin::battle::act {

// A defeat outside an act: resolve_defeat with the order bundle (no
// skill), then one dead_to_hide_t for the defeated unit: keyed (key =
// serial, wait_in_main) unless `keyed` is false and cause is not 6 (key 0,
// no chaining flags: it follows the unit's own pending commands).
void report_defeat_orders(state_t& system, order_list_t& orders,
                          tavrin::battle::unit::unit_t* killer,
                          tavrin::battle::unit::unit_t& defeated,
                          const logic::defeat_report_context_t& context, std::int32_t cause,
                          std::int32_t style, bool keyed);

// A defeat inside an act: resolve_defeat with the suborder bundle and the
// defeating skill; no dead_to_hide_t.
void report_defeat_suborders(state_t& system, action_t& act, tavrin::battle::unit::unit_t* killer,
                             tavrin::battle::unit::unit_t& defeated, const info::skillinf_t* skill,
                             std::int32_t cause, const logic::defeat_report_context_t& context);

}  // namespace tavrin::battle::act

namespace tavrin::battle::logic {

// Appends a dead_to_hide_t with the given chaining and style.
void append_dead_to_hide(act::order_list_t& orders, const unit::unit_t& unit, bool keyed,
                         std::int32_t style);

// Unit events and companion emitters: remembers a fallen valet, appends a
// keyed dead_to_hide_t and, for passive 131, the darkness order (flag 1).
void emit_dead_to_hide(state_t& system, act::order_list_t& orders, unit::unit_t& unit,
                       std::int32_t style);

// With passive kind 134 the unit's fall is kept in the dungeon record's
// fallen-companion slot; then the unit's actor attach runs.
void remember_fallen_valet(state_t& system, unit::unit_t& unit);

// Appends the removal of `unit`'s actor (fade 0.5 s) to the capture.
void emit_del_unit_actor(const defeat_capture_t& capture, const unit::unit_t& unit);

// The player's defeat: actor attach, the latest-result record written
// once, the pending defeat callback handed to `handler`. `killer` may be
// null; then `killer_record` (may be null) stands in.
void record_player_defeat(state_t& system, unit::unit_t* killer, unit::unit_t& player,
                          std::int32_t cause, const killer_record_t* killer_record,
                          const pending_defeat_handler_t& handler);

// The rewards an act grants directly when it defeats an enemy; `kind` is
// the act's per-target outcome word (experience from 2 up).
void grant_act_kill_rewards(state_t& system, act::action_t& act, unit::unit_t* user,
                            unit::unit_t& enemy, std::int32_t kind);

// A defeated valet leaves the saved active-valet set ("avalet").
void drop_valet_from_active_set(state_t& system, act::action_t& act, unit::unit_t* user,
                                unit::unit_t& valet, std::int32_t kind);

}  // namespace tavrin::battle::logic
