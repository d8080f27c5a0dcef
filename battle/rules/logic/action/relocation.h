#pragma once

// The relocation record of one decision of a computer-controlled unit or a
// companion, and the use flags rolled once per use of a skill.
//
// A fresh record restricts nothing (`free` set, no relocation in force).
// The two filling constructors describe a warp: the origin is the moving
// unit's cell and facing, the destination a use mark of the second dungeon
// record (a companion's mark, or the single mark for a place object).
// Coordinates of 0x80000000 are unset; a facing of -1 is unset.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/rules/range/range_row.h"
#include "battle/rules/unit/skill_cache.h"
#include "tlib/skill_record.h"

namespace tavrin::data {
struct dungeon2_state_t;
}

namespace tavrin::battle::unit {
class object_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

struct use_context_t;
class warping_t;

// A cell and a facing.
struct warp_place_t {
    std::int32_t x = unset_coordinate;
    std::int32_t y = unset_coordinate;
    std::int32_t dir = -1;

    friend bool operator==(const warp_place_t&, const warp_place_t&) = default;
};

// A stored cell index decoded on a floor `width` x `height`: an index below
// the cell count (read as unsigned) gives {i mod width, i div width}, any
// other (-1 among them) two unset coordinates.
warp_place_t decode_cell_index(std::int32_t index, std::int32_t facing, std::int32_t width,
                               std::int32_t height);

class warpable_t {
public:
    // A fresh record over the second dungeon record.
    explicit warpable_t(data::dungeon2_state_t& dungeon);
    // The warp of `mover` to the companion mark of `owner`'s record id, or
    // to `owner`'s own cell and facing without one. The floor is `width`
    // cells wide and `height` high.
    warpable_t(data::dungeon2_state_t& dungeon, std::int32_t width, std::int32_t height,
               const std::shared_ptr<unit::unit_t>& owner,
               const std::shared_ptr<unit::unit_t>& mover);
    // The warp of `mover` to the single use mark; `place` is the object kept.
    struct at_use_mark_t {};
    warpable_t(at_use_mark_t, data::dungeon2_state_t& dungeon, std::int32_t width,
               std::int32_t height, const std::shared_ptr<unit::object_t>& place,
               const std::shared_ptr<unit::unit_t>& mover);
    virtual ~warpable_t();

    bool warp_flag() const { return warp; }
    // make_warping while `warp` is set; else null.
    std::shared_ptr<warping_t> warping_object();
    // The object handed out last while it lives; else a new one, registered
    // with the relocated unit (its dead entries at the back dropped first).
    std::shared_ptr<warping_t> make_warping();
    // The relocated unit when it lives and is `candidate`; else null.
    unit::unit_t* linked_unit(const unit::unit_t* candidate) const;
    // Whether `candidate` may act while following its partner. `listeners`
    // is the number of live units of the battle's listener set.
    bool unit_test(const unit::unit_t& candidate, std::int32_t listeners) const;
    // True while `free`; else whether the skill has byte 84 bit 0x20 and
    // lacks byte 81 bit 0x02.
    bool skill_test(const unit::unit_t& candidate, const info::skillinf_t& skill) const;
    // Drops, keeping the order, candidates without an entry, without a skill
    // record, or whose record fails the skill bits of skill_test.
    void warp_filter(std::vector<skill_candidate_t>& candidates) const;

    // ---- Fields, in order.

    warp_place_t home;
    warp_place_t destination;
    data::dungeon2_state_t* dungeon;
    // The unit or object the destination belongs to, for the filling
    // constructors; the unit the relocated unit follows.
    std::weak_ptr<unit::object_t> place_owner;
    std::weak_ptr<unit::unit_t> partner;
    std::weak_ptr<unit::unit_t> unit;
    std::weak_ptr<warping_t> warping;
    std::int32_t value = 0;
    void* pointer = nullptr;
    bool free = true;
    bool warp = false;
};

// The two use flags of a use.
struct use_flags_t {
    bool view = false;
    bool confused = false;

    friend bool operator==(const use_flags_t&, const use_flags_t&) = default;
};

// The use flags of `unit` for `use`. A player character rolls only for a
// use whose first row is a basic attack (byte 84 bit 0x80 or byte 80 bit
// 0x40) and that has no alternate row. Passive 26: confused when
// configuration cell 31 (0.5 by default) passes on the dungeon's use-roll
// stream (1.0 always, 0 never, no draw either way); passive 132: view.
use_flags_t roll_use_flags(unit::unit_t& unit, const use_context_t& use);

}  // namespace tavrin::battle::logic
