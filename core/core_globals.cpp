/*
 * Keeps one globals_t, built at its first use, and serves the inputter and draw change counters
 * from it.
 */
#include "core/core_globals.h"

#include "core/draw_node.h"
#include "core/inputter.h"

namespace tavrin::core {

globals_t& globals() {
    static globals_t values;
    return values;
}

void reset_globals_for_testing() {
    // Assigns in place, so references obtained from globals() stay valid.
    globals() = globals_t{};
}

}  // namespace tavrin::core

namespace tavrin::inputter {

std::uint32_t& container_t::change_counter() {
    return core::globals().inputter_changes;
}

void node_t::set_priority(std::int32_t priority) {
    // An unchanged priority leaves the order as it was, so the counter must not move.
    if (priority_ == priority)
        return;
    priority_ = priority;
    ++container_t::change_counter();
}

}  // namespace tavrin::inputter

namespace tavrin::draw::detail {

std::uint32_t& container_t::change_counter() {
    return core::globals().draw_changes;
}

}  // namespace tavrin::draw::detail
