/*
 * Stateless helpers that the calls and their usability tests share. The two stream helpers reach
 * the same stored stream of the decision state: a test draws from it directly and so moves it by
 * each draw, while a use draws from a copy and moves the stored one by a single step. The level
 * and free-cell helpers turn a row's numbers and a unit record into what a spawn needs.
 */
#include "battle/rules/logic/action/calls/call_shared.h"

#include <algorithm>
#include <cmath>

#include "base/math/math_helpers.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::uint32_t call_skill_bit = 0x00800000u;
constexpr std::size_t call_planner_stream = 3;

}  // namespace

std::int32_t call_skill_id(const info::skillinf_t& row) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(row.id()) & ~call_skill_bit);
}

Xorshift::xorshift_t<64>& call_test_stream(ai_t& ai) {
    return ai.stream[call_planner_stream];
}

Xorshift::xorshift_t<64> call_stream_copy(ai_t& ai) {
    Xorshift::xorshift_t<64>& stored = call_test_stream(ai);
    // The copy is taken before the step, so the next copy starts one step further on, however many
    // draws this one makes.
    const Xorshift::xorshift_t<64> copy = stored;
    stored.next();
    return copy;
}

std::int32_t summon_level(state_t& system, std::int32_t base, float factor) {
    std::int64_t level = base;
    if (level <= 0) {
        const info::floorinf_t* floor = system.floor_record();
        level += floor != nullptr ? floor->level() : 0;
    }
    const double product = static_cast<double>(level) * static_cast<double>(factor);
    // Mended: a NaN product (an unset multiplier) gives the lowest level.
    if (std::isnan(product)) {
        return 1;
    }
    // Clamping before the cast keeps huge or infinite products within the integer's range. Base -2
    // on a floor of level 10 gives 8; with factor 1.5 that is level 12.
    return static_cast<std::int32_t>(std::clamp(round_half_even(product), 1.0, 99.0));
}

free_cell_t call_free_cell(state_t& system, const info::unitinf_t& record,
                           horizontal_t<std::int32_t> cell, std::int32_t facing) {
    const placement_query_t query{0, record.kind(), record.footprint(), record.id(), &system};
    return find_adjacent_free_cell(cell, facing, query, 0, nullptr, &can_occupy_query);
}

bool call_living_unit(const unit::unit_t& unit) {
    return unit.raw_hp() >= 1.0 && (unit.record == nullptr || (unit.record->u8_at(70) & 0x02) == 0);
}

}  // namespace tavrin::battle::logic
