/*
 * Works out where the party's companions should stand around the player and reports it without
 * leaving them moved. The candidate cells come from a skill preview, or there are none and the
 * saved places are used. The units' live footprints serve as the occupancy map during planning:
 * companions are parked off the floor, and each placement writes a footprint that the next
 * free-cell test sees. At the end the results are copied into `places` and footprints and facings
 * are restored, so an exit added after the parking step must still pass through that restore. An
 * entry's `pending` flag says that it has no cell yet.
 */
#include "battle/rules/logic/action/relocate/formation.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numbers>

#include "battle/rules/outcome/outcome.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/spiral.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/state/dungeon_record.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

using cell_t = horizontal_t<std::int32_t>;

constexpr std::int32_t formation_repos_kind = 55;
constexpr std::int32_t formation_spread = 0x220000f0;
constexpr std::int32_t formation_spiral_last = 99;
constexpr std::int32_t formation_ring_last = 7;
// Stands for a position outside the floor. Read back as a saved place it exceeds the floor's cell
// count and is rejected, so such a companion goes to the player's surroundings instead.
constexpr std::uint32_t formation_no_cell = 0xFFFFFFFFu;

// facing, x and y keep the position found at the start and are not touched by planning; the
// planned position lives in the unit itself. A hugged entry is never parked, so its pending flag
// stays false and it keeps its cell.
struct valet_entry_t {
    unit::unit_t* unit = nullptr;
    std::int32_t facing = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool pending = false;
    bool hugged = false;
};

// The working state of one plan: the battle, the floor and the entries.
struct formation_plan_t {
    state_t& system;
    const stratum::implement_t* floor = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // Walkable and covered by no unit of the unit map (down units too).
    bool free(cell_t c) const {
        if (!footprint_open(floor, {c.x, c.y, c.x + 1, c.y + 1})) {
            return false;
        }
        for (const auto& [serial, other] : system.units) {
            // Footprints are half open: one from x0 = 3 to x1 = 4 covers column 3 and leaves
            // column 4 free. Parked companions lie outside the floor and block nothing.
            if (other != nullptr && other->footprint.x0 <= c.x && c.x < other->footprint.x1 &&
                other->footprint.y0 <= c.y && c.y < other->footprint.y1) {
                return false;
            }
        }
        return true;
    }
    // Rows are laid end to end: on a floor 40 wide, cell (5, 2) becomes 2 x 40 + 5 = 85, and
    // saved_cell turns 85 back into (5, 2) by remainder and quotient.
    std::uint32_t cell_index(cell_t c) const {
        if (c.x < 0 || c.y < 0 || c.x >= width || c.y >= height) {
            return formation_no_cell;
        }
        return static_cast<std::uint32_t>(c.y) * static_cast<std::uint32_t>(width) +
               static_cast<std::uint32_t>(c.x);
    }
};

// Writes into the live unit, so the cell counts as taken for each later call of free. The caller
// checks the cell beforehand.
void formation_place(valet_entry_t& entry, cell_t c, std::int32_t facing) {
    unit::unit_t& u = *entry.unit;
    u.footprint = {c.x, c.y, c.x + u.size, c.y + u.size};
    u.dir = facing;
    entry.pending = false;
}

// Off every cell: the origin at INT_MIN blocks no cell of the floor.
void formation_park(valet_entry_t& entry) {
    unit::unit_t& u = *entry.unit;
    // Adding a size to INT_MIN stays in range, whereas parking at the upper end would overflow.
    u.footprint = {INT_MIN, INT_MIN, INT_MIN + u.size, INT_MIN + u.size};
    entry.pending = true;
}

// Chebyshev distance in 64 bits: parked companions stand at INT_MIN.
std::int64_t formation_chebyshev(cell_t a, cell_t b) {
    // The cast widens before the subtraction: 5 minus INT_MIN is 2147483653, which does not fit in
    // 32 bits.
    const std::int64_t dx = std::llabs(static_cast<std::int64_t>(a.x) - b.x);
    const std::int64_t dy = std::llabs(static_cast<std::int64_t>(a.y) - b.y);
    return std::max(dx, dy);
}

