// The battle interface's changes to the bag and the floor: floor items and
// traps under the player, picking up, equipping and unequipping, dropping,
// swapping, summons, the route of the party, captions, notices, the log and
// the manual.

#include <deque>
#include <string>

#include "base/driver/driver.h"
#include "base/log.h"
#include "battle/io/battle_io.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/floor/floor_identity.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/free_cells.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"
#include "field/floor/implement.h"
#include "gamedata/items/item_name.h"
#include "gamedata/items/unit_stats.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/small_records.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_numeric.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// Battle-text group 2 keys.
constexpr std::int32_t dropped_key = 8;
constexpr std::int32_t equipped_key = 126;
constexpr std::int32_t unequipped_key = 127;
constexpr std::int32_t cursed_key = 131;
constexpr std::int32_t swapped_key = 135;
// The two valet lines also receive the wearer through set_unit; the player's lines are given the
// item alone.
constexpr std::int32_t valet_equipped_key = 294;
constexpr std::int32_t valet_unequipped_key = 295;
constexpr std::int32_t log_group = 2;
// Log kinds of the equip lines and the flags their kind carries.
constexpr std::int32_t player_log_kind = 7;
constexpr std::int32_t valet_log_kind = 56;
// Joined to the kind by a bitwise or: player kind 7 becomes 0xc7 and valet kind 56 (0x38) becomes
// 0xf8.
constexpr std::int32_t menu_log_flags = 0xc0;
// Passive kinds: the equip message rows, the identification of the whole
// bag after an equip.
constexpr std::int32_t equip_message_kind = 58;
// Asked only when no row of the first kind gives a key, so the order of the two kinds decides
// which message wins.
constexpr std::int32_t equip_message_fallback_kind = 59;
// Asked of the player's own passives in auto_identify, whereas identify_passive_kind below is
// looked up in the table of the item just worn.
constexpr std::int32_t auto_identify_passive = 143;
// Passive kind 143 rows of an item trigger the identification pass.
constexpr std::int32_t identify_passive_kind = 143;
// The curse's single effect and the player's motion.
constexpr std::int32_t curse_effect = 34;
constexpr std::int32_t curse_motion = 11;
// Placement kind of a dropped or swapped item.
constexpr std::int32_t put_down_placement = 6;
// The unit-record kind of a valet.
constexpr std::int32_t valet_record_kind = 1;

// The player's unit id is integer variable 0. Without a link or without variables the answer is 0.
// The equip and unequip lines compare a unit with it to choose between the player's and the
// valet's wording.
std::int32_t current_player_id(game_link_t* link) {
    return link != nullptr && link->int_value_count() > 0 ? link->int_value(0) : 0;
}

// The log stamp of a menu line: the act counter with the line's kind and
// the menu flags above it.
std::uint64_t menu_log_stamp(const system_t& system, std::int32_t kind) {
    // The cast to an unsigned 32-bit value keeps the counter in the low half of the stamp, so that
    // no sign bits reach the kind above it. Without battle globals the counter is 0.
    const std::uint64_t counter =
        system.globals != nullptr ? static_cast<std::uint32_t>(system.globals->kept.act_serial) : 0;
    // Kind 7 with act counter 5 gives 0x000000C700000005. The kind is widened to 64 bits before
    // the shift, since shifting a 32-bit value by 32 is undefined.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(kind | menu_log_flags)) << 32 |
           counter;
}

// Returns an owned copy of the text, so callers can hand it to a message or to log_line without
// minding the table's view.
std::u16string group2_text(std::int32_t key) {
    return std::u16string(bttext::wide_text(bttext::find(log_group, key)).view());
}

}  // namespace

void io_t::log_line(std::u16string text, std::int32_t kind) {
    // Without an interface view the line is dropped silently; the bag and floor changes of the
    // callers do not depend on it.
    if (Interface::interface_t* facade = system_.interface_view) {
        facade->container()->push(
            facade->log(menu_log_stamp(system_, kind), basic_string_t<char16_t>(text.c_str())));
    }
}

