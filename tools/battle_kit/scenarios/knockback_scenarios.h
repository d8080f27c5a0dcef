#pragma once

// The knock-back scenario of "gametool battle act": one act on the kit's
// two-room floor, printed as the order dump and the end state. Its tables
// are its own (a fixture folder apart from the other act scenarios'),
// written by the tests and committed:
//
//   knockback-chain  the hero (10) at (2, 2), facing east, strikes the
//                    slime (500, HP 250) at (3, 2) with a knock-back of one
//                    cell; the loud unit (502, HP 150) at (4, 2) stands
//                    against the wall: target -> loud unit -> wall

#include <cstdint>
#include <string>
#include <vector>

#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace battle_kit {

std::vector<std::string> knockback_scenario_names();
bool is_knockback_scenario(const std::string& name);

// The tables of the scenario's fixture folder.
std::vector<tavrin::info::unitinf_t> knockback_scenario_units();
std::vector<tavrin::info::skillinf_t> knockback_scenario_skills();
// The bytes of the scenario's "btText" file.
std::vector<std::uint8_t> knockback_scenario_texts();

// The dump of the scenario, or "" for a name that is none of these. The
// tables must be in the program folder.
std::string run_knockback_scenario(const std::string& name);

}  // namespace battle_kit
