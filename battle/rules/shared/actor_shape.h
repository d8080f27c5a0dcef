#pragma once

// How a unit's actor looks: its model id and the two scales the actor is
// drawn with, from the unit's record, its sides and its groups.

#include <cstdint>

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct actor_shape_t {
    float scale_a = 1.0f;
    float scale_b = 1.0f;
    std::int32_t shape_id = 0;

    friend bool operator==(const actor_shape_t&, const actor_shape_t&) = default;
};

// The group whose kind-159 rows shrink the actor, and the group that keeps
// the F form's scale away.
inline constexpr std::int32_t shrink_group = 0x24000035;
inline constexpr std::int32_t keeps_form_group = 0x24000019;

// The actor-table id of a unit with `record`: its model id (byte 8), or the
// record's id when that is 0x21FFFFFF; 0 without a record.
std::int32_t actor_table_id(const info::unitinf_t* record);

// 1. Shape id: the model id (byte 8) of the unit's current record, or the
//    record's id when that is 0x21FFFFFF.
// 2. scale_b: 1, or without `holds_19` while the unit is in the F form
//    (hostile bit 2, or friendly bits 2-3) the configuration cell 117 (a
//    unit with a friendly byte) or 118 (default 1).
// 3. scale_a: 1, or with `holds_35` the smallest float of the kind-159 rows
//    of the shrink group; 0.5 when it has none or that exceeds 10.
actor_shape_t actor_shape_of(const unit::unit_t& unit, bool holds_35, bool holds_19);

}  // namespace tavrin::battle::logic
