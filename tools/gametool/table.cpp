// gametool table: the game-data tables, loaded as the game loads them from
// the program folder (header check, post-load step, sort).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "command.h"
#include "gamedata/tables/tables.h"
#include "gamedata/tables/voice_lines.h"
#include "tlib/floor_lookups.h"
#include "tlib/info_tables.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Declared ahead because the topic's verb table needs its address, while its own usage error needs
// the topic.
int table_show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Built on first use, which lets the registrar at the end of the file call it during static
// initialisation, whatever the order of other static objects.
const topic_t& table_topic() {
    static const topic_t topic{
        "table",
        "game-data tables (\"btUnit\", \"btSkill\", ...) as the game loads them",
        {{"show", "NAME [--program-folder DIR]",
          "print the table's record count, then each record in the table's order with its id "
          "(the key of the race-number, field and voice tables; the threshold or price of the "
          "level and expansion tables, which have none) and, for units and skills, its order "
          "field (the record's position in the file); the loader's error lines go to standard "
          "error",
          table_show}},
        "show"};
    return topic;
}

// A table name (ASCII) as narrow text.
std::string ascii(std::u16string_view name) {
    // Each 16-bit unit is cut down to one char, which keeps ASCII intact but would garble any
    // other character.
    return std::string(name.begin(), name.end());
}

// Whether `a` and `b` are equal, ignoring the case of ASCII letters.
bool equal_no_case(std::string_view a, std::string_view b) {
    // Works on the ASCII codes alone, so the locale has no influence: 'A' is 65 and becomes 97,
    // 'a'. Bytes outside A to Z pass unchanged.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    // Besides ruling out a match, this keeps the index into `b` within bounds in the loop below.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Prints every record of `table` with `line`, after the record count.
template <class Table, class Line>
void print_table(Table& table, const Line& line, std::ostream& out) {
    // `line` gets a record and the stream and writes just the record's text; the position before
    // it and the line break after it are added here.
    out << ascii(table.name()) << ": " << table.size() << " records\n";
    // Counts from 0 in the table's iteration order. After sorting this can differ from the order
    // field, which is the position in the file.
    std::size_t position = 0;
    for (const auto& record : table) {
        out << position++ << ": ";
        line(record, out);
        out << "\n";
    }
}

// Id and, where the record has one, the order field.
template <class Table>
std::function<void(std::ostream&)> by_id(Table& table) {
    // Returns a printer that holds a reference to the table, so the table must outlive it. No
    // record is read until the printer is called.
    return [&table](std::ostream& out) {
        print_table(
            table,
            [](const auto& record, std::ostream& o) {
                o << "id " << record.id();
                // Decided at compile time for each record type: where a record has no order(), the
                // branch is dropped and not compiled, so one printer serves both kinds.
                if constexpr (requires { record.order(); }) {
                    o << " order " << record.order();
                }
            },
            out);
    };
}

// Pairs a table's name with a deferred printer, so tables can be searched by name without reading
// their records. The name is a borrowed pointer, not a copy.
struct named_table_t {
    const char16_t* name;
    std::function<void(std::ostream&)> print;
};

// Collects the tables that can be shown. A new table has to be added here to be found by
// table_show, which takes the first entry whose name matches.
std::vector<named_table_t> named_tables() {
    namespace info = tavrin::info;
    // Refers to the object that info::tables() returns, not to a local one, so the printers that
    // capture it stay valid after this function returns.
    info::game_tables_t& t = info::tables();
    std::vector<named_table_t> list;
    // Takes the table by reference, so that by_id refers to the real table and not to a copy that
    // ends with this call.
    const auto add = [&list](auto& table) { list.push_back({table.name(), by_id(table)}); };
    add(info::unit_table);
    add(t.grow);
    add(info::skill_table);
    add(t.master);
    add(t.shop);
    add(t.exchange);
    add(t.floor);
    add(t.passive);
    add(t.condition);
    add(t.difficulty);
    add(t.capture);
    add(t.deviltry);
    add(t.remover);
    add(t.dropped);
    add(t.dropped_kaeraz1);
    add(t.dropped_kaeraz2);
    add(t.dropped_kodoku1);
    add(t.dropped_veryeasy);
    add(t.dropped_easy);
    add(t.dropped_normal);
    add(t.dropped_hard);
    add(t.dropped_nightmare);
    add(t.image);
    add(t.charcode);
    add(t.room);
    add(t.singly);
    add(t.effect);
    add(t.actor);
    // Level records have no id, so by_id does not fit them; like the tables after it, this one
    // brings its own line printer.
    list.push_back({t.level.name(), [&t](std::ostream& out) {
                        print_table(
                            t.level,
                            [](const info::levelinf_t& r, std::ostream& o) {
                                o << "threshold " << r.threshold() << " bonus "
                                  << r.experience_bonus();
                            },
                            out);
                    }});
    list.push_back(
        {t.expansion.name(), [&t](std::ostream& out) {
             print_table(
                 t.expansion,
                 [](const info::expansioninf_t& r, std::ostream& o) { o << "price " << r.price(); },
                 out);
         }});
    list.push_back({info::raceno_table.name(), [](std::ostream& out) {
                        print_table(
                            info::raceno_table,
                            [](const info::racenoinf_t& r, std::ostream& o) {
                                o << "id " << r.id() << " version " << r.version() << " race "
                                  << r.race_number();
                            },
                            out);
                    }});
    list.push_back({tavrin::stratum::field_table.name(), [](std::ostream& out) {
                        print_table(
                            tavrin::stratum::field_table,
                            [](const tavrin::stratum::fieldinf_t& r, std::ostream& o) {
                                // The name is taken with its length, so printing it does not
                                // depend on a terminating zero.
                                o << "name \"" << std::string_view(r.name(), r.name_length())
                                  << "\"";
                            },
                            out);
                    }});
    // This table is reached through a function, so the printer captures nothing and asks for the
    // table again when it runs.
    list.push_back({tavrin::sound::voice_table().name(), [](std::ostream& out) {
                        print_table(
                            tavrin::sound::voice_table(),
                            [](const tavrin::sound::voiceinf_t& r, std::ostream& o) {
                                o << "key " << r.key();
                            },
                            out);
                    }});
    return list;
}

int table_show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool table show", parsed, err)) {
        return 2;
    }
    if (parsed.positional.size() != 1) {
        return usage_error(table_topic(), table_topic().verbs[0], err);
    }
    // The name is matched before any game file is opened, so an unknown name ends with the message
    // below and status 2 without touching the program folder.
    for (const named_table_t& table : named_tables()) {
        if (equal_no_case(ascii(table.name), parsed.positional[0])) {
            // Must come before the print, since the table's records come from the program folder
            // chosen here.
            open_game_files(parsed.option("--program-folder"));
            // The loader's reasons for rejecting a file go to standard error.
            SetLogDebuggerOutput(true);
            table.print(out);
            SetLogDebuggerOutput(false);
            // Once the name has matched the status is 0, whatever the number of records; trouble
            // in loading shows in the log lines and the record count.
            return 0;
        }
    }
    err << "gametool table show: no table is named \"" << parsed.positional[0] << "\"\n";
    return 2;
}

const topic_registrar table_registrar(table_topic());

}  // namespace
}  // namespace gametool
