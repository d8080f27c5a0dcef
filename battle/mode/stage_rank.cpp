// The floor's stage rank: the ranks that the turns taken on a floor reach
// (battle configuration cells 51 + 3i for rank i, cell 53 the number of
// ranks), and the script's rank of the floor's stage.

#include <cmath>
#include <limits>
#include <optional>

#include "base/driver/driver.h"
#include "battle/presentation/interface/interface.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floor_records.h"

namespace tavrin::battle {
namespace {

// Compares the turns spent on a floor with configured thresholds, searching from the highest rank
// down, and separately obtains a rank for the stage from a script hook. The evaluation remembers
// the next threshold to reach: 0 asks for a new search, and no_threshold says none is left.
// Awarding a rank resets that memory to 0 and raises the best threshold, below which later
// searches do not go.
constexpr std::int32_t rank_count_cell = 53;
constexpr std::int32_t first_threshold_cell = 51;
constexpr std::int32_t rank_text_key = 184;
constexpr std::uint32_t no_threshold = 0x7FFFFFFFu;

std::int32_t rank_count() {
    return config::get_int(rank_count_cell, 0);
}

// Rank i's threshold (negatives as 0).
std::uint32_t threshold(std::int32_t i) {
    // Ranks 0, 1 and 2 read cells 51, 54 and 57, stepping over the count in cell 53.
    const std::int32_t h = config::get_int(3 * i + first_threshold_cell, 0);
    return h > 0 ? static_cast<std::uint32_t>(h) : 0u;
}

// Tests bits 16 to 23 of the entry word, so 0x00020005 qualifies. Without a floor state the answer
// is false.
bool rest_floor(const system_t& system) {
    return system.floor_state != nullptr &&
           static_cast<std::uint8_t>(static_cast<std::uint32_t>(system.floor_state->entry_word) >>
                                     16) == 2;
}

// A script number as a rank: at least 1; NaN and values beyond the 32-bit
// range give 1.
std::int32_t rank_of(double value) {
    // The cast drops the fraction, so 2.9 gives 2. The range test must precede it, since
    // converting an out-of-range double is undefined.
    if (std::isnan(value) || value < 1.0 ||
        value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0) {
        return 1;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

void system_t::evaluate_stage_rank(bool silent) {
    // 1.
    rank_evaluated_turn = state().turn_ex;
    // 2.
    if (rest_floor(*this)) {
        return;
    }
    // 3.
    const std::int32_t n = rank_count();
    const std::uint32_t t = state().turn_ex - state().turn_tw;
    // 4.
    if (rank_next_threshold == 0) {
        rank_next_threshold = no_threshold;
        // Take thresholds 100, 200, 300, a best of 0 and 250 turns: rank 2 becomes the next goal
        // at 300, then rank 1 is awarded, which resets the goal to 0. The next evaluation finds
        // 300 again and stops at 200.
        for (std::int32_t i = n - 1; i >= 0; --i) {
            const std::uint32_t h = threshold(i);
            if (h <= rank_best_threshold) {
                break;
            }
            if (t < h) {
                rank_next_threshold = h;
                rank_next_index = i;
            } else {
                award_stage_rank(i, silent);
                if (!silent) {
                    break;
                }
            }
        }
    }
    // 5.
    if (rank_next_threshold != 0 && rank_next_threshold <= t &&
        rank_next_threshold != no_threshold) {
        // A goal remembered from an earlier call is awarded here without a search. After an award
        // in step 4 it is 0, so nothing is awarded twice.
        award_stage_rank(rank_next_index, silent);
    }
}

void system_t::award_stage_rank(std::int32_t rank, bool silent) {
    rank_next_threshold = 0;
    rank_best_threshold = threshold(rank);
    if (!silent && interface_view != nullptr) {
        const std::u16string text = bttext::plain_text(rank_text_key + rank, 0);
        const std::uint64_t stamp = globals != nullptr ? globals->kept.act_serial : 0;
        interface_view->container()->push(
            interface_view->log(stamp, Interface::interface_t::text_t(text.c_str())));
    }
    if (interface_view != nullptr) {
        interface_view->container()->push(interface_view->stage_rank(rank, true));
    }
    stage_rank = rank;
    const std::int32_t n = rank_count();
    // With three ranks, rank 2 sets this; with a count of 0 it stays false.
    last_rank_reached = n != 0 && rank + 1 >= n;
}

std::int32_t system_t::script_stage_rank() {
    if (script_rank_cache != 0) {
        return script_rank_cache;
    }
    // Storing 1 first gives the fallback for a missing hook or an empty answer, and stops later
    // calls from asking again. Since rank_of gives at least 1, 0 can mean not asked yet.
    script_rank_cache = 1;
    const info::floorinf_t* record = floor_record();
    battle_hooks_t* const slots = hooks();
    if (slots == nullptr || !slots->script_stage_rank) {
        return script_rank_cache;
    }
    if (const std::optional<double> value =
            slots->script_stage_rank(record != nullptr ? record->stage_id() : 0)) {
        script_rank_cache = rank_of(*value);
    }
    return script_rank_cache;
}

}  // namespace tavrin::battle
