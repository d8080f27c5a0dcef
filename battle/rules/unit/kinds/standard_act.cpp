/*
 * Picks the basic attack of a unit whose passives may replace the usual one, and fills the range
 * request for it. The caller owns the slot that remembers the choice: standard_act searches
 * through choose while it holds 0, then writes the outcome back, "none" included, so that the
 * search is not repeated. After that the request comes either from unit_t or from
 * make_basic_attack_request with the stored skill.
 */
#include "battle/rules/unit/kinds/standard_act.h"

#include <utility>

#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/items/unit_stats.h"
#include "gamedata/state/item_list.h"

namespace tavrin::battle::unit {

namespace {

constexpr std::int32_t standard_passive = 58;

std::int32_t choose(const unit_t& unit) {
    if (!unit.has_passive(standard_passive)) {
        return no_standard_skill;
    }
    // Without a battle or game this stays value-initialised and the rows are still tested against
    // it.
    data::equipment_pattern_t worn{};
    if (unit.battle_state != nullptr && unit.battle_state->game() != nullptr) {
        const std::int32_t owner = unit.origin_record != nullptr ? unit.origin_record->id() : 0;
        worn = data::equipment_pattern(unit.battle_state->game()->bag(), owner);
    }
    // passives_of orders the rows as the passive table does.
    for (const auto& [row, count] : unit.passives_of(standard_passive)) {
        const data::equipment_pattern_t condition{row->parameter(0), row->parameter(1),
                                                  row->parameter(2)};
        // The first matching row wins, so row order decides between overlapping conditions.
        if (data::pattern3_matches(worn, condition)) {
            return row->parameter(3);
        }
    }
    return no_standard_skill;
}

}  // namespace

void make_basic_attack_request(logic::range_request_t& request, std::uint8_t last_byte,
                               basic_attack_fill_t&& fill, std::uint8_t flag) {
    request.flag = flag;
    request.range_id = fill.range_id;
    request.extensions = std::move(fill.extensions);
    request.mark_a = fill.byte;
    request.mark_b = last_byte;
}

void standard_act(const unit_t& unit, std::int32_t& remembered, logic::range_request_t& request,
                  std::int32_t& out_second, void (*chosen)(const unit_t& unit)) {
    if (remembered == 0) {
        // Stored before the callback runs, so the callback already sees the record with its new
        // value.
        remembered = choose(unit);
        if (chosen != nullptr) {
            chosen(unit);
        }
    }
    if (remembered == no_standard_skill) {
        // Must be qualified: the player's override calls standard_act, so a virtual call would
        // come straight back here.
        unit.unit_t::basic_attack_request(request, out_second);
        return;
    }
    out_second = standard_skill_second;
    make_basic_attack_request(request, 0, {remembered, unit.basic_attack_passives(), 0}, 0);
}

}  // namespace tavrin::battle::unit
