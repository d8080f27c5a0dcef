#pragma once

// The battle's data apart from its mode. The battle system (system_t, the
// "Battle" process body) is made on one state and hands it out through
// system_t::state(); the rules read and change the battle through it. This
// library links only the field, the game data, tlib and base, so what
// takes a state needs no mode, script, shell or drawing library.
//
// It owns:
// - the difficulty record, the floor settings, the floor record and its
//   identity, the floor layout (stratum_desc) and the floor holder, the
//   offset floor records and the stage rank;
// - the object serials (take_serial, battle/rules/unit/system_serials.cpp:
//   0x20000000 | (counter & 0xFFFFFF) from `serial_counter`, which starts at
//   1 and numbers units and floor objects alike);
// - every unit by serial (`units`), the floor objects (`lowers`), the party
//   chain with its members and the formation, the companions' and the
//   player's caches;
// - the race distributer, the rewards' and drops' switches and caches;
// - the reaction queues, the follow-ups, the queued skills and the
//   hand-over heap;
// - the turn counters (the saved table "turn") and the rounds still due;
// - the seed block and the rules' random generators derived from it;
// - the script's switches for this battle and the defeats;
// - the battle's root with the values the rules share (`globals`), the
//   hooks and the game data's side (game()).
// The presentation facade and the mode's answers (mode_services.h) are
// handed to it by the battle system, which owns them with the
// presentation's generators and tokens; the screen's, puppets' and effects' state never comes
// here: it lives on their own folders' objects. Units and floor objects
// keep a plain pointer to the state, which outlives them.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/math/fnv1a.h"
#include "base/math/horizontal.h"
#include "base/math/random.h"
#include "battle/state/data/chain_key.h"
#include "battle/state/data/distributer.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/floor_state.h"
#include "battle/state/data/mode_services.h"
#include "battle/state/data/party_records.h"
#include "battle/state/data/reactions.h"
#include "battle/state/data/spawn_results.h"
#include "battle/state/data/stratum_desc.h"
#include "battle/state/data/visitor_ref.h"
#include "gamedata/common/game_ids.h"
#include "gamedata/items/passives.h"
#include "gamedata/tables/battle_link.h"
#include "gamedata/tables/unit_records.h"

namespace tavrin::info {
struct droppedinf_t;
struct difficultyinf_t;
struct floorinf_t;
class deviltry_index_t;
}  // namespace tavrin::info

namespace tavrin::stratum {
class floor_t;
}

namespace tavrin::data {
struct item_t;
}

namespace tavrin::Interface {
class interface_t;
}

namespace tavrin::tdl {
class node_t;
class writer_t;
}  // namespace tavrin::tdl

namespace tavrin::battle::unit {
class unit_t;
class player_unit_t;
class npc_unit_t;
class valet_unit_t;
class bogey_unit_t;
class lower_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

struct battle_globals_t;
struct battle_hooks_t;
struct initial_enemy_context_t;
struct reward_distribution_t;
struct root_t;
struct trap_placement_t;
class game_link_t;
class lower_list_t;
class system_t;

class state_t {
public:
    class race_distributer_t : public hitcheck_distributer_t<gameid::RACE_ID> {
    public:
        using hitcheck_distributer_t<gameid::RACE_ID>::hitcheck_distributer_t;
    };

    using unit_ptr = std::shared_ptr<unit::unit_t>;
    using unit_map_t = std::map<gameid::UNIT_ID, unit_ptr>;
    using valet_ptr = std::shared_ptr<unit::valet_unit_t>;

    // A state on `difficulty_record` (null in a bare battle): the floor
    // settings follow its rule flags; the floor record zeroed, the serials
    // from 1, the views set. No root and no game data's side yet.
    explicit state_t(const info::difficultyinf_t* difficulty_record = nullptr);
    ~state_t();
    // The views and the skill rules' generator point into the state itself.
    state_t(const state_t&) = delete;
    state_t& operator=(const state_t&) = delete;

    // ---- The battle's records, in the order the battle system made them.

