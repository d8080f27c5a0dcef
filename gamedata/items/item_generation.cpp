/*
 * Turns a bare item into a finished drop and computes what a piece adds to its wearer's stats.
 * Creation enters through init: a unique piece with a floor goes through roll_appends, which
 * settles appends, extra append, curse and level and then ends in identify; other items go
 * straight to identify. The rolls draw from members 0 to 3 of the battle's generator set, while
 * append slot placement uses the separate generator kept in an integer variable. Identification
 * also reads and writes the dungeon's claim map and the process-wide streak, so the order in which
 * items are created affects later results.
 */
#include "gamedata/items/item_generation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "base/math/math_helpers.h"
#include "base/math/random.h"
#include "gamedata/common/saturate.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/battle_link.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/process_data.h"
#include "gamedata/tables/tables.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::data {

namespace {

// The ordinary appends in candidate order.
constexpr std::array<std::int32_t, 8> candidate_appends{1, 3, 4, 5, 6, 7, 8, 9};
// Drop rows: an armour's rows are the weapon's plus 20.
constexpr std::int32_t armour_row_offset = 20;
// Takes the armour offset like the ordinary rows, so armour reads row 19 + 20 = 39. The curse row
// below is used without the offset for both kinds.
constexpr std::int32_t extra_append_row = 19;
constexpr std::int32_t curse_row = 41;

// Rows of this passive add to the power slot in add_stats: value_1 for a weapon, value_2 for
// armour.
constexpr auto item_power_kind = info::passive{66};

// The 32-bit generator of integer variable 23, loaded on first use and
// written back by store().
class item_random_t {
public:
    // Moves the generator in memory; the caller has to call store() afterwards, or the next
    // item_random_t repeats the same draw.
    std::uint32_t below(std::uint32_t n) { return generator().uniform_below(n); }
    // Fisher-Yates from the front.
    void shuffle(std::array<std::int32_t, 2>& slots) {
        // With two slots this is a single draw below 2: 0 swaps them, 1 leaves them as they are.
        for (std::uint32_t i = 1; i < slots.size(); ++i) {
            const std::uint32_t j = generator().uniform_below(i + 1);
            if (j != i) {
                std::swap(slots[i], slots[j]);
            }
        }
    }
    // Without a draw the generator is still empty and the variable keeps its value.
    void store() {
        if (generator_) {
            set_int_value(item_random_var, static_cast<std::int32_t>(generator_->state()));
        }
    }

private:
    // A saved state of 0 counts as not yet seeded, since a xorshift generator cannot leave zero. A
    // fresh generator is then reseeded and stepped once, and its state is taken over.
    Xorshift::xorshift_t<32>& generator() {
        if (!generator_) {
            auto state = static_cast<std::uint32_t>(get_int_value(item_random_var));
            if (state == 0) {
                Xorshift::xorshift_t<32> fresh(0u);
                fresh.reseed();
                fresh.step();
                state = fresh.state();
            }
            generator_.emplace(state);
        }
        return *generator_;
    }

