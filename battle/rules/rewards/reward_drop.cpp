// The reward drop after a won fight: eight slots filled by the
// distributer, taken in the order of the party's size onto cells near the
// drop cell, the bonus items, and the kotodama or youkon result; and the
// fall-in presentation of a dropped object.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "base/log.h"
#include "battle/rules/rewards/reward_link.h"
#include "battle/rules/rewards/rewards.h"
#include "battle/rules/rewards/rewards_port.h"
#include "battle/rules/shared/free_cells.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/unit/lower.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_numeric.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
namespace {

// Turns a won fight into items on the floor and a result number. add_reward_item fills eight slots
// by repeated distribution passes, empties them in an order fixed by the share count onto free
// cells near the drop cell, adds bonus items by chance, then rolls the kotodama and, failing that,
// the youkon. Slot items and bonus items alike go through add_floor_item and then
// finish_reward_drop, which claims the id, initialises the item and has it presented. A guard puts
// the item and acquisition generators back on return.
constexpr std::int32_t reward_drop_mode = 3;
constexpr std::size_t share_variable = 13;
constexpr std::int32_t max_passes = 100;
// Below the float epsilon the bonus switch is off.
constexpr float bonus_switch_epsilon = 1.1920929e-07f;
// More bonus items than this are a data fault.
constexpr std::int32_t max_bonus_items = 100;

// Slot limits by the share count L (1 to 3).
constexpr std::array<std::array<std::int32_t, reward_slot_count>, 3> slot_limits{{
    {3, 0, 0, 2, 1, 1, 1, 1},
    {3, 3, 0, 2, 1, 0, 0, 0},
    {2, 2, 2, 2, 1, 0, 0, 0},
}};
// The taking order by L: each entry takes at most one item of its slot.
constexpr std::array<std::array<std::size_t, 9>, 3> taking_order{{
    {4, 5, 6, 0, 0, 0, 7, 3, 3},
    {4, 1, 1, 0, 0, 0, 1, 3, 3},
    {4, 1, 1, 0, 0, 2, 2, 3, 3},
}};

// Restores the item and acquisition generators on every return.
class generator_guard_t {
public:
    // Copies both generators by value, so it has to be built before the first draw; it stays alive
    // through the kotodama and youkon rolls at the end.
    explicit generator_guard_t(state_t& system)
        : system_(system),
          item_(system.state().item_generator),
          acquisition_(system.state().acquisition_generators) {}
    ~generator_guard_t() {
        system_.state().item_generator = item_;
        system_.state().acquisition_generators = acquisition_;
    }
    // A copied guard would write the saved states back at the end of its own life as well, undoing
    // draws made by then.
    generator_guard_t(const generator_guard_t&) = delete;
    generator_guard_t& operator=(const generator_guard_t&) = delete;

private:
    state_t& system_;
    Xorshift::xorshift_t<64> item_;
    generator_set_t acquisition_;
};

std::uint32_t share_count_of(state_t& system) {
    game_link_t* game = system.game();
    // The index is zero-based, so at least 14 values must exist before variable 13 is read.
    if (game == nullptr || game->int_value_count() <= share_variable) {
        return 1;
    }
    // A stored 0 becomes 1 and a 7 becomes 3. The clamp is what keeps share - 1 a valid row of
    // slot_limits and taking_order.
    return static_cast<std::uint32_t>(std::clamp(game->int_value(share_variable), 1, 3));
}

// Mended: the first room's centre is x0 + (x1 - x0 - 1) / 2; without the
// origin the default cell lands near the floor's corner, in a wall.
horizontal_t<std::int32_t> drop_cell(state_t& system, horizontal_t<std::int32_t> cell) {
    const stratum::implement_t* grid =
        system.floor != nullptr ? system.floor->implementation() : nullptr;
    h_rect_t<std::int32_t> room{};
    if (grid != nullptr && grid->room_count() > 0) {
        room = grid->room_rect(0);
    }
    // Each coordinate is defaulted on its own, so a caller may fix one and leave the other unset.
    // With x0 = 10 and x1 = 21 the result is 10 + 10 / 2 = 15.
    if (cell.x == unset_cell_coordinate) {
        cell.x = room.x0 + (room.x1 - room.x0 - 1) / 2;
    }
    if (cell.y == unset_cell_coordinate) {
        cell.y = room.y0 + (room.y1 - room.y0 - 1) / 2;
    }
    return cell;
}

logic::placement_query_t item_query(state_t& system, const info::unitinf_t& record) {
    return {0, record.kind(), 1, record.id(), &system};
}

// The number of whole bonus items of a chance above 0.9999: floor(p +
// 0.00015), a NaN none, at most max_bonus_items (more is logged).
std::int32_t whole_bonus_items(double p) {
    // The small addend lets a chance just short of a whole number count as whole: 1.9999 becomes
    // 2.00005 and gives 2, while 2.3 also gives 2 and leaves 0.3 for the caller.
    const auto n = tdl::truncate_to<std::int32_t>(std::floor(p + 0.00015));
    if (n > max_bonus_items) {
        LogPrintf(
            "error: battle: a reward bonus chance of %g asks for %d bonus items; %d are "
            "dropped",
            p, n, max_bonus_items);
        return max_bonus_items;
    }
    return std::max(n, 0);
}

// One bonus item next to the drop cell; false when none was put down.
bool drop_reward_bonus(state_t& system, horizontal_t<std::int32_t> cell, std::int32_t direction) {
    // The draw below 8 yields 0 to 7, so the ids run from 0x06300001 to 0x06300008. An id without
    // a record or a missing free cell ends the attempt; no other id is tried.
    const auto id = static_cast<std::int32_t>(
        bonus_a_first + static_cast<std::int32_t>(system.state().item_generator.uniform_below(
                            static_cast<std::uint32_t>(bonus_a_count))));
    const info::unitinf_t* record = info::find_unitinf(id);
    if (record == nullptr) {
        return false;
    }
    const logic::placement_query_t query = item_query(system, *record);
    const logic::free_cell_t free = logic::find_adjacent_free_cell(
        cell, direction, query, 1, nullptr, &logic::can_occupy_query);
    if (!free.found) {
        return false;
    }
    const data::item_t item(record, 2);
    return system.finish_reward_drop(
        system.add_floor_item(record, free.cell, reward_drop_mode, item, nullptr));
}

}  // namespace

