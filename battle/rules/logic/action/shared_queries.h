#pragma once

// Small operations that the act routine, the actions and the order
// emitters share: the link refreshes, unit lists, passive sums, skill-row
// tests, geometry and cell tests.
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "base/math/horizontal.h"
#include "gamedata/tables/params.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
class order_list_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// ---- Links.

// The unit's live link partner: the unit it holds, else the unit holding
// it; null without one.
std::shared_ptr<unit::unit_t> link_partner(const unit::unit_t& unit);

// When the unit's link partner is alive, the partner's passive group
// 0x24000007 pass records its orders into `orders`; then the unit's own;
// then an NPC unit's hidden flag is cleared and its show orders appended.
void refresh_linked_units(unit::unit_t& unit, act::order_list_t& orders);
// The act form: the same passes recording suborders of `act`.
void trigger_passive_group_24000007(unit::unit_t& unit, act::action_t& act);

// ---- Units and passives.

// The weighted unit list of `category` (its parameter record, the id with
// bit 0x00800000 cleared, first list) without the entries of `unit_id`
// (none removed for 0).
info::unit_candidates_t list_units_except(std::int32_t category, std::int32_t unit_id);
// Removes every entry of `unit_id` (nothing for 0); the others keep their
// order and the total drops by the removed weights.
void remove_unit_entries(info::unit_candidates_t& list, std::int32_t unit_id);

// The sum the unit's own, group and common passive tables give for `kind`:
// every row of the kind, count x its first real; 0 when none.
double passive_value(const unit::unit_t& unit, std::int32_t kind);

// The first word of the unit's sight record (its radius).
std::int32_t sight_radius(const unit::unit_t& unit);

// ---- Skill rows ("btSkill").

// Byte 0x54 bit 0x80 or byte 0x50 bit 0x40.
bool is_far_sighted(const info::skillinf_t& row);
// Byte 0x54: bit 0x20 gives 2 + (bit 0x10 ? 1 : 0), else (bit 0x10 ? 1 : 0).
std::int32_t view_mode(const info::skillinf_t& row);
// The word at byte 16 with 0x220000F6, 0x220000F7 and 0x220000FD folded
// into 0x220000F0.
std::int32_t base_skill_id(const info::skillinf_t& row);
// The word at byte 16 is non-zero.
bool has_link(const info::skillinf_t& row);

// ---- Geometry and cells.

// sqrt(x^2 + y^2).
float vector_length2d(const tavrin::horizontal_t<float>& v);
// {angle, length} of a vector.
struct polar_t {
    float angle = 0.0f;
    float length = 0.0f;
};
polar_t polar_form(const tavrin::horizontal_t<float>& v);
// The rectangle overlap test is rects_overlap (battle/rules/shared/perception.h).
// The cell at {x, y} of the battle's floor (-1 outside the grid) has the
// out-of-grid default kind 1.
bool is_default_cell(const state_t& system, std::int32_t x, std::int32_t y);

// The battle's pending list (the requested-act queue) is not empty.
bool has_pending_acts(const state_t& system);

}  // namespace tavrin::battle::logic

namespace tavrin::info {

// For the signed byte `limit` at byte 1 of an info record: 0 or more is
// answered unchanged; a negative byte b answers max(value, -b).
std::int32_t resolve_signed_limit(std::int8_t limit, std::int32_t value);

}  // namespace tavrin::info
