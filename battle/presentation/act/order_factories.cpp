/*
 * Builds the orders that show battle changes to the player and decides how each one chains. The
 * make_ functions return what they built, or null when the unit they key on is missing; the emit_
 * functions append an order to a list, or leave the list alone in that case. Orders keyed through
 * key_order start with key 0 and get their real key, key list and waiting flag there, and
 * toppable_t::perform reads those fields later to choose the node the body follows. The unit an
 * order waits for and the unit it shows are separate arguments in many of these functions.
 */
#include "battle/presentation/act/order_factories.h"

#include <cassert>
#include <utility>

#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::act {

namespace {

// An order's id for a unit is its serial, the same value that toppable_t's constructor takes from
// a unit.
gameid::UNIT_ID factory_id_of(const tavrin::battle::unit::unit_t& unit) {
    return static_cast<gameid::UNIT_ID>(unit.serial);
}

std::uint64_t factory_act_serial(const battle_globals_t* globals) {
    // Null globals give serial 0, so callers need no check of their own.
    return globals != nullptr ? globals->kept.act_serial : 0;
}

std::uint64_t factory_act_serial_of(const tavrin::battle::unit::unit_t& unit) {
    // A unit may have no system; it then gets serial 0, just as with null globals.
    return factory_act_serial(unit.system != nullptr ? unit.system->globals : nullptr);
}

// The target's player and valet bits, which pick the gauge an order moves.
template <class T>
void set_gauge_sides(T& order, const tavrin::battle::unit::unit_t& target) {
    // The two bits are read separately, so a side value of 3 sets both flags. The bodies test
    // is_player first, which settles that case.
    order.is_player = (target.side.ally & 0x01u) != 0;
    order.is_valet = (target.side.ally & 0x02u) != 0;
}

// One unit: key = unit, no key list, wait_in_main = `wait_alone`. Two
// units: key 0, keys {unit, second}, neither flag.
void key_order(toppable_t& order, const tavrin::battle::unit::unit_t& unit, unit_ref second,
               bool wait_alone) {
    // Overwrites the chaining fields whatever the constructor put there. A caller that wants
    // another wait_in_main must set it after this call, as make_log_order_quiet does.
    order.wait_mode = 0;
    order.chain_in_stage = false;
    if (second != nullptr) {
        std::vector<gameid::UNIT_ID> keys{factory_id_of(unit), factory_id_of(*second)};
        // Key 0 sends perform down its path for several units: serials 4 and 9 give keys {4, 9},
        // and the body follows both units' nodes in the sub container. `wait_alone` has no effect
        // on a pair.
        order.key = 0;
        order.keys = std::move(keys);
        order.wait_in_main = false;
        return;
    }
    order.key = factory_id_of(unit);
    order.keys.clear();
    order.wait_in_main = wait_alone;
}

// A shared pointer with a count block of its own; a failed allocation of
// the block destroys the order (the unique pointer still owns it).
template <class T>
std::shared_ptr<T> share(std::unique_ptr<T> order) {
    // A null unique pointer becomes an empty shared pointer, so the null of a maker such as
    // keyed_log passes through unchanged.
    return std::shared_ptr<T>(std::move(order));
}

// Appends `order`; on a failed allocation the order is destroyed and the
// list keeps what it held.
template <class T>
void append_order(order_list_t& orders, std::unique_ptr<T> order) {
    // Lets an emitter hand on a maker's null result unchecked, without putting a null entry in the
    // list.
    if (!order) {
        return;
    }
    order_ptr shared = share(std::move(order));
    orders.push_back(std::move(shared));
}

std::unique_ptr<log_t> new_log(const battle_globals_t* globals, const order_text_t& text,
                               double delay) {
    // The log belongs to no unit until key_order is called on it. Callers that skip that step set
    // wait_in_main themselves.
    auto order = std::make_unique<log_t>(gameid::UNIT_ID{0}, 0);
    order->serial = factory_act_serial(globals);
    order->log_text = text;
    order->delay = delay;
    return order;
}

std::unique_ptr<log_t> keyed_log(unit_ref unit, unit_ref second, const order_text_t& text,
                                 double delay) {
    // The assert stops a debug build. Where asserts are compiled out, the test below turns a null
    // unit into a null result; the other functions here that need a unit use the same pair.
    assert(unit != nullptr);
    if (unit == nullptr) {
        return nullptr;
    }
    auto order = new_log(unit->system != nullptr ? unit->system->globals : nullptr, text, delay);
    key_order(*order, *unit, second, true);
    return order;
}

std::unique_ptr<change_lv_t> new_change_lv(gameid::UNIT_ID key,
                                           const tavrin::battle::unit::unit_t& target,
                                           std::int32_t level, double hp, double max_hp,
                                           std::int32_t footer_arg, bool pop_flag) {
    // The rectangle, the gauge sides and the camera argument all come from `target`, who need not
    // be the unit the order is keyed on. other_unit, the serial, the log text and the payload keep
    // their defaults unless the caller fills them in.
    auto order = std::make_unique<change_lv_t>(key, 0, factory_id_of(target));
    order->level = level;
    order->hp = hp;
    order->max_hp = max_hp;
    order->rect = target.footprint;
    order->footer_arg = footer_arg;
    set_gauge_sides(*order, target);
    order->pop_flag = pop_flag;
    order->camera_arg = factory_id_of(target);
    return order;
}

}  // namespace

