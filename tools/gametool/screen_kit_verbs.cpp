// gametool screen demo / placeholders: the screen kit's demos shot after
// their last step, and the placeholder assets made from their manifest.
// (The field and puppet topics and the effect topic, effect.cpp, carry the
// screens' other verbs.)

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "command.h"
#include "tools/gametool/game_files.h"
#include "tools/gametool/screen_actors_demo.h"
#include "tools/gametool/screen_hud_demo.h"
#include "tools/gametool/screen_log_demo.h"
#include "tools/gametool/screen_radar_demo.h"
#include "tools/gametool/screen_verbs.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/placeholders.h"
#include "tools/screen_kit/screen_demo.h"
#include "tools/screen_kit/shot.h"
#include "tools/screen_kit/trace_text.h"

namespace gametool {

namespace {

// Carries out two command line verbs: one runs a named demo headless and can save its last frame,
// the other turns a manifest into an archive of placeholder assets. Both handlers parse their
// arguments first, return 2 for a usage error and 1 when the work itself fails, and send reasons
// to `err` and results to `out`. screen_demo passes the names it knows to their own runners and
// leaves the rest to the screen kit. The functions at the end bind each handler to its verb name
// and help text.
constexpr const char* kDemoCommand = "gametool screen demo";
constexpr const char* kPlaceholdersCommand = "gametool screen placeholders";

int screen_demo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--shot", "--dt", "--steps", "--seed", "--program-folder"},
                         kDemoCommand, parsed, err))
        return 2;
    if (parsed.positional.size() != 1) {
        err << kDemoCommand << ": needs the NAME of a demo\n";
        return 2;
    }
    const std::string& name = parsed.positional[0];
    screen_kit::driver_options_t options;
    // The default depends on the demo's name, so it is set before the options are read; a --steps
    // given by the user then replaces it.
    options.steps =
        name == kActorsDemo ? kActorsDemoSteps : screen_kit::screen_demo_default_steps(name);
    for (const auto& [option, value] : parsed.options) {
        std::string why;
        // The options that are not the driver's, --shot and --program-folder, pass through this
        // loop untouched and are read further down.
        if (screen_kit::is_driver_option(option) &&
            !screen_kit::set_driver_option(option, value, options, why)) {
            err << kDemoCommand << ": " << why << "\n";
            return 2;
        }
    }
    if (name == kActorsDemo || name == kFootersDemo || name == kThrowDemo || name == kStillDemo) {
        // The shot is the last frame drawn, and without a step there would be none. The same check
        // guards each runner below.
        if (options.steps < 1) {
            err << kDemoCommand << ": a demo runs at least one step\n";
            return 2;
        }
        // The last arm takes whatever is left, which the condition above limits to "actors". A new
        // floor demo needs both its name up there and an arm here, or it would run as the actors
        // demo.
        const floor_demo_t demo = name == kFootersDemo ? floor_demo_t::footers
                                  : name == kThrowDemo ? floor_demo_t::thrown
                                  : name == kStillDemo ? floor_demo_t::still
                                                       : floor_demo_t::actors;
        return run_actors_demo(options, parsed.option("--shot"), out, err, demo);
    }
    if (name == kHudDemo) {
        if (options.steps < 1) {
            err << kDemoCommand << ": a demo runs at least one step\n";
            return 2;
        }
        return run_hud_demo(options, parsed.option("--shot"), out, err);
    }
    if (name == kRadarDemo) {
        if (options.steps < 1) {
            err << kDemoCommand << ": a demo runs at least one step\n";
            return 2;
        }
        return run_radar_demo(options, parsed.option("--shot"), out, err);
    }
    // Two names share one runner, which also receives the program folder; the folder is not opened
    // here.
    if (name == kLogDemo || name == kMsgboxDemo) {
        if (options.steps < 1) {
            err << kDemoCommand << ": a demo runs at least one step\n";
            return 2;
        }
        return run_log_demo(name == kLogDemo ? log_demo_t::log : log_demo_t::msgbox, options,
                            parsed.option("--shot"), parsed.option("--program-folder"), out, err);
    }
    // Has to come before the demo runs, so that its files are looked up in this folder. Without
    // the option, no folder is opened at all.
    if (parsed.options.contains("--program-folder"))
        open_game_files(parsed.option("--program-folder"));
    screen_kit::shot_t shot;
    std::string why;
    // Reached by every name that matched none above. The frame comes back in memory, whether or
    // not --shot was given.
    if (!screen_kit::run_screen_demo(name, options, shot, why)) {
        err << kDemoCommand << ": " << why << "\n";
        return 1;
    }
    const RandomState128& seed = options.seed;
    out << "demo " << name << ": " << options.steps << " steps of "
        << screen_kit::number_text(options.dt) << " s, seed " << seed[0] << "," << seed[1] << ","
        << seed[2] << "," << seed[3] << "\n";
    // The summary is already out at this point, so a failed write still leaves that line but
    // returns 1.
    if (parsed.options.contains("--shot")) {
        const std::string path = parsed.option("--shot");
        if (!screen_kit::write_shot(path, shot, why)) {
            err << kDemoCommand << ": " << path << ": " << why << "\n";
            return 1;
        }
        out << "wrote " << path << " (" << shot.width << "x" << shot.height << ")\n";
    }
    return 0;
}

