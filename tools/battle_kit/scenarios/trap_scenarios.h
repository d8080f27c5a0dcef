#pragma once

// The trap scenarios of "gametool battle act": one act of an enemy on the
// kit's two-room floor that lays traps, printed as the order dump, the
// placed floor objects and the user's decision stream. Their tables are
// their own (a fixture folder apart from the other act scenarios'), written
// by the tests and committed:
//
//   ring-trap  kind 59: the imp (500) at (2, 2) lays traps of the configured
//              table (the spike 0x01000011, weight 1, and the pit
//              0x01000012, weight 3) on ring 0 (count 2, every cell kept)
//              and ring 2 (count 3, each cell kept at 0.5), its first
//              decision stream seeded; the hero (10) stands at (10, 2).

#include <cstdint>
#include <string>
#include <vector>

#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace battle_kit {

std::vector<std::string> trap_scenario_names();
bool is_trap_scenario(const std::string& name);

// The tables of the trap scenarios' fixture folder.
std::vector<tavrin::info::unitinf_t> trap_scenario_units();
std::vector<tavrin::info::skillinf_t> trap_scenario_skills();
// The bytes of the scenarios' "btText" and "btConfig" files.
std::vector<std::uint8_t> trap_scenario_texts();
std::vector<std::uint8_t> trap_scenario_config();

// The decision stream's seed of the scenario's user.
inline constexpr std::uint64_t trap_scenario_decision_seed = 0x0BADC0FFEE0DDF00ull;

// The dump of the scenario, or "" for a name that is none of these. The
// tables must be in the program folder.
std::string run_trap_scenario(const std::string& name);

}  // namespace battle_kit
