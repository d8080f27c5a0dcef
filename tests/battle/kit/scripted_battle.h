#pragma once

// A battle driven by a Lua script on the battle kit, as gametool's
// "battle run" and the tests run it: the script has the battle's script
// functions and print; the battle's surroundings are the kit's (recording
// facade, in-memory game data with the floor variables 6 to 11 fixed and
// player 10 the one entered player, the headless screen). _BTL_Run runs
// the battle to its hand-back before it returns to the script, frame by
// frame (1/60 s), at most 600 frames; at the hand-back the report gets the
// frames taken, the screen's events, the floor's grid dump, the units and
// the facade's trace since the run.
//
//   std::string report = battle_kit::run_scripted_battle("setup.lua", text);

#include <string>

namespace battle_kit {

// The report: the script's printed lines and the hand-backs, then
// "script: ok" or "script: error MESSAGE".
std::string run_scripted_battle(const std::string& chunk_name, const std::string& script);

}  // namespace battle_kit
