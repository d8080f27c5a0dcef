/*
 * Decides whether a square footprint may stand with its top-left corner at a cell. can_occupy
 * first requires open floor under the whole footprint, then looks for units or objects in the way
 * as the mode asks, and last applies the optional gate. can_occupy_query gives it the form that
 * the free-cell searches call, and stand_test_of binds it to one unit's record. Units and objects
 * are read from the battle at each call, so an answer holds only until something moves.
 */
#include "battle/rules/shared/occupancy.h"

#include <cstdlib>
#include <memory>

#include "battle/rules/shared/free_cells.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "field/floor/rogue_map.h"
#include "tlib/info_tables.h"

namespace tavrin::battle::logic {

namespace {

using rect_t = h_rect_t<std::int32_t>;

// The ends are exclusive, so footprints that merely share an edge do not overlap: {0, 0, 1, 1} and
// {1, 0, 2, 1} fail at 1 < 1.
bool overlaps(const rect_t& a, const rect_t& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// A unit without a record counts as unflagged: it blocks in the occupy_units mode and is ignored
// in modes 3 to 12.
bool is_flagged(const unit::unit_t& u) {
    return u.record != nullptr && u.record->is_special_class();
}

// The room of a cell, -1 for none (off the floor included).
std::int32_t room_at(const stratum::implement_t& floor, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= floor.width() || y >= floor.height()) {
        return -1;
    }
    return floor.room_index_of(y * floor.width() + x);
}

bool gate_passes(const stratum::implement_t* floor, horizontal_t<std::int32_t> cell) {
    if (floor == nullptr) {
        return false;
    }
    const std::int32_t room = room_at(*floor, cell.x, cell.y);
    // A cell without a room passes only if none of its eight neighbours belongs to a room.
    // Neighbours off the floor read as -1 and so do not count against it.
    if (room < 0) {
        for (std::int32_t dy = -1; dy <= 1; ++dy) {
            for (std::int32_t dx = -1; dx <= 1; ++dx) {
                if ((dx != 0 || dy != 0) && room_at(*floor, cell.x + dx, cell.y + dy) >= 0) {
                    return false;
                }
            }
        }
        return true;
    }
    const std::int32_t width = floor->width();
    for (const std::int32_t doorway : floor->room_doorways(room)) {
        // Doorways are cell indices: at width 10, doorway 23 is (3, 2). It rules out itself and
        // (4, 2), one step away, but not the diagonal (4, 3), at distance 2.
        const std::int32_t dx = doorway % width - cell.x;
        const std::int32_t dy = doorway / width - cell.y;
        if (std::abs(dx) + std::abs(dy) <= 1) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool footprint_open(const stratum::implement_t* floor, const rect_t& rect) {
    // A rectangle with no cells passes without the floor being looked at, even a null one.
    for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
        for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
            if (floor == nullptr || x < 0 || y < 0 || x >= floor->width() || y >= floor->height()) {
                return false;
            }
            const auto& cells = floor->layout_map().cells;
            const std::size_t index =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(floor->width()) +
                static_cast<std::size_t>(x);
            // The cell list is checked by its real size, as it may hold fewer than width x height
            // cells.
            if (index >= cells.size() || cells[index].floor() == 0) {
                return false;
            }
        }
    }
    return true;
}

bool can_occupy(state_t& battle, horizontal_t<std::int32_t> cell, std::int32_t mover_id,
                std::int32_t size, std::int32_t mode, bool gate,
                const std::function<bool(unit::lower_t&)>* objects) {
    const stratum::implement_t* floor =
        battle.floor != nullptr ? battle.floor->implementation() : nullptr;
    const rect_t rect{cell.x, cell.y, cell.x + size, cell.y + size};
    if (!footprint_open(floor, rect)) {
        return false;
    }
    // Here every overlapping unit blocks, except a flagged one when the mover's record has bit
    // 0x80. Modes outside both branches get the floor and gate tests alone.
    if (mode == occupy_units) {
        // The mover's record is looked up at the first flagged unit only.
        bool looked_up = false;
        bool passes_flagged = false;
        for (const auto& [serial, u] : battle.units) {
            if (u == nullptr || !overlaps(u->area(), rect)) {
                continue;
            }
            if (is_flagged(*u)) {
                if (!looked_up) {
                    looked_up = true;
                    const info::unitinf_t* mover = info::find_unitinf(mover_id);
                    // An unknown mover id leaves this false, so flagged units block it like the
                    // others.
                    passes_flagged = mover != nullptr && (mover->flags_f() & 0x80) != 0;
                }
                if (passes_flagged) {
                    continue;
                }
            }
            return false;
        }
    } else if (mode >= 3 && mode <= 12) {
        if (battle.lowers != nullptr) {
            // A filter pointer may lead to an empty function, which would throw when called, so
            // that case also falls back to counting any object.
            const bool object_there = objects != nullptr && *objects
                                          ? battle.lowers->any_in_rect_if(rect, *objects)
                                          : battle.lowers->any_in_rect(rect);
            if (object_there) {
                return false;
            }
        }
        // Unflagged units do not block in these modes.
        for (const auto& [serial, u] : battle.units) {
            if (u != nullptr && is_flagged(*u) && overlaps(u->area(), rect)) {
                return false;
            }
        }
    }
    // The gate looks at the top-left cell alone, whatever the size of the footprint.
    if (gate && !gate_passes(floor, cell)) {
        return false;
    }
    return true;
}

// The query's kind is used as the mode, and no object filter is passed. Without a battle every
// cell fails, so a search ends as not found.
bool can_occupy_query(horizontal_t<std::int32_t> cell, const placement_query_t& query) {
    return query.battle != nullptr &&
           can_occupy(*query.battle, cell, query.unit_id, query.size, query.kind, query.gate != 0);
}

unit::stand_test_t stand_test_of(state_t& battle, const unit::unit_t& unit) {
    const info::unitinf_t* record = unit.record;
    if (record == nullptr) {
        return [](horizontal_t<std::int32_t>) { return false; };
    }
    // The id, size and kind are copied, so the test does not need the unit afterwards, but the
    // battle is held by reference and must outlive it.
    return [&battle, id = record->id(), size = record->footprint(),
            kind = record->kind()](horizontal_t<std::int32_t> cell) {
        return can_occupy(battle, cell, id, size, kind, false);
    };
}

}  // namespace tavrin::battle::logic