    std::optional<Xorshift::xorshift_t<32>> generator_;
};

bool is_weapon_or_armour(std::int32_t kind) {
    return kind == info::unitinf_t::kind_weapon || kind == info::unitinf_t::kind_armour;
}

// Keeps the two identification flags exclusive: setting one clears the other. An empty entry (id
// 0) is left alone.
void mark_identified(item_t& item) {
    if (item.id != 0) {
        item.flags = (item.flags | item_identified) & ~item_unidentified;
    }
}

void mark_unidentified(item_t& item) {
    if (item.id != 0) {
        item.flags = (item.flags | item_unidentified) & ~item_identified;
    }
}

// add_append on `item`; without `random` no draw is made (the answer does
// not depend on the draws).
bool add_append_to(item_t& item, std::int32_t append, item_random_t* random) {
    // Slot values below 1 mean an empty slot, so such a number cannot be added.
    if (append < 1) {
        return false;
    }
    // The curse is a flag and takes no slot. It is refused for an item that is not unique, is
    // cursed already, or is cursed by its table record.
    if (append == append_curse) {
        if (!item.is_unique() || item.is_cursed() ||
            (item.info != nullptr && item.info->always_cursed())) {
            return false;
        }
        item.flags |= item_cursed;
        return true;
    }
    if (!is_weapon_or_armour(item.kind())) {
        return false;
    }
    // Also a flag outside the slots. Adding it a second time still answers true, as only the
    // passive blocks it.
    if (append == append_extra) {
        if (item.has_passive_24000014()) {
            return false;
        }
        item.flags |= item_extra_append;
        return true;
    }
    std::array<std::int32_t, 2>& slots = item.appends;
    if (item.append_slots() == 2) {
        // A free slot accepts a duplicate too: {5, 0} plus 5 gives {5, 5}. Adding 7 to {5, 0}
        // gives {5, 7} or, after a swap, {7, 5}.
        const auto empty =
            std::find_if(slots.begin(), slots.end(), [](std::int32_t a) { return a < 1; });
        if (empty != slots.end()) {
            *empty = append;
            if (random != nullptr) {
                random->shuffle(slots);
                random->store();
            }
            // The shuffle can move an empty slot to the front, as when {7, 0} becomes {0, 7}; this
            // brings the filled slots forward again without changing their order.
            std::stable_partition(slots.begin(), slots.end(), [](std::int32_t a) { return a > 0; });
            return true;
        }
        // With both slots full the new append overwrites one, but append 1 is refused when either
        // slot holds it.
        if (append == 1 && item.has_append(1)) {
            return false;
        }
        // Slots that already hold this append are not overwritten. For {5, 7} plus 5 the second
        // slot is the one candidate, giving {5, 5}; a further 5 finds no candidate and is refused.
        std::array<std::size_t, 2> candidates{};
        std::size_t count = 0;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i] != append) {
                candidates[count++] = i;
            }
        }
        if (count == 0) {
            return false;
        }
        // A trial without a generator takes the first candidate; the answer is true whichever slot
        // is chosen.
        std::size_t chosen = candidates[0];
        if (count == 2 && random != nullptr) {
            chosen = candidates[random->below(2)];
            random->store();
        }
        slots[chosen] = append;
        return true;
    }
    // A single slot is replaced even when filled; only the same append is refused.
    if (slots[0] == append) {
        return false;
    }
    slots[0] = append;
    return true;
}

// Whether a rank-table row takes part under the mode values.
bool rank_row_allowed(std::uint8_t flags, const mode_values_t& m) {
    // In modes 1 and 3 a rank outside 1 to 3 bars the row, and drop_row then falls back to the
    // dungeon table. Modes other than 1 and 3 ignore the rank.
    const bool rank_1_to_3 = m.maze_rank >= 1 && m.maze_rank <= 3;
    switch (m.mode) {
        case 1:
            if (m.maze_rank == 1) {
                return (flags & info::droppedinf_t::mode_1_rank_1) != 0;
            }
            return rank_1_to_3 && (flags & info::droppedinf_t::mode_1_rank_2_3) != 0;
        case 3:
            return rank_1_to_3 && (flags & info::droppedinf_t::mode_3_rank_1_3) != 0;
        default:
            return (flags & info::droppedinf_t::modes_0_and_2) != 0;
    }
}

// The drop row of a roll: the rank table's row of difficulty `d` when it
// exists and takes part, else the dungeon table's; null when neither has
// one.
const info::droppedinf_t* drop_row(std::int32_t row_id, std::int32_t d) {
    const info::droppedinf_t* row = info::find_rank_drop(row_id, d);
    if (row != nullptr && rank_row_allowed(row->mode_flags(), mode_values())) {
        return row;
    }
    return info::find_dungeon_drop(row_id);
}

// The rate of a roll's row at the floor level; 0 without a row.
double row_rate(std::int32_t row_id, std::int32_t d, std::int32_t level) {
    const info::droppedinf_t* row = drop_row(row_id, d);
    return row != nullptr ? info::interpolated_rate(*row, level) : 0.0;
}

std::int32_t to_level(double x) {
    return tdl::truncate_to<std::int32_t>(round_half_even(x));
}

