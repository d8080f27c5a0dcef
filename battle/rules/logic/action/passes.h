#pragma once

// The act's calls on its actions, steps 2 to 5: the outcome level cleared,
// the global-before pass, the per-target pass (subject, hit pass, execute
// pass, outcome), the global-after pass. The act execution calls run_passes
// after building the actions and before reporting the results; the cases it
// settles itself before the hit pass come in as the exemption callback.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "battle/rules/logic/action/action.h"

namespace tavrin::battle::logic {

// What the act routine decides for a target before the hit pass: run the
// hit pass, or settle the hit level itself (1 exempted, 0 unreachable).
enum class exemption_t : std::uint8_t {
    none,
    exempt,
    unreachable,
};

struct pass_hooks_t {
    // Asked for each target after its subject is found; empty: none.
    std::function<exemption_t(act::subject_t& subject, target_t& target)> exemption;
    // Called when an execute answered true, the subject has no facing
    // change recorded and the row's kind makes the target turn: the act
    // turns the target toward the user and records the facing. Empty:
    // nothing turns.
    std::function<void(act::subject_t& subject, target_t& target, action_t& action)> turn;
};

// Hit levels of a subject.
inline constexpr std::int32_t hit_missed = 0;
inline constexpr std::int32_t hit_unaffected = 1;
inline constexpr std::int32_t hit_hit = 2;
inline constexpr std::int32_t hit_hard = 3;

// Runs steps 2 to 5 over `actions` and `targets`; answers the pass level
// handed to the global-after pass (2 when some target reached the hit pass,
// else 1). The act record's outcome level ends at 0 to 3.
std::int32_t run_passes(act::action_t& act, std::vector<std::unique_ptr<action_t>>& actions,
                        target_list_t& targets, const pass_hooks_t& hooks);

// Steps 1 to 6 as the act execution runs them: builds the actions of
// `rows` (build_actions), runs the passes and destroys the actions before
// answering the pass level.
std::int32_t run_actions(act::action_t& act, target_t& user, target_list_t& targets,
                         identified_set_t& identified, use_context_t& use,
                         std::span<const info::skillinf_t> rows, const info::skillinf_t* base_row,
                         const pass_hooks_t& hooks);

// The hit pass of one target: 2 when some applicable action hits (an
// applicable action with bit 4 of row flags B is asked, one without a hit
// test counts as a hit), 0 when every hit-tested applicable action misses;
// `level` unchanged when no action applies.
void hit_pass(std::vector<std::unique_ptr<action_t>>& actions, target_t& target,
              std::int32_t& level);

}  // namespace tavrin::battle::logic
