/*
 * Computes the answers that depend on the player's records: equipment bonus, sight, shown code,
 * voices, stat bonus and level cap. The functions take the unit and reach the game data through
 * its battle. Those that cannot answer without it go through records_of, which throws; sight and
 * shown code fall back to a default instead.
 */
#include "battle/rules/unit/kinds/player_forms.h"

#include <algorithm>
#include <stdexcept>

#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/items/unit_stats.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_list.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::unit {

namespace {

constexpr std::int32_t least_floor_sight = 3;
constexpr std::int32_t default_sight = 2;
constexpr std::int32_t sight_passive = 65;
constexpr std::int32_t player_kind = 0;

}  // namespace

game_link_t& records_of(const unit_t& unit) {
    if (unit.battle_state == nullptr || unit.battle_state->game() == nullptr) {
        throw std::logic_error("battle: a view of the player's records without the game data");
    }
    return *unit.battle_state->game();
}

stat_block_t cached_equipment_bonus(const unit_t& unit, std::unique_ptr<equipment_cache_t>& cache,
                                    const stat_block_t& base) {
    game_link_t& game = records_of(unit);
    const std::int32_t revision = game.equipment_revision();
    // Both keys must match: the revision stands for the worn equipment, the input for the base
    // stats the bonus was computed from.
    if (cache != nullptr && cache->revision == revision && cache->input == base) {
        return cache->result;
    }
    // Built aside and moved in last, so an exception during the computation leaves the old entry
    // whole.
    auto made = std::make_unique<equipment_cache_t>();
    made->revision = revision;
    made->input = base;
    made->result = data::equipment_set_bonus(base, game.bag(), unit.record_id());
    cache = std::move(made);
    return cache->result;
}

std::int32_t player_sight_radius(const unit_t& unit) {
    std::int32_t radius = default_sight;
    if (unit.battle_state != nullptr &&
        unit.battle_state->floor_settings.sight >= least_floor_sight) {
        radius = unit.battle_state->floor_settings.sight;
    }
    // Rows can only raise the radius, and their count is ignored: floor sight 5 with rows of 4 and
    // 7 gives 7, floor sight 2 without rows gives 2.
    for (const auto& [row, count] : unit.passives_of(sight_passive)) {
        radius = std::max(radius, row->parameter(0));
    }
    return radius;
}

std::int32_t player_shown_code(const unit_t& unit) {
    if (unit.battle_state != nullptr && unit.battle_state->game() != nullptr) {
        const data::item_list_t& bag = unit.battle_state->game()->bag();
        const std::size_t at = bag.find_equipped_kind7(unit.record_id());
        // An index at or past the end means that no such item was found.
        if (at < bag.entries.size() && bag.entries[at].info != nullptr) {
            return bag.entries[at].info->i32_at(4);
        }
    }
    return unit.record_code();
}

voice_list_t player_collect_voices(const unit_t& unit, std::int32_t event) {
    if (unit.can_voice(event) && unit.record != nullptr && unit.record->may_play_voices() &&
        unit.can_voice(event)) {
        return {{unit.record_id(), 0, event}};
    }
    return {};
}

void player_passive_stat_bonus(const unit_t& unit, stat_block_t& out, const stat_block_t& base) {
    // The qualified call skips virtual dispatch, so an override that delegates here would not end
    // up calling itself.
    unit.unit_t::passive_stat_bonus(out, base);
    out[0] += records_of(unit).dungeon().real_value;
}

std::int32_t player_max_level() {
    return data::max_level_of_kind(player_kind);
}

}  // namespace tavrin::battle::unit
