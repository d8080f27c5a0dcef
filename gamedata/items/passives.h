#pragma once

// Passive abilities: how the passive tables of units, items and valets are
// built from the rows of "btPassive", how the derived tables are cached
// until the next equipment change (gamedata/state/saved_state.h), and the queries
// the battle rules and the camp ask of them.
//
// Sources of a unit's table, in insertion order: the common group
// 0x2C000001, the unit's own id, the id in integer variable 15 while
// variable 16 names the unit, then the bag's entries (an item's own rows
// before its appends'), then the kind-61 rows of pieces that share them with
// other units. Valets take their own rows filtered by their learned skills,
// the common valet group 0x24010003 and one group per youkon point.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "gamedata/tables/unit_records.h"
#include "gamedata/unit_tables/condition_table.h"
#include "gamedata/unit_tables/passive_table.h"

namespace tavrin::data {

struct item_t;

// The group every unit's table receives (and that holds the party bonuses).
inline constexpr std::int32_t common_passive_group = 0x2C000001;
// The group a valet built with the common passives receives.
inline constexpr std::int32_t common_valet_passive_group = 0x24010003;

// A test on a passive row.
using passive_test_t = std::function<bool(const info::passiveinf_t&)>;
// Extra rows of a query: kind -> passive row (null rows are skipped).
using extra_passives_t = std::multimap<info::passive, const info::passiveinf_t*>;

// Inserts every row of the carrier `id`, in table order, under its kind as
// {id, word 1, row} with `count`; nothing for a count of 0.
void add_passives_by_id(std::int32_t id, passive_table_t& table, std::uint32_t count);

// Whether a passive kind can be borne by an item: 2, 3, 22, 23, 32, 50, 55,
// 56, 62, 63 and 95.
bool is_item_borne_kind(info::passive kind);

// Whether an entry stands for the passive `id`: its word 1 is the id, or its
// carrier id is, the weapon or armour base (0x800000, 0x400000) of the
// append passives removed.
bool is_passive_entry(const passive_t& entry, std::int32_t id);

// Inserts the passives `item` contributes for `owner` (see
// item_t::passive_table) into `table`: the item's own rows first, then the
// extra-append and append groups.
void add_item_passives(const item_t& item, std::int32_t owner, bool worn_by_owner,
                       passive_table_t& table);

// The passive table of unit `unit`, built into `table`.
void build_unit_passives(passive_table_t& table, std::int32_t unit);
// The active player's table (integer variable 0), built on first request.
passive_table_ptr global_passives();
// The global table for the active player; else the unit's cached table,
// built on first request.
passive_table_ptr unit_passives(std::int32_t unit);

// A valet's table: the holder's table when it holds one; otherwise a new
// table in the holder with the rows of the record's id (a row naming a
// required skill in word 2 only when the skill is among `learned`, flag
// bit 2 set, or only when it is not, bit 2 clear), then, with `common` set
// and the record's flag E2 clear, the group 0x24010003.
passive_table_ptr valet_passives(passive_table_ptr& holder, const info::unitinf_t& record,
                                 const std::vector<info::skill_entry_t>& learned, bool common);
// The same, and on a newly made table the youkon groups 0x2C01kktt for each
// youkon kind k = 1 to 3 and t = 1 to the valet's amount of kind k (at most
// 255: the group id holds t in one byte). A held table is returned as it is.
passive_table_ptr valet_youkon_passives(passive_table_ptr& holder, const info::unitinf_t& record,
                                        const std::vector<info::skill_entry_t>& learned,
                                        bool common);
// The same with the youkon amounts of kinds 1, 2 and 3 given (a battle's
// companion hands in its own valet record's).
passive_table_ptr valet_youkon_passives(passive_table_ptr& holder, const info::unitinf_t& record,
                                        const std::vector<info::skill_entry_t>& learned,
                                        bool common, const std::array<std::int32_t, 3>& youkon);

// Whether a row of `kind` passes `test`: the table's entries (the test
// called once per count), then the condition entries with a row, then the
// present extra rows; the first pass answers true. For the global table the
// condition table defaults to the status record's and is ignored when no
// status record exists. An empty test answers false (a programming error,
// asserted in debug builds).
bool has_passive(info::passive kind, const passive_table_t& table,
                 const condition_table_t* conditions, const extra_passives_t* extra,
                 const passive_test_t& test);
// The table part of has_passive. A test that accumulates and answers false
// visits every entry count times.
bool any_passive_in(const passive_table_t& table, info::passive kind, const passive_test_t& test);

// The rows of `kind` from the sources of has_passive with their counts: an
// entry adds its count, a condition entry or an extra row 1; with a test,
// only rows that pass it.
passive_counts_t collect_passives(info::passive kind, const passive_table_t& table,
                                  const condition_table_t* conditions,
                                  const extra_passives_t* extra,
                                  const passive_test_t& test = nullptr);
// The table's rows of `kind` with their summed counts.
passive_counts_t count_table_passives(info::passive kind, const passive_table_t& table);
// The same plus 1 per condition entry of `kind` with a row (a null condition
// table adds nothing).
passive_counts_t count_table_and_condition_passives(info::passive kind,
                                                    const passive_table_t& table,
                                                    const condition_table_t* conditions);
// count_table_passives with the arguments the item code passes.
passive_counts_t count_passives(const passive_table_t& table, info::passive kind);

// A hash set of passive kinds (the passive tables' hash).
struct passive_kind_key_t {
    info::passive operator()(info::passive kind) const { return kind; }
};
class passive_kind_set_t {
public:
    passive_kind_set_t() = default;
    passive_kind_set_t(std::initializer_list<info::passive> kinds) {
        for (const info::passive kind : kinds) {
            insert(kind);
        }
    }
    void insert(info::passive kind) {
        if (!kinds_.contains(kind)) {
            kinds_.insert(kind);
        }
    }
    bool contains(info::passive kind) const { return kinds_.contains(kind); }
    std::size_t size() const { return kinds_.size(); }

private:
    hash_multimap_t<info::passive, passive_kind_key_t> kinds_;
};

bool kind_in_set(info::passive kind, const passive_kind_set_t& set);
// In the set, else whether the table has an entry of the kind.
bool kind_in_set_or_table(info::passive kind, const passive_kind_set_t& set,
                          const passive_table_t& table);

// Party bonuses: rows of the group 0x2C000001 of kinds 145 and 146 that
// grant the skill of parameter 1 to the player of parameter 4 while that
// player's level is in [from, to). A player id of 32767, and for kind 146 a
// value 1 truncating to 32767, disables a row. None with fewer than two
// entered players.
inline constexpr std::int32_t party_bonus_kind = 145;
inline constexpr std::int32_t party_bonus_kind_146 = 146;

// Whether a party-bonus row is enabled.
bool party_bonus_enabled(const info::passiveinf_t& row);
// Appends {the row's parameter block (skill id first), the player id,
// flag} for every enabled row of `kind` with a skill other than 0 whose
// window holds `level`.
void party_bonus_passives(std::vector<info::skill_entry_t>& out, std::int32_t kind,
                          std::int32_t level, std::uint8_t flag);

// Skill id -> (player id -> row).
using party_bonus_players_t = unordered_multimap_ex<std::int32_t, const info::passiveinf_t*>;
using party_bonus_table_t = unordered_multimap_ex<std::int32_t, party_bonus_players_t>;

// Fills the table with the enabled kind-145 rows whose window holds `level`.
void build_party_bonus_table(party_bonus_table_t& table, std::int32_t level);
// Files the row under its skill (parameter 1) and player (parameter 4).
void insert_party_bonus(party_bonus_table_t& table, const info::passiveinf_t& row);
// True when the table has the skill and none of its rows is the player's;
// false for skill 0, player 0 and skills without an entry.
bool party_bonus_lacks_player(std::int32_t skill, const party_bonus_table_t& table,
                              std::int32_t player);

}  // namespace tavrin::data
