#pragma once

// The values of the battle rules that outlive one battle's objects: counters
// and caches that the rules share across every unit of a battle, and some
// across battles. One battle_globals_t is owned by the battle's root object
// and handed to whatever needs it; battle/ keeps no other mutable global or
// singleton.
//
// Two parts, by lifetime:
// - `per_battle` is cleared at every battle start (reset_for_battle).
// - `kept` survives battle starts and is cleared only with the reset of all
//   game data (reset_all): the logic serial counter and the current act
//   serial, and, as their code arrives, the item-notice queue (item menus
//   fill it between battles), the substitution list (set before a battle),
//   the motion table and the caches of data files (the range table, the
//   common passive set, the complete-resistance tables, the deviltry
//   index).
// A new member goes into the part whose lifetime it has; the resets clear a
// part whole, so no member can be forgotten by them.
//
// User-interface thread only.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/math/math_helpers.h"
#include "base/string.h"

namespace tavrin::info {
enum class passive : std::int32_t;
struct passiveinf_t;
class deviltry_index_t;
}  // namespace tavrin::info

namespace tavrin::battle::logic {
struct range_table_t;
struct treatment_record_t;
}  // namespace tavrin::battle::logic

namespace tavrin::battle::act {
struct motion_table_t;
}

namespace tavrin::battle::unit {
struct complete_resist_table_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

// A line about an item that the item menus queue for the battle log: the
// two ids the menu names, the kind (2), the item's display name and its
// colour tag.
struct item_notice_t {
    std::int32_t first_id = 0;
    std::int32_t second_id = 0;
    std::int32_t kind = 2;
    basic_string_t<char16_t> name;
    basic_string_t<char16_t> colour;
};

// A pending text substitution for the message action: registered at `time`
// (seconds on the high-resolution clock) for a user (`owner`: an initial
// unit record id when its top byte is 0, a unit serial when it is 0x20) and
// a use (`key`: an item id when its top byte is 2 to 8, an effect row's
// first word when it is 0x10). The message that matches both fills
// placeholder `placeholder` (0 to 7, gamedata/tables/bttext_message.h) with `text`
// in `colour` (empty: no colour) and drops the entry; an entry met by a
// message when it is 30 s old or older is dropped unused.
struct text_substitution_t {
    double time = 0.0;
    std::int32_t owner = 0;
    std::int32_t key = 0;
    std::int32_t placeholder = 0;
    std::u16string colour;
    std::u16string text;
};

// Passive kind -> row: the common passive set that units share.
using common_passive_set_t = std::multimap<info::passive, const info::passiveinf_t*>;

struct battle_globals_t {
    struct per_battle_t {
        // Advanced once per scramble of a random state (battle/rules/unit/seeds.h);
        // unsigned, wrapping.
        std::uint32_t scramble_counter = 0;
        // The rhythm of recorded moves (battle/presentation/act): +1 after a diagonal
        // first step, -1 after a straight one, 0 at the start and after a
        // turn end that counts a turn.
        std::int32_t run_step = 0;
        // The follow-up list: the units moved by acts, awaiting the act
        // follow-up, which takes and empties it.
        std::vector<std::weak_ptr<unit::unit_t>> moved_units;
        // The action performer's serials: the motion serial of the acts that
        // play a motion record (0 skipped) and the warp serial of the acts
        // that carry a warp (set to 0 by an act without one).
        // Mended: both were process-wide and carried over between battles.
        std::uint32_t motion_serial = 0;
        std::uint32_t warp_serial = 0;
    };

