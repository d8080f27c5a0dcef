// The unit's passive abilities: the queries over its three sources (own
// table, held groups, common set), the kind-specific collectors, and the
// grants of passive groups into its granted table.

#include <algorithm>
#include <optional>
#include <utility>

#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/tables.h"
#include "gamedata/unit_tables/conditions.h"
#include "tlib/info_tables.h"

namespace tavrin::battle::unit {

namespace {

// The group whose rows form the common passive set.
constexpr std::int32_t common_group = 0x2400002F;
// The group whose granted entries decay_group_24000015 counts down.
constexpr std::int32_t decaying_group = 0x24000015;
// Below this strength a decaying entry is gone.
constexpr double expiry_strength = -0.1;

// One shared empty table lets own_table() return a reference even when a unit has no own table.
const data::passive_table_t& empty_passive_table() {
    static const data::passive_table_t table;
    return table;
}

// The set of units whose record keeps them out of the common passives;
// never rebuilt.
const common_passive_ptr& empty_common_set() {
    static const common_passive_ptr set = std::make_shared<const common_passive_set_t>();
    return set;
}

// Accepts each row it is given, which turns any_passive into a plain presence check for
// has_passive.
bool always(const info::passiveinf_t&) {
    return true;
}

// One row is enough, and zero or a negative parameter counts as below one.
bool any_value_below_one(const unit_t& unit, std::int32_t kind) {
    return unit.any_passive(kind,
                            [](const info::passiveinf_t& row) { return row.parameter(0) < 1; });
}

}  // namespace

// A snapshot of the three sources for a single query. The common set is held by shared pointer, so
// it outlives a clearing of the unit's cache in the middle of the query; groups is a bare pointer
// and may be null.
struct unit_t::sources_t {
    data::passive_table_ptr own;
    const data::condition_table_t* groups = nullptr;
    common_passive_ptr common;

