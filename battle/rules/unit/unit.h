#pragma once

// The base of every unit on a battle floor: the player character, the
// companions, the enemies and the other computer-controlled units. A unit
// has a square footprint, a facing, a 64-bit random state, side flags, logic
// states made on first use, a hug relation, and caches of derived data.
//
// Game data that belongs to a unit (the player's HP, level and experience,
// a companion's HP) stays in the saved game state: the unit reads and writes
// it through its virtual operations and keeps only battle-local state and
// caches itself.
//
// The virtual operations after the twelve of object_t, in the order every
// unit class answers them ("pure": each concrete class answers):
//   level, current_level, best_level, max_level, set_level, add_exp,
//   normalize_exp (pure); record_code, shown_code; clamp_to_hp, hp; raw_hp
//   (pure); max_hp; effective_max_hp; put_hp, set_hp (pure); is_pinch;
//   basic_attack_request, own_basic_attack_request; has_fixed_skill; sight
//   (pure); advance_conditions; passive_stat_bonus; equipment_bonus;
//   equipment_bonus_for, add_equipment_bonus (pure); logic_list; set_record;
//   is_record_flagged, trait_b, is_record_flagged_alt, trait_d;
//   is_in_special_state; in_group_24000019; reason; own_passives,
//   granted_passives (pure); kind32_values; passive_groups (pure);
//   clear_caches; learn_level; learn_rank.
// The logic state code gives reason its shared body; until then it is
// pure. advance_conditions comes with the condition advance.
//
// Three passive sources answer every passive query: the unit's own table
// (own_passives), the groups it holds (passive_groups) and the common set
// of group 0x2400002F (common_passives). Derived data (the skill tables,
// the basic attack, the common set) is cached and dropped by clear_caches,
// and also once the game data has been reset since it was built (its rows
// are then gone).
//
// Destruction releases, in this order: pseudo_skill, lock_token,
// common_set, the basic attack, the two skill caches, warps, the hug pair,
// pc, log and ai, then the object_t part; it never touches the battle
// system.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/rules/range/range_request.h"
#include "battle/rules/unit/classes.h"
#include "battle/rules/unit/mixins.h"
#include "battle/rules/unit/object.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/skill_cache.h"
#include "battle/state/data/chain_key.h"
#include "battle/state/data/globals.h"
#include "gamedata/items/passives.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/tables/unit_records.h"
#include "gamedata/unit_tables/condition_table.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::unit {

// What a unit sees: a radius in cells, or everything.
struct sight_t {
    std::int32_t radius = 0;
    bool unlimited = false;

    friend bool operator==(const sight_t&, const sight_t&) = default;
};

using stat_block_t = info::stat_block_t;

// The unit's shared pointer to the common passive set.
using common_passive_ptr = std::shared_ptr<const common_passive_set_t>;

// What the basic attack's range request hands on: its range id, the
// extensions and the second word.
struct basic_attack_info_t {
    std::int32_t range_id = 0;
    data::passive_counts_t extensions;
    std::int32_t second = 0;
};

// {value, m1, m2} of a kind-95 row with the kind-119 multipliers.
struct kind95_value_t {
    std::int32_t value = 0;
    float m1 = 1.0f;
    float m2 = 1.0f;

    friend bool operator==(const kind95_value_t&, const kind95_value_t&) = default;
};

// What a change of a granted table reports: whether it changed and the
// sorted distinct kinds before it.
struct grant_result_t {
    bool changed = false;
    std::vector<std::int32_t> keys_before;
};

class unit_t : public object_t, public has_area_t, public has_dir_t, public has_seeds_t {
public:
    // The record's size field (word 4) sizes the footprint at {x, y}; the
    // facing, seed, side flags, logic states, hug and `general` are the
    // record's; everything else starts zero, null or false.
    explicit unit_t(const init_record_t& record);
    ~unit_t() override;

    // ---- object_t

    // Restores the hug this unit held when it was saved (battle/rules/unit/hug.h).
    void relink(const serial_map_t& old_to_new, const serial_map_t& new_to_old) override;
    // The footprint.
    cell_rect_t area() const override;
    // Events 16 and 17 whatever the HP; others only with raw HP of at least
    // 1, event 22 then always. Otherwise false while the passive groups hold
    // 0x24000005.
    bool can_voice(std::int32_t event) const override;

    // ---- has_seeds_t: a unit's state is not scrambled here.

    void scramble(battle_globals_t& globals, std::uint32_t now_ms) override;

    // ---- unit_t, in slot order

