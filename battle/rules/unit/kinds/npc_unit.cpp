/*
 * Answers a computer-controlled unit's queries from its AI state and drives its changes between
 * hidden and shown. finish_npc_construction decides whether the unit is stealthy and arms its
 * enlistment; after that both update functions run the same visibility_step, which enlists the
 * unit, asks visibility_check and passes the order to the battle's hooks. The two differ in where
 * the order is recorded, and in that the one inside an act always forces the check.
 */
#include "battle/rules/unit/kinds/npc_unit.h"

#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"

namespace tavrin::battle::unit {

namespace {

constexpr std::int32_t stealth_passive = 91;

// The steps both visibility updates share: nothing for a unit that is not
// stealthy; else enlist and, by the check's answer, record the hide order
// (-1) or the show order (1) through the battle's hooks, or nothing (0).
template <class Hide, class Show>
std::int32_t visibility_step(npc_unit_t& unit, bool force, const Hide& hide, const Show& show) {
    // Tested first, so a unit that is not stealthy never reaches the roster or the check from
    // here.
    if (!unit.stealthy) {
        return 0;
    }
    unit.enlist();
    // Without hooks no order is recorded, yet the result is still -1 or 1, as the check decided.
    battle_hooks_t* hooks = unit.battle_state != nullptr ? unit.battle_state->hooks() : nullptr;
    switch (unit.visibility_check(force)) {
        case 1:
            if (hooks != nullptr) {
                hide(*hooks);
            }
            return -1;
        case 2:
            if (hooks != nullptr) {
                show(*hooks);
            }
            return 1;
        default:
            return 0;
    }
}

}  // namespace

npc_unit_t::npc_unit_t(const init_record_t& record) : unit_t(record) {}

// The explicit releases fix the order here, so it does not rest on the order in which the fields
// are declared.
npc_unit_t::~npc_unit_t() {
    hide_token.reset();
    resist = {};
}

bool npc_unit_t::is_targetable() const {
    return !is_in_special_state();
}

std::vector<std::int32_t> npc_unit_t::logic_list() const {
    const logic::ai_t* ai = logic::ai_of(const_cast<npc_unit_t&>(*this));
    return {ai->recent_entries.begin(), ai->recent_entries.end()};
}

// The && stops at a unit that is not stealthy, so this query does not make an AI state for it.
bool npc_unit_t::is_in_special_state() const {
    // The state is made on first use, also by this query.
    return stealthy && logic::ai_of(const_cast<npc_unit_t&>(*this))->hiding;
}

std::int32_t npc_unit_t::reason() {
    return logic::reason_of(*this);
}

std::vector<horizontal_t<std::int32_t>> npc_unit_t::route_cells() {
    const logic::ai_t* ai = logic::ai_of(*this);
    const stratum::implement_t* floor = battle_state != nullptr && battle_state->floor != nullptr
                                            ? battle_state->floor->implementation()
                                            : nullptr;
    const std::int64_t width = floor != nullptr ? floor->width() : 0;
    // Widened to 64 bits before the multiplication, so the product is not limited to 32 bits.
    const std::int64_t count = floor != nullptr ? width * floor->height() : 0;
    std::vector<horizontal_t<std::int32_t>> cells;
    cells.reserve(ai->recent_entries.size());
    // With width 10 and height 5, index 23 gives {3, 2} and index 50 gives an unset cell. Each
    // entry yields one cell, so positions match those in recent_entries, and the width test keeps
    // a zero width from reaching the division.
    for (const std::int32_t index : ai->recent_entries) {
        // Negative indices are unset too, not cells to the north-west.
        if (width <= 0 || index < 0 || index >= count) {
            cells.push_back(unset_horizontal_v<std::int32_t>);
        } else {
            cells.push_back({static_cast<std::int32_t>(index % width),
                             static_cast<std::int32_t>(index / width)});
        }
    }
    return cells;
}

double npc_unit_t::hidden_marker_value() const {
    return 0.0;
}

void npc_unit_t::enlist() {
    if (enlist_state >= 0) {
        return;
    }
    // Set before the battle is looked at: a unit enlisted without a battle counts as enlisted and
    // is not added by a later call.
    enlist_state = 1;
    if (battle_state == nullptr) {
        return;
    }
    std::shared_ptr<unit_t> self = shared_unit();
    if (self != nullptr) {
        battle_state->visibility_roster.push_back(std::static_pointer_cast<npc_unit_t>(self));
    }
}

std::int32_t npc_unit_t::update_visibility(act::order_list_t& orders, bool force,
                                           const act::emit_context_t* context) {
    return visibility_step(
        *this, force, [&](battle_hooks_t& hooks) { hooks.emit_hide_order(*this, orders, context); },
        [&](battle_hooks_t& hooks) { hooks.emit_show_order(*this, orders, false, context); });
}

std::int32_t npc_unit_t::update_visibility_in_act(act::action_t& act) {
    return visibility_step(
        *this, true, [&](battle_hooks_t& hooks) { hooks.emit_hide_suborder(*this, act); },
        [&](battle_hooks_t& hooks) { hooks.emit_show_suborder(*this, act, false); });
}

void npc_unit_t::finish_npc_construction() {
    // Passives are read once, so they must be in place before this runs.
    stealthy = has_passive(stealth_passive);
    hidden_value = 1.0;
    enlist_state = stealthy ? -1 : 1;
}

}  // namespace tavrin::battle::unit
