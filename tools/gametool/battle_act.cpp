// gametool battle act: one act of a kit scenario carried out by the act
// execution, printed as its order dump and the end state.

#include <ostream>
#include <string>
#include <vector>

#include "battle/kit/act_scenarios.h"
#include "command.h"
#include "tools/gametool/battle_verbs.h"
#include "tools/gametool/game_files.h"

namespace gametool {

namespace {

constexpr const char* kActCommand = "gametool battle act";

int battle_act(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, kActCommand, parsed, err, {})) {
        return 2;
    }
    if (parsed.positional.size() != 1) {
        err << kActCommand << ": wrong arguments\nusage: " << kActCommand << " "
            << battle_act_verb().usage << "\n";
        return 2;
    }
    if (parsed.options.contains("--program-folder")) {
        open_game_files(parsed.option("--program-folder"));
    }
    const std::string report = battle_kit::run_act_scenario(parsed.positional[0]);
    if (report.empty()) {
        err << kActCommand << ": unknown scenario " << parsed.positional[0] << " (";
        const char* separator = "";
        for (const std::string& name : battle_kit::act_scenario_names()) {
            err << separator << name;
            separator = ", ";
        }
        err << ")\n";
        return 2;
    }
    if (report.rfind("error: ", 0) == 0) {
        err << kActCommand << ": " << report.substr(7);
        return 1;
    }
    out << report;
    return 0;
}

}  // namespace

const verb_t& battle_act_verb() {
    static const verb_t verb{
        "act", "SCENARIO [--program-folder DIR]",
        "carries out one act of a kit scenario (attack, kill, no-target, confusion, hud, perform, "
        "perform-kill, perform-special, condition, refresh, alert-trap, darkness, detector, "
        "e-summon, y-summon, z-summon, bomb, foot) on the kit's two-room floor with the unit, "
        "skill, condition, passive, floor and text tables of DIR, and prints the order dump and "
        "the end state (units by serial: record, cell, facing, HP; the floor states for the "
        "floor-state scenarios; the floor objects, appeared kinds, placement list and placement "
        "stream for the calls)",
        battle_act};
    return verb;
}

}  // namespace gametool
