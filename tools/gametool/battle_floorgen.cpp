// gametool battle floorgen: a floor from the battle's four seed words,
// either the generator with the built-in layout row (the room table is not
// read) or, with --mode, a floor holder built by layout mode and layout id
// from the room table and the battle configuration of the program folder.

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "command.h"
#include "field/floor/create_rogue_map.h"
#include "field/floor/floor.h"
#include "field/floor/grid_dump.h"
#include "field/floor/layout_tables.h"
#include "tools/gametool/battle_verbs.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/seed_words.h"

namespace gametool {

namespace {

// Builds one floor from parsed arguments and prints it, by one of two routes that do not mix.
// floorgen settles every argument question first, then either runs generate on the seed alone, or
// opens the game files and hands seed, mode and layout id to load. Both routes write results to
// out and failures to err, and return 0 for a printed floor, 1 for a floor that could not be made
// and 2 for wrong arguments. Only the generate route ends by reading the process-wide xorshift128
// state, so nothing else may draw from it in between.
constexpr const char* kCommand = "gametool battle floorgen";

int usage_error(std::ostream& err) {
    err << kCommand << ": wrong arguments\nusage: " << kCommand << " "
        << battle_floorgen_verb().usage << "\n";
    return 2;
}

// Prints whatever the global generator holds at the moment of the call, as four comma-separated
// words in the order --seed takes them.
void print_state_after(std::ostream& out) {
    const RandomState128 after = GetGlobalXorShift128();
    out << "xorshift128 after: " << after[0] << "," << after[1] << "," << after[2] << ","
        << after[3] << "\n";
}

// The generator alone, with the built-in row.
int generate(const RandomState128& seed, bool dump, std::ostream& out, std::ostream& err) {
    ROGUE::CRogueMap map;
    // Only std::domain_error becomes exit code 1 here; an exception of another type passes on to
    // the caller.
    try {
        CreateRogueMap(map, ROGUE::kBuiltInLayout, seed);
    } catch (const std::domain_error& e) {
        err << kCommand << ": " << e.what() << "\n";
        return 1;
    }
    // The dump replaces the summary line, but the state line follows in both cases.
    if (dump) {
        for (const std::string& line : map.DumpLines()) {
            out << line << "\n";
        }
        for (const std::string& line :
             tavrin::stratum::grid_dump_lines(map.cells, map.width, map.height)) {
            out << line << "\n";
        }
    } else {
        out << "floor " << map.width << "x" << map.height << " cells, " << map.blocks_across << "x"
            << map.blocks_down << " blocks, " << map.block_rooms.size() << " rooms\n";
    }
    print_state_after(out);
    return 0;
}

// A floor holder built by layout mode.
int load(const RandomState128& seed, std::int32_t mode, std::uint32_t layout_id, bool dump,
         std::ostream& out, std::ostream& err) {
    tavrin::stratum::floor_t floor;
    tavrin::stratum::layout_size_t size;
    // size is read only after success, and implementation() is dereferenced directly below, so
    // this return has to stay ahead of both.
    if (!floor.load_layout(seed, nullptr, nullptr, mode, layout_id, &size)) {
        err << kCommand << ": the floor of mode " << mode << ", layout id " << layout_id
            << " could not be built\n";
        return 1;
    }
    tavrin::stratum::implement_t& built = *floor.implementation();
    if (dump) {
        for (const std::string& line : built.dump_grid_lines()) {
            out << line << "\n";
        }
        return 0;
    }
    // Summed room by room: rooms with 2, 1 and 3 doorways give 6, and a doorway listed by two
    // rooms would count twice.
    std::size_t doorways = 0;
    for (std::int32_t room = 0; room < built.room_count(); ++room) {
        doorways += built.room_doorways(room).size();
    }
    out << "floor " << built.width() << "x" << built.height() << " cells, " << built.room_count()
        << " rooms, " << doorways << " doorways, " << built.passages().size() << " passages, "
        << built.doorway_graph().size() << " graph nodes; size reported " << size.width << "x"
        << size.height << "\n";
    return 0;
}

int floorgen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--seed", "--mode", "--layout-id", "--program-folder"}, kCommand,
                         parsed, err, {"--dump", "--dump-grid"})) {
        return 2;
    }
    if (!parsed.positional.empty()) {
        return usage_error(err);
    }
    const bool by_mode = parsed.options.contains("--mode");
    RandomState128 seed{};
    // Without --mode the seed must parse. With it, a missing --seed leaves the four zero words of
    // the initializer, while one that is given must still parse.
    if ((!by_mode || parsed.options.contains("--seed")) &&
        !screen_kit::parse_seed_words(parsed.option("--seed"), seed)) {
        return usage_error(err);
    }
    if (!by_mode) {
        // Options belonging to the other route are refused rather than ignored; --dump gets the
        // same treatment below.
        if (parsed.options.contains("--layout-id") || parsed.flag("--dump-grid")) {
            return usage_error(err);
        }
        return generate(seed, parsed.flag("--dump"), out, err);
    }
    std::int32_t mode = 0;
    std::int32_t layout_id = 0;
    if (!parse_int32_argument(parsed.option("--mode"), mode) ||
        !parse_int32_argument(parsed.option("--layout-id", "0"), layout_id) ||
        parsed.flag("--dump")) {
        return usage_error(err);
    }
    // Must precede load, which builds from these files; coming after the checks, a wrong command
    // line opens nothing.
    open_game_files(parsed.option("--program-folder"));
    // The id is parsed as signed and then converted, so -1 reaches load as 4294967295.
    return load(seed, mode, static_cast<std::uint32_t>(layout_id), parsed.flag("--dump-grid"), out,
                err);
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid;
// usage_error takes its text from here.
const verb_t& battle_floorgen_verb() {
    static const verb_t verb{
        "floorgen",
        "--seed A,B,C,D [--dump] | --mode M [--layout-id N] [--seed A,B,C,D] [--dump-grid] "
        "[--program-folder DIR]",
        "a floor from four 32-bit seed words (decimal or 0x hex). Without --mode: the generator "
        "with the built-in layout row; prints its size and the xorshift128 state after, with "
        "--dump the block map and the cell grid before it. With --mode: the floor built by "
        "layout mode M (0 generated, 1 the row's open room, 2 an open room of random size, "
        "others 21 x 15) for layout id N (0) from the room table and battle configuration of "
        "DIR (seed words 0 unless given); prints its size, rooms, doorways, passages and graph "
        "nodes, with --dump-grid the floor's grid dump instead",
        floorgen};
    return verb;
}

}  // namespace gametool
