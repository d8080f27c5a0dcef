#pragma once

// The hug relation: one unit (the holder) holds another (the held unit),
// which goes where the holder goes and is put back when the hug ends. The
// holder owns the hug through its `hug`; the held unit refers to it through
// its weak `hugged_by`, which expires with the hug.
//
// A hug names both units by serial and by weak pointer, and keeps where the
// holder stood (pos, refreshed by the action that carries the held unit
// along; start, never changed), where the held unit stood when the hug
// began (held, the top-left cell of its effective footprint) and the
// direction from the holder to the held unit (dir, 0..7).
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "base/math/horizontal.h"
#include "battle/rules/unit/object.h"

namespace tavrin::battle::unit {

class unit_t;

struct hug_t {
    std::uint32_t holder_serial = 0;
    std::weak_ptr<unit_t> holder;
    std::uint32_t held_serial = 0;
    std::weak_ptr<unit_t> held;
    std::int32_t pos_x = 0;
    std::int32_t pos_y = 0;
    std::int32_t start_x = 0;
    std::int32_t start_y = 0;
    std::int32_t held_x = 0;
    std::int32_t held_y = 0;
    std::int32_t dir = 0;

    // The two units; null when gone.
    std::shared_ptr<unit_t> holder_unit() const { return holder.lock(); }
    std::shared_ptr<unit_t> held_unit() const { return held.lock(); }
    // Where the held unit lands: {held_x, held_y} while the holder has not
    // moved (pos equals start), else the cell beside pos in direction dir
    // (pos itself for a dir outside 0..7).
    cell_pos_t release_cell() const;
    // The held unit's footprint size at release_cell; 1 x 1 when the held
    // unit is gone.
    cell_rect_t release_rect() const;
};

// Fills one side of a hug: the unit's serial (0 without a unit) and a weak
// pointer to it.
void take_part(std::uint32_t& serial, std::weak_ptr<unit_t>& part,
               const std::shared_ptr<unit_t>& unit);

// Ends any hug either unit holds or is held by (drop_hug on the held unit,
// then on the holder) and links the two in a new hug: pos and start at the
// holder's x0, y0; held at the held unit's effective footprint; dir from the
// holder's footprint centre to the centre of the held unit's effective
// footprint (0 when the centres lie within 0.1 cells). Null when either
// unit is null or both are one unit.
std::shared_ptr<hug_t> begin_hug(const std::shared_ptr<unit_t>& holder,
                                 const std::shared_ptr<unit_t>& held);

// begin_hug, and the facing the held unit takes: (dir + 4) mod 8, -1 for a
// dir outside 0..7 or without a hug.
struct facing_hug_t {
    std::shared_ptr<hug_t> hug;
    std::int32_t facing = -1;
};
facing_hug_t begin_hug_facing(const std::shared_ptr<unit_t>& holder,
                              const std::shared_ptr<unit_t>& held);

// What end_hug reports: the release cell and the two units (null when
// gone). Without a hug: zeros and nulls.
struct hug_end_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::shared_ptr<unit_t> holder;
    std::shared_ptr<unit_t> held;
};
// Ends the hug `holder` holds: both sides are cleared, the holder's `hug`
// and the held unit's `hugged_by` (only while it refers to this hug, so a
// newer hug of the held unit survives).
hug_end_t end_hug(unit_t& holder);

// Clears the unit's `hug` and `hugged_by`; the partner keeps its side.
void drop_hug(unit_t& unit);

// Begins a hug of `holder` over `held` and copies the seven saved fields
// (pos, start, held, dir) of the holder's previous hug into it.
std::shared_ptr<hug_t> rehug(const std::shared_ptr<unit_t>& held,
                             const std::shared_ptr<unit_t>& holder);

}  // namespace tavrin::battle::unit
