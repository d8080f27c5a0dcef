/*
 * Brings the spoofer valets to one shared state. A first pass gathers the largest value of each
 * quality over the spoofers held, missing relatives of a lone spoofer are then added, and a second
 * pass writes the gathered values to old and new members alike. The gathering comes before the
 * adding, so a member made here receives the values but contributes none.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "gamedata/party/valets.h"
#include "gamedata/party/youriki.h"
#include "gamedata/state/saved_state.h"

namespace tavrin::data {
namespace {

// The largest values over a spoofer family, each taken separately.
struct family_best_t {
    // These starting values also act as floors for the family.
    level_exp_t level{1, 1, 0};
    std::int32_t best_exp = 0;
    std::array<std::int32_t, 4> youkon{};  // kinds 1 to 3
    std::int32_t youriki = 0;
    std::int32_t youriki_rank = 0;

    void take(const valet_record_t& valet) {
        level.level = std::max(level.level, valet.level.level);
        level.best_level = std::max(level.best_level, valet.level.best_level);
        level.experience = std::max(level.experience, valet.level.experience);
        best_exp = std::max(best_exp, valet_best_exp(valet.unit_id));
        for (std::size_t kind = 1; kind <= 3; ++kind) {
            youkon[kind] = std::max(youkon[kind], valet.youkon[kind]);
        }
        youriki = std::max(youriki, valet_youriki(valet.unit_id));
        youriki_rank = std::max(youriki_rank, valet_youriki_rank(valet.unit_id));
    }
};

}  // namespace

void normalize_valets() {
    std::vector<std::int32_t> family = spoofer_valets();
    family_best_t best;
    for (const std::int32_t id : family) {
        best.take(*peek_valet(id));
    }
    if (family.size() == 1) {
        // A lone spoofer brings the family's valets b and b + 3.
        const std::int32_t base = family.front() / 10 * 10;
        // Integer division has dropped the last digit: a lone 123 gives base 120, so 120 is added
        // and 123 is already there.
        for (const std::int32_t id : {base, base + 3}) {
            if (std::find(family.begin(), family.end(), id) == family.end()) {
                // Asking for the largest level keeps the new valet from being lowered below its
                // unit's base level.
                get_or_add_valet(id, std::numeric_limits<std::int32_t>::max());
                family.push_back(id);
            }
        }
    }
    saved_state_t& state = saved_state();
    for (const std::int32_t id : family) {
        valet_record_t* valet = find_valet(id);
        // An id without a unit record got no valet above.
        if (valet == nullptr) {
            continue;
        }
        valet->level.assign(best.level);
        state.bexp.get_for_change()[id] = best.best_exp;
        for (std::size_t kind = 1; kind <= 3; ++kind) {
            const std::int32_t room = valet_youkon_limit(*valet, static_cast<std::int32_t>(kind));
            // A best of 50 with room for 30 becomes 30.
            valet->youkon[kind] = best.youkon[kind] <= room ? std::max(best.youkon[kind], 0) : room;
        }
        set_valet_youriki_value(id, valet_youriki(id), best.youriki);
        set_valet_youriki_rank(id, best.youriki_rank);
    }
    valets_for_change();
    state.bexp.get_for_change();
}

}  // namespace tavrin::data