    // 1. The difficulty record of "Difficulty".
    const info::difficultyinf_t* difficulty = nullptr;
    // 2. The seed block: seeds, below.
    // 3.
    floor_settings_t floor_settings;
    // 4. The floor record (zeroed at first).
    std::unique_ptr<stratum_record_t> stratum;
    // 5. Source of object serials; starts at 1.
    std::unique_ptr<std::uint32_t> serial_counter;
    // 7. Made by floor loading; null until then.
    std::unique_ptr<stratum_desc_t> stratum_desc;
    // 8. The marked units' serials; null until the restore makes them.
    std::unique_ptr<std::set<std::int32_t>> marked_units;
    // 9.
    std::weak_ptr<unit::player_unit_t> player_cache;
    // 10. Restore and unit placement.
    std::uint8_t placement_flag = 0;
    // 11. The party chain: the line by key, the key each serial was entered
    // under, members by member id and by serial, and the walk depth.
    std::map<chain_key_t, std::weak_ptr<unit::unit_t>> chain_map;
    std::map<std::int32_t, chain_key_t> key_map;
    std::map<std::int32_t, std::weak_ptr<unit::unit_t>> member_map;
    std::map<std::int32_t, std::weak_ptr<unit::unit_t>> chain_serials;
    std::int32_t walk_depth = 0;
    // 12. Made on demand.
    std::shared_ptr<unit::bogey_unit_t> bogey;
    // The party member (unit record id 10, 20 or 30) a use's switch comes
    // back to; 0 none. Kept across steps, not saved.
    std::int32_t remembered_member = 0;
    // Held while the player walks a cell (empty between moves); the actors
    // that walk keep a weak reference to it.
    std::shared_ptr<std::int32_t> walk_token;
    // 13.
    std::unique_ptr<floor_state_t> floor_state;
    // 14. Saved in "general".
    std::unique_ptr<std::uint32_t> terrain_flags;
    // 15. The screen: found through the screen port (screen()), not held.
    // 16-18. The generators "rlocate", "rtrap", "reloc": on the state.
    // 19. Made on first use; saved as "renemy".
    std::unique_ptr<race_distributer_t> race_distributer;
    // 22. The player presentation set-up is still due (the first
    // placement presents the player's figures).
    bool player_setup_pending = false;
    // 23. This battle start raised the player's MP.
    bool mp_raised = false;
    // 24. The screen's wait token: on the screen (screen_t::wait_token).
    // 25, 26. Built lazily.
    std::unique_ptr<std::vector<std::int32_t>> stop_unit_cells;
    std::unique_ptr<std::vector<std::int32_t>> kind1015_cell_cache;
    // 27-29. Floor set-up and restore.
    std::array<std::int32_t, 3> setup_words{};
    std::int32_t setup_counter = -1;
    std::uint8_t setup_flag = 0;
    // 30, 31. Saved as "lyki" and "lyriki".
    std::set<std::int32_t> lyki;
    std::set<std::int32_t> lyriki;
    // 32. Floor loading.
    std::int32_t floor_load_word = 0;
    // 33.
    bool started = false;
    bool started_flag = false;
    // 34. The item, trap, drop and capture floor records.
    std::array<floor_option_t, 4> floor_options{};
    static constexpr std::size_t item_floor_option = 0;
    static constexpr std::size_t trap_floor_option = 1;
    static constexpr std::size_t drop_floor_option = 2;
    static constexpr std::size_t capture_floor_option = 3;
    // 35-37. The party bonus caches of the game-data interface.
    std::int32_t party_bonus_level = 0;
    std::vector<info::skill_entry_t> party_bonus_list;
    std::int32_t party_bonus_table_level = 0;
    data::party_bonus_table_t party_bonus_table;
    // 38. The player's passive flags and the best level they are for; none
    // while they are not computed (every best level, 0 too, is a key).
    std::optional<std::int32_t> passive_cache_key;
    player_passive_flags_t passive_cache;
    // 39-41. Views of members 2 (on the state: seed_view), 4 and 5.
    stratum_record_t* stratum_view = nullptr;
    std::uint32_t* serial_view = nullptr;
    // 42. Every unit by serial, ascending; floor objects are not in it.
    unit_map_t units;
    // 43. +1 per insertion, -1 wraps to 1.
    std::int32_t units_change_counter = 0;
    // 44. The floor objects; made with the system. Shared so that this
    // header needs only the list's declaration (its type lies above).
    std::shared_ptr<lower_list_t> lowers;
    // 46-49. The generators "ritem", "racqs", "rbomb" and the skill rules'
    // generator: on the state.
    // 50, 51. The table "turn" and the rounds due: on the state.
    // 52. The cell index of the player's last recorded position; -1 none.
    std::int32_t player_cell = -1;
    // 53.
    floor_state_t* floor_state_view = nullptr;
    // 54. Table "general".
    std::int32_t general_a = 0;
    std::int32_t general_b = 0;
    std::uint8_t general_c = 0;
    // The mutant reservation of BTL_ReserveMutant (position 3).
    std::int32_t general_d = 0;
    std::uint8_t general_e = 0;
    // 55.
    floor_settings_t* floor_settings_view = nullptr;
    // 56.
    std::uint8_t flag56 = 1;
    // 57. Read by the screen's debug keys.
    bool init_flag = false;
    // 58. The requested-act queue ("hi"); null until used.
    std::unique_ptr<std::deque<std::int32_t>> pending_serials;
    // 59. Turn driver.
    std::array<std::int32_t, 2> driver_words{};
    // 60. The two reaction queues, the triggered passive skills and the
    // screen's use requests.
    std::deque<std::unique_ptr<reaction_t>> reactions;
    std::deque<std::unique_ptr<reaction_t>> late_reactions;
    std::deque<std::int32_t> triggered_passives;
    std::deque<std::int32_t> use_requests;
    // 61. The screen's words: on the screen (screen_t::words).
    // 62. The party revision the deviltry record was found for.
    std::int32_t deviltry_revision = 0;
    std::shared_ptr<const info::deviltry_index_t> deviltry;
    // The initial stops' weight factor for stop 1014, worked out on the
    // first pass that needs it; quiet NaN at first.
    double stop_time = std::numeric_limits<double>::quiet_NaN();
    // 63. Kotodama drop, kotodama bonus, youkon drop, youkon bonus,
    // capture, special capture.
    std::array<std::uint8_t, 6> drop_switches{1, 1, 1, 1, 1, 1};
    // 64. `save_disabled` makes the quick save skip.
    std::uint8_t flag64 = 0;
    bool save_disabled = false;
    // 65. The out-of-sight and reappeared serials.
    std::set<std::int32_t> out_of_sight;
    std::set<std::int32_t> reappeared;
    // The setting "BtlExclamation" (section "main"), handed to the
    // perception passes: non-zero keeps the sighting sets and raises the
    // exclamations. Null reads as its default, on.
    const std::int32_t* exclamation_setting = nullptr;
    // The exclamation node of the current sightings: a shared token that
    // the perception passes hand out with every reappearance while it
    // lives; the screen pops the exclamation up and lets it expire.
    std::weak_ptr<void> exclamation_node;
    // 66. The screen's block: on the screen (screen_t::block).
    // 67. On the state (first_enemy_turn).
    // 68. The held act unit that the turn driver sets and clears.
    std::weak_ptr<unit::unit_t> held_act_unit;
    // 69. Units by id for the screen's reveal (set_revealed,
    // battle/state/data/unit_listeners.h); hashed with FNV-1a over the id,
    // so its order is the same on every run, though no rule depends on it.
    std::unordered_map<std::int32_t, std::weak_ptr<unit::unit_t>, int32_fnv1a_t> reveal_map;
    // 70. Units spawned with the stack bit.
    std::vector<std::weak_ptr<unit::unit_t>> unit_stack;

