/*
 * Puts a companion into a running battle and tells the presentation about it. Both arrival forms
 * go through spawn_valet_near, which yields the new unit together with a shared token; they then
 * pass the token to a discard order and read the cockpit figures and the text from the finished
 * unit. add_valet_in_act writes into an act under way, while emit_valet_orders appends stand-alone
 * orders to a list. emit_companion_command sits on top of the latter: it draws the companion by
 * weight and hands over the level before the spawn. A failed spawn ends each path before anything
 * has been appended.
 */
#include "battle/rules/logic/action/relocate/arrivals.h"

#include <memory>
#include <string>
#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/presentation/act/hud/hud_top_orders.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/logic/action/relocate/departures.h"
#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/party/valets.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::uint8_t arrival_command_bit = 0x04;
constexpr std::int32_t arrival_singly = 35;
constexpr double arrival_called_strength = 32767.0;

// Must be taken after the spawn, since level and HP are read from the unit as they stand at the
// moment of the call.
act::valet_cockpit_t arrival_cockpit(const unit::unit_t& unit) {
    act::valet_cockpit_t cockpit;
    cockpit.valet = static_cast<gameid::UNIT_ID>(unit.serial);
    cockpit.valet_key = unit.record_id();
    cockpit.level = unit.level();
    cockpit.hp = unit.raw_hp();
    cockpit.hp_max = unit.max_hp();
    cockpit.order = {unit.chain_key.order, unit.chain_key.tail};
    return cockpit;
}

// Both branches write all four fields, so the outcome does not depend on what the order held
// before. Without a source `value` is ignored: a call with value 1 still leaves wait_mode at 0.
void arrival_key(act::toppable_t& order, const unit::unit_t* source, std::int32_t value) {
    if (source != nullptr) {
        order.key = static_cast<gameid::UNIT_ID>(source->serial);
        order.chain_in_stage = false;
        order.wait_in_main = true;
        order.wait_mode = value;
    } else {
        order.key = 0;
        order.chain_in_stage = false;
        order.wait_in_main = false;
        order.wait_mode = 0;
    }
}

}  // namespace

// The saved record is obtained first and the unit record checked second, so a result of -1 can
// follow the making of a new saved record. The level is assigned only when both checks pass.
std::int32_t valet_command(std::int32_t id, const data::level_exp_t& level) {
    const data::valet_made_t made = data::get_or_add_valet(id, 0x7FFFFFFF);
    if (made.record == nullptr) {
        return 0;
    }
    const info::unitinf_t* record = info::find_unitinf(id);
    // The null test has to come first because the byte is read through the pointer. A byte of 0x06
    // has the bit and passes; 0x03 lacks it and is refused.
    if (record == nullptr || (record->u8_at(73) & arrival_command_bit) == 0) {
        return -1;
    }
    made.record->level.assign(level);
    return 1;
}

// `replaced` is used here only in a comparison with 1: the value 1 switches the spawn's flag on,
// while 0 or 240 leaves it off. The callers use the same number again as the name id of the
// arrival text.
valet_spawn_t spawn_valet_near(state_t& system, std::int32_t id, std::int32_t skill_id,
                               const std::optional<h_rect_t<std::int32_t>>& near,
                               const std::optional<horizontal_t<std::int32_t>>& fixed,
                               std::int32_t replaced) {
    // 1.
    if (id == 0 || !system.can_call_valet(id)) {
        // Callers recognise a failed arrival by the null unit and do not look at the token.
        return {};
    }
    // 2.
    auto token = std::make_shared<std::int32_t>(0);
    std::optional<horizontal_t<std::int32_t>> centre;
    if (near.has_value()) {
        // Only the rectangle's first corner serves as the centre; its extent plays no part. With
        // neither `near` nor a live chain unit the centre stays empty and the spawn receives a
        // null pointer for it.
        centre = horizontal_t<std::int32_t>{near->x0, near->y0};
    } else if (const state_t::unit_ptr last = system.last_live_chain_unit()) {
        centre = horizontal_t<std::int32_t>{last->footprint.x0, last->footprint.y0};
    }
    // 3.
    const spawned_unit_t spawned = system.spawn_valet(
        id, skill_id, true, token, centre.has_value() ? &*centre : nullptr, nullptr,
        fixed.has_value() ? &*fixed : nullptr, replaced == 1, false, true);
    if (spawned.unit == nullptr) {
        return {};
    }
    // 4.
    if (ai_t* ai = ai_of(*spawned.unit)) {
        // A unit without this state still joins; there is just nothing to mark on it.
        ai->acted = true;
        ai->moved_a = true;
        ai->moved_b = true;
        ai->flag_d = true;
        ai->flag_h = true;
    }
    if (system.globals != nullptr) {
        system.globals->per_battle.moved_units.push_back(spawned.unit);
    }
    return {std::move(token), spawned.unit};
}

