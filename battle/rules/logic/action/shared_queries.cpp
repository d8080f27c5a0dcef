/*
 * Answers small questions about units, skill rows and cells for the action code, and runs the
 * paired passes over a unit and its link partner. The two refresh routines follow the same path,
 * one writing orders and the other suborders: partner first, then the unit itself, then the reveal
 * of an NPC. They work through the battle's hooks, and a missing system, hook table or hook skips
 * that pass without an error. The remaining functions keep no state of their own.
 */
#include "battle/rules/logic/action/shared_queries.h"

#include <algorithm>
#include <cmath>

#include "base/math/math_helpers.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/passive_visitors.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::uint32_t para_category_bit = 0x00800000u;

battle_hooks_t* hooks_of(const unit::unit_t& unit) {
    return unit.system != nullptr ? unit.system->hooks() : nullptr;
}

}  // namespace

std::shared_ptr<unit::unit_t> link_partner(const unit::unit_t& unit) {
    if (unit.hug != nullptr) {
        // A hug whose held unit is gone falls through to the holder lookup instead of ending the
        // search.
        if (std::shared_ptr<unit::unit_t> held = unit.hug->held_unit()) {
            return held;
        }
    }
    return unit.hugger();
}

void refresh_linked_units(unit::unit_t& unit, act::order_list_t& orders) {
    battle_hooks_t* hooks = hooks_of(unit);
    // The partner is fetched before the passes and held by a shared pointer, so a hook that breaks
    // the link cannot change or destroy it midway.
    const std::shared_ptr<unit::unit_t> partner = link_partner(unit);
    if (hooks != nullptr && hooks->passive_group_24000007_orders) {
        if (partner != nullptr && partner->is_alive()) {
            hooks->passive_group_24000007_orders(*partner, orders);
        }
        hooks->passive_group_24000007_orders(unit, orders);
    }
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit)) {
        // The token is dropped before the show orders are requested, and also when no hook is set,
        // so the NPC's hidden state does not depend on the presentation.
        npc->hide_token.reset();
        if (hooks != nullptr && hooks->emit_show_order) {
            hooks->emit_show_order(*npc, orders, true, nullptr);
        }
    }
}

void trigger_passive_group_24000007(unit::unit_t& unit, act::action_t& act) {
    battle_hooks_t* hooks = hooks_of(unit);
    const std::shared_ptr<unit::unit_t> partner = link_partner(unit);
    if (hooks != nullptr && hooks->passive_group_24000007_suborders) {
        // A dead partner is passed over, but the unit's own pass runs without a test of whether it
        // is alive.
        if (partner != nullptr && partner->is_alive()) {
            hooks->passive_group_24000007_suborders(*partner, act);
        }
        hooks->passive_group_24000007_suborders(unit, act);
    }
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit)) {
        npc->hide_token.reset();
        if (hooks != nullptr && hooks->emit_show_suborder) {
            hooks->emit_show_suborder(*npc, act, true);
        }
    }
}

info::unit_candidates_t list_units_except(std::int32_t category, std::int32_t unit_id) {
    // The bit is cleared in unsigned arithmetic: category 0x00800005 looks up parameter record 5,
    // the same one as category 5.
    const auto id =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(category) & ~para_category_bit);
    info::unit_candidates_t list = info::drop_candidates(info::find_para(id), 0);
    remove_unit_entries(list, unit_id);
    return list;
}

void remove_unit_entries(info::unit_candidates_t& list, std::int32_t unit_id) {
    if (unit_id == 0) {
        return;
    }
    double removed = 0.0;
    // The predicate also sums the weights, which works because erase_if applies it exactly once to
    // each entry. Entries without a unit are kept.
    std::erase_if(list.entries, [&](const info::unit_candidate_t& entry) {
        if (entry.unit == nullptr || entry.unit->id() != unit_id) {
            return false;
        }
        removed += entry.weight;
        return true;
    });
    if (removed != 0.0) {
        // The total has to follow the list, since it stands for the sum of the weights: removing
        // weights 2 and 3 from a total of 10 leaves 5.
        list.total -= removed;
    }
}

double passive_value(const unit::unit_t& unit, std::int32_t kind) {
    double sum = 0.0;
    // The visitor adds into `sum` by reference, so the result of any_passive itself is not needed.
    unit.any_passive(kind, make_group_gated_sum(unit, sum));
    return sum;
}

std::int32_t sight_radius(const unit::unit_t& unit) {
    return unit.sight().radius;
}

bool is_far_sighted(const info::skillinf_t& row) {
    return (row.flags_e() & 0x80u) != 0 || (row.flags_b() & 0x40u) != 0;
}

std::int32_t view_mode(const info::skillinf_t& row) {
    const std::uint8_t flags = row.flags_e();
    const std::int32_t low = (flags & 0x10u) != 0 ? 1 : 0;
    // Both bits set give 3, bit 0x20 alone 2, bit 0x10 alone 1, neither 0.
    return (flags & 0x20u) != 0 ? 2 + low : low;
}

std::int32_t base_skill_id(const info::skillinf_t& row) {
    const std::int32_t id = row.variant_id();
    switch (static_cast<std::uint32_t>(id)) {
        case 0x220000F6u:
        case 0x220000F7u:
        case 0x220000FDu:
            return static_cast<std::int32_t>(0x220000F0u);
        default:
            return id;
    }
}

bool has_link(const info::skillinf_t& row) {
    return row.variant_id() != 0;
}

float vector_length2d(const tavrin::horizontal_t<float>& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

polar_t polar_form(const tavrin::horizontal_t<float>& v) {
    // The angle is in radians from the positive x axis, between -pi and pi; y comes first in the
    // atan2 call.
    return {static_cast<float>(std::atan2(v.y, v.x)), vector_length2d(v)};
}

bool is_default_cell(const state_t& system, std::int32_t x, std::int32_t y) {
    return floor_cell(floor_grid(system), x, y).kind() == 1;
}

bool has_pending_acts(const state_t& system) {
    // A battle without a pending list counts as having nothing pending.
    return system.pending_serials != nullptr && !system.pending_serials->empty();
}

}  // namespace tavrin::battle::logic

namespace tavrin::info {

std::int32_t resolve_signed_limit(std::int8_t limit, std::int32_t value) {
    if (limit >= 0) {
        return limit;
    }
    // A negative limit is a lower bound on the value: limit -5 answers 5 for value 3 and 8 for
    // value 8. Widening before the negation lets -128 become 128, which a signed byte cannot hold.
    return std::max(value, -static_cast<std::int32_t>(limit));
}

}  // namespace tavrin::info