// ---- what lies under the player

std::shared_ptr<unit::litem_t> io_t::floor_item_under_player(const data::item_t& entry) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (pc == nullptr || system_.lowers == nullptr) {
        return nullptr;
    }
    // Remembers the first interchangeable item while the search goes on, since an equal one may
    // still follow on the same cell.
    std::shared_ptr<unit::litem_t> alike;
    // The rectangle covers the player's own cell: at (4, 7) it is {4, 7, 5, 8}.
    for (const auto& object :
         system_.lowers->objects_in_rect({pc->x, pc->y, pc->x + 1, pc->y + 1})) {
        auto item = std::dynamic_pointer_cast<unit::litem_t>(object);
        if (item == nullptr) {
            continue;
        }
        // An equal entry ends the search at once, even when an interchangeable one was met before
        // it.
        if (item->item == entry) {
            return item;
        }
        if (alike == nullptr && item->item.same_as(entry)) {
            alike = item;
        }
    }
    return alike;
}

// Finds a trap by the address of its record, not by its contents, so callers must pass the very
// record the floor object points to. Null when the player or the floor's object list is absent.
std::shared_ptr<unit::ltrap_t> io_t::trap_under_player(const info::unitinf_t* record) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (pc == nullptr || system_.lowers == nullptr) {
        return nullptr;
    }
    for (const auto& object :
         system_.lowers->objects_in_rect({pc->x, pc->y, pc->x + 1, pc->y + 1})) {
        auto trap = std::dynamic_pointer_cast<unit::ltrap_t>(object);
        if (trap != nullptr && trap->record == record) {
            return trap;
        }
    }
    return nullptr;
}

bool io_t::has_player() {
    return player() != nullptr;
}

bool io_t::unit_joinable(std::int32_t unit) {
    game_link_t* link = game();
    // A valet already on the floor cannot join again, so presence rules the unit out before its
    // records are looked at.
    if (player() == nullptr || link == nullptr || system_.is_unit_present(unit, true)) {
        return false;
    }
    const info::unitinf_t* record = info::find_unitinf(unit);
    // Two records are needed: the unit table must call it a valet, and the saved game must hold a
    // valet record for it.
    return record != nullptr && record->kind() == valet_record_kind &&
           link->valet_record(unit) != nullptr;
}

std::shared_ptr<void> io_t::route_query() {
    // Handed out as shared_ptr<void>, so the receiver has to cast back to exactly this deque type.
    auto cells = std::make_shared<std::deque<std::int32_t>>();
    const stratum::implement_t* grid = logic::floor_grid(system_);
    for (const auto& unit : system_.chain_units(false)) {
        if (unit == nullptr || !unit->is_free_for_command()) {
            continue;
        }
        const auto area = unit->area();
        // A unit gives one index for each cell it covers, row by row, with the far edges excluded:
        // an area from (3, 4) to (5, 6) adds (3, 4), (4, 4), (3, 5) and (4, 5).
        for (std::int32_t y = area.y0; y < area.y1; ++y) {
            for (std::int32_t x = area.x0; x < area.x1; ++x) {
                cells->push_back(logic::cell_index_of(grid, x, y));
            }
        }
    }
    return cells;
}

bool io_t::item_target(const info::unitinf_t* record) {
    return trap_under_player(record) != nullptr;
}

// ---- picking up

