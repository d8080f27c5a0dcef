#pragma once

// The process-wide objects of the game data, in one owner: the battle
// configuration tables, the battle text store and the game-data tables of
// this folder. They are built on first use and live until the process
// ends; the reset of all game data empties them through their own
// operations (config::reset, bttext::reset, info::invalidate_tables).

#include "gamedata/bttext.h"
#include "gamedata/config_table.h"
#include "gamedata/tables.h"

namespace tavrin::data {

struct process_data_t {
    config::table_t bt_config{u"btConfig", config::btconfig_checkers};
    config::table_t bt_config_l{u"btConfigL", config::btconfig_l_checkers};
    bttext::store_t battle_texts;
    info::game_tables_t tables;
};

inline process_data_t& process_data() {
    static process_data_t data;
    return data;
}

}  // namespace tavrin::data
