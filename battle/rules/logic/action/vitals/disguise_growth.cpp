// The enemies' disguise and growth at their turn end.

#include "battle/rules/logic/action/vitals/disguise_growth.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/rules/logic/action/vitals/level_actions.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"
#include "field/floor/implement.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "gamedata/unit_tables/condition_table.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t dg_growth_key = 22;
// Tested in byte 51 of a condition record; one group carrying it is enough to block the disguise.
constexpr std::uint8_t dg_no_disguise_bit = 0x04;
constexpr std::int32_t dg_strength = 0x7FFFFFFF;

// The registered units: the live units with `friendly` bit 0x02, in serial
// order.
std::vector<tavrin::battle::unit::unit_t*> dg_registered(system_t& system) {
    // The pointers are borrowed from system.units and hold only while those units stay there.
    // Living means raw hit points of at least 1.0, so a unit at 0.5 is left out.
    std::vector<tavrin::battle::unit::unit_t*> out;
    for (const auto& [serial, unit] : system.units) {
        (void)serial;
        if (unit != nullptr && unit->raw_hp() >= 1.0 &&
            (unit->side.ally & tavrin::battle::unit::side_t::ally_valet) != 0) {
            out.push_back(unit.get());
        }
    }
    return out;
}

// Whether a doorway of `room` lies within one cell of (x0, y0). Cell
// indices beyond the floor stand for the unset point, which is never near;
// the distance is taken in 64 bits so that no coordinate can overflow.
bool dg_near_doorway(const stratum::implement_t& floor, std::int32_t room, std::int32_t x0,
                     std::int32_t y0) {
    const std::int64_t width = floor.width();
    const std::int64_t cells = width * static_cast<std::int64_t>(floor.height());
    // Guards the division and remainder by width below.
    if (width <= 0) {
        return false;
    }
    for (const auto cell : floor.room_doorways(room)) {
        const auto c = static_cast<std::int64_t>(cell);
        if (c < 0 || c >= cells) {
            continue;
        }
        // A cell index is row by row: with width 50, index 123 is x 23, y 2. Seen from (22, 1)
        // both distances are 1, so a diagonal neighbour counts as near.
        const std::int64_t dx = std::llabs(c % width - x0);
        const std::int64_t dy = std::llabs(c / width - y0);
        if (std::max(dx, dy) <= 1) {
            return true;
        }
    }
    return false;
}

// The largest kind-84 chance among the unit's rows, from 0.0.
double dg_chance(const tavrin::battle::unit::unit_t& enemy) {
    // Chances do not add up: rows of 0.2 and 0.3 give 0.3. Without a row the result stays 0.0.
    double p = 0.0;
    for (const auto& [row, count] : enemy.passives_of(disguise_kind)) {
        (void)count;
        p = std::max(p, static_cast<double>(row->value_2()));
    }
    return p;
}

bool dg_blocking_condition(const tavrin::battle::unit::unit_t& enemy) {
    for (const std::int32_t group : group_list_of(enemy)) {
        const info::conditioninf_t* record = info::find_conditioninf(group);
        if (record != nullptr && (record->u8_at(51) & dg_no_disguise_bit) != 0) {
            return true;
        }
    }
    return false;
}

