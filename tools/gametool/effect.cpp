// gametool effect trace / shot / cover: effects by number on the screen
// kit's fixed-step driver.

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/files/file_kinds.h"
#include "command.h"
#include "device/effect_request.h"
#include "effect/factory/factory.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/effect_rows.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/shot.h"

namespace gametool {

namespace {

// Each verb's error messages start with its command name, those written by read_run included.
constexpr const char* kTraceCommand = "gametool effect trace";
constexpr const char* kShotCommand = "gametool effect shot";
constexpr const char* kCoverCommand = "gametool effect cover";

// The options every verb of the topic takes besides its own.
const std::initializer_list<std::string_view> kRunOptions = {
    "--seed",   "--dt",    "--steps",          "--pos",    "--target",
    "--rot",    "--scale", "--variant",        "--param1", "--param1-int",
    "--param2", "--time",  "--program-folder", "--rows",   "--open"};

// The effect number and the driver and request options of `args`, and
// the options only some verbs take ("--rows FILE", "--calls"): `allowed`
// names those the verb takes. A verb with a range (`kept` given) reads its
// positional itself. False, with the reason on `err`.
bool read_run(const std::vector<std::string>& args, const char* command,
              tavrin::effect::EffectRequest& request, screen_kit::driver_options_t& options,
              const ReadKindTable*& kinds, std::ostream& err, parsed_arguments* kept = nullptr,
              std::initializer_list<std::string_view> allowed = {}) {
    parsed_arguments local;
    // With `kept` the caller sees the positionals and flags afterwards; without it they live in
    // `local` and end with this call.
    parsed_arguments& parsed = kept != nullptr ? *kept : local;
    // The parser accepts the options of every verb, including those that only some take. The loop
    // below then refuses the ones this verb did not name, so trace, which allows just "--calls",
    // rejects "--rows" as unexpected.
    if (!parse_arguments(args, kRunOptions, command, parsed, err, {"--calls"}))
        return false;
    for (const std::string_view only : {"--rows", "--open", "--calls"}) {
        const bool given =
            parsed.options.contains(std::string(only)) || parsed.flags.contains(std::string(only));
        if (given && std::find(allowed.begin(), allowed.end(), only) == allowed.end()) {
            err << command << ": unexpected option \"" << only << "\"\n";
            return false;
        }
    }
    // This runs only for a caller that passes no `kept`, as shot does. Trace and cover check their
    // positional after this function returns, so request.number is not yet set for them.
    if (kept == nullptr && (parsed.positional.size() != 1 ||
                            !parse_int32_argument(parsed.positional[0], request.number))) {
        err << command << ": needs one effect NUMBER (a whole 32-bit number)\n";
        return false;
    }
    for (const auto& [option, value] : parsed.options) {
        std::string why;
        // These three name files or a folder and are not fields of the run: the folder is opened
        // below, and the other two are read by cover.
        if (option == "--rows" || option == "--open" || option == "--program-folder")
            continue;
        // The driver is asked first, then the request. Each setter parses the text into its own
        // structure and puts the reason for a refusal in `why`.
        const bool ok = screen_kit::is_driver_option(option)
                            ? screen_kit::set_driver_option(option, value, options, why)
                        : screen_kit::is_request_option(option)
                            ? screen_kit::set_request_option(option, value, request, why)
                            : false;
        if (!ok) {
            err << command << ": " << why << "\n";
            return false;
        }
    }
    // A null `kinds` tells the caller that no program folder was given. The folder is opened
    // before the table is fetched, and the pointer refers to that table without owning it.
    kinds = nullptr;
    if (parsed.options.contains("--program-folder")) {
        open_game_files(parsed.option("--program-folder"));
        kinds = &GetReadKindTable();
    }
    return true;
}

// Bad arguments return 2. Once the trace has run the exit code is 0, whatever result the text
// reports.
int effect_trace(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    tavrin::effect::EffectRequest request;
    screen_kit::driver_options_t options;
    const ReadKindTable* kinds = nullptr;
    parsed_arguments parsed;
    if (!read_run(args, kTraceCommand, request, options, kinds, err, &parsed, {"--calls"}))
        return 2;
    // read_run leaves the positional alone when it is given `parsed`, so the number is read here.
    if (parsed.positional.size() != 1 ||
        !parse_int32_argument(parsed.positional[0], request.number)) {
        err << kTraceCommand << ": needs one effect NUMBER (a whole 32-bit number)\n";
        return 2;
    }
    out << screen_kit::trace_effect_request(request, options, kinds, parsed.flag("--calls"));
    return 0;
}

// "A..B" (or one number) as a range of effect numbers.
bool read_range(const std::string& text, std::int32_t& first, std::int32_t& last) {
    const std::size_t dots = text.find("..");
    // A single number fills both ends, so "106" means 106..106.
    if (dots == std::string::npos)
        return parse_int32_argument(text, first) && parse_int32_argument(text, last);
    // "5..9" splits into "5" and "9", the 2 stepping over the dots. A reversed range is refused,
    // and so is one of more than 100000 numbers: 0..99999 passes and 0..100000 does not. The
    // subtraction is done in 64 bits because the distance between two 32-bit numbers can overflow
    // 32.
    return parse_int32_argument(text.substr(0, dots), first) &&
           parse_int32_argument(text.substr(dots + 2), last) && first <= last &&
           static_cast<std::int64_t>(last) - first < 100000;
}

// Everything is read and checked before the first number runs, so an argument or file error
// returns 2 with nothing on `out`. After that each number gets its line even when earlier ones
// failed, and the exit code is 1 if one or more failed.
int effect_cover(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    tavrin::effect::EffectRequest request;
    screen_kit::driver_options_t options;
    const ReadKindTable* kinds = nullptr;
    parsed_arguments parsed;
    if (!read_run(args, kCoverCommand, request, options, kinds, err, &parsed,
                  {"--rows", "--open", "--calls"}))
        return 2;
    const bool with_calls = parsed.flag("--calls");
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (parsed.positional.size() != 1 || !read_range(parsed.positional[0], first, last)) {
        err << kCoverCommand << ": needs one range A..B of effect numbers\n";
        return 2;
    }
    std::map<std::int32_t, screen_kit::number_row_t> rows;
    const bool with_rows = parsed.options.contains("--rows");
    if (with_rows) {
        const std::string path = parsed.option("--rows");
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            err << kCoverCommand << ": " << path << ": cannot be read\n";
            return 2;
        }
        std::ostringstream text;
        text << file.rdbuf();
        std::string why;
        // The rows are read with the request in hand, so this has to follow read_run, which fills
        // in the request's options.
        if (!screen_kit::read_effect_rows(text.str(), request, rows, why)) {
            err << kCoverCommand << ": " << path << ": " << why << "\n";
            return 2;
        }
    }
    // The numbers whose differences from their rows are known and open:
    // "N why" a line.
    std::map<std::int32_t, std::string> open;
    if (parsed.options.contains("--open")) {
        const std::string path = parsed.option("--open");
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            err << kCoverCommand << ": " << path << ": cannot be read\n";
            return 2;
        }
        std::string line;
        std::int32_t line_number = 0;
        while (std::getline(file, line)) {
            // Blank and "#" lines are counted too, so the number in an error message matches the
            // line in the file.
            ++line_number;
            if (line.empty() || line[0] == '#')
                continue;
            // The first space ends the number: "12 late sound" gives 12 and "late sound". A line
            // with no space has no reason and is refused.
            const std::size_t space = line.find(' ');
            std::int32_t number = 0;
            if (space == std::string::npos ||
                !parse_int32_argument(line.substr(0, space), number)) {
                err << kCoverCommand << ": " << path << ": line " << line_number
                    << ": not \"NUMBER why\"\n";
                return 2;
            }
            // A number listed twice keeps the later reason.
            open[number] = line.substr(space + 1);
        }
    }
    std::int32_t failures = 0;
    // The counter is 64-bit so that the loop can end when `last` is the largest 32-bit number; a
    // 32-bit counter would overflow on the final step.
    for (std::int64_t n = first; n <= last; ++n) {
        // The one request serves the whole range, with just its number changed between runs.
        request.number = static_cast<std::int32_t>(n);
        screen_kit::effect_cover_t cover;
        screen_kit::cover_effect_request(request, options, kinds, cover);
        // The line is left open here: an OPEN note and the FAIL notes are added to it before the
        // newline below.
        out << n << ": effects=" << cover.effects << " billboards=" << cover.billboards
            << " models=" << cover.models << " sounds=" << cover.sounds << " result="
            << (cover.result == "none" ? std::string("none")
                                       : cover.result_class + " " + cover.result);
        std::vector<std::string> faults;
        // These three numbers are meant to give the default mark, so neither of the next two
        // checks applies to them.
        const bool default_number = n == 106 || n == 108 || n == 109;
        // A number with no case of its own is reported for that alone; the smoke mark is looked at
        // only when a case exists, so at most one of the two faults is added.
        if (!default_number && !tavrin::effect::HasEffectCase(request.number))
            faults.push_back("falls through to the default mark");
        else if (!default_number && cover.smoke_mark)
            faults.push_back("makes a default smoke mark");
        if (cover.nan)
            faults.push_back("a value is not a number");
        if (with_rows) {
            // A number without a row fails, even if it is listed as open.
            const auto row = rows.find(request.number);
            if (row == rows.end()) {
                faults.push_back("no row");
            } else {
                const std::string why =
                    screen_kit::compare_effect_row(row->second, cover.log, cover.result);
                // There are four outcomes. A difference on a listed number is printed as OPEN and
                // does not count as a failure; on an unlisted number it is a fault. Agreement on a
                // listed number is a fault as well, so an entry cannot outlive its difference.
                // Agreement on an unlisted number prints nothing.
                const bool listed = open.contains(request.number);
                if (!why.empty() && listed)
                    out << " OPEN row mismatch: " << why;
                else if (!why.empty())
                    faults.push_back("row mismatch: " + why);
                else if (listed)
                    faults.push_back("listed open but agrees with its row");
            }
        }
        for (const std::string& fault : faults)
            out << " FAIL " << fault;
        out << "\n";
        // The calls follow the finished line, so they never split a number's summary from its
        // faults.
        if (with_calls)
            out << screen_kit::call_lines(cover.log);
        // Counts numbers, not faults: a number with both a NaN and a row mismatch adds 1.
        failures += faults.empty() ? 0 : 1;
    }
    if (failures > 0) {
        err << kCoverCommand << ": " << failures << " number(s) failed\n";
        return 1;
    }
    return 0;
}

