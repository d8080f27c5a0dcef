#pragma once

// The battle's floor-object list: entries {cell index, floor object} kept
// sorted by cell index, so that the objects of a cell form one range in
// the order they were added. Objects move by changing their x and y; the
// list re-keys and re-sorts its entries on the first query after a change
// was announced (touch).
//
// A cell's index is y x W + x when x < W and y < H compared unsigned (so
// negative coordinates are off the floor), else -1; W and H are the floor's
// size handed to the list. Every cell off the floor has the index -1, so a
// query of any cell off the floor finds every object standing off it.
//
// Rectangles have exclusive ends and are walked row by row (y from y0 to
// y1 - 1, x from x0 to x1 - 1); one with y0 >= y1 or x0 >= x1 has no cells.
// Queries that gather several cells hand each object out once, ordered by
// serial.
//
// User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "tlib/floor_cells.h"

namespace tavrin::battle::unit {
class lower_t;
}

namespace tavrin::battle {

using lower_ptr = std::shared_ptr<unit::lower_t>;
using lower_test_t = std::function<bool(unit::lower_t&)>;

class lower_list_t {
public:
    struct entry_t {
        std::int32_t cell = -1;
        lower_ptr object;
    };

    // `floor` is the floor's size as the battle keeps it; it must outlive
    // the list and may change (queries read it each time).
    explicit lower_list_t(const stratum::floor_size_t& floor) : floor_(&floor) {}

    // Appends {the object's cell, object} and touches the list; true. A null
    // object adds nothing (false).
    bool add(lower_ptr object);
    // Announces a change: the counter advances, from 0xFFFFFFFF to 1, never
    // to 0.
    void touch();
    // When the counter moved since the last refresh: every entry re-keyed
    // with its object's cell, the entries sorted by cell (the order of one
    // cell kept), the counter noted.
    void refresh();
    // Removes every entry of the object with `serial`; how many went.
    std::size_t erase_by_serial(std::uint32_t serial);
    // Whether an entry holds the object with `serial`.
    bool holds_serial(std::uint32_t serial) const;
    // Erases, the others keeping their order, the entries without an object
    // and those whose object's current record id is `record_id`; answers the
    // latter's serials in list order. The list is touched only when some
    // serial was collected (erasing empty entries alone is no change).
    std::vector<std::uint32_t> erase_record(std::int32_t record_id);
    // The same for the objects `test` accepts. The list is refreshed first
    // and the test asked about every object, in list order, before anything
    // is erased, so it may query the list as it stands.
    std::vector<std::uint32_t> erase_where(const lower_test_t& test);

    // The objects on the rectangle's cells. One cell: its objects in list
    // order. Larger: those collect_in_rect gathers, each once, by serial.
    std::vector<lower_ptr> objects_in_rect(const h_rect_t<std::int32_t>& rect);
    // objects_in_rect without those the test refuses.
    std::vector<lower_ptr> objects_in_rect_where(const h_rect_t<std::int32_t>& rect,
                                                 const lower_test_t& test);
    // One cell: any_at_cell of its index. Larger: the test on each object of
    // objects_in_rect in its order until it answers true. Whether it did.
    bool find_in_area(const h_rect_t<std::int32_t>& rect, const lower_test_t& test);
    // Exactly one cell: any_at_cell. Otherwise the test on each object on
    // the listed cells, once each, by serial, until it answers true. The
    // callers rely on what the test does.
    void any_in_cells(const std::vector<std::int32_t>& cells, const lower_test_t& test);

    // Whether some object stands on a cell of the rectangle.
    bool any_in_rect(const h_rect_t<std::int32_t>& rect);
    // True at the first object of the cell, in list order, that the test
    // passes.
    bool any_at_cell(std::int32_t cell, const lower_test_t& test);
    // The same over every cell of the rectangle in walking order.
    bool any_in_rect_if(const h_rect_t<std::int32_t>& rect, const lower_test_t& test);
    // Appends the objects of each cell (walking order, list order within a
    // cell); a rectangle reaching off the floor appends the objects off it
    // once per cell off it. `out` is not cleared.
    void collect_in_rect(const h_rect_t<std::int32_t>& rect, std::vector<lower_ptr>& out);
    // Appends the objects of each given cell index, in the given order.
    void collect_at_cells(const std::vector<std::int32_t>& cells, std::vector<lower_ptr>& out);

    // The cell index of {x, y} on the list's floor.
    std::int32_t cell_index(std::int32_t x, std::int32_t y) const;

    const std::vector<entry_t>& entries() const { return entries_; }
    std::uint32_t change_counter() const { return counter_; }
    // Sets the counter (and what the last refresh noted) as a long battle
    // would leave them. For tests.
    void set_change_counter_for_testing(std::uint32_t value) { counter_ = noted_ = value; }

private:
    struct range_t {
        const entry_t* first;
        const entry_t* last;
    };
    // The entries keyed `cell` (the list must be refreshed).
    range_t cell_range(std::int32_t cell) const;
    // Calls `visit` with the range of each cell of the rectangle in walking
    // order until it answers true; whether it did.
    bool walk_rect(const h_rect_t<std::int32_t>& rect,
                   const std::function<bool(range_t)>& visit) const;

    const stratum::floor_size_t* floor_;
    std::vector<entry_t> entries_;
    std::uint32_t counter_ = 0;
    std::uint32_t noted_ = 0;
};

// Removes from `list` every entry whose object has `serial`; how many went.
std::size_t erase_by_serial(std::vector<lower_list_t::entry_t>& list, std::uint32_t serial);

}  // namespace tavrin::battle
