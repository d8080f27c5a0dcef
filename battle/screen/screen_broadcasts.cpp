// The broadcasts over the unit listeners, the interface's helpers and the
// item use's log follow-ups.

#include "battle/screen/screen_broadcasts.h"

#include "base/driver/driver.h"
#include "battle/io/battle_io.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/rules/unit/unit_listeners.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/floors.h"
#include "gamedata/tables/small_records.h"

namespace tavrin::battle {

namespace {

// The level the "full" debug word raises every companion to.
constexpr std::int32_t full_level = 99;
// The passive kind of the trap tendency.
constexpr std::int32_t trap_tendency_passive = 13;
// Group-2 key of the two-item line.
constexpr std::int32_t item_pair_key = 106;

// Null without an interface. Callers fetch it once before their walk, still change the units when
// it is null, and skip just the queueing.
std::shared_ptr<driver::container_t> command_container(system_t& system) {
    return system.interface_view != nullptr ? system.interface_view->container() : nullptr;
}

}  // namespace

// Passes an empty list as the state before and the unit's present list as the state after, so
// conditions that were already there are reported once more. The units themselves are not changed
// by a gain here, as the calls append to `orders`.
void broadcast_condition_refresh(system_t& system, act::order_list_t& orders) {
    broadcast_units(system, [&orders](unit::unit_t& unit) {
        const logic::group_list_t groups = logic::group_list_of(unit);
        if (!groups.empty()) {
            act::report_effect_orders(orders, unit, logic::group_list_t{}, groups,
                                      logic::excluded_groups_t{}, nullptr, 0, 0);
        }
    });
}

// Changes the units through the listener walk and queues one state callback per companion. The
// game link and the container are fetched before the walk, and either may be null without stopping
// the level change.
void broadcast_companions_full_level(system_t& system) {
    game_link_t* game = system.game();
    const std::shared_ptr<driver::container_t> container = command_container(system);
    broadcast_units(system, [&](unit::unit_t& unit) {
        // The walk passes units of every kind, so the cast picks out the companions. An id of 0 is
        // skipped before anything is changed, since the id is the key for the record lookup below.
        auto* valet = dynamic_cast<unit::valet_unit_t*>(&unit);
        if (valet == nullptr || valet->valet_id() == 0) {
            return;
        }
        // set_level keeps to the companions' cap and drops the caches on a
        // change.
        valet->set_level(full_level);
        // The lookup can find no record. Then just the best experience is left out, and the
        // callback below is still queued.
        if (game != nullptr) {
            if (const data::valet_record_t* record =
                    game->valet_record_for_change(valet->valet_id())) {
                game->record_best_exp(*record);
            }
        }
        // A container that is not null implies an interface_view that is not null, so the view
        // needs no check of its own. The level is read back from the unit because the cap may hold
        // it below 99: with a cap of 60 the callback carries 60.
        if (container != nullptr) {
            container->push(Interface::make_valet_state_callback(
                system.interface_view->state(), static_cast<Interface::unit_t>(valet->serial),
                valet->level()));
        }
    });
}

// Unlike the level broadcast, this one also takes companions whose valet id is 0.
void broadcast_companion_hp(system_t& system, double hp, bool gauge_first) {
    const std::shared_ptr<driver::container_t> container = command_container(system);
    broadcast_units(system, [&](unit::unit_t& unit) {
        auto* valet = dynamic_cast<unit::valet_unit_t*>(&unit);
        if (valet == nullptr) {
            return;
        }
        // Set before the container is checked, so the hit points change even when there is no
        // interface to show them.
        valet->set_hp(hp, false);
        if (container == nullptr) {
            return;
        }
        Interface::interface_t& facade = *system.interface_view;
        const auto id = static_cast<Interface::unit_t>(valet->serial);
        // Both values are read after set_hp, so the interface gets what the unit really holds. If
        // the rules cap a requested 500 at 320, both entries carry 320.
        const double maximum = valet->max_hp();
        const double now = valet->hp();
        // Both branches push the same two entries and differ just in their order. Mind the
        // arguments: the gauge call takes the current value before the maximum, the footer call
        // the maximum before the current value. All are doubles, so a swap would still compile.
        if (gauge_first) {
            container->push(facade.set_valet_hp(id, now, maximum, false));
            container->push(facade.animate_footer_hp(id, 0, maximum, now));
        } else {
            container->push(facade.animate_footer_hp(id, 0, maximum, now));
            container->push(facade.set_valet_hp(id, now, maximum, false));
        }
    });
}

// Adds to whatever `sum` already holds, so the caller sets the starting value. Two of a passive
// whose row gives 15 and one whose row gives 10 add 2 * 15 + 1 * 10 = 40. An entry without a row
// adds nothing.
void sum_passive_factor(const unit::unit_t& unit, double& sum) {
    for (const auto& [row, count] : unit.passives_of(trap_tendency_passive)) {
        if (row != nullptr) {
            sum += static_cast<double>(count) * static_cast<double>(row->value_1());
        }
    }
}

void broadcast_trap_tendency(system_t& system, double& sum) {
    broadcast_units(system, [&sum](unit::unit_t& unit) { sum_passive_factor(unit, sum); });
}

bool can_use_item_now(system_t& system, std::int32_t index) {
    const std::shared_ptr<screen_t> screen = system.screen();
    if (screen == nullptr) {
        return false;
    }
    // Advanced before the check and whatever its answer, so a refused item also uses up a number.
    // A call without a screen has returned above and leaves the counter alone.
    if (system.globals != nullptr) {
        ++system.globals->kept.act_serial;
    }
    // The local shared pointer keeps the screen alive for as long as this object refers to it.
    io_t io(system, *screen);
    return io.can_use_item(index, true);
}

horizontal_t<std::int32_t> nearest_cell(std::span<const horizontal_t<std::int32_t>> cells,
                                        horizontal_t<float> point) {
    // Taken before the size is looked at, which is why an empty span is not allowed: front() on it
    // is undefined.
    horizontal_t<std::int32_t> best = cells.front();
    if (cells.size() < 2) {
        return best;
    }
    // The square root is left out, since it would not change which cell is nearest.
    const auto squared = [point](horizontal_t<std::int32_t> cell) {
        const float dx = static_cast<float>(cell.x) - point.x;
        const float dy = static_cast<float>(cell.y) - point.y;
        return dx * dx + dy * dy;
    };
    float best_distance = squared(best);
    for (const horizontal_t<std::int32_t> cell : cells.subspan(1)) {
        const float distance = squared(cell);
        // The strict comparison keeps the earlier cell on a tie: for the point (2.5, 0), the cells
        // (2, 0) and (3, 0) both give 0.25 and the first stays.
        if (distance < best_distance) {
            best = cell;
            best_distance = distance;
        }
    }
    return best;
}

const info::floorinf_t* find_floor_record(std::int32_t serial) {
    // The table is sorted by serial: the first above serial - 1 is the
    // lower bound of serial.
    return info::first_floorinf_above(static_cast<std::int64_t>(serial) - 1);
}

bool item_pair_log_follow_up_t::operator()(suborder_list_t& suborders) const {
    bttext::message_t message(bttext::plain_text(item_pair_key, 0));
    // The order of these two calls decides which name fills which tag.
    message.set_item(first);
    message.set_item(second);
    if (message.text().empty()) {
        return false;
    }
    suborders.push_back(std::make_unique<act::show_log_t<4>>(
        basic_string_t<char16_t>(message.text().c_str()), std::shared_ptr<const bool>{}, globals));
    return true;
}

bool item_list_log_follow_up_t::operator()(suborder_list_t& suborders) const {
    bool any = false;
    for (const std::u16string& line : identification_lines(identified_set_t{entries, false})) {
        suborders.push_back(std::make_unique<act::show_log_t<4>>(
            basic_string_t<char16_t>(line.c_str()), std::shared_ptr<const bool>{}, globals));
        // Set with each appended line, so false means that the list was left as it was.
        any = true;
    }
    return any;
}

}  // namespace tavrin::battle
