/*
 * Turns a motion record into calls on its parts: an optional preparing pass, which can change the
 * act's timing, then a performing pass that hands each part the wait nodes for its time. Both
 * passes choose lists with the same two selectors and resolve times afresh from the timing record,
 * so a change made while preparing moves what is performed later. The selectors read the act's
 * grade, supported list and user cells, which must be settled before the first pass.
 */
#include "battle/presentation/motion/perform.h"

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/timeline.h"

namespace tavrin::battle::act {

namespace {

void prepare_motion_list(const part_list_t& list, stage_t& stage, action_t& act, timing_t& timing) {
    for (const auto& [anchor, offsets] : list) {
        for (const auto& [offset, parts] : offsets) {
            // Resolved once per offset, before its parts run: if a part changes `timing`, the
            // parts beside it still get the old time and later offsets see the new one.
            const double time =
                resolve_part_time(timing, static_cast<std::uint32_t>(anchor), offset);
            for (const part_ptr& part : parts)
                part->prepare(stage, act, time, timing);
        }
    }
}

}  // namespace

const part_list_t& graded_list_of(const motion_t& motion, const action_t& act) {
    if (act.result_grade >= 2)
        return motion.graded;
    return act.supported.empty() ? motion.nothing : motion.supported;
}

const part_list_t& moved_list_of(const motion_t& motion, const action_t& act) {
    // Only the x0, y0 corners are compared, so a rectangle that merely changes size counts as
    // stayed.
    const bool moved = act.user.has_knockback() || act.user.cell.x0 != act.user.to_cell.x0 ||
                       act.user.cell.y0 != act.user.to_cell.y0;
    return moved ? motion.moved : motion.stayed;
}

void prepare_parts(const motion_t& motion, stage_t& stage, action_t& act, timing_t& timing) {
    if (motion.needs_prepare) {
        prepare_motion_list(motion.always, stage, act, timing);
        prepare_motion_list(graded_list_of(motion, act), stage, act, timing);
        prepare_motion_list(moved_list_of(motion, act), stage, act, timing);
    }
    // Runs even without preparation, and last, so it works on the timing the parts left behind.
    fill_record_time(timing, static_cast<std::uint32_t>(motion.anchor) | motion.list_flags,
                     motion.offset, act.result_grade, !act.supported.empty());
}

void perform_motion_parts(wait_holders_t holders, stage_t& stage, action_t& act, timing_t& timing,
                          const motion_t& motion, bool skip) {
    perform_part_list(holders, motion.always, stage, act, timing, motion, skip);
    perform_part_list(holders, graded_list_of(motion, act), stage, act, timing, motion, skip);
    perform_part_list(holders, moved_list_of(motion, act), stage, act, timing, motion, skip);
}

void perform_part_list(wait_holders_t holders, const part_list_t& list, stage_t& stage,
                       action_t& act, timing_t& timing, const motion_t& motion, bool skip) {
    const auto base = [&] {
        return part_nodes_t{holders.first != nullptr ? holders.first->root : nullptr,
                            holders.second != nullptr ? holders.second->root : nullptr};
    };
    double current = 0.0;
    part_nodes_t nodes = base();
    for (const auto& [anchor, offsets] : list) {
        for (const auto& [offset, parts] : offsets) {
            const double time =
                resolve_part_time(timing, static_cast<std::uint32_t>(anchor), offset);
            // Times 0, 0.5, 0.5, 0.2 give the base pair, one lookup at 0.5 shared by two
            // sequences, then a new lookup at 0.2: only the previous time is remembered.
            if (time != current) {
                current = time;
                if (time > 0.0) {
                    nodes = {holders.first != nullptr
                                 ? tavrin::Interface::get_wait_node_at(*holders.first, time)
                                 : nullptr,
                             holders.second != nullptr
                                 ? tavrin::Interface::get_wait_node_at(*holders.second, time)
                                 : nullptr};
                } else {
                    nodes = base();
                }
            }
            for (const part_ptr& part : parts)
                part->perform(nodes, stage, act, current, timing, motion, skip);
        }
    }
}

}  // namespace tavrin::battle::act
