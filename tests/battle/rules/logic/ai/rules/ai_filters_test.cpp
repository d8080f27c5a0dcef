// The decision code's candidate filters and finds over the skill table, and
// its unit, cell and group routines.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "battle/rules/logic/action/action_board.h"
#include "battle/rules/logic/ai/rules/ai_candidate_filters.h"
#include "battle/rules/logic/ai/rules/ai_unit_filters.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/skill_cache.h"

namespace battle_ai_filters {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
using action_board::side_of;

// Tests here build a short list by hand, pass it to one routine and compare what is left or the
// position returned. The candidate tests rest on the skill table that SetUp writes: these ids
// differ in a few row fields, so the ids that survive a filter show which field it read. The unit
// tests place units on the board and check footprints, directions, groups and keys. Routines that
// keep or remove return a new end, and only the part before it is compared.
constexpr std::int32_t plain = 0x22000010;     // no bits
constexpr std::int32_t marked84 = 0x22000011;  // byte 84 bit 7
constexpr std::int32_t marked80 = 0x22000012;  // byte 80 bit 6
constexpr std::int32_t bit4 = 0x22000013;      // byte 84 bit 4
constexpr std::int32_t bit5 = 0x22000014;      // byte 84 bit 5, type 2
constexpr std::int32_t bit5_marked = 0x22000015;
constexpr std::int32_t flag78 = 0x22000016;
constexpr std::int32_t own_basic = 0x22000017;      // attack class 0x22FFFFFF
constexpr std::int32_t basic = 0x22000018;          // attack class 0x22000001
constexpr std::int32_t typed2_second = 0x22000019;  // a second row of type 2
// SetUp writes no row for this id, so a lookup of it finds nothing. It tells filters that need a
// row from those that merely look for a bad one.
constexpr std::int32_t unknown = 0x220000FF;

// Builds a zeroed row and sets just the fields the filters differ on, by byte offset. The default
// attack class 0x22000100 equals neither of the two classes the basic-attack test uses, so a row
// is non-basic unless a test says otherwise.
info::skillinf_t filter_row(std::int32_t id, std::int32_t kind, std::uint8_t byte_84,
                            std::uint8_t byte_80 = 0, std::uint8_t byte_78 = 0,
                            std::int32_t attack_class = 0x22000100) {
    info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(12, attack_class);
    row.set_i32_at(28, kind);
    row.set_u8_at(78, byte_78);
    row.set_u8_at(80, byte_80);
    row.set_u8_at(84, byte_84);
    return row;
}

class CandidateFilters : public action_board::Board {
protected:
    void SetUp() override {
        Board::SetUp();
        // Rows go in by ascending id, with the two rows of typed2_second side by side. Its first
        // row has type 3 and its second type 2, so a routine that stops at the first row misses
        // the type.
        write_skills({filter_row(plain, 3, 0), filter_row(marked84, 3, 0x80),
                      filter_row(marked80, 3, 0, 0x40), filter_row(bit4, 3, 0x10),
                      filter_row(bit5, 2, 0x20), filter_row(bit5_marked, 3, 0x20 | 0x80),
                      filter_row(flag78, 3, 0, 0, 0x01),
                      filter_row(own_basic, 3, 0, 0, 0, 0x22FFFFFF),
                      filter_row(basic, 3, 0, 0, 0, 0x22000001), filter_row(typed2_second, 3, 0),
                      filter_row(typed2_second, 2, 0)});
    }

    // A candidate per id (0 for one without an option), rates as given.
    std::vector<logic::skill_candidate_t> candidates(const std::vector<std::int32_t>& ids,
                                                     float rate = 1.0f) {
        // Each learn entry gets its own allocation, owned by the fixture. It therefore keeps its
        // address when entries_ grows, and it outlives the list a test makes from it.
        std::vector<logic::skill_candidate_t> out;
        for (const std::int32_t id : ids) {
            if (id == 0) {
                // The empty candidate has an entry that tests false; ids() turns it back into 0.
                out.push_back({});
                continue;
            }
            entries_.push_back(std::make_unique<unit::learn_entry_t>(id, 0, 0, rate));
            out.push_back({entries_.back()->ref(), 0, 1});
        }
        return out;
    }
    static std::vector<std::int32_t> ids(const std::vector<logic::skill_candidate_t>& list,
                                         logic::candidate_iterator_t end) {
        // Reads up to the given end and not to list.end(), because the filters leave the vector's
        // size alone and what stands behind the new end is not part of the result.
        std::vector<std::int32_t> out;
        for (auto it = list.begin();
             it != std::vector<logic::skill_candidate_t>::const_iterator(end); ++it) {
            out.push_back(it->entry ? it->entry.skill_id() : 0);
        }
        return out;
    }

