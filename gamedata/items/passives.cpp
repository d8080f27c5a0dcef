/*
 * Gathers passive rows into tables keyed by kind, for units with their bag items and for valets,
 * and answers which rows apply and how many times. Unit tables are cached in the saved state and
 * valet tables in a holder the caller owns; a filled cache or holder is returned as it is, so
 * later changes show only after it has been emptied. Queries walk the table first, then
 * conditions, then the caller's extra passives. The party bonus functions stand apart: they read
 * the common group directly and need at least two entered players.
 */
#include "gamedata/items/passives.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

#include "gamedata/party/party.h"
#include "gamedata/party/youriki.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/tables.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::data {
namespace {

// The item passive groups: the base of the item's type or'd with these.
constexpr std::int32_t weapon_passive_base = 0x800000;
constexpr std::int32_t armour_passive_base = 0x400000;
// Like the append groups, this is or'd with the base of the item's type before the lookup: for a
// weapon it becomes 0x24810001.
constexpr std::int32_t extra_append_passive = 0x24010001;
constexpr std::int32_t kind_61 = 61;
// The largest youkon point that has a group: the id holds it in one byte.
constexpr std::int32_t max_youkon_group = 255;

// Copies are stored as a count on one entry, not as repeated entries. The entry keeps the row's
// address, so the row must outlive the table.
void insert_row(passive_table_t& table, const info::passiveinf_t& row, std::uint32_t count) {
    table.insert(
        {info::passive_kind(row.kind()), {passive_t{row.carrier_id(), row.word_1(), &row}, count}});
}

// The append passive group of an append id, 0 for ids without one.
std::int32_t append_passive(std::int32_t append) {
    // The ids do not follow the append numbers (7 gives ...06, 8 gives ...05, 9 gives ...08), so
    // they are looked up, not computed. Append 2 has no group.
    switch (append) {
        case 1:
            return 0x24010002;
        case 3:
            return 0x24000001;
        case 4:
            return 0x24000002;
        case 5:
            return 0x24000003;
        case 6:
            return 0x24000004;
        case 7:
            return 0x24000006;
        case 8:
            return 0x24000005;
        case 9:
            return 0x24000008;
        default:
            return 0;
    }
}

// The item's own rows (bit-6 items and unique entries).
void add_own_item_passives(const item_t& item, std::int32_t owner, bool worn_by_owner,
                           passive_table_t& table) {
    // Not checked for null here: both callers test item.info first.
    const info::unitinf_t& record = *item.info;
    if (!item.is_unique()) {
        return;
    }
    // The owner gets every row of the item. Another unit gets only the rows marked as shared, and
    // only while the item is worn and its record allows sharing.
    if (worn_by_owner || item.owner == owner) {
        add_passives_by_id(item.id, table, 1);
    } else if (item.is_worn() && record.shares_flagged_passives()) {
        for (const info::passiveinf_t& row : info::equal_range_passiveinf(item.id)) {
            if (row.shared_when_worn()) {
                insert_row(table, row, 1);
            }
        }
    }
}

passive_caches_t& caches() {
    return saved_state().passives;
}

passive_table_ptr build_table(std::int32_t unit) {
    auto table = std::make_shared<passive_table_t>();
    build_unit_passives(*table, unit);
    return table;
}

// Entries that test as empty are skipped before their skill id is read.
bool learned_among(std::int32_t skill, const std::vector<info::skill_entry_t>& learned) {
    return std::any_of(learned.begin(), learned.end(), [skill](const info::skill_entry_t& e) {
        return e.entry && e.entry.skill_id() == skill;
    });
}

// The condition table a query of `table` consults.
const condition_table_t* conditions_for(const passive_table_t& table,
                                        const condition_table_t* conditions) {
    // The table is recognised by its address, so only the cached global table itself, not a copy
    // of it, picks up the saved conditions. Any other table uses just what the caller passed,
    // which may be null.
    const passive_caches_t& cache = caches();
    if (cache.global == nullptr || cache.global.get() != &table) {
        return conditions;
    }
    // For the global table a missing status state means no conditions at all, even when the caller
    // passed some. Otherwise the caller's table takes precedence, and the saved one is loaded on
    // demand.
    status_state_t* status = saved_state().status.get();
    if (status == nullptr) {
        return nullptr;
    }
    if (conditions != nullptr) {
        return conditions;
    }
    status->ensure_loaded();
    return &status->conditions;
}

// An empty test accepts every row. Counts are keyed by the row's address, so the same row reached
// from several sources adds up in one place.
void count_into(passive_counts_t& counts, const info::passiveinf_t* row, std::uint32_t n,
                const passive_test_t& test) {
    if (row != nullptr && (!test || test(*row))) {
        counts[row] += n;
    }
}

}  // namespace

