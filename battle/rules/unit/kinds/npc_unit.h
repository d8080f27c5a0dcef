#pragma once

// The common base of every computer-controlled unit: enemies, companions
// and the bogey unit. It makes a unit's answers depend on its AI state
// (hiding, targetable, the list the state keeps), tracks visibility for
// stealthy units (units that had passive kind 91 when they were made) and
// keeps the unit's complete-resistance table.
//
// The visibility roster (state_t::visibility_roster) holds weak references
// to the stealthy units in enlistment order; a unit enters it at most once
// per life (enlist_state moves only from -1 to 1) and leaves it by expiring.
// The hide and show orders themselves come from the order emission, through
// the battle's hooks; they set `hidden_value` and `hide_token`.
//
// Destruction releases hide_token, then the resistance table, then the
// unit_t part.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/rules/unit/complete_resist.h"
#include "battle/rules/unit/unit.h"

namespace tavrin::battle::act {
// One act order with its suborders.
class action_t;
// The top-level orders of a step.
class order_list_t;
// What the order emitters are handed along with an order list.
struct emit_context_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {

class npc_unit_t : public unit_t {
public:
    // The unit_t part; no resistance table, hidden_value 0.0, enlist_state
    // 0, not stealthy, no hide token.
    explicit npc_unit_t(const init_record_t& record);
    ~npc_unit_t() override;

    // ---- overrides

    // The unit's saved record (battle/rules/unit/kinds/saved_unit.h); companions
    // and enemies add their own member after it.
    void serialize(tdl::writer_t& writer) const override;
    // Not is_in_special_state.
    bool is_targetable() const override;
    // A copy, in order, of the AI state's recent_entries (made on first
    // use).
    std::vector<std::int32_t> logic_list() const override;
    // Stealthy and the AI state's `hiding` flag set.
    bool is_in_special_state() const override;
    // The AI state's reason word, cleared without passive kind 28.
    std::int32_t reason() override;

    // ---- added

    // The AI state's route (its recent_entries cell indices) as cells, in
    // route order: {i mod width, i div width}; an index that is negative or
    // not below the floor's cell count, or any index without a floor, gives
    // both coordinates unset (0x80000000).
    virtual std::vector<horizontal_t<std::int32_t>> route_cells();

    // 1 hide now, 2 show now, 0 nothing changes.
    virtual std::int32_t visibility_check(bool force) = 0;
    // The value the hide order records; 0.0 here.
    virtual double hidden_marker_value() const;

    // Enters the roster once: nothing unless enlist_state is -1; then it
    // becomes 1 and a weak reference to the unit goes to the roster's end.
    void enlist();
    // Re-evaluates visibility and records a top-level order: 0 for a unit
    // that is not stealthy (the roster and visibility_check untouched);
    // else enlist, then by visibility_check(force): 1 a hide order and -1,
    // 2 a show order and 1, anything else 0.
    std::int32_t update_visibility(act::order_list_t& orders, bool force,
                                   const act::emit_context_t* context);
    // The same with force, recording suborders into `act`.
    std::int32_t update_visibility_in_act(act::action_t& act);

    // The tail of the enemy's and the companion's constructors: stealthy :=
    // passive kind 91, hidden_value 1.0, enlist_state -1 when stealthy else
    // 1.
    void finish_npc_construction();

    // ---- fields, in order

    // The complete-resistance table (battle/rules/unit/complete_resist.h).
    resist_cache_t resist;
    // The hide order's marker value while hidden; 1.0 after a show.
    double hidden_value = 0.0;
    // 0 never enlists, -1 enlists on its next update, 1 enlisted or not
    // needed.
    std::int32_t enlist_state = 0;
    bool stealthy = false;
    // Made by the hide order, released by the show order.
    std::shared_ptr<std::int32_t> hide_token;
    // Starts clear and is only ever cleared: while clear, a check in the
    // battle's first turn with the screen busy is deferred.
    std::uint8_t recheck = 0;
};

}  // namespace tavrin::battle::unit