    // ---- Further state of the rules, one of each per battle.

    // The formation by serial.
    std::map<std::int32_t, formation_entry_t> formation;
    // The crushed units' serials; made on first use.
    std::unique_ptr<std::vector<std::int32_t>> crushed;
    // Captures made in this battle; while the alternate-text flag is set a
    // new companion is announced with the other text and no automatic
    // capture happens. The capture switch is drop_switches[4].
    std::int32_t capture_count = 0;
    bool capture_alt_text = false;
    // Follow-ups still to run.
    std::deque<std::unique_ptr<reaction_t>> follow_ups;
    // The skills queued by effect kind 86 and the hand-over heap of kind 84.
    std::deque<queued_skill_t> queued_skills;
    handover_heap_t handovers;
    // The units the act in progress spawned.
    std::vector<std::weak_ptr<unit::unit_t>> spawned;
    // The visibility roster: the stealthy computer-controlled units in
    // enlistment order (npc_unit_t::enlist), expired entries dropped by the
    // readers.
    std::vector<std::weak_ptr<unit::npc_unit_t>> visibility_roster;
    // The deferred-visibility set: the stealthy units whose visibility update
    // waits until the screen is idle (the first turn), in queueing order,
    // each at most once; the screen takes them (take_deferred_visibility)
    // and runs their updates once it is idle.
    std::vector<std::weak_ptr<unit::npc_unit_t>> deferred_visibility;
    // The imitation stamp of the act in progress {turn, user's unit id}:
    // a computer-controlled unit imitates once per stamp.
    std::array<std::int32_t, 2> imitation_stamp{};

    // The deferred-visibility set's changes (battle/state/data/state.cpp):
    // puts `unit` into the set (add, when it is not there yet) or takes it
    // out; expired entries are dropped either way.
    void defer_visibility(const std::shared_ptr<unit::npc_unit_t>& unit, bool add);
    // The live units of the set in queueing order; the set is left empty.
    std::vector<std::shared_ptr<unit::npc_unit_t>> take_deferred_visibility();

    // ---- What the mode hands its state (not owned; null for a state
    // alone).

    // The presentation facade every presentation call of the rules goes
    // through: the battle system's own, or a facade that a test owns.
    Interface::interface_t* interface_view = nullptr;

    // The mode's answers (mode_services.h); without a mode they answer as
    // for a battle without a screen, a setting or a start in progress.
    bool screen_has_pending_use() const {
        return services_ != nullptr && services_->screen_has_pending_use();
    }
    bool is_screen_idle() const { return services_ != nullptr && services_->is_screen_idle(); }
    bool skip_enabled() const { return services_ != nullptr && services_->skip_enabled(); }
    bool initialising() const { return services_ != nullptr && services_->initialising(); }
    std::shared_ptr<void> take_lingering_object() {
        return services_ != nullptr ? services_->take_lingering_object() : nullptr;
    }
    void queue_npc_footer(unit::unit_t* unit, actor_node_t& chain) {
        if (services_ != nullptr) {
            services_->queue_npc_footer(unit, chain);
        }
    }
    void keep_running_while(const std::weak_ptr<void>& token) {
        if (services_ != nullptr) {
            services_->keep_running_while(token);
        }
    }
    bool has_screen() const { return services_ != nullptr && services_->has_screen(); }
    void add_screen_blocker(const std::shared_ptr<std::int32_t>& token) {
        if (services_ != nullptr) {
            services_->add_screen_blocker(token);
        }
    }
    void add_passed_footprint(const h_rect_t<std::int32_t>& footprint, bool flag) {
        if (services_ != nullptr) {
            services_->add_passed_footprint(footprint, flag);
        }
    }
    void hand_walk_plan(std::shared_ptr<logic::walk_plan_t> plan) {
        if (services_ != nullptr) {
            services_->hand_walk_plan(std::move(plan));
        }
    }
    mode_services_t* services() const { return services_; }