void add_passives_by_id(std::int32_t id, passive_table_t& table, std::uint32_t count) {
    // The append loop of add_item_passives relies on this: an append held in no slot comes in with
    // a count of 0 and must add nothing.
    if (count == 0) {
        return;
    }
    for (const info::passiveinf_t& row : info::equal_range_passiveinf(id)) {
        insert_row(table, row, count);
    }
}

bool is_item_borne_kind(info::passive kind) {
    static constexpr std::array<std::int32_t, 11> kinds{2, 3, 22, 23, 32, 50, 55, 56, 62, 63, 95};
    return std::find(kinds.begin(), kinds.end(), static_cast<std::int32_t>(kind)) != kinds.end();
}

// The type bases are masked out, so one id matches both weapon and armour groups: 0x24810001 and
// 0x24410001 both match 0x24010001. Pass the id without a base; with one, only the word comparison
// can match.
bool is_passive_entry(const passive_t& entry, std::int32_t id) {
    return entry.word == id || (entry.id & ~(weapon_passive_base | armour_passive_base)) == id;
}

void add_item_passives(const item_t& item, std::int32_t owner, bool worn_by_owner,
                       passive_table_t& table) {
    if (item.info == nullptr) {
        return;
    }
    const info::unitinf_t& record = *item.info;
    // These items work for any unit, whoever the owner is, and skip the unique and append rules
    // below. A count() of 3 enters each row with count 3; a count of 0 still enters it once.
    if (record.own_id_is_passive()) {
        add_passives_by_id(item.id, table,
                           static_cast<std::uint32_t>(std::max<std::int32_t>(item.count(), 1)));
        return;
    }
    add_own_item_passives(item, owner, worn_by_owner, table);
    const std::int32_t kind = record.kind();
    if (kind != info::unitinf_t::kind_weapon && kind != info::unitinf_t::kind_armour) {
        return;
    }
    // Append passives go to the owner alone; the sharing that add_own_item_passives allows for
    // worn items does not extend to them.
    if (!worn_by_owner && item.owner != owner) {
        return;
    }
    const std::int32_t base =
        kind == info::unitinf_t::kind_weapon ? weapon_passive_base : armour_passive_base;
    if ((item.flags & item_extra_append) != 0) {
        add_passives_by_id(base | extra_append_passive, table, 1);
    }
    // Slots holding the same append stack: a weapon with append 3 in two slots adds group
    // 0x24800001 with count 2.
    for (const std::int32_t append : {1, 3, 4, 5, 6, 7, 8, 9}) {
        const auto slots = static_cast<std::uint32_t>(
            std::count(item.appends.begin(), item.appends.end(), append));
        add_passives_by_id(base | append_passive(append), table, slots);
    }
}

passive_table_t item_t::passive_table(std::int32_t for_owner, bool worn_by_owner) const {
    passive_table_t table;
    add_item_passives(*this, for_owner, worn_by_owner, table);
    return table;
}