    const data::passive_table_t& own_table() const {
        return own != nullptr ? *own : empty_passive_table();
    }
};

// Null for a unit that belongs to no battle state; callers have to test it.
battle_globals_t* unit_t::globals() const {
    return battle_state != nullptr ? battle_state->globals : nullptr;
}

// Drops the unit's caches when the battle state has been reset since they were filled. A cached
// getter has to call this before it looks at its cache, as common_passives, basic_attack and
// usable_skills do. A unit without a battle state counts as generation 0.
void unit_t::check_cache_generation() const {
    const std::uint32_t now = battle_state != nullptr ? battle_state->reset_generation() : 0;
    if (cache_generation != now) {
        // The rows the caches point into were freed by the reset.
        const_cast<unit_t*>(this)->clear_caches();
        cache_generation = now;
    }
}

unit_t::sources_t unit_t::sources() const {
    return {own_passives(), passive_groups(), common_passives()};
}

// Looks first in the unit's own cached pointer, then in the set shared through the battle globals,
// and builds a new set last. The globals hold just a weak reference, so the set lives as long as
// some unit or query holds it.
common_passive_ptr unit_t::common_passives() const {
    check_cache_generation();
    // An empty set is still a non-null pointer, so a unit without common passives does not rebuild
    // it on each call.
    if (common_set != nullptr) {
        return common_set;
    }
    // The empty set is not entered in the globals; otherwise ordinary units would pick it up and
    // lose their common passives.
    if (record != nullptr && record->is_special_class()) {
        common_set = empty_common_set();
        return common_set;
    }
    battle_globals_t* shared = globals();
    const std::uint32_t generation = battle_state != nullptr ? battle_state->reset_generation() : 0;
    // A successful lock() alone does not prove the set is current: a unit that has not yet checked
    // its generation may keep an older set alive, with pointers to freed rows. Hence the
    // generation has to match as well.
    if (shared != nullptr && shared->kept.common_passives_generation == generation) {
        if (common_passive_ptr alive = shared->kept.common_passives.lock()) {
            common_set = std::move(alive);
            return common_set;
        }
    }
    auto made = std::make_shared<common_passive_set_t>();
    // With the floor setting off, the set stays empty but is cached and shared like a filled one.
    if (battle_state != nullptr && battle_state->floor_settings.common_passives) {
        for (const info::passiveinf_t& row : info::equal_range_passiveinf(common_group)) {
            made->emplace(info::passive_kind(row.kind()), &row);
        }
    }
    common_set = std::move(made);
    if (shared != nullptr) {
        shared->kept.common_passives = common_set;
        shared->kept.common_passives_generation = generation;
    }
    return common_set;
}

bool unit_t::has_passive(std::int32_t kind) const {
    return any_passive(kind, always);
}

// Pairs each matching row with a count; the loops in this file that go through the result read the
// row alone.
data::passive_counts_t unit_t::passives_of(std::int32_t kind) const {
    const sources_t from = sources();
    return data::collect_passives(info::passive_kind(kind), from.own_table(), from.groups,
                                  from.common.get());
}

// Besides answering yes or no, this serves as a walk over the rows of a kind: a test that returns
// false for each row gets to see them all, as kind119_multipliers and passive_stat_bonus rely on.
bool unit_t::any_passive(std::int32_t kind, const data::passive_test_t& test) const {
    const sources_t from = sources();
    return data::has_passive(info::passive_kind(kind), from.own_table(), from.groups,
                             from.common.get(), test);
}

// Draws one unit id from the ranges given by the kind 84 rows. The generator state starts from the
// unit's seeds and goes back in the pool after the draw; this method does not write it to the
// unit.
unit_t::item_pool_t unit_t::item_pool() const {
    item_pool_t pool{seeds, 0};
    std::vector<std::int32_t> ids;
    for (const auto& [row, count] : passives_of(84)) {
        // The records in the range, ascending: the walk over the ids with a
        // lookup each, without walking two billion ids for a row's wide
        // range.
        const std::int32_t first = row->parameter(0);
        const std::int32_t last = row->parameter(1);
        std::vector<std::int32_t> found;
        for (const info::unitinf_t& unit_record : info::unit_table) {
            // Both ends of the range are included, and a row whose first id lies above its last
            // matches nothing.
            if (unit_record.id() >= first && unit_record.id() <= last) {
                found.push_back(unit_record.id());
            }
        }
        // Sorting makes the draw independent of the record table's order. Duplicates are removed
        // within one row but not between rows: the ranges 10 to 12 and 12 to 13, with all ids
        // present, give 10, 11, 12, 12, 13, so 12 has two chances in five.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        ids.insert(ids.end(), found.begin(), found.end());
    }
    // With no ids the pool keeps id 0 and the generator does not advance; the test also keeps the
    // remainder from dividing by zero.
    if (!ids.empty()) {
        pool.id = ids[pool.state.next() % ids.size()];
    }
    return pool;
}

// Gives 1 when some kind 27 row has a first parameter below one, -1 when there are only higher
// ones, and 0 when the kind is absent or a kind 28 row below one cancels it.
std::int32_t unit_t::kind27_state() const {
    if (!has_passive(27)) {
        return 0;
    }
    if (has_passive(28) && any_value_below_one(*this, 28)) {
        return 0;
    }
    return any_value_below_one(*this, 27) ? 1 : -1;
}

// Mirrors kind27_state with the signs swapped. When both kinds have a row below one, each cancels
// the other and both methods give 0; when just kind 27 has one, kind27_state gives 1 and this
// gives 0.
std::int32_t unit_t::kind28_state() const {
    if (!has_passive(28)) {
        return 0;
    }
    if (has_passive(27) && any_value_below_one(*this, 27)) {
        return 0;
    }
    return any_value_below_one(*this, 28) ? -1 : 1;
}

// The skill acts as a gate through bit 0x20 of its byte 78; the rows returned are the unit's kind
// 86 passives, whichever skill opened it.
data::passive_counts_t unit_t::skill_passives(const info::skillinf_t* skill) const {
    if (skill == nullptr || (skill->u8_at(78) & 0x20) == 0) {
        return {};
    }
    return passives_of(86);
}

// Both parameters of a row are separate values and zero marks an unused one. Repeats stay in;
// kind32_values_sorted removes them.
std::vector<std::int32_t> unit_t::kind32_values() const {
    if (in_group_24000019(nullptr) || !has_passive(32)) {
        return {};
    }
    std::vector<std::int32_t> values;
    for (const auto& [row, count] : passives_of(32)) {
        for (std::size_t i = 0; i < 2; ++i) {
            if (row->parameter(i) != 0) {
                values.push_back(row->parameter(i));
            }
        }
    }
    return values;
}

std::vector<std::int32_t> unit_t::kind32_values_sorted() const {
    std::vector<std::int32_t> values = kind32_values();
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// Each value carries the same pair of kind 119 multipliers, worked out once before the loop. The
// other unit matters only to the group test that can suppress the whole list.
std::vector<kind95_value_t> unit_t::kind95_values(const unit_t* other) const {
    if (in_group_24000019(other) || !has_passive(95)) {
        return {};
    }
    const auto [m1, m2] = kind119_multipliers();
    std::vector<kind95_value_t> values;
    for (const auto& [row, count] : passives_of(95)) {
        if (row->parameter(0) != 0) {
            values.push_back({row->parameter(0), m1, m2});
        }
    }
    return values;
}

// Takes the largest of each value independently: rows (1.5, 0.5) and (1.25, 2.0) give (1.5, 2.0),
// a pair no single row holds. The search starts at zero, not one, so rows that all lie below one
// do reduce; the neutral pair is used only when the kind is absent.
std::pair<float, float> unit_t::kind119_multipliers() const {
    if (!has_passive(119)) {
        return {1.0f, 1.0f};
    }
    std::pair<float, float> largest{0.0f, 0.0f};
    any_passive(119, [&largest](const info::passiveinf_t& row) {
        largest.first = std::max(largest.first, row.value_1());
        largest.second = std::max(largest.second, row.value_2());
        return false;
    });
    return largest;
}

// One key per entry in table order, so a kind held from several sources appears several times.
std::vector<std::int32_t> unit_t::passive_group_list() const {
    std::vector<std::int32_t> keys;
    if (const data::condition_table_t* groups = passive_groups()) {
        for (const data::condition_entry_t& entry : *groups) {
            keys.push_back(entry.key);
        }
    }
    return keys;
}

// Inserts first and then collapses the entries of this kind and source to one. With strength 3
// held and 2 arriving from the same source, both are erased and the 3 is put back; entries of the
// same kind from other sources are left alone.
void insert_passive(data::condition_table_t& table, const info::conditioninf_t* source,
                    const info::passiveinf_t& row, double strength) {
    const std::int32_t kind = row.kind();
    table.insert({row.id(), row.word_1(), &row, source, strength, kind});
    // Past this point the new entry itself matches kind and source, so the search below finds at
    // least one candidate and `strongest` holds a value when it is reinserted.
    if (table.count(kind) <= 1) {
        return;
    }
    // One entry per kind and source: the strongest, the first among equals.
    std::optional<data::condition_entry_t> strongest;
    auto [first, last] = table.equal_range(kind);
    for (auto it = first; it != last; ++it) {
        // Sources are compared by record pointer, not by id.
        if (it->condition == source && (!strongest || it->value > strongest->value)) {
            // The entry is copied, because the erasing loop below removes the original from the
            // table.
            strongest = *it;
        }
    }
    for (auto it = table.begin(); it != table.end();) {
        if (it->key == kind && it->condition == source) {
            it = table.erase(it);
        } else {
            ++it;
        }
    }
    table.insert(*strongest);
}

// The id of the source doubles as the group key of the passive rows. The result reports a change
// whenever the group has rows, even if stronger entries already held win and the table ends up the
// same.
grant_result_t unit_t::add_passive_group(const info::conditioninf_t* source, double strength) {
    if (source == nullptr) {
        return {};
    }
    const auto rows = info::equal_range_passiveinf(source->id());
    data::condition_table_t* table = granted_passives();
    if (rows.empty() || table == nullptr) {
        return {};
    }
    // The keys are taken before the rows go in, so the caller can compare them with the table
    // afterwards.
    grant_result_t result{true, data::sorted_unique_keys(*table)};
    for (const info::passiveinf_t& row : rows) {
        insert_passive(*table, source, row, strength);
    }
    return result;
}

inherit_result_t inherit_passives(unit_t& target, const unit_t& source_unit, bool take_a,
                                  bool take_b) {
    const data::condition_table_t* groups = source_unit.passive_groups();
    if (groups == nullptr) {
        return {};
    }
    // Entries are copied out before anything is inserted: the target's granted table may be the
    // very table being read, and inserting would disturb the walk.
    std::vector<data::condition_entry_t> taken;
    for (const data::condition_entry_t& entry : *groups) {
        if (entry.passive == nullptr || entry.condition == nullptr) {
            continue;
        }
        const std::uint8_t flags = entry.condition->flags_b();
        // One matching flag is enough, and a group with both flags is still taken once.
        if ((take_a && (flags & 0x20) != 0) || (take_b && (flags & 0x40) != 0)) {
            taken.push_back(entry);
        }
    }
    data::condition_table_t* granted = target.granted_passives();
    if (taken.empty() || granted == nullptr) {
        return {};
    }
    inherit_result_t result;
    result.keys_before = data::sorted_unique_keys(*granted);
    for (const data::condition_entry_t& entry : taken) {
        // The list gets one id per entry taken, so a group with three entries appears three times;
        // the sort below does not remove repeats.
        result.groups.push_back(entry.condition->id());
        // The current strength goes along, so an entry already counted down arrives with what is
        // left of it.
        insert_passive(*granted, entry.condition, *entry.passive, entry.value);
    }
    std::sort(result.groups.begin(), result.groups.end());
    return result;
}

// Reports a change only if there was something to clear, and hands back the keys held before.
grant_result_t unit_t::clear_granted() {
    data::condition_table_t* table = granted_passives();
    if (table == nullptr) {
        return {};
    }
    grant_result_t result{!table->empty(), data::sorted_unique_keys(*table)};
    table->clear();
    return result;
}

namespace {

// `keep` is a plain function pointer and cannot capture, so the id to compare with is passed
// through to it; a test that needs none ignores it. A null table gives an empty list.
std::vector<std::int32_t> sorted_keys_where(const data::condition_table_t* table,
                                            bool (*keep)(const data::condition_entry_t&,
                                                         std::int32_t),
                                            std::int32_t id) {
    std::vector<std::int32_t> keys;
    if (table != nullptr) {
        for (const data::condition_entry_t& entry : *table) {
            if (keep(entry, id)) {
                keys.push_back(entry.key);
            }
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

}  // namespace

std::vector<std::int32_t> unit_t::flagged_granted_keys() {
    return sorted_keys_where(
        granted_passives(),
        [](const data::condition_entry_t& entry, std::int32_t) {
            // An entry without a condition counts as flagged, and testing for null first keeps the
            // flag read off a null record.
            return entry.condition == nullptr || (entry.condition->u8_at(44) & 0x01) != 0;
        },
        0);
}

std::vector<std::int32_t> unit_t::granted_keys_of(std::int32_t id) {
    return sorted_keys_where(
        granted_passives(),
        [](const data::condition_entry_t& entry, std::int32_t wanted) {
            return entry.condition != nullptr && entry.condition->id() == wanted;
        },
        id);
}

// Takes one off each entry of the group per call. An entry of strength 1 drops to 0 and stays,
// since 0 is above the expiry strength; the next call brings it to -1 and erases it.
grant_result_t unit_t::decay_group_24000015() {
    data::condition_table_t* table = granted_passives();
    if (table == nullptr) {
        return {};
    }
    grant_result_t result{false, data::sorted_unique_keys(*table)};
    for (auto it = table->begin(); it != table->end();) {
        if (it->condition != nullptr && it->condition->id() == decaying_group) {
            // Changing the strength in place leaves the entry's key as it was.
            it->value -= 1.0;
            if (it->value < expiry_strength) {
                it = table->erase(it);
                // Only an erased entry counts as a change; a mere countdown is not reported.
                result.changed = true;
                continue;
            }
        }
        ++it;
    }
    return result;
}

// Replaces the target's granted entries outright, without the merging of insert_passive; a source
// without groups therefore empties them. Nothing happens when both sides are the same table.
void copy_passive_groups(unit_t& target, const unit_t& source) {
    data::condition_table_t* destination = target.granted_passives();
    const data::condition_table_t* from = source.passive_groups();
    if (destination == nullptr || destination == from) {
        return;
    }
    *destination = from != nullptr ? *from : data::condition_table_t{};
}

// Drops only the weak reference. Units that hold the set keep it until their own cache is cleared,
// while the next unit without one builds a new set.
void reset_common_passives(battle_globals_t& globals) {
    globals.kept.common_passives.reset();
}

}  // namespace tavrin::battle::unit