std::int32_t io_t::pick_up(const data::item_t& entry, bool silent, std::int32_t* cell,
                           const std::int32_t* equip_unit, std::int32_t* equip_result) {
    // Player and floor item are looked up afresh on each call, because the caller's entry is only
    // a description of the item and not the floor object itself.
    const std::shared_ptr<unit::player_unit_t> pc = player();
    const std::shared_ptr<unit::litem_t> item = floor_item_under_player(entry);
    game_link_t* link = game();
    if (pc == nullptr || item == nullptr || link == nullptr) {
        return camp::result::refused;
    }
    // Read before the step runs, as the step may take the item off the floor. discard_item needs
    // this cell to put its own item down there.
    if (cell != nullptr) {
        *cell = logic::cell_index_of(logic::floor_grid(system_), item->x, item->y);
    }
    act::order_list_t orders;
    // The screen does the actual pick-up and records its presentation in the order list; what
    // follows only decides whether to show it and whether to wear the item.
    const screen_pick_up_t step = screen_.pick_up_step(*item, *pc, orders);
    // A silent caller gets the change without its presentation: the recorded orders are discarded,
    // and the caller writes its own log line.
    if (!silent && step.done) {
        screen_.play_orders(orders, false);
    }
    if (!step.done) {
        return camp::result::refused;
    }
    // step.index is the new entry's place in the bag. When it is negative no wear is tried and
    // equip_result keeps the value the caller gave it.
    if (equip_unit != nullptr && step.index >= 0) {
        const std::int32_t result =
            link->bag_for_change().equip(static_cast<std::size_t>(step.index), *equip_unit, true,
                                         [this] { return player_has_passive107(); });
        // The wear's answer travels only through this pointer; the return value reports the
        // pick-up alone.
        if (equip_result != nullptr) {
            *equip_result = result;
        }
    }
    return camp::result::done;
}

bool io_t::can_store_floor_item(const data::item_t* floor_item) {
    game_link_t* link = game();
    if (floor_item == nullptr || link == nullptr) {
        return false;
    }
    const std::shared_ptr<unit::litem_t> item = floor_item_under_player(*floor_item);
    // can_add answers 0 when the bag accepts the item, so 0 is the success case here. An item
    // still marked as worn is refused.
    return item != nullptr && !item->item.is_worn() && link->bag().can_add(item->item) == 0;
}

bool io_t::can_take_floor_item(std::int32_t unit, const data::item_t* floor_item) {
    // This check also covers a null floor item, a missing game link and an empty cell, which is
    // why the code below uses all three without testing them again.
    if (!can_store_floor_item(floor_item)) {
        return false;
    }
    const std::shared_ptr<unit::litem_t> item = floor_item_under_player(*floor_item);
    // The wear is asked of a bag holding the item as its last entry.
    data::item_list_t bag = game()->bag().quiet_copy();
    // Only the copy grows, so asking leaves the real bag as it was. With five entries in the bag
    // the item is asked about at position 5.
    bag.push_back(item->item);
    return bag.can_equip(bag.entries.size() - 1, unit) == 0;
}

std::int32_t io_t::item_action_test(const data::item_t* floor_item, bool* keep_menu) {
    if (floor_item == nullptr) {
        return camp::result::refused;
    }
    // This is a real pick-up and not a trial: it is not silent, so the orders play, and neither
    // the cell nor a wear is asked for.
    const std::int32_t result = pick_up(*floor_item, false, nullptr, nullptr, nullptr);
    // keep_menu is written only on success; after a refusal the caller's value stands.
    if (result == camp::result::done && keep_menu != nullptr) {
        *keep_menu = false;
    }
    return result;
}

// ---- equipping

std::int32_t io_t::equip_message_key() {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (pc == nullptr) {
        return 0;
    }
    // The rows' three condition slots name items the player must wear (a
    // positive id), must not wear (a negative one) or nothing (0).
    data::equipment_pattern_t worn{};
    // Without a game link the pattern stays all zero, so rows are then matched against a player
    // who wears nothing.
    if (game_link_t* link = game()) {
        const std::int32_t owner = pc->origin_record != nullptr ? pc->origin_record->id() : 0;
        worn = data::equipment_pattern(link->bag(), owner);
    }
    // Goes through the rows kind by kind and returns the first match, so the order in which the
    // player's passives are listed matters within a kind.
    for (const std::int32_t kind : {equip_message_kind, equip_message_fallback_kind}) {
        for (const auto& [row, count] : pc->passives_of(kind)) {
            if (row == nullptr) {
                continue;
            }
            // The value as an integer: NaN is 0, out-of-range values saturate.
            const std::int32_t key = tdl::truncate_to<std::int32_t>(row->value_1());
            const data::equipment_pattern_t condition{row->parameter(0), row->parameter(1),
                                                      row->parameter(2)};
            // A key of 0 means the row has no message and the search goes on. A condition {5, -9,
            // 0} asks for item 5 worn and item 9 not worn, with the third slot free.
            if (key != 0 && data::pattern3_matches(worn, condition)) {
                return key;
            }
        }
    }
    return 0;
}

