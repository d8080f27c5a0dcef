// gametool battle run: a battle driven by a Lua script on the battle test
// kit, with the battle screen and its command feed.

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/gametool/battle_verbs.h"
#include "tools/gametool/game_files.h"

namespace gametool {

namespace {

// Turns a command line into one scripted battle: the arguments are parsed and checked, the script
// is read whole into memory, and the options fill a scripted_run_t that the battle kit runs,
// answering with a report text. Wrong arguments end with 2 before the battle starts; an unreadable
// script, or a report that does not count as a success, ends with 1. The verb entry at the end
// ties the usage text, which the wrong-arguments message also prints, to the function that does
// the work.
constexpr const char* kRunCommand = "gametool battle run";

// A positive whole number option; false (the message on `err`) for
// anything else.
bool positive_option(const parsed_arguments& parsed, const std::string& name, std::int64_t& count,
                     std::ostream& err) {
    const std::string text = parsed.option(name);
    // from_chars skips no blanks, takes no plus sign and reports overflow as a failure. It stops
    // at the first character that does not fit, so "12x" gives 12 with the end at "x" and is
    // refused by the end test. The value "0" is already stored in count when the test for at least
    // 1 refuses it, so callers must not use count after false.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (failure != std::errc() || end != text.data() + text.size() || count < 1) {
        err << kRunCommand << ": " << name << " wants a positive whole number, not \"" << text
            << "\"\n";
        return false;
    }
    return true;
}

// The steps run in a fixed order: argument shape, the dump kind, the script file, then the
// numbers. A missing script is therefore reported with 1 even when --turns is malformed too.
int battle_run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    // The first list names the options that take a value, the last one the flags that stand alone.
    if (!parse_arguments(args,
                         {"--program-folder", "--commands", "--turns", "--dump", "--save-at",
                          "--save-file", "--load", "--skip", "--clock"},
                         kRunCommand, parsed, err, {"--facade", "--seeded-generators"})) {
        return 2;
    }
    if (parsed.positional.size() != 1) {
        err << kRunCommand << ": wrong arguments\nusage: " << kRunCommand << " "
            << battle_run_verb().usage << "\n";
        return 2;
    }
    // Presence is tested, not the text, so an empty value is refused as well. Past this point the
    // mere presence of --dump means the floor dump.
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
    // Inserting an empty file sets the fail bit on the text stream, but str() still returns the
    // empty script.
    text << file.rdbuf();
    if (parsed.options.contains("--program-folder")) {
        open_game_files(parsed.option("--program-folder"));
    }
    battle_kit::scripted_run_t run;
    run.commands = parsed.option("--commands");
    run.facade = parsed.flag("--facade");
    run.dump_floor = parsed.options.contains("--dump");
    run.seeded_generators = parsed.flag("--seeded-generators");
    // Each pair holds a pointer into run, so a parsed number lands directly in its field. An
    // option that was not given leaves the field at its initial value.
    for (const auto& [name, field] :
         {std::pair{"--turns", &run.turns}, std::pair{"--save-at", &run.save_at},
          std::pair{"--skip", &run.skip}}) {
        if (parsed.options.contains(name) && !positive_option(parsed, name, *field, err)) {
            return 2;
        }
    }
    // positive_option lets through only numbers from 1, so a --save-at that was given takes this
    // branch.
    if (run.save_at > 0) {
        run.save_file = parsed.option("--save-file", "battle.sav");
    } else if (parsed.options.contains("--save-file")) {
        err << kRunCommand << ": --save-file needs --save-at\n";
        return 2;
    }
    run.load_file = parsed.option("--load");
    if (parsed.options.contains("--clock")) {
        const std::string text = parsed.option("--clock");
        char* end = nullptr;
        const double seconds = std::strtod(text.c_str(), &end);
        // strtod consumes nothing of an empty text and leaves the end pointer at the end of the
        // text, hence the separate test. The negated comparison also refuses "nan", which compares
        // false with everything; "inf" falls to the upper limit.
        if (text.empty() || end != text.c_str() + text.size() || !(seconds >= 0.0) ||
            seconds > 1.0e6) {
            err << kRunCommand << ": --clock wants seconds from 0 to 1000000, not \"" << text
                << "\"\n";
            return 2;
        }
        run.start_seconds = seconds;
    }
    const std::string report = battle_kit::run_scripted_battle(path, text.str(), run);
    // The report is printed for failed runs too, since it carries the error line; the exit code is
    // then read from the same text.
    out << report;
    return battle_kit::scripted_run_succeeded(report) ? 0 : 1;
}

}  // namespace

const verb_t& battle_run_verb() {
    static const verb_t verb{
        "run",
        "SCRIPT.lua [--commands \"C1;C2;...\"] [--turns N] [--facade] [--dump floor] "
        "[--save-at N [--save-file FILE]] [--load FILE] [--skip N] [--clock SECONDS] "
        "[--seeded-generators] [--program-folder DIR]",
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
        "than 10000 steps, a node that never ends, a malformed command, a save that cannot be "
        "written or loaded). --save-at N: once N commands were taken the screen asks for the "
        "quick save before the next one; its snapshot, taken through the save flow, is written "
        "as a save file to FILE (default battle.sav; \"screen: save written\") and the run goes "
        "on. --load FILE: the run's game data come from the save (the kept battle comes back "
        "with BTL_RestoreData); --skip N counts N commands as taken and N steps as opened "
        "already (a resumed run skips those its save took and numbers its steps on); --clock "
        "SECONDS: the clock's reading when the script "
        "starts (the load and the restore move random states by it; default 0); "
        "--seeded-generators: the dungeon record's generators start drawn from the seed words",
        battle_run};
    return verb;
}

}  // namespace gametool
