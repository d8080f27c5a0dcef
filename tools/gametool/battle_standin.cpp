// gametool battle standin: the stand-in scenario's trace.

#include <cstdlib>
#include <ostream>

#include "command.h"
#include "tools/battle_kit/scenarios/standin_scenario.h"
#include "tools/gametool/battle_verbs.h"
#include "tools/gametool/game_files.h"

namespace gametool {

int battle_standin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* command = "gametool battle standin";
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--dt", "--steps", "--release"}, command, parsed, err, {"--odd"}))
        return 2;
    if (!parsed.positional.empty())
        return usage_error(battle_topic(), battle_topic().verbs[0], err);
    battle_kit::standin_options_t options;
    options.odd = parsed.flag("--odd");
    const std::string dt_text = parsed.option("--dt", "0.125");
    char* end = nullptr;
    options.dt = std::strtod(dt_text.c_str(), &end);
    // The end pointer must have moved and reached the terminator, so "0.5x" is refused. The
    // negated range also refuses "nan".
    if (end == dt_text.c_str() || *end != '\0' || !(options.dt > 0.0 && options.dt <= 1.0)) {
        err << command << ": --dt takes seconds above 0 and at most 1\n";
        return 2;
    }
    // Each parse comes before the comparison of its field, so only a freshly written number is
    // compared.
    if (!parse_int32_argument(parsed.option("--steps", "6"), options.steps) || options.steps < 0 ||
        options.steps > 100000 ||
        !parse_int32_argument(parsed.option("--release", "6"), options.release_after) ||
        options.release_after < 0) {
        err << command << ": --steps takes 0 to 100000, --release a step number from 0\n";
        return 2;
    }
    out << battle_kit::run_standin(options);
    return 0;
}

}  // namespace gametool