    // The level the stats are computed for.
    virtual std::int32_t level() const = 0;
    // The level shown.
    virtual std::int32_t current_level() const = 0;
    virtual std::int32_t best_level() const = 0;
    virtual std::int32_t max_level() const = 0;
    // Kind 2 in the result: the level changed.
    virtual info::level_result_t set_level(std::int32_t level) = 0;
    virtual info::level_result_t add_exp(std::int32_t amount) = 0;
    // The experience before the call.
    virtual std::int32_t normalize_exp(std::int32_t reset) = 0;
    // The current record's second word.
    virtual std::int32_t record_code() const;
    // record_code here.
    virtual std::int32_t shown_code() const;
    // With raw HP of at least 1 the smaller of value and raw HP; else 0.
    virtual double clamp_to_hp(double value) const;
    // With raw HP of at least 1 the smaller of raw HP and max_hp; else 0.
    virtual double hp() const;
    // The stored HP; below 1 the unit is down.
    virtual double raw_hp() const = 0;
    // The first value of stats.
    virtual double max_hp() const;
    // max_hp here.
    virtual double effective_max_hp() const;
    // Store HP; each class answers whether the store reached its limit.
    virtual bool put_hp(double value, bool cap_increase, double limit) = 0;
    virtual bool set_hp(double value, bool cap_increase) = 0;
    // Raw HP below 1, or with m = max(1, max_hp) clamp_to_hp(m) / m at most
    // btConfig cell 26 (default 0.2).
    virtual bool is_pinch() const;
    // Fills `request` for the basic attack: with a skill record {flag: bit 6
    // of byte 84, the record's range id, basic_attack_passives, 0, 1} and
    // `out_second` the record's word at 16; without one {1, 0x220000F1,
    // the same extensions, 0, 1} and 0.
    virtual void basic_attack_request(logic::range_request_t& request,
                                      std::int32_t& out_second) const;
    // basic_attack_request into a fresh request, the second word ignored.
    virtual logic::range_request_t own_basic_attack_request() const;
    // False here.
    virtual bool has_fixed_skill() const;
    virtual sight_t sight() const = 0;
    // out = {0, 0, 0, 0}, then for every kind-1 row R (as often as held):
    // out[R's value] += R's second float x base[that index] + R's first
    // float; rows with an index outside 0..3 are skipped.
    virtual void passive_stat_bonus(stat_block_t& out, const stat_block_t& base) const;
    // equipment_bonus_for of base_stats.
    virtual stat_block_t equipment_bonus() const;
    // Four additive stats from equipment.
    virtual stat_block_t equipment_bonus_for(const stat_block_t& base) const = 0;
    virtual void add_equipment_bonus(stat_block_t& stats, const stat_block_t& base) const = 0;
    // Empty here.
    virtual std::vector<std::int32_t> logic_list() const;
    // Stores the record and the special-state flag; when either changed,
    // clear_caches. Returns whether something changed. `ally_bit` and
    // `extra` are for the subclasses.
    virtual bool set_record(const info::unitinf_t* record, std::int32_t ally_bit, bool special,
                            std::int32_t extra);
    // The current record's flag byte 70, bit 1.
    virtual bool is_record_flagged() const;
    // False here.
    virtual bool trait_b() const;
    // As is_record_flagged.
    virtual bool is_record_flagged_alt() const;
    // The current record's flag byte 70 bit 1 and the origin record's flag
    // byte 69 without bit 0x40.
    virtual bool trait_d() const;
    // False here.
    virtual bool is_in_special_state() const;
    // False here.
    virtual bool in_group_24000019(const unit_t* other) const;
    // The logic state's reason word.
    virtual std::int32_t reason() = 0;
    // The unit's own passive table.
    virtual data::passive_table_ptr own_passives() const = 0;
    // The table passive groups are granted into.
    virtual data::condition_table_t* granted_passives() = 0;
    // The nonzero first and second values of every kind-32 row, in row
    // order; empty while in_group_24000019 holds.
    virtual std::vector<std::int32_t> kind32_values() const;
    // The passive groups the unit holds; null when it has none.
    virtual data::condition_table_t* passive_groups() const = 0;
    // Drops the two skill tables, the basic attack and common_set (the base
    // stats are keyed and need no drop).
    virtual void clear_caches();
    // best_level here.
    virtual std::int32_t learn_level() const;
    // 0 here.
    virtual std::int32_t learn_rank() const;

    // ---- stats (battle/rules/unit/unit_stats.cpp)

    // The stat block of the origin record at `level`, cached by level and
    // side flags (options: A ally bit 2 or 3, B foe bit 2, C foe bit 3).
    stat_block_t base_stats() const;
    // base_stats plus passive_stat_bonus, then add_equipment_bonus; HP at
    // least 1.
    stat_block_t stats() const;