    std::vector<std::unique_ptr<unit::learn_entry_t>> entries_;
};

// Both filters need a row: the null option and the unknown id go, and the survivors keep their
// order.
TEST_F(CandidateFilters, KeepFiltersDropNullOptionsAndUnknownIds) {
    auto list = candidates({0, plain, unknown, marked84, marked80});
    auto end = logic::keep_known_candidates(list.begin(), list.end());
    EXPECT_EQ(ids(list, end), (std::vector<std::int32_t>{plain, marked84, marked80}));

    list = candidates({0, plain, unknown, marked84, marked80, bit5_marked});
    // A mark is bit 7 of byte 84 or bit 6 of byte 80. bit5_marked has byte 84 = 0x20 | 0x80 and
    // passes by bit 7, while plain has a row but neither bit and is dropped.
    end = logic::keep_marked_candidates(list.begin(), list.end());
    EXPECT_EQ(ids(list, end), (std::vector<std::int32_t>{marked84, marked80, bit5_marked}));
}

TEST_F(CandidateFilters, TypeTwoRemovalLooksAtEveryRowOfTheIdAndDropsNullOptions) {
    auto list = candidates({0, plain, bit5, typed2_second, unknown});
    // bit5 goes by its only row and typed2_second by its second one. The unknown id stays, unlike
    // in the keep filters, since no row of it says type 2.
    const auto end = logic::remove_type2_candidates(list.begin(), list.end());
    EXPECT_EQ(ids(list, end), (std::vector<std::int32_t>{plain, unknown}));
}

TEST_F(CandidateFilters, RemovalOfOneSkillKeepsTheOthersInOrder) {
    auto list = candidates({plain, bit4, plain, bit5});
    // Both occurrences of plain go, not just the first, and bit4 still stands before bit5.
    const auto end = logic::remove_candidates_of_skill(list.begin(), list.end(), plain);
    EXPECT_EQ(ids(list, end), (std::vector<std::int32_t>{bit4, bit5}));
}

TEST_F(CandidateFilters, StrongCandidatesNeedARateOfAHundredAndNoAttackMark) {
    auto list = candidates({plain, marked84, unknown}, 100.0f);
    auto weak = candidates({bit4}, 99.9f);
    // The weak candidate goes to the front so that the partition has to move something. Of {bit4
    // at 99.9, plain, marked84, unknown, null} only plain qualifies: bit4 misses the rate,
    // marked84 has bit 7, and the last two have no row. A rate of exactly 100 is enough.
    list.insert(list.begin(), weak.front());
    list.push_back({});
    const auto split = logic::partition_strong_candidates(list.begin(), list.end());
    EXPECT_EQ(split - list.begin(), 1);
    EXPECT_EQ(list.front().entry.skill_id(), plain);
}

TEST_F(CandidateFilters, FindsPassOverUnknownSkills) {
    // The position in this list is the expected answer: flag78 is 2, bit4 is 3, bit5 is 4 and
    // bit5_marked is 5. The unknown id at 0 must be stepped over by every find that reads a row.
    auto list = candidates({unknown, plain, flag78, bit4, bit5, bit5_marked});
    EXPECT_EQ(logic::first_flag78_candidate(list.begin(), list.end()) - list.begin(), 2);
    EXPECT_EQ(logic::first_bit4_candidate(list.begin(), list.end()) - list.begin(), 3);
    EXPECT_EQ(logic::first_bit5_candidate(list.begin(), list.end()) - list.begin(), 4);
    EXPECT_EQ(logic::first_bit5_type2_candidate(list.begin(), list.end()) - list.begin(), 4);
    EXPECT_EQ(logic::first_bit5_marked_candidate(list.begin(), list.end()) - list.begin(), 5);
    EXPECT_EQ(logic::find_candidate_of_skill(list.begin(), list.end(), bit4) - list.begin(), 3);
    // An id that is not in the list gives the end, which callers must compare with before they
    // dereference.
    EXPECT_EQ(logic::find_candidate_of_skill(list.begin(), list.end(), 0x22000077), list.end());

    auto none = candidates({unknown, plain, marked84});
    EXPECT_EQ(logic::first_bit4_candidate(none.begin(), none.end()), none.end());
    EXPECT_EQ(logic::first_bit5_marked_candidate(none.begin(), none.end()), none.end());
    // A marked bit-4 skill is not a bit-4 find.
    auto marked = candidates({bit5_marked});
    // Byte 84 of bit5_marked is 0xA0: bit 5 is set, but so is bit 7, and the plain bit-5 find
    // passes over it. The same skill is what first_bit5_marked_candidate finds at position 5
    // above.
    EXPECT_EQ(logic::first_bit5_candidate(marked.begin(), marked.end()), marked.end());
}

TEST_F(CandidateFilters, TheFirstNonBasicFindSkipsTheUnitsOwnBasicAttack) {
    // Record 10 has no master record and no kind-94 row: its basic attack
    // has the class 0x22000001, so 0x22FFFFFF stands for a basic attack.
    auto user = unit_at(0x20000001, side_of(0, 1));
    // Pins the precondition: the row of `basic` counts as basic only because its class equals this
    // range id. If the record's basic attack changed, the test stops here and not at a puzzling
    // position below.
    ASSERT_EQ(user->basic_attack().range_id, 0x22000001);
    auto list = candidates({unknown, basic, own_basic, plain});
    // Position 0 has no row, 1 has the unit's own class, 2 has 0x22FFFFFF, so plain at 3 is the
    // first left.
    EXPECT_EQ(logic::first_non_basic_candidate(list.begin(), list.end(), *user) - list.begin(), 3);
    auto only_basic = candidates({basic, own_basic});
    EXPECT_EQ(logic::first_non_basic_candidate(only_basic.begin(), only_basic.end(), *user),
              only_basic.end());
}

class UnitFilters : public action_board::Board {};

// A cell is adjacent to itself and to its diagonal neighbours; a distance of 2 on either axis is
// too far, even when the other axis agrees.
TEST_F(UnitFilters, CellTestsTakeTheirEdgesAndCorners) {
    EXPECT_TRUE(logic::cells_adjacent({3, 3}, {3, 3}));
    EXPECT_TRUE(logic::cells_adjacent({3, 3}, {4, 2}));
    EXPECT_FALSE(logic::cells_adjacent({3, 3}, {5, 3}));
    EXPECT_FALSE(logic::cells_adjacent({3, 3}, {3, 1}));

    // The ends are exclusive, so the rectangle holds the cells 2 and 3 on both axes. Near adds one
    // cell on each side, giving 1 to 4: the four corners pass, x = 5 and x = 0 do not.
    const logic::filter_rect_t rect{2, 2, 4, 4};
    for (const logic::filter_cell_t corner : {logic::filter_cell_t{1, 1}, {4, 1}, {1, 4}, {4, 4}}) {
        EXPECT_TRUE(logic::cell_near_rect(rect, corner)) << corner.x << "," << corner.y;
    }
    EXPECT_FALSE(logic::cell_near_rect(rect, {5, 3}));
    EXPECT_FALSE(logic::cell_near_rect(rect, {0, 2}));

    std::vector<logic::filter_cell_t> cells{{1, 1}, {2, 2}, {3, 3}, {4, 3}, {3, 2}};
    // Here the rectangle counts without the border: (1, 1) lies before it and (4, 3) is on the
    // exclusive end x = 4. The others keep their order.
    const auto end = logic::keep_cells_in_rect(cells.begin(), cells.end(), rect);
    cells.erase(end, cells.end());
    EXPECT_EQ(cells, (std::vector<logic::filter_cell_t>{{2, 2}, {3, 3}, {3, 2}}));
}

TEST_F(UnitFilters, AUnitCentredOnThePointIsRemovedForEveryDirection) {
    // A one-cell footprint's centre is its cell (2, 2).
    auto unit = unit_at(0x20000001, side_of(0, 1), 2, 2);
    // The offset from the point is zero, which has no direction, so the unit may not match even
    // direction 0. The null pointer is dropped as well.
    for (std::int32_t direction = 0; direction < 8; ++direction) {
        std::vector<logic::unit_pointer_t> units{unit, nullptr};
        const auto end =
            logic::keep_units_in_direction(units.begin(), units.end(), {2.0f, 2.0f}, direction);
        EXPECT_EQ(end, units.begin()) << direction;
    }
}

TEST_F(UnitFilters, UnitsAreKeptByTheirDirectionFromThePoint) {
    auto north = unit_at(0x20000001, side_of(0, 1), 2, 0);  // centre (2, 0)
    auto east = unit_at(0x20000002, side_of(0, 1), 4, 2);   // centre (4, 2)
    std::vector<logic::unit_pointer_t> units{north, nullptr, east};
    // Direction 2 is towards larger x and direction 0 towards smaller y. The null between the two
    // units is dropped.
    auto end = logic::keep_units_in_direction(units.begin(), units.end(), {2.0f, 2.0f}, 2);
    ASSERT_EQ(end - units.begin(), 1);
    EXPECT_EQ(units.front(), east);
    // The list is filled anew because the first call has already rearranged it.
    units = {north, east};
    end = logic::keep_units_in_direction(units.begin(), units.end(), {2.0f, 2.0f}, 0);
    ASSERT_EQ(end - units.begin(), 1);
    EXPECT_EQ(units.front(), north);
}

TEST_F(UnitFilters, RemovedUnitsLeaveTheirFootprintCellsOnly) {
    auto kept = unit_at(0x20000001, side_of(0, 1), 0, 0);
    auto gone = unit_at(0x20000002, side_of(0, 1), 3, 1);
    // Half-open again: x runs over 3 and 4, y over 1 and 2.
    gone->footprint = {3, 1, 5, 3};  // 2 x 2
    auto tested = unit_at(0x20000003, side_of(0, 1), 6, 2);
    std::vector<logic::unit_pointer_t> units{kept, nullptr, gone};
    logic::filter_cell_set_t cells;
    // Only `kept` is in the set, so `gone` is removed and its four cells are collected. The null
    // pointer is not removed and stays at position 1, which differs from the direction filter.
    auto end = logic::remove_units_outside_set(units.begin(), units.end(), {kept}, cells);
    EXPECT_EQ(end - units.begin(), 2);
    EXPECT_EQ(units[1], nullptr);
    // The footprint only: not the column x = 5 nor the row y = 3.
    EXPECT_EQ(cells, (logic::filter_cell_set_t{{3, 1}, {4, 1}, {3, 2}, {4, 2}}));

    units = {tested, kept, nullptr};
    // Cleared so that the check below sees the cells of this call alone.
    cells.clear();
    end = logic::remove_units_by_test(
        units.begin(), units.end(),
        [&](const logic::unit_pointer_t& unit) { return unit == tested; }, cells);
    EXPECT_EQ(end - units.begin(), 2);
    EXPECT_EQ(units[0], kept);
    EXPECT_EQ(cells, (logic::filter_cell_set_t{{6, 2}}));
}

TEST_F(UnitFilters, IdentityAndFreedomFinds) {
    auto a = unit_at(0x20000001, side_of(0, 1), 0, 0);
    auto b = unit_at(0x20000002, side_of(0, 1), 2, 0);
    auto c = unit_at(0x20000003, side_of(0, 1), 4, 0);
    // The null in front must be stepped over by both finds: the first unit other than a is b at 2,
    // the first a is at 1. Keeping a then leaves its two entries.
    std::vector<logic::unit_pointer_t> units{nullptr, a, b, a};
    EXPECT_EQ(logic::first_unit_other_than(units.begin(), units.end(), *a) - units.begin(), 2);
    EXPECT_EQ(logic::first_unit_same_as(units.begin(), units.end(), *a) - units.begin(), 1);
    auto end = logic::keep_units_same_as(units.begin(), units.end(), *a);
    EXPECT_EQ(end - units.begin(), 2);

    const auto hug = unit::begin_hug(a, b);
    // Without a real hug a and b would both be free and the find below would stop at 1. With it
    // both partners count as taken, and c at 3 is the first free unit.
    ASSERT_NE(hug, nullptr);
    units = {nullptr, a, b, c};
    EXPECT_EQ(logic::first_free_unit(units.begin(), units.end()) - units.begin(), 3);
}

TEST_F(UnitFilters, RectanglesOverlapOnlyAcrossExclusiveEnds) {
    auto unit = unit_at(0x20000001, side_of(0, 1), 2, 2);
    // The unit covers {2, 2, 3, 3}. The first rectangle ends at 2 and the second starts at 3, so
    // both only touch it; the third shares its cell.
    const std::vector<logic::filter_rect_t> rects{{0, 0, 2, 2}, {3, 2, 4, 3}, {2, 2, 3, 3}};
    EXPECT_EQ(logic::first_rect_overlapping_unit(rects.begin(), rects.end(), *unit) - rects.begin(),
              2);
}

TEST_F(UnitFilters, GroupRoutines) {
    auto a = unit_at(0x20000001, side_of(0, 1), 0, 0);
    a->dir = 3;
    // A group is its key, its count and its units. Count and number of units disagree on purpose,
    // so that a routine reading the wrong one gives another result.
    std::vector<logic::unit_group_t> groups{
        {1, 0, {}}, {3, 2, {a}}, {3, -1, {a, a}}, {5, 1, {a, nullptr, a}}};
    // The unit faces 3, and the first group with key 3 is at 1.
    EXPECT_EQ(logic::first_group_for_facing(groups.begin(), groups.end(), *a) - groups.begin(), 1);
    EXPECT_EQ(logic::first_nonempty_group(groups.begin(), groups.end()) - groups.begin(), 1);

    auto copy = groups;
    auto end = logic::keep_groups_with_key(copy.begin(), copy.end(), 3);
    EXPECT_EQ(end - copy.begin(), 2);
    copy = groups;
    // Only a count above zero passes: the groups with 2 and 1 stay, those with 0 and -1 go,
    // although the latter has two units. The key 5 group keeps its null entry.
    end = logic::keep_counted_groups(copy.begin(), copy.end());
    ASSERT_EQ(end - copy.begin(), 2);
    EXPECT_EQ(copy[1].key, 5);
    EXPECT_EQ(copy[1].units.size(), 3u);
    copy = groups;
    end = logic::keep_nonempty_groups(copy.begin(), copy.end());
    EXPECT_EQ(end - copy.begin(), 3);
    copy = groups;
    // Only {a, a} has exactly two entries, yet two groups are expected: {a, nullptr, a} holds two
    // units beside its null.
    end = logic::keep_groups_of_size(copy.begin(), copy.end(), 2);
    EXPECT_EQ(end - copy.begin(), 2);

    std::vector<std::int32_t> values{1, 3, 4, 3};
    // The two values equal to the facing 3 move to the front, so the split is at 2.
    const auto split = logic::partition_facing_first(values.begin(), values.end(), *a);
    EXPECT_EQ(split - values.begin(), 2);
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[1], 3);
}

