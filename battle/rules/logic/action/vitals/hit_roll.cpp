/*
 * Decides whether an effect lands on a target, by a draw where the rate leaves it open, and
 * remembers the code per unit in the test's memo.
 */
#include "battle/rules/logic/action/vitals/hit_roll.h"

#include <cmath>

#include "battle/rules/logic/action/action.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"

namespace tavrin::battle::logic {

std::int32_t roll_hit(state_t* system, double rate, std::int32_t selector) {
    if (std::isnan(rate)) {
        return 0;
    }
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    data::dungeon_state_t* dungeon = game != nullptr ? &game->dungeon_for_change() : nullptr;
    if (rate >= 1.0) {
        return 0;
    }
    if (rate <= 0.0 || dungeon == nullptr) {
        return 1;
    }
    data::dungeon_stream_t stream =
        selector == 0 ? data::hit_sel0_stream(*dungeon) : data::hit_other_stream(*dungeon);
    // The comparison is strict: at a rate of 0.3 a draw of 0.29 lands and one of 0.3 does not.
    return rate > stream.uniform_real() ? 0 : 1;
}

std::int32_t cached_hit_roll(has_is_hit_t& test, const tavrin::battle::unit::unit_t* unit,
                             state_t* system, double rate, std::int32_t selector) {
    // The unit pointer alone is the key, so asking again with another rate or selector still gives
    // the first code.
    const auto found = test.hit_memo.find(unit);
    if (found != test.hit_memo.end()) {
        return found->second;
    }
    const std::int32_t code = roll_hit(system, rate, selector);
    test.hit_memo[unit] = code;
    return code;
}

}  // namespace tavrin::battle::logic
