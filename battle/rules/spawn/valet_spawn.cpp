// Companions called onto the floor beside the player.

#include <cfloat>
#include <memory>

#include "battle/rules/party/unit_factories.h"
#include "battle/rules/shared/free_cells.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/spawn/actor_making_port.h"
#include "battle/rules/spawn/select_item_placement.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/state/data/state.h"
#include "tlib/info_tables.h"

namespace tavrin::battle {

namespace {

// The hide option of a called companion's actor held by its caller.
constexpr std::int32_t valet_hide = -1;

}  // namespace

valet_target_t state_t::valet_call_target(std::int32_t id, bool live) {
    if (is_unit_present(id, live)) {
        return {};
    }
    std::shared_ptr<unit::player_unit_t> player = get_player();
    const info::unitinf_t* record = info::find_unitinf(id);
    if (player == nullptr || record == nullptr) {
        return {};
    }
    return {std::move(player), record};
}

bool state_t::can_call_valet(std::int32_t id) {
    return valet_call_target(id, true).record != nullptr;
}

spawned_unit_t state_t::spawn_valet(std::int32_t id, std::int32_t caller_value, bool keep_direction,
                                    const std::shared_ptr<void>& hold,
                                    const horizontal_t<std::int32_t>* centre,
                                    const actor_node_t& watched,
                                    const horizontal_t<std::int32_t>* cell, bool tail, bool keep_hp,
                                    bool live) {
    // 1.
    const valet_target_t target = valet_call_target(id, live);
    if (target.record == nullptr) {
        return {};
    }
    const unit::player_unit_t& player = *target.player;
    const info::unitinf_t& record = *target.record;
    // 2.
    std::int32_t direction = player.dir;
    if (!keep_direction) {
        direction = player.dir >= 0 && player.dir <= 7 ? (player.dir + 2) % 8 : -1;
    }
    // 3. The spiral around the centre, nearest the player first.
    const horizontal_t<std::int32_t> player_cell{player.x, player.y};
    // A companion stands only where no unit does: occupancy mode 1, the
    // kind of every record that may serve as a companion. Taking another
    // record's kind as the mode would test the floor alone (kind 0) and
    // put the companion on the player's cell.
    const logic::placement_query_t query{0, logic::occupy_units, record.footprint(), record.id(),
                                         this};
    const logic::free_cell_t free =
        logic::find_closest_free_cell(centre != nullptr ? *centre : player_cell, direction, query,
                                      &player_cell, &logic::can_occupy_query);
    // 4.
    horizontal_t<std::int32_t> at{unset_cell_coordinate, unset_cell_coordinate};
    if (cell != nullptr && cell->x != unset_cell_coordinate) {
        at = *cell;
    } else if (free.found) {
        at = free.cell;
    } else {
        return {};
    }
    // 5. After the greatest companion key (the player's own key aside).
    std::uint32_t order = 0;
    for (auto it = chain_map.rbegin(); it != chain_map.rend(); ++it) {
        if (it->first != player_chain_key) {
            order = it->first.order + 1;
            break;
        }
    }
    unit::side_t side;
    side.ally = unit::side_t::ally_valet;
    // 6.
    unit::valet_init_record_t made;
    unit::make_init_record(made, this, *serial_counter, &record, at, direction, side, seeds,
                           nullptr);
    made.party_order = static_cast<std::int32_t>(order);
    made.spawn_flag = tail;
    made.spawn_value = caller_value;
    const std::shared_ptr<unit::valet_unit_t> valet = make_valet_unit(made);
    if (valet == nullptr) {
        return {};
    }
    // 7.
    if (!keep_hp) {
        valet->set_hp(DBL_MAX, false);
    }
    valet->refresh();
    // 8.
    register_in_party_chain(valet);
    normalize_party_chain();
    add_unit(valet);
    valet->enlist();
    // 9.
    actor_node_t chain;
    if (const actor_making_port_t* actors = actor_making(); actors != nullptr) {
        chain = actors->attach_party_actor(*this, *valet).chain;
        actors->present_valet(*this, *valet, record.id(), watched, chain);
        actors->hide_and_hold(*this, chain, valet->serial, hold, valet_hide);
    }
    // 10.
    return {valet, chain};
}

}  // namespace tavrin::battle