    // ---- passives (battle/rules/unit/unit_passives.cpp)

    // The common passive set: shared through the battle's kept values,
    // built from group 0x2400002F under the floor's setting; the fixed
    // empty set for records with bit 1 of byte 70.
    common_passive_ptr common_passives() const;
    bool has_passive(std::int32_t kind) const;
    // The rows of `kind` in the three sources with their counts.
    data::passive_counts_t passives_of(std::int32_t kind) const;
    // Whether `test` holds for a row of `kind` in the three sources.
    bool any_passive(std::int32_t kind, const data::passive_test_t& test) const;
    // The turn driver's tri-states of kinds 27 and 28.
    std::int32_t kind27_state() const;
    std::int32_t kind28_state() const;
    // passives_of(86) for a skill record with bit 0x20 of byte 78; empty
    // otherwise.
    data::passive_counts_t skill_passives(const info::skillinf_t* skill) const;
    // What an enemy placement draws its carried record from: a copy of the
    // random state and a unit record id. The ids are those from the first
    // to the second value (inclusive) of every kind-84 row that name a unit
    // record, in row order; with any, the copy makes one draw and the id is
    // the entry at draw mod count, else it is 0. The unit's own state does
    // not move.
    struct item_pool_t {
        Xorshift::xorshift_t<64> state;
        std::int32_t id = 0;
    };
    item_pool_t item_pool() const;
    // kind32_values ascending and distinct.
    std::vector<std::int32_t> kind32_values_sorted() const;
    // One entry per kind-95 row whose value is not 0, with the kind-119
    // multipliers; empty while in_group_24000019(other) holds.
    std::vector<kind95_value_t> kind95_values(const unit_t* other) const;
    // {1, 1} without kind-119 rows; else the largest first and second
    // floats over them, each from 0.
    std::pair<float, float> kind119_multipliers() const;
    // The ids of the groups held, in table order.
    std::vector<std::int32_t> passive_group_list() const;
    // Grants every row of the source's group (its first word) to
    // granted_passives with `strength`; false and nothing when the group
    // has no rows.
    grant_result_t add_passive_group(const info::conditioninf_t* source, double strength);
    // Removes every granted entry.
    grant_result_t clear_granted();
    // Sorted distinct kinds of the granted entries whose source has bit 0
    // of byte 44 (or that have no source).
    std::vector<std::int32_t> flagged_granted_keys();
    // Sorted distinct kinds of the granted entries whose source's id is
    // `id`.
    std::vector<std::int32_t> granted_keys_of(std::int32_t id);
    // Lowers the granted entries of source 0x24000015 by 1.0 and removes
    // those below -0.1.
    grant_result_t decay_group_24000015();

    // ---- skills (battle/rules/unit/unit_skills.cpp)

    // The cached basic attack: from the first nonzero kind-94 value, else
    // from the master record's first entry whose level window holds
    // best_level; range id 0x22000001 without a skill record.
    const basic_attack_t& basic_attack() const;
    data::passive_counts_t basic_attack_passives() const;
    basic_attack_info_t basic_attack_info() const;
    // The cached usable-skill table (a nested call, made while a table is
    // being built, uses the second cache with flag 0).
    const skill_table_t& usable_skills() const;
    // pseudo_skill := {skill_id, 0, 32767, 100.0}, and a candidate {it, 0,
    // true} appended to `list`.
    void add_pseudo_skill(std::vector<logic::skill_candidate_t>& list, std::int32_t skill_id) const;
    // The live lock token, or a new one holding 1.
    std::shared_ptr<std::int32_t> lock();

    // ---- queries

    // Raw HP of at least 1.
    bool is_alive() const { return raw_hp() >= 1.0; }
    // The current record's id; 0 without a record.
    std::int32_t record_id() const;
    // (special_state or is_in_special_state) and no holder keeps the lock.
    bool is_free_for_command() const;
    // Not in the special state (a stealthy unit's hidden state): for a
    // computer-controlled unit, not hidden (an enemy parked off the floor
    // may be unseen, see enemy_unit_t); any other unit is visible.
    virtual bool is_visible() const { return !is_in_special_state(); }
    // Whether the passive groups hold an entry of `group`.
    bool has_group(std::int32_t group) const;

    // The hug relation (battle/rules/unit/hug.h): held by a live hug or holding
    // one; 1 held, -1 holding, 0 neither; the live hug that holds this unit
    // and its holder, or null.
    bool in_hug() const;
    std::int32_t hug_state() const;
    std::shared_ptr<hug_t> holding_hug() const;
    std::shared_ptr<unit_t> hugger() const;

