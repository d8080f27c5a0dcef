#pragma once

// The knock-back (effect kind 21): after the act's per-target steps every
// hit target is pushed away along the push line (push.h). Units in the way
// are shoved along and form a pile-up chain; each unit that runs into the
// next one, into an obstacle or into a wall takes crash damage, a fixed
// share of its maximum HP. The act records the log lines, a pile-up entry
// per shoved unit and the crash records the presentation plays.
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/knockback/push.h"

namespace tavrin::battle::act {
struct crash_record_t;
class pileup_t;
class pre_unit_t;
class pre_subject_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::logic {

// The log keys of a knock-back (group 2).
namespace knockback_key {
inline constexpr std::int32_t crash = 14;
inline constexpr std::int32_t friendly_flies = 204;
inline constexpr std::int32_t other_flies = 205;
inline constexpr std::int32_t runs_into = 206;
inline constexpr std::int32_t wall = 207;
inline constexpr std::int32_t struck = 208;
}  // namespace knockback_key

class knockback_t : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    ~knockback_t() override;

    // Knocks back every target with a subject, in list order; then, with
    // the row's `turn` (byte 40), every such target turns around.
    void global_after_compute(target_list_t& targets, std::int32_t pass_level) override;

    // The knock-back of one target, `subject` being the index of its
    // subject in the act; true when it was carried out. Skips a missed
    // target, a fixed unit, a stranded hug, passive kind 136 and a unit a
    // crash record of this act already names.
    bool knock_back(std::size_t subject, target_t& target, down_units_t& down_units);

    // What one knock-back hands to each crash.
    struct crash_context_t {
        // The target's subject, by index into the act's subjects.
        std::size_t subject = 0;
        down_units_t* down_units = nullptr;
        // The knock-back facing.
        std::int32_t facing = 3;
    };
    // Crash damage on `unit`: max HP times the battle's crash ratio (with
    // the kind-7 factor), rounded half to even into 1..2147483647; the log
    // line, the record, and the conditions a hit breaks.
    std::unique_ptr<act::crash_record_t> crash(const crash_context_t& context,
                                               const std::shared_ptr<act::pileup_t>& partner,
                                               unit::unit_t& unit, const push_rect_t& from,
                                               bool first, bool wall);
};

// Whether a crash record of the act names `serial`: the subjects' own
// records and, along each pile-up chain, every runner and struck record.
bool crash_names_unit(const act::action_t& act, std::uint32_t serial);

// The crash damage before the unit takes it: max_hp x ratio x (1 + p + n)
// with the kind-7 factor summed in single precision, rounded half to even
// and kept in 1..2147483647 (a non-finite amount gives 1).
std::int32_t crash_damage(double max_hp, double ratio, float factor);

}  // namespace tavrin::battle::logic
