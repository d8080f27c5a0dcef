// The ring summon (kind 73) around its user and the escort summon (kind
// 77) next to the strong enemy-side units.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <tuple>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/rules/logic/action/calls/call_actions.h"
#include "battle/rules/logic/action/calls/call_shared.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/grid.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_numeric.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr double ring_two_pi = 2.0 * std::numbers::pi;
// Doubles as the key of the floor-table row that summon_ring's caller reads its slots from and as
// the "no condition" mark in the skill row.
constexpr std::int32_t ring_unset_id = static_cast<std::int32_t>(0x80000000u);
// Caps the slot count read from the skill row, so a large number there can't run the loop past the
// first 16 columns.
constexpr std::int32_t ring_slot_limit = 16;
constexpr std::int32_t ring_mutant_level_cell = 119;

// An angle wrapped into [0, 2 pi).
double ring_wrap(double a) {
    // fmod keeps the sign of its dividend, so a negative angle needs one more turn: -pi / 2 stays
    // -pi / 2 here and becomes 3 pi / 2 below.
    double w = std::fmod(a, ring_two_pi);
    if (w < 0.0) {
        w += ring_two_pi;
    }
    // Adding a full turn to a tiny negative remainder can round to exactly 2 pi; mapping that to 0
    // keeps the upper bound excluded.
    return w >= ring_two_pi ? 0.0 : w;
}

// round(wrap(a) x 8 / 2 pi) mod 8, halves to even; -1 for NaN.
std::int32_t ring_direction(double a) {
    // Casting NaN to an integer is undefined, so it has to leave before the conversion.
    if (std::isnan(a)) {
        return -1;
    }
    // An angle just short of a full turn rounds up to step 8, which the modulo turns back into 0:
    // 7.6 steps give 8, then direction 0.
    const double steps = std::nearbyint(ring_wrap(a) * 8.0 / ring_two_pi);
    return static_cast<std::int32_t>(steps) % 8;
}

// The enemy-side units that count toward the escort ceiling: hostile bit 0,
// alive and not object-like.
std::int32_t escort_count(state_t& system) {
    std::int32_t c = 0;
    for (const auto& [serial, u] : system.units) {
        if (u != nullptr && (u->side.foe & 0x01) != 0 && call_living_unit(*u)) {
            ++c;
        }
    }
    return c;
}

