/*
 * Drives the built actions of an act over its targets and settles how well the act went. Actions
 * that work on the whole target list run first, then each target with a unit gets a subject, a hit
 * level and its executes, and last come the actions that want the final list. The act's outcome is
 * shared by these steps and is raised as they go, while the hit level lives in the subject. Both
 * the subject list and the target list can grow during a pass, so they are walked by index.
 */
#include "battle/rules/logic/action/passes.h"

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/tables/skill_records.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

// Row flags B (byte 85) bit 4: the effect needs a hit test.
bool needs_hit_test(const action_t& action) {
    return (action.row->flags_f() & 0x10u) != 0;
}

// An action that does not mark the outcome just runs. One that does lifts the outcome to 1 for
// having been tried and to 2 when it answers true.
void global_before_pass(act::action_t& act, std::vector<std::unique_ptr<action_t>>& actions,
                        target_list_t& targets) {
    for (auto& action : actions) {
        auto* global = dynamic_cast<has_global_before_compute_t*>(action.get());
        if (global == nullptr) {
            continue;
        }
        if (!global->marks_outcome()) {
            global->global_before_compute(targets);
            continue;
        }
        // Guarded so that a 2 from an earlier action is not pulled back to 1 by a later one that
        // fails.
        if (act.outcome() == 0) {
            act.outcome() = 1;
        }
        if (global->global_before_compute(targets)) {
            act.outcome() = 2;
        }
    }
}

// The index of the subject of the target's unit in the act, appending one
// when there is none. Subjects are found again by index after every call
// that may append to the act's subject list (which moves its elements).
std::size_t subject_index(act::action_t& act, const unit::unit_t& unit) {
    const auto id = static_cast<gameid::UNIT_ID>(unit.serial);
    for (std::size_t i = 0; i < act.subjects.size(); ++i) {
        if (act.subjects[i].id == id) {
            return i;
        }
    }
    act.subjects.emplace_back(unit);
    return act.subjects.size() - 1;
}

void execute_pass(act::action_t& act, std::vector<std::unique_ptr<action_t>>& actions,
                  std::size_t subject, target_t& target, target_list_t& targets,
                  const pass_hooks_t& hooks) {
    for (auto& action : actions) {
        if (!action->applies_to(target)) {
            continue;
        }
        // The subject is looked up by index again after the call, because an execute may append to
        // the subject list and leave an earlier reference dangling.
        const bool done = action->execute(act.subjects[subject], target, targets);
        // An after_direction of -1 means no facing is recorded yet. Once one is, by the execute or
        // an earlier turn, the hook is skipped and that facing stands.
        if (done && act.subjects[subject].after_direction == -1 &&
            info::is_flagged_kind(*action->row) && hooks.turn) {
            hooks.turn(act.subjects[subject], target, *action);
        }
    }
}

}  // namespace

void hit_pass(std::vector<std::unique_ptr<action_t>>& actions, target_t& target,
              std::int32_t& level) {
    bool any_applies = false;
    bool tested = false;
    for (auto& action : actions) {
        if (!action->applies_to(target)) {
            continue;
        }
        if (!any_applies) {
            any_applies = true;
            level = hit_hit;
        }
        if (!needs_hit_test(*action)) {
            continue;
        }
        // The first hit-tested action takes back the hit granted above. With an untested action
        // followed by a tested one that misses, the level goes 2, then 0, and ends as a miss.
        if (!tested) {
            tested = true;
            level = hit_missed;
        }
        auto* test = dynamic_cast<has_is_hit_t*>(action.get());
        if (test == nullptr || test->is_hit(target)) {
            // One hit is enough, so the tests of the remaining actions are not asked.
            level = hit_hit;
            return;
        }
    }
}

std::int32_t run_passes(act::action_t& act, std::vector<std::unique_ptr<action_t>>& actions,
                        target_list_t& targets, const pass_hooks_t& hooks) {
    // 2.
    act.outcome() = 0;
    // 3.
    global_before_pass(act, actions, targets);
    // 4. The list may have grown in the global step; index so that targets
    // appended by an execute are reached too.
    std::int32_t pass_level = 1;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        target_t& target = *targets[i];
        if (target.unit == nullptr) {
            continue;
        }
        const std::size_t subject = subject_index(act, *target.unit);
        const exemption_t exemption =
            hooks.exemption ? hooks.exemption(act.subjects[subject], target) : exemption_t::none;
        if (exemption == exemption_t::exempt) {
            act.subjects[subject].hit() = hit_unaffected;
        } else if (exemption == exemption_t::unreachable) {
            act.subjects[subject].hit() = hit_missed;
        } else {
            pass_level = 2;
            // Starts from the subject's present level, which is what remains when no action
            // applies. The local copy avoids holding a reference into the subject list during the
            // tests.
            std::int32_t level = act.subjects[subject].hit();
            hit_pass(actions, target, level);
            act.subjects[subject].hit() = level;
        }
        if (act.outcome() == 0 && act.subjects[subject].hit() >= hit_hit) {
            act.outcome() = 2;
        }
        // Runs for exempted and missed targets as well; applies_to and the execute itself decide
        // what happens to them.
        execute_pass(act, actions, subject, target, targets, hooks);
        // Read again after the executes, which may have raised the level. The check above only
        // replaces a 0, so a later target's plain hit does not lower this 3.
        if (act.subjects[subject].hit() == hit_hard) {
            act.outcome() = 3;
        }
    }
    // 5.
    for (auto& action : actions) {
        if (auto* global = dynamic_cast<has_global_after_compute_t*>(action.get())) {
            global->global_after_compute(targets, pass_level);
        }
    }
    return pass_level;
}

std::int32_t run_actions(act::action_t& act, target_t& user, target_list_t& targets,
                         identified_set_t& identified, use_context_t& use,
                         std::span<const info::skillinf_t> rows, const info::skillinf_t* base_row,
                         const pass_hooks_t& hooks) {
    std::vector<std::unique_ptr<action_t>> actions =
        build_actions(act, user, targets, identified, use, rows, base_row);
    return run_passes(act, actions, targets, hooks);
}

}  // namespace tavrin::battle::logic
