/*
 * Decides the small questions of the command stage from the arguments alone: the caller passes in
 * the time, the held state and the stored values, and nothing is kept between calls. Directions
 * are 0..7, with -1 for none, and the diagonal rule lets the odd ones through. The view-mode
 * reader feeds the cycle step, and the order of directions decides which aim candidate comes
 * first.
 */
#include "battle/screen/input/command_rules.h"

#include <algorithm>
#include <limits>

namespace tavrin::battle::input {

std::int32_t read_view_mode(std::size_t variable_count, std::int32_t value) {
    if (variable_count < 6 || value < 1 || value > 3) {
        // A stored value outside 1..3 has no successor: read as 2, like 0.
        return 2;
    }
    return value;
}

std::int32_t next_view_mode(std::int32_t mode, std::int32_t delta) {
    if (delta == 0) {
        return mode;
    }
    const std::int32_t m = mode < 1 || mode > 3 ? 2 : mode;
    if (delta > 0) {
        return m == 3 ? 1 : m + 1;
    }
    return m == 1 ? 3 : m - 1;
}

std::int32_t next_party_member(const std::vector<std::int32_t>& entered, std::int32_t current) {
    if (entered.size() < 2) {
        return 0;
    }
    // The ids must be ascending, but `current` need not be among them: with {1, 4, 7}, 4 and 5
    // both give 7, and 7 wraps to 1.
    const auto it = std::upper_bound(entered.begin(), entered.end(), current);
    return it == entered.end() ? entered.front() : *it;
}

std::vector<std::int32_t> aim_order(std::int32_t facing) {
    std::vector<std::int32_t> order;
    order.reserve(8);
    // The facing itself comes last: 6 gives 7, 0, 1, 2, 3, 4, 5, 6. A negative facing counts as 0.
    const std::int32_t start = facing < 0 ? 0 : facing;
    for (std::int32_t i = 1; i <= 8; ++i) {
        order.push_back((start + i) % 8);
    }
    return order;
}

std::int32_t choose_aim(const std::vector<aim_candidate_t>& candidates) {
    if (candidates.empty()) {
        return -1;
    }
    if (candidates.size() < 8) {
        return candidates.front().direction;
    }
    const aim_candidate_t* best = &candidates.front();
    for (const aim_candidate_t& c : candidates) {
        if (c.distance < best->distance) {
            best = &c;
        }
    }
    return best->direction;
}

double pacing_factor(bool fast_forward) {
    return fast_forward ? 5.0 : 1.0;
}

double next_repeat_time(double now, double repeat_interval, bool fast_forward) {
    return now + 0.05 + pacing_factor(fast_forward) * repeat_interval;
}

bool step_direction_allowed(std::int32_t direction, bool diagonal_held) {
    if (direction < 0 || direction > 7) {
        return false;
    }
    return !diagonal_held || (direction & 1) != 0;
}

std::int32_t accept_direction(const direction_input_t& record, bool repeat, double now,
                              double last_step_time, bool diagonal_held) {
    if (record.state == 0 || record.direction < 0 || record.direction > 7) {
        return -1;
    }
    if (record.state != 2 && !(now > last_step_time + 0.1)) {
        return -1;
    }
    if (!repeat && diagonal_held && (record.direction & 1) == 0) {
        return -1;
    }
    return record.direction;
}

double schedule_highlight(double now) {
    const double at = now + 0.1;
    return at == 0.0 ? std::numeric_limits<double>::min() : at;
}

double highlight_built_time() {
    // No clock reading is later than this, so after a rebuild only a change of facing makes the
    // highlight due.
    return std::numeric_limits<double>::max();
}

bool highlight_due(bool has_player, std::int32_t facing, std::int32_t built_for, double time,
                   double now) {
    return has_player && (facing != built_for || now > time);
}

}  // namespace tavrin::battle::input
