#pragma once

// The battle configuration of the game: the process-wide tables "btConfig"
// and "btConfigL" (gamedata/tables/config_table.h), and the reads of "btConfig"
// cells by id with the reader's default.
//
// The battle rules read cells inside their loops, so a read is inline: the
// table loaded first, the id checked against the cells, the cell read.

#include <cstdint>

#include "gamedata/tables/config_table.h"
#include "gamedata/tables/process_data.h"

namespace tavrin::config {

// The process-wide tables "btConfig" and "btConfigL".
inline table_t& btConfig() {
    return data::process_data().bt_config;
}
inline table_t& btConfigL() {
    return data::process_data().bt_config_l;
}

// The cell of "btConfig" read as an integer or a double with a default; an
// id outside the table answers the default without reading.
inline std::int32_t get_int(std::int32_t id, std::int32_t def) {
    const cell_t* cell = btConfig().cell(id);
    return cell != nullptr ? cell->as_int(def) : def;
}
inline double get_double(std::int32_t id, double def) {
    const cell_t* cell = btConfig().cell(id);
    return cell != nullptr ? cell->as_double(def) : def;
}

// The reset of all game data: frees the cells of "btConfig" (not those of
// "btConfigL"), so that its next read loads the document anew.
void reset();

}  // namespace tavrin::config
