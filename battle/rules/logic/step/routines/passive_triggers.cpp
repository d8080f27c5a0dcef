/*
 * Offers a player's passive skills when a step brings attacks into reach, and acts a granted one
 * at once. offer_step_triggers maps the two reach flags to trigger kinds, run_passive_trigger
 * offers the skills of one kind, and the visitor it hands to try_passive_skills turns the granted
 * skill into a use that act_unit plays into the caller's orders.
 */
#include "battle/rules/logic/step/routines/passive_triggers.h"

#include <memory>

#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/turn/step_entries.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

// The closure holds references to the order list and the unit, so it must not outlive either of
// them.
passive_skill_visitor_t make_passive_act_visitor(act::order_list_t& orders, unit::unit_t& unit) {
    return [&orders, &unit](gameid::RACE_ID race, const info::passiveinf_t&,
                            const info::skillinf_t& skill, std::size_t) {
        // 1. The use context has no source-code field: a use built here is
        // a plain skill use (no item, no handle, value 0) with the race.
        use_context_t use =
            use_context_t::from_floor_item(std::shared_ptr<unit::litem_t>(), skill, nullptr, {});
        use.partner_id = static_cast<std::int32_t>(race);
        // 2.
        if (unit.system != nullptr) {
            begin_step(*unit.system);
        }
        // 3.
        act_unit(orders, unit, use, nullptr, false, false);
        // 4.
        return true;
    };
}

bool run_passive_trigger(act::order_list_t& orders, unit::player_unit_t& player,
                         std::int32_t kind) {
    if (player.system == nullptr) {
        return false;
    }
    return try_passive_skills(*player.system, player, kind,
                              make_passive_act_visitor(orders, player));
}

void offer_step_triggers(act::order_list_t& orders, unit::player_unit_t& player, bool enemy_reaches,
                         bool player_reaches) {
    // The two checks are independent, so one step can act two skills, one for each kind.
    if (enemy_reaches) {
        run_passive_trigger(orders, player, 152);
    }
    if (player_reaches) {
        run_passive_trigger(orders, player, 153);
    }
}

}  // namespace tavrin::battle::logic
