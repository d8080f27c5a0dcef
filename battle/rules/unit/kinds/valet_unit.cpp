/*
 * Runs a party companion whose level, HP and granted passives live in the game data and are looked
 * up by valet_id() on each access. Construction finds or creates the state entry, lists the
 * companion as active and takes its form; refresh later settles whether it is gone and tidies the
 * stored HP. Reads go through state(), which creates nothing, and writes through
 * state_for_change(), which marks the status changed. The destructor calls refresh only if the
 * game data still has the generation noted at construction. Joining, leaving and going down or
 * coming back bump a counter in the globals.
 */
#include "battle/rules/unit/kinds/valet_unit.h"

#include <algorithm>
#include <array>
#include <cfloat>

#include "battle/rules/unit/kinds/configured_sight.h"
#include "battle/rules/unit/kinds/groups_form.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "tlib/tdl_writer.h"

namespace tavrin::battle::unit {

namespace {

// Bit 2 of the unit record's flag byte 73.
constexpr std::uint8_t record_flag_bit = 0x04;
// What a store of 0 keeps: the smallest positive normal double, so that a
// companion at 0 still has a battle state with an HP, below 1 (down).
constexpr double zero_hp_store = DBL_MIN;
// A companion with passive kind 91 hides; a player with kind 29 sees hidden
// companions fully.
constexpr std::int32_t valet_stealth_kind = 91;
constexpr std::int32_t valet_marker_exempt_kind = 29;
// Stops the build where double has a different smallest normal value, since zero_hp_store goes
// into the stored HP.
static_assert(DBL_MIN == 2.2250738585072014e-308);

// The level block of a companion without a valet record.
constexpr data::level_exp_t default_levels{1, 1, 0};

}  // namespace

// game_ and globals_ are set in the initialiser list because the body already needs them through
// link() and bump_party_change_counter(). Keeping them also lets the destructor work without
// asking the battle state.
valet_unit_t::valet_unit_t(const valet_init_record_t& record)
    : npc_unit_t(record),
      game_(record.system.state != nullptr ? record.system.state->game() : nullptr),
      globals_(record.system.state != nullptr ? record.system.state->globals : nullptr) {
    // 1.
    member_id = origin_record != nullptr ? origin_record->id() : 0;
    chain_key = {static_cast<std::uint32_t>(record.party_order), record.spawn_flag};
    spawn_value = record.spawn_value;
    record_bit = origin_record != nullptr && (origin_record->flags_f() & record_flag_bit) != 0;
    // Compared again in the destructor to tell whether the records are still the ones seen here.
    data_generation_ = game_ != nullptr ? game_->reset_generation() : 0;
    // 2.
    bump_party_change_counter();
    // 3, 4.
    if (game_link_t* game = link()) {
        data::status_state_t& status = game->status();
        game->status_changed();
        const std::int32_t id = valet_id();
        const auto found = status.valets.find(id);
        // operator[] creates the entry of a companion that has none yet; the branches below then
        // settle its HP.
        data::valet_state_t& state =
            found != status.valets.end() ? found->second : status.valets[id];
        state.ensure_loaded();
        state.parts.blob_valid = 0;
        // For an existing entry, a stored -3 becomes 0 and then 1, while 37.5 stays 37.5.
        if (found != status.valets.end()) {
            // A companion that was down comes back with at least 1 HP.
            state.hp = std::max(1.0, std::max(0.0, state.hp));
        } else {
            // Id 0 means there is no origin record, hence no valet record to fit.
            if (id != 0) {
                if (data::valet_record_t* valet = game->valet_record_for_change(id)) {
                    valet->level.clamp_exp(false);
                }
            }
            // The largest finite double is stored in place of a computed maximum; raw_hp passes it
            // on unchanged.
            state.hp = DBL_MAX;
        }
        state.value = spawn_value;
    }
    // 5.
    if (!activation_pending) {
        // Stays set until the first refresh, which reads it as the signal to decide `gone`.
        activation_pending = true;
        if (game_link_t* game = link(); game != nullptr && valet_id() != 0) {
            game->add_active_valet(valet_id());
        }
    }
    // 6.
    take_form_from_groups(*this, side_t::ally_valet_variant);
    // 7.
    finish_npc_construction();
}

valet_unit_t::~valet_unit_t() {
    // After a new game or a load the records this companion viewed are
    // gone: writing them would change another game's data.
    if ((game_ != nullptr ? game_->reset_generation() : 0) == data_generation_) {
        refresh();
    }
    // Outside the generation test: the party has changed whether or not the records were replaced.
    bump_party_change_counter();
    visibility_watch.reset();
    own_passives_cache.reset();
}

game_link_t* valet_unit_t::link() const {
    return game_;
}

data::valet_state_t* valet_unit_t::state() const {
    game_link_t* game = link();
    if (game == nullptr) {
        return nullptr;
    }
    data::status_state_t& status = game->status();
    // Looks up with find, so that asking about a companion does not create an entry for it.
    const auto found = status.valets.find(valet_id());
    if (found == status.valets.end()) {
        return nullptr;
    }
    found->second.ensure_loaded();
    return &found->second;
}

// Null means just that there is no game link, as a missing entry is created. The change is
// announced before the caller writes, so call this only when a write follows.
data::valet_state_t* valet_unit_t::state_for_change() {
    game_link_t* game = link();
    if (game == nullptr) {
        return nullptr;
    }
    data::valet_state_t& state = game->status().valets[valet_id()];
    state.ensure_loaded();
    state.parts.blob_valid = 0;
    game->status_changed();
    return &state;
}

void valet_unit_t::bump_party_change_counter() {
    if (globals_ != nullptr) {
        std::int32_t& counter = globals_->kept.party_change_counter;
        // Counts in unsigned arithmetic because signed overflow is undefined; 2147483647 wraps to
        // -2147483648.
        counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
    }
}

// The granted_passives call in step 2 drops its result and is there for its effect: through
// state_for_change it makes sure the entry exists and marks it changed.
void valet_unit_t::refresh() {
    // 1.
    if (activation_pending) {
        activation_pending = false;
        // raw_hp still sees the old `gone`, so a companion already gone reads 0 and stays gone.
        // Once the flag is set, raw_hp answers 0 whatever step 4 puts into the record.
        gone = raw_hp() < 1.0;
    }
    // 2.
    granted_passives();
    game_link_t* game = link();
    if (game == nullptr) {
        return;
    }
    const std::int32_t id = valet_id();
    // 3.
    if (raw_hp() < 1.0 && id != 0) {
        game->remove_active_valet(id);
    }
    // 4. The stored HP: 0 for the id 0 (never written), DBL_MAX without a
    // battle state.
    if (id != 0) {
        const data::valet_state_t* stored = state();
        if (stored != nullptr && stored->hp < 1.0) {
            // zero_hp_store is below 1 as well, so a companion put to 0 HP ends up here.
            state_for_change()->hp = DBL_MAX;
        }
    }
}

// ---- object_t

void valet_unit_t::serialize(tdl::writer_t& writer) const {
    npc_unit_t::serialize(writer);
    writer.put_string("valet");
    write_valet_tail(tail(), writer);
}

void valet_unit_t::prepare_actor() {
    refresh();
    clear_granted();
}

// ---- levels

std::int32_t valet_unit_t::level() const {
    game_link_t* game = link();
    const data::valet_record_t* valet = game != nullptr ? game->valet_record(valet_id()) : nullptr;
    // Without a game or a valet record the level block is {1, 1, 0}, so the answer is level 1.
    return (valet != nullptr ? valet->level : default_levels).level;
}

std::int32_t valet_unit_t::current_level() const {
    return level();
}

std::int32_t valet_unit_t::best_level() const {
    game_link_t* game = link();
    const data::valet_record_t* valet = game != nullptr ? game->valet_record(valet_id()) : nullptr;
    return (valet != nullptr ? valet->level : default_levels).best_level;
}

std::int32_t valet_unit_t::max_level() const {
    game_link_t* game = link();
    // Without a game the cap is 1, in line with the default level.
    return game != nullptr ? game->valet_max_level() : default_levels.level;
}

info::level_result_t valet_unit_t::set_level(std::int32_t new_level) {
    game_link_t* game = link();
    data::valet_record_t* valet =
        game != nullptr ? game->valet_record_for_change(valet_id()) : nullptr;
    if (valet == nullptr) {
        return {};
    }
    // The last argument tells whether the level goes down: from 12 to 9 it is true, from 9 to 12
    // false. It is worked out from the old level, before the call changes it.
    const info::level_result_t result =
        valet->level.set_level(new_level, game->valet_max_level(), new_level < valet->level.level);
    if (result.kind == 2) {
        clear_caches();
    }
    return result;
}

info::level_result_t valet_unit_t::add_exp(std::int32_t amount) {
    game_link_t* game = link();
    // Tested before the record is fetched for change, so a zero amount leaves it alone.
    if (amount == 0 || game == nullptr) {
        return {};
    }
    data::valet_record_t* valet = game->valet_record_for_change(valet_id());
    if (valet == nullptr) {
        return {};
    }
    const info::level_result_t result = valet->level.add_exp(amount, game->valet_max_level());
    if (result.kind == 2) {
        clear_caches();
    }
    // A loss cannot set a new best, so only gains are reported.
    if (amount > 0) {
        game->record_best_exp(*valet);
    }
    return result;
}

std::int32_t valet_unit_t::normalize_exp(std::int32_t reset) {
    game_link_t* game = link();
    data::valet_record_t* valet =
        game != nullptr ? game->valet_record_for_change(valet_id()) : nullptr;
    // Returns 0 when there is no record to fit.
    return valet != nullptr ? valet->level.clamp_exp(reset == 1) : 0;
}

// ---- HP

double valet_unit_t::raw_hp() const {
    // Comes before the lookup because the stored HP may already have been raised again for a
    // companion that is gone.
    if (gone) {
        return 0.0;
    }
    const data::valet_state_t* stored = state();
    // A negative stored HP reads as 0, and so does a missing entry.
    return stored != nullptr ? std::max(0.0, stored->hp) : 0.0;
}

bool valet_unit_t::put_hp(double value, bool, double) {
    // Taken before the store, as the comparison at the end needs the old state.
    const bool was_alive = is_alive();
    data::valet_state_t* stored = state_for_change();
    if (stored == nullptr) {
        return false;
    }
    // Only an exact 0 is replaced; a negative value is stored as it is and raw_hp reads it as 0.
    stored->hp = value == 0.0 ? zero_hp_store : value;
    const info::difficultyinf_t* difficulty =
        battle_state != nullptr ? battle_state->difficulty : nullptr;
    // Under this difficulty rule 0.4, 0 and -5 all end as 1, while 25 is kept.
    if (difficulty != nullptr &&
        (difficulty->rule_flags() & info::difficultyinf_t::valet_keeps_one_hp) != 0 &&
        std::max(0.0, value) < 1.0) {
        stored->hp = 1.0;
    }
    // Compared after the difficulty rule, so a companion held at 1 HP is not counted as having
    // gone down.
    if (is_alive() != was_alive) {
        bump_party_change_counter();
    }
    return false;
}

bool valet_unit_t::set_hp(double value, bool cap_increase) {
    // The limit is a filler: put_hp does not use it.
    return put_hp(value, cap_increase, 0.0);
}

// ---- the rest of unit_t

sight_t valet_unit_t::sight() const {
    return configured_sight(*this, sight_cache);
}

// Equipment adds nothing to a companion's stats, which is also why add_equipment_bonus is empty.
stat_block_t valet_unit_t::equipment_bonus_for(const stat_block_t&) const {
    return {};
}

void valet_unit_t::add_equipment_bonus(stat_block_t&, const stat_block_t&) const {}

bool valet_unit_t::set_record(const info::unitinf_t* new_record, std::int32_t variant, bool special,
                              std::int32_t extra) {
    bool changed = false;
    const bool held = (side.ally & side_t::ally_valet_variant) != 0;
    if (held != (variant != 0)) {
        if (variant != 0) {
            side.ally |= side_t::ally_valet_variant;
        } else {
            side.ally &= static_cast<std::uint8_t>(~side_t::ally_valet_variant);
        }
        // own_passives reads the very bit that has just changed, so its cached table must go.
        clear_caches();
        changed = true;
    }
    // The base call stands on the left of || so that it runs even when the bit has already
    // changed.
    return unit_t::set_record(new_record, variant, special, extra) || changed;
}

data::passive_table_ptr valet_unit_t::own_passives() const {
    // Built on first use and kept until clear_caches. Without a unit record nothing is built, and
    // the next call tries again.
    if (own_passives_cache == nullptr && record != nullptr) {
        const bool extra =
            (side.foe & 0x04) != 0 ||
            (side.ally & (side_t::ally_group_24000012 | side_t::ally_valet_variant)) != 0;
        game_link_t* game = link();
        const data::valet_record_t* valet =
            game != nullptr ? game->valet_record(valet_id()) : nullptr;
        // Takes elements 1 to 3 and leaves out element 0; without a valet record three zeros stand
        // in.
        const std::array<std::int32_t, 3> youkon =
            valet != nullptr
                ? std::array<std::int32_t, 3>{valet->youkon[1], valet->youkon[2], valet->youkon[3]}
                : std::array<std::int32_t, 3>{};
        data::valet_youkon_passives(own_passives_cache, *record, usable_skills().candidates, extra,
                                    youkon);
    }
    return own_passives_cache;
}

data::condition_table_t* valet_unit_t::granted_passives() {
    // Uses the changing access because the caller may edit the table; passive_groups uses state()
    // and marks nothing.
    data::valet_state_t* stored = state_for_change();
    return stored != nullptr ? &stored->conditions : nullptr;
}

data::condition_table_t* valet_unit_t::passive_groups() const {
    data::valet_state_t* stored = state();
    return stored != nullptr ? &stored->conditions : nullptr;
}

void valet_unit_t::clear_caches() {
    own_passives_cache.reset();
    // 0 empties the cache that sight() passes to configured_sight.
    sight_cache = 0;
    unit_t::clear_caches();
}

std::int32_t valet_unit_t::learn_level() const {
    return best_level();
}

std::int32_t valet_unit_t::learn_rank() const {
    const std::int32_t id = origin_record != nullptr ? origin_record->id() : 0;
    game_link_t* game = link();
    // Id 0 or no game gives rank 0.
    return id != 0 && game != nullptr ? game->youriki_rank(id) : 0;
}

std::int32_t valet_unit_t::visibility_check(bool force) {
    // As the enemies': the rule comes through the battle's hooks.
    battle_hooks_t* hooks = battle_state != nullptr ? battle_state->hooks() : nullptr;
    // Without a hook to decide, the answer is 0.
    return hooks != nullptr && hooks->decide_visibility ? hooks->decide_visibility(*this, force)
                                                        : 0;
}

double valet_unit_t::hidden_marker_value() const {
    if (!stealthy || battle_state == nullptr) {
        return 0.0;
    }
    if (const std::shared_ptr<player_unit_t> player = battle_state->get_player();
        player != nullptr && player->has_passive(valet_marker_exempt_kind)) {
        return 0.0;
    }
    double best = 0.0;
    // The callback returns false for each row so that the search goes on through all of them and
    // the largest value is kept: 30, 50 and 40 give 50. Values below 0 leave the result at 0.
    any_passive(valet_stealth_kind, [&best](const info::passiveinf_t& row) {
        if (static_cast<double>(row.value_1()) > best) {
            best = static_cast<double>(row.value_1());
        }
        return false;
    });
    return best;
}

// ---- the party chain

std::shared_ptr<unit_t> valet_unit_t::prev(bool player_alive, bool alive_only,
                                           bool prefer_designated) {
    return battle_state != nullptr ? battle_state->previous_chain_unit(
                                         *this, player_alive, alive_only, prefer_designated)
                                   : nullptr;
}

std::shared_ptr<unit_t> valet_unit_t::next(bool alive_only) {
    return battle_state != nullptr ? battle_state->next_chain_unit(*this, alive_only) : nullptr;
}

has_unit_chain_t::chain_t valet_unit_t::chain() {
    // The player uses the same function, so neighbours in one run get the same list and differ
    // only in the index.
    return party_chain_through(*this);
}

}  // namespace tavrin::battle::unit
