#pragma once

// The small rules of the screen's command stage: view-mode cycling, the
// party switch's next member, the aim command's choice among the units
// found around the player, the held-direction pacing, the acceptance of a
// kept direction and the target highlight's schedule. Times are seconds of
// the high-resolution clock; a time counts as passed only when the clock
// is strictly later.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrin::battle::input {

// The battle view mode stored in integer variable 5 as the cycle reads
// it: 2 when the variable array holds fewer than 6 values or the value is
// 0. Stored values outside 1..3 have no successor in the cycle, so they
// read as 2 as well.
std::int32_t read_view_mode(std::size_t variable_count, std::int32_t value);
// One step of the cycle: forward (+1) 1 -> 2 -> 3 -> 1, back (-1)
// 1 -> 3 -> 2 -> 1; `mode` as read_view_mode gives it. A delta of 0 keeps
// the mode.
std::int32_t next_view_mode(std::int32_t mode, std::int32_t delta);

// The entered member after `current` in the ordered `entered` ids,
// wrapping to the first; 0 with fewer than two members.
std::int32_t next_party_member(const std::vector<std::int32_t>& entered, std::int32_t current);

// A unit the aim command found in one direction: its direction and the
// distance of its footprint centre from the player's neighbouring cell in
// that direction.
struct aim_candidate_t {
    std::int32_t direction = -1;
    float distance = 0.0f;
};
// The directions tried for the aim command: the player's direction plus
// one, going round (8 entries, each modulo 8).
std::vector<std::int32_t> aim_order(std::int32_t facing);
// The choice among one relation class's candidates (in the order tried):
// with all eight directions occupied the nearest, the earlier one winning
// ties; with fewer the first; -1 with none.
std::int32_t choose_aim(const std::vector<aim_candidate_t>& candidates);

// The pacing factor: 5.0 while the fast-forward key is held (and
// fast-forward is not blocked), else 1.0.
double pacing_factor(bool fast_forward);
// When a held direction repeats next: now + 0.05 + k x interval.
double next_repeat_time(double now, double repeat_interval, bool fast_forward);

// The state and direction of a direction-input record (state 0 none, 1
// pressed, 2 repeating).
struct direction_input_t {
    std::int32_t state = 0;
    std::int32_t direction = -1;
};
// A kept or current direction as the aim stage takes it: a state other
// than 2 must come strictly after last_step_time + 0.1 s; unless
// `repeat`, a held diagonal command takes only odd directions. -1 when
// refused.
std::int32_t accept_direction(const direction_input_t& record, bool repeat, double now,
                              double last_step_time, bool diagonal_held);
// A key direction of the movement stage: valid (0..7), and odd while the
// diagonal command is held.
bool step_direction_allowed(std::int32_t direction, bool diagonal_held);

// The target highlight's schedule: now + 0.1 s, where a result of exactly
// 0 becomes the smallest positive normal double (0 means "not
// scheduled").
double schedule_highlight(double now);
// The highlight's time once it has been rebuilt: the largest double.
double highlight_built_time();
// Whether the highlight is rebuilt now: a player, and its direction
// differs from the one it was built for or the scheduled time has passed.
bool highlight_due(bool has_player, std::int32_t facing, std::int32_t built_for, double time,
                   double now);

}  // namespace tavrin::battle::input
