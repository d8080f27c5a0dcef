// The skill seed: fixed for previews and plain uses, drawn for the random
// one-cell spreads.

#include "battle/rules/outcome/skill_seed.h"

#include <limits>
#include <memory>

#include "battle/rules/outcome/outcome.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"

namespace tavrin::battle::logic {

void skill_seed_t::reset(std::int32_t spread_id) {
    id = spread_id;
    seed = spread_id == 0 ? 0 : fixed_seed;
}

std::uint64_t draw_skill_seed(Xorshift::xorshift_t<64>& stream) {
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t r = stream.step();
    while (r == top) {
        r = stream.step();
    }
    return r + 1;
}

void skill_seed_t::assign(std::int32_t spread_id, unit::unit_t& unit) {
    if (spread_id != outcome_id::seeded_any && spread_id != outcome_id::seeded_target) {
        reset(spread_id);
        return;
    }
    id = spread_id;
    // A new skill stream starts from the unit's own state four steps on;
    // the unit's own stream is never stepped.
    const auto new_stream = [&unit] {
        auto stream = std::make_shared<stream_t>(unit.seeds.state());
        stream->discard(4);
        return stream;
    };
    log_t* state = log_of(unit);
    if (state == nullptr) {
        // No logic state to keep a stream in: a stream made for this draw
        // alone, as the first draw of a new one would be.
        seed = draw_skill_seed(*new_stream());
        return;
    }
    if (state->skill_stream == nullptr) {
        state->skill_stream = new_stream();
    }
    seed = draw_skill_seed(*state->skill_stream);
}

}  // namespace tavrin::battle::logic
