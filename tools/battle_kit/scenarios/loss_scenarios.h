#pragma once

// The item-loss scenarios of "gametool battle act": acts on the kit's
// two-room floor that burn the hero's items and scatter its bag, printed as
// the order dump, the act's scatter record and the end state. Their tables
// are their own (a fixture folder apart from the other act scenarios'),
// written by the tests and committed:
//
//   burn  the enemy (500) burns the hero's items: the hero (10) at (2, 2)
//         holds three scrolls (burnable) and a herb; the row burns for
//         sure, twice (two_chance 1.0, three_chance 0)
//   drop  the enemy (500) scatters the hero's bag: a herb, a pot (fragile)
//         and a worn blade; no count limit, no break chance

#include <cstdint>
#include <string>
#include <vector>

#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace battle_kit {

std::vector<std::string> loss_scenario_names();
bool is_loss_scenario(const std::string& name);

// The tables of the loss scenarios' fixture folder.
std::vector<tavrin::info::unitinf_t> loss_scenario_units();
std::vector<tavrin::info::skillinf_t> loss_scenario_skills();
// The bytes of the scenarios' "btText" file.
std::vector<std::uint8_t> loss_scenario_texts();

// The dump of the scenario, or "" for a name that is none of these. The
// tables must be in the program folder.
std::string run_loss_scenario(const std::string& name);

}  // namespace battle_kit