// The level offset of a roll: n x v rounded, v interpolated between cells
// 103 and 105 over the floor level from cell 102 to cell 104.
std::int32_t level_offset(std::int32_t n, std::int32_t floor_level) {
    // With cells 102 to 105 at 1, 0, 99 and 2, floor level 50 gives t = 49 / 98 = 0.5 and v = 1,
    // so n = 3 yields 3. t is not clamped: floor levels outside the two cells extrapolate. Equal
    // level cells would divide by zero, so t is 1 there.
    const double c102 = config::get_double(102, 1.0);
    const double c103 = config::get_double(103, 0.0);
    const double c104 = config::get_double(104, 99.0);
    const double c105 = config::get_double(105, 0.0);
    const double t = c104 == c102 ? 1.0 : (static_cast<double>(floor_level) - c102) / (c104 - c102);
    const double v = c103 == c105 ? c103 : c103 + (c105 - c103) * t;
    return to_level(static_cast<double>(n) * v);
}

// A uniform integer in [low, high], the low end for an empty or single
// window.
std::int32_t uniform_in(Xorshift::xorshift_t<64>& generator, std::int32_t low, std::int32_t high) {
    // No draw is made here, so the generator does not advance.
    if (low >= high) {
        return low;
    }
    // Computed in 64 bits because high - low can exceed 32 bits. The full range has 2^32 values,
    // one more than the draw's argument can hold, hence the limit.
    const std::int64_t span = std::int64_t{high} - low + 1;
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(span, 0xFFFFFFFF));
    return saturate_to_int32(std::int64_t{low} + generator.uniform_below(n));
}

// Writes the claim state of an id met for the first time.
void write_claim(std::int32_t id, std::uint8_t state) {
    if (id == 0) {
        return;
    }
    dungeon_state_t& dungeon = dungeon_state_for_change();
    dungeon.parts.blob_valid = 0;
    // The second field starts at 0, so identify does not take its early exit for this id until
    // that field is set elsewhere.
    dungeon.claim_map.get_for_change()[id] = claim_state_t{state, 0};
}

// The first-meeting decision of an id: known by default, never at the first
// meeting, else the streak-corrected draw from member 3.
bool first_meeting_known(const item_t& item, Xorshift::xorshift_t<64>& generator) {
    // The two answers fixed by the table record return before the streak is read, so they neither
    // draw nor count towards it.
    if (item.info != nullptr && item.info->identified_by_default()) {
        return true;
    }
    if (item.info != nullptr && item.info->never_identified_at_first_meeting()) {
        return false;
    }
    double p = config::get_double(item.is_unique() ? 38 : 39, 0.0);
    band_curve_t& streak = identification_streak();
    bool known = false;
    // A direction of 1 or -1 settles the answer without a draw. Otherwise the streak length first
    // adjusts p, then one uniform number is compared with it.
    switch (streak.direction(p)) {
        case 1:
            known = true;
            break;
        case -1:
            known = false;
            break;
        default: {
            band_curve_t::remap(p, streak.level);
            const double u = generator.uniform_real();
            known = p > u;
            break;
        }
    }
    // invert holds the last answer and level the length of its run. With invert false and level 3,
    // another false gives level 4, while a true sets invert to true and level to 1. The count
    // stops at the largest 32-bit value instead of overflowing.
    if (known == streak.invert) {
        streak.level = streak.level < 0x7FFFFFFF ? streak.level + 1 : streak.level;
    } else {
        streak.invert = known;
        streak.level = 1;
    }
    return known;
}

}  // namespace

// Returns a reference into the process data, so changes made through it carry over to the next
// item.
band_curve_t& identification_streak() {
    return process_data().identification_streak;
}

// An item without a table record counts as having one slot.
std::size_t item_t::append_slots() const {
    return info != nullptr && info->has_two_append_slots() ? 2 : 1;
}

// Each call loads the saved generator afresh and stores it after a draw, so successive calls
// continue one sequence. The battle's generators are not involved.
bool item_t::add_append(std::int32_t append) {
    item_random_t random;
    return add_append_to(*this, append, &random);
}

// Runs the same rules on a copy and without a generator, so neither this item nor the saved random
// state changes.
bool item_t::would_add_append(std::int32_t append) const {
    item_t copy = *this;
    return add_append_to(copy, append, nullptr);
}

