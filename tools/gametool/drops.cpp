// gametool drops: the merged drop lists of every id class for a difficulty
// value and a floor level, read as the game reads the drop tables from the
// program folder.

#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "command.h"
#include "gamedata/tables/drops.h"
#include "platform/format.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

namespace info = tavrin::info;

// Declared ahead because the two functions need each other: the topic's verb table holds this
// function, and the function asks for the topic when it reports a usage error.
int drops_list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The static is built on the first call, so the registrar below and a later usage error share one
// topic.
const topic_t& drops_topic() {
    static const topic_t topic{
        "drops",
        "the drop lists by game mode, difficulty and floor level",
        {{"list", "DIFFICULTY LEVEL [MODE RANK] [--program-folder DIR]",
          "print the tables in use, then the step list and the weighted list of each id class "
          "(mode and rank 0 unless given)",
          drops_list}},
        "list"};
    return topic;
}

// Copies unit by unit with no UTF-8 encoding, so only ASCII text comes through unchanged.
std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

std::string shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string hex(std::int32_t id) {
    return platform::format("0x%08x", id);
}

// Both lists print in the order given, duplicates included; an empty one leaves just its label.
void print_class(std::ostream& out, const char* name, const std::vector<std::int32_t>& steps,
                 const info::weighted_ids_t& weights) {
    out << name << " steps:";
    for (const std::int32_t id : steps) {
        out << ' ' << hex(id);
    }
    out << '\n' << name << " weights (total " << shortest(weights.total) << "):";
    for (const info::weighted_id_t& entry : weights.entries) {
        out << ' ' << hex(entry.id) << '=' << shortest(entry.weight);
    }
    out << '\n';
}

int drops_list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool drops list", parsed, err)) {
        return 2;
    }
    std::int32_t numbers[4] = {0, 0, 0, 0};
    const std::size_t count = parsed.positional.size();
    // MODE and RANK come as a pair, so three numbers are refused. The first bad number clears ok
    // and ends the loop.
    bool ok = count == 2 || count == 4;
    for (std::size_t i = 0; ok && i < count; ++i) {
        ok = parse_int32_argument(parsed.positional[i], numbers[i]);
    }
    if (!ok) {
        return usage_error(drops_topic(), drops_topic().verbs[0], err);
    }
    const std::int32_t d = numbers[0];
    const std::int32_t level = numbers[1];
    open_game_files(parsed.option("--program-folder"));
    // The lookups below are passed the difficulty and level but not the mode or rank, so this call
    // has to come before them.
    tavrin::data::set_dungeon_mode(numbers[2], numbers[3], 0, false);
    const tavrin::data::mode_values_t& mode = tavrin::data::mode_values();
    out << "mode " << narrow(info::mode_name(mode.mode)) << " rank " << mode.maze_rank
        << ", difficulty " << d << ", level " << level << ": "
        << narrow(std::u16string(info::dungeon_table().name())) << " + "
        << narrow(std::u16string(info::rank_table(d).name())) << '\n';
    print_class(out, "trap", info::rank_drops(d, level), info::floor_drop_list_ex(d, level));
    print_class(out, "item", info::item_drops(d, level), info::floor_drop_list(d, level));
    print_class(out, "number", info::number_drops(d, level), info::number_drop_list(d, level));
    // The first argument picks the object class (0, -1 or 1); both calls of a line must use the
    // same one.
    print_class(out, "object A", info::drops_by_sign(0, d, level), info::merged_drops(0, d, level));
    print_class(out, "object B", info::drops_by_sign(-1, d, level),
                info::merged_drops(-1, d, level));
    print_class(out, "object C", info::drops_by_sign(1, d, level), info::merged_drops(1, d, level));
    return 0;
}

const topic_registrar drops_registrar(drops_topic());

}  // namespace
}  // namespace gametool
