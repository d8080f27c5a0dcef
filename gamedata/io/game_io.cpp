/*
 * Puts one menu implementation on the port registry for the life of an installation object, and
 * holds the item, level and equipment bodies that implementations share. The stat preview combines
 * a unit's base stats, its passive bonus and the bag's equipment, then repeats the sum with a
 * candidate piece put on or taken off. The item operations work on the bag or on lists handed in,
 * which the caller keeps. They read through get() and turn to get_mutable() only for a change,
 * with indexes checked before they reach an entry. Yes-or-no questions are separate from acts, and
 * the acts check again only in part.
 */
#include "gamedata/io/game_io.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "gamedata/common/saturate.h"
#include "gamedata/items/item_name.h"
#include "gamedata/items/unit_stats.h"
#include "gamedata/party/party.h"
#include "gamedata/state/item_rules.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"
#include "platform/format.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::camp {

// The registry receives raw pointers, so this shared pointer is what keeps the implementation
// alive while the ports point at it. The destructor lists the same nine ports; a port added here
// must be added there too, or its pointer would outlive the object.
menu_io_installation_t::menu_io_installation_t(std::shared_ptr<io_t> io) : io_(std::move(io)) {
    if (io_ == nullptr) {
        return;
    }
    InstallPort<place_port_t>(io_.get());
    InstallPort<gauges_port_t>(io_.get());
    InstallPort<valets_port_t>(io_.get());
    InstallPort<skills_port_t>(io_.get());
    InstallPort<item_lists_port_t>(io_.get());
    InstallPort<bag_port_t>(io_.get());
    InstallPort<equipment_port_t>(io_.get());
    InstallPort<floor_items_port_t>(io_.get());
    InstallPort<messages_port_t>(io_.get());
}

namespace {

// Takes `Port` out unless another installation replaced it meanwhile.
template <class Port>
void uninstall(Port* mine) {
    // Both sides are `Port` pointers, so the comparison is between the same base part of the
    // object. If a second installation has taken the port over, the two differ and its entry
    // stays.
    if (FindPort<Port>() == mine) {
        InstallPort<Port>(nullptr);
    }
}

}  // namespace

menu_io_installation_t::~menu_io_installation_t() {
    if (io_ == nullptr) {
        return;
    }
    // This body runs before the member io_ is destroyed, so the ports are out of the registry
    // before the last reference can go. Naming the port explicitly converts the io_t pointer to
    // that base.
    uninstall<place_port_t>(io_.get());
    uninstall<gauges_port_t>(io_.get());
    uninstall<valets_port_t>(io_.get());
    uninstall<skills_port_t>(io_.get());
    uninstall<item_lists_port_t>(io_.get());
    uninstall<bag_port_t>(io_.get());
    uninstall<equipment_port_t>(io_.get());
    uninstall<floor_items_port_t>(io_.get());
    uninstall<messages_port_t>(io_.get());
}

}  // namespace tavrin::camp

namespace tavrin::data {

namespace {

// Battle configuration cells.
constexpr std::int32_t level_cap_cell = 6;
constexpr std::int32_t item_level_cap_cell = 10;

// Player ids whose equip answers can_players_equip gives.
constexpr std::int32_t first_player = 10;
constexpr std::int32_t second_player = 20;

std::array<std::int32_t, 4> truncated_sum(const info::stat_block_t& a, const info::stat_block_t& b,
                                          const info::stat_block_t& c) {
    std::array<std::int32_t, 4> out{};
    // The three parts are added before the fraction is cut. With 10.6, 2.7 and 0 the sum 13.3
    // gives 13, while cutting each part first would give 12.
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = tdl::truncate_to_int32(a[i] + b[i] + c[i]);
    }
    return out;
}

bool in_range(const item_list_t& list, std::int32_t index) {
    // The sign is tested before the cast, because -1 as a size_t would become a huge number.
    return index >= 0 && static_cast<std::size_t>(index) < list.entries.size();
}

// An equip or unequip rule's code as an answer: allowed, or cursed while the
// caller accepts cursed pieces.
bool accepted(std::int32_t code, bool cursed) {
    return code == item_code::allowed || (code == item_code::cursed && cursed);
}

}  // namespace

camp::level_info_t io_t::player_level_info() {
    camp::level_info_t info;
    info.player = active_player();
    const level_exp_t& record = player_record();
    info.level = record.level;
    info.best_level = record.best_level;
    // Default 1, not the level rules' 100: without the cell every level
    // shows as capped.
    const std::int32_t cap = config::get_int(level_cap_cell, 1);
    // At or above the cap the experience fields keep the defaults of level_info_t.
    if (record.level < cap) {
        info.experience = record.experience;
        // The subtraction runs in 64 bits and the result is held to at least 1. If the next level
        // needs 500, a record with 480 shows 20 and one with 520 shows 1, not -20.
        const std::int64_t needed =
            static_cast<std::int64_t>(info::exp_for_level(record.level + 1)) - record.experience;
        info.needed = saturate_to_int32(std::max<std::int64_t>(needed, 1));
    }
    return info;
}

