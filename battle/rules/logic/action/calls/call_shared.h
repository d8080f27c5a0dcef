#pragma once

// What the calls share beyond their base: the line they log, the skill id
// their parameter records are found by, the draws of the user's decision
// state, the summon level and the free-cell search for a record.
//
// User-interface thread only.

#include <cstdint>

#include "base/math/horizontal.h"
#include "base/math/random.h"
#include "battle/rules/shared/free_cells.h"

namespace tavrin::info {
struct skillinf_t;
struct unitinf_t;
}  // namespace tavrin::info

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

class ai_t;

// Group 2 key 94: the line of a call that brought units.
inline constexpr std::int32_t call_text_key = 94;

// The row's skill id with bit 23 cleared (the parameter record's id).
std::int32_t call_skill_id(const info::skillinf_t& row);

// The decision state's planner stream (the fourth): its value now, for the
// draws of one use, with the stored stream advanced by one step.
Xorshift::xorshift_t<64> call_stream_copy(ai_t& ai);
// The stream the decision tests draw from themselves.
Xorshift::xorshift_t<64>& call_test_stream(ai_t& ai);

// base (when <= 0 added to the floor's level) times `factor`, rounded half
// to even and held to 1..99; a NaN product gives 1.
std::int32_t summon_level(state_t& system, std::int32_t base, float factor);

// find_adjacent_free_cell from `cell` with `facing` for the record's id,
// size and kind, from spiral position 0, without a target.
free_cell_t call_free_cell(state_t& system, const info::unitinf_t& record,
                           horizontal_t<std::int32_t> cell, std::int32_t facing);

// Whether the unit is alive (raw HP at least 1) and not object-like (record
// byte 70 bit 1 clear).
bool call_living_unit(const unit::unit_t& unit);

}  // namespace tavrin::battle::logic
