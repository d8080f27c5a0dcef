#pragma once

// The vital scenarios of "gametool battle act": acts and a turn end on the
// kit's two-room floor that change gauges, levels, curses and the DP,
// printed as the order dump and the end state. Their tables are their own
// (a fixture folder apart from the other act scenarios'), written by the
// tests and committed:
//
//   heal       the hero (10, HP 20 of 50) heals the wounded enemy (500, HP
//              10 of 30) by 0.3 points
//   drain-kill the hero's heal of 30 on a ghoul (503, HP 30) whose
//              heal factor is -1: the drain fells it and the experience
//              raises the hero to level 2, where it learns a skill
//   curse-one  the enemy (500) curses one of the two items the hero wears
//              (rate 0.5, the hit generators seeded)
//   turn-end   the player's turn end with a DP-bound companion (DP 5 of
//              the cap 10 decays by 1), then the turn end of an unseen
//              enemy (504) in room 1 that disguises (chance 1.0)

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/tables/small_records.h"
#include "gamedata/tables/unit_records.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace battle_kit {

std::vector<std::string> vital_scenario_names();
bool is_vital_scenario(const std::string& name);

// The tables of the vital scenarios' fixture folder.
std::vector<tavrin::info::unitinf_t> vital_scenario_units();
std::vector<tavrin::info::skillinf_t> vital_scenario_skills();
std::vector<tavrin::info::passiveinf_t> vital_scenario_passives();
std::vector<tavrin::info::conditioninf_t> vital_scenario_conditions();
std::vector<tavrin::info::levelinf_t> vital_scenario_levels();
std::vector<tavrin::info::masterinf_t> vital_scenario_masters();
std::vector<tavrin::info::deviltryinf_t> vital_scenario_devils();
// The bytes of the scenarios' "btText" file.
std::vector<std::uint8_t> vital_scenario_texts();

// The dump of the scenario, or "" for a name that is none of these. The
// tables must be in the program folder.
std::string run_vital_scenario(const std::string& name);

}  // namespace battle_kit