void io_t::refresh_after_equipment(bool animate) {
    game_link_t* link = game();
    if (link != nullptr) {
        // Comes first, so that the player values worked out further down no longer rest on the old
        // equipment.
        link->equipment_changed();
    }
    const std::shared_ptr<unit::player_unit_t> pc = player();
    if (pc == nullptr) {
        return;
    }
    // Must precede the hook and the gauge: both would otherwise work from values cached before the
    // change.
    pc->clear_caches();
    // The player refresh: what the player's passives decide on the floor
    // (its terrain presence, its step and the floor's combined flags) is
    // worked out again and shown at once, as after a placement.
    if (system_.hooks() != nullptr && system_.hooks()->player_placed) {
        system_.hooks()->player_placed(*pc);
    }
    if (Interface::interface_t* facade = system_.interface_view) {
        // The last argument is the opposite of animate: a wear passes animate as true and hands on
        // false, while unequipping, dropping and swapping hand on true.
        facade->container()->push(facade->set_pc_hp(pc->raw_hp(), pc->max_hp(), !animate));
    }
}

// The common end of equip_item and log_item_event, run once the bag has changed. A result above 0
// starts the identification, and 2 adds the curse on top. remembered_key must have been read
// before the wear, or a new equip message could not be told from the old one.
std::int32_t io_t::finish_equip(std::int32_t unit, std::int32_t result, const data::item_t& item,
                                std::int32_t remembered_key, camp::node_t* ctx) {
    game_link_t* link = game();
    // 3. The line of the wear.
    const bool on_player = unit == current_player_id(link);
    bttext::message_t message(group2_text(on_player ? equipped_key : valet_equipped_key));
    message.set_item(item);
    if (!on_player) {
        message.set_unit(unit);
    }
    log_line(message.str(), on_player ? player_log_kind : valet_log_kind);
    // 4. A new equip message of the player's passives.
    const std::int32_t key = equip_message_key();
    // Logged only when the wear brought a different message: a key that was already active before,
    // or no key at all, adds no line.
    if (key != 0 && key != remembered_key) {
        log_line(group2_text(key), player_log_kind);
    }
    // 5. The aftermath.
    refresh_after_equipment(true);
    const std::shared_ptr<unit::player_unit_t> pc = player();
    Interface::interface_t* facade = system_.interface_view;
    bool ending_motion = true;
    if (result > 0) {
        // The table is built for the wearer, so the lookup below sees the item's passives as they
        // count for this unit.
        const data::passive_table_t table = item.passive_table(unit, true);
        // The item's row only starts the pass; auto_identify still asks whether the player has the
        // passive. It runs after the refresh above, so the player's caches from before the wear
        // are already gone.
        if (table.contains(info::passive_kind(identify_passive_kind))) {
            auto_identify();
        }
        // The worn item's own id is identified in either case, even when the pass over the whole
        // bag did not run.
        identify_kind(item.id);
        // The floor items of that id show their name as now known.
        if (facade != nullptr && system_.lowers != nullptr) {
            // Other pieces of the same id may lie anywhere on the floor, so the full object list
            // is searched and not just the player's cell.
            for (const auto& listed : system_.lowers->entries()) {
                const auto* lying = dynamic_cast<const unit::litem_t*>(listed.object.get());
                if (lying != nullptr && lying->item.id == item.id) {
                    facade->container()->push(facade->set_footer(
                        static_cast<Interface::unit_t>(lying->serial),
                        basic_string_t<char16_t>(
                            data::item_display_name(lying->item, 0, 3, 8, 3, 8, false, false, false)
                                .c_str())));
                }
            }
        }
    }
    if (result == 2) {
        bttext::message_t cursed(group2_text(cursed_key));
        cursed.set_unit(unit);
        log_line(cursed.str(), on_player ? player_log_kind : valet_log_kind);
        if (facade != nullptr && pc != nullptr) {
            const Interface::grid_rect_t cell{pc->x, pc->y, pc->x + 1, pc->y + 1};
            // The effect plays on the player's cell even when a valet is the one wearing the item.
            facade->container()->push(facade->singly(
                curse_effect, cell, static_cast<Interface::unit_t>(pc->serial), cell));
            // The motion is played only if the player is the wearer; a cursed valet item gets the
            // log line and the effect but no motion.
            if (pc->record_id() == unit) {
                facade->container()->push(
                    facade->play_motion(static_cast<Interface::unit_t>(pc->serial), curse_motion));
                // The curse motion takes the place of the ending motion, which the step routine
                // below is then told to leave out.
                ending_motion = false;
            }
        }
    }
    if (facade != nullptr) {
        facade->container()->push(facade->wait_time(0.0));
    }
    if (pc != nullptr) {
        // Wearing an item goes through the screen's step routine, which receives the menu's ctx.
        // unequip_item and drop_item do not do this, and they answer done where this method
        // answers accepted.
        screen_.per_step_routine(*pc, logic::pc_kind27_flag(*pc), ctx, -1, ending_motion);
    }
    return camp::result::accepted;
}

