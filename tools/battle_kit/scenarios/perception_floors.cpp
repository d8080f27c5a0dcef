/*
 * Builds small battles on ASCII floors, runs the perception passes from a chosen unit and turns
 * the result into text. The floor table is made once and searched by name; a battle made from one
 * of its entries owns the floor, the unit records and the units for as long as it lives. Units are
 * addressed by serials worked out from their place in the floor's list, so callers can name a unit
 * without holding a pointer to it. The battle works against the global floor size, which it saves
 * on construction and puts back on destruction, so battles whose lifetimes overlap must end in the
 * reverse order of their making.
 */
#include "tools/battle_kit/scenarios/perception_floors.h"

#include <sstream>
#include <stdexcept>
#include <utility>

#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/perception_passes.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/npc_test_units.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace battle_kit {

namespace {

namespace unit = tavrin::battle::unit;
namespace logic = tavrin::battle::logic;

// clang-format off
const std::vector<std::string> perception_two_rooms = {
    "##############",
    "#1111....2222#",
    "#1111####2222#",
    "#1111####2222#",
    "##############",
};
// clang-format on

std::vector<perception_floor_t> make_perception_floors() {
    std::vector<perception_floor_t> floors;
    // Room 0 at x 1..4, room 1 at x 9..12 (y 1..3), the corridor (5..8, 1).
    // The viewer stands in the corridor; a companion beside it hides with a
    // kind-91 value of 0.375 (exact in a float); enemies in both rooms: a
    // plain one, one never revealed (kind 85), one of the quiet group and
    // one hiding by its own ability.
    floors.push_back({.name = "two_room",
                      .rows = perception_two_rooms,
                      .units = {{.kind = 'p', .x = 6, .y = 1},
                                {.kind = 'e', .x = 2, .y = 2, .record_kind = 1},
                                {.kind = 'v', .x = 7, .y = 1, .stealth = 0.375f},
                                {.kind = 'e', .x = 10, .y = 2, .unrevealed = true},
                                {.kind = 'e', .x = 11, .y = 1, .group = 0x24000019},
                                {.kind = 'e', .x = 3, .y = 1, .stealth = 0.5f, .hiding = true}}});
    return floors;
}

}  // namespace

const std::vector<perception_floor_t>& perception_floors() {
    // Built on the first call and kept until the program ends, so the pointers that
    // find_perception_floor hands out stay valid.
    static const std::vector<perception_floor_t> floors = make_perception_floors();
    return floors;
}

const perception_floor_t* find_perception_floor(const std::string& name) {
    for (const perception_floor_t& floor : perception_floors()) {
        if (floor.name == name) {
            return &floor;
        }
    }
    return nullptr;
}

std::uint32_t perception_serial(std::size_t index) {
    // Index 0 gives 0x20000001; the companion of "two_room", at index 2, gets 0x20000003, which
    // describe_perception prints as 536870915.
    return 0x20000001u + static_cast<std::uint32_t>(index);
}

// The initialiser copies the global floor size before the body builds anything, because that copy
// is what the destructor restores.
perception_battle_t::perception_battle_t(const perception_floor_t& floor)
    : saved_size_(tavrin::stratum::floor_size) {
    rig.fill_hooks();
    system_ = &rig.make();
    floor_ = std::make_shared<tavrin::stratum::floor_t>();
    if (!floor_->build({}, nullptr, nullptr, ascii_floor(floor.rows))) {
        throw std::runtime_error("perception floor " + floor.name + ": the floor was not built");
    }
    const tavrin::stratum::implement_t& grid = *floor_->implementation();
    // The sizes come from the built grid, not from the text rows, so the rig and the floor agree.
    rig.floor_size = {static_cast<std::uint32_t>(grid.width()),
                      static_cast<std::uint32_t>(grid.height()),
                      static_cast<std::uint32_t>(grid.cell_count())};
    system_->floor = floor_;

    for (std::size_t i = 0; i < floor.units.size(); ++i) {
        const perception_unit_t& u = floor.units[i];
        // Each record has its own allocation, so the address given to the unit below stays good
        // when the vector grows. Ids run from 900 in list order and do not repeat within a floor.
        records_.push_back(std::make_unique<tavrin::info::unitinf_t>(
            unit_row({.id = 900 + static_cast<std::int32_t>(i),
                      .kind = u.record_kind,
                      .bases = {20, 1, 1, 1}})));
        unit::init_record_t init;
        init.system = system_;
        // Set by hand instead of being drawn from a running counter; this is what makes
        // perception_serial(i) name unit i.
        init.serial = perception_serial(i);
        init.record = records_.back().get();
        init.x = u.x;
        init.y = u.y;
        std::shared_ptr<unit::unit_t> made;
        // Letters other than 'p' and 'v' fall through to the enemy branch. The typed pointers
        // there are needed because stealthy and grant_group are reached through the test types,
        // not through the base pointer.
        if (u.kind == 'p') {
            init.side.ally = unit::side_t::ally_player;
            made = std::make_shared<test_unit_t>(init);
        } else if (u.kind == 'v') {
            init.side.ally = unit::side_t::ally_valet;
            auto valet = std::make_shared<test_valet_t>(init);
            valet->stealthy = u.stealth > 0.0f;
            made = valet;
        } else {
            init.side.foe = 1;
            auto enemy = std::make_shared<test_enemy_t>(init);
            enemy->stealthy = u.stealth > 0.0f;
            if (u.group != 0) {
                enemy->grant_group(u.group);
            }
            made = enemy;
        }
        // Stealth has two halves: the flag set in the branches above and this row carrying the
        // value. A companion with 0.375 gets both; at 0 neither is given.
        if (u.stealth > 0.0f) {
            rows_.give(*made, {{.kind = 91, .r1 = u.stealth}});
        }
        if (u.unrevealed) {
            rows_.give(*made, {{.kind = 85}});
        }
        if (u.hiding) {
            // The flag lives in the unit's AI state, so this option is meant for units that have
            // one.
            logic::ai_of(*made)->hiding = true;
        }
        // Rows and flags are already in place when the system receives the unit. The move on the
        // next line empties `made`, so it has to come last.
        system_->add_unit(made);
        units_.push_back(std::move(made));
    }
}

