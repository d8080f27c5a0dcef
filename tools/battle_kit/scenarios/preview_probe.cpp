/*
 * Sets up a throwaway battle from an ASCII floor, asks the game's range preview for one probe
 * skill and returns the outcome as text. Control runs straight through run_preview_probe: the
 * floor, a range row, the player and the enemies are put in place first, then a skill record is
 * filled in, and the cells, overlays and arrow are all computed from that one system. The text
 * ends with the floor redrawn with letters over it. Unusable input is answered with
 * std::invalid_argument. The global floor size is borrowed for the run and restored when the
 * battle object goes out of scope.
 */
#include "tools/battle_kit/scenarios/preview_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "battle/io/range_preview.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/range/range_row.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/grid.h"
#include "field/floor/implement.h"
#include "gamedata/sections/status_record.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace battle_kit {

namespace {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;

// Used for the range row's key, its id and the skill's field at offset 12. The three must stay
// equal for the skill to refer to the row made here.
constexpr std::int32_t probe_aim_row = 1900;
constexpr std::int32_t probe_sight = 2;

// The numbers are copied into the skill record at offsets 28, 32 and 52. Type 1 also selects the
// bag form of the preview, so both throws run as "bag" and the ring as "skill".
struct probe_skill_t {
    const char* name;
    std::int32_t type;
    std::int32_t reach;
    float arc;
};

// Both the list of names and the lookup read this table, so a new entry becomes available to
// callers without further changes.
constexpr probe_skill_t probe_skills[] = {
    {"ring", 2, 0, 0.0f},
    {"throw5", 1, 5, 2.0f},
    {"throw6", 1, 6, 0.5f},
};

// What the probe's battle keeps alive while the preview runs.
struct probe_battle_t {
    system_harness_t rig;
    std::shared_ptr<tavrin::stratum::floor_t> floor;
    // Copied when the struct is constructed, so the object has to exist before the floor is built.
    tavrin::stratum::floor_size_t saved_size = tavrin::stratum::floor_size;
    std::vector<std::unique_ptr<tavrin::info::unitinf_t>> records;
    std::vector<std::shared_ptr<unit::unit_t>> units;

