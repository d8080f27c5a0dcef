// The act's small callbacks (declared in act_callbacks.h).

#include "battle/logic/action/execute/act_callbacks.h"

#include "battle/act/action.h"
#include "battle/system.h"
#include "battle/unit/lower.h"
#include "battle/unit/unit.h"

namespace tavrin::battle::logic {

bool is_trap_object(const unit::lower_t&) {
    return false;
}

bool is_kind1014_object(const unit::lower_t&) {
    return false;
}

// The returned function is never empty, so a walk can call it without a check; it ignores its
// object and answers false, which lets the walk go on.
std::function<bool(unit::lower_t&)> make_walk_step_test(horizontal_t<std::int32_t>) {
    return [](unit::lower_t&) { return false; };
}

bool is_sanctuary_trap(const unit::lower_t&) {
    return false;
}

std::function<bool(unit::lower_t&)> make_trap_reveal(act::action_t&) {
    return [](unit::lower_t&) { return false; };
}

void reveal_traps_in(system_t&, act::action_t&, const h_rect_t<std::int32_t>&) {}

// The lambda holds a reference to `ids`, not a copy: the set must outlive the returned function,
// and ids added or removed later change its answers. An empty set answers false for every id.
std::function<bool(gameid::ITEM_ID)> make_id_in_set(const std::set<gameid::ITEM_ID>& ids) {
    return [&ids](gameid::ITEM_ID id) { return ids.count(id) != 0; };
}

std::uint32_t ignited_trap_count(const system_t&) {
    return 0;
}

std::uint32_t trap_count(const system_t&) {
    return 0;
}

std::uint32_t friendly_unit_count(const unit::unit_t&) {
    return 0;
}

std::uint32_t player_distance(const unit::unit_t&) {
    return 0;
}

std::uint32_t formula_variable(const unit::unit_t&, const char*) {
    return 0;
}

// Returns a callable that does nothing rather than an empty std::function, which would throw
// std::bad_function_call when invoked.
std::function<void(const std::vector<act::subject_t>&)> make_subjects_handler(unit::unit_t&, bool,
                                                                              bool, std::int32_t) {
    return [](const std::vector<act::subject_t>&) {};
}

}  // namespace tavrin::battle::logic