// Erases every granted entry of `group`; whether any went.
bool dg_remove_group(tavrin::battle::unit::unit_t& unit, std::int32_t group) {
    data::condition_table_t* table = unit.granted_passives();
    if (table == nullptr) {
        return false;
    }
    bool removed = false;
    // Erasing yields the next entry, so the iterator advances by hand only when nothing was
    // erased. The loop runs to the end because a group can have several entries.
    for (auto it = table->begin(); it != table->end();) {
        if (it->id == group) {
            it = table->erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // Cleared once, after the last erase, and not at all when the table is unchanged.
    if (removed) {
        unit.clear_caches();
    }
    return removed;
}

// Reads the current groups itself as the after state, so call it once the change is done, with a
// list taken before the change.
void dg_report(tavrin::battle::unit::unit_t& unit, act::order_list_t& orders,
               tavrin::battle::unit::unit_t* viewer, const group_list_t& before) {
    act::report_effect_orders(orders, unit, before, group_list_of(unit), {}, viewer, 0, 0);
}

}  // namespace

// Removes the disguise and reports it. Returns false, with no orders, when no granted entry of the
// group was there to erase.
bool reveal_disguise(tavrin::battle::unit::unit_t& enemy, act::order_list_t& orders,
                     tavrin::battle::unit::unit_t* viewer) {
    const group_list_t before = group_list_of(enemy);
    if (!dg_remove_group(enemy, disguised_group)) {
        return false;
    }
    dg_report(enemy, orders, viewer, before);
    return true;
}

// Returns true when the enemy ends the step disguised, whether it kept the disguise or has just
// taken it, and false when it was revealed or a check failed. The random roll comes after the
// checks on place, sight and conditions, so a turn that fails one of them leaves the stream where
// it was; moving a check behind the roll would change later results.
bool try_disguise(tavrin::battle::unit::unit_t& enemy, act::order_list_t& orders,
                  tavrin::battle::unit::unit_t* viewer) {
    if (enemy.system == nullptr) {
        return false;
    }
    system_t& system = *enemy.system;
    // 1.
    const std::shared_ptr<tavrin::battle::unit::player_unit_t> player = system.get_player();
    // 2.
    if (enemy.has_group(disguised_group)) {
        // The reveal runs only if the areas touch. Should it erase nothing, the search goes on
        // with the registered units.
        if (player != nullptr && footprints_adjacent(player->area(), enemy.area()) &&
            reveal_disguise(enemy, orders, viewer)) {
            return false;
        }
        for (tavrin::battle::unit::unit_t* unit : dg_registered(system)) {
            // The enemy may itself carry the registered bit, and must not reveal itself by
            // touching its own area.
            if (unit != &enemy && footprints_adjacent(unit->area(), enemy.area()) &&
                reveal_disguise(enemy, orders, viewer)) {
                return false;
            }
        }
        return true;
    }
    // 3.
    const stratum::implement_t* floor = floor_grid(system);
    const cell_rect_t area = enemy.area();
    // The room is taken from the area's (x0, y0) cell alone, and -1 stands for a missing floor, so
    // one test covers both that and a cell without a room.
    const std::int32_t room = floor != nullptr ? room_of_cell(floor, area.x0, area.y0) : -1;
    if (room < 0 || floor == nullptr) {
        return false;
    }
    // 4.
    const std::vector<tavrin::battle::unit::unit_t*> registered = dg_registered(system);
    // With nobody to hide from, the sight lookup is skipped and the remaining checks decide.
    const bool watched = player != nullptr || !registered.empty();
    if (watched) {
        const tavrin::battle::unit::sight_t sight = enemy.sight();
        const view_record_t view{sight.radius, false};
        const auto sees = [&](const tavrin::battle::unit::unit_t& other) {
            // It is the enemy's own sight that counts, not the other unit's. With unlimited sight,
            // the player or another registered unit prevents the disguise at any distance.
            return sight.unlimited || in_view(enemy, other, room, view);
        };
        if (player != nullptr && sees(*player)) {
            return false;
        }
        for (const tavrin::battle::unit::unit_t* unit : registered) {
            if (unit != &enemy && sees(*unit)) {
                return false;
            }
        }
    }
    // 5.
    if (dg_blocking_condition(enemy)) {
        return false;
    }
    // 6.
    if (system.lowers != nullptr && system.lowers->any_in_rect(area)) {
        return false;
    }
    // 7.
    if (dg_near_doorway(*floor, room, area.x0, area.y0)) {
        return false;
    }
    // 8.
    const double p = dg_chance(enemy);
    // 9. The disguise generator: made on first use from the unit's item
    // pool (its seed pair) and kept with its decision state.
    ai_t* ai = ai_of(enemy);
    if (ai == nullptr) {
        return false;
    }
    // Seeded once and then continued from turn to turn. Making it anew each time would repeat the
    // same roll for as long as the pool's state stayed the same.
    if (ai->extra_stream == nullptr) {
        ai->extra_stream = std::make_unique<stream_t>(enemy.item_pool().state);
    }
    if (!tavrin::chance(*ai->extra_stream, p)) {
        return false;
    }
    // 10.
    const info::conditioninf_t* record = info::find_conditioninf(disguised_group);
    if (record == nullptr) {
        return false;
    }
    const group_list_t before = group_list_of(enemy);
    // The roll is already spent here, so a grant that changes nothing still moves the stream.
    if (!enemy.add_passive_group(record, dg_strength).changed) {
        return false;
    }
    // 11.
    dg_report(enemy, orders, viewer, before);
    return true;
}

// Raises the level by one, then uses up the groups that granted it. A blocked enemy returns before
// either step and so keeps its growing group for a later turn.
void enemy_growth(tavrin::battle::unit::unit_t& enemy, act::order_list_t& orders,
                  tavrin::battle::unit::unit_t* viewer) {
    // 1.
    if (!enemy.has_group(growing_group) || enemy.has_group(growth_blocked_group)) {
        return;
    }
    system_t* system = enemy.system;
    // 2.
    const level_change_t change = change_level(enemy, 1);
    // 3.
    if (change.changed) {
        bttext::message_t message(bttext::plain_text(dg_growth_key, 0));
        message.set_unit(enemy.record_id());
        message.replace(6, change.text);
        // The screen's blocker list and the order's payload share this one token; without a screen
        // the order alone holds it.
        auto token = std::make_shared<std::int32_t>(1);
        if (system != nullptr) {
            if (const std::shared_ptr<screen_t> screen = system->screen()) {
                screen->blockers.push_back(token);
            }
        }
        const auto* as_enemy = dynamic_cast<const tavrin::battle::unit::enemy_unit_t*>(&enemy);
        const auto serial = static_cast<gameid::UNIT_ID>(enemy.serial);
        // With a viewer the order is keyed to both viewer and enemy and does not wait in main;
        // without one it is keyed to the enemy alone and does.
        auto order = std::make_shared<act::change_lv_t>(viewer != nullptr ? 0 : serial, 0, serial);
        if (viewer != nullptr) {
            order->keys = {static_cast<gameid::UNIT_ID>(viewer->serial), serial};
            order->chain_in_stage = false;
            order->wait_in_main = false;
        } else {
            order->chain_in_stage = false;
            order->wait_in_main = true;
        }
        // An enemy unit's level is read from its stored state; other kinds of unit fall back to
        // level().
        order->level = as_enemy != nullptr ? as_enemy->state().levels.level : enemy.level();
        order->hp = enemy.hp();
        order->max_hp = enemy.max_hp();
        order->pop_count = change.kind;
        order->rect = enemy.area();
        order->footer_arg = enemy.is_pinch() ? 1 : 0;
        order->is_player = (enemy.side.ally & tavrin::battle::unit::side_t::ally_player) != 0;
        order->is_valet = (enemy.side.ally & tavrin::battle::unit::side_t::ally_valet) != 0;
        order->pop_flag = true;
        order->camera_arg = static_cast<std::int32_t>(serial);
        const std::shared_ptr<tavrin::battle::unit::player_unit_t> player =
            system != nullptr ? system->get_player() : nullptr;
        // The player is named only for a change kind of 1 or more; otherwise, or without a player,
        // the field is 0.
        order->other_unit = change.kind >= 1 && player != nullptr
                                ? static_cast<gameid::UNIT_ID>(player->serial)
                                : 0;
        // Reads the kept serial as it stands: unlike current_act_serial, a 0 here is not turned
        // into 1.
        order->serial =
            system != nullptr && system->globals != nullptr ? system->globals->kept.act_serial : 0;
        order->log_text = act::log_text_t(message.str());
        order->payload = token;
        orders.push_back(std::move(order));
    }
    // 4. One grant gives one level, whether or not the setter moved it.
    const group_list_t before = group_list_of(enemy);
    // Both groups go when the growing one was erased; the second result is dropped there, so
    // removed stays true even if no grown entry existed. Since the list was taken before either
    // erase, one report covers both.
    bool removed = dg_remove_group(enemy, growing_group);
    if (removed) {
        dg_remove_group(enemy, grown_group);
    } else {
        removed = dg_remove_group(enemy, grown_group);
    }
    // 5.
    if (removed) {
        dg_report(enemy, orders, viewer, before);
        push_actor_condition(orders, enemy, viewer);
    }
}

}  // namespace tavrin::battle::logic
