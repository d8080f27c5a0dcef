/*
 * Keeps track of whether a stealthy unit is hidden and turns a change into a hide or show order.
 * finish_npc_construction decides from the passives whether the unit is stealthy at all. Both
 * update methods leave other units alone; for a stealthy one they enlist it in the system's
 * roster, ask visibility_check for a verdict and hand that to a battle hook. The hiding flag that
 * the targeting query reads sits in the logic state.
 */
#include "battle/unit/kinds/npc_unit.h"

#include "battle/hooks.h"
#include "battle/system.h"
#include "battle/unit/kinds/logic_of.h"
#include "battle/unit/state/logic_access.h"
#include "battle/unit/state/logic_state.h"

namespace tavrin::battle::unit {

namespace {

constexpr std::int32_t stealth_passive = 91;

battle_hooks_t* hooks_of(const unit_t& unit) {
    return unit.system != nullptr ? unit.system->hooks() : nullptr;
}

}  // namespace

npc_unit_t::npc_unit_t(const init_record_t& record) : unit_t(record) {}

// The body runs before the members and the unit_t part are destroyed, so the token goes first and
// resist second, whatever order they are declared in.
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

// Testing stealthy first spares other units the creation of a logic state.
bool npc_unit_t::is_in_special_state() const {
    // The state is made on first use, also by this query.
    return stealthy && logic::ai_of(const_cast<npc_unit_t&>(*this))->hiding;
}

std::int32_t npc_unit_t::reason() {
    return logic::reason_of(*this);
}

double npc_unit_t::hidden_marker_value() const {
    return 0.0;
}

void npc_unit_t::enlist() {
    if (enlist_state >= 0) {
        return;
    }
    // Set before the roster is touched, so a unit enters it at most once however often the updates
    // call this.
    enlist_state = 1;
    if (system == nullptr) {
        return;
    }
    std::shared_ptr<unit_t> self = shared_unit();
    if (self != nullptr) {
        system->visibility_roster.push_back(std::static_pointer_cast<npc_unit_t>(self));
    }
}

std::int32_t npc_unit_t::update_visibility(act::order_list_t& orders, bool force,
                                           const act::emit_context_t* context) {
    if (!stealthy) {
        return 0;
    }
    enlist();
    battle_hooks_t* hooks = hooks_of(*this);
    switch (visibility_check(force)) {
        case 1:
            if (hooks != nullptr && hooks->emit_hide_order) {
                hooks->emit_hide_order(*this, orders, context);
            }
            // The result reports the verdict, not the order: it is -1 even when no hook was there
            // to emit one.
            return -1;
        case 2:
            if (hooks != nullptr && hooks->emit_show_order) {
                hooks->emit_show_order(*this, orders, false, context);
            }
            return 1;
        default:
            return 0;
    }
}

std::int32_t npc_unit_t::update_visibility_in_act(act::action_t& act) {
    if (!stealthy) {
        return 0;
    }
    enlist();
    battle_hooks_t* hooks = hooks_of(*this);
    // Always forced here, while update_visibility leaves that to its caller.
    switch (visibility_check(true)) {
        case 1:
            if (hooks != nullptr && hooks->emit_hide_suborder) {
                hooks->emit_hide_suborder(*this, act);
            }
            return -1;
        case 2:
            if (hooks != nullptr && hooks->emit_show_suborder) {
                hooks->emit_show_suborder(*this, act, false);
            }
            return 1;
        default:
            return 0;
    }
}

void npc_unit_t::finish_npc_construction() {
    stealthy = has_passive(stealth_passive);
    hidden_value = 1.0;
    // A negative state is what lets enlist act; with 1, enlist returns at once.
    enlist_state = stealthy ? -1 : 1;
}

}  // namespace tavrin::battle::unit