std::int32_t io_t::equip_item(const camp::equip_request_t* request, camp::node_t* ctx) {
    game_link_t* link = game();
    // entry_at also guards the index, so the cast to an unsigned position below starts from an
    // index that named an entry.
    if (request == nullptr || link == nullptr ||
        data::entry_at(link->bag(), request->index) == nullptr) {
        return camp::result::refused;
    }
    // Has to be read before the bag changes, because finish_equip compares it with the key that
    // holds after the wear.
    const std::int32_t remembered = equip_message_key();
    const std::int32_t unit = request->unit;
    const std::size_t position = static_cast<std::size_t>(request->index);
    const std::int32_t result = link->bag_for_change().equip(
        position, unit, true, [this, unit] { return unit_has_passive107(unit); });
    // Copied after the wear, so the item passed on is in its worn state. This relies on equip
    // leaving the entry at the same position.
    const data::item_t item = link->bag().entries[position];
    return finish_equip(unit, result, item, remembered, ctx);
}

std::int32_t io_t::log_item_event(std::int32_t unit, const data::item_t* floor_item,
                                  camp::node_t* ctx) {
    game_link_t* link = game();
    if (floor_item == nullptr || link == nullptr) {
        return camp::result::refused;
    }
    // Taken before the pick-up for the same reason as in equip_item: the wear happens inside
    // pick_up.
    const std::int32_t remembered = equip_message_key();
    std::int32_t result = 0;
    // A copy, since the pointer may lead to the floor object that the pick-up removes.
    const data::item_t wanted = *floor_item;
    // Silent, so that only the equip line is shown. The result stays 0 if the item entered the bag
    // but no wear was tried.
    if (pick_up(wanted, true, nullptr, &unit, &result) != camp::result::done) {
        return camp::result::refused;
    }
    return finish_equip(unit, result, wanted, remembered, ctx);
}

std::int32_t io_t::unequip_item(const camp::equip_request_t* request) {
    game_link_t* link = game();
    if (request == nullptr || link == nullptr ||
        data::entry_at(link->bag(), request->index) == nullptr) {
        return camp::result::refused;
    }
    data::item_t& entry = link->bag_for_change().entries[static_cast<std::size_t>(request->index)];
    // An owner of 0 means the piece is not worn. Entries that are not unique keep their owner
    // field untouched.
    if (entry.is_unique() && entry.owner != 0) {
        entry.owner = 0;
    }
    const data::item_t item = entry;
    refresh_after_equipment(false);
    // Decided by the request's unit, as the entry's owner has just been cleared and no longer
    // tells who wore it.
    const bool on_player = request->unit == current_player_id(link);
    bttext::message_t message(group2_text(on_player ? unequipped_key : valet_unequipped_key));
    message.set_item(item);
    if (!on_player) {
        message.set_unit(request->unit);
    }
    log_line(message.str(), on_player ? player_log_kind : valet_log_kind);
    return camp::result::done;
}

