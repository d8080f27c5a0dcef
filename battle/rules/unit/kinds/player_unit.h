#pragma once

// The player character on a battle floor. Unlike every other unit it keeps
// almost none of its numbers: HP, MP, fullness and DP live in the game
// data's status record, level and experience in the player record, its own
// passives in the current player's shared table and its granted groups in
// the status record (battle/state/data/game_link.h). The unit is the battle's view of
// those records; every write marks the record changed.
//
// Destruction releases equip_cache, marks_list, marks, the chain part, then
// the unit_t part.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "battle/rules/unit/kinds/player_forms.h"
#include "battle/rules/unit/mixins.h"
#include "battle/rules/unit/unit.h"

namespace tavrin::battle::unit {

class player_unit_t : public unit_t, public has_unit_chain_t {
public:
    // The unit_t part; then by the granted groups: with 0x24000012 ally bit
    // 2 and set_record (origin, 1, groups hold 0x24000035, 0); else ally
    // bit 2 cleared and, with 0x24000035, set_record (origin, 0, true, 0).
    // Last the unit's pc_t is made.
    explicit player_unit_t(const init_record_t& record);
    ~player_unit_t() override;

    // ---- object_t

    // The unit's saved record (battle/rules/unit/kinds/saved_unit.h); nothing of
    // its own: its numbers live in the game data.
    void serialize(tdl::writer_t& writer) const override;
    // Registers the player's controller (the battle's hook), then the
    // object_t step.
    void prepare_actor() override;
    voice_list_t collect_voices(std::int32_t event, std::int32_t extra) const override;
    // object_t's, while unit_t's can_voice(event) holds.
    void append_voices(voice_list_t& list, std::int32_t event, std::int32_t extra) const override;

    // ---- unit_t

    // The player record's level and best level.
    std::int32_t level() const override;
    std::int32_t current_level() const override;
    std::int32_t best_level() const override;
    // btConfig cell 6, default 100.
    std::int32_t max_level() const override;
    // Nothing; a zero result.
    info::level_result_t set_level(std::int32_t level) override;
    // 0: a zero result. Else the experience moves by `amount` (at least 0)
    // and the level follows it under the level cap; a level change clears
    // the caches (clear_after_level_change).
    info::level_result_t add_exp(std::int32_t amount) override;
    // The experience before the call; with reset 1 it starts from 0; it is
    // then fitted to the level's range and the best level raised.
    std::int32_t normalize_exp(std::int32_t reset) override;
    std::int32_t shown_code() const override;
    // The status record's HP.
    double raw_hp() const override;
    // set_player_hp; false.
    bool put_hp(double value, bool cap_increase, double limit) override;
    bool set_hp(double value, bool cap_increase) override;
    // The standard act with the status record's remembered skill.
    void basic_attack_request(logic::range_request_t& request,
                              std::int32_t& out_second) const override;
    // A remembered skill: whether it is not "none". Not chosen yet: whether
    // the request own_basic_attack_request makes (choosing) has last byte
    // 0.
    bool has_fixed_skill() const override;
    // {0, unlimited} with passive kind 29; else the status record's cached
    // radius, computed (player_sight_radius) and kept when 0.
    sight_t sight() const override;
    void passive_stat_bonus(stat_block_t& out, const stat_block_t& base) const override;
    // The equipment bonus, kept in equip_cache.
    stat_block_t equipment_bonus_for(const stat_block_t& base) const override;
    void add_equipment_bonus(stat_block_t& stats, const stat_block_t& base) const override;
    // When ally bit 2 differs from ally_bit: it takes ally_bit and the
    // caches are dropped (equipment included); then unit_t's. Whether
    // either step changed something.
    bool set_record(const info::unitinf_t* record, std::int32_t ally_bit, bool special,
                    std::int32_t extra) override;
    // The pc_t's reason word, cleared without passive kind 28.
    std::int32_t reason() override;
    data::passive_table_ptr own_passives() const override;
    // The status record's table (marked changed).
    data::condition_table_t* granted_passives() override;
    // Empty while in_group_24000019 holds; else the kind-32 values, and
    // 0x2400001E when the battle's terrain flags have bit 0x400.
    std::vector<std::int32_t> kind32_values() const override;
    data::condition_table_t* passive_groups() const override;
    // Drops equip_cache, notifies the equipment change, then unit_t's.
    void clear_caches() override;

    // ---- has_unit_chain_t

    // None: the player stands first.
    std::shared_ptr<unit_t> prev(bool player_alive, bool alive_only,
                                 bool prefer_designated) override;
    // The first party member (live only with the flag).
    std::shared_ptr<unit_t> next(bool alive_only) override;
    // The run of adjacent live party members through this unit.
    chain_t chain() override;

    // What a level change drops: equip_cache, the game data's derived data,
    // unit_t's caches.
    void clear_after_level_change();

    // ---- fields, in order

    std::set<std::int32_t> marks;
    bool mark_flag = false;
    std::vector<std::int32_t> marks_list;
    mutable std::unique_ptr<equipment_cache_t> equip_cache;
    // The deviltry skills (their ids) whose DP cost the party has not
    // reached yet, in table order; built at the first DP change
    // (battle/rules/logic/action/vitals/dp_changes.h). Not saved.
    bool dp_pending_built = false;
    std::vector<std::int32_t> dp_pending;
};

// The run of party members through `unit` that party_chain walks: the live
// player first, then the live members of the chain in order; the longest
// run containing `unit` in which each member's top-left cell lies within
// one cell (both axes) of the one before it. {} and -1 when `unit` is not
// among them.
has_unit_chain_t::chain_t party_chain_through(const unit_t& unit);

}  // namespace tavrin::battle::unit