camp::params_t io_t::unit_params(std::int32_t unit, const item_t* candidate, bool equip,
                                 std::int32_t colour) {
    camp::params_t params;
    const info::stat_block_t base = unit_stats(unit);
    // The passive bonus is worked out on the base stats alone and used unchanged in both sums
    // below, so the previewed change comes from equipment only.
    const info::stat_block_t passive = apply_passive_bonus(unit, base);
    const item_list_t& bag = item_bag().get();
    const info::stat_block_t equipment = equipment_set_bonus(base, bag, unit);
    params.stats = truncated_sum(base, equipment, passive);

    bool highlight = false;
    if (candidate != nullptr) {
        info::stat_block_t previewed{};
        if (equip) {
            previewed = equipment_set_bonus(base, bag, unit, candidate, true);
        } else {
            // The equipment without the candidate, computed on a copy that
            // tells nobody of the change.
            item_list_t without = bag.quiet_copy();
            // This search serves a candidate that is a copy rather than an entry of the bag. It
            // accepts only a piece this unit is wearing, so an equal piece lying loose or worn by
            // another is not removed.
            const auto found = std::find_if(
                without.entries.begin(), without.entries.end(),
                [&](const item_t& e) { return e.is_worn() && e.owner == unit && e == *candidate; });
            // A candidate that points into the bag gives its position directly, which tells equal
            // entries apart; the position also fits the copy, whose entries stand in the same
            // order. Otherwise the search result counts. When nothing was found the position
            // equals the size, nothing is erased, and the preview shows no change from removal.
            const std::ptrdiff_t position =
                candidate >= bag.entries.data() &&
                        candidate < bag.entries.data() + bag.entries.size()
                    ? candidate - bag.entries.data()
                    : found - without.entries.begin();
            if (static_cast<std::size_t>(position) < without.entries.size()) {
                without.entries.erase(without.entries.begin() + position);
            }
            previewed = equipment_set_bonus(base, without, unit);
        }
        const std::array<std::int32_t, 4> after = truncated_sum(base, previewed, passive);
        for (std::size_t i = 0; i < after.size(); ++i) {
            // Widened first, as the difference of two 32-bit values may not fit in 32 bits. A stat
            // going from 13 to 11 gives -2.
            params.change[i] =
                saturate_to_int32(static_cast<std::int64_t>(after[i]) - params.stats[i]);
        }
        highlight = equip && candidate->is_unique();
    }

    for (const item_t& entry : bag.entries) {
        // Unit 0 gets no names at all, even from entries whose owner is 0.
        if (entry.info == nullptr || !entry.is_unique() || entry.owner != unit || unit == 0) {
            continue;
        }
        const std::int32_t kind = entry.kind();
        if (!is_equipment_kind(kind)) {
            continue;
        }
        std::u16string name = item_display_name(entry, item_form::equipment_long);
        // The names remain those of the pieces in the bag; the candidate adds only its level to a
        // piece with the same id. Colour 0xFF8000 and level 3 append " [ff8000]+3[]".
        if (highlight && entry.id == candidate->id) {
            const auto bits = static_cast<std::uint32_t>(colour);
            const std::uint32_t red = bits >> 16 & 0xFFu;
            const std::uint32_t green = bits >> 8 & 0xFFu;
            const std::uint32_t blue = bits & 0xFFu;
            name += platform::format(u" [%02x%02x%02x]%+d[]", red, green, blue, candidate->level);
        }
        // The kind was checked above because it becomes the array index, counted from the weapon
        // kind. A later entry of the same kind replaces the earlier name.
        params.names[static_cast<std::size_t>(kind - info::unitinf_t::kind_weapon)] =
            std::move(name);
    }
    return params;
}

camp::params_t io_t::player_params(const item_t* candidate, bool equip, std::int32_t colour) {
    return unit_params(active_player(), candidate, equip, colour);
}

bool io_t::can_add_item(const item_t& entry) {
    if (entry.is_worn()) {
        return false;
    }
    return item_bag().get().can_add(entry) == item_code::allowed;
}

std::int32_t io_t::add_item(const item_t& entry) {
    item_list_t& bag = item_bag().get_mutable();
    const std::size_t position = bag.add(entry);
    // The size is read after the add, so a position inside the list means the entry is there, and
    // one at or past the end means the bag did not take it.
    return position < bag.entries.size() ? camp::result::done : camp::result::refused;
}

bool io_t::is_free_entry(item_list_section_t* list, std::int32_t index) {
    if (list == nullptr) {
        return false;
    }
    const item_t* entry = entry_at(list->get(), index);
    // Only the two together block an entry: a cursed piece that is not worn is free, and so is a
    // worn piece without a curse.
    return entry != nullptr && !(entry->is_worn() && entry->is_cursed());
}

