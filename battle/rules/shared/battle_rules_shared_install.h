#pragma once

// Where the rules of battle/rules/shared meet the process-wide game data: the
// sources they are handed, made from the game data as it stands.

#include "battle/rules/shared/drop_candidates.h"

namespace tavrin::battle::logic {

// The drop sources of the current game data: the rank drop table of the
// "Difficulty" script variable, the dungeon drop table of the mode values,
// the mode and the maze rank (the difficulty of the mode flags) and the unit
// table's lookup. The tables are borrowed: take the sources for one walk,
// as a reload of the tables moves their records.
drop_sources_t game_drop_sources();

}  // namespace tavrin::battle::logic
