// gametool battle probe range: the skill range table of a program folder
// looked up as a skill would look it up, and the row found printed as read.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "battle/logic/range/range_request.h"
#include "battle/logic/range/range_table.h"
#include "command.h"
#include "tools/gametool/battle_verbs.h"
#include "tools/gametool/game_files.h"

namespace gametool {

namespace {

constexpr const char* kCommand = "gametool battle probe";

using namespace tavrin::battle::logic;

int usage_error(std::ostream& err) {
    err << kCommand << ": wrong arguments\nusage: " << kCommand << " " << battle_probe_verb().usage
        << "\n";
    return 2;
}

void print_list(std::ostream& out, const char* name, const offset_list_t& list) {
    out << "  " << name << ":";
    for (const offset_t& o : list) {
        out << " {" << o.x << "," << o.y << "}";
    }
    out << "\n";
}

void print_row(std::ostream& out, const rangeinf_t& row) {
    out << "row " << row.id << " size " << row.size << " option 0x" << std::hex << row.option
        << std::dec << "\n";
    if (row.offsets == nullptr) {
        return;
    }
    if (row.offsets->directional != nullptr) {
        print_list(out, "north", (*row.offsets->directional)[0]);
        print_list(out, "north-east", (*row.offsets->directional)[1]);
        return;
    }
    print_list(out, "list 0", row.offsets->lists[0]);
    print_list(out, "list 1", row.offsets->lists[1]);
}

int probe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--companions", "--ext", "--program-folder"}, kCommand, parsed,
                         err)) {
        return 2;
    }
    std::int32_t id = 0;
    std::int32_t size = 0;
    std::int32_t companions = 0;
    std::int32_t extension = 0;
    if (parsed.positional.size() != 3 || parsed.positional[0] != "range" ||
        !parse_int32_argument(parsed.positional[1], id) ||
        !parse_int32_argument(parsed.positional[2], size) ||
        !parse_int32_argument(parsed.option("--companions", "0"), companions) || companions < 0 ||
        !parse_int32_argument(parsed.option("--ext", "0"), extension)) {
        return usage_error(err);
    }
    open_game_files(parsed.option("--program-folder"));
    std::shared_ptr<range_table_t> slot;
    range_table_t& table = load_range_table(slot);
    // One range-extension passive of value e, held once.
    tavrin::info::passiveinf_t passive{};
    passive.set_i32_at(16, extension);
    range_request_t request;
    request.range_id = id;
    if (parsed.options.contains("--ext")) {
        request.extensions[&passive] = 1;
    }
    out << "range " << id << " size " << size << " companions " << companions;
    if (parsed.options.contains("--ext")) {
        out << " extension " << extension;
    }
    out << ": ";
    const rangeinf_t* row =
        find_range_in(table, request, size, static_cast<std::size_t>(companions));
    if (row == nullptr) {
        out << "no row\n";
        return 0;
    }
    print_row(out, *row);
    return 0;
}

}  // namespace

const verb_t& battle_probe_verb() {
    static const verb_t verb{
        "probe", "range ID SIZE [--companions N] [--ext E] [--program-folder DIR]",
        "look up the skill range table (data\\btRange.dat of DIR) for range ID and a user of "
        "footprint SIZE, with N companions in the party (0) and, with --ext, one range "
        "extension of value E; prints the row found (id, size, option bits in hex) and its "
        "offset lists as read (list 0 and 1, or the north and north-east lists of a row per "
        "direction), or \"no row\"",
        probe};
    return verb;
}

}  // namespace gametool