    // The battle's root: the values the rules share and the hooks.
    root_t* root = nullptr;
    // The values the rules share across battles (the root's). Null only in
    // tests that need none.
    battle_globals_t* globals = nullptr;
    // The floor count value: computed once per battle and kept; grade-2
    // enemies read it for their extra skills.
    std::int32_t floor_count = 0;

    // ---- Floor loading and stage rank.

    // The floor holder; made by the first layout load. Shared so that this
    // header needs only its declaration.
    std::shared_ptr<stratum::floor_t> floor;
    // The race distributer's weights are refilled before the next use.
    bool race_pending = false;
    // The 3D side's draw mode word: 1, or 5 on a floor whose flag byte
    // has bit 0; 0 before the first field load.
    std::int32_t draw_mode = 0;
    // The best threshold reached on this floor; the next threshold to
    // watch (0 not computed, 0x7FFFFFFF none) and its rank; the current
    // rank (-1 before any) and whether it is the last.
    std::uint32_t rank_best_threshold = 0;
    std::uint32_t rank_next_threshold = 0;
    std::int32_t rank_next_index = 0;
    std::int32_t stage_rank = -1;
    bool last_rank_reached = false;
    std::uint32_t rank_evaluated_turn = 0;
    // The script's stage rank; 0 until asked.
    std::int32_t script_rank_cache = 0;
    // Set by the initialisation step.
    bool initialised = false;
    // Set by the first restore; a second one is refused.
    bool restored = false;

    // ---- The script's switches for this battle (not saved).

    // The battle screen ends the battle as soon as its end is due.
    bool finish_asap = false;
    // 2: a win event is reserved.
    std::int32_t win_event = 0;
    // Hand-overs to the script in progress; the battle screen is busy while
    // this is not 0.
    std::uint32_t hand_over = 0;
    // Set while the battle waits for a script process it put above itself:
    // the battle screen stays busy until the battle's own process is on top
    // of the process stack again, and then clears it.
    bool wait_for_script = false;
    // At most 1 (a battle just made): the battle counts as one the enemies
    // still hold.
    std::uint32_t stay = 1;
    // Reinforcements of ordinary enemies are reserved for the turn driver.
    bool zako_reserved = false;
    // The longest death-motion time of the units defeated so far, seconds;
    // NaN until the first defeat.
    double dead_time = std::numeric_limits<double>::quiet_NaN();
    // The serials of the units knocked out by attacks (instead of dying),
    // in order; made on first use.
    std::unique_ptr<std::deque<std::uint32_t>> knock_out_list;

    // ---- Defeats.

    // The serials of the hostile units on the floor (units whose `hostile`
    // byte has bit 0x02); a defeated one leaves it at once.
    std::set<std::int32_t> hostile_register;
    // Set when a unit of the enemies' side was defeated this battle.
    bool kill_flag = false;
    // The id groups (unit id / 10 x 10) whose last unit fell.
    std::set<std::int32_t> kill_set;
    // The reward object of the floor while one lives; cleared by its
    // defeat.
    std::weak_ptr<unit::unit_t> reward_object;
    // Run once by whoever reports the player's defeat; empty when none.
    std::function<void()> pending_defeat;
    // The unit whose act may be repeated by the last-actor command; empty
    // when none.
    std::weak_ptr<unit::unit_t> last_actor;

    // ---- The turn driver.

    // The unit in a hug with the player (set by the hug condition); acts
    // first among the companions' round as group 0. Null when none.
    std::shared_ptr<unit::unit_t> hug_slot;
    // The driver considers reinforcements only while set.
    bool reinforcements_enabled = true;

    // ---- Turns: the saved table "turn" (battle/rules/save/battle_document.h
    // gives its order). The stage rank counts the turns from turn_tw to
    // turn_ex.
    std::uint32_t seen_turn_pc = 0;
    std::uint32_t seen_turn_en = 0;
    std::uint32_t turn_pc = 1;
    std::uint32_t turn_ex = 0;
    std::uint32_t turn_en = 1;
    std::uint32_t turn_tw = 0;
    // Companions' round pending, enemies' round pending, a third.
    bool valets_round_pending = true;
    bool enemies_round_pending = true;
    bool third_round_pending = false;
    // After a restore: turn_en == 1.
    bool first_enemy_turn = true;

