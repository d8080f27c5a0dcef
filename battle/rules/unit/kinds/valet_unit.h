#pragma once

// A companion on the battle floor. Like the player character it is a view
// of the saved game data (battle/state/data/game_link.h): its level block lives in its
// valet record, its HP and granted passive groups in its battle state
// inside the status record, keyed by its valet id (the id of the unit record
// it was made with, also its member id). What happens to it in battle
// therefore stays after the battle without a copy back.
//
// Without the game data (a bare system in a test) the companion has no
// records: reads give the defaults (level block {1, 1, 0}, no battle state)
// and writes are dropped.
//
// Its place in the party chain is its chain key: the party order and the
// spawn flag of its creation record.
//
// Destruction: refresh (skipped when the game data was reset since the
// companion was made: its records then belong to another game), the party
// change counter bumped, then visibility_watch, own_passives_cache and the
// npc_unit_t part released.

#include <cstdint>
#include <memory>

#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/mixins.h"

namespace tavrin::tdl {
class node_t;
}

namespace tavrin::data {
struct valet_state_t;
}

namespace tavrin::battle {
class game_link_t;
}

namespace tavrin::battle::unit {

// The creation record of a companion.
struct valet_init_record_t : init_record_t {
    // The companion's key in the party chain: its order and tail flag.
    std::int32_t party_order = 0;
    bool spawn_flag = false;
    // Kept, saved and copied into the companion's battle state.
    std::int32_t spawn_value = 0;
};

// What the companion's saved record adds under "valet": [party order
// (unsigned), spawn flag (bool), spawn value (int)].
struct valet_tail_t {
    std::int32_t party_order = 0;
    bool spawn_flag = false;
    std::int32_t spawn_value = 0;

    friend bool operator==(const valet_tail_t&, const valet_tail_t&) = default;
};

// Reads the "valet" array; a missing or unreadable element keeps its
// default (0, false, 0), as does anything that is no array.
valet_tail_t read_valet_tail(const tdl::node_t& node);
// Writes the array into the open container.
void write_valet_tail(const valet_tail_t& tail, tdl::writer_t& writer);

class valet_unit_t : public npc_unit_t, public has_unit_chain_t {
public:
    // The npc_unit_t part; the party change counter bumped; the battle state
    // made ready (a stored one at least 1 HP, a new one full, the valet
    // record's experience fitted to its level); the spawn value copied into
    // it; the companion entered into the active set; the transformation
    // taken from its passive groups; then as every stealthy-capable unit.
    explicit valet_unit_t(const valet_init_record_t& record);
    ~valet_unit_t() override;

    // The id of the unit record it was made with; key of its records.
    std::int32_t valet_id() const { return member_id; }
    std::int32_t party_order() const { return static_cast<std::int32_t>(chain_key.order); }
    bool spawn_flag() const { return chain_key.tail; }
    // The saved tail of this companion.
    valet_tail_t tail() const { return {party_order(), spawn_flag(), spawn_value}; }

    // Once, at the first call: `gone` := raw HP below 1. Then the battle
    // state is made sure of; a companion below 1 HP leaves the active set;
    // a stored HP below 1 becomes full (DBL_MAX) again, while a gone
    // companion keeps reading 0.
    void refresh();

    // ---- object_t

    // The unit's saved form, then "valet" with the tail.
    void serialize(tdl::writer_t& writer) const override;
    // refresh, every granted group removed, then the object_t step.
    void prepare_actor() override;

    // ---- unit_t

