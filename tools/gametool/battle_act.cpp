// gametool battle act: one act of a kit scenario carried out by the act
// execution, printed as its order dump and the end state.

#include <ostream>
#include <string>
#include <vector>

#include "command.h"
#include "tools/battle_kit/scenarios/act_scenarios.h"
#include "tools/battle_kit/scenarios/companion_scenarios.h"
#include "tools/battle_kit/scenarios/item_scenarios.h"
#include "tools/battle_kit/scenarios/knockback_scenarios.h"
#include "tools/battle_kit/scenarios/loss_scenarios.h"
#include "tools/battle_kit/scenarios/movement_scenarios.h"
#include "tools/battle_kit/scenarios/taking_scenarios.h"
#include "tools/battle_kit/scenarios/trap_scenarios.h"
#include "tools/battle_kit/scenarios/vital_scenarios.h"
#include "tools/gametool/battle_verbs.h"
#include "tools/gametool/game_files.h"

namespace gametool {

namespace {

// Opens each message this command writes itself and is also handed to parse_arguments.
constexpr const char* kActCommand = "gametool battle act";

// Returns 2 when the command line is at fault, including an unknown scenario, 1 when the scenario
// reports an error, and 0 after printing its report. Only a successful report goes to out;
// messages go to err.
int battle_act(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, kActCommand, parsed, err, {})) {
        return 2;
    }
    // Exactly one scenario name is taken, so none or two end here. The usage text comes from the
    // verb itself, which keeps this message and the help the same.
    if (parsed.positional.size() != 1) {
        err << kActCommand << ": wrong arguments\nusage: " << kActCommand << " "
            << battle_act_verb().usage << "\n";
        return 2;
    }
    // The folder is optional, but when given it has to be opened before the scenario runs, because
    // the scenario's tables are to come from it.
    if (parsed.options.contains("--program-folder")) {
        open_game_files(parsed.option("--program-folder"));
    }
    const std::string report = battle_kit::run_act_scenario(parsed.positional[0]);
    // An empty report means that the name is not known. The name lists below serve only the
    // message and have no part in that decision.
    if (report.empty()) {
        err << kActCommand << ": unknown scenario " << parsed.positional[0] << " (";
        const char* separator = "";
        // A new group of scenarios needs its name function added here to be listed. The separator
        // starts empty and becomes a comma after the first name, so the list runs on across
        // groups, as in "(a, b, c)".
        for (const auto& names :
             {battle_kit::act_scenario_names(), battle_kit::vital_scenario_names(),
              battle_kit::companion_scenario_names(), battle_kit::knockback_scenario_names(),
              battle_kit::trap_scenario_names(), battle_kit::movement_scenario_names(),
              battle_kit::loss_scenario_names(), battle_kit::item_scenario_names(),
              battle_kit::taking_scenario_names()}) {
            for (const std::string& name : names) {
                err << separator << name;
                separator = ", ";
            }
        }
        err << ")\n";
        return 2;
    }
    // Searching backwards from position 0 can match only at the very start, so "error: " further
    // into a report does not count. The prefix is 7 characters long, and substr(7) drops it:
    // "error: no table" is printed as "gametool battle act: no table".
    if (report.rfind("error: ", 0) == 0) {
        err << kActCommand << ": " << report.substr(7);
        return 1;
    }
    out << report;
    return 0;
}

}  // namespace

// The verb is built on the first call, and later calls return the same object. That matters
// because the registrar in battle.cpp reaches this function during static initialization, when a
// namespace-scope object of this file might not be constructed yet.
const verb_t& battle_act_verb() {
    // The scenario names in this text are written by hand, apart from the lists that battle_act
    // prints, so a new or renamed scenario has to be changed here as well.
    static const verb_t verb{
        "act", "SCENARIO [--program-folder DIR]",
        "carries out one act of a kit scenario (attack, kill, no-target, confusion, hud, perform, "
        "perform-kill, perform-special, condition, refresh, alert-trap, darkness, detector, "
        "motion-step, motion-damage, motion-effect, motion-singly, motion-warp, motion-rise, "
        "motion-fall, motion-move, motion-toss, motion-recipro, motion-shake, motion-alpha, "
        "motion-scale, motion-dark, motion-valets, motion-regard, motion-music, motion-held, "
        "motion-bogey, motion-support, motion-nan, e-summon, y-summon, z-summon, bomb, foot, "
        "death-curse, perform-defeat-1011, perform-party-defeat, perform-warp, perform-approach; "
        "the vital scenarios heal, drain-kill, curse-one, turn-end, the companion scenarios "
        "summon, s-summon, r-summon, repos-valet, the knock-back scenario knockback-chain, the "
        "trap scenario ring-trap, the moving scenarios dash-through, swap, combine-spawn, "
        "combine-gather, the item-loss scenarios burn, drop, the item scenarios oust, "
        "appraise-one, sweets and the taking scenarios party-warp, bag-steal, capture with "
        "tables of their own) on the kit's two-room floor "
        "with the unit, skill, condition, passive, level, learn, deviltry, floor, text and motion "
        "tables of DIR, and prints the order dump and the end state (units by serial: record, "
        "cell, facing, HP; the floor states for the floor-state scenarios; the facade's trace for "
        "the scenarios the performer presents; the floor objects, appeared kinds, placement list "
        "and placement stream for the calls; level, bag, generator and DP for the vital ones; the "
        "companion stream, saved places and companion records for the companion ones; the floor "
        "objects and the user's decision stream for the trap ones; the scatter record, bag, "
        "floor items and streams for the item-loss ones; groups, bag, generator and claimed ids "
        "for the item ones; the warp, loot and capture streams, bag, carried items, captures and "
        "companion records for the taking ones; the latest result for the party defeat)",
        battle_act};
    return verb;
}

}  // namespace gametool