// Variant 1 with name id 5 takes text 243, but with name id 0 or 1 it falls back to 93. Variant 2
// takes 248 whatever the name id is, 0 included.
std::u16string valet_arrival_text(const unit::unit_t& unit, std::int32_t variant,
                                  std::int32_t name_id) {
    std::int32_t key = 93;
    if (variant == 1 && name_id != 0 && name_id != 1) {
        key = 243;
    } else if (variant == 2) {
        key = 248;
    }
    bttext::message_t message(bttext::plain_text(key, 0));
    // The name is looked up only for the two texts that carry it, so the fallback text never
    // depends on a valid name id.
    if (key != 93) {
        const basic_string_t<char16_t>& name = bttext::wide_text(bttext::find(1, name_id));
        message.set_col(std::u16string_view(name.c_str()));
    }
    replace_unit_tag(message, unit);
    return message.text();
}

// On failure `targets`, `act` and `*out` are left untouched, so a caller that reads `*out` has to
// initialise it or check the result first.
unit::unit_t* add_valet_in_act(state_t& system, act::action_t& act, target_list_t& targets,
                               std::int32_t id, std::int32_t skill_id,
                               const std::optional<h_rect_t<std::int32_t>>& near,
                               const std::optional<horizontal_t<std::int32_t>>& fixed,
                               std::int32_t variant, std::int32_t replaced, target_t** out) {
    // 1.
    valet_spawn_t spawn = spawn_valet_near(system, id, skill_id, near, fixed, replaced);
    if (spawn.unit == nullptr) {
        return nullptr;
    }
    // 2.
    targets.push_back(std::make_unique<target_t>(spawn.unit));
    // The list owns the record through a pointer, so the address handed out survives later growth
    // of the list, but not removal of this entry.
    if (out != nullptr) {
        *out = targets.back().get();
    }
    // 3.-5.
    act.push_suborder(act::make_discard_object3(std::move(spawn.token)));
    // Only the token has been moved out of `spawn`; its unit handle is still held, which the lines
    // below rely on.
    auto cockpit = std::make_unique<act::add_valet_cockpit_so>();
    cockpit->cockpit = arrival_cockpit(*spawn.unit);
    act.push_suborder(std::move(cockpit));
    act.add_show_log3_moved(act::log_text_t(valet_arrival_text(*spawn.unit, variant, replaced)));
    // The local shared handle ends with this return, so the raw pointer is good only while another
    // owner keeps the unit.
    return spawn.unit.get();
}

