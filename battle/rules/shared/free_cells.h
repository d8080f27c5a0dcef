#pragma once

// Free-cell searches: where to put a unit (summoned, pushed off its cell,
// called to the player) or an item near a wanted cell. Each walks the search
// spiral (battle/rules/shared/spiral.h) around the start cell for the given facing
// and asks a placement test about each candidate cell, at most 200 times
// (spiral positions 0 to 199: rings 0 to 6 whole and the first 31 cells of
// ring 7). They hold no state and allocate nothing; a test that throws ends
// the search with its exception.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/math/horizontal.h"

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::logic {

// What is being placed, handed unchanged (the same object) to every call of
// the placement test.
struct placement_query_t {
    // Asks the placement test for its extra floor-cell test.
    std::uint8_t gate = 0;
    // The movement kind.
    std::int32_t kind = 0;
    // The side length of the square footprint to place.
    std::int32_t size = 1;
    // The id of the unit being placed.
    std::int32_t unit_id = 0;
    // The battle whose floor, units and objects the test reads.
    battle::state_t* battle = nullptr;
};

// A search's answer: the cell found, or the start cell with found false.
struct free_cell_t {
    horizontal_t<std::int32_t> cell;
    bool found = false;

    friend bool operator==(const free_cell_t&, const free_cell_t&) = default;
};

// A borrowed placement test: whether a footprint may stand with its top-left
// corner at a cell. It refers to the callable object it was made from,
// which must outlive it (passing a lambda straight to a search is fine).
class placement_test_ref {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, placement_test_ref> &&
             !std::is_function_v<std::remove_reference_t<F>>)
        placement_test_ref(F&& test)  // NOLINT(google-explicit-constructor)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(test)))),
          call_([](void* object, horizontal_t<std::int32_t> cell, const placement_query_t& query) {
              return static_cast<bool>(
                  (*static_cast<std::remove_reference_t<F>*>(object))(cell, query));
          }) {}

    bool operator()(horizontal_t<std::int32_t> cell, const placement_query_t& query) const {
        return call_(object_, cell, query);
    }

private:
    void* object_;
    bool (*call_)(void*, horizontal_t<std::int32_t>, const placement_query_t&);
};

// 1. With a target (not null, neither coordinate unset) and start_index
//    below 9: of the spiral positions start_index to 8 that pass, the one
//    nearest the target by squared distance (the earlier on ties).
// 2. Otherwise (no target, start_index 9 or more, or no neighbour passed):
//    the first position that passes from 9 (after step 1) or from
//    start_index (without step 1) up to 199.
// 3. Else the start cell, not found.
// Positions below start_index, and those step 1 tried, are never tried.
free_cell_t find_adjacent_free_cell(horizontal_t<std::int32_t> start, std::int32_t facing,
                                    const placement_query_t& query, std::uint8_t start_index,
                                    const horizontal_t<std::int32_t>* target,
                                    placement_test_ref test);

// As find_adjacent_free_cell from position 0 (the start cell takes part)
// with the Chebyshev distance to the target in place of the squared one.
free_cell_t find_closest_free_cell(horizontal_t<std::int32_t> start, std::int32_t facing,
                                   const placement_query_t& query,
                                   const horizontal_t<std::int32_t>* target,
                                   placement_test_ref test);

// The first of spiral positions 0 to 199 that passes (a free start cell
// comes back as it is), else the start cell, not found.
free_cell_t find_nearby_free_cell(horizontal_t<std::int32_t> start, std::int32_t facing,
                                  const placement_query_t& query, placement_test_ref test);

}  // namespace tavrin::battle::logic
