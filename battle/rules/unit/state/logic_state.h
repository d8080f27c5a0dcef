#pragma once

// The logic state a unit carries between its turns: what it did in the
// current step, the cells it recently stood on, its private random streams
// and, for computer-controlled units, the memory of their decisions.
//
//   log_t   the base; by itself the state of units that are neither
//           computer-controlled nor the player
//   pc_t    the player unit's state (command, sight scope, marks)
//   ai_t    a computer-controlled unit's state (four streams, counters,
//           plans, remembered cells, reaction behaviours)
//
// The unit owns its states through shared pointers and makes each on first
// use (battle/rules/unit/state/logic_access.h); pc_t and ai_t are part of the
// unit's saved form (battle/rules/unit/state/saved_logic.h), log_t is not.
//
// Recent-cell lists are newest first, in memory as in the saved form.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "base/math/random.h"
#include "base/noncopyable.h"

namespace tavrin::info {
struct skill_entry_t;
}

namespace tavrin::tdl {
class writer_t;
}

namespace tavrin::stratum {
class implement_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

using stream_t = Xorshift::xorshift_t<64>;
using cell_list_t = std::deque<std::int32_t>;

// The state an inline stream of a saved record without a readable state
// gets: low word 0, high word 0x0139408D.
inline constexpr std::uint64_t unread_stream_state = 0x0139408D00000000ull;

// A newest-first list: an empty list takes `value`; a value equal to the
// head or equal to -1 changes nothing; a head of -1 is dropped first; else
// the value is taken out from wherever it stands, put at the head, and the
// list cut to `limit` entries.
void push_recent(cell_list_t& list, std::int32_t value, std::size_t limit);

class log_t : private tavrin::noncopyable {
public:
    log_t() = default;
    virtual ~log_t();

    // The start of each of the unit's steps: clears `moved`.
    virtual void reset();

    // Set when the movement code pushes the unit's cell into recent_cells.
    bool moved = false;
    // Set by the turn driver whenever a computer-controlled unit begins its
    // turn; saved.
    bool flag_b = false;
    // The turn driver's status word; cleared without passive kind 28.
    std::int32_t reason = 0;
    // Compared by the movement code with the floor stamp: when equal it
    // becomes -1, `stamp` takes the floor stamp and recent_cells empties.
    std::int32_t mark_id = -1;
    std::int32_t stamp = -32768;
    // The cells the unit stood on, newest first, at most 8.
    cell_list_t recent_cells;
    // Made on first use as a copy of the unit's own random state.
    std::shared_ptr<stream_t> skill_stream;
    // 1 on a floor object of the watched kind, -1 off it, 0 before the
    // first test.
    std::int32_t standing = 0;
    // The battle turn of the unit's last placement by a companion
    // formation; -1 until then. Not saved.
    std::int32_t placed_turn = -1;
};

// A planned skill direction {cell, direction, turn}; set when the direction
// is not -1.
struct plan_t {
    std::uint32_t cell = 0xFFFFFFFFu;
    std::int32_t direction = -1;
    std::uint32_t turn = 0xFFFFFFFEu;

    // A plan from another three-word record {first, second, third}: its
    // first and third words, direction 0.
    static plan_t from_record(const std::array<std::uint32_t, 3>& record) {
        return {record[0], 0, record[2]};
    }

    void reset() { *this = plan_t{}; }
    void set(std::uint32_t at_cell, std::int32_t at_direction, std::uint32_t at_turn) {
        cell = at_cell;
        direction = at_direction;
        turn = at_turn;
    }
    bool is_set() const { return direction != -1; }

    friend bool operator==(const plan_t&, const plan_t&) = default;
};

class pc_t : public log_t {
public:
    pc_t();

    // Writes the "pc" record (battle/rules/unit/state/saved_logic.h).
    void serialize(tdl::writer_t& writer) const;