void io_t::auto_identify() {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    game_link_t* link = game();
    if (pc == nullptr || link == nullptr || !pc->has_passive(auto_identify_passive)) {
        return;
    }
    // The ids are gathered before anything is identified, so the bag is not altered while it is
    // being walked. Two unidentified entries of one id put that id in the list twice.
    std::vector<std::int32_t> ids;
    for (const data::item_t& entry : link->bag().entries) {
        if (entry.id != 0 && !entry.is_identified()) {
            ids.push_back(entry.id);
        }
    }
    // With nothing to identify the method leaves before bag_for_change, so the bag is not marked
    // changed for no reason.
    if (ids.empty()) {
        return;
    }
    // bag_for_change marks the bag changed.
    static_cast<void>(link->bag_for_change());
    for (const std::int32_t id : ids) {
        identify_kind(id);
    }
}

// ---- dropping and swapping

bool io_t::can_put_item(std::int32_t index) {
    game_link_t* link = game();
    const std::shared_ptr<unit::player_unit_t> pc = player();
    const data::item_t* entry = link != nullptr ? data::entry_at(link->bag(), index) : nullptr;
    // is_releasable also requires an info record, which the query below reads without a further
    // test.
    if (entry == nullptr || !is_releasable(*entry) || pc == nullptr) {
        return false;
    }
    // The same query and search as in drop_item, so that the menu's answer agrees with what the
    // drop then does; a change to one belongs in both.
    const logic::placement_query_t query{0, entry->info->kind(), 1, entry->id, &system_};
    return logic::find_nearby_free_cell({pc->x, pc->y}, pc->dir, query, &logic::can_occupy_query)
        .found;
}

// Puts one piece of a bag entry on a free cell near the player. The floor item is made first and
// the bag entry reduced last, so a failed placement cannot lose the item.
std::int32_t io_t::drop_item(std::int32_t index, bool* keep_menu) {
    game_link_t* link = game();
    const std::shared_ptr<unit::player_unit_t> pc = player();
    const data::item_t* found = link != nullptr ? data::entry_at(link->bag(), index) : nullptr;
    if (found == nullptr || !is_releasable(*found) || pc == nullptr) {
        return camp::result::refused;
    }
    const logic::placement_query_t query{0, found->info->kind(), 1, found->id, &system_};
    const logic::free_cell_t free =
        logic::find_nearby_free_cell({pc->x, pc->y}, pc->dir, query, &logic::can_occupy_query);
    if (!free.found) {
        return camp::result::refused;
    }
    const std::size_t position = static_cast<std::size_t>(index);
    // can_unequip answers 0 when taking the piece off is allowed. The player is refreshed at once,
    // before the item is placed.
    if (found->is_worn() && link->bag().can_unequip(position) == 0) {
        link->bag_for_change().unequip(position);
        refresh_after_equipment(false);
    }
    // Read again after the unequip, so that the floor item carries the current owner and not the
    // one seen at the start. From here on the copy is used and not the pointer into the bag.
    const data::item_t entry = link->bag().entries[position];
    const placed_lower_t placed =
        system_.add_floor_item(entry.info, free.cell, put_down_placement, entry, nullptr);
    if (placed.object == nullptr) {
        // The entry leaves the bag only once its floor item exists.
        return camp::result::refused;
    }
    if (Interface::interface_t* facade = system_.interface_view) {
        // The falling motion is optional: when there is none, the log line and the sound still
        // follow.
        if (actor_node_t fall =
                system_.drop_in_presentation(placed.chain, *placed.object, {}, 0.0)) {
            facade->container()->push(fall);
        }
        bttext::message_t message(group2_text(dropped_key));
        message.set_item(entry);
        log_line(message.str(), player_log_kind);
        facade->container()->push(facade->se(u"sb050", 1.0f));
    }
    if (keep_menu != nullptr) {
        *keep_menu = false;
    }
    // The position is still valid here because nothing was removed from the bag in between.
    link->bag_for_change().erase_one(position, true);
    return camp::result::done;
}

