/*
 * Picks a trap record by weight, puts one trap on the floor, and hands a whole batch over to the
 * act's presentation. The batch call copies the act, the battle system and the user's unit out of
 * the action and leaves the token and the log line to present_trap_scatter. Cell indexes are row
 * by row, so trap_cell_of needs the width they were built with.
 */
#include "battle/rules/logic/action/traps_zones/trap_placing.h"

#include <optional>

#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/traps_zones/trap_presentation.h"
#include "battle/state/data/state.h"
#include "gamedata/state/random_helpers.h"

namespace tavrin::battle::logic {

const info::unitinf_t* pick_trap_record(Xorshift::xorshift_t<64>& stream,
                                        const info::unit_candidates_t& list) {
    // The walk's result is dereferenced below, so it needs at least one entry.
    if (list.entries.empty()) {
        return nullptr;
    }
    // With weights 1 and 3 the total is 4; a draw of 0.5 gives d = 2, the first entry leaves 1,
    // and the second is chosen.
    const double d = stream.uniform_real() * list.total;
    const auto chosen =
        data::weighted_walk(list.entries.begin(), list.entries.end(), d,
                            [](const info::unit_candidate_t& entry) { return entry.weight; });
    return chosen->unit;
}

bool place_trap(state_t& system, const info::unitinf_t* record, horizontal_t<std::int32_t> cell,
                bool reveal, const std::shared_ptr<void>& handle, bool presentation) {
    return system.add_floor_object(record, cell, 0, reveal ? 1 : 0, handle, presentation).object !=
           nullptr;
}

void present_trap_batch(action_t& action,
                        const std::function<void(const std::shared_ptr<void>&)>& placement,
                        std::int32_t text_key) {
    trap_presentation_t context;
    context.action = action.act;
    context.system = action.system;
    context.unit = action.user != nullptr ? action.user->unit : nullptr;
    // Key 0 means no log line, which the callee expects as an empty optional.
    present_trap_scatter(context, placement,
                         text_key != 0 ? std::optional<std::int32_t>(text_key) : std::nullopt);
}

horizontal_t<std::int32_t> trap_cell_of(std::int32_t index, std::int32_t width,
                                        std::int32_t height) {
    // The product is taken in 64 bits so that a large floor cannot overflow it. A negative height
    // makes it zero or less, which rejects every index.
    const std::int64_t count = std::int64_t{width} * height;
    if (width <= 0 || index < 0 || index >= count) {
        constexpr auto none = static_cast<std::int32_t>(0x80000000u);
        return {none, none};
    }
    // On a width of 5, index 7 is x = 2, y = 1.
    return {index % width, index / width};
}

}  // namespace tavrin::battle::logic
