// The trap placements over the floor's rooms: shares of the room cells
// (kind 63), the parameter record's candidates (kind 66) and the act's area
// (kind 90).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/traps_zones/trap_placing.h"
#include "battle/rules/logic/action/traps_zones/trap_zone_actions.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/implement.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/params.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_numeric.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t room_passable_kind = 12;
constexpr std::uint8_t room_no_hidden_traps = 0x01;
constexpr std::size_t room_rule_byte = 192;
// Cleared from the row id before the parameter lookup, so that 0x00800123 and 0x00000123 find the
// same record.
constexpr std::uint32_t room_para_flag = 0x00800000u;
constexpr double room_default_ratio = 0.25;

// A count read from data reals: truncated (NaN 0) and kept in [0,
// INT32_MAX].
std::int32_t room_count_of(double value) {
    // Truncating to 64 bits before clamping lets 3000000000 become INT32_MAX instead of
    // overflowing the 32-bit cast; -2.5 becomes -2 and then 0.
    const std::int64_t wide = tdl::truncate_to<std::int64_t>(value);
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(wide, 0, std::numeric_limits<std::int32_t>::max()));
}

// The stored rules generator: copied, then advanced by one step.
Xorshift::xorshift_t<64> room_stream_copy(state_t& system) {
    // Bound by reference, so the step below moves the generator in the state. The caller may draw
    // any number of times from the copy, while the stored one moves by exactly one step per call.
    Xorshift::xorshift_t<64>& stored = system.state().rules_generator != nullptr
                                           ? *system.state().rules_generator
                                           : system.state().trap_generator;
    const Xorshift::xorshift_t<64> copy = stored;
    stored.step();
    return copy;
}

// Places up to `count` traps, each on the last cell of `cells`, which is
// then removed.
void room_place_from_back(state_t& system, const info::unitinf_t* record,
                          std::vector<std::int32_t>& cells, std::int32_t count, bool reveal,
                          const std::shared_ptr<void>& handle) {
    const stratum::implement_t* grid = floor_grid(system);
    const std::int32_t width = grid != nullptr ? grid->width() : 0;
    const std::int32_t height = grid != nullptr ? grid->height() : 0;
    // Stops at the count or when the cells run out. The caller's list shrinks, so a second call
    // goes on with what is left: with 10 cells, counts of 3 and 9 place 3 and then 7.
    for (std::int32_t placed = 0; placed < count && !cells.empty(); ++placed) {
        place_trap(system, record, trap_cell_of(cells.back(), width, height), reveal, handle, true);
        cells.pop_back();
    }
}

}  // namespace

// ---- add_trap_b_t

add_trap_b_t::~add_trap_b_t() = default;

// Gathers the open cells of all rooms in shuffled order, so that taking them from the back is a
// random choice. The caller's stream is advanced by the shuffle. Without a grid the result is
// empty and nothing is drawn.
room_cells_t add_trap_b_t::room_floor_cells(Xorshift::xorshift_t<64>& stream, bool avoid) const {
    room_cells_t out;
    const stratum::implement_t* grid = system != nullptr ? floor_grid(*system) : nullptr;
    if (grid == nullptr) {
        return out;
    }
    // Without a player the origin keeps the lowest 32-bit value, which matches no ordinary cell,
    // so the player test below then excludes nothing.
    horizontal_t<std::int32_t> origin{static_cast<std::int32_t>(0x80000000u),
                                      static_cast<std::int32_t>(0x80000000u)};
    if (const std::shared_ptr<unit::player_unit_t> player = system->get_player()) {
        origin = {player->footprint.x0, player->footprint.y0};
    }
    for (std::int32_t room = 0; room < grid->room_count(); ++room) {
        const h_rect_t<std::int32_t> rect = grid->room_rect(room);
        for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
            for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
                if (!is_open_cell(grid, x, y)) {
                    continue;
                }
                // Counted before the avoid test, so total also includes the player's cell and
                // occupied ones, and can be larger than the cell list.
                ++out.total;
                if (avoid && ((x == origin.x && y == origin.y) ||
                              (system->lowers != nullptr &&
                               system->lowers->any_in_rect({x, y, x + 1, y + 1})))) {
                    continue;
                }
                out.cells.push_back(cell_index_of(grid, x, y));
            }
        }
    }
    shuffle_with_stream(stream, out.cells);
    return out;
}

// ---- add_trap_fr_t

add_trap_fr_t::~add_trap_fr_t() = default;

bool add_trap_fr_t::global_before_compute(target_list_t&) {
    // 1.
    const auto* npc = user != nullptr ? dynamic_cast<unit::npc_unit_t*>(user->unit) : nullptr;
    const info::unitinf_t* record = info::find_unitinf(row->i32_at(32));
    // These checks come before the stream copy, so a call that cannot place anything leaves the
    // stored generator unmoved.
    if (npc == nullptr || record == nullptr || system == nullptr) {
        return true;
    }
    // 2, 3.
    Xorshift::xorshift_t<64> stream = room_stream_copy(*system);
    // A record of kind 12 turns avoidance off, so its traps may land on the player's cell or on
    // cells that already hold a floor object.
    room_cells_t room = room_floor_cells(stream, record->kind() != room_passable_kind);
    // 4.
    float as_recorded = row->f32_at(56);
    const float revealed = row->f32_at(52);
    // The rule bit clears only the share placed with reveal false; the other share keeps its size
    // and is not raised to make up for it.
    if (system->difficulty != nullptr &&
        (system->difficulty->u8_at(room_rule_byte) & room_no_hidden_traps) != 0) {
        as_recorded = 0.0f;
    }
    // 5. The shares in single precision, rounded half to even.
    const float total = static_cast<float>(room.total);
    // The share is of all open cells, not just the usable ones: 10 cells at 0.25 give 2.5 and so
    // 2, while 14 give 3.5 and so 4.
    const std::int32_t count_a = room_count_of(std::nearbyint(total * as_recorded));
    const std::int32_t count_b = room_count_of(std::nearbyint(total * revealed));
    present_trap_batch(
        *this,
        [&](const std::shared_ptr<void>& handle) {
            // Both calls eat from the same list, so no entry is used twice. When cells are short,
            // the unrevealed traps are served first and the revealed ones get the rest.
            room_place_from_back(*system, record, room.cells, count_a, false, handle);
            room_place_from_back(*system, record, room.cells, count_b, true, handle);
        },
        row->i32_at(36));
    // 6.
    return true;
}

