/*
 * Performing a step leaves the stage and the order's own fields untouched.
 */
#include "battle/act/move.h"

namespace tavrin::battle::act {

move_t::~move_t() = default;

void move_t::perform(stage_t& /*stage*/) {}

}  // namespace tavrin::battle::act
