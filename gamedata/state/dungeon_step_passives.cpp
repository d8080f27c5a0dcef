// The second dungeon record's step passives (gamedata/state/dungeon_streams.h).

#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"

namespace tavrin::data {

// The step map's keys are looked up as passiveinf ids, and one id can have several rows. The
// search ends at the first row of the wanted kind; an empty map gives false.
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
