/*
 * Implements the upkeep of a unit's logic state: recent-value lists, per-step flags, starting
 * random streams and the target of a reaction. A chosen target leaves through take, or ages
 * through settle, which lowers ready on one call and drops the target on the next.
 */
#include "battle/rules/unit/state/logic_state.h"

#include <algorithm>

#include "battle/rules/unit/state/pick_memory.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"

namespace tavrin::battle::logic {

void push_recent(cell_list_t& list, std::int32_t value, std::size_t limit) {
    if (list.empty()) {
        list.push_back(value);
        return;
    }
    if (value == list.front() || value == -1) {
        return;
    }
    // Dropping the -1 may empty the list; the search and the push below still work then.
    if (list.front() == -1) {
        list.pop_front();
    }
    // Removing the old copy before the cut means a repeated value costs no other entry: with limit
    // 3, pushing 7 onto 5 6 7 gives 7 5 6, and then 8 gives 8 7 5.
    const auto found = std::find(list.begin(), list.end(), value);
    if (found != list.end()) {
        list.erase(found);
    }
    list.push_front(value);
    if (list.size() > limit) {
        list.resize(limit);
    }
}

log_t::~log_t() = default;

bs_step_t::data_t::~data_t() = default;

bs_step_t::~bs_step_t() = default;

std::shared_ptr<unit::unit_t> bs_step_t::take() {
    if (data == nullptr) {
        return nullptr;
    }
    // Locked before the reset below; null when the unit is already gone.
    std::shared_ptr<unit::unit_t> taken = data->target.lock();
    data->ready = false;
    data->target.reset();
    return taken;
}

void bs_step_t::settle() {
    if (data == nullptr) {
        return;
    }
    if (data->ready) {
        data->ready = false;
        return;
    }
    data->target.reset();
}

void log_t::reset() {
    moved = false;
}

pc_t::pc_t() {
    restoring = false;
}

ai_t::ai_t() = default;

ai_t::ai_t(const unit::unit_t& unit) {
    for (std::size_t k = 0; k < stream.size(); ++k) {
        stream[k] = unit.seeds;
        // Stream 0 keeps the unit's own position and stream 3 starts three draws ahead, so the
        // four do not begin on the same draw.
        stream[k].discard(k);
    }
    if ((unit.side.ally & unit::side_t::ally_valet) != 0 && unit.battle_state != nullptr &&
        unit.battle_state->game() != nullptr) {
        const data::dungeon2_state_t& steps = unit.battle_state->game()->dungeon2();
        // Unsigned, as the counters wrap.
        turn_a = static_cast<std::int32_t>(static_cast<std::uint32_t>(steps.step_counter_a) - 1u);
        turn_b = static_cast<std::int32_t>(static_cast<std::uint32_t>(steps.step_counter_b) - 1u);
    }
    restoring = false;
}

ai_t::~ai_t() = default;

void ai_t::reset() {
    log_t::reset();
    flag_g = false;
    acted = false;
    moved_a = false;
    moved_b = false;
    flag_d = false;
}

}  // namespace tavrin::battle::logic