// Puts cells in row order, y before x, and drops repeats. The sort must come first because unique
// removes only neighbouring equals, and the set difference in the escort summon relies on this
// same order.
void sort_cells(std::vector<horizontal_t<std::int32_t>>& cells) {
    std::sort(cells.begin(), cells.end(),
              [](const auto& a, const auto& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

// The cells of every footprint grown by `margin` among the living units
// that `pick` accepts.
template <class Pick>
std::vector<horizontal_t<std::int32_t>> escort_cells(state_t& system, std::int32_t margin,
                                                     Pick pick) {
    std::vector<horizontal_t<std::int32_t>> cells;
    for (const auto& [serial, u] : system.units) {
        if (u == nullptr || !call_living_unit(*u) || !pick(*u)) {
            continue;
        }
        // Footprints exclude their upper edge. A footprint of the single cell (5, 5) with margin 1
        // gives x and y from 4 to 6, nine cells, the unit's own among them.
        const h_rect_t<std::int32_t>& f = u->footprint;
        for (std::int32_t y = f.y0 - margin; y < f.y1 + margin; ++y) {
            for (std::int32_t x = f.x0 - margin; x < f.x1 + margin; ++x) {
                cells.push_back({x, y});
            }
        }
    }
    // Grown footprints of units standing close together overlap, so the same cell may have been
    // pushed several times.
    sort_cells(cells);
    return cells;
}

// Looks up the text and fills in the unit tag only when a unit is given; with null the text is
// returned as looked up.
std::u16string ring_text(std::int32_t key, const unit::unit_t* named) {
    bttext::message_t message(bttext::plain_text(key, 0));
    if (named != nullptr) {
        replace_unit_tag(message, *named);
    }
    return message.str();
}

}  // namespace

// Collects the one-cell border around the footprint and orders it by how far each cell's angle
// lies from the facing, nearest first and alternating between the two sides. A footprint of one
// cell has eight border cells. The caller takes cells from the front, so the first units appear
// where the user is looking.
std::vector<ring_cell_t> summon_ring(const h_rect_t<std::int32_t>& footprint, std::int32_t facing) {
    struct keyed_t {
        double key;
        ring_cell_t cell;
    };
    const stratum::point_t centre = stratum::rect_center(footprint);
    const double facing_angle = static_cast<double>(facing) * ring_two_pi / 8.0;
    std::vector<keyed_t> keyed;
    for (std::int32_t y = footprint.y0 - 1; y <= footprint.y1; ++y) {
        for (std::int32_t x = footprint.x0 - 1; x <= footprint.x1; ++x) {
            // The loops cover the footprint grown by one cell; skipping the inside leaves only the
            // border.
            if (x >= footprint.x0 && x < footprint.x1 && y >= footprint.y0 && y < footprint.y1) {
                continue;
            }
            const double dx = static_cast<double>(x) - static_cast<double>(centre.x);
            const double dy = static_cast<double>(y) - static_cast<double>(centre.y);
            // The quarter turn makes direction 0 point toward smaller y: for dx 0 and dy negative,
            // atan2 gives -pi / 2 and the sum is 0.
            const double angle = std::atan2(dy, dx) + std::numbers::pi / 2.0;
            // Folds the difference into [-pi, pi). The added 3 pi keeps the fmod argument
            // positive. With angle 0 and facing 2, -pi / 2 + 3 pi is 5 pi / 2, fmod leaves pi / 2,
            // and taking off pi gives -pi / 2, a quarter turn to the negative side.
            const double rel = std::fmod(ring_wrap(angle) - ring_wrap(facing_angle) +
                                             std::numbers::pi + ring_two_pi,
                                         ring_two_pi) -
                               std::numbers::pi;
            // The cell on the negative side comes first at an equal angle.
            const double key =
                rel >= 0.0
                    ? std::nextafter(std::fabs(rel), std::numeric_limits<double>::infinity())
                    : std::nextafter(std::fabs(rel), -std::numeric_limits<double>::infinity());
            // The direction is taken from the unsigned key, so it runs from 0 to 4 eighths away
            // from the facing and is the same for cells mirrored on both sides.
            keyed.push_back({key, {x, y, ring_direction(key)}});
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const keyed_t& a, const keyed_t& b) { return a.key < b.key; });
    std::vector<ring_cell_t> ring;
    // NaN equals nothing, so the first cell is kept without a special case.
    double last = std::numeric_limits<double>::quiet_NaN();
    for (const keyed_t& k : keyed) {
        // Equal keys are neighbours after the sort; only the first cell of each key stays, which
        // is the earliest in row order because the sort is stable.
        if (k.key == last) {
            continue;
        }
        last = k.key;
        ring.push_back(k.cell);
    }
    return ring;
}

y_summon_t::~y_summon_t() = default;

// Picks the units, the border cells, the level and the conditions first, then spawns up to the
// requested number in one loop and introduces them together. Once the unit list is known not to be
// empty the result is true, even if no spawn succeeds.
bool y_summon_t::compute(act::subject_t& subject, target_t& target) {
    // 1. Mended: a user without a decision state summons nothing, draws
    // nothing and leaves the counter alone.
    ai_t* summoner = summoner_ai(subject, target);
    if (summoner == nullptr) {
        return false;
    }
    ai_t& ai = *summoner;
    unit::unit_t* caller = user->unit;
    // 2.
    data::dungeon_state_t& dungeon = system->game()->dungeon_for_change();
    // The sum is done unsigned, so a counter at its maximum wraps instead of overflowing a signed
    // integer. The count rises even when the use later finds nothing to summon.
    data::set_ring_summon_uses(
        dungeon, static_cast<std::int32_t>(
                     static_cast<std::uint32_t>(data::ring_summon_uses(dungeon)) + 1u));
    data::set_called_companion(dungeon, false);
    // 3. The template row of the floor table holds the race ids of its
    // columns; its first summon slots name the units.
    const std::int32_t p1 = std::max<std::int32_t>(row->i32_at(32), 0);
    std::vector<const info::unitinf_t*> wanted;
    // The fixed slots take precedence; random floor enemies are drawn only if no slot yields a
    // known unit record.
    if (const info::floorinf_t* slots = info::find_floorinf(ring_unset_id)) {
        const std::int32_t n = std::clamp<std::int32_t>(row->i32_at(36), 0, ring_slot_limit);
        for (std::int32_t i = 0; i < n; ++i) {
            const auto id =
                tdl::truncate_to<std::int32_t>(slots->weight(static_cast<std::size_t>(i)));
            // Ids without a record are passed over, so the list may be shorter than the slot
            // count.
            if (const info::unitinf_t* record = info::find_unitinf(id)) {
                wanted.push_back(record);
            }
        }
    }
    if (wanted.empty()) {
        // Bounds the search, since a draw may come back without a record: for 3 units it makes at
        // most 16 draws and goes on with what it has. The 64-bit type keeps the doubling from
        // overflowing.
        const std::int64_t tries = 2 * static_cast<std::int64_t>(p1) + 10;
        for (std::int64_t t = 0; t < tries && static_cast<std::int64_t>(wanted.size()) < p1; ++t) {
            if (const info::unitinf_t* record = system->random_floor_enemy().record) {
                wanted.push_back(record);
            }
        }
    }
    // 4.
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const auto* a, const auto* b) { return a->id() < b->id(); });
    if (wanted.empty()) {
        return false;
    }
    // 5.
    const std::int32_t facing = caller->dir;
    std::vector<ring_cell_t> ring = summon_ring(caller->footprint, facing);
    // 6.
    std::int64_t level = caller->level();
    if (const info::floorinf_t* floor = system->floor_record(); floor != nullptr) {
        // The user's level is lowered by a bounded value looked up from the floor's level; bit 1
        // of the hostile flags decides which of the two difficulty tables is read.
        if (system->difficulty != nullptr) {
            const info::bound_table_t table = (caller->side.foe & 0x02) != 0
                                                  ? system->difficulty->bound_table_b()
                                                  : system->difficulty->bound_table_a();
            level -= info::bounded_value_at(floor->level(), table, 0);
        }
    }
    if ((caller->side.foe & 0x0C) != 0) {
        level -= config::get_int(ring_mutant_level_cell, 0);
    }
    // The subtractions above are made in 64 bits and can fall below 1: level 10 less 12 is -2,
    // which becomes 1.
    const auto level_l = static_cast<std::int32_t>(std::clamp<std::int64_t>(level, 1, 0x7FFFFFFF));
    // 7.
    std::vector<const info::conditioninf_t*> conditions;
    // Up to two conditions come from these row offsets. Zero, the unset mark and ids without a
    // record are skipped, so the list may be empty.
    for (const std::size_t offset : {std::size_t{44}, std::size_t{48}}) {
        const std::int32_t id = row->i32_at(offset);
        if (id == 0 || id == ring_unset_id) {
            continue;
        }
        if (const info::conditioninf_t* record = info::find_conditioninf(id)) {
            conditions.push_back(record);
        }
    }
    // 8.
    Xorshift::xorshift_t<64> copy = call_stream_copy(ai);
    // Saved before the shuffle, so each refill starts from the order by id and its result depends
    // only on the generator's position.
    const std::vector<const info::unitinf_t*> kept_wanted = wanted;
    const std::vector<ring_cell_t> kept_ring = ring;
    // This shuffle and those at each refill draw from the same local generator in turn; adding or
    // removing a draw changes the later orders.
    shuffle_with_stream(copy, wanted);
    // 9.
    const stratum::point_t centre = stratum::rect_center(caller->footprint);
    std::vector<std::shared_ptr<unit::unit_t>> spawned;
    // Counts attempts, not successes: a missing free cell or a failed spawn uses up one record,
    // one ring cell and one of the p1 turns.
    for (std::int32_t k = 0; k < p1; ++k) {
        // With 5 units wanted and 2 records, the list is refilled and reshuffled before the third
        // and the fifth attempt.
        if (wanted.empty()) {
            wanted = kept_wanted;
            shuffle_with_stream(copy, wanted);
        }
        // With more units than border cells the ring starts over at the facing; the search for a
        // free cell then has to find a place near cells used before.
        if (ring.empty()) {
            ring = kept_ring;
        }
        if (ring.empty()) {
            break;
        }
        // The reference is to the record itself, not to the vector's pointer, so the pop on the
        // next line doesn't affect it.
        const info::unitinf_t& record = *wanted.back();
        wanted.pop_back();
        const ring_cell_t entry = ring.front();
        ring.erase(ring.begin());
        // Turns the offset from the facing into a direction of the field: facing 6 and offset 3
        // give 9 % 8 = 1. A facing outside 0 to 7 passes -1.
        const std::int32_t search = facing >= 0 && facing <= 7 ? (facing + entry.facing) % 8 : -1;
        const free_cell_t free = call_free_cell(*system, record, {entry.x, entry.y}, search);
        if (!free.found) {
            continue;
        }
        // The vector runs from the user's centre to the cell actually found, so the unit looks
        // away from its summoner.
        const std::int32_t turned =
            dir8_of(horizontal_t<float>{static_cast<float>(free.cell.x) - centre.x,
                                        static_cast<float>(free.cell.y) - centre.y});
        spawned_unit_t made = system->spawn_unit(&record, free.cell, turned, 0, level_l, false,
                                                 false, false, nullptr, 0, 0);
        if (made.unit == nullptr) {
            continue;
        }
        target_t granted(made.unit);
        for (const info::conditioninf_t* condition : conditions) {
            give_condition(act->user, granted, *condition, row->i32_at(40), unset_turns, 0, true,
                           nullptr, nullptr);
        }
        subject_for(*made.unit).hit() = 2;
        // Moving empties made.unit, so this has to follow the conditions and the hit mark.
        spawned.push_back(std::move(made.unit));
    }
    // 10.
    std::u16string text = bttext::plain_text(call_text_key, 0);
    if (introduce_units(spawned, true, 2, true, nullptr) && !text.empty()) {
        act->add_show_log4_moved(act::log_text_t(text));
    }
    // 11.
    return true;
}