std::int64_t formation_manhattan(cell_t a, cell_t b) {
    return std::llabs(static_cast<std::int64_t>(a.x) - b.x) +
           std::llabs(static_cast<std::int64_t>(a.y) - b.y);
}

cell_t formation_origin(const valet_entry_t& entry) {
    return {entry.unit->footprint.x0, entry.unit->footprint.y0};
}

// Takes the first free cell in spiral order from index 1 to 99; index 0 is not tried. On failure
// the entry stays pending, and the callers here look at that flag instead of the result.
bool formation_spiral(const formation_plan_t& plan, valet_entry_t& entry, cell_t centre,
                      std::int32_t facing) {
    for (std::int32_t i = 1; i <= formation_spiral_last; ++i) {
        const cell_t c = spiral_cell(centre, i, facing);
        if (plan.free(c)) {
            formation_place(entry, c, facing);
            return true;
        }
    }
    return false;
}

// The companion order of the battle: {rank, flag} by the formation table.
formation_entry_t formation_rank(const state_t& system, const unit::unit_t& unit) {
    if ((unit.side.ally & unit::side_t::ally_player) != 0) {
        return {-1, false};
    }
    if (unit.side.ally != 0) {
        const auto found = system.formation.find(static_cast<std::int32_t>(unit.serial));
        if (found != system.formation.end()) {
            return found->second;
        }
    }
    // Units missing from the table, and those outside the party, rank last among the unflagged.
    // The sort compares the flag first, so {INT_MAX, false} still comes ahead of {2, true}.
    return {INT_MAX, false};
}

// The quarter turn puts angle 0 towards smaller y: from (5, 5) the cell (5, 4) gives -pi/2 + pi/2
// = 0 and (6, 5) gives pi/2. Results can exceed pi, so compare them only after formation_wrap.
float formation_angle(cell_t origin, cell_t c) {
    return static_cast<float>(std::atan2(static_cast<double>(c.y) - origin.y,
                                         static_cast<double>(c.x) - origin.x)) +
           std::numbers::pi_v<float> / 2.0f;
}

// Into [-pi, pi].
float formation_wrap(float a) {
    const float pi = std::numbers::pi_v<float>;
    // Both ends of the range are left as they are. A NaN fails both loop tests and is returned
    // unchanged instead of looping.
    while (a > pi) {
        a -= 2.0f * pi;
    }
    while (a < -pi) {
        a += 2.0f * pi;
    }
    return a;
}

// The line's bias b(k) = (floor((k + 1) / 2) x 0.25 x sqrt(4.1))^2, made
// once per run.
const std::array<double, 8>& formation_bias() {
    // The halving is an integer division, so the steps are 0, 1, 1, 2, 2, 3, 3, 4 and the values
    // 0, 0.25625 twice, 1.025 twice, 2.30625 twice and 4.1. Equal pairs match the left and right
    // turns in formation_line.
    static const std::array<double, 8> bias = [] {
        std::array<double, 8> b{};
        for (std::size_t k = 0; k < b.size(); ++k) {
            const double v = static_cast<double>((k + 1) / 2) * 0.25 * std::sqrt(4.1);
            b[k] = v * v;
        }
        return b;
    }();
    return bias;
}

// Adding 8 after the first remainder handles negative sums: 0 and -6 give -6, then 2. The result
// lies in 0..7.
std::int32_t formation_turn(std::int32_t f, std::int32_t n) {
    return ((f + n) % 8 + 8) % 8;
}

