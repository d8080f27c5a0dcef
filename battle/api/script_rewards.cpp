// The script's floor objects: the selected item, the floor's initial items,
// traps and stops, and the reward drop. Script cells are grid cells {x + 2,
// z + 2}; an unset coordinate stays unset.

#include <cstdint>

#include "battle/api/battle_script.h"
#include "battle/presentation/interface/values.h"
#include "battle/rules/party_service/populate.h"
#include "battle/rules/rewards/rewards.h"
#include "battle/rules/spawn/select_item_placement.h"
#include "battle/state/system.h"
#include "gamedata/items/item_script.h"
#include "gamedata/state/item_entry.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

bool add_selected_item(system_t* system, std::int32_t x, std::int32_t z) {
    // 1.
    const data::item_t* selected = data::selected_item();
    if (system == nullptr || selected == nullptr) {
        return false;
    }
    // 2.
    const info::unitinf_t* record = info::find_unitinf(selected->id);
    if (record == nullptr) {
        return false;
    }
    // 3.
    horizontal_t<std::int32_t> cell{script_to_grid(x), script_to_grid(z)};
    std::int32_t direction = 4;
    if (!add_select_item(*system, *record, cell, direction, 0, false)) {
        return false;
    }
    // 4. A copy: the selection stays as it is.
    const data::item_t item = *selected;
    return system->add_floor_item(record, cell, 0, item, nullptr).object != nullptr;
}

bool add_initial_traps(system_t* system, bool exclude_script_traps) {
    return system != nullptr && system->roll_initial_traps(false, exclude_script_traps);
}

bool add_initial_items(system_t* system) {
    return system != nullptr && add_initial_item(*system, false);
}

bool add_initial_stops(system_t* system) {
    return system != nullptr && add_initial_stops(*system);
}

std::int32_t add_reward_items(system_t* system, std::int32_t x, std::int32_t z,
                              std::int32_t direction, float bonus_switch, std::int32_t defeated_id,
                              bool no_unique) {
    if (system == nullptr) {
        return 0;
    }
    return add_reward_item(*system, {script_to_grid(x), script_to_grid(z)}, direction, bonus_switch,
                           defeated_id, no_unique);
}

}  // namespace tavrin::battle
