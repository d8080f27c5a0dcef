#pragma once

// The item-changing scenarios of "gametool battle act": one act on the
// kit's two-room floor that moves passive groups or changes bag entries,
// printed as the order dump and the end state (units with their groups,
// the bag, the generator that moved, the claimed ids). Their tables are
// their own (a fixture folder apart from the other act scenarios'),
// written by the tests and committed:
//
//   oust          the thief (510) at (5, 2) ousts the knight (511) at
//                 (6, 2): two transferable groups move (one named, the
//                 other showing a passive icon), one stays
//   appraise-one  the hero (10) appraises one item (rate 0.5, the
//                 item-choice generator seeded): two unidentified scrolls
//                 of one id and an unidentified gem are the candidates
//   sweets        the hero's use aimed at the second bag entry (a stack of
//                 two herbs) turns it into sweets drawn from three records
//                 (the sweets generator seeded)

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace battle_kit {

std::vector<std::string> item_scenario_names();
bool is_item_scenario(const std::string& name);

// The tables of the item scenarios' fixture folder.
std::vector<tavrin::info::unitinf_t> item_scenario_units();
std::vector<tavrin::info::skillinf_t> item_scenario_skills();
std::vector<tavrin::info::passiveinf_t> item_scenario_passives();
std::vector<tavrin::info::conditioninf_t> item_scenario_conditions();
// The bytes of the scenarios' "btText" file.
std::vector<std::uint8_t> item_scenario_texts();

// The dump of the scenario, or "" for a name that is none of these. The
// tables must be in the program folder.
std::string run_item_scenario(const std::string& name);

}  // namespace battle_kit
