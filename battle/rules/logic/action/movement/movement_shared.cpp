/*
 * Helpers shared by the moving actions: the refusal line for a user that may not move, a snapshot
 * of the party chain, and the cell arithmetic for footprints and distances.
 */
#include "battle/rules/logic/action/movement/movement_shared.h"

#include <algorithm>
#include <string>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/chain_walk.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t movement_refusal_key = 228;

}  // namespace

void add_stranded_refusal(act::action_t& act, const unit::unit_t& user,
                          const info::skillinf_t& row) {
    bttext::message_t message(bttext::plain_text(movement_refusal_key, 0));
    replace_unit_tag(message, user);
    message.set_skill(row.i32_at(0));
    std::u16string text = message.str();
    if (!text.empty()) {
        act.add_show_log3_moved(act::log_text_t(text));
    }
}

std::vector<std::shared_ptr<unit::unit_t>> chain_units(state_t& system) {
    std::vector<std::shared_ptr<unit::unit_t>> units;
    chain_walk::walk(system, false, [&units](unit::unit_t& member) {
        // A member without a shared handle is left out, so the returned list holds no null entries
        // and keeps its units alive while the caller works on them.
        if (std::shared_ptr<unit::unit_t> handle = member.shared_unit()) {
            units.push_back(std::move(handle));
        }
        return false;
    });
    return units;
}

void move_origin(unit::unit_t& unit, horizontal_t<std::int32_t> cell) {
    unit.footprint = {cell.x, cell.y, cell.x + unit.size, cell.y + unit.size};
}

std::int64_t chebyshev_span(horizontal_t<std::int32_t> a, horizontal_t<std::int32_t> b) {
    // Both operands are widened before the subtraction. With a.x at INT_MIN and b.x at 5 the
    // difference is -2147483653, which would overflow 32 bits.
    const std::int64_t dx = std::int64_t{a.x} - std::int64_t{b.x};
    const std::int64_t dy = std::int64_t{a.y} - std::int64_t{b.y};
    return std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
}

}  // namespace tavrin::battle::logic