    // ---- Seeds and generators. The 128-bit seed block ("seeds") and the
    // generators the battle system derives from it when it is made
    // (battle/state/data/seed_block.h): "rlocate", "rtrap", "reloc",
    // "ritem", "racqs" and "rbomb". Saved with the battle.
    RandomState128 seeds{};
    // A view of `seeds`.
    RandomState128* seed_view = nullptr;
    Xorshift::xorshift_t<64> placement_generator{0u, 0u};
    Xorshift::xorshift_t<64> trap_generator{0u, 0u};
    Xorshift::xorshift_t<64> relocation_generator{0u, 0u};
    Xorshift::xorshift_t<64> item_generator{0u, 0u};
    generator_set_t acquisition_generators;
    Xorshift::xorshift_t<64> bomb_generator{0u, 0u};
    // The generator the skill rules draw from: the trap generator.
    Xorshift::xorshift_t<64>* rules_generator = nullptr;

    // ---- Registry (battle/rules/party/registry.cpp; get_player and
    // first_chain_unit in battle/rules/unit/kinds/system_player.cpp, beside
    // the player's class)

    // Adds `unit` under its serial: false for null or a serial already
    // present (nothing changes); every insertion steps the change counter,
    // from -1 to 1, never to 0.
    bool add_unit(const unit_ptr& unit);
    // The cached player, else the first unit by serial with party bit 0,
    // when it is a player unit; the cache takes the result (null too).
    std::shared_ptr<unit::player_unit_t> get_player();
    // The player's serial; 0 without a player.
    std::uint32_t player_serial();
    // {player has passive 152, has 153}, recomputed when the player
    // record's best level differs from the cached key.
    const player_passive_flags_t& player_passive_flags();
    // The player's voice entry for `event`, or none.
    std::vector<std::array<std::int32_t, 3>> player_voices(std::int32_t event);
    // Member id 0: false; else the member map's entry is present (and, with
    // `live`, its unit is live).
    bool is_unit_present(std::int32_t member_id, bool live);
    unit_ptr find_member(std::int32_t member_id, bool live);
    // The player {0xFFFFFFFF, false}; another party unit its entered key
    // ({0x7FFFFFFF, false} when none); anything else {0x7FFFFFFF, false}.
    chain_key_t chain_key_of(const unit::unit_t& unit) const;

    // ---- Party chain (battle/rules/party/party_chain.cpp)

    // Enters a party unit under its own key (a taken key: after the
    // greatest key, keeping that key's tail flag); a unit already in the
    // chain is not entered again.
    void register_in_party_chain(const unit_ptr& unit);
    // Sorts the members by their own keys and renumbers equal or falling
    // keys upwards; drops expired entries.
    void normalize_party_chain();
    bool any_chain_unit(bool live);
    std::int32_t live_chain_count();
    // Locked (and live) members without passive 131, in chain order.
    std::vector<unit_ptr> chain_units(bool live);
    unit_ptr first_chain_unit(bool live);
    unit_ptr next_chain_unit(const unit::unit_t& unit, bool live);
    unit_ptr previous_chain_unit(const unit::unit_t& unit, bool player_live, bool members_live,
                                 bool prefer_held);
    unit_ptr last_live_chain_unit();

    // ---- Companion walks (battle/rules/party/roster.cpp): the chain's companions
    // in chain order; an outermost walk erases expired entries, a nested
    // one skips them; the depth is restored however a walk ends.

    void for_each_valet(visitor_ref<void(unit::valet_unit_t&)> visitor);
    // True at the first visitor answer true.
    bool any_valet(visitor_ref<bool(unit::valet_unit_t&)> visitor);
    // The visitor's unit at its first non-null answer; null at the end.
    valet_ptr any_valet_unit(visitor_ref<valet_ptr(unit::valet_unit_t&)> visitor);
    // For each companion whose order is below `bound` (unsigned): answer 0
    // stops, 1 takes it (bound := its order), others go on.
    valet_ptr find_valet_below(std::uint32_t& bound,
                               visitor_ref<std::int32_t(unit::valet_unit_t&)> visitor);
    // The members of the walk's callers.
    std::vector<std::array<std::int32_t, 2>> valet_cells();
    std::vector<valet_ptr> collect_valets();
    std::vector<unit::valet_unit_t*> collect_valet_pointers();
    std::set<valet_ptr> collect_live_valet_set();
    // The first live companion whose footprint holds {x, y} (exclusive
    // ends); null when none.
    valet_ptr valet_at(std::int32_t x, std::int32_t y);
    bool any_valet_at(std::int32_t x, std::int32_t y);
    // Each companion gets ++counter; the map keeps a companion's first
    // number.
    void number_valets(std::int32_t& counter, std::map<valet_ptr, std::int32_t>& numbers);
    bool any_valet_with_group();
    bool any_valet_with_groups(bool fallback);
    // Every companion other than `unit` whose footprint's first corner is
    // `unit`'s.
    std::vector<valet_ptr> collect_valets_on_cell(const unit::unit_t& unit);
    bool any_other_valet_on_cell(const unit::unit_t& unit);
    // Companions not free for command whose footprints overlap `unit`'s
    // widened by `margin`.
    bool any_engaged_valet_near(const unit::unit_t& unit, std::int32_t margin);
    // Squared first-corner distances from a and b to the nearest companion
    // other than a (the minimums only lower).
    void nearest_valet_distances(const unit::unit_t& a, const unit::unit_t& b, std::int64_t& min_a,
                                 std::int64_t& min_b);
    // Written by their first callers (the turn rules, the acts, the AI).
    void collect_live_valet_ids(std::vector<std::int32_t>& out);
    bool any_valet_in_attack_line(const unit::unit_t& unit);
    bool any_engaged_valet_in_view(const unit::unit_t& viewer);

