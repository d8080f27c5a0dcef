// The battle system's own virtual operations: its destruction and its
// fast-forward factor, with the screen's questions and the deferred
// visibility. They sit in the mode's library, below everything that makes
// the system or reaches it through a pointer, because the system's type
// information goes with them.

#include <memory>
#include <utility>
#include <vector>

#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/chain_walk.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/stratum_desc.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"

namespace tavrin::battle {
namespace {

// Companions with this passive stay active for the next battle.
constexpr std::int32_t passive_devil_valet = 131;

}  // namespace

system_t::~system_t() {
    if (game() == nullptr) {
        return;
    }
    // 1. Devil companions stay active for the next battle.
    game()->touch_active_valets();
    chain_walk::walk(*this, true, [this](unit::unit_t& unit) {
        if (unit.is_alive() && unit.has_passive(passive_devil_valet)) {
            game()->add_active_valet(unit.member_id);
        }
        return false;
    });
    // 2.
    if (hooks() != nullptr && hooks()->backup_resources) {
        hooks()->backup_resources(*this);
    }
    // 3. The members then go in reverse order.
    deactivate();
    game()->clear_battle_document();
}

double system_t::boost_speed() {
    if (skip_enable_ != nullptr && *skip_enable_ != 0) {
        return 5.0;
    }
    if (const std::shared_ptr<screen_t> shown = screen()) {
        if (shown->is_idle()) {
            shown->wait_token.reset();
            return 1.0;
        }
    }
    return 5.0;
}

bool system_t::screen_has_pending_use() const {
    const std::shared_ptr<screen_t> shown = screen();
    if (!shown) {
        return false;
    }
    return shown->has_prepared_use();
}

// Sits here, below the units, which ask it from their visibility rule.
bool system_t::is_screen_idle() const {
    const std::shared_ptr<screen_t> shown = screen();
    return shown != nullptr && shown->is_idle();
}

void system_t::defer_visibility(const std::shared_ptr<unit::npc_unit_t>& unit, bool add) {
    bool present = false;
    std::erase_if(deferred_visibility, [&](const std::weak_ptr<unit::npc_unit_t>& entry) {
        const std::shared_ptr<unit::npc_unit_t> live = entry.lock();
        if (live == nullptr) {
            return true;
        }
        if (live == unit) {
            present = true;
            return !add;
        }
        return false;
    });
    if (add && !present && unit != nullptr) {
        deferred_visibility.push_back(unit);
    }
}

std::vector<std::shared_ptr<unit::npc_unit_t>> system_t::take_deferred_visibility() {
    std::vector<std::shared_ptr<unit::npc_unit_t>> units;
    for (const std::weak_ptr<unit::npc_unit_t>& entry : deferred_visibility) {
        if (std::shared_ptr<unit::npc_unit_t> live = entry.lock()) {
            units.push_back(std::move(live));
        }
    }
    deferred_visibility.clear();
    return units;
}

}  // namespace tavrin::battle
