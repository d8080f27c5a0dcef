// The transformation target of an enemy.

#include "battle/rules/party_service/transform_target.h"

#include <memory>

#include "battle/rules/unit/object.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/tables/bttext.h"
#include "tlib/info_tables.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t unit_name_group = 1;

}  // namespace

transform_target_t transform_target_of(unit::unit_t& enemy) {
    ai_t* ai = ai_of(enemy);
    // Without an AI state the result is the empty one: no text, marker 0 and a null record.
    if (ai == nullptr) {
        return {};
    }
    // The pool is read from the unit only while there is no step memory. Later calls reuse the
    // stored id, so through this function the target does not follow a later change of the unit's
    // pool.
    if (ai->step_memory == nullptr) {
        const unit::unit_t::item_pool_t pool = enemy.item_pool();
        ai->step_memory = std::make_unique<ai_t::step_memory_t>();
        ai->step_memory->state = pool.state;
        ai->step_memory->value = pool.id;
    }
    const info::unitinf_t* record = info::find_unitinf(ai->step_memory->value);
    if (record == nullptr) {
        return {};
    }
    return {bttext::wide_text(bttext::find(unit_name_group, record->id())), 3, record};
}

}  // namespace tavrin::battle::logic