// Everyone who is not hugged is parked before the first placement, so companions do not block one
// another with their old cells. The passes run over the whole party one at a time: exact saved
// cells are settled before anybody spreads out, which keeps a displaced companion from taking a
// cell that another could have returned to.
void formation_return_mode(formation_plan_t& plan, std::vector<valet_entry_t>& entries, cell_t p,
                           std::int32_t f,
                           const std::map<std::int32_t, data::pair_value_t>& saved) {
    for (valet_entry_t& e : entries) {
        if (!e.hugged) {
            formation_park(e);
        }
    }
    // Places are stored per unit record and not per serial. Two companions of the same record
    // therefore share one saved place: the first takes the cell and the second is put around it in
    // pass 2.
    const auto saved_of = [&saved](const valet_entry_t& e) -> const data::pair_value_t* {
        const info::unitinf_t* origin = e.unit->origin_record;
        if (origin == nullptr) {
            return nullptr;
        }
        const auto found = saved.find(origin->id());
        return found != saved.end() ? &found->second : nullptr;
    };
    const auto saved_cell = [&plan](const data::pair_value_t& place, cell_t& out) {
        // The product is formed in 64 bits. On a 40 by 30 floor index 1199 is the last one
        // accepted. The width test also protects the remainder and the division below from a zero
        // divisor.
        const std::uint64_t cells = static_cast<std::uint64_t>(plan.width) * plan.height;
        if (plan.width <= 0 || place.first >= cells) {
            return false;
        }
        out = {static_cast<std::int32_t>(place.first % static_cast<std::uint32_t>(plan.width)),
               static_cast<std::int32_t>(place.first / static_cast<std::uint32_t>(plan.width))};
        return true;
    };
    // Pass 1: the saved cell itself.
    for (valet_entry_t& e : entries) {
        const data::pair_value_t* place = e.pending ? saved_of(e) : nullptr;
        cell_t c{};
        if (place != nullptr && saved_cell(*place, c) && plan.free(c)) {
            formation_place(e, c, place->second);
        }
    }
    // Pass 2: around the saved cell, with the saved facing.
    for (valet_entry_t& e : entries) {
        const data::pair_value_t* place = e.pending ? saved_of(e) : nullptr;
        cell_t c{};
        if (place != nullptr && saved_cell(*place, c)) {
            formation_spiral(plan, e, c, place->second);
        }
    }
    // Pass 3: around the player, with the player's facing.
    for (valet_entry_t& e : entries) {
        if (e.pending) {
            formation_spiral(plan, e, p, f);
        }
    }
}

// Builds a chain: each companion is set beside `ref`, the last link, which then moves on to it.
// The turns try the facing first, then one, two and three steps to either side, and the opposite
// direction last, in step with the bias table.
void formation_line(formation_plan_t& plan, std::vector<valet_entry_t>& entries, cell_t p,
                    std::int32_t f, cell_t step) {
    static constexpr std::array<std::int32_t, 8> turns{0, 7, 1, 6, 2, 5, 3, 4};
    // The length of the step is 1 for a straight facing and about 1.414 for a diagonal one.
    // Dividing by it expresses the distance from the line in cells in both cases.
    const double norm =
        std::sqrt(static_cast<double>(step.x) * step.x + static_cast<double>(step.y) * step.y);
    cell_t ref = p;
    for (valet_entry_t& e : entries) {
        bool kept = false;
        if (e.pending) {
            cell_t best{};
            double best_score = 0.0;
            for (std::size_t k = 0; k < turns.size(); ++k) {
                const cell_t d = stratum::direction_offset(formation_turn(f, turns[k]));
                const cell_t c{ref.x + d.x, ref.y + d.y};
                if (!plan.free(c)) {
                    continue;
                }
                // The score is the distance from the line through the player along `step`, plus
                // the turn's bias. With the player at (5, 5) and step (0, -1), the cell (5, 4)
                // lies on the line and has distance 0, while (6, 4) has distance 1. The bias makes
                // a straight continuation win over a bend that is equally close to the line.
                const double score = std::abs(static_cast<double>(c.y - p.y) * step.x -
                                              static_cast<double>(c.x - p.x) * step.y) /
                                         norm +
                                     formation_bias()[k];
                // The comparison is strict, so on equal scores the earlier turn wins and the same
                // input gives the same line.
                if (!kept || score < best_score) {
                    best = c;
                    best_score = score;
                    kept = true;
                }
            }
            if (kept) {
                formation_place(e, best, f);
                ref = best;
            }
        }
        // A hugged companion that already stands next to the chain becomes its next link. One left
        // pending is parked at INT_MIN, far beyond distance 1, and so cannot pull the chain away.
        if (!kept && formation_chebyshev(formation_origin(e), ref) <= 1) {
            ref = formation_origin(e);
        }
    }
}

