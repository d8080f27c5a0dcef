#pragma once

// Every unit the battle spawns from a unit record other than the party and
// the bogey unit: enemies and summoned units, whatever their side flags.
// Unlike the party, an enemy keeps everything that can change about it in
// its own state block (battle/rules/unit/kinds/enemy_state.h): level, raw HP,
// passive groups, carried items, money and transformation. Readers go
// through `state()`, writers through `change()`, which marks the saved
// image stale so that the next save rewrites it.
//
// Destruction releases own_passives_cache, the state block, then the
// npc_unit_t part.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_state.h"
#include "battle/rules/unit/kinds/npc_unit.h"

namespace tavrin::battle::unit {

// The creation record of an enemy: a fresh one at `level`, or a restored
// one from its saved image.
struct enemy_init_record_t : init_record_t {
    bool fresh = true;
    std::int32_t level = 1;
    std::vector<std::uint8_t> saved_state;
};

class enemy_unit_t : public npc_unit_t {
public:
    // Fresh: the random streams scrambled, the level set (32767 at most),
    // full HP, maybe an item carried from birth. Restored: the state read
    // from the image, experience fitted to the level, the transformation
    // applied again. Then as every stealthy-capable unit. A level the level
    // table has no row for keeps experience 0 (here and in set_level).
    explicit enemy_unit_t(const enemy_init_record_t& record);
    ~enemy_unit_t() override;

    // The live state, built on first use; for reading.
    const enemy_state_t& state() const;
    // The live state for a change: the saved image becomes stale.
    enemy_state_t& change();
    // Whether the saved image matches the live state.
    bool image_valid() const { return block_.image_valid; }

    // ---- object_t

    // The unit's saved form, then "npc" with the state's image.
    void serialize(tdl::writer_t& writer) const override;

    // ---- has_seeds_t

    // Only with foe bit 1: the unit's own stream, the four streams of its
    // AI state and the AI state's extra stream, each advanced by the
    // scramble steps, the clock read again for every stream after the
    // first.
    void scramble(battle_globals_t& globals, std::uint32_t now_ms) override;

    // ---- unit_t

    // Hidden, or foe bit 0 clear with the footprint left of the floor: not
    // targetable.
    bool is_targetable() const override;
    std::int32_t level() const override;
    std::int32_t current_level() const override;
    std::int32_t best_level() const override;
    // 32767.
    std::int32_t max_level() const override;
    // The same level: a zero result, the image untouched. Otherwise the
    // level changes (the experience fitted when it falls), spawn_level
    // moves by the same amount, and a new best level clears the caches.
    info::level_result_t set_level(std::int32_t level) override;
    // Enemies gain no experience: a zero result.
    info::level_result_t add_exp(std::int32_t amount) override;
    // Nothing; 0.
    std::int32_t normalize_exp(std::int32_t reset) override;
    double raw_hp() const override;
    // With bit 1 of the current record's byte 70: 1.0 for a one-hit unit
    // (bit 0x40 of byte 69), else unit_t's. Otherwise the larger of the
    // stat block's HP and the raw HP.
    double max_hp() const override;
    // 1.0 for a current record with bit 0x40 of byte 69; else unit_t's
    // max_hp.
    double effective_max_hp() const override;
    // A value of 99999 or more stores `limit`. With cap_increase, a value
    // above the raw HP of a unit that is not one-hit stores min(limit,
    // value) and answers false; else the value is stored and the answer is
    // whether it exceeds `limit`.
    bool put_hp(double value, bool cap_increase, double limit) override;
    // put_hp with max_hp as its limit.
    bool set_hp(double value, bool cap_increase) override;
    // Foe bit 1: unit_t's rule. Otherwise raw HP below 1, or HP share at
    // most b + (a - b) x (level - 1) / 99 kept between a and b (a: cell
    // 29, 0.4; b: cell 28, 0.1).
    bool is_pinch() const override;
    // {0, unlimited} with passive kind 29; else cell 96 (default 2).
    sight_t sight() const override;
    stat_block_t equipment_bonus_for(const stat_block_t& base) const override;
    void add_equipment_bonus(stat_block_t& stats, const stat_block_t& base) const override;
    // unit_t's, then foe bit 2 follows `variant`; a change is remembered as
    // the transformation.
    bool set_record(const info::unitinf_t* record, std::int32_t variant, bool special,
                    std::int32_t extra) override;
    bool is_record_flagged() const override;
    bool trait_b() const override;
    bool is_record_flagged_alt() const override;
    bool trait_d() const override;
    bool in_group_24000019(const unit_t* other) const override;
    data::passive_table_ptr own_passives() const override;
    data::condition_table_t* granted_passives() override;
    data::condition_table_t* passive_groups() const override;
    void clear_caches() override;

    // ---- npc_unit_t

    // The visibility rule for enemies (battle/rules/unit/kinds/npc_stealth.cpp): 0
    // without stealth; in the battle's first turn while the screen is busy
    // the unit is only deferred (see npc_unit_t::recheck); near (a living
    // player within min(5, config 83) cells of gap) 1 and the turn is
    // remembered; else 2 when forced or when the last nearness is more
    // than one turn back, else 0.
    std::int32_t visibility_check(bool force) override;
    // False when bit 0x01 of the foe byte is clear and the footprint lies
    // off the floor (x0 negative: a parked unit); else not hidden.
    bool is_visible() const override;

    // ---- carried items (front first; new items at the front)

    // An item of id 0 changes nothing; a unique item is carried unworn.
    void carry_item(const data::item_t& item);
    // Whether `test` holds for a carried item; reads only.
    bool any_carried_item(const std::function<bool(const data::item_t&)>& test) const;
    // The same walk for a test that may change the items.
    bool any_carried_item_mutable(const std::function<bool(data::item_t&)>& test);
    // The first item `test` holds for, removed; an empty item when none.
    data::item_t take_carried_item_if(const std::function<bool(data::item_t&)>& test);
    // All items, front first; none stay.
    std::deque<data::item_t> take_carried_items();

    // ---- money (0 to 2147483647)

    // Set money: max(0, money). Unset: the count of a money row (effect
    // kind 62) at the enemy's level, 0 for any other row or none.
    std::int32_t money_of(const info::skillinf_t* row) const;
    // Adds max(0, amount) within the range; the amount added.
    std::int32_t add_money(std::int32_t amount);
    // Through a money row, at most its count: unset money counts as the
    // row's count. The amount taken, which also sets the money.
    std::int32_t take_money(const info::skillinf_t& row, std::int32_t amount);
    // Set money: all of it. Unset: 0.
    std::int32_t take_all_money();

private:
    // The birth roll of a fresh enemy (btConfig cells 127 and 128).
    void roll_birth_item();

    mutable enemy_state_block_t block_;
    mutable data::passive_table_ptr own_passives_cache_;
    mutable std::int32_t sight_cache_ = 0;
};

}  // namespace tavrin::battle::unit
