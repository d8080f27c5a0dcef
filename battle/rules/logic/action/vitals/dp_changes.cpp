// DP gains and decay, the newly available deviltry skills and their
// presentation.

#include "battle/rules/logic/action/vitals/dp_changes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/presentation/act/hud/hud_top_orders.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t dp_index_level = 99;
constexpr std::int32_t dp_unlock_key = 145;
constexpr std::int32_t dp_decay_cell = 70;
constexpr std::int32_t dp_flash_id = 25;
constexpr std::int32_t dp_bound_kind = 134;

// A NaN DP from a bad save counts as 0, so that no NaN reaches the gauge
// or the comparisons below.
double dp_current(game_link_t& game) {
    const double dp = static_cast<double>(game.status().dp);
    return std::isnan(dp) ? 0.0 : dp;
}

// The level-99 index, built from the tables; an index without DP
// thresholds is said once per build.
std::shared_ptr<const info::deviltry_index_t> new_deviltry_index_99() {
    // The index is returned even when its gauge is empty, so callers may dereference the pointer
    // without a null test; dp_rate then supplies the gain of 0.
    auto index = std::make_shared<const info::deviltry_index_t>(dp_index_level);
    if (index->gauge().empty()) {
        LogPrintfW(u"error: battle: the deviltry index has no DP thresholds; DP gains are 0");
    }
    return index;
}

// Finds the multiplier for the current DP by its whole part. With thresholds 10 and 50, a DP of
// 9.9 becomes 9 and takes the entry at 10; a DP of exactly 10 already takes the entry at 50, since
// upper_bound wants a strictly greater key; a DP of 60 falls back to the entry at 50.
float dp_rate(const info::deviltry_index_t& index, double current) {
    const std::map<std::int32_t, float>& gauge = index.gauge();
    if (gauge.empty()) {
        // An empty map has no last entry to fall back on: no gain at all
        // (said once, where the index is built).
        return 0.0f;
    }
    const auto above = gauge.upper_bound(tdl::truncate_to<std::int32_t>(current));
    return above != gauge.end() ? above->second : std::prev(gauge.end())->second;
}

// Without a party record the answer is 0, which holds the floor in dp_build_pending at 0 or less,
// so every skill with a positive cost is then listed as pending.
float dp_party_maximum(state_t& system) {
    const info::deviltry_index_t* party = system.deviltry_for_party();
    return party != nullptr ? static_cast<float>(party->maximum()) : 0.0f;
}

// Lists the skills that a later change can still make available. With a DP of 30 and a party
// maximum of 100, a skill of cost 45 is listed and one of cost 20 is left out, so the latter is
// not announced as new.
void dp_build_pending(state_t& system, tavrin::battle::unit::player_unit_t& player,
                      double current) {
    // The flag, not the list, tells that the list was built: an empty list may just mean that its
    // skills have all been answered.
    player.dp_pending_built = true;
    player.dp_pending.clear();
    // The lower of the two counts. With a DP of 30 but a party maximum of 20, a skill of cost 25
    // is still listed, and it is answered at the next change that leaves the DP at 25 or more.
    const double floor = std::min(current, static_cast<double>(dp_party_maximum(system)));
    for (const info::deviltryinf_t& record : info::tables().deviltry.mutable_records()) {
        const info::skillinf_t* skill = info::find_skillinf(record.skill_id());
        if (skill == nullptr) {
            continue;
        }
        // A cost of 0 is kept too: it becomes available with the first
        // change, which step 8 answers for it.
        const std::int32_t cost = skill->dp_cost();
        if (cost == 0 || static_cast<double>(cost) > floor) {
            player.dp_pending.push_back(record.skill_id());
        }
    }
}

// Shared by the top-level orders and the act's suborders, so both forms show the same wording.
std::u16string dp_unlock_text(std::int32_t skill_id) {
    bttext::message_t message(bttext::plain_text(dp_unlock_key, 0));
    message.set_skill(skill_id);
    return message.str();
}

bool dp_is_valet(const tavrin::battle::unit::unit_t& unit) {
    return (unit.side.ally & tavrin::battle::unit::side_t::ally_valet) != 0;
}

}  // namespace

std::shared_ptr<const info::deviltry_index_t> deviltry_index_99(state_t& system) {
    battle_globals_t* globals = system.globals;
    if (globals == nullptr) {
        return new_deviltry_index_99();
    }
    battle_globals_t::kept_t& kept = globals->kept;
    const std::uint32_t now = system.reset_generation();
    // Tests for a difference, not for a greater number, so a generation counter that wraps round
    // still causes the rebuild.
    if (kept.deviltry_index_99 == nullptr || kept.deviltry_99_generation != now) {
        kept.deviltry_index_99 = new_deviltry_index_99();
        kept.deviltry_99_generation = now;
    }
    // Sharing ownership lets a caller go on using the index it holds even if a later call replaces
    // the kept one.
    return kept.deviltry_index_99;
}