// Evaluates the item as if its owner wore it, whoever has it now, so all of a unique entry's own
// rows and appends are considered. Only rows filed under kind 3 are searched.
bool item_t::has_passive_24000014() const {
    const passive_table_t table = passive_table(0, true);
    auto [first, last] = table.equal_range(info::passive_kind(3));
    return std::any_of(first, last, [](const auto& entry) {
        return is_passive_entry(entry.second.first, 0x24000014);
    });
}

// Adds to the table without clearing it, so it should start empty. Every bag entry is offered, and
// add_item_passives decides what this unit gets from it.
void build_unit_passives(passive_table_t& table, std::int32_t unit) {
    add_passives_by_id(common_passive_group, table, 1);
    add_passives_by_id(unit, table, 1);
    if (get_int_value(passive_unit_var) == unit) {
        add_passives_by_id(get_int_value(passive_group_var), table, 1);
    }
    // Unique items of other owners are first expanded in full, from their owner's point of view,
    // into a scratch table. Only the kind 61 rows are then copied over, so the rest of those
    // items' passives do not leak to this unit. Entries with owner 0 are left out.
    passive_table_t shared;
    for (const item_t& entry : item_bag().get().entries) {
        add_item_passives(entry, unit, false, table);
        if (entry.info != nullptr && entry.info->shares_kind_61_passives() && entry.is_unique() &&
            entry.owner != 0 && entry.owner != unit) {
            add_own_item_passives(entry, entry.owner, false, shared);
        }
    }
    auto [first, last] = shared.equal_range(info::passive_kind(kind_61));
    for (auto it = first; it != last; ++it) {
        table.insert(*it);
    }
}

// The cached table does not record which unit it was built for. A change of the active player
// variable is therefore not noticed here; the cache has to be emptied for the new player's table
// to be built.
passive_table_ptr global_passives() {
    passive_caches_t& cache = caches();
    if (cache.global == nullptr) {
        cache.global = build_table(get_int_value(active_player_var));
    }
    return cache.global;
}

passive_table_ptr unit_passives(std::int32_t unit) {
    // The active player must share the global table and not get a second one under units:
    // conditions_for adds the saved conditions only to the global table.
    if (unit == get_int_value(active_player_var)) {
        return global_passives();
    }
    std::map<std::int32_t, passive_table_ptr>& units = caches().units;
    if (const auto found = units.find(unit); found != units.end()) {
        return found->second;
    }
    // Built before it is filed: a first load of the bag during the build
    // may empty the cache.
    passive_table_ptr table = build_table(unit);
    units[unit] = table;
    return table;
}

// The holder is filled once and the learned list is read only then. After learning a skill the
// caller must reset the holder to have the rows chosen again.
passive_table_ptr valet_passives(passive_table_ptr& holder, const info::unitinf_t& record,
                                 const std::vector<info::skill_entry_t>& learned, bool common) {
    if (holder != nullptr) {
        return holder;
    }
    holder = std::make_shared<passive_table_t>();
    for (const info::passiveinf_t& row : info::equal_range_passiveinf(record.id())) {
        const std::int32_t skill = row.word_2();
        // Rows without a skill always go in. A row that needs its skill appears once the skill is
        // learned; one that does not is dropped at that point, so a pair of such rows can replace
        // each other.
        if (skill == 0 || learned_among(skill, learned) == row.needs_learned_skill()) {
            insert_row(*holder, row, 1);
        }
    }
    if (common && !record.without_common_group()) {
        add_passives_by_id(common_valet_passive_group, *holder, 1);
    }
    return holder;
}

passive_table_ptr valet_youkon_passives(passive_table_ptr& holder, const info::unitinf_t& record,
                                        const std::vector<info::skill_entry_t>& learned,
                                        bool common) {
    // Tested here as well, so that a filled holder skips the three valet_youkon calls.
    if (holder != nullptr) {
        return holder;
    }
    return valet_youkon_passives(
        holder, record, learned, common,
        {valet_youkon(record.id(), 1), valet_youkon(record.id(), 2), valet_youkon(record.id(), 3)});
}