camp::result_pair_t io_t::take_from_stack(item_list_section_t* list, std::int32_t index,
                                          std::int32_t count) {
    // The index is checked although callers test it first: out of range,
    // nothing changes.
    if (list == nullptr || !in_range(list->get(), index)) {
        return {camp::result::refused, 0};
    }
    if (count <= 0) {
        return {camp::result::done, 0};
    }
    item_list_t& items = list->get_mutable();
    std::int32_t taken = 0;
    // Asking for 5 from a stack of 3 gives 3: the third erase_one reports that the entry is gone.
    // The loop must stop there, since the same index could now name the entry that followed.
    while (taken < count) {
        // A stack of more than one loses a piece; anything else goes, a worn
        // uncursed piece taken off first.
        const bool remains = items.erase_one(static_cast<std::size_t>(index), false);
        ++taken;
        if (!remains) {
            break;
        }
    }
    return {camp::result::done, taken};
}

bool io_t::can_change_level(item_list_section_t* list, std::int32_t index, std::int32_t delta) {
    if (list == nullptr) {
        return false;
    }
    const item_t* entry = entry_at(list->get(), index);
    if (entry == nullptr || entry->info == nullptr || !is_equipment_kind(entry->kind())) {
        return false;
    }
    const std::int64_t cap = config::get_int(item_level_cap_cell, 99);
    // An entry that is not unique counts as level 0. With a cap of 99, level 99 can only go down
    // and level -99 only up.
    const std::int64_t level = entry->is_unique() ? entry->level : 0;
    return delta < 0 ? level > -cap : level < cap;
}

camp::result_pair_t io_t::change_level(item_list_section_t* list, std::int32_t index,
                                       std::int32_t delta) {
    if (delta == 0 || list == nullptr) {
        return {camp::result::refused, 0};
    }
    const bool allowed = can_change_level(list, index, delta);
    item_list_t& items = list->get_mutable();
    item_t* entry = entry_at(items, index);
    if (entry == nullptr || !allowed) {
        return {camp::result::done, 0};
    }
    const std::int64_t cap = config::get_int(item_level_cap_cell, 99);
    // Level 97 raised by 5 under a cap of 99 becomes 99, and the answer reports 2, the levels
    // really gained rather than those asked for.
    const std::int64_t old_level = entry->level;
    // In 64 bits: a large delta must not wrap past the cap.
    const std::int64_t new_level = std::max(std::min(old_level + delta, cap), old_level);
    entry->level = saturate_to_int32(new_level);
    return {camp::result::done, saturate_to_int32(new_level - old_level)};
}

bool io_t::can_transfer(item_list_section_t* destination, item_list_section_t* source,
                        std::int32_t index) {
    if (destination == nullptr || source == nullptr || !in_range(source->get(), index)) {
        return false;
    }
    // The rules are asked about moving one piece, whatever amount a later transfer will move.
    return destination->get().can_move_one(source->get(), static_cast<std::size_t>(index)) ==
           item_code::allowed;
}

std::int32_t io_t::transfer(item_list_section_t* destination, item_list_section_t* source,
                            std::int32_t index, bool whole_stack) {
    // A bad index or one list as both ends is refused before anything is
    // marked changed.
    if (destination == nullptr || source == nullptr || destination == source ||
        !in_range(source->get(), index)) {
        return camp::result::refused;
    }
    item_list_t& to = destination->get_mutable();
    item_list_t& from = source->get_mutable();
    to.move(from, static_cast<std::size_t>(index), whole_stack);
    return camp::result::kept;
}

std::pair<bool, bool> io_t::can_players_equip(std::int32_t index, bool cursed) {
    const item_list_t& bag = item_bag().get();
    const auto answer = [&](std::int32_t unit) {
        // An index outside the bag becomes a code of its own, so both players get false without
        // the bag being asked.
        const std::int32_t code = in_range(bag, index)
                                      ? bag.can_equip(static_cast<std::size_t>(index), unit)
                                      : item_code::not_in_list;
        return accepted(code, cursed);
    };
    return {answer(first_player), answer(second_player)};
}

bool io_t::can_equip(const camp::equip_request_t* request, bool cursed) {
    if (request == nullptr) {
        return false;
    }
    const item_list_t& bag = item_bag().get();
    if (!in_range(bag, request->index)) {
        return false;
    }
    return accepted(bag.can_equip(static_cast<std::size_t>(request->index), request->unit), cursed);
}

bool io_t::can_unequip(const camp::equip_request_t* request, bool cursed) {
    if (request == nullptr) {
        return false;
    }
    const item_list_t& bag = item_bag().get();
    if (!in_range(bag, request->index)) {
        return false;
    }
    // Only the index is used here; the unit in the request plays no part.
    return accepted(bag.can_unequip(static_cast<std::size_t>(request->index)), cursed);
}

item_t* entry_at(item_list_t& list, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.entries.size()) {
        return nullptr;
    }
    // The pointer leads into the list's own storage, so adding or erasing entries can leave it
    // dangling.
    return &list.entries[static_cast<std::size_t>(index)];
}

const item_t* entry_at(const item_list_t& list, std::int32_t index) {
    // The cast only lets both overloads share one check; nothing is written, and the result is
    // const again on return.
    return entry_at(const_cast<item_list_t&>(list), index);
}

}  // namespace tavrin::data
