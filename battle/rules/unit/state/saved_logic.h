#pragma once

// The saved form of the logic states: positional value-format arrays led by
// the version 1, written under the keys "pc" and "ai" of a unit's saved
// record, and read back by position.
//
// "pc", 11 elements: version, moved, reason, mode_flag, recent_cells (array
// of int, newest first), flag_b, last_cell (uint), skill_stream (state or
// null), mark_id, stamp (uint), standing.
//
// "ai", 49 elements: version, moved, reason, acted, moved_a, entry_target,
// stream[0], stream[1], recent_entries, recent_cells, stream[2],
// extra_stream (or null), flag_d, moved_b, flag_b, last_skill,
// entrance_steps, wait_count, chase_count, wander_count, alerted,
// summon_count, search_count, flag_f, flag_g, standing, step_memory (null or
// [state, int]), word_p, flag_h, word_r, word_s, skill_stream (or null),
// stream[3], turn_a, hiding, word_v, special_cells (null when empty),
// turn_b, mark_id, stamp, remembered_cell, word_t, word_u, set_enabled,
// seen_set (null unless enabled and non-empty, else ascending unsigned),
// step_word, last_back_step, the plans (null when both directions are -1,
// else [a direction, a turn, a cell, b direction, b turn, b cell]),
// rest_turn.
//
// Reading: a first element other than 1 drops the state (the unit makes a
// fresh one on first use); an element that is missing or does not read as
// its type leaves its field at the default. An inline stream without a
// readable state takes unread_stream_state, the state inside step_memory
// the default random state; a null extra_stream or skill_stream leaves none.
// Plan values that are missing take the plan defaults, and a direction
// outside -1..7 reads as -1 (a plan pointing nowhere must not be followed).
//
// After an "ai" record is read its streams are scrambled, so that a
// reloaded game does not repeat the AI's choices: with t = the clock in
// tenths of a second, streams 0 to 3 advance by t mod 13, 19, 23 and 29
// draws and extra_stream by t mod 11.

#include <cstdint>
#include <memory>

namespace tavrin::tdl {
class node_t;
class writer_t;
}  // namespace tavrin::tdl

namespace tavrin::battle::logic {

class log_t;
class pc_t;
class ai_t;

// The next entry of a positional list of saved values as an int: `def` at
// the end (the cursor stays) and for an entry that holds no data or does not
// decode as an int (the cursor still moves on).
std::int32_t next_saved_int(const tdl::node_t*& cursor, const tdl::node_t* end, std::int32_t def);

// A "pc" record read; null when it is to be dropped.
std::unique_ptr<pc_t> read_pc(const tdl::node_t& record);
// An "ai" record read and scrambled with the clock at `clock_seconds`;
// null when it is to be dropped.
std::unique_ptr<ai_t> read_ai(const tdl::node_t& record, double clock_seconds);
// The scramble above.
void scramble_streams(ai_t& ai, double clock_seconds);

struct controllers_t {
    // Always empty: the plain state is not saved.
    std::shared_ptr<log_t> log;
    std::shared_ptr<ai_t> ai;
    std::shared_ptr<pc_t> pc;
};

// The states of a unit from its saved record (an object with "pc" and "ai"
// members; anything else has neither), the "ai" streams scrambled with the
// high-resolution clock (or with `clock_seconds`).
controllers_t restore_controllers(const tdl::node_t& saved);
controllers_t restore_controllers(const tdl::node_t& saved, double clock_seconds);
// The counterpart into a unit's saved record (an open object): "pc" and its
// record when `pc` is not null, then "ai" and its record when `ai` is not.
void write_controllers(tdl::writer_t& writer, const pc_t* pc, const ai_t* ai);

}  // namespace tavrin::battle::logic
