/*
 * Answers the unit interface for the player character out of the game link that records_of
 * returns, so a getter reads a record and a setter changes it and then sends the matching change
 * notice. Two values are worked out late and kept: the sight radius in the status record and the
 * equipment bonus in equip_cache. A level change or a switch of the ally group bit makes the
 * cached stats stale, so both paths drop equip_cache, announce the equipment change and then clear
 * unit_t's caches. The basic attack goes through standard_act, which stores its choice in the
 * status record.
 */
#include "battle/rules/unit/kinds/player_unit.h"

#include "battle/rules/unit/kinds/actor_link_port.h"
#include "battle/rules/unit/kinds/groups_form.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/standard_act.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/sections/status_record.h"

namespace tavrin::battle::unit {

namespace {

constexpr std::int32_t kind32_option_value = 0x2400001E;
constexpr std::uint32_t kind32_option_flag = 0x400;

// Handed to standard_act as its callback, so the status record is marked just when a new choice
// has been stored in it, not on every request.
void mark_status_changed(const unit_t& unit) {
    records_of(unit).status_changed();
}

}  // namespace

player_unit_t::player_unit_t(const init_record_t& record) : unit_t(record) {
    // Runs in the body because only here do virtual calls, set_record among them, reach this
    // class's overrides with equip_cache already constructed.
    take_form_from_groups(*this, side_t::ally_group_24000012);
    logic::log_of(*this);
}

// dp_pending is not named here; its own destructor runs after this body.
player_unit_t::~player_unit_t() {
    equip_cache.reset();
    marks_list.clear();
    marks.clear();
}

void player_unit_t::prepare_actor() {
    // The hook is optional: without a battle state, hooks or a callable, registration is skipped
    // and the scope step below still runs.
    if (battle_state != nullptr && battle_state->hooks() != nullptr &&
        battle_state->hooks()->register_player_controller) {
        battle_state->hooks()->register_player_controller(*this);
    }
    // The actor keeps the controller's view scope open as long as it lives.
    if (pc != nullptr && pc->scope != nullptr && system != nullptr && system->mode() != nullptr) {
        const actor_link_port_t* port = actor_link();
        if (Interface::interface_t* facade = port != nullptr ? port->facade_of(*system) : nullptr) {
            // The token is filed under this unit's serial; a missing port or facade means that
            // none is added.
            port->add_scope_token(*facade, serial, pc->scope);
        }
    }
}

voice_list_t player_unit_t::collect_voices(std::int32_t event, std::int32_t) const {
    return player_collect_voices(*this, event);
}

void player_unit_t::append_voices(voice_list_t& list, std::int32_t event,
                                  std::int32_t extra) const {
    // Both calls are qualified, so they bypass virtual dispatch. When the test fails the list is
    // left as it came.
    if (unit_t::can_voice(event)) {
        object_t::append_voices(list, event, extra);
    }
}

std::int32_t player_unit_t::level() const {
    return records_of(*this).player_level().level;
}

std::int32_t player_unit_t::current_level() const {
    return level();
}

std::int32_t player_unit_t::best_level() const {
    return records_of(*this).player_level().best_level;
}

std::int32_t player_unit_t::max_level() const {
    return player_max_level();
}

info::level_result_t player_unit_t::set_level(std::int32_t) {
    return {};
}

info::level_result_t player_unit_t::add_exp(std::int32_t amount) {
    // Leaves before the record is touched, so a zero amount sends no change notice.
    if (amount == 0) {
        return {};
    }
    game_link_t& game = records_of(*this);
    const info::level_result_t result = game.player_level().add_exp(amount, player_max_level());
    // Sent even when the level stays the same, because the experience alone is part of the record.
    game.player_level_changed();
    // Kind 2 is the result that makes level-dependent caches stale; other kinds leave them in
    // place.
    if (result.kind == 2) {
        clear_after_level_change();
    }
    return result;
}

std::int32_t player_unit_t::normalize_exp(std::int32_t reset) {
    game_link_t& game = records_of(*this);
    // Just the value 1 asks for the reset; another number still fits the experience but does not
    // zero it first.
    const std::int32_t before = game.player_level().clamp_exp(reset == 1);
    game.player_level_changed();
    return before;
}

std::int32_t player_unit_t::shown_code() const {
    return player_shown_code(*this);
}

double player_unit_t::raw_hp() const {
    return records_of(*this).status().hp;
}

// The flag and the limit have no effect for the player: the value goes to set_player_hp as given.
bool player_unit_t::put_hp(double value, bool, double) {
    set_player_hp(*this, value);
    return false;
}

bool player_unit_t::set_hp(double value, bool) {
    set_player_hp(*this, value);
    return false;
}

void player_unit_t::basic_attack_request(logic::range_request_t& request,
                                         std::int32_t& out_second) const {
    // A reference, not a copy: standard_act writes its choice straight into the status record,
    // which a const method may do because the record lies outside the unit.
    std::int32_t& remembered = records_of(*this).status().cached_passive_choice;
    standard_act(*this, remembered, request, out_second, mark_status_changed);
}

bool player_unit_t::has_fixed_skill() const {
    const std::int32_t remembered = records_of(*this).status().cached_passive_choice;
    if (remembered != 0) {
        return remembered != no_standard_skill;
    }
    // Building the request also settles the choice, so the next call takes the branch above.
    // standard_act passes last byte 0 for a chosen skill, which is why mark_b is compared with 0.
    return own_basic_attack_request().mark_b == 0;
}

sight_t player_unit_t::sight() const {
    if (has_passive(unlimited_sight_passive)) {
        return {0, true};
    }
    game_link_t& game = records_of(*this);
    data::status_state_t& status = game.status();
    // 0 stands for "not computed", so a radius that really comes out as 0 is computed again on
    // each call.
    if (status.cached_sight_radius == 0) {
        status.cached_sight_radius = player_sight_radius(*this);
        game.status_changed();
    }
    return {status.cached_sight_radius, false};
}

void player_unit_t::passive_stat_bonus(stat_block_t& out, const stat_block_t& base) const {
    player_passive_stat_bonus(*this, out, base);
}

stat_block_t player_unit_t::equipment_bonus_for(const stat_block_t& base) const {
    return cached_equipment_bonus(*this, equip_cache, base);
}

void player_unit_t::add_equipment_bonus(stat_block_t& stats, const stat_block_t& base) const {
    // The bonus is complete before the first slot changes, so the result holds even if stats and
    // base are the same block.
    const stat_block_t bonus = equipment_bonus_for(base);
    for (std::size_t i = 0; i < stats.size(); ++i) {
        stats[i] += bonus[i];
    }
}

bool player_unit_t::set_record(const info::unitinf_t* new_record, std::int32_t ally_bit,
                               bool special, std::int32_t extra) {
    bool changed = false;
    const bool held = (side.ally & side_t::ally_group_24000012) != 0;
    // Both sides are compared as booleans: with the bit set, an ally_bit of 1 or 4 changes
    // nothing, while 0 clears the bit and makes the method return true.
    if (held != (ally_bit != 0)) {
        if (ally_bit != 0) {
            side.ally |= side_t::ally_group_24000012;
        } else {
            // The complement is computed as an int; the cast brings it back to the width of the
            // flags, and the other bits survive.
            side.ally &= static_cast<std::uint8_t>(~side_t::ally_group_24000012);
        }
        equip_cache.reset();
        records_of(*this).equipment_changed();
        unit_t::clear_caches();
        changed = true;
    }
    // The base call stands first in the ||, since short-circuiting would otherwise skip it
    // whenever the bit had already changed.
    return unit_t::set_record(new_record, ally_bit, special, extra) || changed;
}

std::int32_t player_unit_t::reason() {
    return logic::reason_of(*this);
}

data::passive_table_ptr player_unit_t::own_passives() const {
    return records_of(*this).player_passives();
}

data::condition_table_t* player_unit_t::granted_passives() {
    game_link_t& game = records_of(*this);
    // The notice goes out before the caller writes, as the returned pointer allows changes that
    // cannot be seen from here. passive_groups hands out the same table without it, for reading.
    game.status_changed();
    return &game.status().conditions;
}

std::vector<std::int32_t> player_unit_t::kind32_values() const {
    if (in_group_24000019(nullptr)) {
        return {};
    }
    std::vector<std::int32_t> values = unit_t::kind32_values();
    // The flag word is optional; 0x401, for instance, has the tested bit and adds the value, 0x001
    // does not.
    if (battle_state != nullptr && battle_state->terrain_flags != nullptr &&
        (*battle_state->terrain_flags & kind32_option_flag) != 0) {
        values.push_back(kind32_option_value);
    }
    return values;
}

data::condition_table_t* player_unit_t::passive_groups() const {
    return &records_of(*this).status().conditions;
}

void player_unit_t::clear_caches() {
    equip_cache.reset();
    // Tests each pointer instead of using records_of, so the caches can be dropped without a
    // battle or game.
    if (battle_state != nullptr && battle_state->game() != nullptr) {
        battle_state->game()->equipment_changed();
    }
    unit_t::clear_caches();
}

std::shared_ptr<unit_t> player_unit_t::prev(bool, bool, bool) {
    return nullptr;
}

std::shared_ptr<unit_t> player_unit_t::next(bool alive_only) {
    return battle_state != nullptr ? battle_state->first_chain_unit(alive_only) : nullptr;
}

has_unit_chain_t::chain_t player_unit_t::chain() {
    return party_chain_through(*this);
}

void player_unit_t::clear_after_level_change() {
    equip_cache.reset();
    records_of(*this).equipment_changed();
    unit_t::clear_caches();
}

}  // namespace tavrin::battle::unit
