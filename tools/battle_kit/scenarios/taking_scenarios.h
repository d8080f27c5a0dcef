#pragma once

// The warp, steal and capture scenarios of "gametool battle act": one act
// on the kit's two-room floor, printed as the order dump and the end state.
// Their tables are their own (a fixture folder apart from the other act
// scenarios'), written by the tests and committed:
//
//   party-warp  kind 7 toward a teleporter: the hero (10) at (2, 2) warps
//               onto the teleporter (0x01000004) at (11, 2); its companions
//               600 at (2, 3) and 601 at (1, 2) follow, each beside the one
//               warped before it
//   bag-steal   kind 37: the enemy thief (500) at (3, 2) takes one potion
//               (0x02000001) of the hero's stack of five
//   capture     kind 11: the hero captures the enemy (500) at (3, 2) at the
//               attempt threshold of its capture record (1): it becomes
//               companion 503
// The warp, loot and capture streams start from one seed. Each prints the
// units, the three streams, the bag, the
// thief's carried items, the capture attempts, count and list and the
// companion records after the act.

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace battle_kit {

std::vector<std::string> taking_scenario_names();
bool is_taking_scenario(const std::string& name);

// The tables of the item scenarios' fixture folder.
std::vector<tavrin::info::unitinf_t> taking_scenario_units();
std::vector<tavrin::info::skillinf_t> taking_scenario_skills();
std::vector<tavrin::info::captureinf_t> taking_scenario_captures();
// The bytes of the scenarios' "btText" file.
std::vector<std::uint8_t> taking_scenario_texts();

// The seed the warp, loot and capture streams start from.
inline constexpr std::uint32_t taking_scenario_seed = 2463534242u;

// The dump of the scenario, or "" for a name that is none of these. The
// tables must be in the program folder.
std::string run_taking_scenario(const std::string& name);

}  // namespace battle_kit