std::shared_ptr<log_t> make_log_order_for(unit_ref unit, const order_text_t& text,
                                          unit_ref second) {
    return share(keyed_log(unit, second, text, 0.0));
}

std::shared_ptr<log_t> make_log_order_delayed(unit_ref unit, unit_ref second,
                                              const order_text_t& text, double delay) {
    return share(keyed_log(unit, second, text, delay));
}

std::unique_ptr<log_t> make_log_order_unkeyed(const battle_globals_t* globals,
                                              const order_text_t& text) {
    auto order = new_log(globals, text, 0.0);
    // With no units and no wait_in_main, perform puts the log behind a join over what the sub
    // container holds at that point.
    order->wait_in_main = false;
    return order;
}

std::unique_ptr<log_t> make_log_order_quiet(unit_ref unit, const order_text_t& text) {
    auto order = keyed_log(unit, nullptr, text, 0.0);
    if (order) {
        // Undoes the flag that keyed_log set through key_order, so the log follows the unit's node
        // in the sub container instead of starting a branch of its own in the main container.
        order->wait_in_main = false;
    }
    return order;
}

std::shared_ptr<change_valet_turn_t> make_change_valet_turn(unit_ref unit, unit_ref second,
                                                            std::int32_t a, std::int32_t b,
                                                            std::int32_t c) {
    assert(unit != nullptr);
    if (unit == nullptr) {
        return nullptr;
    }
    auto order = std::make_unique<change_valet_turn_t>(gameid::UNIT_ID{0}, 0);
    key_order(*order, *unit, second, true);
    // The caller's three values go to race, first and second; `zero` is not open to the caller.
    order->race = a;
    order->zero = 0;
    order->first = b;
    order->second = c;
    return share(std::move(order));
}

std::shared_ptr<change_lv_t> make_change_lv(unit_ref unit, unit_ref second, std::int32_t level,
                                            double hp, double max_hp, std::int32_t footer_arg,
                                            bool pop_flag, std::int32_t pop_value) {
    assert(unit != nullptr);
    if (unit == nullptr) {
        return nullptr;
    }
    // `unit` is both the one waited for and the one shown. other_unit stays 0, so for a unit that
    // is neither player nor valet the body moves only the footer gauge and never reaches the
    // camera or the effect.
    auto order = new_change_lv(0, *unit, level, hp, max_hp, footer_arg, pop_flag);
    key_order(*order, *unit, second, true);
    order->pop_count = pop_value;
    return share(std::move(order));
}

std::shared_ptr<singly_od> make_singly_od_for(unit_ref unit, unit_ref second,
                                              std::int32_t singly_id, gameid::UNIT_ID target,
                                              const cell_rect& rect) {
    assert(unit != nullptr);
    if (unit == nullptr) {
        return nullptr;
    }
    auto order = std::make_unique<singly_od>(gameid::UNIT_ID{0}, 0);
    // wait_in_main ends up false either way: through the last argument for one unit, and through
    // key_order's own branch for a pair.
    key_order(*order, *unit, second, false);
    order->singly_id = singly_id;
    order->subject = {target, rect};
    order->object = {target, rect};
    // One unit gets a delay of 1.0, a pair none.
    order->delay = second != nullptr ? 0.0 : 1.0;
    return share(std::move(order));
}

std::unique_ptr<del_unit_actor_t> make_del_unit_actor(unit_ref key_unit, gameid::UNIT_ID target,
                                                      double fade_time) {
    assert(key_unit != nullptr);
    if (key_unit == nullptr) {
        return nullptr;
    }
    auto order = std::make_unique<del_unit_actor_t>(gameid::UNIT_ID{0}, 0, target, fade_time);
    // The order waits for the work of `key_unit` but acts on `target`, which may be another unit.
    key_order(*order, *key_unit, nullptr, true);
    return order;
}

std::unique_ptr<del_unit_actor_t> make_del_unit_actor_unkeyed(gameid::UNIT_ID target) {
    auto order = std::make_unique<del_unit_actor_t>(gameid::UNIT_ID{0}, 0, target, 0.0);
    // Without a key there is no unit to wait for, so perform hands the body the main container
    // itself and its nodes start as a new root branch.
    order->chain_in_stage = false;
    order->wait_in_main = true;
    return order;
}