// An example: an amount of 3 at a rate of 1.5 on a DP of 10.2, with a cap of 100, gives 14.7. That
// is stored as a float and shown as 14, and the pending costs are compared with the stored value.
dp_gain_t apply_dp_gain(state_t& system, tavrin::battle::unit::player_unit_t& player,
                        std::int32_t amount) {
    game_link_t* game = system.game();
    if (game == nullptr) {
        return {};
    }
    // 1.
    const std::shared_ptr<const info::deviltry_index_t> kept = deviltry_index_99(system);
    const info::deviltry_index_t& index = *kept;
    const double cap = static_cast<double>(index.maximum());
    // The raw value is kept beside the cleaned one for step 4. A NaN is unequal to everything, so
    // a bad save passes that test and is overwritten with a number, even when the amount is 0.
    const double stored = static_cast<double>(game->status().dp);
    const double current = dp_current(*game);
    // 2.-3.
    const double rate = static_cast<double>(dp_rate(index, current));
    // A stored DP below 0 is lifted to 0 before the gain is added: 2 x 1.5 on a DP of -4 gives 3,
    // not -1.
    double next = static_cast<double>(amount) * rate + std::max(current, 0.0);
    next = std::min(next, cap);
    // The DP is stored as a float: compare in the stored precision.
    const auto next_f = static_cast<float>(next);
    // 4.
    if (next_f == static_cast<float>(stored)) {
        return {};
    }
    // 5.
    if (!player.dp_pending_built) {
        dp_build_pending(system, player, current);
    }
    // 6.
    game->status().dp = next_f;
    game->status_changed();
    // 7.
    const double shown = std::clamp(static_cast<double>(next_f), 0.0, std::max(cap, 0.0));
    // 8.
    dp_gain_t out;
    out.changed = true;
    out.dp = tdl::truncate_to<std::int32_t>(shown);
    std::vector<std::int32_t> still;
    for (const std::int32_t id : player.dp_pending) {
        const info::skillinf_t* skill = info::find_skillinf(id);
        // An id whose skill is no longer found counts as cost 0, so it is answered and leaves the
        // list instead of staying there for good.
        const std::int32_t cost = skill != nullptr ? skill->dp_cost() : 0;
        if (cost == 0 || static_cast<double>(cost) <= static_cast<double>(next_f)) {
            out.skills.push_back(id);
        } else {
            still.push_back(id);
        }
    }
    // An answered skill is gone from the list. If the DP decays below its cost and rises again,
    // this function does not announce it a second time while the list stays marked as built.
    player.dp_pending = std::move(still);
    return out;
}

// With a decay of 1.0, a DP of 2.0 becomes 1.0 and the companions stay; a DP of 1.8 becomes 0.8,
// is shown as 0, and they leave although a fraction remains stored.
dp_decay_t decay_dp(state_t& system, tavrin::battle::unit::player_unit_t&) {
    game_link_t* game = system.game();
    if (game == nullptr || !any_dp_bound_valet(system)) {
        return {};
    }
    const double decay = config::get_double(dp_decay_cell, 1.0);
    const double cap = static_cast<double>(deviltry_index_99(system)->maximum());
    const double current = dp_current(*game);
    // A NaN in the config cell counts as no decay; passed on, it would spoil the subtraction and
    // the comparisons that follow.
    double next = std::max(current - (std::isnan(decay) ? 0.0 : decay), 0.0);
    next = std::min(next, std::max(cap, 0.0));
    const auto next_f = static_cast<float>(next);
    // Compared with the raw stored value, so a NaN there differs from the result and is replaced
    // by a number.
    if (next_f != game->status().dp) {
        game->status().dp = next_f;
        game->status_changed();
    }
    dp_decay_t out;
    // Tested outside the change check: a DP that was already 0 stays 0 and is not stored again,
    // yet the companions must still be answered as leaving.
    if (next_f < 1.0f) {
        collect_dp_bound_valets(system, out.leaving);
    }
    out.dp = tdl::truncate_to<std::int32_t>(static_cast<double>(next_f));
    out.changed = true;
    return out;
}

void emit_change_dp(act::order_list_t& orders, const tavrin::battle::unit::player_unit_t& player,
                    std::int32_t dp, const std::vector<gameid::UNIT_ID>* source_keys) {
    // An empty list counts as no source, so the order is keyed to the player instead of carrying
    // key 0 with no keys at all.
    const bool sourced = source_keys != nullptr && !source_keys->empty();
    auto order = std::make_shared<act::change_dp_t>(
        sourced ? 0 : static_cast<gameid::UNIT_ID>(player.serial), 0);
    if (sourced) {
        order->keys = *source_keys;
        order->chain_in_stage = false;
        order->wait_in_main = false;
    } else {
        order->chain_in_stage = false;
        order->wait_in_main = true;
    }
    order->dp = std::max(dp, 0);
    orders.push_back(std::move(order));
}