// No `near` is passed on, so without `fixed` the companion is centred on the last live unit of the
// party chain. The unit is already in the battle when the first order is appended.
std::shared_ptr<unit::unit_t> emit_valet_orders(
    state_t& system, act::order_list_t& orders, std::int32_t id, std::int32_t skill_id,
    const std::optional<horizontal_t<std::int32_t>>& fixed, std::int32_t name_id,
    const unit::unit_t* source) {
    valet_spawn_t spawn = spawn_valet_near(system, id, skill_id, std::nullopt, fixed, name_id);
    if (spawn.unit == nullptr) {
        return nullptr;
    }
    const unit::unit_t& made = *spawn.unit;
    // 1.
    auto discard = std::make_shared<act::discard_t>(
        gameid::UNIT_ID{0}, 0, std::vector<std::shared_ptr<void>>{std::move(spawn.token)});
    arrival_key(*discard, source, 0);
    orders.push_back(std::move(discard));
    // 2.
    auto singly = std::make_shared<act::singly_od>(gameid::UNIT_ID{0}, 0);
    singly->singly_id = arrival_singly;
    singly->subject = {static_cast<gameid::UNIT_ID>(made.serial), made.footprint};
    singly->object = singly->subject;
    singly->delay = 0.0;
    arrival_key(*singly, source, 0);
    orders.push_back(std::move(singly));
    // 3.
    auto cockpit = std::make_shared<act::add_valet_cockpit_t>(gameid::UNIT_ID{0}, 0);
    cockpit->cockpit = arrival_cockpit(made);
    arrival_key(*cockpit, source, 1);
    orders.push_back(std::move(cockpit));
    // 4.
    const act::order_text_t text(valet_arrival_text(made, 2, name_id));
    // Either factory may return nothing; the list then grows by three orders instead of four and
    // the companion has joined all the same.
    if (source != nullptr) {
        if (auto line = act::make_log_order_for(source, text)) {
            orders.push_back(std::move(line));
        }
    } else if (auto line = act::make_log_order_unkeyed(system.globals, text)) {
        orders.push_back(std::move(line));
    }
    return spawn.unit;
}

std::shared_ptr<unit::unit_t> emit_companion_command(state_t& system, act::order_list_t& orders,
                                                     const companion_command_t& command,
                                                     const unit::unit_t* source) {
    // 1.
    info::unit_candidates_t candidates = list_units_except(command.call_id, command.replaced_id);
    // Both tests come before the stream is touched, so a command that stops here does not use up a
    // random step.
    if (candidates.entries.empty() || system.game() == nullptr) {
        return nullptr;
    }
    // 2. Mended: the pick is made against the weight that remains after the
    // replaced unit's entries went (list_units_except lowers the total), so
    // the last candidate does not inherit the removed weight.
    data::dungeon_state_t& dungeon = system.game()->dungeon_for_change();
    data::dungeon_stream_t stream = data::companion_stream(dungeon);
    // The number is drawn from a copy taken before the step. However many values the draw
    // consumes, the stored stream moves by one step per command, which keeps later draws in
    // sequence.
    Xorshift::xorshift_t<32> copy = stream.copy();
    stream.advance();
    // With remaining weights 30 and 50 the total is 80, so a draw of 0.5 gives x = 40, beyond the
    // first entry's 30 and within the second's share.
    const double x = copy.uniform_real() * candidates.total;
    const auto picked =
        data::weighted_walk(candidates.entries.begin(), candidates.entries.end(), x,
                            [](const info::unit_candidate_t& entry) { return entry.weight; });
    // A failed pick returns here with the stream already advanced.
    if (picked == candidates.entries.end() || picked->unit == nullptr) {
        return nullptr;
    }
    const std::int32_t id = picked->unit->id();
    // 3.
    if (command.level != nullptr) {
        // The level goes into the saved record before the spawn. The result is ignored on purpose
        // of flow: a refused level (-1) or a missing record (0) does not stop the attempt to
        // spawn.
        valet_command(id, *command.level);
    }
    // 4.
    std::shared_ptr<unit::unit_t> made = emit_valet_orders(
        system, orders, id, command.call_id, command.cell, command.replaced_id, source);
    // 5.
    if (made != nullptr) {
        // Added after the orders were built, so the cockpit figures and the text describe the unit
        // before it carried this group. drop_called_group takes the same group off when the
        // companion leaves.
        if (const info::conditioninf_t* called = info::find_conditioninf(called_companion_group)) {
            made->add_passive_group(called, arrival_called_strength);
        }
    }
    return made;
}

}  // namespace tavrin::battle::logic