// Looks only at the slots this item uses; a value left in the second slot of a one-slot item is
// ignored.
bool item_t::has_append(std::int32_t append) const {
    const std::size_t used = append_slots();
    return std::find(appends.begin(), appends.begin() + static_cast<std::ptrdiff_t>(used),
                     append) != appends.begin() + static_cast<std::ptrdiff_t>(used);
}

std::int32_t item_t::append_count() const {
    std::int32_t count = 0;
    for (std::size_t i = 0; i < append_slots(); ++i) {
        count += appends[i] >= 1 ? 1 : 0;
    }
    return count;
}

std::int32_t item_t::append_count_with_extra() const {
    return append_count() + ((flags & item_extra_append) != 0 ? 1 : 0);
}

// Answers what identify answers: whether the id had already been met in this dungeon. Items that
// are not weapons or armour skip the rolls, yet still cost one step of member 0.
bool item_t::roll_appends(battle_link_t& battle, const info::floorinf_t& floor,
                          battle::generator_set_t& generators, std::int32_t difficulty,
                          std::int32_t curse_request, std::int32_t mode) {
    // One roll takes exactly one step of member 0, however many draws it
    // makes from the copy.
    Xorshift::xorshift_t<64> copy = generators[0];
    generators[0].step();
    const std::int32_t k = kind();
    if (info != nullptr && is_weapon_or_armour(k)) {
        const bool weapon = k == info::unitinf_t::kind_weapon;
        std::int32_t low = weapon ? floor.weapon_level_low() : floor.armour_level_low();
        std::int32_t high = weapon ? floor.weapon_level_high() : floor.armour_level_high();
        std::int32_t own_rows = 0;
        // Counts the piece's own passive rows of the kinds that matter for it; together with the
        // appends they shift the level window below.
        for (const info::passiveinf_t& row : info::equal_range_passiveinf(id)) {
            const std::int32_t rk = row.kind();
            own_rows += (weapon ? rk == 2 || rk == 21 : rk == 3) ? 1 : 0;
        }
        const std::int32_t floor_level = floor.level();
        const std::int32_t row_offset = weapon ? 0 : armour_row_offset;

        const auto slots = static_cast<std::int32_t>(append_slots());
        // Appends already present use up passes. A two-slot piece with one append gets one pass; a
        // piece with every slot filled gets none, and so no extra append or curse roll either.
        const std::int32_t first_pass = append_count();
        for (std::int32_t pass = first_pass; pass < slots; ++pass) {
            weighted_list_t<std::int32_t> retained;
            double sum = 0.0;
            for (const std::int32_t c : candidate_appends) {
                const double weight = row_rate(c + row_offset, difficulty, floor_level);
                if (weight > 0.0) {
                    retained.emplace_back(weight, c);
                    sum += weight;
                }
            }
            // The chance of getting an append is the mean of the positive rates: 0.2 and 0.4 give
            // 0.6 / 2 = 0.3. Candidates with rate 0 are left out of both the mean and the weighted
            // pick.
            if (!retained.empty() && chance(copy, sum / static_cast<double>(retained.size()))) {
                add_append(pick_weighted(copy, retained));
            }
            // The extra append and the curse are rolled once per item, however many slots it has.
            if (pass != first_pass) {
                continue;
            }
            const double extra_rate =
                row_rate(extra_append_row + row_offset, difficulty, floor_level);
            // The chance is asked before the passive is checked, so a piece that cannot take the
            // flag advances member 1 just as one that can.
            if (chance(generators[1], extra_rate) && !has_passive_24000014()) {
                flags |= item_extra_append;
            }
            // On this stage the curse roll is skipped altogether and member 2 is not used.
            if (floor.stage_id() != curse_free_stage) {
                const double curse_rate = row_rate(curse_row, difficulty, floor_level);
                if (chance(generators[2], curse_rate) && is_unique() && !is_cursed() &&
                    !info->always_cursed()) {
                    flags |= item_cursed;
                }
            }
        }

        // Guarantees append 1 to a marked piece that has none of the candidate appends, even if no
        // pass was run. It has to come before the level roll, which counts appends.
        if (info->roll_adds_first_append() &&
            std::none_of(candidate_appends.begin(), candidate_appends.end(),
                         [this](std::int32_t c) { return has_append(c); })) {
            add_append(1);
        }

        // Only one end of the window moves. From 0 to 10, an offset of 3 gives 3 to 10 and -3
        // gives 0 to 7. An offset of 12 leaves an empty window, 12 to 10, for which uniform_in
        // answers 12.
        const std::int32_t offset = level_offset(own_rows + append_count(), floor_level);
        if (offset > 0) {
            low = saturate_to_int32(std::int64_t{low} + offset);
        } else if (offset < 0) {
            high = saturate_to_int32(std::int64_t{high} + offset);
        }
        const std::int32_t base = uniform_in(copy, low, high);
        // A negative cap would give reversed bounds: it counts as 0.
        const std::int32_t cap = std::max(config::get_int(10, 99), 0);
        // The window describes total power, so the item's own power is taken off: a base of 25
        // with power 20 gives level 5. A weak roll gives a negative level, limited by the same
        // cap.
        level = std::clamp(to_level(static_cast<double>(base) - static_cast<double>(info->power())),
                           -cap, cap);
    }
    // Has to come last, because identify reads the curse flag set above.
    return identify(battle, generators, curse_request, mode);
}

