#pragma once

// The factories through which the battle rules make their top-level
// presentation orders, so that every order of a kind is keyed and chained
// the same way.
//
// Keying: an order about one unit has `key` = the unit's id and no key
// list; an order about a unit and a second unit (the source of the event,
// often the acting unit) has `key` 0, `keys` = {unit, second} in that order
// and neither chaining flag. Every factory leaves `wait_mode` 0, no stage
// and the order unperformed.
//
// The unit handed in is the caller's: a null unit is outside the contract
// (asserted in debug builds; other builds make no order, and an emitter
// then appends nothing). The act serial a log line carries is the kept act
// counter of the unit's battle read when the order is made (0 without a
// battle); the unkeyed forms read it from the globals they are handed.
//
// The shared forms wrap the order in a shared pointer with a count block of
// its own; the emitters append to the caller's list. When an allocation
// fails the order made so far is destroyed and the list is left unchanged.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/string.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/voice_orders.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle {
struct battle_globals_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::act {

using order_text_t = basic_string_t<char16_t>;
using unit_ref = const tavrin::battle::unit::unit_t*;

// ---- Orders of one or two units.

// A log line; with one unit it waits in the main container.
std::shared_ptr<log_t> make_log_order_for(unit_ref unit, const order_text_t& text,
                                          unit_ref second = nullptr);
// The same with a delay before the line.
std::shared_ptr<log_t> make_log_order_delayed(unit_ref unit, unit_ref second,
                                              const order_text_t& text, double delay);
// A line of no unit, neither chaining flag.
std::unique_ptr<log_t> make_log_order_unkeyed(const battle_globals_t* globals,
                                              const order_text_t& text);
// A line of one unit that does not wait in the main container.
std::unique_ptr<log_t> make_log_order_quiet(unit_ref unit, const order_text_t& text);
// A companion's turn change: the fields {a, 0, b, c}.
std::shared_ptr<change_valet_turn_t> make_change_valet_turn(unit_ref unit, unit_ref second,
                                                            std::int32_t a, std::int32_t b,
                                                            std::int32_t c);
// A level change of `unit` without a log line; a level pop shows while
// pop_value is above 0.
std::shared_ptr<change_lv_t> make_change_lv(unit_ref unit, unit_ref second, std::int32_t level,
                                            double hp, double max_hp, std::int32_t footer_arg,
                                            bool pop_flag, std::int32_t pop_value);
// A single effect on {target, rect} as subject and object: 1.0 s late with
// one unit, at once with two; never its own branch of the main container.
std::shared_ptr<singly_od> make_singly_od_for(unit_ref unit, unit_ref second,
                                              std::int32_t singly_id, gameid::UNIT_ID target,
                                              const cell_rect& rect);
// Removes the target's actor, faded over fade_time.
std::unique_ptr<del_unit_actor_t> make_del_unit_actor(unit_ref key_unit, gameid::UNIT_ID target,
                                                      double fade_time);
std::unique_ptr<del_unit_actor_t> make_del_unit_actor_unkeyed(gameid::UNIT_ID target);
// Releases a shared copy of `held`.
std::unique_ptr<discard_t> make_discard(unit_ref unit, const std::shared_ptr<void>& held);
// One unit of a pile-up chain: the snapshot of `unit` between the two
// footprints, pushed towards `facing`, speaking voice_kind unless 0. The
// snapshot and its count share one allocation.
std::shared_ptr<pileup_t> make_pileup(const tavrin::battle::unit::unit_t& unit, std::int32_t facing,
                                      const cell_rect& before, const cell_rect& after,
                                      std::int32_t voice_kind);

// ---- Unit display emitters: append one order to `orders`, keyed by the
// unit and the partner when there is one (see above), otherwise by the
// unit with wait_in_main.

void emit_footer(order_list_t& orders, unit_ref unit, unit_ref partner, gameid::UNIT_ID target,
                 const order_text_t& text);
// The lists are moved in.
void emit_actor_condition(order_list_t& orders, unit_ref unit, unit_ref partner,
                          gameid::UNIT_ID target, std::vector<std::int32_t>&& added,
                          std::vector<std::int32_t>&& removed);
// The sound name is copied into a new text; the speech items are moved in.
void emit_se_speak(order_list_t& orders, unit_ref unit, unit_ref partner,
                   const tavrin::battle::unit::unit_t& target, voice_lines_t&& voices,
                   std::u16string_view se_name);
// The change record is copied whole; the footprint and side bits are the
// target's.
void emit_change_hp(order_list_t& orders, unit_ref unit, unit_ref partner,
                    const tavrin::battle::unit::unit_t& target, const hp_ex& change,
                    std::uint8_t pop, double delay);
void emit_pop_hp(order_list_t& orders, unit_ref unit, unit_ref partner,
                 const tavrin::battle::unit::unit_t& target, const hp_ex& change,
                 std::uint8_t negative, double delay);

// A level change of `target` with a log line, keyed by key_unit and
// waiting in the main container. Note the order: pop_count comes last.
std::unique_ptr<change_lv_t> make_change_lv_logged(
    unit_ref key_unit, const tavrin::battle::unit::unit_t& target, std::int32_t level, double hp,
    double max_hp, std::int32_t footer_arg, bool pop_flag, gameid::UNIT_ID other_unit,
    const order_text_t& log_text, const std::shared_ptr<void>& payload, std::int32_t pop_count);
// A line of no unit that waits in the main container.
std::unique_ptr<log_t> make_log_order(const battle_globals_t* globals, const order_text_t& text);
// A sight scope keyed by the unit, neither chaining flag.
std::unique_ptr<scope_t> make_scope_order(unit_ref unit, std::int32_t scope_id,
                                          const std::shared_ptr<std::uint32_t>& scope, bool flag);

}  // namespace tavrin::battle::act

namespace tavrin::battle::logic {

// A single effect of one unit that waits `delay` and runs as its own branch
// of the main container.
std::unique_ptr<act::singly_od> make_singly_od(act::unit_ref unit, std::int32_t singly_id,
                                               gameid::UNIT_ID target, const act::cell_rect& rect,
                                               double delay);
// The condition icons of `target`; the caller's lists are moved in and left
// empty.
std::unique_ptr<act::actor_condition_t> make_actor_condition(act::unit_ref unit,
                                                             gameid::UNIT_ID target,
                                                             std::vector<std::int32_t>&& added,
                                                             std::vector<std::int32_t>&& removed);
// Appends the sight-scope order of the perception steps: with flag false it
// waits in the main container, with flag true it is make_scope_order's.
void emit_scope_order(act::order_list_t& orders, act::unit_ref unit, std::int32_t scope_id,
                      const std::shared_ptr<std::uint32_t>& scope, bool flag);

}  // namespace tavrin::battle::logic
