// The floor-object list: upkeep and queries by cell and rectangle.

#include "battle/rules/unit/lower_list.h"

#include <algorithm>
#include <set>
#include <utility>

#include "battle/rules/unit/lower.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// Compares the cell alone, so entries of one cell count as equal. The stable sort and the binary
// search both rely on this same order, in which the off-floor key -1 comes before cell 0.
bool by_cell(const lower_list_t::entry_t& a, const lower_list_t::entry_t& b) {
    return a.cell < b.cell;
}

// Each object once, ordered by serial: reruns and restores hand the objects
// out in the same order (addresses would differ).
void order_by_serial(std::vector<lower_ptr>& objects) {
    // Duplicates are told apart by address and the first occurrence stays. They arise when a
    // rectangle covers several off-floor cells, since each of those yields the whole -1 group
    // again.
    std::set<const unit::lower_t*> seen;
    std::erase_if(objects,
                  [&seen](const lower_ptr& object) { return !seen.insert(object.get()).second; });
    std::stable_sort(objects.begin(), objects.end(),
                     [](const lower_ptr& a, const lower_ptr& b) { return a->serial < b->serial; });
}

// The subtraction is done in 64 bits because the width of an extreme rectangle, such as one from
// -2147483648 to 2147483647, does not fit in 32.
bool is_one_cell(const h_rect_t<std::int32_t>& rect) {
    return static_cast<std::int64_t>(rect.x1) - rect.x0 == 1 &&
           static_cast<std::int64_t>(rect.y1) - rect.y0 == 1;
}

}  // namespace

std::size_t erase_by_serial(std::vector<lower_list_t::entry_t>& list, std::uint32_t serial) {
    // remove_if keeps the remaining entries in their relative order, so a list sorted by cell
    // stays sorted and lookups still work without a touch(). Null entries are kept.
    const auto removed = std::remove_if(list.begin(), list.end(), [serial](const auto& entry) {
        return entry.object != nullptr && entry.object->serial == serial;
    });
    const auto count = static_cast<std::size_t>(list.end() - removed);
    list.erase(removed, list.end());
    return count;
}

std::int32_t lower_list_t::cell_index(std::int32_t x, std::int32_t y) const {
    // The cast turns a negative coordinate into a huge number, so one comparison per axis rejects
    // both sides. On a floor 40 wide and 30 high, (3, 2) gives 2 * 40 + 3 = 83, while (-1, 0)
    // gives -1.
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    if (ux >= floor_->width || uy >= floor_->height) {
        return -1;
    }
    return static_cast<std::int32_t>(uy * floor_->width + ux);
}

bool lower_list_t::add(lower_ptr object) {
    if (object == nullptr) {
        return false;
    }
    // The cell is worked out before the pointer is moved into the entry. The entry goes to the
    // end, out of cell order, and touch() makes the next refresh sort it in.
    const std::int32_t cell = cell_index(object->x, object->y);
    entries_.push_back({cell, std::move(object)});
    touch();
    return true;
}

// Marks the list as changed. Code that alters `x` or `y` of a listed object must call this too, or
// the object stays filed under its old cell. On wrapping, the counter skips 0.
void lower_list_t::touch() {
    ++counter_;
    if (counter_ == 0) {
        counter_ = 1;
    }
}

// Restores what cell_range needs: current cell keys in ascending order. It costs nothing while the
// counter equals the value noted at the last sort.
void lower_list_t::refresh() {
    if (counter_ == noted_) {
        return;
    }
    for (entry_t& entry : entries_) {
        entry.cell = entry.object != nullptr ? cell_index(entry.object->x, entry.object->y) : -1;
    }
    // A stable sort keeps objects that share a cell in their previous list order, so repeated
    // refreshes do not shuffle a pile.
    std::stable_sort(entries_.begin(), entries_.end(), by_cell);
    noted_ = counter_;
}

