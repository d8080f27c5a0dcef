// gametool battle run: a battle driven by a Lua script on the battle test
// kit, with the headless screen.

#include <charconv>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "battle/kit/scripted_battle.h"
#include "command.h"
#include "tools/gametool/battle_verbs.h"
#include "tools/gametool/game_files.h"

namespace gametool {

namespace {

constexpr const char* kRunCommand = "gametool battle run";

int battle_run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder", "--commands", "--turns", "--dump"}, kRunCommand,
                         parsed, err, {"--facade"})) {
        return 2;
    }
    if (parsed.positional.size() != 1) {
        err << kRunCommand << ": wrong arguments\nusage: " << kRunCommand << " "
            << battle_run_verb().usage << "\n";
        return 2;
    }
    if (parsed.options.contains("--dump") && parsed.option("--dump") != "floor") {
        err << kRunCommand << ": --dump knows only \"floor\", not \"" << parsed.option("--dump")
            << "\"\n";
        return 2;
    }
    const std::string& path = parsed.positional[0];
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        err << kRunCommand << ": " << path << " cannot be read\n";
        return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (parsed.options.contains("--program-folder")) {
        open_game_files(parsed.option("--program-folder"));
    }
    battle_kit::scripted_run_t run;
    run.commands = parsed.option("--commands");
    run.facade = parsed.flag("--facade");
    run.dump_floor = parsed.options.contains("--dump");
    if (parsed.options.contains("--turns")) {
        const std::string& turns = parsed.option("--turns");
        std::int64_t count = 0;
        const auto [end, failure] =
            std::from_chars(turns.data(), turns.data() + turns.size(), count);
        if (failure != std::errc() || end != turns.data() + turns.size() || count < 1) {
            err << kRunCommand << ": --turns wants a positive whole number, not \"" << turns
                << "\"\n";
            return 2;
        }
        run.turns = count;
    }
    const std::string report = battle_kit::run_scripted_battle(path, text.str(), run);
    out << report;
    return battle_kit::scripted_run_succeeded(report) ? 0 : 1;
}

}  // namespace

const verb_t& battle_run_verb() {
    static const verb_t verb{
        "run",
        "SCRIPT.lua [--commands \"C1;C2;...\"] [--turns N] [--facade] [--dump floor] "
        "[--program-folder DIR]",
        "runs the Lua script with the battle's script functions on the battle test kit (floor "
        "variables 6 to 11 fixed: entry word 1, floor 3001, seed words 1,2,3,4; the tables of "
        "DIR; player 10 entered); _BTL_Run runs the battle with the headless screen, which "
        "takes one command at each moment the player may act (walk D, wait, attack, use-skill "
        "ID D, use-item I, menu-use I, menu-throw I M, pickup on|off), until the screen ends it; "
        "reports the frames, the "
        "screen's events with the order stream (one line per order or suborder, with the act "
        "counter) and the recorded hook calls, then the end state; --facade adds the facade's "
        "timeline; --dump floor lists the floor objects (serial, kind, cell, record, item count) "
        "and the bag's entries when the run starts and at each hand-back; with --turns N the "
        "player waits once the commands are used up and the run "
        "stops after N player turns (\"end after N turns\", the end state printed, exit 0) "
        "unless the battle ends earlier; prints the script's lines and \"script: ok\", or the "
        "script's error or the "
        "run's \"error:\" line (exit 1: commands used up while the battle is undecided, more "
        "than 10000 steps, a node that never ends, a malformed command)",
        battle_run};
    return verb;
}

}  // namespace gametool