    // Units go before the system state they were made with, then the floor, then the global size.
    // As the battle is a local object, this also runs when a later check throws, so rejected input
    // does not leave the size changed.
    ~probe_battle_t() {
        units.clear();
        rig.shared().reset();
        floor.reset();
        tavrin::stratum::floor_size = saved_size;
    }
    // Each call makes a new record, even for an id used before: two enemies get two records with
    // id 500. The pointer stays valid while the battle lives, since growing the vector does not
    // move the records.
    const tavrin::info::unitinf_t* record(std::int32_t id) {
        records.push_back(std::make_unique<tavrin::info::unitinf_t>(unit_row({.id = id})));
        return records.back().get();
    }
};

std::string probe_cells(const logic::area_t& cells) {
    std::string out;
    for (const logic::offset_t& c : cells) {
        // Every cell brings its own leading space, so an empty area leaves just the label, as in
        // "aim:".
        out += " (" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    }
    return out;
}

std::string probe_number(float v) {
    char text[32];
    // Five fixed decimals keep the output comparable: 0.5 prints as 0.50000. Text beyond 31
    // characters is cut to fit the buffer.
    std::snprintf(text, sizeof text, "%.5f", static_cast<double>(v));
    return text;
}

bool probe_has(const logic::area_t& cells, std::int32_t x, std::int32_t y) {
    for (const logic::offset_t& c : cells) {
        if (c.x == x && c.y == y) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> preview_probe_skills() {
    std::vector<std::string> names;
    for (const probe_skill_t& s : probe_skills) {
        names.emplace_back(s.name);
    }
    return names;
}

std::string run_preview_probe(const preview_probe_t& probe) {
    const probe_skill_t* chosen = nullptr;
    for (const probe_skill_t& s : probe_skills) {
        if (probe.skill == s.name) {
            chosen = &s;
        }
    }
    // Checked before any battle is built, so an unknown name fails without touching the floor
    // size.
    if (chosen == nullptr) {
        throw std::invalid_argument("no probe skill " + probe.skill);
    }
    probe_battle_t battle;
    battle.rig.fill_hooks();
    tavrin::battle::system_t& system = battle.rig.make();
    battle.floor = std::make_shared<tavrin::stratum::floor_t>();
    if (!battle.floor->build({}, nullptr, nullptr, ascii_floor(probe.floor))) {
        throw std::invalid_argument("the floor was not built");
    }
    const tavrin::stratum::implement_t& grid = *battle.floor->implementation();
    battle.rig.floor_size = {static_cast<std::uint32_t>(grid.width()),
                             static_cast<std::uint32_t>(grid.height()),
                             static_cast<std::uint32_t>(grid.cell_count())};
    system.floor = battle.floor;

    auto table = std::make_shared<logic::range_table_t>();
    logic::rangeinf_t& row = table->rows[logic::range_key(probe_aim_row, 1)];
    row.id = probe_aim_row;
    row.size = 1;
    row.offsets = logic::make_offsets(false);
    // Fills a 5 by 5 square without its centre, which gives 24 offsets running row by row from
    // (-2, -2) to (2, 2).
    for (std::int32_t dy = -2; dy <= 2; ++dy) {
        for (std::int32_t dx = -2; dx <= 2; ++dx) {
            if (dx != 0 || dy != 0) {
                row.offsets->lists[0].push_back({dx, dy});
            }
        }
    }
    // Both lists hold the same cells, so the row gives one shape whichever list is read.
    row.offsets->lists[1] = row.offsets->lists[0];
    system.globals->kept.range_table = table;

    const auto open = [&](std::int32_t x, std::int32_t y) {
        return logic::is_open_cell(&grid, x, y);
    };
    tavrin::horizontal_t<std::int32_t> at = probe.player;
    // The pair (-1, -1) asks for the first open cell, searched row by row from the top left. Both
    // loops also test at.x, so they stop at the first hit. If no cell is open, the pair is left as
    // it was and goes on to the check below.
    if (at.x == -1 && at.y == -1) {
        for (std::int32_t y = 0; y < grid.height() && at.x == -1; ++y) {
            for (std::int32_t x = 0; x < grid.width() && at.x == -1; ++x) {
                if (open(x, y)) {
                    at = {x, y};
                }
            }
        }
    }
    if (!open(at.x, at.y)) {
        throw std::invalid_argument("the player's cell is not open");
    }
    battle.rig.game.status_record.cached_sight_radius = probe_sight;
    {
        unit::init_record_t init;
        unit::side_t side;
        side.ally = unit::side_t::ally_player;
        unit::make_init_record(init, &system, *system.serial_counter, battle.record(10), at,
                               probe.dir, side, system.state().seeds, nullptr);
        auto player = tavrin::battle::make_player_unit(init);
        system.add_unit(player);
        // Dropped after the player is added, so that an earlier cached lookup is not used in its
        // place.
        system.player_cache.reset();
        system.register_in_party_chain(player);
        // Written again after registration, so the facing used by the preview is the requested one
        // whatever the steps before did.
        player->dir = probe.dir;
        battle.units.push_back(player);
    }
    for (const auto& cell : probe.enemies) {
        // Only openness is checked: an enemy may share a cell with the player or with another
        // enemy. They are made in the caller's order, all facing 4.
        if (!open(cell.x, cell.y)) {
            throw std::invalid_argument("an enemy's cell is not open");
        }
        unit::enemy_init_record_t init;
        unit::side_t side;
        side.foe = 1;
        unit::make_init_record(init, &system, *system.serial_counter, battle.record(500), cell, 4,
                               side, system.state().seeds, nullptr);
        auto enemy = tavrin::battle::make_enemy_unit(init);
        system.add_unit(enemy);
        enemy->set_hp(10.0, false);
        battle.units.push_back(enemy);
    }

    tavrin::info::skillinf_t skill{};
    skill.set_i32_at(0, 0x22001F80);
    skill.set_i32_at(12, probe_aim_row);
    skill.set_i32_at(16, static_cast<std::int32_t>(0x220000F0u));
    skill.set_i32_at(28, chosen->type);
    skill.set_i32_at(32, chosen->reach);
    skill.set_f32_at(52, chosen->arc);
    // The foes are its targets.
    skill.set_u8_at(84, 0x20);
    // Passed to the cell computation and also printed in the first line of the result.
    const bool bag = chosen->type == 1;

    const std::optional<tavrin::battle::preview_view_t> view =
        tavrin::battle::preview_view_of(system);
    // Null when the system gives no view; otherwise it points into `view`, which must outlive the
    // calls below.
    const tavrin::battle::preview_view_t* seen = view ? &*view : nullptr;
    std::optional<tavrin::battle::preview_cells_t> cells;
    tavrin::battle::with_unseen_units_hidden(system, skill, seen, [&] {
        // The cells leave the callback through the optional, which is dereferenced unchecked
        // further down. This relies on the wrapper running the callback before it returns. The
        // overlays and the arrow are computed outside the wrapper.
        cells = tavrin::battle::range_preview_cells(system, skill, nullptr, bag, seen);
    });
    recording_overlays_t overlays;
    const tavrin::camp::range_preview_t preview =
        tavrin::battle::build_range_preview(system, &overlays, *cells);
    const std::optional<tavrin::battle::line_arrow_t> arrow =
        tavrin::battle::line_arrow(system, skill);

    std::ostringstream out;
    // A type 1 skill with no view starts like "preview throw5 dir 4 player 3,2 bag view none";
    // with a view, the last word is its room and radius, such as 0/2.
    out << "preview " << chosen->name << " dir " << probe.dir << " player " << at.x << "," << at.y
        << (bag ? " bag" : " skill") << " view "
        << (view ? std::to_string(view->room) + "/" + std::to_string(view->radius) : "none")
        << "\n";
    out << "reach:" << probe_cells(cells->reach) << "\n";
    out << "aim:" << probe_cells(cells->aim) << "\n";
    out << "targets:" << probe_cells(cells->targets) << "\n";
    for (const overlay_request_t& request : overlays.requests) {
        out << request << "\n";
    }
    // Either source is enough: the overlays or an arrow that faces below.
    const bool below = preview.extends_below || (arrow && arrow->faces_below);
    out << "extends below: " << (below ? 1 : 0) << "\n";
    if (arrow) {
        const auto w = static_cast<std::uint32_t>(grid.width());
        const auto h = static_cast<std::uint32_t>(grid.height());
        const float sx = tavrin::stratum::world_to_grid(arrow->start.x, w, false);
        const float sy = tavrin::stratum::world_to_grid(arrow->start.z, h, true);
        const float ex = tavrin::stratum::world_to_grid(arrow->end.x, w, false);
        const float ey = tavrin::stratum::world_to_grid(arrow->end.z, h, true);
        // Measured from the player's cell, not from the arrow's start. The length is the larger of
        // the two distances, so a diagonal counts in steps: from (2, 2) to (5, 5) it is 3, not
        // 4.24.
        const float dx = ex - static_cast<float>(at.x);
        const float dy = ey - static_cast<float>(at.y);
        const float length = std::max(std::abs(dx), std::abs(dy));
        // The colour is a fixed part of the text and is not read from the arrow.
        out << "arrow from (" << probe_number(arrow->start.x) << ", "
            << probe_number(arrow->start.y) << ", " << probe_number(arrow->start.z) << ") to ("
            << probe_number(arrow->end.x) << ", " << probe_number(arrow->end.y) << ", "
            << probe_number(arrow->end.z) << ") arc " << probe_number(arrow->arc)
            << " colour FFFF0000\n";
        out << "arrow cells from (" << probe_number(sx) << ", " << probe_number(sy) << ") to ("
            << probe_number(ex) << ", " << probe_number(ey) << ") length " << probe_number(length)
            << "\n";
    } else {
        out << "arrow none\n";
    }
    for (std::size_t ry = 0; ry < probe.floor.size(); ++ry) {
        std::string drawn = probe.floor[ry];
        for (std::size_t rx = 0; rx < drawn.size(); ++rx) {
            const auto x = static_cast<std::int32_t>(rx);
            const auto y = static_cast<std::int32_t>(ry);
            // The order of the tests decides which letter wins where areas overlap: player,
            // targets, aim, reach, then enemy. An enemy standing on a target cell therefore shows
            // as T, and E appears only outside all three areas. Other cells keep their floor
            // character.
            if (x == at.x && y == at.y) {
                drawn[rx] = 'P';
            } else if (probe_has(cells->targets, x, y)) {
                drawn[rx] = 'T';
            } else if (probe_has(cells->aim, x, y)) {
                drawn[rx] = 'A';
            } else if (probe_has(cells->reach, x, y)) {
                drawn[rx] = 'r';
            } else {
                for (const auto& e : probe.enemies) {
                    if (e.x == x && e.y == y) {
                        drawn[rx] = 'E';
                    }
                }
            }
        }
        out << drawn << "\n";
    }
    return out.str();
}

}  // namespace battle_kit
