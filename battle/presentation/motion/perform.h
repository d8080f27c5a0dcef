#pragma once

// Preparing and performing a motion's parts for one act. A walk visits a
// part list's anchors in ascending order and, within an anchor, the offsets
// in ascending order; each sequence's parts run in document order at the
// sequence's resolved time (the act timing record's rule for its anchor
// word and offset).
//
// Which lists an act plays: `always`; then `graded` for a result grade of
// 2 or more, otherwise `nothing` when no subject was supported, otherwise
// `supported`; then `moved` when the user was knocked back or ended on
// another cell (the origins of its start and end rectangles differ),
// otherwise `stayed`.
//
// User-interface thread only.

#include "battle/presentation/act/suborder.h"
#include "battle/presentation/motion/motion.h"
#include "battle/presentation/motion/part.h"

namespace tavrin::battle::act {

class action_t;
class stage_t;
struct timing_t;

// When the motion needs preparing, prepares the parts of the lists the act
// plays, in walk order; then the record's own time (its anchor word with
// its list bits, and its offset) updates the timing record.
void prepare_parts(const motion_t& motion, stage_t& stage, action_t& act, timing_t& timing);

// Performs the lists the act plays, in the order above.
void perform_motion_parts(wait_holders_t holders, stage_t& stage, action_t& act, timing_t& timing,
                          const motion_t& motion, bool skip);

// Performs one list: the parts of one time share one pair of wait nodes
// (the holders' waits of that time); a time of 0 or below (or none) uses
// the holders' base nodes.
void perform_part_list(wait_holders_t holders, const part_list_t& list, stage_t& stage,
                       action_t& act, timing_t& timing, const motion_t& motion, bool skip);

// Which of the grade lists and which of the move lists the act plays.
const part_list_t& graded_list_of(const motion_t& motion, const action_t& act);
const part_list_t& moved_list_of(const motion_t& motion, const action_t& act);

}  // namespace tavrin::battle::act