z_summon_t::~z_summon_t() = default;

// Works out how many escorts may still join, gathers the cells around the strong units, shuffles
// cells and facings, and spawns until the number or the cells run out. Unlike the ring summon it
// returns false when nothing was spawned.
bool z_summon_t::compute(act::subject_t& subject, target_t& target) {
    // 1. Mended: as the ring summon, a user without a decision state gets
    // false without a draw.
    if (!opening_test(subject, target) || system == nullptr || act == nullptr) {
        return false;
    }
    unit::unit_t* caller = user != nullptr ? user->unit : nullptr;
    if (caller == nullptr || dynamic_cast<unit::npc_unit_t*>(caller) == nullptr) {
        return false;
    }
    // 2.
    const std::int32_t c = escort_count(*system);
    // The ceiling less the units already counted, limited by the number per use: ceiling 6, five
    // alive and 3 per use leave 1. Above the ceiling the difference is negative and the check
    // below ends the call.
    const std::int32_t n = std::min<std::int32_t>(row->u8_at(37) - c, row->u8_at(36));
    const info::unitinf_t* record = info::find_unitinf(row->i32_at(32));
    if (n <= 0 || record == nullptr) {
        return false;
    }
    // 3.
    const std::int32_t level = target.unit->level();
    // 4.
    const std::vector<horizontal_t<std::int32_t>> party =
        escort_cells(*system, 1, [](const unit::unit_t& u) { return u.side.ally != 0; });
    // Two cells around each strong unit, against one around the party's units, whose cells are
    // taken out below.
    const std::vector<horizontal_t<std::int32_t>> strong =
        escort_cells(*system, 2, [](const unit::unit_t& u) { return (u.side.foe & 0x02) != 0; });
    if (strong.empty()) {
        return false;
    }
    std::vector<horizontal_t<std::int32_t>> cells;
    // Both inputs must be sorted by this very comparison, which is the order sort_cells leaves
    // them in.
    std::set_difference(
        strong.begin(), strong.end(), party.begin(), party.end(), std::back_inserter(cells),
        [](const auto& a, const auto& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
    // When the party's surroundings cover every candidate, the whole area around the strong units
    // is used after all.
    if (cells.empty()) {
        cells = strong;
    }
    // 5.
    Xorshift::xorshift_t<64> copy = call_stream_copy(*ai_of(*caller));
    shuffle_with_stream(copy, cells);
    std::vector<std::int32_t> facings;
    // Rounds up to whole sets of eight directions, so there are at least n facings: 9 units get 2
    // sets, 16 entries. Up to 8 units all get different facings.
    const std::int32_t rounds = (n + 7) / 8;
    for (std::int32_t r = 0; r < rounds; ++r) {
        for (std::int32_t d = 0; d < 8; ++d) {
            facings.push_back(d);
        }
    }
    shuffle_with_stream(copy, facings);
    // 6.
    std::vector<std::shared_ptr<unit::unit_t>> spawned;
    for (std::int32_t i = 0; i < n && !cells.empty(); ++i) {
        // Each cell is popped before it is tested, so a refused cell is not tried again and the
        // loop must end. If the cells run out, fewer than n units appear.
        while (!cells.empty()) {
            const horizontal_t<std::int32_t> cell = cells.back();
            cells.pop_back();
            if (!can_occupy(*system, cell, record->id(), record->footprint(), occupy_units,
                            false)) {
                continue;
            }
            const std::int32_t turned = facings.empty() ? caller->dir : facings.back();
            spawned_unit_t made = system->spawn_unit(record, cell, turned, 0, level, false, false,
                                                     false, nullptr, 0, 0);
            // A failed spawn moves on to the next cell with the same facing, as a facing is popped
            // only after success.
            if (made.unit == nullptr) {
                continue;
            }
            subject_for(*made.unit).hit() = 2;
            spawned.push_back(std::move(made.unit));
            if (!facings.empty()) {
                facings.pop_back();
            }
            break;
        }
    }
    // 7.
    if (spawned.empty()) {
        return false;
    }
    // 8.
    const std::int32_t key = row->i32_at(40) != 0 ? row->i32_at(40) : call_text_key;
    // However many units were spawned, only the first one is passed on for the unit tag.
    std::u16string text = ring_text(key, spawned.front().get());
    if (introduce_units(spawned, true, 5, true, nullptr) && !text.empty()) {
        act->add_show_log4_moved(act::log_text_t(text));
    }
    // 9.
    return true;
}

}  // namespace tavrin::battle::logic
