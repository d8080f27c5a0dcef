#pragma once

// The moving scenarios of "gametool battle act": one act on the kit's
// two-room floor that dashes, swaps or combines, printed as the order dump
// and the end state. Their tables are their own (a fixture folder apart
// from the other act scenarios'), written by the tests and committed:
//
//   dash-through    kind 20: the hero (10) at (1, 2) facing east dashes two
//                   cells through the companion (600) at (2, 2) onto the
//                   companion (601) at (3, 2); both companions are pushed
//                   back along the line
//   swap            kind 49: the hero at (2, 2) and the enemy (500) at
//                   (3, 3) trade places; the hero faces the enemy
//   combine-spawn   kind 22, spawn mode: the imp (530) at (10, 2) and its
//                   partner imp at (12, 2) become one ogre (540) at (10, 2)
//   combine-gather  kind 22, gather mode: the imp at (9, 2) calls the
//                   partner imp at (10, 2) two cells ahead of itself
// Each prints the result, the orders and the units after the act.

#include <cstdint>
#include <string>
#include <vector>

#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace battle_kit {

std::vector<std::string> movement_scenario_names();
bool is_movement_scenario(const std::string& name);

// The tables of the moving scenarios' fixture folder.
std::vector<tavrin::info::unitinf_t> movement_scenario_units();
std::vector<tavrin::info::skillinf_t> movement_scenario_skills();
// The bytes of the scenarios' "btText" file.
std::vector<std::uint8_t> movement_scenario_texts();

// The dump of the scenario, or "" for a name that is none of these. The
// tables must be in the program folder.
std::string run_movement_scenario(const std::string& name);

}  // namespace battle_kit
