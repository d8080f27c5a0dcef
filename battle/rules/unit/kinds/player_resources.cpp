/*
 * Reads, writes and limits the player's HP, MP, fullness and DP, which live in the game data's
 * status record and not in the unit. Setters store the value and then report the change. Reads
 * come in three strengths: the raw stored value, the stored value limited by its maximum, and a
 * requested amount clamped to what is stored. The limiting happens on reading, so a stored value
 * may lie outside its range.
 */
#include "battle/rules/unit/kinds/player_resources.h"

#include <algorithm>
#include <stdexcept>

#include "battle/rules/unit/kinds/player_forms.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"

namespace tavrin::battle::unit {

namespace {

constexpr std::size_t max_mp_variable = 14;
constexpr std::int32_t hunger_cell = 3;
constexpr std::int32_t max_hunger_cell = 4;
constexpr std::int32_t deviltry_level = 99;
constexpr std::int32_t flags_passive = 16;

game_link_t& records(state_t& battle) {
    if (battle.game() == nullptr) {
        throw std::logic_error("battle: the player's resources without the game data");
    }
    return *battle.game();
}

// With 20 stored, a request of 30 gives 20 and one of 5 gives 5. With -3 stored, a request of 0
// gives 0. A negative request below the stored value passes through unchanged.
template <class T>
T clamp_to_stored(T v, T stored) {
    return v < stored ? v : std::max<T>(stored, 0);
}

// With a maximum of 100, a stored 120 reads as 100 and a stored -3 as 0; the record itself is not
// corrected.
template <class T>
T limited(T stored, T maximum) {
    return stored > maximum ? maximum : std::max<T>(stored, 0);
}

std::int32_t deviltry_maximum() {
    return info::deviltry_index_t(deviltry_level).maximum();
}

}  // namespace

void set_player_hp(const unit_t& unit, double value) {
    game_link_t& game = records_of(unit);
    const info::difficultyinf_t* difficulty =
        unit.battle_state != nullptr ? unit.battle_state->difficulty : nullptr;
    // Under the rule flag 0.4 and -7 both become 1.0. Without the flag or a difficulty record the
    // value is stored as given, zero and negatives included.
    if (difficulty != nullptr &&
        (difficulty->rule_flags() & info::difficultyinf_t::valet_keeps_one_hp) != 0 &&
        value < 1.0) {
        value = 1.0;
    }
    game.status().hp = value;
    game.status_changed();
}

void set_player_mp(state_t& battle, std::int32_t value) {
    records(battle).status().mp = value;
    records(battle).status_changed();
}

void set_player_hunger(state_t& battle, std::int32_t value) {
    records(battle).status().fullness = value;
    records(battle).status_changed();
}

void set_player_dp(state_t& battle, float value) {
    records(battle).status().dp = value;
    records(battle).status_changed();
}

std::int32_t player_mp(state_t& battle) {
    return records(battle).status().mp;
}

std::int32_t player_hunger(state_t& battle) {
    return records(battle).status().fullness;
}

float player_dp_raw(state_t& battle) {
    return records(battle).status().dp;
}

std::int32_t clamp_to_player_mp(state_t& battle, std::int32_t v) {
    return clamp_to_stored(v, player_mp(battle));
}

std::int32_t clamp_to_player_hunger(state_t& battle, std::int32_t v) {
    return clamp_to_stored(v, player_hunger(battle));
}

float clamp_to_player_dp(state_t& battle, float v) {
    return clamp_to_stored(v, player_dp_raw(battle));
}

std::int32_t get_player_mp(state_t& battle) {
    return limited(player_mp(battle), get_player_max_mp(battle));
}

std::int32_t get_player_hunger(state_t& battle) {
    return limited(player_hunger(battle), get_player_max_hunger(battle));
}

float get_player_dp(state_t& battle) {
    return limited(player_dp_raw(battle), get_player_max_dp(battle));
}

std::int32_t get_player_max_mp(state_t& battle) {
    game_link_t& game = records(battle);
    // The index is checked against the count first, so a shorter variable list gives 0 and is not
    // read past its end.
    return max_mp_variable < game.int_value_count() ? game.int_value(max_mp_variable) : 0;
}

std::int32_t get_player_max_hunger(state_t& battle) {
    const std::int32_t a = config::get_int(max_hunger_cell, 1);
    // 64 bits: a bonus near the int32 limits must not wrap the sum.
    const std::int64_t b = static_cast<std::int64_t>(config::get_int(hunger_cell, 1)) +
                           records(battle).dungeon().fullness_bonus;
    // With a = 100, a b of 80 + 30 gives 100, 80 + 10 gives 90 and 80 - 90 gives 0. Past this test
    // b is at most a, so the cast back to 32 bits loses nothing.
    if (a < b) {
        return a;
    }
    return static_cast<std::int32_t>(std::max<std::int64_t>(b, 0));
}

float get_player_max_dp(state_t& battle) {
    battle_globals_t* globals = battle.globals;
    // Without globals there is nowhere to keep the maximum, so it is looked up on each call.
    if (globals == nullptr) {
        return static_cast<float>(deviltry_maximum());
    }
    battle_globals_t::kept_t& kept = globals->kept;
    const std::uint32_t generation = battle.reset_generation();
    // The maximum is kept as a value, not as a pointer into the index: the
    // index's rows go with a reset of all game data.
    if (!kept.deviltry_maximum_built || kept.deviltry_generation != generation) {
        kept.deviltry_maximum = deviltry_maximum();
        kept.deviltry_generation = generation;
        kept.deviltry_maximum_built = true;
    }
    return static_cast<float>(kept.deviltry_maximum);
}

resources_t player_limits(const unit_t& unit) {
    // The unit must be in a battle, since the pointer is dereferenced without a test; the same
    // holds for payable_part.
    state_t& battle = *unit.battle_state;
    return {unit.max_hp(), get_player_max_mp(battle), get_player_max_hunger(battle),
            get_player_max_dp(battle)};
}

resources_t payable_part(const unit_t& unit, const resources_t& cost) {
    state_t& battle = *unit.battle_state;
    // Each resource is clamped on its own, so a shortage of one does not reduce the others.
    return {unit.clamp_to_hp(cost.hp), clamp_to_player_mp(battle, cost.mp),
            clamp_to_player_hunger(battle, cost.fullness), clamp_to_player_dp(battle, cost.dp)};
}

void set_player_level(player_unit_t& player, std::int32_t level) {
    game_link_t& game = records_of(player);
    const info::level_result_t result =
        game.player_level().set_level(level, player_max_level(), false);
    // Reported whatever the result; the player's caches are dropped only for result kind 2, after
    // the record has its new level.
    game.player_level_changed();
    if (result.kind == 2) {
        player.clear_after_level_change();
    }
}

std::int32_t kind16_flags(const unit_t& unit) {
    game_link_t& game = records_of(unit);
    data::status_state_t& status = game.status();
    // -1 means not computed, while 0 is a valid cached result for a unit without such rows. Rows
    // of 1 and 4 give 5, which is then returned until the field is set back to -1, even if the
    // passives change meanwhile.
    if (status.cached_passive_mask == -1) {
        std::int32_t flags = 0;
        for (const auto& [row, count] : unit.passives_of(flags_passive)) {
            flags |= row->parameter(0);
        }
        status.cached_passive_mask = flags;
        game.status_changed();
    }
    return status.cached_passive_mask;
}

}  // namespace tavrin::battle::unit