bool io_t::can_throw(const data::item_t* entry) {
    game_link_t* link = game();
    if (entry == nullptr || entry->id == 0 || link == nullptr || link->bag().entries.empty() ||
        player() == nullptr) {
        return false;
    }
    if (entry->info != nullptr) {
        const std::int32_t kind = entry->info->kind();
        const bool equipment = kind >= 7 && kind <= 9;
        // A unique entry fits with kinds 7 to 9, and any other entry with 6, 10 or 11. So kind 8
        // fits only as a unique piece, and kind 10 only as one that is not unique.
        const bool fits = entry->is_unique() ? equipment : (kind >= 6 && kind <= 11 && !equipment);
        // The info record must also belong to the entry's own id; a record of some other item
        // rules the entry out.
        if (entry->info->id() != entry->id || !fits) {
            return false;
        }
    }
    return true;
}

std::int32_t io_t::discard_item(const data::item_t* floor_item, bool* keep_menu,
                                std::int32_t index) {
    game_link_t* link = game();
    const data::item_t* found = link != nullptr ? data::entry_at(link->bag(), index) : nullptr;
    // An entry without an info record could not be put down: refused before
    // anything changes.
    if (floor_item == nullptr || found == nullptr || found->info == nullptr ||
        player() == nullptr) {
        return camp::result::refused;
    }
    // 1.
    const data::item_list_t saved = link->bag();
    // A copy, because the entry is about to leave the bag while its data is still needed for the
    // floor and the log line.
    data::item_t former = *found;
    // Kept so that the rollback below can tell whether the piece was taken off in the meantime.
    const std::int32_t original_owner = found->owner;
    const std::size_t position = static_cast<std::size_t>(index);
    if (former.is_worn() && link->bag().can_unequip(position) == 0) {
        // The owner is cleared in the bag and in the copy alike: the refresh reads the bag, and
        // the copy is what ends up on the floor.
        link->bag_for_change().entries[position].owner = 0;
        former.owner = 0;
        refresh_after_equipment(false);
    }
    // 2.
    link->bag_for_change().erase_one(position, true);
    // Copied before the pick-up, since the floor object may be gone afterwards. The copy names the
    // item in the log line and puts it back if the swap fails. The bag entry has already been
    // reduced, which can make room for the new item.
    const std::shared_ptr<unit::litem_t> picked_object = floor_item_under_player(*floor_item);
    const data::item_t picked = picked_object != nullptr ? picked_object->item : *floor_item;
    std::int32_t cell = -1;
    if (pick_up(*floor_item, true, &cell, nullptr, nullptr) != camp::result::done) {
        // Restores the whole saved bag, which returns the removed piece and its owner in one go.
        link->bag_for_change() = saved;
        // The refresh is needed only if the piece was taken off above: the restored bag has it
        // worn again, and the player's values must follow.
        if (former.owner != original_owner) {
            refresh_after_equipment(false);
        }
        return camp::result::refused;
    }
    // 4.
    const stratum::implement_t* grid = logic::floor_grid(system_);
    // Turns the cell index back into coordinates: with a width of 40, cell 85 is column 5, row 2.
    // The width of 1 avoids a division by zero when there is no grid.
    const std::int32_t width = grid != nullptr ? grid->width() : 1;
    const horizontal_t<std::int32_t> at{cell % width, cell / width};
    const placed_lower_t placed =
        system_.add_floor_item(former.info, at, put_down_placement, former, nullptr);
    if (placed.object == nullptr) {
        // Nothing is lost: the bag as it was, the picked item back on its
        // cell.
        LogPrintf("error: battle: swap: the bag item 0x%08X cannot be put down; nothing changes",
                  static_cast<std::uint32_t>(former.id));
        link->bag_for_change() = saved;
        system_.add_floor_item(picked.info, at, put_down_placement, picked, nullptr);
        return camp::result::refused;
    }
    bttext::message_t message(group2_text(swapped_key));
    message.set_item(former);
    // Second of two items given to the message: the one put down comes first, the one picked up
    // second.
    message.set_item(picked);
    log_line(message.str(), player_log_kind);
    if (keep_menu != nullptr) {
        *keep_menu = false;
    }
    // A result of its own, so the menu can tell a swap from a plain pick-up or drop, which answer
    // done.
    return camp::result::swapped;
}