    // ---- Serials (battle/rules/unit/system_serials.cpp)

    // serial_of(counter), then the counter advances; a serial still held by
    // a unit or a floor object is passed over, so a wrapped counter never
    // hands out a live serial.
    std::uint32_t take_serial(std::uint32_t& counter) const;
    std::uint32_t take_serial() const { return take_serial(*serial_counter); }
    // Whether a unit or a floor object holds `serial`.
    bool serial_in_use(std::uint32_t serial) const;

    // ---- Offset floor records: computed on first use, cleared at every
    // floor start and by the restore. Each is the floor a number of floors
    // away from the current one, by the difficulty record's offset for the
    // current stage (battle/state/data/floor_options.cpp).

    // The floor state's record; null without one.
    const info::floorinf_t* floor_record() const;
    void clear_floor_options();
    // Clears the four offset floor records.
    void reset_floor_values() { clear_floor_options(); }
    // Offset 0: the current floor's record. Otherwise the floor `offset`
    // floors away within the current stage, or the nearest one towards the
    // current floor that exists; the current floor's record when none does.
    const info::floorinf_t* floor_record_at_offset(std::int32_t offset) const;
    // The offset of the first of the difficulty record's six item entries
    // whose last floor number reaches the current floor number.
    const info::floorinf_t* item_floor_record();
    // The offsets of the difficulty record's trap and drop columns.
    const info::floorinf_t* trap_floor_info();
    const info::floorinf_t* drop_floor_record();

    // ---- The cells of the kind-1015 floor objects
    // (battle/rules/unit/kind1015_cells.cpp), built on demand.

    const std::vector<std::int32_t>& kind1015_cells();
    // Whether a unit of `unit_stack` lives with HP of at least 1; the dead
    // and expired ones on top are dropped on the way
    // (battle/rules/unit/stacked_units.cpp).
    bool has_live_stacked_unit();
    bool rect_has_kind1015_object(const h_rect_t<std::int32_t>& rect);

    // ---- Placement (battle/rules/spawn/select_item_placement.cpp).

    // Candidate cell indexes, free cells at the back: the base list of
    // `layout_mode` (1 corridors) or of the rooms, less the exclusions,
    // less a margin around the player; empty below 10 candidates. Advances
    // the placement generator by one step.
    std::vector<std::int32_t> placement_candidates(std::int32_t margin, bool exclude_player_room,
                                                   std::int32_t layout_mode, bool use_rooms,
                                                   const h_rect_t<std::int32_t>* exclusion);
    // A direction above 7 is drawn; a given cell succeeds at once; else the
    // first candidate from the back the record can occupy. With
    // `room_chance` (drawn on the relocation generator) the candidates of
    // the rooms holding the fewest objects are tried first.
    bool place_on_floor(const info::unitinf_t& record, horizontal_t<std::int32_t>& cell,
                        std::int32_t& direction, const std::vector<std::int32_t>& candidates,
                        double room_chance = 0.0);
    // How many objects of the record's kind stand in each room.
    std::vector<std::int32_t> room_object_counts(const info::unitinf_t& record);
    // The cell indices of the floor's rooms, ascending and distinct, when
    // `rooms` is set; the other selections have no caller yet and are
    // refused with a log line (nothing selected). Empty without a floor.
    std::vector<std::int32_t> list_floor_cells(bool a, bool b, bool c, bool rooms, bool e);

    // ---- Spawning: units, floor objects and items, reinforcements by
    // race, the bogey and companions (battle/rules/spawn). The rules make
    // and register the objects here; their actors are the mode's, reached
    // through the actor making port (battle/rules/spawn/actor_making_port.h):
    // without one nothing is presented and every chain answered is null.

    // Floor objects and items (floor_objects.cpp).
    placed_lower_t add_floor_object(const info::unitinf_t* record, horizontal_t<std::int32_t> cell,
                                    std::int32_t code, std::int32_t exposure,
                                    const std::shared_ptr<void>& hold, bool actor_flag);
    placed_lower_t add_floor_item(const info::unitinf_t* record, horizontal_t<std::int32_t> cell,
                                  std::int32_t drop_mode, const data::item_t& item,
                                  const std::shared_ptr<void>& hold);
    // The stop units' first footprint cells, sorted; built on demand.
    const std::vector<std::int32_t>& stop_unit_cell_list();
    floor_exit_t floor_exit_result(const floor_exit_t& result);
    floor_exit_t default_floor_exit_result();