    // The footprint, or while the unit is warped the same-sized rectangle at
    // the warp's home cell. Expired warps at the back of `warps` are removed
    // first.
    cell_rect_t effective_footprint();

    // A shared pointer to this unit; null while no shared pointer owns it.
    std::shared_ptr<unit_t> shared_unit();

    // ---- fields, in order

    side_t side;
    std::shared_ptr<logic::log_t> log;
    std::shared_ptr<logic::ai_t> ai;
    std::shared_ptr<logic::pc_t> pc;
    // The hug this unit holds; null when none.
    std::shared_ptr<hug_t> hug;
    // The hug that holds this unit; empty when none.
    std::weak_ptr<hug_t> hugged_by;
    // Registered by the warp code; the last live one places the effective
    // footprint.
    std::vector<std::weak_ptr<logic::warping_t>> warps;
    // The HP-regeneration remainder: signed fixed point, one HP being
    // btConfig cell 115 (default 10000).
    std::int32_t general = 0;
    // The member id of a party unit (the player id 10, 20 or 30 of a player
    // unit, the valet id of a companion); 0 on other units.
    std::int32_t member_id = 0;
    // Where a party unit stands in the party chain (battle/state/data/chain_key.h);
    // meaningful only on party units.
    chain_key_t chain_key;
    // The usable-skill caches for nested and for ordinary calls.
    mutable skill_cache_t skill_cache_nested;
    mutable skill_cache_t skill_cache;
    // Whether the basic attack was built from a kind-94 passive.
    mutable std::int32_t basic_attack_flag = 0;
    mutable std::unique_ptr<basic_attack_t> basic_attack_record;
    mutable std::shared_ptr<const data::extra_passives_t> common_set;
    // Given with the last set_record.
    bool special_state = false;
    // The lock: a holder of the shared token keeps the unit locked.
    std::weak_ptr<std::int32_t> lock_token;
    // The keys and the block of the base-stat cache.
    mutable std::uint32_t stats_key_side = 0;
    mutable std::int32_t stats_key_level = 0;
    mutable stat_block_t stats_cache{};
    mutable bool stats_cached = false;
    // An extra skill entry of the usable-skill table; null at first.
    mutable std::unique_ptr<learn_entry_t> pseudo_skill;
    // The game-data generation (gamedata/saves/reset.h) the caches were built
    // under.
    mutable std::uint32_t cache_generation = 0;

private:
    // The battle's kept values; null without a battle system.
    battle_globals_t* globals() const;
    // clear_caches when the game data was reset since the caches were made.
    void check_cache_generation() const;
    // The own table, the group table (the status record's for the player's
    // shared table) and the common set of a query.
    struct sources_t;
    sources_t sources() const;
};

// The pinch ratio: btConfig cell 26, default 0.2.
double pinch_ratio();

// The chance of a capture from a capture row {id, unit id, n, a, b, c, d}:
// the base is b for a unit already among the companions, else a + (b - a)
// x (attempt - 1) / (n - 1) (b for n = 1) kept between a and b; in a pinch
// (HP / max(1, max_hp) at most pinch_ratio) the base itself, else the base
// times d + (c - d) x (ratio - pinch) / (1 - pinch), kept between c and d.
double capture_chance(std::int32_t attempt, double hp, double max_hp,
                      const info::captureinf_t& capture_row);

// Whole units out of a fixed-point accumulator (one unit being btConfig
// cell 115, default 10000): 0 while |v| < d; else (|v| / d) with v's sign,
// leaving (|v| mod d) with v's sign. In 64 bits, so INT_MIN is whole.
std::int32_t take_whole_units(std::int32_t& accumulator);

// Inserts {row's kind, id, word 1, row, source, strength} into `table`,
// keeping one entry per kind and source: the greatest strength (the first
// among equals).
void insert_passive(data::condition_table_t& table, const info::conditioninf_t* source,
                    const info::passiveinf_t& row, double strength);

struct inherit_result_t {
    std::vector<std::int32_t> keys_before;
    std::vector<std::int32_t> groups;
};
// Copies into target's granted table the entries of source_unit's groups
// that have a row and a source whose byte 51 has bit 5 (take_a) or bit 6
// (take_b). Empty when none qualifies; else the target's kinds before and
// the copied sources' ids ascending.
inherit_result_t inherit_passives(unit_t& target, const unit_t& source_unit, bool take_a,
                                  bool take_b);
// Replaces target's granted table by a copy of source's group table
// (nothing when they are one table).
void copy_passive_groups(unit_t& target, const unit_t& source);
// Drops the shared common set, so that the next query builds it anew.
void reset_common_passives(battle_globals_t& globals);

}  // namespace tavrin::battle::unit