// ---- traps

std::int32_t io_t::support_effect(const info::unitinf_t* record) {
    const std::shared_ptr<unit::player_unit_t> pc = player();
    const std::shared_ptr<unit::ltrap_t> trap = trap_under_player(record);
    if (pc == nullptr || trap == nullptr) {
        return camp::result::refused;
    }
    act::order_list_t orders;
    // When the flow declines, the orders recorded so far are thrown away and nothing is played.
    if (!screen_.trap_flow(*trap, *pc, orders)) {
        return camp::result::refused;
    }
    screen_.play_orders(orders, true);
    return camp::result::accepted;
}

// ---- captions, notices, the log and the manual

bool io_t::push_caption(basic_string_t<char16_t> text, std::weak_ptr<void> owner, bool replace) {
    // 1.
    if (replace) {
        // Done before the owner is examined, so a call with replace and a null owner simply
        // empties the stack.
        captions_.clear();
    }
    // 2. A null owner (never given, not merely expired) stops here.
    const bool null_owner =
        !owner.owner_before(std::weak_ptr<void>{}) && !std::weak_ptr<void>{}.owner_before(owner);
    // expired() could not make this distinction, as it is true for both cases. Ownership order
    // can: only a pointer that never had an owner ranks equal to an empty one in both directions.
    // Nothing is pushed or shown on this path.
    if (null_owner) {
        return true;
    }
    // 3.
    while (!captions_.empty() && captions_.back().owner.expired()) {
        // Only the back is cleaned, so an expired entry below a living one stays until it comes to
        // the top.
        captions_.pop_back();
    }
    // 4.
    const caption_entry_t given{text, owner};
    // An empty text without replace pushes nothing and so brings back the caption of the entry
    // below, for example after a menu has closed.
    if (replace || !text.empty()) {
        captions_.push_back(given);
    }
    // 5.
    const caption_entry_t& top = captions_.empty() ? given : captions_.back();
    // The floor's name always leads; the entry's text follows after a space, and an empty text
    // leaves the name alone.
    std::u16string caption = floor_name(floor_serial());
    if (!top.text.empty()) {
        caption += u" ";
        caption += std::u16string(top.text.view());
    }
    if (Interface::interface_t* facade = system_.interface_view) {
        // lock() gives null if the top entry's owner has expired, and the caption is then set
        // without an owner.
        facade->container()->push(facade->set_caption(basic_string_t<char16_t>(caption.c_str()),
                                                      top.owner.lock(), false));
    }
    return true;
}

void io_t::show_notice(std::u16string_view text, const camp::notice_t* notice) {
    screen_.show_notice(text, notice);
}

void io_t::post_log(std::u16string_view text) {
    if (Interface::interface_t* facade = system_.interface_view) {
        // The stamp here is the act counter alone, without the line kind and menu flags that
        // log_line adds.
        const std::uint64_t counter =
            system_.globals != nullptr ? system_.globals->kept.act_serial : 0;
        facade->container()->push(
            facade->log(counter, basic_string_t<char16_t>(std::u16string(text).c_str())));
    }
}

std::int32_t io_t::enqueue_action(camp::node_t* ctx, std::int32_t value) {
    // The value plays no part: whatever is passed, the manual opens and the answer is accepted.
    static_cast<void>(value);
    screen_.show_manual(ctx);
    return camp::result::accepted;
}

}  // namespace tavrin::battle