// The units were made with a pointer to the system, so they are let go before the rig's shared
// state is reset. The floor follows, and the global size is restored last, once nothing here uses
// this floor.
perception_battle_t::~perception_battle_t() {
    units_.clear();
    rig.shared().reset();
    floor_.reset();
    tavrin::stratum::floor_size = saved_size_;
}

std::shared_ptr<unit::unit_t> perception_battle_t::unit(std::uint32_t serial) const {
    for (const auto& u : units_) {
        if (u->serial == serial) {
            return u;
        }
    }
    return nullptr;
}

void perception_battle_t::move(std::uint32_t serial, std::int32_t x, std::int32_t y) {
    if (const auto u = unit(serial)) {
        // The footprint's far edge is exclusive: a unit of size 1 moved to (3, 2) gets {3, 2, 4,
        // 3}. Only the footprint changes, and the target cell is not checked against the floor. An
        // unknown serial does nothing.
        u->footprint = {x, y, x + u->size, y + u->size};
    }
}

std::int32_t perception_battle_t::room_of(std::uint32_t serial) const {
    const auto u = unit(serial);
    // Only the footprint's first corner decides the room, also for a unit larger than one cell.
    return u != nullptr
               ? logic::room_of_cell(floor_->implementation(), u->footprint.x0, u->footprint.y0)
               : -1;
}

logic::scoped_t perception_battle_t::room_pass(std::uint32_t viewer, std::set<std::int32_t> known) {
    logic::scoped_t report;
    if (const auto u = unit(viewer)) {
        // The pass fills the report by reference. A viewer in no room still runs the pass, with -1
        // as its room.
        logic::perceive_all_in_room(report, *system_, *u, u->sight().radius, std::move(known),
                                    room_of(viewer));
    }
    return report;
}

logic::scoped_t perception_battle_t::sight_pass(std::uint32_t viewer) {
    logic::scoped_t report;
    if (const auto u = unit(viewer)) {
        logic::perceive_all_in_sight(report, *system_, *u, u->sight().radius);
    }
    return report;
}

std::string describe_perception(const logic::scoped_t& report,
                                const tavrin::battle::system_t& system) {
    std::ostringstream out;
    // The lock keeps the node alive during the count. If it is already gone the pointer is null,
    // and the null test in the loop keeps empty entries from counting as matches.
    const std::shared_ptr<void> node = system.exclamation_node.lock();
    std::size_t exclamations = 0;
    for (const auto& entry : report.revealed) {
        if (node != nullptr && entry == node) {
            ++exclamations;
        }
    }
    out << "revealed " << report.revealed.size() << " exclamations " << exclamations << "\n";
    out << "hidden";
    for (const auto& [token, level, serial] : report.hidden) {
        // Serials are stored signed; the cast keeps those from 0x80000000 upwards from printing as
        // negative numbers.
        out << " " << static_cast<std::uint32_t>(serial) << ":" << level;
    }
    out << "\nvisible";
    for (const std::int32_t serial : report.visible_serials) {
        out << " " << static_cast<std::uint32_t>(serial);
    }
    out << "\nout_of_sight";
    // This set and the next belong to the battle, not to the report, so they show its state at the
    // time of this call. Describe a report before running another pass.
    for (const std::int32_t serial : system.out_of_sight) {
        out << " " << static_cast<std::uint32_t>(serial);
    }
    out << "\nreappeared";
    for (const std::int32_t serial : system.reappeared) {
        out << " " << static_cast<std::uint32_t>(serial);
    }
    out << "\n";
    return out.str();
}

}  // namespace battle_kit