// The state changes at once in apply_dp_gain; the orders only present it afterwards. They are
// appended as DP, then skill lines, then flashes, and that is their sequence in the list.
void emit_dp_orders(act::order_list_t& orders, tavrin::battle::unit::player_unit_t& player,
                    std::int32_t amount, const std::vector<gameid::UNIT_ID>* source_keys) {
    if (player.system == nullptr) {
        return;
    }
    state_t& system = *player.system;
    // 1.
    const dp_gain_t result = apply_dp_gain(system, player, amount);
    if (!result.changed) {
        return;
    }
    // 2.
    emit_change_dp(orders, player, result.dp, source_keys);
    // 3.
    for (const std::int32_t id : result.skills) {
        // A null answer adds no line for that skill. The flash below still follows, because it
        // depends on the skill list and not on the lines appended.
        if (auto line = act::make_log_order(system.globals, act::log_text_t(dp_unlock_text(id)))) {
            orders.push_back(std::move(line));
        }
    }
    // 4.
    if (!result.skills.empty()) {
        flash_valets(system, orders);
    }
}

void emit_dp_suborders(state_t& system, act::action_t& act, std::int32_t amount) {
    const std::shared_ptr<tavrin::battle::unit::player_unit_t> player = system.get_player();
    if (player == nullptr) {
        return;
    }
    const dp_gain_t result = apply_dp_gain(system, *player, amount);
    if (result.changed) {
        auto shown = std::make_unique<act::show_dp_t>();
        shown->dp = std::max(result.dp, 0);
        act.push_suborder(std::move(shown));
    }
    // An unchanged gain carries no skills, so this loop and the flash below do nothing then,
    // without an early return.
    for (const std::int32_t id : result.skills) {
        act.add_show_log8_moved(act::log_text_t(dp_unlock_text(id)));
    }
    if (!result.skills.empty()) {
        flash_valets_so(system, act);
    }
}

std::int32_t turn_dp_amount(state_t& system) {
    return std::max(0, system.scaled_unit_amount());
}

bool is_dp_bound_valet(const tavrin::battle::unit::unit_t& unit) {
    if (!dp_is_valet(unit)) {
        return false;
    }
    // The record bit is a member of valet_unit_t. A unit that has the side bit but is of another
    // class gets null from the cast and can qualify only through the passive.
    const auto* valet = dynamic_cast<const tavrin::battle::unit::valet_unit_t*>(&unit);
    return (valet != nullptr && valet->record_bit) || unit.has_passive(dp_bound_kind);
}

bool any_dp_bound_valet(state_t& system) {
    for (const auto& [serial, unit] : system.units) {
        (void)serial;
        // decay_dp asks this function first and collect_dp_bound_valets later, so the conditions
        // of the two loops must be changed together.
        if (unit != nullptr && unit->raw_hp() >= 1.0 && is_dp_bound_valet(*unit)) {
            return true;
        }
    }
    return false;
}

void collect_dp_bound_valets(state_t& system,
                             std::vector<std::shared_ptr<tavrin::battle::unit::unit_t>>& out) {
    for (const auto& [serial, unit] : system.units) {
        (void)serial;
        if (unit != nullptr && unit->raw_hp() >= 1.0 && is_dp_bound_valet(*unit)) {
            // Copies the shared pointer, so a companion in the answer stays alive even if it is
            // then taken out of the battle's units.
            out.push_back(unit);
        }
    }
}

void flash_valets(state_t& system, act::order_list_t& orders) {
    for (const auto& [serial, unit] : system.units) {
        if (unit == nullptr || !dp_is_valet(*unit)) {
            continue;
        }
        auto flash =
            std::make_shared<act::flash_unit_t>(0, 0, static_cast<gameid::UNIT_ID>(serial));
        flash->chain_in_stage = false;
        flash->wait_in_main = false;
        orders.push_back(std::move(flash));
    }
}

void flash_valets_so(state_t& system, act::action_t& act) {
    for (const auto& [serial, unit] : system.units) {
        if (unit == nullptr || !dp_is_valet(*unit)) {
            continue;
        }
        // Unlike the top-level form, the suborder names its effect id and carries the unit's area
        // beside its serial; the act takes ownership of it.
        auto flash = std::make_unique<act::flash_unit_so>();
        flash->singly_id = dp_flash_id;
        flash->subject = {static_cast<gameid::UNIT_ID>(serial), unit->area()};
        flash->object = flash->subject;
        act.push_suborder(std::move(flash));
    }
}

}  // namespace tavrin::battle::logic