// Bad arguments return 2; a failure to draw or write the picture returns 1.
int effect_shot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // "--frame K OUT.png" takes two values: it is read before the others.
    std::vector<std::string> rest;
    std::int32_t frame = 0;
    std::string path;
    // Takes "--frame" and its two values out and leaves the rest in order: "12 --frame 30 a.png
    // --steps 5" leaves "12 --steps 5" for read_run, which does not know "--frame". If it is given
    // twice, the later one wins.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--frame") {
            rest.push_back(args[i]);
            continue;
        }
        // The length is tested first, so args[i + 1] and args[i + 2] exist when they are read.
        // Frames count from 1, so 0 is refused.
        if (i + 2 >= args.size() || !parse_int32_argument(args[i + 1], frame) || frame < 1) {
            err << kShotCommand << ": --frame needs a frame K (1 or more) and OUT.png\n";
            return 2;
        }
        path = args[i + 2];
        // Steps over the two values; the loop's own increment then moves past "--frame" itself.
        i += 2;
    }
    // An empty path means "--frame" was not given, or was given an empty file name.
    if (path.empty()) {
        err << kShotCommand << ": needs --frame K OUT.png\n";
        return 2;
    }
    tavrin::effect::EffectRequest request;
    screen_kit::driver_options_t options;
    const ReadKindTable* kinds = nullptr;
    // With no `kept` and no allowed options, read_run reads the effect number itself and refuses
    // "--rows", "--open" and "--calls".
    if (!read_run(rest, kShotCommand, request, options, kinds, err))
        return 2;
    screen_kit::shot_t shot;
    std::string why;
    if (!screen_kit::shot_effect_request(request, options, frame, kinds, shot, why)) {
        err << kShotCommand << ": " << why << "\n";
        return 1;
    }
    // Reached only with a drawn shot, so a run that fails earlier does not touch the output file.
    if (!screen_kit::write_shot(path, shot, why)) {
        err << kShotCommand << ": " << path << ": " << why << "\n";
        return 1;
    }
    out << "wrote " << path << " (" << shot.width << "x" << shot.height << "), effect "
        << request.number << " at frame " << frame << "\n";
    return 0;
}