// Searches outwards in square rings and stops at the first ring with a free cell, so nearness to
// `centre` counts before nearness to `scorer`. The latter only chooses within that ring. False
// leaves the entry pending.
bool formation_ring(const formation_plan_t& plan, valet_entry_t& e, cell_t centre, cell_t scorer,
                    std::int32_t f) {
    for (std::int32_t r = 1; r <= formation_ring_last; ++r) {
        bool kept = false;
        cell_t best{};
        std::int64_t best_distance = 0;
        for (std::int64_t y = static_cast<std::int64_t>(centre.y) - r; y <= centre.y + r; ++y) {
            for (std::int64_t x = static_cast<std::int64_t>(centre.x) - r; x <= centre.x + r; ++x) {
                if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX) {
                    continue;
                }
                const cell_t c{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
                // Keeps only the rim of the square: for r = 2 that is 16 of the 25 cells scanned,
                // the inner ones having been tried with smaller rings.
                if (formation_chebyshev(c, centre) != r || !plan.free(c)) {
                    continue;
                }
                const std::int64_t distance = formation_manhattan(c, scorer);
                // On equal distances the cell scanned first stays, which is the one with the
                // smaller y and then the smaller x.
                if (!kept || distance < best_distance) {
                    best = c;
                    best_distance = distance;
                    kept = true;
                }
            }
        }
        if (kept) {
            formation_place(e, best, f);
            return true;
        }
    }
    return false;
}

// Entry i is paired with cell i throughout, so `cells` must be at least as long as `entries`; the
// caller cuts both to the same length. The stable sort puts cells behind the player first and
// keeps the caller's order among equal keys, so that earlier sort decides the ties.
void formation_fan(formation_plan_t& plan, std::vector<valet_entry_t>& entries,
                   std::vector<offset_t>& cells, cell_t p, std::int32_t f) {
    std::stable_sort(cells.begin(), cells.end(), [p, f](const offset_t& a, const offset_t& b) {
        return rear_key(p, f, {a.x, a.y}) < rear_key(p, f, {b.x, b.y});
    });
    // Pairing.
    std::vector<std::size_t> leftovers;
    // A cell may have been taken since the preview, for example by a hugged companion that kept
    // its place. Those entries wait until all direct pairings are done, so that they do not take a
    // cell meant for a later entry.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].pending) {
            continue;
        }
        const cell_t c{cells[i].x, cells[i].y};
        if (plan.free(c)) {
            formation_place(entries[i], c, f);
        } else {
            leftovers.push_back(i);
        }
    }
    // Leftovers: around their candidate, alternating sides.
    static constexpr std::array<std::int32_t, 8> turns{0, 6, 2, 5, 3, 7, 1, 4};
    // The sign mirrors the turns: with s = -1, turn 6 becomes -6, which wraps to 2, and turn 2
    // becomes 6. It flips only after a successful placement, so successive leftovers start on
    // opposite sides.
    std::int32_t s = 1;
    for (const std::size_t i : leftovers) {
        if (!entries[i].pending) {
            continue;
        }
        bool kept = false;
        cell_t best{};
        std::int64_t best_distance = 0;
        for (const std::int32_t v : turns) {
            const cell_t d = stratum::direction_offset(formation_turn(f, s * v));
            const cell_t c{cells[i].x + d.x, cells[i].y + d.y};
            if (!plan.free(c)) {
                continue;
            }
            const std::int64_t distance = formation_chebyshev(c, p);
            // Among the neighbours the one closest to the player wins, and on a tie the one that
            // comes earlier in `turns`.
            if (!kept || distance < best_distance) {
                best = c;
                best_distance = distance;
                kept = true;
            }
        }
        if (kept) {
            formation_place(entries[i], best, f);
            s = -s;
        }
    }
    // Chain.
    cell_t prev = p;
    // Runs over all entries, placed ones too, because each of them supplies the centre for the
    // next search.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const cell_t candidate{cells[i].x, cells[i].y};
        if (entries[i].pending) {
            // The first search that succeeds places the entry and skips the rest: around the
            // previous companion, then around its own candidate, both favouring cells near the
            // player, and at last around the player, favouring cells near the candidate.
            formation_ring(plan, entries[i], prev, p, f) ||
                formation_ring(plan, entries[i], candidate, p, f) ||
                formation_ring(plan, entries[i], p, candidate, f);
        }
        // An entry that is still pending is parked off the floor, so its candidate stands in for
        // it as the next centre.
        prev = entries[i].pending ? candidate : formation_origin(entries[i]);
    }
}

}  // namespace

