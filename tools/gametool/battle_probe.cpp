// gametool battle probe range: the skill range table of a program folder
// looked up as a skill would look it up, and the row found printed as read.
// gametool battle probe area: the cells a row covers from a footprint on an
// ASCII floor (the battle kit's floor format), drawn on the floor.
// gametool battle probe perceive: one perception pass of a unit of the
// battle kit's perception floors, with its report and the sighting sets.
// gametool battle probe approach: one guarded approach of a unit of those
// floors, with its sorted candidates, the fallback taken and stream 0 after.
// gametool battle probe score: one skill use of the acting unit of a kit
// score scenario, with the candidates, the facings tried, the options after
// each narrowing, the choice, the act's result and the streams after.
// gametool battle probe preview: the range preview of a kit probe skill for
// the player on an ASCII floor: the marked cells, the overlays asked for,
// the line arrow and the floor drawn.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/ai/approach_shared.h"
#include "battle/rules/logic/ai/guarded.h"
#include "battle/rules/range/range_request.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/shared/area.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/system.h"
#include "command.h"
#include "field/floor/floor.h"
#include "field/floor/rogue_map.h"
#include "gamedata/tables/tables.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/scenarios/outcome_cases.h"
#include "tools/battle_kit/scenarios/perception_floors.h"
#include "tools/battle_kit/scenarios/preview_probe.h"
#include "tools/battle_kit/scenarios/score_scenarios.h"
#include "tools/gametool/battle_verbs.h"
#include "tools/gametool/game_files.h"

