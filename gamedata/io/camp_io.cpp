/*
 * Answers menu queries and carries out bag changes on the game's global saved state. The object
 * itself holds just a weak reference to the caption viewer, so values are fetched anew on a call
 * and not cached. Stats come in two steps: unit_stats gives the base block, and
 * apply_passive_bonus takes such a block and returns the additions alone, not the sum. make_io
 * decides whether a menu gets this class or the battle's implementation.
 */
#include "gamedata/io/camp_io.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "gamedata/party/party.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/skill_records.h"
#include "tlib/info_tables.h"

namespace tavrin::camp {

// Every slot has a camp body: the base stays abstract, the camp does not.
static_assert(std::is_abstract_v<io_t> && std::is_abstract_v<data::io_t>);
// make_io builds this class, so it must stay concrete; a new pure function in a base without a
// body here stops the build at this line.
static_assert(!std::is_abstract_v<camp_io_t>);

namespace {

// The battle-text group of names and descriptions.
constexpr std::int32_t name_group = 1;

// The status reads in this file go through here, so that ensure_loaded has run before a field is
// used.
data::status_state_t& loaded_status() {
    data::status_state_t& status = data::status_state();
    status.ensure_loaded();
    return status;
}

// The kind of the item's own skill row, or 0 without one.
std::int32_t item_skill_kind(const data::item_t& entry) {
    const info::skillinf_t* row = info::find_skillinf(entry.id);
    return row != nullptr ? row->kind() : 0;
}

}  // namespace

value_pair_t<double> camp_io_t::player_hp() {
    const double hp = std::max(loaded_status().hp, 0.0);
    return {hp, hp};
}

value_pair_t<std::int32_t> camp_io_t::player_mp() {
    // The variable is raised to at least 0 first, because std::clamp is undefined when the low
    // bound exceeds the high one. For a saved MP of 45, a variable of 30 gives {30, 30} and one of
    // -5 gives {0, 0}.
    const std::int32_t maximum = std::max(data::get_int_value(data::max_mp_var), 0);
    const std::int32_t mp = std::clamp(loaded_status().mp, 0, maximum);
    return {mp, mp};
}

value_pair_t<std::int32_t> camp_io_t::player_hunger() {
    const std::int32_t hunger = loaded_status().hunger();
    return {hunger, hunger};
}

info::stat_block_t camp_io_t::player_base_stats() {
    return unit_stats(data::active_player());
}

bool camp_io_t::push_caption(basic_string_t<char16_t> text, std::weak_ptr<void> owner,
                             bool replace) {
    // Locking keeps the viewer alive until add returns, even if its owner lets go of it meanwhile.
    const std::shared_ptr<captions_i> viewer = captions_.lock();
    if (viewer == nullptr) {
        return false;
    }
    viewer->add(std::move(text), std::move(owner), replace);
    return true;
}

std::vector<info::skill_entry_t> camp_io_t::skill_list() {
    const std::int32_t best = data::player_best_level();
    std::vector<info::skill_entry_t> skills = info::learned_skills(data::active_player(), best, 0);
    data::party_bonus_passives(skills, data::party_bonus_kind_146, best, 1);
    return skills;
}

std::vector<info::skill_entry_t> camp_io_t::party_bonus_list() {
    std::vector<info::skill_entry_t> bonuses;
    data::party_bonus_passives(bonuses, data::party_bonus_kind, data::player_best_level(), 0);
    return bonuses;
}

data::party_bonus_table_t camp_io_t::party_bonus_table() {
    data::party_bonus_table_t table;
    data::build_party_bonus_table(table, data::player_best_level());
    return table;
}

basic_string_t<char16_t> camp_io_t::description_text(std::int32_t id, const info::skillinf_t*) {
    // Loads the texts (under their lock) when they are marked for loading.
    const bttext::group_t* group = bttext::find_group(name_group);
    if (group == nullptr) {
        return {};
    }
    const auto found = group->lists.find(id);
    // A list needs two texts because the second one is returned; an id with a single text gives an
    // empty string, as an unknown id does.
    if (found == group->lists.end() || found->second.size() < 2) {
        return {};
    }
    return found->second[1].wide();
}

bool camp_io_t::is_usable(std::int32_t index) {
    data::item_t* entry = data::entry_at(data::item_bag().get(), index);
    if (entry == nullptr || entry->info == nullptr || entry->is_unique()) {
        return false;
    }
    // A camp use needs no skill row. The other two kinds depend on the row's kind, and an item
    // without a row reads as kind 0 and is turned down.
    switch (entry->info->use_kind()) {
        case info::unitinf_t::use_in_camp:
            return true;
        case info::unitinf_t::use_with_append_row:
            return item_skill_kind(*entry) == info::skill_kind::append;
        case info::unitinf_t::use_with_refine_row: {
            const std::int32_t kind = item_skill_kind(*entry);
            return kind == info::skill_kind::refine || kind == info::skill_kind::append;
        }
        default:
            return false;
    }
}

std::int32_t camp_io_t::use_item(std::int32_t index, node_t*, const data::item_t* target,
                                 const data::item_t* target_entry) {
    data::item_t* entry = data::entry_at(data::item_bag().get(), index);
    if (entry == nullptr || entry->info == nullptr || entry->is_unique() || target == nullptr ||
        target_entry == nullptr) {
        return result::refused;
    }
    // Items of kind use_in_camp pass is_usable but are refused here. For the two remaining kinds
    // the row must fit as it does there: an append row suits both, a refine row just its own.
    const std::int32_t use_kind = entry->info->use_kind();
    if (use_kind != info::unitinf_t::use_with_append_row &&
        use_kind != info::unitinf_t::use_with_refine_row) {
        return result::refused;
    }
    const std::int32_t kind = item_skill_kind(*entry);
    const bool fits =
        kind == info::skill_kind::append ||
        (kind == info::skill_kind::refine && use_kind == info::unitinf_t::use_with_refine_row);
    if (!fits) {
        return result::refused;
    }
    // Mutable access is taken once no check can refuse, so a refused use leaves the bag alone. The
    // entry pointer must not be used after erase_one, which can remove the entry: the last piece
    // gives consumed, an earlier one kept.
    data::item_list_t& bag = data::item_bag().get_mutable();
    const bool remains = bag.erase_one(static_cast<std::size_t>(index), false);
    return remains ? result::kept : result::consumed;
}

std::int32_t camp_io_t::equip_item(const equip_request_t* request, node_t*) {
    if (request == nullptr) {
        return result::refused;
    }
    const std::int32_t unit = request->unit;
    data::item_list_t& bag = data::item_bag().get_mutable();
    // A negative index equips nothing yet still answers done. The test has to precede the cast,
    // which would turn -1 into a huge index.
    if (request->index >= 0) {
        bag.equip(static_cast<std::size_t>(request->index), unit, in_dungeon(),
                  [this, unit] { return unit_has_passive107(unit); });
    }
    return result::done;
}

std::int32_t camp_io_t::unequip_item(const equip_request_t* request) {
    // The index is checked although callers ask can_unequip first: out of
    // range, nothing changes.
    if (request == nullptr || data::entry_at(data::item_bag().get(), request->index) == nullptr) {
        return result::refused;
    }
    data::item_list_t& bag = data::item_bag().get_mutable();
    data::item_t& entry = bag.entries[static_cast<std::size_t>(request->index)];
    // The owner is cleared before the notification, so that code reacting to it sees the piece
    // off. An entry that is not worn answers done without one.
    if (entry.is_worn()) {
        entry.owner = 0;
        data::on_equipment_changed();
    }
    return result::done;
}

info::stat_block_t camp_io_t::unit_stats(std::int32_t unit) {
    const info::unitinf_t* record = info::find_unitinf(unit);
    if (record == nullptr) {
        return {};
    }
    // The camp grows every unit to the player's level.
    return data::compute_unit_stats(*record, data::player_level());
}

info::stat_block_t camp_io_t::apply_passive_bonus(std::int32_t unit,
                                                  const info::stat_block_t& base) {
    info::stat_block_t bonus{};
    // The player's table brings the status record's passives with it (the
    // passive queries add them for the global table).
    const data::passive_table_ptr table = data::unit_passives(unit);
    if (table == nullptr) {
        return bonus;
    }
    const data::passive_counts_t counts =
        data::count_table_and_condition_passives(info::passive_kind(1), *table, nullptr);
    for (const auto& [row, count] : counts) {
        if (row == nullptr) {
            continue;
        }
        const std::int32_t stat = row->parameter(0);
        // A row naming a stat outside the block is skipped rather than
        // written past it.
        if (stat < 0 || stat >= static_cast<std::int32_t>(bonus.size())) {
            continue;
        }
        const auto s = static_cast<std::size_t>(stat);
        // Rows work from the unchanged base, so several rows on one stat add up and do not
        // compound. With base 200, value_2 of 1, value_1 of 5 and a count of 2, the bonus grows by
        // (200 + 5) * 2 = 410.
        bonus[s] +=
            (static_cast<double>(row->value_2()) * base[s] + static_cast<double>(row->value_1())) *
            static_cast<double>(count);
    }
    return bonus;
}

info::stat_block_t camp_io_t::player_passive_bonus(const info::stat_block_t& base) {
    return apply_passive_bonus(data::active_player(), base);
}

std::shared_ptr<io_t> make_io(battle_io_source_i* battle, std::weak_ptr<captions_i> captions) {
    if (battle != nullptr) {
        // A battle source can still answer null, so the result is tested before falling back to a
        // new camp object.
        if (std::shared_ptr<io_t> io = battle->battle_io()) {
            return io;
        }
    }
    return std::make_shared<camp_io_t>(std::move(captions));
}

}  // namespace tavrin::camp