// Scans the list without using cell keys, so it needs no refresh and can stay const.
bool lower_list_t::holds_serial(std::uint32_t serial) const {
    for (const entry_t& entry : entries_) {
        if (entry.object != nullptr && entry.object->serial == serial) {
            return true;
        }
    }
    return false;
}

std::size_t lower_list_t::erase_by_serial(std::uint32_t serial) {
    return battle::erase_by_serial(entries_, serial);
}

std::vector<std::uint32_t> lower_list_t::erase_record(std::int32_t record_id) {
    std::vector<std::uint32_t> serials;
    // The serials come out in the list's present order, as no refresh runs first. Null entries are
    // dropped on the way but are not reported and do not by themselves move the counter.
    std::erase_if(entries_, [&serials, record_id](const entry_t& entry) {
        if (entry.object == nullptr) {
            return true;
        }
        if (entry.object->record != nullptr && entry.object->record->id() == record_id) {
            serials.push_back(entry.object->serial);
            return true;
        }
        return false;
    });
    if (!serials.empty()) {
        touch();
    }
    return serials;
}

std::vector<std::uint32_t> lower_list_t::erase_where(const lower_test_t& test) {
    refresh();
    std::vector<std::uint32_t> serials;
    std::vector<const unit::lower_t*> chosen;
    // The test runs over a copy, so a test that adds or removes entries cannot invalidate this
    // loop. The refresh above makes it see the objects in cell order.
    const std::vector<entry_t> standing = entries_;
    for (const entry_t& entry : standing) {
        if (entry.object != nullptr && test(*entry.object)) {
            serials.push_back(entry.object->serial);
            chosen.push_back(entry.object.get());
        }
    }
    // Removal is a second pass by address, so the test is not asked again, and an entry it added
    // meanwhile stays unless its object was chosen.
    std::erase_if(entries_, [&chosen](const entry_t& entry) {
        return entry.object == nullptr ||
               std::find(chosen.begin(), chosen.end(), entry.object.get()) != chosen.end();
    });
    if (!serials.empty()) {
        touch();
    }
    return serials;
}

// Binary search, valid only on a sorted list: being const it cannot refresh, so the public queries
// do that first. The returned pointers hold until `entries_` next changes; an empty cell gives two
// equal pointers.
lower_list_t::range_t lower_list_t::cell_range(std::int32_t cell) const {
    const entry_t key{cell, nullptr};
    const auto [first, last] = std::equal_range(entries_.begin(), entries_.end(), key, by_cell);
    return {entries_.data() + (first - entries_.begin()),
            entries_.data() + (last - entries_.begin())};
}

// Goes row by row and stops at the first visit that returns true. `visit` is also called for empty
// cells.
bool lower_list_t::walk_rect(const h_rect_t<std::int32_t>& rect,
                             const std::function<bool(range_t)>& visit) const {
    // With 64-bit bounds the loop counters can step past the int32 range without overflow.
    std::int64_t x0 = rect.x0;
    std::int64_t x1 = rect.x1;
    std::int64_t y0 = rect.y0;
    std::int64_t y1 = rect.y1;
    // Cells off the floor matter only through the objects keyed -1; without
    // any, the walk keeps to the floor, which finds the same objects in the
    // same order.
    const range_t off_floor = cell_range(-1);
    // For {-2, 0, 3, 1} the clipped walk visits x = 0 to 2. With off-floor objects present it
    // starts at -2 and visits the -1 group twice before cell 0.
    if (off_floor.first == off_floor.last) {
        x0 = std::max<std::int64_t>(x0, 0);
        y0 = std::max<std::int64_t>(y0, 0);
        x1 = std::min<std::int64_t>(x1, floor_->width);
        y1 = std::min<std::int64_t>(y1, floor_->height);
    }
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            const range_t range =
                cell_range(cell_index(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
            if (visit(range)) {
                return true;
            }
        }
    }
    return false;
}

bool lower_list_t::any_in_rect(const h_rect_t<std::int32_t>& rect) {
    refresh();
    return walk_rect(rect, [](range_t range) { return range.first != range.last; });
}

