#pragma once

// A battle driven by a Lua script on the battle kit, as gametool's
// "battle run" and the tests run it: the script has the battle's script
// functions, the scenario's GetVar (a "kill" label reads the defeat's
// "BtlParam" and "BtlResult" with it) and print; the battle's surroundings are the kit's (recording
// facade, in-memory game data with the floor variables 6 to 11 fixed and
// player 10 the one entered player, the battle screen fed with the
// run's commands, every hook slot the kit leaves empty filled with a
// recorder). The clock runs on the run's own source: 0 at the start, 1/60 s
// more at every frame.
//
// _BTL_Run runs the battle frame by frame (1/60 s) until the screen ends
// it by its rules (a result, the win event's end, an exit, the loss) and
// the battle hands back. A run stops with an "error:" line instead when
// the screen reports one (its commands used up while the battle is
// undecided, more steps than its cap), when the facade's main container
// stays busy for `step_cap` frames (the line names the node that never
// ends), or when no input moment comes for as many frames.
//
// At each hand-back the report gets the frames taken, the screen's events
// with the order stream (one line per order or suborder, with the act
// counter) and the recorders' lines in the order they came, the battle's
// end state (battle_state_dump.h; its document line is the battle's
// document as the last snapshot the battle took stored it, written as the
// game data's save writes it), with `dump_floor` the floor objects and
// the bag (also printed when the run starts, before its first frame) and,
// with `facade`, the facade's timeline since the run.
//
//   std::string report = battle_kit::run_scripted_battle("first.lua", text, {"walk 2;wait"});

#include <cstdint>
#include <string>

namespace battle_kit {

struct scripted_run_t {
    // The screen's commands (tools/battle_kit/screen_command.h).
    std::string commands;
    // Print the facade's timeline at each hand-back.
    bool facade = false;
    // The screen's step cap (tests lower it; 0 keeps the screen's own).
    std::int64_t step_limit = 0;
    // With a positive count the run stops after so many player turns (the
    // player waits once the commands are used up), printing the end state
    // as a hand-back and going on with the script; the battle's own end
    // rules still end it earlier. 0: used-up commands stop it with an error.
    std::int64_t turns = 0;
    // Print the floor objects and the bag (battle/kit/floor_dump.h) when a
    // run starts and at each hand-back.
    bool dump_floor = false;
    // With a positive count the screen holds the next command back once
    // so many commands were taken and asks for the quick save; the
    // snapshot it takes is written as a save file to `save_file`
    // (battle/kit/kit_save.h) and the run goes on.
    std::int64_t save_at = 0;
    std::string save_file{};
    // Not empty: before the script runs the save is loaded and the run's
    // game data taken from it (the battle it kept for BTL_RestoreData).
    std::string load_file{};
    // Commands counted as taken, and as steps opened, before the run starts
    // (a resumed run skips those the saved run took and numbers its steps
    // on).
    std::int64_t skip = 0;
    // The clock's reading when the script starts (seconds; the load and
    // the restore read it).
    double start_seconds = 0.0;
    // The dungeon record's generators G1 to G30 start drawn from the seed
    // words (as the game data's defaults draw them) instead of 0.
    bool seeded_generators = false;
};

// A run that saves reports "screen: save written" once the file is there;
// one whose save fails stops with an "error:" line, and a load that fails
// gives only that line.
//
// The report: the script's printed lines and the hand-backs, then
// "script: ok", "script: error MESSAGE" or the run's "error: ..." line.
std::string run_scripted_battle(const std::string& chunk_name, const std::string& script,
                                const scripted_run_t& run = {});

// Whether a report ends as a run that succeeded.
bool scripted_run_succeeded(const std::string& report);

}  // namespace battle_kit