    struct kept_t {
        // The logic serial counter: advanced for every act and every action
        // built, 0 skipped.
        std::uint32_t action_serial = 0;
        // The serial of the act being carried out. Trigger marks compare
        // serials by their signed difference, so the counter may wrap.
        std::uint32_t current_act_serial = 0;
        // The act counter (`act::act_serial`, also called `act_counter`):
        // 64-bit, set to 1 when a battle system is made, advanced by every
        // game-data interface the battle makes; the battle log stamps its
        // lines with it.
        std::uint64_t act_serial = 0;
        // The scenario label of the last save when the battle was made:
        // where the battle's quick save resumes (UTF-8).
        std::string resume_label;
        // A quick save is due at the battle screen's next input moment.
        bool quick_save_pending = false;
        // The skill range table, read on the first lookup
        // (battle/rules/range/range_table.h).
        std::shared_ptr<logic::range_table_t> range_table;
        // The common passive set while some unit holds it, and the game-data
        // generation (gamedata/saves/reset.h) its rows belong to.
        std::weak_ptr<const common_passive_set_t> common_passives;
        std::uint32_t common_passives_generation = 0;
        // The complete-resistance tables of computer-controlled units, one
        // per decade of unit ids, made on first use.
        std::map<std::int32_t, std::shared_ptr<unit::complete_resist_table_t>> resist_tables;
        std::uint32_t resist_tables_generation = 0;
        // The player's maximum DP (the deviltry index of level 99), kept by
        // value with the game-data generation it was built under.
        std::int32_t deviltry_maximum = 0;
        std::uint32_t deviltry_generation = 0;
        bool deviltry_maximum_built = false;
        // The run of variant sides the spawner drew: the last side and how
        // often in a row it came (saturating).
        band_curve_t variant_streak;
        // The party change counter: moved whenever the party's make-up or a
        // member's alive state may have changed (companions move it when
        // they are made, destroyed, fall or rise); whoever derives data from
        // the party rebuilds it when the counter differs from the value it
        // was built at. Wrapping.
        std::int32_t party_change_counter = 0;
        // The treatment scopes of units in the special state, newest last
        // (battle/rules/shared/treatment.h); an entry whose record has expired
        // stays until a walk of the stack drops it.
        std::vector<std::weak_ptr<logic::treatment_record_t>> treatments;
        // The enemy last found beside a player-side step, tried first by
        // the next step's test (battle/rules/logic/ai/stepping.h); never keeps it
        // alive.
        std::weak_ptr<unit::unit_t> last_adjacent_enemy;
        // The DP gauge is left alone while set; the battle's release clears
        // it.
        bool dp_gauge_off = false;
        // The last deviltry index built and the devil count it is for; the
        // game data's reset drops it.
        std::shared_ptr<const info::deviltry_index_t> deviltry_index;
        std::int32_t deviltry_count = 0;
        // The deviltry index of level 99 (the DP cap and gain rates of the
        // DP changes) with the game-data generation it was built under.
        std::shared_ptr<const info::deviltry_index_t> deviltry_index_99;
        std::uint32_t deviltry_99_generation = 0;
        // Configuration cell 52, read once (NaN until then), and cell 56 +
        // 3 r with the stage rank r it was read for.
        double stack_scale = std::numeric_limits<double>::quiet_NaN();
        double rank_scale = 1.0;
        std::int32_t rank_scale_rank = -1;
        // The voice throttle of the player exchange: the record id last
        // voiced and when (seconds on the high-resolution clock).
        std::int32_t last_voice_id = 0;
        double last_voice_time = 0.0;
        // The item notices by the time they were queued (seconds on the
        // high-resolution clock); emptied by the battle log's reader.
        std::multimap<double, item_notice_t> item_notices;
        // Advanced whenever a group's round opens (and at the player's turn
        // end of a turn opening); skips 0 when it wraps. `builder_round`
        // is the copy the order builders read.
        std::uint32_t round_serial = 0;
        std::uint32_t builder_round = 0;
        // The battle changed since the last suspend save: set by every step
        // the battle screen opens, cleared when the suspend save is written.
        bool battle_changed = false;
        // The save switch of the battle screen's typed debug commands: while
        // set, saving is allowed whatever the battle's save_disabled says,
        // and the screen does not count as ready.
        bool debug_save_override = false;
        // The battle motion definitions, read on the first lookup
        // (battle/presentation/motion/motion.h); the game data's reset drops them.
        std::shared_ptr<act::motion_table_t> motion_table;
        // The pending text substitutions in the order they were registered
        // (register_text_substitution, battle/state/data/text_substitutions.h); set
        // before a battle, so kept across its start.
        std::vector<text_substitution_t> text_substitutions;
    };

    per_battle_t per_battle;
    kept_t kept;

    // The battle-start reset: `per_battle` to its initial values, `kept`
    // untouched.
    void reset_for_battle() { per_battle = per_battle_t{}; }
    // The reset of all game data, and of every test: both parts.
    void reset_all() {
        per_battle = per_battle_t{};
        kept = kept_t{};
    }
};

}  // namespace tavrin::battle