// Sorts by ring around `origin`, then by how far a cell's direction strays from `phi`, then by
// side. `phi` must include the same quarter turn as formation_angle, otherwise the differences are
// off by 90 degrees.
void nearest_facing_order(std::vector<offset_t>& cells, horizontal_t<std::int32_t> origin,
                          float phi) {
    const float step = std::numbers::pi_v<float> / 12.0f;
    // Mended: the sort is stable, so equal keys (and a NaN angle from a
    // facing outside 0..7) keep their order instead of making the
    // comparison inconsistent.
    std::stable_sort(cells.begin(), cells.end(), [&](const offset_t& a, const offset_t& b) {
        const cell_t ca{a.x, a.y};
        const cell_t cb{b.x, b.y};
        const std::int64_t da = formation_chebyshev(ca, origin);
        const std::int64_t db = formation_chebyshev(cb, origin);
        if (da != db) {
            return da < db;
        }
        const float ta = formation_angle(origin, ca);
        const float tb = formation_angle(origin, cb);
        // The deviation is counted in steps of 15 degrees without regard to side: 20 degrees
        // rounds to 1 and 25 degrees to 2. Small differences in angle thus fall into the same
        // class.
        const float ka = std::round(std::abs(formation_wrap(ta - phi)) / step);
        const float kb = std::round(std::abs(formation_wrap(tb - phi)) / step);
        if (ka != kb) {
            return ka < kb;
        }
        // Decides between cells in the same class by the sign of their angle difference. With phi
        // at 0, a cell at -45 degrees comes before one at +45.
        return formation_wrap(ta - tb) < 0.0f;
    });
}

// Counts eighth turns from the direction opposite to `facing`. For facing 0, direction 4 gives 0,
// 5 gives 1, 3 gives 7 and straight ahead gives 4, so the two sides are not treated alike.
std::int32_t rear_key(horizontal_t<std::int32_t> origin, std::int32_t facing,
                      horizontal_t<std::int32_t> cell) {
    const std::int32_t d =
        dir8_of(horizontal_t<std::int32_t>{cell.x - origin.x, cell.y - origin.y});
    return (((d - facing - 4) % 8) + 8) % 8;
}

bool plan_valet_positions(unit::unit_t& player, std::map<std::int32_t, valet_place_t>& places,
                          const info::skillinf_t& row) {
    places.clear();
    if (row.parameter(0) == formation_return) {
        return plan_valet_positions_at(player, places, nullptr, false);
    }
    // Formation mode, step 1: the candidate cells of the outcome preview.
    info::skillinf_t copy = row;
    // The parameters are rewritten in a copy, since `row` is the caller's record and must stay as
    // it is. Other kinds go to the preview unchanged.
    if (copy.kind() == formation_repos_kind) {
        copy.set_i32_at(12, row.parameter(0));
        copy.set_i32_at(16, formation_spread);
    }
    const std::vector<offset_t> cells = preview_skill_outcome(copy, player, player.dir).cells;
    if (cells.empty()) {
        return false;
    }
    // A second parameter other than 0 selects the line; 0 selects the fan.
    return plan_valet_positions_at(player, places, &cells, row.parameter(1) != 0);
}

