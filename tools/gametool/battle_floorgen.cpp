// gametool battle floorgen: a generated floor from the battle's four seed
// words, with the built-in layout row (the room table is not read).

#include <charconv>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "command.h"
#include "field/floor/create_rogue_map.h"
#include "field/floor/grid_dump.h"
#include "tools/gametool/battle_verbs.h"
#include "tools/gametool/game_files.h"

namespace gametool {

namespace {

// "A,B,C,D": four unsigned 32-bit words.
bool parse_seed(const std::string& text, RandomState128& seed) {
    std::size_t start = 0;
    for (std::size_t word = 0; word < seed.size(); ++word) {
        const std::size_t end = word + 1 < seed.size() ? text.find(',', start) : text.size();
        if (end == std::string::npos || end == start) {
            return false;
        }
        const char* first = text.data() + start;
        const char* last = text.data() + end;
        int base = 10;
        if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
            first += 2;
            base = 16;
        }
        const auto [ptr, ec] = std::from_chars(first, last, seed[word], base);
        if (ec != std::errc() || ptr != last) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

int floorgen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--seed"}, "gametool battle floorgen", parsed, err, {"--dump"})) {
        return 2;
    }
    RandomState128 seed{};
    if (!parsed.positional.empty() || !parse_seed(parsed.option("--seed"), seed)) {
        err << "gametool battle floorgen: wrong arguments\nusage: gametool battle floorgen "
            << battle_floorgen_verb().usage << "\n";
        return 2;
    }
    ROGUE::CRogueMap map;
    try {
        CreateRogueMap(map, 0, seed);
    } catch (const std::domain_error& e) {
        err << "gametool battle floorgen: " << e.what() << "\n";
        return 1;
    }
    if (parsed.flag("--dump")) {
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
    const RandomState128 after = GetGlobalXorShift128();
    out << "xorshift128 after: " << after[0] << "," << after[1] << "," << after[2] << ","
        << after[3] << "\n";
    return 0;
}

}  // namespace

const verb_t& battle_floorgen_verb() {
    static const verb_t verb{
        "floorgen", "--seed A,B,C,D [--dump]",
        "generate a floor from four 32-bit seed words (decimal or 0x hex) with the built-in "
        "layout row; print its size and the xorshift128 state after, with --dump the block map "
        "and the cell grid before it",
        floorgen};
    return verb;
}

}  // namespace gametool