// ---- add_trap_ex_t

add_trap_ex_t::~add_trap_ex_t() = default;

// Unlike the other placements here, this one answers true only after presenting a batch with at
// least one cell; every early exit answers false.
bool add_trap_ex_t::global_before_compute(target_list_t&) {
    // 1. Mended: the rule reads the user's decision state, which only
    // computer-controlled units have; any other user answers false and
    // changes nothing.
    if (user == nullptr || user->unit == nullptr || system == nullptr ||
        (user->unit->side.ally & unit::side_t::ally_player) != 0) {
        return false;
    }
    auto* npc = dynamic_cast<unit::npc_unit_t*>(user->unit);
    ai_t* ai = npc != nullptr ? ai_of(*npc) : nullptr;
    if (ai == nullptr) {
        return false;
    }
    // 2. The counter is raised whether or not a list is found.
    const tdl::node_t& para = info::find_para(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(row->id()) & ~room_para_flag));
    // The list is chosen with the counter as it stood before this use, so the raise on the next
    // line first counts for the following use.
    const info::unit_candidates_t candidates = info::drop_candidates(para, ai->trap_count);
    // The sum is done unsigned because signed overflow would be undefined; past INT32_MAX the
    // counter wraps to the negative range.
    ai->trap_count = static_cast<std::int32_t>(static_cast<std::uint32_t>(ai->trap_count) + 1u);
    if (candidates.entries.empty()) {
        return false;
    }
    // 3.
    Xorshift::xorshift_t<64> first = room_stream_copy(*system);
    // Copied before the shuffle draws from the first stream, so the record picks start from the
    // same state however many cells the rooms have.
    Xorshift::xorshift_t<64> second = first;
    // 4.
    const double ratio = info::para_number(para, "area-ratio", room_default_ratio);
    // 5.
    room_cells_t room = room_floor_cells(first, true);
    // The share here is of the usable cells, after avoidance: 30 cells at the default 0.25 give
    // 7.5, which rounds to 8.
    const std::int32_t n =
        room_count_of(std::nearbyint(static_cast<double>(room.cells.size()) * ratio));
    // A ratio above 1.0 can ask for more than there are, such as 60 of 40. Resizing then would
    // append cells of index 0, so the list is left whole instead.
    if (static_cast<std::size_t>(n) <= room.cells.size()) {
        room.cells.resize(static_cast<std::size_t>(n));
    }
    // 6.
    if (room.cells.empty()) {
        return false;
    }
    const stratum::implement_t* grid = floor_grid(*system);
    const std::int32_t width = grid != nullptr ? grid->width() : 0;
    const std::int32_t height = grid != nullptr ? grid->height() : 0;
    present_trap_batch(
        *this,
        [&](const std::shared_ptr<void>& handle) {
            // Each cell gets its own pick from the candidates, so one batch can mix several trap
            // records.
            while (!room.cells.empty()) {
                place_trap(*system, pick_trap_record(second, candidates),
                           trap_cell_of(room.cells.back(), width, height), false, handle, true);
                room.cells.pop_back();
            }
        },
        0);
    return true;
}

// ---- add_trap_eff_t

add_trap_eff_t::~add_trap_eff_t() = default;

// Places one fixed record on each cell of the act's area, in the area's own order and without any
// random draw.
bool add_trap_eff_t::global_before_compute(target_list_t&) {
    // 1.
    const info::unitinf_t* record = info::find_unitinf(row->i32_at(32));
    if (record == nullptr || system == nullptr || act == nullptr) {
        return true;
    }
    // 2.
    h_rect_t<std::int32_t> room{0, 0, 0, 0};
    // The rectangle stays empty when there is no user or the user stands outside every room; no
    // cell is then inside, and all traps are placed with reveal false.
    if (user != nullptr && user->unit != nullptr) {
        const stratum::implement_t* grid = floor_grid(*system);
        const std::int32_t index =
            room_of_cell(grid, user->unit->footprint.x0, user->unit->footprint.y0);
        if (index >= 0) {
            room = grid->room_rect(index);
        }
    }
    // 3.
    present_trap_batch(
        *this,
        [&](const std::shared_ptr<void>& handle) {
            for (const auto& [x, y] : act->area_cells) {
                // Being in the user's room decides only the reveal argument, not whether a trap is
                // placed. The far edges are exclusive: in a room spanning 5 to 10, x = 9 is inside
                // and x = 10 is not.
                const bool inside = x >= room.x0 && x < room.x1 && y >= room.y0 && y < room.y1;
                place_trap(*system, record, {x, y}, inside, handle, true);
            }
        },
        row->i32_at(36));
    // 4.
    return true;
}

}  // namespace tavrin::battle::logic