// Lists just the options shared by the three verbs; each verb puts its own in front. An option
// added to kRunOptions for all of them belongs here too.
constexpr const char* kRequestUsage =
    "[--seed A,B,C,D] [--dt SECONDS] [--steps N] [--pos X,Y,Z] [--target X,Y,Z] "
    "[--rot A[,B,C]] [--scale S] [--variant V] [--param1 F | --param1-int I] [--param2 F] "
    "[--time T] [--program-folder DIR]";

// Built during static initialization, which registers the topic before main uses it. The usage
// texts start from a std::string because two plain character pointers cannot be joined with +.
const topic_registrar effect_registrar(topic_t{
    "effect",
    "the effect runtime and catalogue on the screen kit: traces, shots and cover of effects",
    {
        {"trace", std::string("NUMBER [--calls] ") + kRequestUsage,
         "ask the effect factory for effect NUMBER with the request's fields (zero unless "
         "given), then run --steps frames (0) of --dt seconds (1/60) with the presentation's "
         "four random words --seed; print the effects, billboards and models after the spawn, "
         "the line \"result: null\" or \"result: CLASS active|inactive\" (an inactive one is "
         "activated), with --calls the calls the number's case made directly (\"call NAME "
         "ARG...\", \"field NAME VALUE...\" for a field it set on an effect it built in place, "
         "\"se KEY VOLUME DELAY\"), the sounds as they start, and after the last step "
         "the effects, billboards, models and random words. Textures load only from "
         "--program-folder",
         effect_trace},
        {"cover", std::string("A..B [--calls] [--rows FILE [--open FILE]] ") + kRequestUsage,
         "run every effect number A..B with the same request as trace does and print one "
         "line each: the effects, billboards and models made, the sounds its case plays and "
         "the result (with --calls followed by the calls its case made, as trace prints "
         "them); with --rows, each number's calls, sounds and result are checked "
         "against its hand-typed row, and a number listed in the --open file (\"NUMBER why\" "
         "lines) reports its difference as OPEN instead, and fails if it agrees. Exits 1 when a "
         "number falls through to the default "
         "mark (106, 108 and 109 are the default), a value is not a number, or a row "
         "differs",
         effect_cover},
        {"shot", std::string("NUMBER --frame K OUT.png ") + kRequestUsage,
         "run effect NUMBER as trace does for K frames and write frame K, drawn headless at "
         "1280x720 from (0,5,-10) looking at the origin, to OUT.png",
         effect_shot},
    }});

}  // namespace

}  // namespace gametool