// Needs a holder of its own: one already filled by valet_passives counts as finished and would
// come back without the youkon groups.
passive_table_ptr valet_youkon_passives(passive_table_ptr& holder, const info::unitinf_t& record,
                                        const std::vector<info::skill_entry_t>& learned,
                                        bool common, const std::array<std::int32_t, 3>& youkon) {
    if (holder != nullptr) {
        return holder;
    }
    // Has to come first: it fills only an empty holder and also creates the table that the loops
    // below add to.
    valet_passives(holder, record, learned, common);
    for (std::int32_t k = 1; k <= 3; ++k) {
        const std::int32_t amount =
            std::min(youkon[static_cast<std::size_t>(k - 1)], max_youkon_group);
        // Points are cumulative: an amount of 3 for k = 2 adds groups 0x2C010201, 0x2C010202 and
        // 0x2C010203. An amount of 0 or less adds none.
        for (std::int32_t t = 1; t <= amount; ++t) {
            add_passives_by_id(0x2C010000 | (k << 8) | t, *holder, 1);
        }
    }
    return holder;
}

bool any_passive_in(const passive_table_t& table, info::passive kind, const passive_test_t& test) {
    if (!test) {
        return false;
    }
    auto [first, last] = table.equal_range(kind);
    for (auto it = first; it != last; ++it) {
        const auto& [entry, count] = it->second;
        // The test runs once per copy, not once per row, which matters for a test whose answer can
        // differ between calls.
        for (std::uint32_t i = 0; i < count; ++i) {
            if (test(*entry.row)) {
                return true;
            }
        }
    }
    return false;
}

// Stops at the first row that passes, in the order table, conditions, extra, so a test with side
// effects may not see the later sources. Without a test, builds with assertions stop here and
// others answer false.
bool has_passive(info::passive kind, const passive_table_t& table,
                 const condition_table_t* conditions, const extra_passives_t* extra,
                 const passive_test_t& test) {
    assert(test && "has_passive needs a test");
    if (!test) {
        return false;
    }
    if (any_passive_in(table, kind, test)) {
        return true;
    }
    if (const condition_table_t* c = conditions_for(table, conditions)) {
        auto [first, last] = c->equal_range(static_cast<std::int32_t>(kind));
        for (auto it = first; it != last; ++it) {
            if (it->passive != nullptr && test(*it->passive)) {
                return true;
            }
        }
    }
    if (extra != nullptr) {
        auto [first, last] = extra->equal_range(kind);
        for (auto it = first; it != last; ++it) {
            if (it->second != nullptr && test(*it->second)) {
                return true;
            }
        }
    }
    return false;
}

// Counts the table alone: unlike collect_passives, it leaves out the saved conditions even when
// given the global table.
passive_counts_t count_table_passives(info::passive kind, const passive_table_t& table) {
    passive_counts_t counts;
    auto [first, last] = table.equal_range(kind);
    for (auto it = first; it != last; ++it) {
        count_into(counts, it->second.first.row, it->second.second, nullptr);
    }
    return counts;
}

passive_counts_t count_table_and_condition_passives(info::passive kind,
                                                    const passive_table_t& table,
                                                    const condition_table_t* conditions) {
    return collect_passives(kind, table, conditions, nullptr);
}

passive_counts_t count_passives(const passive_table_t& table, info::passive kind) {
    return count_table_passives(kind, table);
}

