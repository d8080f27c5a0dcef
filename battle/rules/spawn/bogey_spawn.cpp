// The bogey: the player's double, made once per battle.

#include <memory>

#include "battle/rules/party/unit_factories.h"
#include "battle/rules/spawn/actor_making_port.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/state.h"
#include "tlib/info_tables.h"

namespace tavrin::battle {

bogey_spawn_t state_t::spawn_bogey(std::int32_t id, hide_option_t option,
                                   const actor_node_t& watched, std::int32_t update_mode) {
    // 1.
    const std::shared_ptr<unit::player_unit_t> player = get_player();
    const info::unitinf_t* record = info::find_unitinf(id);
    if (bogey != nullptr || player == nullptr || record == nullptr) {
        return {};
    }
    // 2. The bogey's own record: the party's double (ally bit 4), made at
    // (0, 0) facing 0; the player's steps then carry it along on the
    // player's position. It stays out of `units`, so no occupancy test
    // counts it beside the player it shadows.
    unit::init_record_t made;
    unit::make_bogey_init_record(made, this, *serial_counter, record, seeds);
    std::shared_ptr<unit::bogey_unit_t> double_unit = make_bogey_unit(made);
    if (double_unit == nullptr) {
        return {};
    }
    bogey_spawn_t out;
    out.bogey = double_unit;
    // 3-6.
    if (const actor_making_port_t* actors = actor_making(); actors != nullptr) {
        actors->present_bogey(*this, *double_unit, *player, option, watched, update_mode, out);
    }
    // 7.
    bogey = double_unit;
    return out;
}

}  // namespace tavrin::battle