// Answers true when the id had been met before this call, false at a first meeting or outside a
// battle.
bool item_t::identify(battle_link_t& battle, battle::generator_set_t& generators,
                      std::int32_t curse_request, std::int32_t mode) {
    // 0 leaves the curse as it is, -1 lifts it and any other value sets it. This is done before
    // the battle check, so it applies outside a battle too.
    if (curse_request != 0 && is_unique()) {
        if (curse_request == -1) {
            flags &= ~item_cursed;
        } else {
            flags |= item_cursed;
        }
    }
    // Outside a battle the item is identified at once, and neither the claim map nor the streak is
    // touched.
    if (!battle.battle_running()) {
        mark_identified(*this);
        return false;
    }
    // Held by value, so the return at the end still sees the state from before write_claim.
    const claim_state_t claim = dungeon_state().claim_state(id);
    bool known = false;
    if (claim.state == 0) {
        known = first_meeting_known(*this, generators[3]);
        // State 2 records a known id and 1 an unknown one; later items of the same id reuse it
        // without a new draw.
        write_claim(id, known ? 2 : 1);
    } else if (claim.state == 2 && claim.flag != 0) {
        mark_identified(*this);
        return true;
    } else {
        known = claim.state == 2;
    }

    // The first matching rule wins. A cursed unique piece therefore stays unidentified even when
    // its id is known, unless the mode or its record identifies it. The claim decides only for an
    // item that carries neither flag yet; an existing mark is kept.
    if (mode >= 2) {
        mark_identified(*this);
    } else if (info != nullptr && info->identified_by_default()) {
        mark_identified(*this);
    } else if ((info != nullptr && info->always_cursed()) || mode == 1) {
        mark_unidentified(*this);
    } else if (is_unique() && is_cursed()) {
        mark_unidentified(*this);
    } else if ((flags & (item_unidentified | item_identified)) == 0) {
        if (known) {
            mark_identified(*this);
        } else {
            mark_unidentified(*this);
        }
    }
    return claim.state != 0;
}

// new_stack is ignored for unique items. A unique item without a floor keeps its appends and level
// and is merely identified.
void item_t::init(battle_link_t& battle, const info::floorinf_t* floor,
                  battle::generator_set_t& generators, std::int32_t difficulty,
                  std::int32_t new_stack, std::int32_t curse_request, std::int32_t mode) {
    if (is_unique() && floor != nullptr) {
        roll_appends(battle, *floor, generators, difficulty, curse_request, mode);
        return;
    }
    if (!is_unique()) {
        stack = new_stack;
    }
    identify(battle, generators, curse_request, mode);
}

void item_t::init_default(battle_link_t& battle, const info::floorinf_t* floor,
                          battle::generator_set_t& generators, std::int32_t difficulty) {
    const std::int32_t initial = info != nullptr && !is_unique() ? info->stack_initial() : 1;
    init(battle, floor, generators, difficulty, initial, 0, 0);
}

std::int32_t item_t::power_slot() const {
    switch (kind()) {
        case 6:
            return 1;
        case info::unitinf_t::kind_weapon:
            return (info->class_bits() & 0x10) != 0 ? 3 : 1;
        case info::unitinf_t::kind_armour:
            return 2;
        default:
            return no_power_slot;
    }
}

