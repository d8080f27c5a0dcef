#pragma once

// The process-wide objects of the game data, in one owner: the battle
// configuration tables, the battle text store, the game-data tables of this
// folder, the cached current difficulty record, the mode values of the drop
// queries, the parameter table and the valets' caches. They are built on
// first use and live until the process ends; the reset of all game data
// empties them through their own operations (config::reset, bttext::reset,
// info::invalidate_tables, info::reset_current_difficultyinf,
// data::reset_dungeon_mode, info::reset_para,
// data::reset_buildup_cost_table), all but the valet level cap, the
// identification streak and the script's roll generators.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/math/math_helpers.h"
#include "gamedata/tables/battle_link.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/config_table.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/params.h"
#include "gamedata/tables/reset_hooks.h"
#include "gamedata/tables/tables.h"

namespace tavrin::data {

// The mode values of the drop queries (gamedata/tables/drops.h).
struct mode_values_t {
    std::int32_t mode = 0;
    std::int32_t maze_rank = 0;
    std::int32_t maze_parameter = 0;
    bool special_flag = false;
    bool mode_set = false;
};

// The record of the current "Difficulty" value (gamedata/tables/floors.h): a copy,
// and the value it was looked up for (0x7FFFFFFF: none).
struct difficulty_cache_t {
    info::difficultyinf_t record = info::default_difficultyinf();
    std::int32_t value = 0x7FFFFFFF;
};

// The valets' caches (gamedata/party/valets.h, gamedata/party/buildup.h): the valet
// level cap, read once per run, and the build-up cost table, built on first
// use and emptied by the reset of all game data.
struct valet_caches_t {
    std::int32_t max_level = 0;
    bool max_level_read = false;
    std::vector<std::int32_t> buildup_costs;  // empty: not built
};

struct process_data_t {
    config::table_t bt_config{u"btConfig", config::btconfig_checkers};
    config::table_t bt_config_l{u"btConfigL", config::btconfig_l_checkers};
    bttext::store_t battle_texts;
    info::game_tables_t tables;
    difficulty_cache_t current_difficulty;
    mode_values_t mode_values;
    info::para_table_t para_table;
    valet_caches_t valet_caches;
    // The outcome streak of every identification draw (gamedata/items/
    // item_generation.h): {last outcome, run length}.
    band_curve_t identification_streak;
    // The generator set of the script's equipment roll outside a battle
    // (gamedata/items/item_script.h), seeded on first use.
    std::optional<battle::generator_set_t> script_roll_generators;
    // The steps of the folders above that the reset of all game data runs
    // (gamedata/saves/reset.h), and whether an absent one was logged.
    struct reset_hook_slot_t {
        reset_step_t step;
        bool absent_logged = false;
    };
    std::array<reset_hook_slot_t, reset_hook_count> reset_hooks{};
    // Moved by every reset of all game data (gamedata/saves/reset.h).
    std::uint32_t reset_generation = 0;
};

inline process_data_t& process_data() {
    static process_data_t data;
    return data;
}

}  // namespace tavrin::data