// Table entries contribute their stored count, conditions and extras 1 for each occurrence: a row
// with count 2 in the table and one condition gives 3. The test runs once per entry here, not once
// per copy as in any_passive_in.
passive_counts_t collect_passives(info::passive kind, const passive_table_t& table,
                                  const condition_table_t* conditions,
                                  const extra_passives_t* extra, const passive_test_t& test) {
    passive_counts_t counts;
    auto [first, last] = table.equal_range(kind);
    for (auto it = first; it != last; ++it) {
        count_into(counts, it->second.first.row, it->second.second, test);
    }
    if (const condition_table_t* c = conditions_for(table, conditions)) {
        auto [cfirst, clast] = c->equal_range(static_cast<std::int32_t>(kind));
        for (auto it = cfirst; it != clast; ++it) {
            count_into(counts, it->passive, 1, test);
        }
    }
    if (extra != nullptr) {
        auto [xfirst, xlast] = extra->equal_range(kind);
        for (auto it = xfirst; it != xlast; ++it) {
            count_into(counts, it->second, 1, test);
        }
    }
    return counts;
}

bool kind_in_set(info::passive kind, const passive_kind_set_t& set) {
    return set.contains(kind);
}

// Asks only whether the kind occurs; no row is tested, and conditions are not consulted.
bool kind_in_set_or_table(info::passive kind, const passive_kind_set_t& set,
                          const passive_table_t& table) {
    return set.contains(kind) || table.contains(kind);
}

// A row is switched off by the disabled mark in parameter 3. Rows of kind 146 can also carry the
// mark in value_1, a real that is truncated before comparing.
bool party_bonus_enabled(const info::passiveinf_t& row) {
    if (row.parameter(3) == info::passiveinf_t::disabled_player) {
        return false;
    }
    // The conversion is defined for every value: NaN gives 0, not 32767.
    return !(row.kind() == party_bonus_kind_146 &&
             tdl::truncate_to<std::int32_t>(row.value_1()) == info::passiveinf_t::disabled_player);
}

// Appends to out without clearing it, so results for several kinds can be gathered in one list.
// The flag is passed through unchanged to each entry.
void party_bonus_passives(std::vector<info::skill_entry_t>& out, std::int32_t kind,
                          std::int32_t level, std::uint8_t flag) {
    if (entered_player_count() < 2) {
        return;
    }
    for (const info::passiveinf_t& row : info::equal_range_passiveinf(common_passive_group)) {
        if (row.kind() == kind && party_bonus_enabled(row) && row.parameter(0) != 0 &&
            row.party_window_holds(level)) {
            out.push_back({info::learn_entry_ref_t(row.bytes + 16), row.parameter(3), flag});
        }
    }
}

// Rows are added to what the table already holds, so start with an empty one when the level
// changes; rows whose window no longer holds are not removed.
void build_party_bonus_table(party_bonus_table_t& table, std::int32_t level) {
    if (entered_player_count() < 2) {
        return;
    }
    for (const info::passiveinf_t& row : info::equal_range_passiveinf(common_passive_group)) {
        if (row.kind() == party_bonus_kind && party_bonus_enabled(row) &&
            row.party_window_holds(level)) {
            insert_party_bonus(table, row);
        }
    }
}

void insert_party_bonus(party_bonus_table_t& table, const info::passiveinf_t& row) {
    const std::int32_t skill = row.parameter(0);
    auto [first, last] = table.equal_range(skill);
    // Players of one skill are gathered under a single outer entry, created on the skill's first
    // row. party_bonus_lacks_player depends on this, since it looks only at the first entry found.
    if (first == last) {
        first = table.insert({skill, party_bonus_players_t{}});
    }
    first->second.insert({row.parameter(3), &row});
}

// True only when the skill has bonus rows and none names this player. With rows for players 1 and
// 2, player 3 gives true; a skill without rows gives false, as does a skill or player of 0.
bool party_bonus_lacks_player(std::int32_t skill, const party_bonus_table_t& table,
                              std::int32_t player) {
    if (skill == 0 || player == 0) {
        return false;
    }
    auto [first, last] = table.equal_range(skill);
    if (first == last) {
        return false;
    }
    return !first->second.contains(player);
}

}  // namespace tavrin::data
