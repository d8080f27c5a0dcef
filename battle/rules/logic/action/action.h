#pragma once

// The logic actions of an act: one action per effect row of the skill being
// used (plus a few implicit ones), each class carrying out one kind of
// effect. This header holds what every class shares: the base, its mixins,
// the serial counter and the reflect test. The classes are declared in
// battle/rules/logic/action/action_classes.h, made by make_action
// (battle/rules/logic/action/make_action.h) and driven by the passes of
// battle/rules/logic/action/passes.h.
//
// The order of the bases in a class is: action_t (or base_add_condition_t,
// or another action base), then has_is_hit_t, then
// has_global_before_compute_t, then has_global_after_compute_t, each only
// where the class has it; the act routine finds the mixins by a dynamic
// cast from action_t.
//
// Actions live for one act: they keep the addresses of the act record, the
// user's record, the identified set and the use context, all of which must
// outlive them. Nothing of an action is saved.
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "base/noncopyable.h"
#include "battle/rules/logic/action/target.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::info {
struct skillinf_t;
struct conditioninf_t;
}  // namespace tavrin::info

namespace tavrin::battle {
class state_t;
struct battle_globals_t;
}  // namespace tavrin::battle

namespace tavrin::battle::act {
class action_t;
class subject_t;
class unit_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct use_context_t;

// The item kinds identified during an act.
using identified_set_t = std::set<gameid::ITEM_ID>;

// The rows of the skill whose first row is `first`, from `first` on: its
// rows in the skill table ("btSkill"), or `first` alone when it is not a
// row of the table (a synthetic row).
std::span<const info::skillinf_t> skill_rows_of(const info::skillinf_t& first);

// Takes the next serial of the logic serial counter (kept in `globals`):
// the counter plus one, or 1 where that sum is 0, and stores it back. The
// counter wraps as an unsigned word, so 2147483647 is followed by
// -2147483648 and -1 by 1: no serial is 0.
std::int32_t next_action_serial(battle_globals_t& globals);

// Answers of the reflect test.
inline constexpr std::int32_t reflect_none = 0;
inline constexpr std::int32_t reflect_always = 1;
inline constexpr std::int32_t reflect_by_chance = 2;

class action_t : private tavrin::noncopyable {
public:
    // Takes the system from the user's unit and the next serial from that
    // system's kept values (no system: serial 0 and no counter moved); the
    // maps start empty.
    action_t(act::action_t& act, target_t& user, identified_set_t& identified, use_context_t& use,
             const info::skillinf_t& row, const info::skillinf_t* base_row);
    virtual ~action_t();

    // The per-target rule step; the base answers false.
    virtual bool compute(act::subject_t& subject, target_t& target);
    // The per-target step that also sees the whole target list; the base
    // answers compute(subject, target).
    virtual bool execute(act::subject_t& subject, target_t& target, target_list_t& targets);

    // Whether the row's target mask accepts the target's unit (a record
    // without a unit is never accepted).
    bool applies_to(const target_t& target) const;

    // The reflect test of the hit tests: reflect_none, reflect_always or
    // reflect_by_chance, decided once per unit and action (reflect_memo).
    // A chance draw comes from the dungeon record's reflect stream.
    std::int32_t reflect_test(target_t& target);

    // ---- Shared operations (battle/rules/logic/action/status_values.cpp,
    // link_moves.cpp).

    // status_value(*user, second, kind).
    double value_of(const target_t& second, std::int32_t kind) const;
    // Kind 27 answers the maximum of `gauge` (23 the second party's max_hp;
    // 24, 25, 26 the player's maximum MP, fullness, DP when the second
    // party's unit is a player unit); other kinds value_of; whatever has no
    // answer gives `fallback`.
    double value_or_max(const target_t& second, std::int32_t kind, std::int32_t gauge,
                        double fallback) const;
    // relocate_linked_unit with the act's recording callback.
    void relocate_linked_unit_in_act(unit::unit_t& unit);
    // The act's subject of `unit` (by serial), appended when there is none.
    act::subject_t& subject_for(unit::unit_t& unit);

    // ---- The condition grant's act form
    // (battle/rules/logic/action/condition_acts.cpp).

    struct give_result_t {
        // Always true.
        bool done = true;
        bool changed = false;
    };
    // Grants `record` to the receiver with the user as granter, notes the
    // receiver's marks and flags, the NPC fields, the lines (null or empty:
    // none), a hug's opening, and reports the change into the act.
    // Condition 0x24000014 is no group: the player's worn kind-7 items above
    // the level floor each lose one level instead.
    give_result_t give_condition(act::unit_t& subject, target_t& receiver,
                                 const info::conditioninf_t& record, std::int32_t strength,
                                 std::int32_t turns, std::int32_t bonus, bool announce,
                                 const basic_string_t<char16_t>* line,
                                 const basic_string_t<char16_t>* line_if_changed);
    // give_condition with strength 0 and no lines; true.
    bool give_condition_plain(act::unit_t& subject, target_t& receiver,
                              const info::conditioninf_t& record, std::int32_t turns,
                              std::int32_t bonus, bool announce);

    // ---- Fields, in order.

    state_t* system = nullptr;
    act::action_t* act = nullptr;
    target_t* user = nullptr;
    use_context_t* use = nullptr;
    const info::skillinf_t* row = nullptr;
    // The skill's base row (kind 1), or null.
    const info::skillinf_t* base_row = nullptr;
    identified_set_t* identified = nullptr;
    std::int32_t serial = 0;
    // Unit serial -> reflect test answer.
    std::map<std::uint32_t, std::int32_t> reflect_memo;
};

// A step run once per act before the per-target steps.
class has_global_before_compute_t {
public:
    virtual ~has_global_before_compute_t();
    // May append targets, reorder them or prepare state; true when it took
    // effect.
    virtual bool global_before_compute(target_list_t& targets) = 0;
    // Whether the step counts toward the act's outcome level.
    virtual bool marks_outcome() const;
};

// A step run once per act after the per-target steps; `pass_level` is 2
// when some target reached the hit pass, else 1.
class has_global_after_compute_t {
public:
    virtual ~has_global_after_compute_t();
    virtual void global_after_compute(target_list_t& targets, std::int32_t pass_level) = 0;
};

// A class with its own hit test.
class has_is_hit_t {
public:
    virtual ~has_is_hit_t();
    virtual bool is_hit(target_t& target) = 0;

    // The class's memo of its own decisions: 0 a hit, non-zero a miss code.
    std::map<const unit::unit_t*, std::int32_t> hit_memo;
};

// The base of the classes that put a status condition on a unit.
class base_add_condition_t : public action_t {
public:
    using action_t::action_t;
    ~base_add_condition_t() override;

    // The chance test: add_certain, add_succeeded or add_failed; the base
    // answers add_succeeded.
    static constexpr std::int32_t add_certain = 1;
    static constexpr std::int32_t add_succeeded = 0;
    static constexpr std::int32_t add_failed = -1;
    virtual std::int32_t add_condition(target_t& target, const info::conditioninf_t& condition);
};

}  // namespace tavrin::battle::logic