// Cell -1 is accepted and means the objects off the floor. The test runs while pointers into the
// list are in use, so it must not add or erase entries.
bool lower_list_t::any_at_cell(std::int32_t cell, const lower_test_t& test) {
    refresh();
    const range_t range = cell_range(cell);
    for (const entry_t* entry = range.first; entry != range.last; ++entry) {
        if (test(*entry->object)) {
            return true;
        }
    }
    return false;
}

// Tests in walk order, not by serial, and may meet an off-floor object more than once. The test
// must leave the list unchanged here as well.
bool lower_list_t::any_in_rect_if(const h_rect_t<std::int32_t>& rect, const lower_test_t& test) {
    refresh();
    return walk_rect(rect, [&test](range_t range) {
        for (const entry_t* entry = range.first; entry != range.last; ++entry) {
            if (test(*entry->object)) {
                return true;
            }
        }
        return false;
    });
}

// Appends to `out` without clearing it and may add an object repeatedly; objects_in_rect removes
// the repeats afterwards.
void lower_list_t::collect_in_rect(const h_rect_t<std::int32_t>& rect,
                                   std::vector<lower_ptr>& out) {
    refresh();
    walk_rect(rect, [&out](range_t range) {
        for (const entry_t* entry = range.first; entry != range.last; ++entry) {
            out.push_back(entry->object);
        }
        // Returning false keeps the walk going to the last cell.
        return false;
    });
}

void lower_list_t::collect_at_cells(const std::vector<std::int32_t>& cells,
                                    std::vector<lower_ptr>& out) {
    refresh();
    for (const std::int32_t cell : cells) {
        const range_t range = cell_range(cell);
        for (const entry_t* entry = range.first; entry != range.last; ++entry) {
            out.push_back(entry->object);
        }
    }
}

std::vector<lower_ptr> lower_list_t::objects_in_rect(const h_rect_t<std::int32_t>& rect) {
    std::vector<lower_ptr> objects;
    // One cell is a single lookup, which cannot repeat a group, so the result keeps list order and
    // skips the sort by serial.
    if (is_one_cell(rect)) {
        refresh();
        const range_t range = cell_range(cell_index(rect.x0, rect.y0));
        for (const entry_t* entry = range.first; entry != range.last; ++entry) {
            objects.push_back(entry->object);
        }
        return objects;
    }
    collect_in_rect(rect, objects);
    order_by_serial(objects);
    return objects;
}

std::vector<lower_ptr> lower_list_t::objects_in_rect_where(const h_rect_t<std::int32_t>& rect,
                                                           const lower_test_t& test) {
    std::vector<lower_ptr> objects = objects_in_rect(rect);
    std::erase_if(objects, [&test](const lower_ptr& object) { return !test(*object); });
    return objects;
}

// For a larger area the test runs over a separate vector in serial order, so the match with the
// lowest serial ends the search. A single cell is tested in list order.
bool lower_list_t::find_in_area(const h_rect_t<std::int32_t>& rect, const lower_test_t& test) {
    if (is_one_cell(rect)) {
        return any_at_cell(cell_index(rect.x0, rect.y0), test);
    }
    for (const lower_ptr& object : objects_in_rect(rect)) {
        if (test(*object)) {
            return true;
        }
    }
    return false;
}

// The outcome is not returned, so the test matters through what it does itself; returning true
// stops the run. Several cells are merged first, so an object is tested once even if its cell is
// listed twice.
void lower_list_t::any_in_cells(const std::vector<std::int32_t>& cells, const lower_test_t& test) {
    if (cells.size() == 1) {
        any_at_cell(cells.front(), test);
        return;
    }
    std::vector<lower_ptr> objects;
    collect_at_cells(cells, objects);
    order_by_serial(objects);
    for (const lower_ptr& object : objects) {
        if (test(*object)) {
            return;
        }
    }
}

}  // namespace tavrin::battle