namespace gametool {

namespace {

constexpr const char* kProbeCommand = "gametool battle probe";

using namespace tavrin::battle::logic;

int probe_usage_error(std::ostream& err) {
    err << kProbeCommand << ": wrong arguments\nusage: " << kProbeCommand << " "
        << battle_probe_verb().usage << "\n";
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

// "X,Y" as two 32-bit numbers.
bool parse_cell_argument(const std::string& text, std::int32_t& x, std::int32_t& y) {
    const std::size_t comma = text.find(',');
    return comma != std::string::npos && parse_int32_argument(text.substr(0, comma), x) &&
           parse_int32_argument(text.substr(comma + 1), y);
}

// The rows of an ASCII floor file; false when it cannot be read or holds no
// row.
bool read_map(const std::string& path, std::vector<std::string>& rows) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return false;
    }
    rows = battle_kit::ascii_rows(text);
    return !rows.empty();
}

// The area of row ID for a footprint of SIZE at X,Y facing F on the floor
// of --map: the cells in the order the rules leave them, then the floor
// with '@' for the footprint and '*' for each covered cell.
int probe_area(const parsed_arguments& parsed, std::ostream& out, std::ostream& err) {
    std::int32_t id = 0;
    std::int32_t size = 0;
    std::int32_t facing = 0;
    std::int32_t line = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (parsed.positional.size() != 1 || !parsed.options.contains("--map") ||
        !parse_cell_argument(parsed.option("--at"), x, y) ||
        !parse_int32_argument(parsed.option("--range"), id) ||
        !parse_int32_argument(parsed.option("--size", "1"), size) || size < 1 || size > 16 ||
        !parse_int32_argument(parsed.option("--facing", "0"), facing) ||
        !parse_int32_argument(parsed.option("--line", "0"), line)) {
        return probe_usage_error(err);
    }
    std::vector<std::string> rows;
    if (!read_map(parsed.option("--map"), rows)) {
        err << kProbeCommand << ": cannot read the floor " << parsed.option("--map") << "\n";
        return 1;
    }
    // The floor's build turns every fault into false; laid out here first,
    // a file that is no floor is refused with its reason (rows of unequal
    // length, an unknown character, a room side with two doorway cells: a
    // room is one block, and a block side has one doorway).
    try {
        ROGUE::CRogueMap checked;
        battle_kit::lay_out_ascii_floor(rows, checked);
    } catch (const std::exception& e) {
        err << kProbeCommand << ": the floor " << parsed.option("--map")
            << " is refused: " << e.what() << "\n";
        return 1;
    }
    auto floor = std::make_shared<tavrin::stratum::floor_t>();
    bool built = false;
    try {
        built = floor->build({}, nullptr, nullptr, battle_kit::ascii_floor(rows));
    } catch (const std::exception& e) {
        err << kProbeCommand << ": " << e.what() << "\n";
        return 1;
    }
    if (!built) {
        err << kProbeCommand << ": the floor " << parsed.option("--map")
            << " was not built: its corridors branch too much to be walked, or memory ran out\n";
        return 1;
    }
    open_game_files(parsed.option("--program-folder"));
    std::shared_ptr<range_table_t> slot;
    range_table_t& table = load_range_table(slot);
    range_request_t request;
    request.range_id = id;
    rangeinf_t* row = find_range_in(table, request, size, 0);
    tavrin::battle::system_t system;
    system.floor = floor;
    const tavrin::h_rect_t<std::int32_t> footprint{x, y, x + size, y + size};
    const area_t cells = apply_area_rules(sorted_area_offsets(row, line, facing), row, system,
                                          nullptr, footprint, false, 1);
    out << "area " << id << " size " << size << " facing " << facing << " line " << line << " at "
        << x << "," << y << ": ";
    if (row == nullptr) {
        out << "no row\n";
    } else {
        out << "row " << row->id << " option 0x" << std::hex << row->option << std::dec << ", "
            << cells.size() << " cells";
        for (const offset_t& c : cells) {
            out << " {" << c.x << "," << c.y << "}";
        }
        out << "\n";
    }
    for (std::size_t ry = 0; ry < rows.size(); ++ry) {
        std::string drawn = rows[ry];
        for (std::size_t rx = 0; rx < drawn.size(); ++rx) {
            const auto cx = static_cast<std::int32_t>(rx);
            const auto cy = static_cast<std::int32_t>(ry);
            if (cx >= footprint.x0 && cx < footprint.x1 && cy >= footprint.y0 &&
                cy < footprint.y1) {
                drawn[rx] = '@';
            }
            for (const offset_t& c : cells) {
                if (c.x == cx && c.y == cy) {
                    drawn[rx] = '*';
                }
            }
        }
        out << drawn << "\n";
    }
    return 0;
}

// The placements of the outcome case NAME of the kit's table, as the case
// prints them; "outcome" alone lists the names.
int probe_outcome(const parsed_arguments& parsed, std::ostream& out, std::ostream& err) {
    if (parsed.positional.size() == 1) {
        for (const battle_kit::outcome_case_t& c : battle_kit::outcome_cases()) {
            out << c.name << "\n";
        }
        return 0;
    }
    if (parsed.positional.size() != 2) {
        return probe_usage_error(err);
    }
    const battle_kit::outcome_case_t* found = battle_kit::find_outcome_case(parsed.positional[1]);
    if (found == nullptr) {
        err << kProbeCommand << ": no outcome case " << parsed.positional[1] << "\n";
        return 1;
    }
    try {
        out << battle_kit::run_outcome_case(*found);
    } catch (const std::exception& e) {
        err << kProbeCommand << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// The kit's perception floor NAME, or null after the error line.
const battle_kit::perception_floor_t* probe_floor(const std::string& name, std::ostream& err) {
    const battle_kit::perception_floor_t* floor = battle_kit::find_perception_floor(name);
    if (floor == nullptr) {
        err << kProbeCommand << ": no perception floor " << name << "\n";
    }
    return floor;
}

// The room pass (or with --pass sight the sight pass) of unit VIEWER (a
// decimal serial) on the kit's perception floor FLOOR, as
// battle_kit::describe_perception prints it.
int probe_perceive(const parsed_arguments& parsed, std::ostream& out, std::ostream& err) {
    std::int32_t viewer = 0;
    const std::string pass = parsed.option("--pass", "room");
    if (parsed.positional.size() != 2 || !parse_int32_argument(parsed.option("--viewer"), viewer) ||
        (pass != "room" && pass != "sight")) {
        return probe_usage_error(err);
    }
    const battle_kit::perception_floor_t* floor = probe_floor(parsed.positional[1], err);
    if (floor == nullptr) {
        return 1;
    }
    try {
        battle_kit::perception_battle_t battle(*floor);
        const auto serial = static_cast<std::uint32_t>(viewer);
        if (battle.unit(serial) == nullptr) {
            err << kProbeCommand << ": the floor " << floor->name << " holds no unit " << viewer
                << "\n";
            return 1;
        }
        const tavrin::battle::logic::scoped_t report =
            pass == "room" ? battle.room_pass(serial) : battle.sight_pass(serial);
        out << "perceive " << floor->name << " viewer " << viewer << " pass " << pass << " room "
            << battle.room_of(serial) << "\n"
            << battle_kit::describe_perception(report, battle.system());
    } catch (const std::exception& e) {
        err << kProbeCommand << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// One approach of unit SERIAL on the kit's perception floor FLOOR towards
// the cell X,Y: the guarded approach (with --guarded its candidate phase,
// without it the fallbacks alone) in the unit's room, must_move and
// no_fallback off.
int probe_approach(const parsed_arguments& parsed, std::ostream& out, std::ostream& err) {
    std::int32_t serial = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (parsed.positional.size() != 2 || !parse_int32_argument(parsed.option("--unit"), serial) ||
        !parse_cell_argument(parsed.option("--target"), x, y)) {
        return probe_usage_error(err);
    }
    const battle_kit::perception_floor_t* floor = probe_floor(parsed.positional[1], err);
    if (floor == nullptr) {
        return 1;
    }
    try {
        battle_kit::perception_battle_t battle(*floor);
        const auto mover = battle.unit(static_cast<std::uint32_t>(serial));
        if (mover == nullptr) {
            err << kProbeCommand << ": the floor " << floor->name << " holds no unit " << serial
                << "\n";
            return 1;
        }
        const bool guarded = parsed.flag("--guarded");
        const std::int32_t room = battle.room_of(static_cast<std::uint32_t>(serial));
        out << "approach " << floor->name << " unit " << serial << " at " << mover->footprint.x0
            << "," << mover->footprint.y0 << " room " << room << " target " << x << "," << y
            << (guarded ? " guarded" : "") << "\n";
        tavrin::battle::act::order_list_t orders;
        guarded_trace_t trace;
        const std::int32_t result =
            approach_guarded(orders, *mover, 0, false, false, guarded, room,
                             picker_cell_rect({x, y}), nullptr, nullptr, &trace);
        for (const guarded_candidate_t& c : trace.candidates) {
            out << "candidate dir " << c.dir << " cell " << c.x << "," << c.y << " primary "
                << c.primary << " taxicab " << c.taxicab << " threats " << c.threats << "\n";
        }
        const ai_t& ai = *ai_of(*mover);
        out << "taken " << trace.stage << " result " << result << " at " << mover->footprint.x0
            << "," << mover->footprint.y0 << " orders " << orders.size() << "\n"
            << "stream0 0x" << std::hex << ai.stream[0].state() << std::dec << "\n";
    } catch (const std::exception& e) {
        err << kProbeCommand << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// One skill use of the kit's score scenario NAME, with the skill table of
// --program-folder (the committed tests/battle/rules/logic/ai/skill/fixtures);
// without NAME, the scenario names with what each shows.
int probe_score(const parsed_arguments& parsed, std::ostream& out, std::ostream& err) {
    if (parsed.positional.size() == 1) {
        for (const battle_kit::score_scenario_t& s : battle_kit::score_scenarios()) {
            out << s.name << ": " << s.what << "\n";
        }
        return 0;
    }
    if (parsed.positional.size() != 2) {
        return probe_usage_error(err);
    }
    if (battle_kit::find_score_scenario(parsed.positional[1]) == nullptr) {
        err << kProbeCommand << ": no score scenario " << parsed.positional[1] << "\n";
        return 1;
    }
    open_game_files(parsed.option("--program-folder"));
    if (tavrin::info::skillinf_range(battle_kit::score_skill::front).empty()) {
        err << kProbeCommand
            << ": the skill table holds no scenario skill (read from --program-folder)\n";
        return 1;
    }
    try {
        out << battle_kit::run_score_scenario(parsed.positional[1]);
    } catch (const std::exception& e) {
        err << kProbeCommand << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// The preview of the kit's probe skill SKILL for the player facing N on the
// floor of --floor: at --at X,Y (the first open cell) with an enemy at
// each --enemy X,Y (several separated by ';'); "preview" alone lists the
// skills.
int probe_preview(const parsed_arguments& parsed, std::ostream& out, std::ostream& err) {
    if (parsed.positional.size() == 1) {
        for (const std::string& name : battle_kit::preview_probe_skills()) {
            out << name << "\n";
        }
        return 0;
    }
    battle_kit::preview_probe_t probe;
    if (parsed.positional.size() != 2 || !parsed.options.contains("--floor") ||
        !parse_int32_argument(parsed.option("--dir", "0"), probe.dir)) {
        return probe_usage_error(err);
    }
    probe.skill = parsed.positional[1];
    if (parsed.options.contains("--at") &&
        !parse_cell_argument(parsed.option("--at"), probe.player.x, probe.player.y)) {
        return probe_usage_error(err);
    }
    const std::string enemies = parsed.option("--enemy");
    for (std::size_t at = 0; at < enemies.size();) {
        const std::size_t end = std::min(enemies.find(';', at), enemies.size());
        tavrin::horizontal_t<std::int32_t> cell;
        if (!parse_cell_argument(enemies.substr(at, end - at), cell.x, cell.y)) {
            return probe_usage_error(err);
        }
        probe.enemies.push_back(cell);
        at = end + 1;
    }
    if (!read_map(parsed.option("--floor"), probe.floor)) {
        err << kProbeCommand << ": cannot read the floor " << parsed.option("--floor") << "\n";
        return 1;
    }
    try {
        out << battle_kit::run_preview_probe(probe);
    } catch (const std::exception& e) {
        err << kProbeCommand << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int probe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args,
                         {"--companions", "--ext", "--program-folder", "--map", "--at", "--range",
                          "--size", "--facing", "--line", "--viewer", "--pass", "--unit",
                          "--target", "--floor", "--dir", "--enemy"},
                         kProbeCommand, parsed, err, {"--guarded"})) {
        return 2;
    }
    if (!parsed.positional.empty() && parsed.positional[0] == "area") {
        return probe_area(parsed, out, err);
    }
    if (!parsed.positional.empty() && parsed.positional[0] == "outcome") {
        return probe_outcome(parsed, out, err);
    }
    if (!parsed.positional.empty() && parsed.positional[0] == "perceive") {
        return probe_perceive(parsed, out, err);
    }
    if (!parsed.positional.empty() && parsed.positional[0] == "approach") {
        return probe_approach(parsed, out, err);
    }
    if (!parsed.positional.empty() && parsed.positional[0] == "score") {
        return probe_score(parsed, out, err);
    }
    if (!parsed.positional.empty() && parsed.positional[0] == "preview") {
        return probe_preview(parsed, out, err);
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
        return probe_usage_error(err);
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
        "probe",
        "range ID SIZE [--companions N] [--ext E] [--program-folder DIR] | area --map FILE "
        "--at X,Y --range ID [--size S] [--facing F] [--line L] [--program-folder DIR] | "
        "outcome [NAME] | perceive FLOOR --viewer SERIAL [--pass room|sight] | approach FLOOR "
        "--unit SERIAL "
        "--target X,Y [--guarded] | score [NAME] [--program-folder DIR] | preview [SKILL] "
        "--floor FILE [--dir N] [--at X,Y] [--enemy X,Y[;X,Y...]]",
        "look up the skill range table (data\\btRange.dat of DIR) for range ID and a user of "
        "footprint SIZE, with N companions in the party (0) and, with --ext, one range "
        "extension of value E; prints the row found (id, size, option bits in hex) and its "
        "offset lists as read (list 0 and 1, or the north and north-east lists of a row per "
        "direction), or \"no row\". \"area\": the cells range ID covers for a footprint of S "
        "cells (1) at X,Y facing F (0) with list L (0 the full shape, 1 its in-line subset) on "
        "the ASCII floor of FILE ('#' wall, '.' passage, '1'-'9' rooms), in the order the floor "
        "rules leave them, then the floor drawn with '@' for the footprint and '*' for the cells. "
        "\"outcome\": the placements of the skill-outcome case NAME of the battle kit's table "
        "(rect, cells, targets by unit number), the final aim area, the record's flags and the "
        "tie generator's state after; without NAME, the case names. \"perceive\": one perception "
        "pass of unit SERIAL (decimal) on the battle kit's perception floor FLOOR (\"two_room\"): "
        "the room pass in the viewer's room (-1 in a corridor) or the sight pass, both with the "
        "viewer's sight radius; prints the markers taken back and the exclamations among them, "
        "the hidden units with their levels, the visible serials and the battle's out-of-sight "
        "and reappeared sets. \"approach\": one approach of unit SERIAL on that floor towards the "
        "cell X,Y in the unit's room (must_move and no_fallback off): with --guarded the "
        "candidates in the order tried (direction, cell, primary and taxicab distances, "
        "threats), then the stage taken (stay, step, passage, route, approach or none), the "
        "result, the unit's cell and order count, and its AI stream 0 after. \"score\": one "
        "skill use of the acting unit of the battle kit's score scenario NAME with the skill "
        "table of DIR: the candidates and facings, each skill selected with its use chance, "
        "the facings tried with their placements and options, the options after each "
        "narrowing, the choice, the act's result, then the unit's facing, last skill and AI "
        "streams 1 to 3; without NAME, the scenario names. \"preview\": the range preview of the "
        "battle kit's probe skill SKILL (ring: the skill menu's; throw5, throw6: the bag menu's "
        "line skills of reach 5 and arc 2.0, reach 6 and arc 0.5) for the player at X,Y (the "
        "first open cell) facing N (0) on the ASCII floor of FILE, with enemies on the given "
        "cells: the reach, aim and target cells, the overlays asked for, whether the marks "
        "extend below, the arrow (world points, arc, colour, and in cells with its length), "
        "then the floor with P the player, T target, A aim, r reach and E other enemies; "
        "without SKILL, the skill names",
        probe};
    return verb;
}

}  // namespace gametool
