// The floor-object list: keeping its entries sorted by cell, its change
// counter, and its queries by cell, by cell list and by rectangle, on and
// off a 6 x 4 floor.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/state/printers.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"

namespace {

namespace unit = tavrin::battle::unit;
using tavrin::battle::lower_list_t;
using tavrin::battle::lower_ptr;
using rect_t = tavrin::h_rect_t<std::int32_t>;

class LowerList : public testing::Test {
protected:
    // A floor object numbered n (serial 0x20000000 + n) at {x, y}.
    lower_ptr object(std::uint32_t n, std::int32_t x, std::int32_t y) {
        unit::lower_init_record_t record;
        record.serial = unit::serial_of(n);
        record.x = x;
        record.y = y;
        return std::make_shared<unit::lower_t>(record);
    }
    lower_ptr add(std::uint32_t n, std::int32_t x, std::int32_t y) {
        lower_ptr made = object(n, x, y);
        list_.add(made);
        return made;
    }
    // The numbers of objects, for comparisons.
    static std::vector<std::uint32_t> numbers(const std::vector<lower_ptr>& objects) {
        std::vector<std::uint32_t> out;
        for (const lower_ptr& o : objects) {
            out.push_back(o->serial - unit::serial_base);
        }
        return out;
    }
    std::vector<std::uint32_t> keys() const {
        std::vector<std::uint32_t> out;
        for (const auto& entry : list_.entries()) {
            out.push_back(static_cast<std::uint32_t>(entry.cell));
        }
        return out;
    }

    // A test that notes the number of every object offered and passes the
    // one numbered `pass` (none for 0).
    tavrin::battle::lower_test_t noting(std::uint32_t pass = 0) {
        return [this, pass](unit::lower_t& o) {
            offered_.push_back(o.serial - unit::serial_base);
            return pass != 0 && o.serial == unit::serial_of(pass);
        };
    }

