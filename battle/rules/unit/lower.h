#pragma once

// Floor objects: what lies on one floor cell without being a unit. A plain
// lower_t, a trap (ltrap_t: a number, a flag and its remaining uses) and an
// item lying on the floor (litem_t). They carry no HP or logic state; the
// battle holds them in its floor-object list (battle/rules/unit/lower_list.h).
//
// Saved record: "unit" and "race" (object_t), "x" and "z" (the cell); a
// trap adds "no" when not 0, "ext" (true) when set and "rem" when not
// 2147483647; an item adds "item", an array holding the item's saved form,
// when its id is not 0.
//
// User-interface thread only.

#include <cstdint>
#include <limits>
#include <memory>

#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/mixins.h"
#include "battle/rules/unit/object.h"
#include "gamedata/state/item_entry.h"

namespace tavrin::tdl {
class node_t;
}

namespace tavrin::battle::unit {

// A trap's uses when unlimited (not saved).
inline constexpr std::int32_t unlimited_uses = std::numeric_limits<std::int32_t>::max();

// Whether the record is one of the two object records 1015 and 1016, which
// wandering units keep away from; false for none.
bool is_kind1015(const info::unitinf_t* record);

// The creation records: the first fields of the unit creation record
// (battle/rules/unit/init_record.h), then the class's own.
using lower_init_record_t = object_init_record_t;

struct trap_init_record_t : lower_init_record_t {
    std::int32_t no = 0;
    bool ext = false;
    std::int32_t rem = unlimited_uses;
};

struct item_init_record_t : lower_init_record_t {
    data::item_t item;
};

// From a saved record (an object node; any other node reads as empty):
// a new serial taken from `counter` (battle/rules/unit/init_record.h), the record,
// x = "x" and y = "z" (numbers of any type, default 0).
lower_init_record_t make_lower_restore_record(battle_ref_t system, std::uint32_t& counter,
                                              const info::unitinf_t* record,
                                              const tdl::node_t& saved);
// The same, and "no" (default 0), "ext" (a boolean or a number, default
// false) and "rem" (default 2147483647).
trap_init_record_t make_trap_restore_record(battle_ref_t system, std::uint32_t& counter,
                                            const info::unitinf_t* record,
                                            const tdl::node_t& saved);

class lower_t : public object_t, public has_lt_t {
public:
    explicit lower_t(const lower_init_record_t& record);

    // The object_t keys, then "x" and "z".
    void serialize(tdl::writer_t& writer) const override;
    // The one cell {x, y, x + 1, y + 1}.
    cell_rect_t area() const override;

    std::int32_t x;
    std::int32_t y;
};

class ltrap_t : public lower_t {
public:
    explicit ltrap_t(const trap_init_record_t& record);

    // The lower_t keys, then "no", "ext" and "rem" where not the default.
    void serialize(tdl::writer_t& writer) const override;
    // "%s(%d)" of name and rem while the uses are limited; else name.
    wide_text_t detail_name() const override;

    // A flag kept for the code that springs traps.
    bool ext;
    // Remaining uses; unlimited_uses for no limit.
    std::int32_t rem;
    // A number given when the trap is placed.
    std::int32_t no;
    // Set while the trap is hidden; an act over its cell reveals it.
    bool hidden = false;
};

class litem_t : public lower_t {
public:
    explicit litem_t(const item_init_record_t& record);

    // The lower_t keys, then "item" when the item's id is not 0.
    void serialize(tdl::writer_t& writer) const override;
    // The item's display names (gamedata/items/item_name.h): the long form with
    // icon and level, the short form, and the true name without icon.
    wide_text_t name() const override;
    wide_text_t detail_name() const override;
    wide_text_t display_name() const override;

    data::item_t item;
};

}  // namespace tavrin::battle::unit
