// gametool effect trace / shot: effects by number on the screen kit's
// fixed-step driver.

#include <ostream>
#include <string>
#include <vector>

#include "base/files/file_kinds.h"
#include "command.h"
#include "device/effect_request.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/shot.h"

namespace gametool {

namespace {

constexpr const char* kTraceCommand = "gametool effect trace";
constexpr const char* kShotCommand = "gametool effect shot";

// The options every verb of the topic takes besides its own.
const std::initializer_list<std::string_view> kRunOptions = {
    "--seed",    "--dt",     "--steps",      "--pos",    "--target", "--rot",           "--scale",
    "--variant", "--param1", "--param1-int", "--param2", "--time",   "--program-folder"};

// The effect number and the driver and request options of `args`. False,
// with the reason on `err`.
bool read_run(const std::vector<std::string>& args, const char* command,
              tavrin::effect::EffectRequest& request, screen_kit::driver_options_t& options,
              const ReadKindTable*& kinds, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, kRunOptions, command, parsed, err))
        return false;
    if (parsed.positional.size() != 1 ||
        !parse_int32_argument(parsed.positional[0], request.number)) {
        err << command << ": needs one effect NUMBER (a whole 32-bit number)\n";
        return false;
    }
    for (const auto& [option, value] : parsed.options) {
        std::string why;
        const bool ok = screen_kit::is_driver_option(option)
                            ? screen_kit::set_driver_option(option, value, options, why)
                        : screen_kit::is_request_option(option)
                            ? screen_kit::set_request_option(option, value, request, why)
                            : true;
        if (!ok) {
            err << command << ": " << why << "\n";
            return false;
        }
    }
    kinds = nullptr;
    if (parsed.options.contains("--program-folder")) {
        open_game_files(parsed.option("--program-folder"));
        kinds = &GetReadKindTable();
    }
    return true;
}

int effect_trace(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    tavrin::effect::EffectRequest request;
    screen_kit::driver_options_t options;
    const ReadKindTable* kinds = nullptr;
    if (!read_run(args, kTraceCommand, request, options, kinds, err))
        return 2;
    out << screen_kit::trace_effect_request(request, options, kinds);
    return 0;
}

int effect_shot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // "--frame K OUT.png" takes two values: it is read before the others.
    std::vector<std::string> rest;
    std::int32_t frame = 0;
    std::string path;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--frame") {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 2 >= args.size() || !parse_int32_argument(args[i + 1], frame) || frame < 1) {
            err << kShotCommand << ": --frame needs a frame K (1 or more) and OUT.png\n";
            return 2;
        }
        path = args[i + 2];
        i += 2;
    }
    if (path.empty()) {
        err << kShotCommand << ": needs --frame K OUT.png\n";
        return 2;
    }
    tavrin::effect::EffectRequest request;
    screen_kit::driver_options_t options;
    const ReadKindTable* kinds = nullptr;
    if (!read_run(rest, kShotCommand, request, options, kinds, err))
        return 2;
    screen_kit::shot_t shot;
    std::string why;
    if (!screen_kit::shot_effect_request(request, options, frame, kinds, shot, why)) {
        err << kShotCommand << ": " << why << "\n";
        return 1;
    }
    if (!screen_kit::write_shot(path, shot, why)) {
        err << kShotCommand << ": " << path << ": " << why << "\n";
        return 1;
    }
    out << "wrote " << path << " (" << shot.width << "x" << shot.height << "), effect "
        << request.number << " at frame " << frame << "\n";
    return 0;
}

constexpr const char* kRequestUsage =
    "[--seed A,B,C,D] [--dt SECONDS] [--steps N] [--pos X,Y,Z] [--target X,Y,Z] "
    "[--rot A[,B,C]] [--scale S] [--variant V] [--param1 F | --param1-int I] [--param2 F] "
    "[--time T] [--program-folder DIR]";

const topic_registrar effect_registrar(topic_t{
    "effect",
    "the effect runtime and catalogue on the screen kit: traces, shots and cover of effects",
    {
        {"trace", std::string("NUMBER ") + kRequestUsage,
         "ask the effect factory for effect NUMBER with the request's fields (zero unless "
         "given), then run --steps frames (0) of --dt seconds (1/60) with the presentation's "
         "four random words --seed; print the effects, billboards and models after the spawn, "
         "the line \"result: null\" or \"result: CLASS active|inactive\" (an inactive one is "
         "activated), the sounds as they start, and after the last step the effects, "
         "billboards, models and random words. Textures load only from --program-folder",
         effect_trace},
        {"shot", std::string("NUMBER --frame K OUT.png ") + kRequestUsage,
         "run effect NUMBER as trace does for K frames and write frame K, drawn headless at "
         "1280x720 from (0,5,-10) looking at the origin, to OUT.png",
         effect_shot},
    }});

}  // namespace

}  // namespace gametool