std::unique_ptr<discard_t> make_discard(unit_ref unit, const std::shared_ptr<void>& held) {
    assert(unit != nullptr);
    if (unit == nullptr) {
        return nullptr;
    }
    auto order = std::make_unique<discard_t>(gameid::UNIT_ID{0}, 0);
    // Keyed on one unit with wait_in_main set, so the body's nodes start only once the unit's
    // current work in the main container is done.
    key_order(*order, *unit, nullptr, true);
    order->tokens.push_back(held);
    return order;
}

std::shared_ptr<pileup_t> make_pileup(const tavrin::battle::unit::unit_t& unit, std::int32_t facing,
                                      const cell_rect& before, const cell_rect& after,
                                      std::int32_t voice_kind) {
    auto entry = std::make_shared<pileup_t>(unit);
    entry->cell = before;
    entry->to_cell = after;
    entry->direction_index = facing;
    // A voice_kind of 0 means no voice, and nothing is added to the list.
    if (voice_kind != 0) {
        entry->voice_kinds.push_back(voice_kind);
    }
    return entry;
}

// ---- Unit display emitters.

void emit_footer(order_list_t& orders, unit_ref unit, unit_ref partner, gameid::UNIT_ID target,
                 const order_text_t& text) {
    assert(unit != nullptr);
    if (unit == nullptr) {
        return;
    }
    // `unit` and `partner` decide whose work the order waits for; `target` alone decides whose
    // footer changes.
    auto order = std::make_unique<footer_t>(gameid::UNIT_ID{0}, 0, target);
    key_order(*order, *unit, partner, true);
    order->footer = text;
    append_order(orders, std::move(order));
}

void emit_actor_condition(order_list_t& orders, unit_ref unit, unit_ref partner,
                          gameid::UNIT_ID target, std::vector<std::int32_t>&& added,
                          std::vector<std::int32_t>&& removed) {
    // The maker for a single unit does the null check and the keying here, and append_order drops
    // its null result.
    if (partner == nullptr) {
        append_order(orders, tavrin::battle::logic::make_actor_condition(
                                 unit, target, std::move(added), std::move(removed)));
        return;
    }
    assert(unit != nullptr);
    if (unit == nullptr) {
        return;
    }
    auto order = std::make_unique<actor_condition_t>(gameid::UNIT_ID{0}, 0, target);
    key_order(*order, *unit, partner, true);
    order->added = std::move(added);
    order->removed = std::move(removed);
    append_order(orders, std::move(order));
}

void emit_se_speak(order_list_t& orders, unit_ref unit, unit_ref partner,
                   const tavrin::battle::unit::unit_t& target, voice_lines_t&& voices,
                   std::u16string_view se_name) {
    assert(unit != nullptr);
    if (unit == nullptr) {
        return;
    }
    // Only the target's id goes into the order, so the order keeps no reference to the unit
    // itself.
    auto order = std::make_unique<se_speak_t>(gameid::UNIT_ID{0}, 0, factory_id_of(target));
    key_order(*order, *unit, partner, true);
    order->se_key = order_text_t(se_name);
    order->voices = std::move(voices);
    append_order(orders, std::move(order));
}

void emit_change_hp(order_list_t& orders, unit_ref unit, unit_ref partner,
                    const tavrin::battle::unit::unit_t& target, const hp_ex& change,
                    std::uint8_t pop, double delay) {
    assert(unit != nullptr);
    if (unit == nullptr) {
        return;
    }
    auto order = std::make_unique<change_hp_t>(gameid::UNIT_ID{0}, 0, factory_id_of(target));
    key_order(*order, *unit, partner, true);
    order->change = change;
    // The footprint is copied now. If the target moves before the pass, the number still pops over
    // the cells it held when the change was recorded.
    order->rect = target.footprint;
    set_gauge_sides(*order, target);
    // Any nonzero value asks for the pop, but the body still leaves it out when the shown change
    // is 0.
    order->pop = pop != 0;
    order->delay = delay;
    append_order(orders, std::move(order));
}

void emit_pop_hp(order_list_t& orders, unit_ref unit, unit_ref partner,
                 const tavrin::battle::unit::unit_t& target, const hp_ex& change,
                 std::uint8_t negative, double delay) {
    assert(unit != nullptr);
    if (unit == nullptr) {
        return;
    }
    auto order = std::make_unique<pop_hp_t>(gameid::UNIT_ID{0}, 0, factory_id_of(target));
    key_order(*order, *unit, partner, true);
    order->change = change;
    order->rect = target.footprint;
    // The caller decides the flag and the body passes it on unchanged, so it has to agree with
    // `change`. No gauge sides are set, because this order moves no gauge.
    order->negative = negative != 0;
    order->delay = delay;
    append_order(orders, std::move(order));
}

