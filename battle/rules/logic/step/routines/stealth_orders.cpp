/*
 * Records a stealthy unit's fade and its return, either as separate orders of a step or as
 * suborders of one act. The fade rests on a shared token: hiding hands it to the recorded order,
 * and showing discards that same pointer before the unit drops its own reference. The AI state's
 * hiding flag is updated even when no fade is recorded. Only the two order forms touch the
 * snapshots of acts recorded earlier in the list.
 */
#include "battle/rules/logic/step/routines/stealth_orders.h"

#include <memory>
#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {
namespace {

void set_stealth_hiding(unit::npc_unit_t& unit, bool hiding) {
    if (ai_t* ai = ai_of(unit); ai != nullptr) {
        ai->hiding = hiding;
    }
}

// The snapshots of the acts already recorded that no stealth rule fixed
// yet take the unit's new visibility.
void fix_stealth_snapshots(act::order_list_t& orders, bool hidden) {
    // The first rule to reach a snapshot wins. For example, act A is recorded, a hide marks A
    // hidden, act B follows, and then a show marks B shown but leaves A hidden.
    const auto fix = [hidden](act::unit_t& snapshot) {
        if (!snapshot.fixing) {
            snapshot.ai_side = hidden;
            snapshot.fixing = true;
        }
    };
    for (const auto& order : orders) {
        if (auto* action = dynamic_cast<act::action_t*>(order.get()); action != nullptr) {
            fix(action->user);
            for (act::subject_t& subject : action->subjects) {
                fix(subject);
            }
        }
    }
}

// The opacity to record, or false when nothing is to be recorded (a token
// exists and the opacity is unchanged).
bool take_stealth_alpha(unit::npc_unit_t& unit, double& alpha) {
    // A first hide is recorded whatever the opacity. With a marker value of 0.4 and no token, the
    // call makes a token, stores 0.4 and answers true; a second call at 0.4 answers false; a later
    // 0.6 answers true and keeps the same token, so a single discard can still end the fade.
    alpha = unit.hidden_marker_value();
    if (unit.hide_token == nullptr) {
        unit.hide_token = std::make_shared<std::int32_t>(0);
    } else if (unit.hidden_value == alpha) {
        return false;
    }
    unit.hidden_value = alpha;
    return true;
}

bool stealth_actor_busy(const unit::npc_unit_t& unit) {
    // A unit without a system or an interface counts as not busy.
    Interface::interface_t* facade = unit.system != nullptr ? unit.system->interface_view : nullptr;
    return facade != nullptr && facade->is_actor_busy(unit.serial);
}

}  // namespace

void push_hide_orders(unit::npc_unit_t& unit, act::order_list_t& orders, unit::unit_t* viewer) {
    // 1.
    set_stealth_hiding(unit, true);
    // 2.
    fix_stealth_snapshots(orders, true);
    // 3.
    double alpha = 0.0;
    // The flag and the snapshots are already updated at this point, so acts recorded since the
    // last hide are fixed even when the opacity is unchanged.
    if (!take_stealth_alpha(unit, alpha)) {
        return;
    }
    // 4.
    const gameid::UNIT_ID key =
        static_cast<gameid::UNIT_ID>(viewer != nullptr ? viewer->serial : unit.serial);
    auto hide = std::make_shared<act::hide_t>(key, 0);
    hide->token = unit.hide_token;
    hide->level = alpha;
    hide->unit = static_cast<gameid::UNIT_ID>(unit.serial);
    hide->fade_mode = 2;
    if (viewer != nullptr) {
        if (stealth_actor_busy(unit)) {
            hide->first_flag = true;
        } else {
            hide->wait_in_main = false;
            hide->chain_in_stage = false;
        }
    }
    orders.push_back(std::move(hide));
}

void push_hide_suborders(unit::npc_unit_t& unit, act::action_t& act) {
    set_stealth_hiding(unit, true);
    double alpha = 0.0;
    if (!take_stealth_alpha(unit, alpha)) {
        return;
    }
    // The entry shares unit.hide_token, so a later show in either form can discard this fade.
    auto hides = std::make_unique<act::hides_so<7>>();
    hides->entries.emplace_back(static_cast<gameid::UNIT_ID>(unit.serial), alpha,
                                act::visibility_token_t(unit.hide_token));
    hides->mode = 2;
    act.push_suborder(std::move(hides));
}

void push_show_orders(unit::npc_unit_t& unit, act::order_list_t& orders, bool animated,
                      unit::unit_t* viewer) {
    const auto serial = static_cast<gameid::UNIT_ID>(unit.serial);
    // 1.
    if (unit.hide_token != nullptr) {
        if (animated) {
            // The wait token links the first two orders: the show carries it and the waited
            // discard names it, ahead of the discard of the fade token itself. An animated show
            // keys all three to the unit and ignores the viewer.
            auto wait = std::make_shared<std::int32_t>(0);
            auto show = std::make_shared<act::show_t>(serial, 0);
            show->token = wait;
            show->unit = serial;
            orders.push_back(std::move(show));
            orders.push_back(std::make_shared<act::waited_discard_t>(
                serial, 0, std::vector<std::shared_ptr<void>>{wait}, 0.1));
            orders.push_back(std::make_shared<act::discard_t>(
                serial, 0, std::vector<std::shared_ptr<void>>{unit.hide_token}));
        } else if (viewer != nullptr) {
            auto discard = std::make_shared<act::discard_t>(
                static_cast<gameid::UNIT_ID>(viewer->serial), 0,
                std::vector<std::shared_ptr<void>>{unit.hide_token});
            discard->wait_in_main = false;
            discard->chain_in_stage = false;
            orders.push_back(std::move(discard));
        } else {
            orders.push_back(std::make_shared<act::discard_t>(
                serial, 0, std::vector<std::shared_ptr<void>>{unit.hide_token}));
        }
        // The recorded discard keeps its own pointer to the token, so the unit can let go here.
        // With the token gone, the next hide makes a new one and is recorded whatever its opacity.
        unit.hidden_value = 1.0;
        unit.hide_token.reset();
    }
    // 2.
    set_stealth_hiding(unit, false);
    // 3.
    fix_stealth_snapshots(orders, false);
}

void push_show_suborders(unit::npc_unit_t& unit, act::action_t& act, bool animated) {
    if (unit.hide_token != nullptr) {
        if (animated) {
            auto wait = std::make_shared<std::int32_t>(0);
            auto shows = std::make_unique<act::shows_so<3>>();
            shows->entries.emplace_back(static_cast<gameid::UNIT_ID>(unit.serial),
                                        act::visibility_token_t(wait));
            shows->hold_in = true;
            shows->hold_out = false;
            shows->mode = 1;
            act.push_suborder(std::move(shows));
            act.push_suborder(std::make_unique<act::discard_object_t<6>>(wait));
        }
        // Comes after the animated pair when there is one, and alone otherwise.
        act.push_suborder(std::make_unique<act::discard_object_t<3>>(unit.hide_token));
        unit.hidden_value = 1.0;
        unit.hide_token.reset();
    }
    set_stealth_hiding(unit, false);
}

}  // namespace tavrin::battle::logic