// Gives a null node when no port is installed, so callers have to cope with having nothing to
// queue.
actor_node_t state_t::drop_in_presentation(const actor_node_t& first, const unit::lower_t& object,
                                           const actor_node_t& second, double delay) {
    const rewards_port_t* port = rewards_port();
    return port != nullptr ? port->drop_in(*this, first, object, second, delay) : nullptr;
}

bool state_t::finish_reward_drop(const placed_lower_t& placed) {
    // The cast of a null object is null too, so this one test covers both a failed placement and
    // an object that is not an item.
    auto* item = dynamic_cast<unit::litem_t*>(placed.object.get());
    if (item == nullptr) {
        return false;
    }
    if (game_link_t* link = game(); link != nullptr) {
        // Reached only for an item that was really created, so a failed placement claims no id.
        link->dungeon_for_change().claim(item->item.id);
    }
    // Hands init the live acquisition generators. Draws made through the link during a reward drop
    // are undone by the guard in add_reward_item.
    reward_link_t link(*this);
    const info::unitinf_t* record = item->item.info;
    item->item.init(link, floor_record(), state().acquisition_generators,
                    difficulty != nullptr ? difficulty->id() : 0,
                    record != nullptr ? record->i32_at(28) : 1, -1, 2);
    if (const rewards_port_t* port = rewards_port(); port != nullptr) {
        port->present_reward(*this, *item, placed.chain);
    }
    return true;
}