    // The valet record's level block ({1, 1, 0} without a record).
    std::int32_t level() const override;
    std::int32_t current_level() const override;
    std::int32_t best_level() const override;
    // The companions' level cap.
    std::int32_t max_level() const override;
    // On the valet record (a zero result without one); a new best level
    // clears the caches.
    info::level_result_t set_level(std::int32_t level) override;
    // 0 or no valet record: a zero result. Otherwise the experience moves
    // (saturating) and the level follows under the cap; a new best level
    // clears the caches; a gain raises the companion's best experience.
    info::level_result_t add_exp(std::int32_t amount) override;
    // The experience before the call (0 without a record); with reset 1 it
    // starts from 0; then it is fitted to the level and the best level
    // raised.
    std::int32_t normalize_exp(std::int32_t reset) override;
    // 0 when gone or without a battle state; else the stored HP, at least 0.
    double raw_hp() const override;
    // Both store through the companion's HP store and answer false: 0 is
    // stored as the smallest normal double (the companion is down); on a
    // difficulty that keeps companions at 1 HP a value below 1 stores 1.0;
    // a change between alive and down bumps the party change counter.
    bool put_hp(double value, bool cap_increase, double limit) override;
    bool set_hp(double value, bool cap_increase) override;
    // {0, unlimited} with passive kind 29; else btConfig cell 96 (default
    // 2), kept until clear_caches.
    sight_t sight() const override;
    stat_block_t equipment_bonus_for(const stat_block_t& base) const override;
    void add_equipment_bonus(stat_block_t& stats, const stat_block_t& base) const override;
    // Ally bit 3 follows `variant` (a change clears the caches), then
    // unit_t's; whether either step changed something.
    bool set_record(const info::unitinf_t* record, std::int32_t variant, bool special,
                    std::int32_t extra) override;
    // The companion table of the current record with the usable skills and
    // the youkon groups of the companion's amounts, built once.
    data::passive_table_ptr own_passives() const override;
    // The battle state's group table, the state made when missing.
    data::condition_table_t* granted_passives() override;
    // The battle state's group table; null without a battle state.
    data::condition_table_t* passive_groups() const override;
    void clear_caches() override;
    // The best level.
    std::int32_t learn_level() const override;
    // The "ryriki" rank of the origin record's id; 0 when absent or for id
    // 0.
    std::int32_t learn_rank() const override;

    // ---- npc_unit_t

    // The visibility rule for companions: as the enemies' with another
    // nearness: the remembered threat (visibility_watch) while it lives
    // within 3 cells of gap, else the first unit by serial that is not on
    // the player's side, lacks record byte 0x46 bit 0x02, lives and is
    // within 3 cells of gap, which becomes the threat.
    std::int32_t visibility_check(bool force) override;
    // The level the companion's hide marker records: 0.0 when it is not
    // stealthy or the player has passive kind 29; otherwise the largest
    // float value of its kind-91 rows in its three passive sources, from
    // 0.0.
    double hidden_marker_value() const override;

    // ---- has_unit_chain_t

    // The party member before this one (the player when none stands
    // before it; see state_t::previous_chain_unit).
    std::shared_ptr<unit_t> prev(bool player_alive, bool alive_only,
                                 bool prefer_designated) override;
    // The next party member after this one (live only with the flag).
    std::shared_ptr<unit_t> next(bool alive_only) override;
    // The run of adjacent live party members through this unit.
    chain_t chain() override;

    // ---- fields, in order (the party order and spawn flag are the chain
    // key; the valet id is the member id)

    std::int32_t spawn_value = 0;
    // Bit 2 of the unit record's flag byte 73.
    bool record_bit = false;
    // Set by the constructor, cleared by the first refresh.
    bool activation_pending = false;
    // Down at the first refresh: raw HP reads 0 from then on.
    bool gone = false;
    mutable data::passive_table_ptr own_passives_cache;
    mutable std::int32_t sight_cache = 0;
    // The unit the visibility rule watches (the opponent that last made the
    // companion fade); empty at first.
    std::weak_ptr<object_t> visibility_watch;

private:
    // The game data; null without one.
    game_link_t* link() const;
    // The battle state for reading; null when there is none.
    data::valet_state_t* state() const;
    // The battle state for a change (made when missing); the status
    // record's and the state's saved images dropped. Null without the game
    // data.
    data::valet_state_t* state_for_change();
    // The party change counter moves (nothing without the battle's
    // globals).
    void bump_party_change_counter();

    // The game data and the battle's kept values, taken from the system at
    // construction: both outlive the battle, so the destructor reaches
    // them even when the companion outlives its system.
    game_link_t* game_ = nullptr;
    battle_globals_t* globals_ = nullptr;
    // The game-data generation the companion was made under.
    std::uint32_t data_generation_ = 0;
};

}  // namespace tavrin::battle::unit