TEST_F(UnitFilters, KeyRoutines) {
    const std::set<std::int32_t> keys{1, 2, 5};
    const std::set<std::int32_t> other{1, 2};
    // 1 and 2 are in the other set and 5 is the first that is not. The result may be dereferenced
    // here because a missing key exists.
    EXPECT_EQ(*logic::first_key_missing_from(keys.begin(), keys.end(), other), 5);

    auto handle = std::make_shared<int>(7);
    // The entries stand in ascending key order, and so do the keys to remove; the routine's name
    // asks for sorted input. The first and last entries go, and the middle one keeps its handle.
    std::vector<logic::keyed_handle_t> entries{{1, nullptr}, {4, handle}, {9, nullptr}};
    const auto end = logic::remove_keys_in_sorted(entries.begin(), entries.end(), {1, 9});
    ASSERT_EQ(end - entries.begin(), 1);
    EXPECT_EQ(entries[0].key, 4u);
    EXPECT_EQ(entries[0].handle, handle);
}

TEST_F(UnitFilters, EvaluationClearsTheCountsOfEveryUnitTheMapHolds) {
    auto a = unit_at(0x20000001, side_of(0, 1), 0, 0);
    auto b = unit_at(0x20000002, side_of(0, 1), 2, 0);
    auto c = unit_at(0x20000003, side_of(0, 1), 4, 0);
    std::vector<logic::unit_keyed_group_t> groups{{a, 2, {}}, {b, 3, {}}, {c, 4, {}}};
    std::vector<logic::unit_pointer_t> seen;
    const bool any = logic::evaluate_units_and_clear_counts(
        {a, nullptr},
        [&](const logic::unit_pointer_t& unit, std::set<std::int32_t>& values,
            std::vector<logic::unit_keyed_group_t>&, logic::unit_value_map_t& map) {
            seen.push_back(unit);
            values.insert(1);
            // operator[] inserts b with a default value. That alone makes the routine clear the
            // count of b, which was not among the units handed in.
            map[b];  // the evaluation adds b
            return false;
        },
        groups);
    EXPECT_FALSE(any);
    // The callback saw a only: the null pointer is not evaluated. The counts of a and b are now 0,
    // while c never entered the map and keeps its 4.
    EXPECT_EQ(seen, (std::vector<logic::unit_pointer_t>{a}));
    EXPECT_EQ(groups[0].count, 0);
    EXPECT_EQ(groups[1].count, 0);
    EXPECT_EQ(groups[2].count, 4);

    // The result is true as soon as one unit's evaluation is: b gives false and c gives true.
    EXPECT_TRUE(logic::evaluate_units_and_clear_counts(
        {b, c},
        [&](const logic::unit_pointer_t& unit, std::set<std::int32_t>&,
            std::vector<logic::unit_keyed_group_t>&,
            logic::unit_value_map_t&) { return unit == c; },
        groups));
}

}  // namespace battle_ai_filters