std::int32_t add_reward_item(state_t& system, horizontal_t<std::int32_t> cell,
                             std::int32_t direction, float bonus_switch, std::int32_t defeated_id,
                             bool no_unique) {
    // 1.
    const generator_guard_t guard(system);
    // 2.
    cell = drop_cell(system, cell);
    // Anything outside the eight directions 0 to 7 falls back to 4 before the cell searches use
    // it.
    if (direction < 0 || direction > 7) {
        direction = 4;
    }
    // 3.
    const std::array<const info::unitinf_t*, 3> party{
        info::find_unitinf(10), info::find_unitinf(20), info::find_unitinf(30)};
    const std::uint32_t share = share_count_of(system);
    // 4.
    reward_slots_t slots;
    // Each row of limits adds up to nine, and the matching taking order names a slot exactly as
    // often as its limit. Share 2 has limits 3, 3, 0, 2, 1 and then zeros, and its order visits
    // slots 0 and 1 three times, slot 3 twice and slot 4 once. Change the two tables together.
    for (std::size_t i = 0; i < reward_slot_count; ++i) {
        slots[i].limit = slot_limits[share - 1][i];
    }
    // 5.
    reward_distribution_t args{no_unique, share, party, &slots};
    // The pass limit ends the filling when some slot never reaches its limit. args refers to the
    // local party and slots, so both must outlive this loop.
    for (std::int32_t pass = 0; pass < max_passes; ++pass) {
        system.distribute_rewards(args);
        bool any_open = false;
        for (reward_slot_t& slot : slots) {
            // New slots start open, so even one with limit 0 is offered in the first pass and
            // closes here. What it gathered stays unused, as the taking order does not name it.
            // The size counts distinct items: one the set treats as equal to another does not
            // bring the slot closer to its limit.
            slot.open = static_cast<std::int64_t>(slot.items.size()) < slot.limit;
            any_open = any_open || slot.open;
        }
        if (!any_open) {
            break;
        }
    }
    // 6.
    for (const std::size_t index : taking_order[share - 1]) {
        reward_slot_t& slot = slots[index];
        // One visit puts down at most one item. A candidate without a record, a free cell or a
        // successful drop is used up and the next in the set's order is tried, so a slot can run
        // dry before its later visits.
        while (!slot.items.empty()) {
            // A copy is needed because the erase on the next line destroys the element.
            const data::item_t item = *slot.items.begin();
            slot.items.erase(slot.items.begin());
            if (item.info == nullptr) {
                continue;
            }
            const logic::free_cell_t free = logic::find_nearby_free_cell(
                cell, direction, item_query(system, *item.info), &logic::can_occupy_query);
            if (!free.found) {
                continue;
            }
            if (system.finish_reward_drop(
                    system.add_floor_item(item.info, free.cell, reward_drop_mode, item, nullptr))) {
                break;
            }
        }
    }
    // 7.
    const info::floorinf_t* floor = system.floor_record();
    if (bonus_switch >= bonus_switch_epsilon && floor != nullptr && system.difficulty != nullptr) {
        double p = system.difficulty->reward_bonus(info::stage_column_of(floor->stage_id()));
        if (p > 0.0) {
            if (p > 0.9999) {
                const std::int32_t n = whole_bonus_items(p);
                // A chance rounded up must not leave a negative rest: 1.9999 with n = 2 gives 0,
                // while 2.3 leaves 0.3 for the chance test below.
                p = p > n ? p - n : 0.0;
                for (std::int32_t i = 0; i < n; ++i) {
                    drop_reward_bonus(system, cell, direction);
                }
            }
            if (p > 0.0) {
                if (tavrin::chance(system.state().item_generator, p)) {
                    drop_reward_bonus(system, cell, direction);
                }
            } else {
                // With no fraction left, as for 2.0, the generator is stepped once in place of the
                // chance test.
                system.state().item_generator.discard(1);
            }
        }
    }
    // 8.
    if (defeated_id == 0) {
        return 0;
    }
    if (const std::int32_t k = system.roll_kotodama(defeated_id, true); k != 0) {
        // Bits 20 to 23 of the roll: 0x00300000 gives 3. Any non-zero roll returns here, so the
        // youkon is rolled only when no kotodama came.
        return (k >> 20) & 15;
    }
    const std::int32_t y = system.roll_youkon(true, false);
    if (y != 0) {
        const std::int32_t amount = system.youkon_amount(y);
        if (amount > 0) {
            // The sign tells the caller which reward it was: an amount of 40 returns -40. An
            // amount of zero or less falls through to 0.
            return -amount;
        }
    }
    return 0;
}

}  // namespace tavrin::battle
