#pragma once

// The companion scenarios of "gametool battle act": one act of the hero
// (10) at (2, 2) on the kit's two-room floor that calls, replaces or moves
// companions, printed as the order dump and the end state. Their tables are
// their own (a fixture folder apart from the other act scenarios'), written
// by the tests and committed:
//
//   summon       kind 12: the companion present (600 at (2, 3)) leaves
//                with a line and the companion the use names (601) joins
//                near the hero
//   s-summon     kind 75: the row's companion (601) takes the place of the
//                companion present (600, level 5 of the kit's records),
//                which leaves quietly; the level is handed over and the
//                row's condition granted
//   r-summon     kind 71: two companions drawn from the companion records
//                (601, 602 and the family 610/611) join, the companion
//                stream seeded; the companion present (600) stays
//   repos-valet  kind 55: the line formation of the two companions (600 at
//                (1, 1), 601 at (1, 3)) with the hero facing 2
// Each prints the companion stream, the saved places, the repositioned and
// called-companion bytes and the companion records after the act.

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace battle_kit {

std::vector<std::string> companion_scenario_names();
bool is_companion_scenario(const std::string& name);

// The tables of the companion scenarios' fixture folder.
std::vector<tavrin::info::unitinf_t> companion_scenario_units();
std::vector<tavrin::info::skillinf_t> companion_scenario_skills();
std::vector<tavrin::info::conditioninf_t> companion_scenario_conditions();
std::vector<tavrin::info::passiveinf_t> companion_scenario_passives();
// The bytes of the scenarios' "btText" file.
std::vector<std::uint8_t> companion_scenario_texts();

// The dump of the scenario, or "" for a name that is none of these. The
// tables must be in the program folder. The process's companion records
// are emptied before and after the run.
std::string run_companion_scenario(const std::string& name);

}  // namespace battle_kit