// Adds to out without clearing it, so several pieces can be summed into one block. stats is the
// base for scaled modifiers and is not changed.
void item_t::add_stats(const info::stat_block_t& stats, info::stat_block_t& out, std::int32_t slot,
                       const passive_table_t* table) const {
    const std::int32_t k = kind();
    if (info == nullptr || k < 6 || k > 9) {
        return;
    }
    // A slot outside the block drops the power without an error, while the modifiers still count.
    const auto add_power = [&out, slot](double value) {
        if (slot >= 0 && static_cast<std::size_t>(slot) < out.size()) {
            out[static_cast<std::size_t>(slot)] += value;
        }
    };
    if (k <= info::unitinf_t::kind_armour) {
        add_power(static_cast<double>(info->power()));
    }
    std::array<std::int32_t, 4> sums{};
    for (std::size_t i = 0; i < sums.size(); ++i) {
        // Bit 8 marks the modifier as in use, bit 4 scales it by the stat, and the low two bits
        // name the stat. Group 14 with value 2 and stats[2] of 5.4 gives 10.8, which adds 10 to
        // stat 2.
        const std::uint8_t group = info->modifier_group(i);
        if ((group & 0x8u) == 0) {
            continue;
        }
        const std::size_t stat = group & 0x3u;
        double value = static_cast<double>(info->modifier_value(i));
        if ((group & 0x4u) != 0) {
            value *= stats[stat];
        }
        // Truncated after each modifier, not at the end: 0.6 and 0.6 on one stat add 0, not 1.
        sums[stat] = tdl::truncate_to<std::int32_t>(static_cast<double>(sums[stat]) + value);
    }
    for (std::size_t i = 0; i < sums.size(); ++i) {
        out[i] += static_cast<double>(sums[i]);
    }
    if (!is_weapon_or_armour(k)) {
        return;
    }
    // Holds the table built when the caller passes none; it must outlive the pointer taken to it.
    std::optional<passive_table_t> own;
    if (table == nullptr) {
        own.emplace(passive_table(0, true));
        table = &*own;
    }
    const bool weapon = k == info::unitinf_t::kind_weapon;
    double power = 0.0;
    // The callback answers false for each row so that the search does not end at a match and the
    // values add up.
    any_passive_in(*table, item_power_kind, [&power, weapon](const info::passiveinf_t& row) {
        power += static_cast<double>(weapon ? row.value_1() : row.value_2());
        return false;
    });
    add_power(power);
    if (level != 0) {
        add_power(static_cast<double>(level));
    }
}

void item_t::add_stats_to_slot(const info::stat_block_t& stats, info::stat_block_t& out,
                               const passive_table_t* table) const {
    add_stats(stats, out, power_slot(), table);
}

// The stats passed are all zero, so scaled modifiers contribute nothing and the summary shows flat
// values. Kinds outside 6 to armour give a zero block.
info::stat_block_t item_t::stat_summary() const {
    info::stat_block_t out{};
    const std::int32_t k = kind();
    if (k >= 6 && k <= info::unitinf_t::kind_armour) {
        add_stats_to_slot(info::stat_block_t{}, out);
    }
    return out;
}

}  // namespace tavrin::data

namespace tavrin::battle {

void identify_item_kind(std::int32_t id) {
    if (id == 0) {
        return;
    }
    // Searches through read access first, so the bag is opened for change only when an entry will
    // be marked.
    const auto& entries = data::item_bag().get().entries;
    if (std::none_of(entries.begin(), entries.end(),
                     [id](const data::item_t& entry) { return entry.id == id; })) {
        return;
    }
    identify_item_kind(data::item_bag().get_mutable(), id);
}

// Marks every entry with this id, not just the first, and answers whether there was one. The
// dungeon's claim for the id is not changed here.
bool identify_item_kind(data::item_list_t& list, std::int32_t id) {
    bool found = false;
    if (id == 0) {
        return found;
    }
    for (data::item_t& entry : list.entries) {
        if (entry.id == id) {
            data::mark_identified(entry);
            found = true;
        }
    }
    return found;
}

}  // namespace tavrin::battle