    // Units (spawn_unit.cpp, races.cpp, reinforcements.cpp,
    // bogey_spawn.cpp).
    spawned_unit_t spawn_unit(const info::unitinf_t* record, horizontal_t<std::int32_t> cell,
                              std::int32_t direction, std::int32_t level_mode, std::int32_t level,
                              bool stacked, bool mutant, bool no_actor,
                              const std::shared_ptr<void>& hold, std::int32_t hide_option,
                              std::int32_t caller_value);
    std::vector<unit_ptr> spawn_units(horizontal_t<std::int32_t> cell, std::int32_t direction,
                                      std::int32_t count, bool force, float mutant_chance);
    // One unit of spawn_units: `decision` (0 undecided, 1 spawn, -1 not) and
    // `candidates` are the call's.
    spawned_unit_t spawn_reinforcement(horizontal_t<std::int32_t> cell, std::int32_t direction,
                                       bool force, std::int32_t& decision, float mutant_chance,
                                       std::unique_ptr<std::vector<std::int32_t>>& candidates,
                                       double room_chance);
    race_distributer_t& ensure_race_distributer();
    race_pick_t pick_race();
    // A random enemy of the floor's weighted race list (floor_enemy_t);
    // one draw of the race generator, walked as pick_race walks, without
    // the variant.
    using floor_enemy_t = battle::floor_enemy_t;
    floor_enemy_t random_floor_enemy();
    race_pick_t pick_variant(std::int32_t id);
    // The unit's appear motion raises the battle's spawn time; its actor is
    // shown once `hold` is released. Both through the actor making port.
    void note_appear_time(unit::unit_t& unit);
    void show_unit_actor(unit::unit_t& unit, const std::shared_ptr<void>& hold);
    bogey_spawn_t spawn_bogey(std::int32_t id, hide_option_t option, const actor_node_t& watched,
                              std::int32_t update_mode);

    // Companions (valet_spawn.cpp): {player, the valet's record} when the
    // valet is not present (or not live, with `live`), a player exists and
    // the id has a record; else empty.
    valet_target_t valet_call_target(std::int32_t id, bool live);
    bool can_call_valet(std::int32_t id);
    // Brings companion `id` next to the player (or onto `cell`), enters it
    // into the party chain after the greatest key and the registry, and
    // presents it. Empty when it cannot be called or no cell is free.
    spawned_unit_t spawn_valet(std::int32_t id, std::int32_t caller_value, bool keep_direction,
                               const std::shared_ptr<void>& hold,
                               const horizontal_t<std::int32_t>* centre,
                               const actor_node_t& watched, const horizontal_t<std::int32_t>* cell,
                               bool tail, bool keep_hp, bool live);

    // ---- The party on the floor, the active player and the party's figures
    // (battle/rules/party_service). What they show goes through the party
    // presentation port (battle/rules/party_service/party_presentation_port.h):
    // without one nothing is presented and every chain answered is null.

    using set_player_result_t = battle::set_player_result_t;
    // Places player `id` at `cell` (a coordinate of 0x80000000 is unset: the
    // centre of a room chosen from the next placement value, which is not
    // consumed), then the active companions one after another.
    set_player_result_t set_player(std::int32_t id, horizontal_t<std::int32_t> cell,
                                   std::int32_t direction, bool keep_hp);
    // Makes player `id` in place of the current one. Modes: 0 hold token and
    // voice, 1 hold token, 2 voice, others neither.
    spawned_unit_t replace_player(std::int32_t id, horizontal_t<std::int32_t> cell,
                                  std::int32_t direction, std::int32_t mode);
    void settle_party(const actor_node_t& player_chain,
                      const std::map<unit::unit_t*, actor_node_t>& placed);
    void renew_unit_groups(unit::unit_t& unit, const actor_node_t& chain, bool player);
    // Removes every player-side unit but `player` from `map` (serial order)
    // and chains the erasure of its actor on `chain`.
    void drop_other_players(unit_map_t& map, const unit::unit_t* player, const actor_node_t& chain);
    void for_each_live_chain_member(visitor_ref<void(unit::unit_t&)> visitor);
    // The HUD's player figures; answers what present_dp_gauge answers.
    actor_node_t present_player(unit::player_unit_t* player);
    actor_node_t present_dp_gauge(const actor_node_t& chain);
    const info::deviltry_index_t* deviltry_for_party();
    std::int32_t scaled_amount(std::int32_t amount, bool stacked);
    std::int32_t scaled_config_amount(std::int32_t cell);
    std::int32_t scaled_unit_amount();
    spawned_unit_t spawn_initial_enemy(initial_enemy_context_t& context,
                                       std::unique_ptr<std::vector<std::int32_t>>& candidates,
                                       double room_chance);

    // ---- Offset floor records (the others are on the state): the capture
    // column's offset (battle/rules/rewards/initial_traps.cpp).
    const info::floorinf_t* capture_floor_info();