    // Set while the state is being made; a restored state whose flag stays
    // set is thrown away.
    bool restoring = true;
    // The sight radius of the unit's current sight scope; empty by default.
    std::shared_ptr<std::uint32_t> scope;
    // Handed to the player's act; cleared without passive kind 27.
    bool mode_flag = false;
    // 0 none, 1 unlimited sight, 2 limited sight.
    std::int32_t sight_mode = 0;
    // The unit ids whose marks are shown.
    std::set<std::int32_t> shown_marks;
    // The cell index last recorded for the player by the movement code.
    std::int32_t last_cell = -1;
    // The player's current command: cleared whenever one is recorded, the
    // skill entry the act names (null otherwise), and the command id
    // (0x10000080 no entry, 0x10000081 a plain step, 0x10000082 waiting, 0
    // cleared). Not saved.
    bool command_flag = false;
    const info::skill_entry_t* command_entry = nullptr;
    std::uint32_t command_id = 0;
    // Released with the state.
    std::unique_ptr<std::set<std::uint32_t>> owned_set;
    // Whether the player's last act had targets. Not saved.
    bool has_targets = false;
};

// A reaction behaviour of the steps: a unit with the behaviour's passive
// kind may step away from a unit that comes next to it instead of acting.
// The behaviour prepares once (the first enemy decision), is tried at most
// once per battle turn, and when it fires remembers the unit it reacts to
// until the enemy decision takes it. Not saved: a restored state prepares
// again.
//
// The data's constructors, the rules' bodies (applies, judge, try_fire),
// make_data and prepare live with the battle rules
// (battle/rules/logic/ai/step_behaviours.h), above this library; take and
// settle are here.
class bs_step_t {
public:
    class data_t {
    public:
        virtual ~data_t();
        // Whether the behaviour may react to `other` at all.
        virtual bool applies(unit::unit_t& unit, unit::unit_t& other) = 0;
        // 1 `other` is the target, 0 no step at all this turn, any other
        // value: look for a target among the battle's listeners.
        virtual std::int32_t judge(unit::unit_t& unit, unit::unit_t& other) = 0;

        // One try per battle turn: the chance drawn from the shared stream
        // of `stream_key`, put back when no target is found.
        void try_fire(std::int32_t stream_key, unit::unit_t& unit, unit::unit_t& other);

        // The battle turn of the last try.
        std::int32_t turn_stamp = -1;
        std::weak_ptr<unit::unit_t> target;
        // The largest float value of the unit's rows of the behaviour's
        // kind in its three passive sources, 0 without one.
        double chance = 0.0;
        // The target was chosen in the current turn.
        bool ready = false;

    protected:
        data_t(const unit::unit_t& unit, std::int32_t kind);
    };

    bs_step_t(std::int32_t stream_key, std::int32_t passive_kind)
        : stream_key(stream_key), passive_kind(passive_kind) {}
    virtual ~bs_step_t();
    bs_step_t(const bs_step_t&) = delete;
    bs_step_t& operator=(const bs_step_t&) = delete;

    // Clears `enabled`; with a passive of `passive_kind`, `data` becomes
    // the class's make_data.
    void prepare(unit::unit_t& unit);
    // The data's target while it lives (empty without data), then `ready`
    // and the target cleared.
    std::shared_ptr<unit::unit_t> take();
    // After an enemy decision that did something: a target chosen this
    // turn is kept for one more decision (`ready` cleared), any other is
    // dropped.
    void settle();

    // Preparation still due.
    bool enabled = true;
    std::unique_ptr<data_t> data;
    std::int32_t stream_key;
    std::int32_t passive_kind;
};

// Passive kind 157: a side step from a unit in the same room.
class side_step_t final : public bs_step_t {
public:
    class data_t;

    side_step_t() : bs_step_t(1, 157) {}
    std::unique_ptr<bs_step_t::data_t> make_data(const unit::unit_t& unit, std::int32_t kind) const;
};

// Passive kind 158: a step back, away from an adjacent unit.
class back_step_t final : public bs_step_t {
public:
    class data_t;

    back_step_t() : bs_step_t(0, 158) {}
    std::unique_ptr<bs_step_t::data_t> make_data(const unit::unit_t& unit, std::int32_t kind) const;
};

// The memory of the weighted pick that breaks streaks; made on first use
// (battle/rules/unit/state/pick_memory.h).
struct pick_memory_t;

class ai_t : public log_t {
public:
    // A fresh state of `unit`: the four streams take the unit's random
    // state, then stream k is advanced by k draws; turn_a and turn_b are the
    // second dungeon record's step counters less 1 for a companion (ally bit
    // 2), else 0.
    explicit ai_t(const unit::unit_t& unit);
    // A state with every default, for the restore: streams at
    // unread_stream_state.
    ai_t();
    ~ai_t() override;

    // log_t's, then clears flag_g, acted, moved_a, moved_b and flag_d.
    void reset() override;

    // Writes the "ai" record (battle/rules/unit/state/saved_logic.h).
    void serialize(tdl::writer_t& writer) const;

    // What the floor-revealing action teaches: appends to recent_cells each
    // of the 8 neighbours of `cell` (direction order) that lies inside the
    // floor and is not listed yet, appends to recent_entries every doorway
    // cell of every room (room order) not listed yet, and resets
    // entry_target. A cell outside the floor has no neighbours.
    static void learn_floor(ai_t& ai, const stratum::implement_t& floor, std::int32_t cell);

