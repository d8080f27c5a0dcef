/*
 * Works out a unit's model id and two draw scales from its record, its side bytes and two group
 * flags that the caller supplies. The id lookup also stands alone for callers that have just a
 * record. Each scale starts at 1 and changes when its own condition holds, independently of the
 * other.
 */
#include "battle/rules/shared/actor_shape.h"

#include <algorithm>
#include <limits>

#include "battle/rules/unit/unit.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t shrink_kind = 159;
constexpr std::int32_t friendly_scale_cell = 117;
constexpr std::int32_t hostile_scale_cell = 118;

}  // namespace

std::int32_t actor_table_id(const info::unitinf_t* record) {
    if (record == nullptr) {
        return 0;
    }
    return record->appearance_id() == info::unitinf_t::no_appearance ? record->id()
                                                                     : record->appearance_id();
}

actor_shape_t actor_shape_of(const unit::unit_t& unit, bool holds_35, bool holds_19) {
    actor_shape_t shape;
    shape.shape_id = actor_table_id(unit.record);
    const bool in_form = (unit.side.foe & 0x04) != 0 || (unit.side.ally & 0x0C) != 0;
    if (!holds_19 && in_form) {
        // Any ally bit selects the friendly cell, even when the foe bit put the unit in the form.
        const std::int32_t cell = unit.side.ally != 0 ? friendly_scale_cell : hostile_scale_cell;
        shape.scale_b = static_cast<float>(config::get_double(cell, 1.0));
    }
    if (holds_35) {
        float smallest = std::numeric_limits<float>::max();
        bool any = false;
        for (const info::passiveinf_t& row : info::equal_range_passiveinf(shrink_group)) {
            if (row.kind() == shrink_kind) {
                smallest = std::min(smallest, row.value_1());
                any = true;
            }
        }
        // Rows of 0.8 and 0.6 give 0.6, while a single row of 12 gives 0.5.
        shape.scale_a = !any || smallest > 10.0f ? 0.5f : smallest;
    }
    return shape;
}

}  // namespace tavrin::battle::logic