std::unique_ptr<change_lv_t> make_change_lv_logged(
    unit_ref key_unit, const tavrin::battle::unit::unit_t& target, std::int32_t level, double hp,
    double max_hp, std::int32_t footer_arg, bool pop_flag, gameid::UNIT_ID other_unit,
    const order_text_t& log_text, const std::shared_ptr<void>& payload, std::int32_t pop_count) {
    assert(key_unit != nullptr);
    if (key_unit == nullptr) {
        return nullptr;
    }
    // The order waits for `key_unit` but shows `target`. For a player or valet target the body
    // returns before it reads other_unit, the log text or the payload, so those matter only for
    // other units, and there only when other_unit is not 0.
    auto order = new_change_lv(0, target, level, hp, max_hp, footer_arg, pop_flag);
    key_order(*order, *key_unit, nullptr, true);
    order->pop_count = pop_count;
    order->other_unit = other_unit;
    // The serial is read through the target's system, not through that of `key_unit`.
    order->serial = factory_act_serial_of(target);
    order->log_text = log_text;
    order->payload = payload;
    return order;
}

std::unique_ptr<log_t> make_log_order(const battle_globals_t* globals, const order_text_t& text) {
    auto order = new_log(globals, text, 0.0);
    // Differs from make_log_order_unkeyed in this flag alone: the log starts on the main container
    // and does not wait for what the sub container holds.
    order->wait_in_main = true;
    return order;
}

std::unique_ptr<scope_t> make_scope_order(unit_ref unit, std::int32_t scope_id,
                                          const std::shared_ptr<std::uint32_t>& scope, bool flag) {
    assert(unit != nullptr);
    if (unit == nullptr) {
        return nullptr;
    }
    auto order = std::make_unique<scope_t>(gameid::UNIT_ID{0}, 0);
    // The order starts behind the unit's node in the sub container. emit_scope_order changes that
    // when `flag` is false.
    key_order(*order, *unit, nullptr, false);
    order->scope_id = scope_id;
    // The order's field is a weak pointer, so the caller must keep the value alive for as long as
    // the scope is to use it.
    order->scope = scope;
    order->flag = flag;
    return order;
}

}  // namespace tavrin::battle::act

namespace tavrin::battle::logic {

std::unique_ptr<act::singly_od> make_singly_od(act::unit_ref unit, std::int32_t singly_id,
                                               gameid::UNIT_ID target, const act::cell_rect& rect,
                                               double delay) {
    assert(unit != nullptr);
    if (unit == nullptr) {
        return nullptr;
    }
    auto order = std::make_unique<act::singly_od>(gameid::UNIT_ID{0}, 0);
    // Gives the same chaining as key_order with one unit and `wait_alone` true. make_singly_od_for
    // differs: it never waits in the main container and picks the delay itself.
    order->key = static_cast<gameid::UNIT_ID>(unit->serial);
    order->chain_in_stage = false;
    order->wait_in_main = true;
    order->singly_id = singly_id;
    order->subject = {target, rect};
    order->object = {target, rect};
    order->delay = delay;
    return order;
}

std::unique_ptr<act::actor_condition_t> make_actor_condition(act::unit_ref unit,
                                                             gameid::UNIT_ID target,
                                                             std::vector<std::int32_t>&& added,
                                                             std::vector<std::int32_t>&& removed) {
    // With a null unit the function leaves before the moves, so the caller's lists keep what they
    // held.
    assert(unit != nullptr);
    if (unit == nullptr) {
        return nullptr;
    }
    auto order = std::make_unique<act::actor_condition_t>(
        static_cast<gameid::UNIT_ID>(unit->serial), 0, target);
    order->chain_in_stage = false;
    order->wait_in_main = true;
    order->added = std::move(added);
    order->removed = std::move(removed);
    // A moved-from vector is left valid but unspecified; the caller's lists
    // are documented as emptied.
    added.clear();
    removed.clear();
    return order;
}

void emit_scope_order(act::order_list_t& orders, act::unit_ref unit, std::int32_t scope_id,
                      const std::shared_ptr<std::uint32_t>& scope, bool flag) {
    std::unique_ptr<act::scope_t> order = act::make_scope_order(unit, scope_id, scope, flag);
    if (!order) {
        return;
    }
    // With `flag` false the order becomes its own branch of the main container, behind the unit's
    // work there. With `flag` true it keeps following the unit's node in the sub container.
    if (!flag) {
        order->wait_in_main = true;
    }
    act::order_ptr shared(std::move(order));
    orders.push_back(std::move(shared));
}

}  // namespace tavrin::battle::logic
