// gametool config: cells of the battle configuration, read as the game
// reads them from the program folder.

#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "command.h"
#include "gamedata/tables/config.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Prints one cell of the battle configuration with its kind and value. The cell number is checked
// first, then the game files are opened and the table is asked; a missing cell ends with 1 and
// names the table's size. The function is declared early because the topic's table points to it
// while it reads its usage message from the topic.
int cell(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& config_topic() {
    static const topic_t topic{
        "config",
        "cells of the battle configuration \"btConfig\"",
        {{"cell", "ID [--program-folder DIR]",
          "print the cell's kind and value (the shortest text that reads back exactly)", cell}},
        "cell"};
    return topic;
}

// Without a precision, to_chars writes the fewest digits that read back to the same value of that
// type. The type matters: the float 0.1 prints as "0.1", but widened to double first it would
// print as 0.10000000149011612.
template <class T>
std::string shortest(T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    // to_chars writes no terminator, so the text's end comes from the returned pointer.
    return std::string(buffer, result.ptr);
}

void print_cell(const tavrin::config::cell_t& c, std::ostream& out) {
    using cell_t = tavrin::config::cell_t;
    // The kind decides which accessor is called, so a value is read only as the type the cell
    // holds. An index outside the named kinds reads no value at all.
    switch (c.index()) {
        case cell_t::signed_int:
            out << "int " << c.int_value();
            break;
        case cell_t::unsigned_int:
            out << "uint " << c.uint_value();
            break;
        case cell_t::single:
            out << "float " << shortest(c.float_value());
            break;
        case cell_t::double_precision:
            out << "double " << shortest(c.double_value());
            break;
        case cell_t::boolean:
            out << "bool " << (c.bool_value() ? "true" : "false");
            break;
        case cell_t::empty:
            out << "empty";
            break;
        default:
            out << "valueless";
            break;
    }
}

int cell(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool config cell", parsed, err)) {
        return 2;
    }
    std::int32_t id = 0;
    if (parsed.positional.size() != 1 || !parse_int32_argument(parsed.positional[0], id)) {
        return usage_error(config_topic(), config_topic().verbs[0], err);
    }
    open_game_files(parsed.option("--program-folder"));
    tavrin::config::table_t& table = tavrin::config::btConfig();
    const tavrin::config::cell_t* found = table.cell(id);
    if (found == nullptr) {
        err << "gametool config cell: btConfig has no cell " << id << " (" << table.size()
            << " cells)\n";
        return 1;
    }
    out << id << ": ";
    print_cell(*found, out);
    out << "\n";
    return 0;
}

const topic_registrar config_registrar(config_topic());

}  // namespace
}  // namespace gametool