    bool restoring = true;
    // Entrance cells of the room the player was last seen entering, newest
    // first, at most 5.
    cell_list_t recent_entries;
    // The cell the unit heads for while roaming or leaving a room.
    std::uint32_t entry_target = 0xFFFFFFFFu;
    // 0 movement and pickers, 1 to 3 the skill use.
    std::array<stream_t, 4> stream{stream_t(unread_stream_state), stream_t(unread_stream_state),
                                   stream_t(unread_stream_state), stream_t(unread_stream_state)};
    std::unique_ptr<stream_t> extra_stream;
    bool acted = false;
    bool moved_a = false;
    bool moved_b = false;
    bool flag_d = false;
    bool alerted = false;
    bool flag_f = false;
    bool flag_g = false;
    bool flag_h = false;
    std::int32_t wait_count = 0;
    std::uint32_t last_skill = 0;
    std::int32_t entrance_steps = 0;
    std::int32_t chase_count = 0;
    std::int32_t wander_count = 0;
    std::int32_t search_count = 0;
    // The summons made by the unit (kind 41 reads it to walk its candidate
    // lists); saved.
    std::int32_t summon_count = 0;
    // The trap placements made by the unit (kind 66 reads it to walk its
    // candidate lists). Not saved: the saved record keeps its format, so a
    // reloaded unit starts its lists again.
    std::int32_t trap_count = 0;
    std::int32_t word_unsaved = 0;
    // The coming decisions during which the unit keeps to its escape
    // behaviour (a thief that got away with something). Not saved.
    std::int32_t escape_turns = 0;
    // Something was stolen from the unit. Not saved.
    bool robbed = false;
    // Saved as a pair {state, value}.
    struct step_memory_t {
        stream_t state{default_step_state};
        std::int32_t value = 0;
    };
    static constexpr std::uint64_t default_step_state = 0x0139408DCBBF7A44ull;
    std::unique_ptr<step_memory_t> step_memory;
    std::int32_t word_p = 0;
    std::uint32_t remembered_cell = 0;
    std::int32_t word_r = 0;
    std::uint32_t word_s = 0;
    std::int32_t turn_a = 0;
    std::int32_t turn_b = 0;
    std::uint32_t word_t = 0;
    std::uint32_t word_u = 0;
    std::uint32_t word_v = 0;
    // Hiding through its own ability.
    bool hiding = false;
    cell_list_t special_cells;
    // Whether seen_set is in use and saved.
    bool set_enabled = false;
    std::set<std::int32_t> seen_set;
    std::uint32_t step_word = 0;
    // Emptied whenever the unit begins its turn; not saved.
    std::map<std::int32_t, std::int32_t> id_map;
    // The unit's copy of the battle's imitation stamp {turn, unit id}; not
    // saved.
    std::array<std::int32_t, 2> imitation_stamp{};
    // The battle's turn counter when an opponent was last found near this
    // stealthy unit; not saved, so a faded unit reloaded from a save may
    // fade in a turn early.
    std::int32_t last_near_turn = 0;
    // The combine skill's state: the unit's weight in the spawn-mode chance,
    // the turns it waited (negative: the skill is spent) and the battle turn
    // at which the count last rose. Not saved.
    std::int32_t combine_points = 0;
    std::int32_t combine_counter = 0;
    std::int32_t combine_turn = 0;
    std::shared_ptr<pick_memory_t> pick_memory;
    side_step_t side_step;
    back_step_t back_step;
    std::uint32_t last_back_step = 0;
    plan_t plan_a;
    plan_t plan_b;
    std::uint32_t rest_turn = 0;
    // Written by the condition grant, read by the decision code; not saved:
    // the plan a new haste cancels (0 none), the companion's relief (its
    // conditions last one turn less) and the hold of a same-side hold.
    std::int32_t pending_plan = 0;
    bool condition_relief = false;
    bool held = false;
    // Set by a watched condition's grant (configuration cell 180, default
    // 12); not saved.
    std::int32_t condition_timer = 0;
    // Written by the attack rules, not saved: the hits taken (capped at
    // 2147483647; the call for help resets it), the knock-out counter (not
    // 0 while knocked out) and the side words of the units it hit, ORed.
    std::int32_t hit_counter = 0;
    std::int32_t knock_out_counter = 0;
    std::uint32_t sides_hit = 0;
    // The unit's defeat yields no floor rewards or bonus drops; not saved.
    bool no_rewards = false;
    // Set by the player's act-form step whenever the player moved; read and
    // cleared by the decision code. Not saved.
    bool player_moved = false;
};

}  // namespace tavrin::battle::logic