    // ---- Rewards, initial traps and items, drop rolls (battle/rules/rewards).
    // What they show and ask of the scenario's script goes through the
    // rewards port (battle/rules/rewards/rewards_port.h): without one
    // nothing is presented and no kotodama is opened.

    // One pass of the reward distributer: offers the rank table's eligible
    // records, then the dungeon table's records whose ids the rank walk did
    // not offer, to the open slots of `args`. Draws on the item generator.
    void distribute_rewards(reward_distribution_t& args);
    // One candidate of a pass at `level`.
    void offer_reward(const info::droppedinf_t& record, std::int32_t level,
                      reward_distribution_t& args);
    // The floor's initial traps on the trap floor record; whether one was
    // placed.
    bool roll_initial_traps(bool use_maximum, bool exclude_script_traps);
    // Places up to `count` traps drawn from the floor's trap list (and,
    // with `guaranteed`, the rank list's traps first); the number placed.
    std::int32_t add_initial_trap(const info::floorinf_t* record, std::int64_t count,
                                  bool exclude_script_traps, bool guaranteed, bool marked_only,
                                  const std::shared_ptr<void>& hold);
    // One trap of a placement on a cell of its candidates (an unset cell)
    // or on `cell`; counts it and, for a unique one, takes every unique
    // trap out of the placement's candidates.
    bool place_trap(const info::unitinf_t* record, horizontal_t<std::int32_t> cell,
                    trap_placement_t& placement);
    // One initial item of `record` on the first free cell of `candidates`.
    bool place_item(const info::unitinf_t& record, const std::vector<std::int32_t>& candidates);
    // The claim, finish, fall-in presentation and footer of a reward put on
    // the floor; false when nothing was made.
    bool finish_reward_drop(const placed_lower_t& placed);
    // The fall-in of a dropped object through the rewards port: after
    // `first` its actor is lifted to height 2.0; the second sequence
    // container then waits for that, for `second`, for `delay` seconds, and
    // lets it subside over 1.0 s. The node the caller queues; null without
    // a facade.
    actor_node_t drop_in_presentation(const actor_node_t& first, const unit::lower_t& object,
                                      const actor_node_t& second, double delay);
    // The drop rolls of a defeat: a kotodama id or 0; a youkon roll 0, 1 or
    // 2 and its amount; a capture roll 0, 1 (ordinary) or 2 (special).
    std::int32_t roll_kotodama(std::int32_t unit_id, bool bonus);
    std::int32_t roll_youkon(bool bonus, bool alternative);
    std::int32_t youkon_amount(std::int32_t roll);
    std::int32_t roll_capture(std::int32_t unit_id, const unit::unit_t& enemy, bool alternative);
    // Whether a stacked enemy's family may still be captured as a rare
    // family; a new family enters `families`.
    bool claim_rare_family(std::set<std::int32_t>& families, const unit::unit_t& enemy);

    // ---- The saved battle (battle/rules/save). What it needs of the mode
    // (the presentation's marked units, the floor's loads, the stage rank,
    // the restore's presentation) goes through the saved battle port
    // (battle/rules/save/saved_battle_port.h): without one no markers are
    // held, no floor is loaded and nothing is shown.

    // Appends the battle's document (battle/rules/save/battle_document.h) to the
    // object open in `writer`; true.
    bool serialize(tdl::writer_t& writer);
    // Rebuilds the battle from a parsed document root (an object) on a
    // battle just made for the restore; the logic states' streams are
    // scrambled with `clock_seconds`. False, changing nothing, once units
    // exist (a second restore would make every unit twice).
    bool restore(const tdl::node_t& root, double clock_seconds);

    // The battle's data apart from the mode: this object.
    state_t& state() { return *this; }
    const state_t& state() const { return *this; }

    // The game data's side (null in a bare battle) and the root's hooks
    // (null without a root).
    game_link_t* game() const { return game_; }
    // The game data's reset count through the game link; 0 in a bare
    // battle, where nothing resets the game data under it.
    std::uint32_t reset_generation() const;
    // Hands a bare battle the game data's side (for code that needs only
    // the containers and the player's records).
    void attach_game(game_link_t* game) { game_ = game; }
    battle_hooks_t* hooks() const { return hooks_; }
    // The battle system made on this state (its mode), held here only as a
    // pointer that the objects on the floor keep and the mode's ports take
    // back; null for a state alone.
    system_t* mode() const { return mode_; }

protected:
    // The battle system's construction names itself and the answers it
    // gives its rules.
    void attach_mode(system_t* mode_in, mode_services_t* services_in) {
        mode_ = mode_in;
        services_ = services_in;
    }
    // The battle system's construction sets the root's side.
    void attach_root(root_t* root_in, battle_globals_t* globals_in, battle_hooks_t* hooks_in) {
        root = root_in;
        globals = globals_in;
        hooks_ = hooks_in;
    }

private:
    game_link_t* game_ = nullptr;
    battle_hooks_t* hooks_ = nullptr;
    system_t* mode_ = nullptr;
    mode_services_t* services_ = nullptr;
};

}  // namespace tavrin::battle
