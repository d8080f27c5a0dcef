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
// The stat and passive code gives max_hp, passive_stat_bonus,
// equipment_bonus and kind32_values their shared bodies, and the logic
// state code reason's; until then they are pure. basic_attack_request,
// own_basic_attack_request and advance_conditions come with the range
// requests and the condition advance they are made of.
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

#include "battle/unit/classes.h"
#include "battle/unit/mixins.h"
#include "battle/unit/object.h"
#include "battle/unit/side.h"
#include "battle/unit/skill_cache.h"
#include "gamedata/condition_table.h"
#include "gamedata/level_exp.h"
#include "gamedata/passives.h"
#include "gamedata/unit_records.h"

namespace tavrin::battle::unit {

// What a unit sees: a radius in cells, or everything.
struct sight_t {
    std::int32_t radius = 0;
    bool unlimited = false;

    friend bool operator==(const sight_t&, const sight_t&) = default;
};

using stat_block_t = info::stat_block_t;

class unit_t : public object_t, public has_area_t, public has_dir_t, public has_seeds_t {
public:
    // The record's size field (word 4) sizes the footprint at {x, y}; the
    // facing, seed, side flags, logic states, hug and `general` are the
    // record's; everything else starts zero, null or false.
    explicit unit_t(const init_record_t& record);
    ~unit_t() override;

    // ---- object_t

    // Restores the hug this unit held when it was saved (battle/unit/hug.h).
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
    virtual double max_hp() const = 0;
    // max_hp here.
    virtual double effective_max_hp() const;
    // Store HP; each class answers whether the store reached its limit.
    virtual bool put_hp(double value, bool cap_increase, double limit) = 0;
    virtual bool set_hp(double value, bool cap_increase) = 0;
    // Raw HP below 1, or with m = max(1, max_hp) clamp_to_hp(m) / m at most
    // btConfig cell 26 (default 0.2).
    virtual bool is_pinch() const;
    // False here.
    virtual bool has_fixed_skill() const;
    virtual sight_t sight() const = 0;
    virtual void passive_stat_bonus(stat_block_t& out, const stat_block_t& base) const = 0;
    virtual stat_block_t equipment_bonus() const = 0;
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
    virtual std::vector<std::int32_t> kind32_values() const = 0;
    // The passive groups the unit holds; null when it has none.
    virtual data::condition_table_t* passive_groups() const = 0;
    // Drops the two skill tables, the basic attack and common_set (the base
    // stats are keyed and need no drop).
    virtual void clear_caches();
    // best_level here.
    virtual std::int32_t learn_level() const;
    // 0 here.
    virtual std::int32_t learn_rank() const;

    // ---- queries

    // Raw HP of at least 1.
    bool is_alive() const { return raw_hp() >= 1.0; }
    // The current record's id; 0 without a record.
    std::int32_t record_id() const;
    // (special_state or is_in_special_state) and no holder keeps the lock.
    bool is_free_for_command() const;
    // Whether the passive groups hold an entry of `group`.
    bool has_group(std::int32_t group) const;

    // The hug relation (battle/unit/hug.h): held by a live hug or holding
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
    // An extra skill entry of the usable-skill table; null at first.
    mutable std::unique_ptr<learn_entry_t> pseudo_skill;
};

}  // namespace tavrin::battle::unit
