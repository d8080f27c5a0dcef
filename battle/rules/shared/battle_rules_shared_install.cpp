// The one file of battle/rules/shared that reads the process-wide game data.

#include "battle/rules/shared/battle_rules_shared_install.h"

#include "gamedata/common/script_variables.h"
#include "gamedata/tables/drops.h"
#include "tlib/info_tables.h"

namespace tavrin::battle::logic {

drop_sources_t game_drop_sources() {
    const std::int32_t difficulty_value = GetScriptVar("Difficulty");
    const data::mode_values_t& mode = data::mode_values();
    drop_sources_t sources;
    // Both ends are looked up with the same difficulty value, so the pair bounds a single table.
    sources.rank_table = {info::rank_drop_table(difficulty_value),
                          info::rank_drop_table_end(difficulty_value)};
    sources.dungeon_table = {info::dungeon_drop_table(), info::dungeon_drop_table_end()};
    sources.mode = mode.mode;
    // This value picks the flag bit in drop_record_takes_part, apart from difficulty_value: in
    // mode 1 a maze rank of 2 tests bit 0x20, whichever rank table the script variable chose.
    sources.difficulty = mode.maze_rank;
    sources.find_unit = [](std::int32_t id) { return info::find_unitinf(id); };
    return sources;
}

}  // namespace tavrin::battle::logic