// A null `candidates` means return mode, while an empty list is a failure. True does not promise a
// place for everyone: a companion that found no cell, or for whom there was no candidate, is
// missing from `places`.
bool plan_valet_positions_at(unit::unit_t& player, std::map<std::int32_t, valet_place_t>& places,
                             const std::vector<offset_t>* candidates, bool line) {
    places.clear();
    if (player.system == nullptr) {
        return false;
    }
    state_t& system = *player.system;
    formation_plan_t plan{system};
    plan.floor = system.floor != nullptr ? system.floor->implementation() : nullptr;
    if (plan.floor != nullptr) {
        plan.width = plan.floor->width();
        plan.height = plan.floor->height();
    }
    // 1.
    const cell_t p{player.footprint.x0, player.footprint.y0};
    const std::int32_t f = player.dir;
    const cell_t step = stratum::direction_offset(f);
    // Uses the same scale as formation_angle. A facing without an offset has no angle; NaN then
    // makes the angle comparisons false, and cells at equal distance keep their order.
    const float phi = step.x == 0 && step.y == 0
                          ? std::numeric_limits<float>::quiet_NaN()
                          : static_cast<float>(std::atan2(static_cast<double>(step.y),
                                                          static_cast<double>(step.x))) +
                                std::numbers::pi_v<float> / 2.0f;
    // 2.
    std::vector<valet_entry_t> entries;
    for (const auto& [serial, u] : system.units) {
        // Takes only companions that belong to the party and have at least 1 raw HP. Others stay
        // where they are and block their cells.
        if (u == nullptr || dynamic_cast<unit::valet_unit_t*>(u.get()) == nullptr ||
            (u->side.ally & unit::side_t::ally_valet) == 0 || !(u->raw_hp() >= 1.0)) {
            continue;
        }
        valet_entry_t e;
        e.unit = u.get();
        e.facing = u->dir;
        e.x = u->footprint.x0;
        e.y = u->footprint.y0;
        const std::shared_ptr<unit::unit_t> hugger = u->hugger();
        // Being held counts only while the holder is alive, whereas the unit's own hug record
        // counts by itself.
        e.hugged = u->hug != nullptr || (hugger != nullptr && hugger->is_alive());
        entries.push_back(e);
    }
    const data::dungeon_state_t* dungeon =
        system.game() != nullptr ? &system.game()->dungeon() : nullptr;
    // Gives the reference below something to bind to when there is no game record; it stays empty.
    static const std::map<std::int32_t, data::pair_value_t> no_places;
    const std::map<std::int32_t, data::pair_value_t>& saved =
        dungeon != nullptr ? dungeon->pair_map : no_places;
    // 3.
    std::size_t taking_part = entries.size();
    if (candidates == nullptr) {
        formation_return_mode(plan, entries, p, f, saved);
    } else {
        // 1.
        std::vector<offset_t> cells = *candidates;
        if (cells.empty()) {
            return false;
        }
        // 2. Mended: a stable sort (ties keep serial order) instead of an
        // unstable one, so the plan is the same on every library.
        std::stable_sort(entries.begin(), entries.end(),
                         [&system](const valet_entry_t& a, const valet_entry_t& b) {
                             const formation_entry_t ka = formation_rank(system, *a.unit);
                             const formation_entry_t kb = formation_rank(system, *b.unit);
                             if (ka.flag != kb.flag) {
                                 return !ka.flag;
                             }
                             return ka.rank < kb.rank;
                         });
        // 3.
        std::map<std::int32_t, data::pair_value_t> fresh;
        // Has to happen before anyone is parked, since it records where units really stand. It
        // covers every living unit with an origin record, not just companions, and the first unit
        // met keeps the entry when several share a record id.
        if (saved.empty()) {
            for (const auto& [serial, u] : system.units) {
                if (u == nullptr || !u->is_alive() || u->origin_record == nullptr) {
                    continue;
                }
                fresh.emplace(u->origin_record->id(),
                              data::pair_value_t{
                                  plan.cell_index({u->footprint.x0, u->footprint.y0}), u->dir});
            }
        }
        // 4.
        if (line) {
            nearest_facing_order(cells, p, phi);
        } else {
            // This order settles the ties of the rear-key sort in formation_fan. Straight facings
            // compare one axis and leave equal cells in preview order, while diagonal ones use the
            // second axis too. For facing 1, (2, 7) comes before (3, 1), and (2, 4) before (2, 7).
            const auto by = [&cells](auto less) {
                std::stable_sort(cells.begin(), cells.end(), less);
            };
            switch (f) {
                case 0:
                    by([](const offset_t& a, const offset_t& b) { return a.x < b.x; });
                    break;
                case 1:
                    by([](const offset_t& a, const offset_t& b) {
                        return a.x != b.x ? a.x < b.x : a.y < b.y;
                    });
                    break;
                case 2:
                    by([](const offset_t& a, const offset_t& b) { return a.y < b.y; });
                    break;
                case 3:
                    by([](const offset_t& a, const offset_t& b) {
                        return a.y != b.y ? a.y < b.y : a.x > b.x;
                    });
                    break;
                case 4:
                    by([](const offset_t& a, const offset_t& b) { return a.x > b.x; });
                    break;
                case 5:
                    by([](const offset_t& a, const offset_t& b) {
                        return a.x != b.x ? a.x > b.x : a.y > b.y;
                    });
                    break;
                case 6:
                    by([](const offset_t& a, const offset_t& b) { return a.y > b.y; });
                    break;
                case 7:
                    by([](const offset_t& a, const offset_t& b) {
                        return a.y != b.y ? a.y > b.y : a.x < b.x;
                    });
                    break;
                default:
                    break;
            }
        }
        // 5.
        taking_part = std::min(entries.size(), cells.size());
        // With five companions and three cells the first three by rank take part; the other two
        // get no place but still block their cells. With two companions and six cells the last
        // four cells are dropped. Equal lengths are what makes pairing by index valid.
        cells.resize(taking_part);
        std::vector<valet_entry_t> part(entries.begin(),
                                        entries.begin() + static_cast<std::ptrdiff_t>(taking_part));
        // 6.
        for (valet_entry_t& e : part) {
            if (!e.hugged) {
                formation_park(e);
            }
        }
        // 7, 8.
        if (line) {
            formation_line(plan, part, p, f, step);
        } else {
            formation_fan(plan, part, cells, p, f);
        }
        // 9.
        for (std::size_t i = 0; i < part.size(); ++i) {
            // Last attempt for both modes, around the entry's own candidate. Whoever is still
            // pending after it gets no place.
            if (part[i].pending) {
                formation_spiral(plan, part[i], {cells[i].x, cells[i].y}, f);
            }
        }
        std::copy(part.begin(), part.end(), entries.begin());
        // 10.
        if (dungeon != nullptr && dungeon->pair_map.empty() && !fresh.empty()) {
            // Written only while no places are stored, so an existing record is not replaced, and
            // return mode writes nothing. What is stored is the positions from before this plan.
            data::dungeon_state_t& written = system.game()->dungeon_for_change();
            written.pair_map = std::move(fresh);
        }
    }
    // Finish: only the entries that took part get a place; every unit goes
    // back where the plan found it.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        valet_entry_t& e = entries[i];
        // The place must be read before the two assignments below, because the planned position
        // exists only in the unit's footprint and facing until they overwrite it. The restore also
        // runs for entries that were never moved, where it changes nothing.
        if (i < taking_part && !e.pending) {
            places[static_cast<std::int32_t>(e.unit->serial)] = {e.unit->dir, e.unit->footprint.x0,
                                                                 e.unit->footprint.y0};
        }
        e.unit->footprint = {e.x, e.y, e.x + e.unit->size, e.y + e.unit->size};
        e.unit->dir = e.facing;
    }
    return true;
}

}  // namespace tavrin::battle::logic
