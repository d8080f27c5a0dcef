// The second dungeon record's step passives (gamedata/dungeon_streams.h).

#include "gamedata/dungeon_record.h"
#include "gamedata/dungeon_streams.h"
#include "gamedata/small_records.h"
#include "gamedata/tables.h"

namespace tavrin::data {

// Stops at the first matching row. The key alone selects the rows, the mapped value is not looked
// at, and an empty step map gives false.
bool step_passives_hold_kind(const dungeon2_state_t& dungeon2, std::int32_t kind) {
    for (const auto& entry : dungeon2.step_map) {
        for (const info::passiveinf_t& row : info::equal_range_passiveinf(entry.first)) {
            if (row.kind() == kind) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace tavrin::data