    tavrin::stratum::floor_size_t floor_{6, 4, 24};
    lower_list_t list_{floor_};
    std::vector<std::uint32_t> offered_;
};

TEST_F(LowerList, CellIndexesOnAndOffTheFloor) {
    struct case_t {
        std::int32_t x;
        std::int32_t y;
        std::int32_t cell;
    };
    const case_t cases[] = {{0, 0, 0},  {5, 0, 5},  {0, 1, 6},   {5, 3, 23},
                            {6, 0, -1}, {0, 4, -1}, {-1, 0, -1}, {0, -1, -1}};
    for (const case_t& c : cases) {
        EXPECT_EQ(list_.cell_index(c.x, c.y), c.cell) << c.x << "," << c.y;
    }
}

TEST_F(LowerList, AddingKeysTheObjectAndQueriesSortByCellKeepingTheOrderOfACell) {
    add(1, 3, 2);   // 15
    add(2, 1, 0);   // 1
    add(3, 3, 2);   // 15
    add(4, -2, 1);  // off the floor
    EXPECT_FALSE(list_.add(nullptr));
    EXPECT_EQ(list_.entries().size(), 4u);
    EXPECT_EQ(list_.change_counter(), 4u);
    // Keys at once, order only at the next query.
    EXPECT_EQ(keys(), (std::vector<std::uint32_t>{15, 1, 15, 0xFFFFFFFF}));
    EXPECT_EQ(numbers(list_.objects_in_rect({3, 2, 4, 3})), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(keys(), (std::vector<std::uint32_t>{0xFFFFFFFF, 1, 15, 15}));
}

TEST_F(LowerList, AMovedObjectIsReKeyedAfterATouch) {
    const lower_ptr moving = add(1, 0, 0);
    add(2, 2, 0);
    EXPECT_TRUE(list_.any_in_rect({0, 0, 1, 1}));
    moving->x = 4;
    // Untouched, the list still answers from the old keys.
    EXPECT_TRUE(list_.any_in_rect({0, 0, 1, 1}));
    list_.touch();
    EXPECT_FALSE(list_.any_in_rect({0, 0, 1, 1}));
    EXPECT_EQ(numbers(list_.objects_in_rect({4, 0, 5, 1})), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(keys(), (std::vector<std::uint32_t>{2, 4}));
}

TEST_F(LowerList, TheChangeCounterSkipsZero) {
    list_.set_change_counter_for_testing(0xFFFFFFFEu);
    list_.touch();
    EXPECT_EQ(list_.change_counter(), 0xFFFFFFFFu);
    list_.touch();
    EXPECT_EQ(list_.change_counter(), 1u);
    list_.touch();
    EXPECT_EQ(list_.change_counter(), 2u);
}

TEST_F(LowerList, ErasingBySerialRemovesEveryEntryOfTheObject) {
    const lower_ptr twice = add(1, 0, 0);
    list_.add(twice);
    add(2, 1, 0);
    EXPECT_EQ(list_.erase_by_serial(unit::serial_of(1)), 2u);
    EXPECT_EQ(list_.erase_by_serial(unit::serial_of(9)), 0u);
    ASSERT_EQ(list_.entries().size(), 1u);
    EXPECT_EQ(list_.entries()[0].object->serial, unit::serial_of(2));
}

TEST_F(LowerList, ErasingWhereTheTestHoldsAsksAboutEveryObjectFirst) {
    add(3, 2, 0);
    add(1, 0, 0);
    add(2, 1, 0);
    const std::uint32_t counter = list_.change_counter();
    // The test queries the list while it asks: every object is still there.
    const std::vector<std::uint32_t> erased = list_.erase_where([this](unit::lower_t& o) {
        offered_.push_back(static_cast<std::uint32_t>(list_.entries().size()));
        return o.serial != unit::serial_of(2);
    });
    EXPECT_EQ(offered_, (std::vector<std::uint32_t>{3, 3, 3}));
    // In list order (by cell), the others keep theirs.
    EXPECT_EQ(erased, (std::vector<std::uint32_t>{unit::serial_of(1), unit::serial_of(3)}));
    ASSERT_EQ(list_.entries().size(), 1u);
    EXPECT_EQ(list_.entries()[0].object->serial, unit::serial_of(2));
    EXPECT_EQ(list_.change_counter(), counter + 1);
    // Nothing accepted: the counter stays.
    EXPECT_TRUE(list_.erase_where([](unit::lower_t&) { return false; }).empty());
    EXPECT_EQ(list_.change_counter(), counter + 1);
}

TEST_F(LowerList, RectanglesWalkRowByRowAndCellsInListOrder) {
    add(5, 2, 1);
    add(1, 1, 1);
    add(3, 2, 0);
    add(2, 2, 1);
    std::vector<lower_ptr> out{object(9, 0, 0)};
    list_.collect_in_rect({1, 0, 3, 2}, out);
    // The 9 was there before: appended to, never cleared.
    EXPECT_EQ(numbers(out), (std::vector<std::uint32_t>{9, 3, 1, 5, 2}));

    EXPECT_TRUE(list_.any_in_rect_if({1, 0, 3, 2}, noting(5)));
    EXPECT_EQ(offered_, (std::vector<std::uint32_t>{3, 1, 5}));
}

TEST_F(LowerList, EmptyRectanglesHaveNoCells) {
    add(1, 1, 1);
    const rect_t empty_rects[] = {{1, 1, 2, 1}, {1, 2, 2, 1}, {1, 1, 1, 2}, {2, 1, 1, 2}};
    for (const rect_t& r : empty_rects) {
        EXPECT_FALSE(list_.any_in_rect(r));
        std::vector<lower_ptr> out;
        list_.collect_in_rect(r, out);
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(list_.objects_in_rect(r).empty());
    }
}

TEST_F(LowerList, ARectangleReachingOffTheFloorFindsTheObjectsOffIt) {
    add(1, 9, 9);
    add(2, 0, 0);
    // Only on-floor cells: the object off the floor is not found.
    EXPECT_FALSE(list_.any_in_rect({1, 1, 3, 3}));
    EXPECT_TRUE(list_.any_in_rect({5, 3, 7, 4}));
    EXPECT_TRUE(list_.any_in_rect({-1, 2, 0, 3}));
    EXPECT_TRUE(list_.any_at_cell(-1, [](unit::lower_t&) { return true; }));
    // Once per cell off the floor when collected, once each when listed.
    std::vector<lower_ptr> out;
    list_.collect_in_rect({-1, 0, 1, 1}, out);
    EXPECT_EQ(numbers(out), (std::vector<std::uint32_t>{1, 2}));
    out.clear();
    list_.collect_in_rect({-2, 0, 1, 1}, out);
    EXPECT_EQ(numbers(out), (std::vector<std::uint32_t>{1, 1, 2}));
    EXPECT_EQ(numbers(list_.objects_in_rect({-2, 0, 1, 1})), (std::vector<std::uint32_t>{1, 2}));
    // A one-cell rectangle off the floor gives the objects keyed -1.
    EXPECT_EQ(numbers(list_.objects_in_rect({40, 40, 41, 41})), (std::vector<std::uint32_t>{1}));
}

TEST_F(LowerList, AHugeRectangleWithoutObjectsOffTheFloorKeepsToTheFloor) {
    add(1, 5, 3);
    const rect_t everything{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_TRUE(list_.any_in_rect(everything));
    EXPECT_EQ(numbers(list_.objects_in_rect(everything)), (std::vector<std::uint32_t>{1}));
}

TEST_F(LowerList, GatheredObjectsComeOnceEachBySerial) {
    // Mended: ordered by serial, not by address, so reruns and restores
    // agree.
    add(7, 3, 0);
    add(2, 4, 0);
    const lower_ptr both = add(5, 1, 0);
    list_.add(both);  // one object with two entries
    add(4, 1, 0);
    EXPECT_EQ(numbers(list_.objects_in_rect({0, 0, 6, 1})),
              (std::vector<std::uint32_t>{2, 4, 5, 7}));
    // One cell keeps the list order, duplicates included.
    EXPECT_EQ(numbers(list_.objects_in_rect({1, 0, 2, 1})), (std::vector<std::uint32_t>{5, 5, 4}));
    EXPECT_EQ(numbers(list_.objects_in_rect_where(
                  {0, 0, 6, 1}, [](unit::lower_t& o) { return o.serial != unit::serial_of(4); })),
              (std::vector<std::uint32_t>{2, 5, 7}));
}

TEST_F(LowerList, AnObjectOnTwoListedCellsIsOfferedOnce) {
    add(3, 2, 0);
    add(1, 0, 0);
    add(2, 0, 0);
    list_.any_in_cells({2, 0, 2, 0}, noting());
    EXPECT_EQ(offered_, (std::vector<std::uint32_t>{1, 2, 3}));

    // Exactly one cell: the cell's objects in list order until one passes.
    offered_.clear();
    list_.any_in_cells({0}, noting(1));
    EXPECT_EQ(offered_, (std::vector<std::uint32_t>{1}));

    // Stops at the first object the test passes.
    offered_.clear();
    list_.any_in_cells({2, 0}, noting(2));
    EXPECT_EQ(offered_, (std::vector<std::uint32_t>{1, 2}));

    std::vector<lower_ptr> out;
    list_.collect_at_cells({2, 0, 7}, out);
    EXPECT_EQ(numbers(out), (std::vector<std::uint32_t>{3, 1, 2}));
}

TEST_F(LowerList, FindInAreaByCellOrByRectangle) {
    add(3, 1, 1);
    add(1, 1, 1);
    add(2, 2, 2);
    EXPECT_FALSE(list_.find_in_area({1, 1, 2, 2}, noting()));
    EXPECT_EQ(offered_, (std::vector<std::uint32_t>{3, 1}));  // list order of the cell
    offered_.clear();
    EXPECT_FALSE(list_.find_in_area({1, 1, 3, 3}, noting()));
    EXPECT_EQ(offered_, (std::vector<std::uint32_t>{1, 2, 3}));  // by serial
    offered_.clear();
    EXPECT_TRUE(list_.find_in_area({0, 0, 3, 3}, noting(2)));
    EXPECT_EQ(offered_, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_FALSE(list_.any_at_cell(list_.cell_index(0, 0), [](unit::lower_t&) { return true; }));
}

}  // namespace
