/*
 * Runs a computer-controlled unit that stores almost nothing of its own: level, HP, conditions and
 * passives are fetched through records_of when asked for. Requests that would alter the level,
 * experience or HP get an empty answer, so this unit cannot change those values through its own
 * setters. The three fields it does keep, for sight, chosen skill and equipment bonus, are mutable
 * and start empty, because const getters use them.
 */
#include "battle/rules/unit/kinds/bogey_unit.h"

#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/standard_act.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/sections/status_record.h"

namespace tavrin::battle::unit {

bogey_unit_t::bogey_unit_t(const init_record_t& record) : npc_unit_t(record) {}

bogey_unit_t::~bogey_unit_t() {
    bonus_cache.reset();
}

voice_list_t bogey_unit_t::collect_voices(std::int32_t event, std::int32_t) const {
    return player_collect_voices(*this, event);
}

void bogey_unit_t::append_voices(voice_list_t& list, std::int32_t event, std::int32_t extra) const {
    // The qualified calls skip virtual dispatch: unit_t decides whether the event may be voiced
    // and object_t supplies the lines, whatever the classes in between override.
    if (unit_t::can_voice(event)) {
        object_t::append_voices(list, event, extra);
    }
}

std::int32_t bogey_unit_t::level() const {
    return records_of(*this).player_level().level;
}

std::int32_t bogey_unit_t::current_level() const {
    return level();
}

std::int32_t bogey_unit_t::best_level() const {
    return records_of(*this).player_level().best_level;
}

std::int32_t bogey_unit_t::max_level() const {
    return player_max_level();
}

info::level_result_t bogey_unit_t::set_level(std::int32_t) {
    return {};
}

info::level_result_t bogey_unit_t::add_exp(std::int32_t) {
    return {};
}

std::int32_t bogey_unit_t::normalize_exp(std::int32_t reset) {
    if (battle_state == nullptr) {
        return 0;
    }
    // Holding the shared_ptr keeps the player object alive until its normalize_exp has returned.
    const std::shared_ptr<player_unit_t> player = battle_state->get_player();
    return player != nullptr ? player->normalize_exp(reset) : 0;
}

std::int32_t bogey_unit_t::shown_code() const {
    return player_shown_code(*this);
}

double bogey_unit_t::raw_hp() const {
    return records_of(*this).status().hp;
}

bool bogey_unit_t::put_hp(double, bool, double) {
    return false;
}

bool bogey_unit_t::set_hp(double, bool) {
    return false;
}

void bogey_unit_t::basic_attack_request(logic::range_request_t& request,
                                        std::int32_t& out_second) const {
    standard_act(*this, standard_skill, request, out_second);
}

bool bogey_unit_t::has_fixed_skill() const {
    if (standard_skill != 0) {
        return standard_skill != no_standard_skill;
    }
    return own_basic_attack_request().mark_b == 0;
}

sight_t bogey_unit_t::sight() const {
    // Tested ahead of the cache on every call, so gaining or losing the passive takes effect
    // without resetting sight_cache.
    if (has_passive(unlimited_sight_passive)) {
        return {0, true};
    }
    // Zero means not computed yet, so a radius that comes out as 0 is computed again on the next
    // call.
    if (sight_cache == 0) {
        sight_cache = player_sight_radius(*this);
    }
    return {sight_cache, false};
}

void bogey_unit_t::passive_stat_bonus(stat_block_t& out, const stat_block_t& base) const {
    player_passive_stat_bonus(*this, out, base);
}

stat_block_t bogey_unit_t::equipment_bonus_for(const stat_block_t& base) const {
    return cached_equipment_bonus(*this, bonus_cache, base);
}

void bogey_unit_t::add_equipment_bonus(stat_block_t& stats, const stat_block_t& base) const {
    // The whole bonus is copied out of `base` before the loop touches `stats`, so the result stays
    // right even when both parameters name the same block.
    const stat_block_t bonus = equipment_bonus_for(base);
    for (std::size_t i = 0; i < stats.size(); ++i) {
        stats[i] += bonus[i];
    }
}

data::passive_table_ptr bogey_unit_t::own_passives() const {
    return records_of(*this).player_passives();
}

data::condition_table_t* bogey_unit_t::granted_passives() {
    game_link_t& game = records_of(*this);
    // Announced before the pointer is handed out, since writes made through it later cannot be
    // seen from here. passive_groups returns the same table without this call and is therefore
    // meant for reading.
    game.status_changed();
    return &game.status().conditions;
}

std::vector<std::int32_t> bogey_unit_t::kind32_values() const {
    return {};
}

data::condition_table_t* bogey_unit_t::passive_groups() const {
    return &records_of(*this).status().conditions;
}

std::int32_t bogey_unit_t::visibility_check(bool) {
    return 0;
}

void make_bogey_init_record(init_record_t& out, battle_ref_t battle, std::uint32_t& counter,
                            const info::unitinf_t* unit_record,
                            const std::array<std::uint32_t, 4>& seeds) {
    side_t side;
    side.ally = side_t::ally_bogey;
    make_init_record(out, battle, counter, unit_record, {0, 0}, 0, side, seeds, nullptr);
}

}  // namespace tavrin::battle::unit
