#pragma once

// The bogey unit: a computer-controlled double of the player character,
// made from the player's unit record. It shares the player's level, HP and
// passive tables through the game data (battle/rules/unit/kinds/player_forms.h),
// stands on the player's side (ally bit 4) and decides its own actions. Its
// HP stores are ignored; it is never hidden or shown, and never enlisted.
//
// Destruction deletes bonus_cache, then the npc_unit_t part.

#include <array>
#include <cstdint>
#include <memory>

#include "battle/rules/unit/battle_ref.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_forms.h"

namespace tavrin::battle::unit {

class bogey_unit_t : public npc_unit_t {
public:
    // The npc_unit_t part; sight_cache, standard_skill and bonus_cache
    // empty.
    explicit bogey_unit_t(const init_record_t& record);
    ~bogey_unit_t() override;

    // ---- object_t

    voice_list_t collect_voices(std::int32_t event, std::int32_t extra) const override;
    void append_voices(voice_list_t& list, std::int32_t event, std::int32_t extra) const override;

    // ---- unit_t

    // The player record's level and best level.
    std::int32_t level() const override;
    std::int32_t current_level() const override;
    std::int32_t best_level() const override;
    std::int32_t max_level() const override;
    // Zero results.
    info::level_result_t set_level(std::int32_t level) override;
    info::level_result_t add_exp(std::int32_t amount) override;
    // The player character's normalize_exp when the battle has one; else
    // 0 and nothing.
    std::int32_t normalize_exp(std::int32_t reset) override;
    std::int32_t shown_code() const override;
    // The player's HP.
    double raw_hp() const override;
    // Nothing; false.
    bool put_hp(double value, bool cap_increase, double limit) override;
    bool set_hp(double value, bool cap_increase) override;
    // The standard act with standard_skill.
    void basic_attack_request(logic::range_request_t& request,
                              std::int32_t& out_second) const override;
    // standard_skill not 0: it is not "none"; 0: the request
    // own_basic_attack_request makes (choosing) has last byte 0.
    bool has_fixed_skill() const override;
    // {0, unlimited} with passive kind 29; else sight_cache, computed once
    // as the player's.
    sight_t sight() const override;
    void passive_stat_bonus(stat_block_t& out, const stat_block_t& base) const override;
    stat_block_t equipment_bonus_for(const stat_block_t& base) const override;
    void add_equipment_bonus(stat_block_t& stats, const stat_block_t& base) const override;
    data::passive_table_ptr own_passives() const override;
    data::condition_table_t* granted_passives() override;
    // Nothing.
    std::vector<std::int32_t> kind32_values() const override;
    data::condition_table_t* passive_groups() const override;

    // ---- npc_unit_t

    // 0: never hidden or shown.
    std::int32_t visibility_check(bool force) override;

    // ---- fields, in order

    mutable std::int32_t sight_cache = 0;
    // 0 not chosen, 0x22FFFFFF none, else a skill id.
    mutable std::int32_t standard_skill = 0;
    mutable std::unique_ptr<equipment_cache_t> bonus_cache;
};

// The creation record of the bogey: make_init_record with position (0, 0),
// facing 0, ally byte 0x10 and the other side bytes 0, `seeds`, no source.
void make_bogey_init_record(init_record_t& out, battle_ref_t battle, std::uint32_t& counter,
                            const info::unitinf_t* unit_record,
                            const std::array<std::uint32_t, 4>& seeds);

}  // namespace tavrin::battle::unit
