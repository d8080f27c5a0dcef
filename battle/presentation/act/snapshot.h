#pragma once

// Unit snapshots. The presentation never reads the live battle units: while
// the rules carry an act out they copy what the presentation needs about
// each unit into these values, because by the time the nodes run the unit
// may be dead, moved or gone.
//
//   detail::pre_unit_t  who the unit is (identity, sides, control bytes)
//   pre_unit_t          + where it stands and what it says
//   unit_t              + how it fared (fall, HP change, carried units)
//   user_t              + the acting unit's own data (system, facing, AI)
//   pre_subject_t       the per-target part: blow, knock-back, pile-up
//   subject_t           unit_t + pre_subject_t + the target's results
//   pileup_t            a unit another unit's knock-back drove on
//
// Snapshots are values. Copies of unit_t share the HP change record; the
// position record and the centre cache are never copied, and moves carry
// the position record (the target vectors move their elements when they
// grow, and the record must survive that). A subject's `owner` points at the
// subject itself and is set again on every copy and move.
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/presentation/act/order.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::info {
struct unitinf_t;
struct skillinf_t;
struct passiveinf_t;
}  // namespace tavrin::info

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::logic {
class ai_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::Interface {
struct timeline_t;
}

namespace tavrin::battle::act {

class action_t;
struct timing_t;
class pileup_t;

using cell_rect = tavrin::h_rect_t<std::int32_t>;
// Every coordinate 0x80000000.
inline constexpr cell_rect kUnsetRect{
    static_cast<std::int32_t>(0x80000000u), static_cast<std::int32_t>(0x80000000u),
    static_cast<std::int32_t>(0x80000000u), static_cast<std::int32_t>(0x80000000u)};
// The absent value of a signed 32-bit field.
inline constexpr std::int32_t kUnsetValue = static_cast<std::int32_t>(0x80000000u);

// The HP change of one unit during an act: the value before the first
// change, the value after the last one, the maximum, the sum of the changes
// the rules asked for, whether the change was bounded (the request went past
// the gauge's end) and the style handed to the footer gauge.
struct hp_ex {
    double old_value = 0.0;
    double new_value = 0.0;
    double max_value = 0.0;
    double requested_delta = 0.0;
    bool bounded = false;
    std::int32_t footer_arg = 0;
};

// Adds one change to the unit's record, made on the first change: the old
// value is set only then (or later while it is NaN), the new value, maximum, bound flag and style
// are replaced, the change is added to the total.
void add_hp_ex(std::shared_ptr<hp_ex>& record, double old_value, double new_value, double max_value,
               double requested_delta, bool bounded, std::int32_t footer_arg);

// The HP change to show for `record`, every value truncated to an integer
// (NaN as 0, saturated at the 32-bit ends). A blow that empties the gauge,
// or a bounded change, shows the full request when it goes past the gauge:
// min(-old, request) below 0, max(max - old, request) above 0; otherwise
// new - old.
std::int32_t shown_delta(const hp_ex& record);

// The flight times of one pile-up entry: how long it flies, the share of the
// previous flight before the hit, and the times after the knock-back part's
// own time at which the entry is hit and starts to fly.
class crash_timing_t {
public:
    double duration = 0.0;
    double fraction = 1.0;
    double crash_delay = 0.0;
    double launch_delay = 0.0;
};

// The record of one unit that a knock-back moved (or that stopped another
// unit's flight): who it is, where it went and how it fared. The weak
// handle names the pile-up entry whose crash time applies to it.
struct crash_record_t {
    // The knock-back action's four timing values.
    double times[4] = {0.0, 0.0, 0.0, 0.0};
    bool started = false;
    std::int32_t value = 0;
    std::weak_ptr<const crash_timing_t> motion;
    gameid::UNIT_ID unit = 0;
    std::int32_t record_id = 0;
    const info::unitinf_t* record = nullptr;
    std::uint32_t sides = 0;
    cell_rect from{};
    cell_rect to{};
    // The push direction, 0 to 7.
    std::int32_t direction = -1;
    // How the pushed unit fared: its state (not 0 when it fell) and the
    // cause of its fall.
    std::int32_t state = 0;
    std::int32_t cause = 0;
    // The unit's own crash (it ran into something) rather than being run
    // into, and its negation.
    std::uint8_t first = 0;
    std::uint8_t not_first = 1;
    // The unit cannot be pushed on: a wall or a fixed unit stopped the
    // flight. The blow presentation bumps exactly then.
    std::uint8_t wall = 0;
};

namespace detail {

// Who the unit is.
class pre_unit_t {
public:
    pre_unit_t() = default;
    explicit pre_unit_t(const tavrin::battle::unit::unit_t& unit);
    virtual ~pre_unit_t();
    pre_unit_t(const pre_unit_t&) = default;
    pre_unit_t& operator=(const pre_unit_t&) = default;

    // The unit was hidden when taken (a stealthy unit after its hide order);
    // the damage and knock-back parts fade such a unit's actor in.
    bool is_hidden() const { return ai_side || ai_side_again; }
    bool is_player() const { return (sides & 0x01u) != 0; }
    bool is_valet() const { return (sides & 0x02u) != 0; }
    std::uint8_t party_byte() const { return static_cast<std::uint8_t>(sides); }

    gameid::UNIT_ID id = 0;
    std::int32_t record_id = 0;
    const info::unitinf_t* record = nullptr;
    // Byte 0: the player's party (bit 0 the player, bit 1 a valet); byte 1:
    // the enemy side; bytes 2 and 3 as the unit holds them.
    std::uint32_t sides = 0;
    // The unit holds passive group 0x24000005: its voices stay silent.
    bool silenced = false;
    // The hidden byte, taken twice.
    bool ai_side = false;
    // Set by the stealth rules once they fixed the unit's visibility.
    bool fixing = false;
    bool ai_side_again = false;
    // The byte the unit's free-for-command test reads.
    bool commandable = false;
    bool spare_a = false;
    bool free_for_command = false;
    bool spare_b = false;
};

}  // namespace detail

// The rules' optional position record of a unit, handed to the facade's
// step commands with the unit.
struct position_record_t {
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t direction = -1;
};

// Where the unit stands and what it says.
class pre_unit_t : public detail::pre_unit_t {
public:
    pre_unit_t() = default;
    explicit pre_unit_t(const tavrin::battle::unit::unit_t& unit);
    ~pre_unit_t() override;
    // The centre cache starts empty; the position record is not copied.
    pre_unit_t(const pre_unit_t& other);
    // Containers and the position record move; the centre cache starts
    // empty. (Moves carry the position record, so a vector that grows keeps
    // it.)
    pre_unit_t(pre_unit_t&& other) noexcept;
    pre_unit_t& operator=(const pre_unit_t&) = delete;
    pre_unit_t& operator=(pre_unit_t&&) = delete;

    virtual bool has_knockback() const { return false; }

    // The centre of `cell`, computed on first use.
    std::pair<float, float> centre_of();

    cell_rect cell{};
    cell_rect to_cell{};
    std::unique_ptr<position_record_t> position_record;
    std::vector<std::int32_t> voice_kinds;
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> voice_units;
    std::vector<std::int32_t> spare_voice_kinds;
    float centre[2] = {0.0f, 0.0f};
    bool centre_known = false;
};

// The act's view of a unit.
class unit_t : public pre_unit_t {
public:
    unit_t() = default;
    explicit unit_t(const tavrin::battle::unit::unit_t& unit);
    ~unit_t() override;
    // Shares the HP change record.
    unit_t(const unit_t& other) = default;
    unit_t(unit_t&& other) noexcept = default;

    bool has_knockback() const override { return false; }
    // Shows the unit's results at the act's display time (see snapshot.cpp).
    virtual bool show_at(
        tavrin::Interface::interface_t& facade,
        std::pair<tavrin::Interface::timeline_t*, tavrin::Interface::timeline_t*> holders,
        const timing_t& timing, const action_t& action);
    // The HP change: pops it after `node` and moves `node` on to a 0.4 s wait
    // behind the pops; false (nothing pushed) when there is no change.
    virtual bool show(tavrin::Interface::interface_t& facade, push_ptr& node,
                      const action_t& action, double lead);

    // Not 0 when the unit fell in the act: 1 down, 0x80000000 shown without
    // waiting.
    std::int32_t state = 0;
    // How it fell; selects its defeat text.
    std::int32_t cause = 0;
    // Seconds; NaN for none.
    double result_offset = __builtin_nan("");
    std::int32_t defeat_kind = 0;
    std::shared_ptr<hp_ex> hp_change;
    double extra_amount = 0.0;
    // The units that move together with this one: {start, end} footprints.
    std::map<gameid::UNIT_ID, std::pair<cell_rect, cell_rect>> carried_units;
    bool repeat = false;
};

// The acting unit.
class user_t : public unit_t {
public:
    user_t() = default;
    // `skill` may be null (an act without a skill record).
    user_t(const tavrin::battle::unit::unit_t& unit, bool creator_flag, bool passive_flag,
           const info::skillinf_t* skill);
    ~user_t() override;
    user_t(const user_t&) = default;
    user_t(user_t&&) noexcept = default;

    state_t* system = nullptr;
    std::int32_t direction = 0;
    // The computer-controlled unit's AI state; null otherwise. Not owned.
    const logic::ai_t* ai_record = nullptr;
    bool creator_flag = false;
    // The unit's kind-86 passive rows for the act's skill.
    std::set<const info::passiveinf_t*> skill_passives;
    bool passive_flag = false;
    // Kind-32 values, sorted and unique.
    std::vector<std::int32_t> passive_values;
    struct scaled_t {
        std::int32_t value = 0;
        float m1 = 1.0f;
        float m2 = 1.0f;
        friend bool operator==(const scaled_t&, const scaled_t&) = default;
    };
    // Kind-95 values with the kind-119 multipliers.
    std::vector<scaled_t> scaled_passives;
    // The snapshot of the unit that defeated the acting unit.
    std::shared_ptr<unit_t> killer;
    // The damage the user absorbed during the act.
    double absorbed = 0.0;
    // Result codes the rules append for the user (a counter skill that
    // felled it).
    std::vector<std::int32_t> result_codes;
};

// The gauges a subject shows besides HP; kUnsetValue in `present` means
// absent.
struct extras_t {
    struct gauge_t {
        std::int32_t present = kUnsetValue;
        std::int32_t value = 0;
        std::int32_t maximum = 0;
        bool is_present() const { return present != kUnsetValue; }
    };
    gauge_t mp;
    gauge_t tp;
    // DP has no maximum.
    gauge_t dp;
};

// The per-target part of a subject.
class pre_subject_t {
public:
    pre_subject_t() = default;
    virtual ~pre_subject_t();
    pre_subject_t(const pre_subject_t& other);
    pre_subject_t(pre_subject_t&& other) noexcept = default;
    pre_subject_t& operator=(const pre_subject_t&) = delete;
    pre_subject_t& operator=(pre_subject_t&&) = delete;

    // The direction of the blow, 0..7; -1 none.
    std::int32_t direction_index = -1;
    // The unit that stopped the subject's flight.
    std::unique_ptr<crash_record_t> knockback;
    // The first unit the subject knocked on.
    std::shared_ptr<pileup_t> pile;
    bool reacted = false;
    // The snapshot that holds this part; set by every constructor of the
    // classes that hold one, reset on every copy and move.
    pre_unit_t* owner = nullptr;
};

// The vital record of a subject: {first old value (unset until set),
// latest new value, maximum, running total} for three gauges.
struct vital_t {
    std::int32_t values[12] = {kUnsetValue, 0, 0, 0, kUnsetValue, 0, 0, 0, kUnsetValue, 0, 0, 0};
};

// One target of an act.
class subject_t : public unit_t, public pre_subject_t {
public:
    explicit subject_t(const tavrin::battle::unit::unit_t& unit);
    ~subject_t() override;
    subject_t(const subject_t& other);
    subject_t(subject_t&& other) noexcept;
    subject_t& operator=(const subject_t&) = delete;
    subject_t& operator=(subject_t&&) = delete;

    bool has_knockback() const override { return knockback != nullptr; }
    bool show_at(tavrin::Interface::interface_t& facade,
                 std::pair<tavrin::Interface::timeline_t*, tavrin::Interface::timeline_t*> holders,
                 const timing_t& timing, const action_t& action) override;
    // Crashes the knock-back records (the subject's, then its pile-up
    // chain's), then shows the HP change as unit_t::show does.
    bool show(tavrin::Interface::interface_t& facade, push_ptr& node, const action_t& action,
              double lead) override;

    // The rules' grade queries.
    bool is_hit() const { return result_grade > 1; }
    bool is_hit_hard() const { return result_grade > 2; }
    // The rules call the grade `hit`.
    std::int32_t& hit() { return result_grade; }
    std::int32_t hit() const { return result_grade; }

    std::unique_ptr<extras_t> extras;
    // Read by the hit-mark and sound parts.
    bool first_result = false;
    // A subject with it never counts as struck.
    bool second_result = false;
    // Set with grade 1: the result list then depends on the action's
    // result-display flag.
    bool third_result = false;
    // 0 not affected, 1, 2, 3 stronger outcomes.
    std::int32_t result_grade = 0;
    std::int32_t supporter_id = 0;
    gameid::UNIT_ID supporter_unit = 0;
    // Result kind 40 instead of 14.
    bool supporter_flag = false;

    // What the rules record besides: result codes and reactions the
    // actions append, whether the unit died, the endured amount, the vital
    // record (made on first use), MP and fullness changes, the reflected-back,
    // instant-kill and sent-back bytes, the capture result, and the
    // position and facing after the act (-1 facing: unchanged).
    std::vector<std::int32_t> result_codes;
    std::vector<std::int32_t> reactions;
    bool died = false;
    double endured = 0.0;
    std::unique_ptr<vital_t> vital;
    double mp_change = 0.0;
    double fullness_change = 0.0;
    bool reflected_back = false;
    bool instant_kill = false;
    bool sent_back = false;
    std::int32_t capture_result = 0;
    cell_rect after_cell = kUnsetRect;
    std::int32_t after_direction = -1;
    // The target was spared by the act.
    bool spared = false;
    // The entry the target's result shows: {id, value, flag}.
    struct shown_entry_t {
        std::int32_t id = 0;
        std::int32_t value = 0;
        bool flag = false;
    };
    shown_entry_t shown_entry;
    // The unit record a hit transforms the unit into; null none.
    const info::unitinf_t* transform = nullptr;
};

// Moves [first, last) into the raw storage at `out`, element by element
// (the unit part by move, every pointer moved, `owner` reset to the new
// element), and returns the end of what it built. The sources are left
// moved-from, not destroyed.
subject_t* make_subjects(subject_t* first, subject_t* last, subject_t* out);

// One unit of a pile-up chain.
class pileup_t : public pre_unit_t, public pre_subject_t, public crash_timing_t {
public:
    pileup_t() = default;
    explicit pileup_t(const tavrin::battle::unit::unit_t& unit);
    ~pileup_t() override;

    // Whether the record of its own subject part is set; `second` plays no
    // part.
    bool has_knockback() const override { return knockback != nullptr; }

    // A second knock-back record.
    std::unique_ptr<crash_record_t> second;
};

// The weight of the mark popped over a subject hit from `direction_index`:
// 5 head-on (0), 4 at 1 or 7, 3 at 2 or 6, 2 at 3 or 5, 1 from behind (4),
// 3 for any other value.
double mark_weight(std::int32_t direction_index);

// The footprint of a crashed unit: `to`, or when the unit did not move
// (`to` == `from`) `from` shifted one cell back against `direction` (no shift
// outside 0..7).
cell_rect crash_destination(const cell_rect& from, const cell_rect& to, std::int32_t direction);

}  // namespace tavrin::battle::act
