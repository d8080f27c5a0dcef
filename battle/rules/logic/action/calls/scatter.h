#pragma once

// The scatters: several units or floor objects of one record spread over
// the floor's rooms, preferring cells near the user and kept apart.
// scatter_any_t holds the whole placement in its global step and leaves the
// making of one piece to its subclasses: take_bomb_t (kind 45, bombs of a
// unit record) and scatter_foot_t (kind 93, floor objects, merged into
// those already lying for record 1014).
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "base/math/horizontal.h"
#include "base/math/random.h"
#include "battle/rules/logic/action/calls/call_actions.h"
#include "battle/rules/shared/free_cells.h"

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::battle::logic {

// A cell {x, y}.
using scatter_cell_t = horizontal_t<std::int32_t>;
// Distance key -> cells.
using scatter_buckets_t = std::map<std::int32_t, std::vector<scatter_cell_t>>;

// What place answers: the piece's cell, the area later pieces avoid, and
// whether a piece was made.
struct scatter_placed_t {
    scatter_cell_t cell;
    h_rect_t<std::int32_t> rect{};
    bool placed = false;
};

class scatter_any_t : public base_call_t, public has_global_before_compute_t {
public:
    scatter_any_t(act::action_t& act, target_t& user, identified_set_t& identified,
                  use_context_t& use, const info::skillinf_t& row,
                  const info::skillinf_t* base_row);
    ~scatter_any_t() override;

    // The placement; leaves the targets alone; always true.
    // 1. No record of offset 32: nothing.
    // 2. One step of the dungeon record's placement generator; every draw
    //    below is made on a copy taken before it.
    // 3. Every room cell under key max(Chebyshev distance to the user's
    //    footprint, offset 48).
    // 4. adjust, then each bucket sorted by row and column.
    // 5. The avoided cells (sorted, distinct).
    // 6. count: offset 40 when offset 36 >= offset 40, else uniform in
    //    [max(offset 36, 0), offset 40]; at least 1.
    // 7-9. prepare, count passes (each ends at its first found cell), finish.
    bool global_before_compute(target_list_t& targets) override;

    // The operations of the subclasses, in this order.
    virtual void prepare(std::int32_t count) = 0;
    virtual scatter_placed_t place(const info::unitinf_t& record, scatter_cell_t cell) = 0;
    virtual void finish() = 0;
    // Base: find_adjacent_free_cell from spiral position 0 without a
    // target, for the record's id, size and kind.
    virtual free_cell_t find_cell(const info::unitinf_t& record, scatter_cell_t cell,
                                  std::int32_t direction);
    // Base: nothing.
    virtual void adjust(scatter_buckets_t& buckets, Xorshift::xorshift_t<32>& generator);
    virtual std::vector<scatter_cell_t> avoid(scatter_buckets_t& buckets) = 0;

    // The row's parameter block (bytes 32 to 71 of the row).
    const std::uint8_t* params = nullptr;
};

// Kind 45.
class take_bomb_t : public scatter_any_t {
public:
    using scatter_any_t::scatter_any_t;
    ~take_bomb_t() override;

    void prepare(std::int32_t count) override;
    scatter_placed_t place(const info::unitinf_t& record, scatter_cell_t cell) override;
    void finish() override;
    std::vector<scatter_cell_t> avoid(scatter_buckets_t& buckets) override;

    // A second parameter pointer (not set), the bombs made by this use and
    // the presentation handle of the whole use.
    const std::uint8_t* second_params = nullptr;
    std::vector<std::shared_ptr<unit::unit_t>> bombs;
    std::shared_ptr<std::int32_t> handle;
};

// Kind 93, built through make_scatter_foot (battle/rules/logic/action/make_action.h).
class scatter_foot_t : public scatter_any_t {
public:
    // The fields of record 1014 (offset 32): effect layer 3 and merging.
    scatter_foot_t(act::action_t& act, target_t& user, identified_set_t& identified,
                   use_context_t& use, const info::skillinf_t& row,
                   const info::skillinf_t* base_row);
    ~scatter_foot_t() override;

    void prepare(std::int32_t count) override;
    scatter_placed_t place(const info::unitinf_t& record, scatter_cell_t cell) override;
    void finish() override;
    // A cell of merge_cells (while merging) is found as it is.
    free_cell_t find_cell(const info::unitinf_t& record, scatter_cell_t cell,
                          std::int32_t direction) override;
    // For each key from the largest down to just above the smallest (a
    // missing one made empty): m = round(n / 4) (halves to even) cells of
    // the shuffled bucket move to the end of the key below.
    void adjust(scatter_buckets_t& buckets, Xorshift::xorshift_t<32>& generator) override;
    std::vector<scatter_cell_t> avoid(scatter_buckets_t& buckets) override;

    const std::uint8_t* second_params = nullptr;
    // The floor objects placed, each with its presentation handle.
    std::vector<std::pair<std::shared_ptr<unit::lower_t>, std::shared_ptr<std::int32_t>>> placed;
    std::shared_ptr<std::int32_t> handle;
    // 3 for the floor-object record 1014, else 0.
    std::int32_t effect_layer = 0;
    // 1 for the floor-object record 1014.
    std::uint8_t merge = 0;
    // The cells of existing objects of the same kind.
    std::vector<scatter_cell_t> merge_cells;
    // {effect number, the user's unit record id, the user's side bytes};
    // empty when the row has no effect.
    std::shared_ptr<std::tuple<std::int32_t, gameid::UNIT_ID, std::uint32_t>> effect;

private:
    // The effect entry of the placement list (only with an effect).
    void record_effect(scatter_cell_t cell, const h_rect_t<std::int32_t>& rect,
                       const std::shared_ptr<std::int32_t>& object_handle);
};

// Kind 45: 2 when the living enemy-side units of the record of offset 32
// are more than offset 44, else 0.
std::int32_t take_bomb_usability(unit::unit_t& user, unit::unit_t& target,
                                 const info::skillinf_t& row, std::int32_t mode);
// Kind 93: 2 when the battle's floor objects of the record of offset 32 are
// more than offset 44, else 0.
std::int32_t scatter_foot_usability(unit::unit_t& user, unit::unit_t& target,
                                    const info::skillinf_t& row, std::int32_t mode);

}  // namespace tavrin::battle::logic