// Reads the whole manifest, makes the files in memory, writes them loose if asked and then packs
// the same files. A bad manifest therefore stops the verb before anything is written.
int screen_placeholders(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--loose"}, kPlaceholdersCommand, parsed, err))
        return 2;
    if (parsed.positional.size() != 2) {
        err << kPlaceholdersCommand << ": needs MANIFEST and OUT.pak\n";
        return 2;
    }
    const std::string& manifest = parsed.positional[0];
    std::ifstream in(manifest, std::ios::binary);
    if (!in) {
        err << kPlaceholdersCommand << ": cannot read \"" << manifest
            << "\": " << errno_words(errno) << "\n";
        return 1;
    }
    std::ostringstream text;
    // An empty manifest inserts nothing and sets the fail bit of `text`, but str() still gives an
    // empty string, so the parser decides what that means.
    text << in.rdbuf();
    std::vector<screen_kit::placeholder_t> assets;
    std::vector<screen_kit::placeholder_file_t> files;
    std::string why;
    // The assets are made only once the manifest has parsed; `why` holds the reason of whichever
    // step failed.
    if (!screen_kit::parse_placeholder_manifest(text.str(), assets, why) ||
        !screen_kit::make_placeholders(assets, files, why)) {
        err << manifest << ": " << why << "\n";
        return 1;
    }
    if (parsed.options.contains("--loose")) {
        const std::filesystem::path folder = parsed.option("--loose");
        for (const screen_kit::placeholder_file_t& file : files) {
            // The separators are changed in a copy, "a\b" becoming "a/b", so that folders arise on
            // disk while the archive keeps the original path.
            std::string relative = file.path;
            std::replace(relative.begin(), relative.end(), '\\', '/');
            const std::filesystem::path path = folder / relative;
            std::error_code ec;
            // The error code is not looked at: if the folder is missing, the write that follows
            // fails and reports it.
            std::filesystem::create_directories(path.parent_path(), ec);
            if (!write_output_file(path.string(), file.bytes.data(), file.bytes.size(),
                                   kPlaceholdersCommand, err))
                return 1;
        }
    }
    // When packing fails no archive is written, but loose files from the step above stay on disk.
    const std::optional<std::vector<std::uint8_t>> pak = screen_kit::pack_placeholders(files);
    if (!pak) {
        err << kPlaceholdersCommand << ": the files do not pack into one archive\n";
        return 1;
    }
    const std::string& output = parsed.positional[1];
    if (!write_output_file(output, pak->data(), pak->size(), kPlaceholdersCommand, err))
        return 1;
    out << "wrote " << output << ": " << files.size() << " files of " << assets.size()
        << " assets (" << pak->size() << " bytes)\n";
    return 0;
}

}  // namespace

// The static is built on the first call and lives until the program ends, so the reference stays
// valid for callers. The help text repeats the step counts, 45 for the actors and 30 otherwise, as
// plain words; a change to kActorsDemoSteps has to be made here too.
const verb_t& screen_demo_verb() {
    static const verb_t verb{
        "demo",
        "NAME [--shot OUT.png] [--dt SECONDS] [--steps N] [--seed A,B,C,D] "
        "[--program-folder DIR]",
        "run the screen demo NAME (\"empty\": a mode's 3D scene with no field and no effect; "
        "\"actors\": battle actors of an effect, a model and a sprite on a 10x10 floor, the "
        "camera on the walking model, 45 steps unless told; \"footers\": the hit-point gauges of "
        "footer categories 6, 8 and 13 at 100, 40 and 0 of 100 under a fixed camera; \"throw\": "
        "an item thrown between two models, halfway at the last of the 30 steps, under a white "
        "flash at half its strength; \"hud\": the battle HUD's portrait, MP, TP and DP panels and "
        "two companions' panels; \"log\": five lines of the battle log over its band; "
        "\"msgbox\": a notice with an item row and a yes/no question; \"still\": the footers' "
        "floor "
        "under the battle HUD's panels, two companions and three lines of the battle log; "
        "\"radar\": the battle HUD's radar small "
        "and large over a 25 x 20 floor with markers of five kinds and their rings) "
        "headless at 1280x720, --steps frames (30) of --dt seconds (1/60) each, with the "
        "presentation's four random words --seed (decimal or 0x hex); with --shot write the "
        "last frame to OUT.png",
        screen_demo};
    return verb;
}

// Built once on the first call, like the demo's verb. The positional order in the usage text,
// manifest and then archive, is the order the handler indexes them in.
const verb_t& screen_placeholders_verb() {
    static const verb_t verb{
        "placeholders", "MANIFEST OUT.pak [--loose FOLDER]",
        "make the placeholder assets of MANIFEST (one \"KEY KIND SHAPE [OPTION...]\" a line: "
        "pictures of kind 19, tones of kind 8, meshes of kinds 20, 24, 25, 26 and stages of "
        "kind 21) and pack them into OUT.pak; --loose also writes them as files below FOLDER. "
        "The same manifest always gives the same bytes",
        screen_placeholders};
    return verb;
}

}  // namespace gametool
