// The landing cell of a displaced unit, over sets of cells where it can
// stand. The expected orders are worked out by hand from the nudged target.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/state/printers.h"
#include "battle/rules/unit/landing.h"
#include "tools/battle_kit/state/settable_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace unit = tavrin::battle::unit;
using cell_t = unit::cell_pos_t;

constexpr std::int32_t unset = static_cast<std::int32_t>(0x80000000u);

class Landing : public testing::Test {
protected:
    void SetUp() override {
        row_ = battle_kit::unit_row({.id = 1, .size = 1});
        big_row_ = battle_kit::unit_row({.id = 2, .size = 2});
    }

    std::shared_ptr<battle_kit::test_unit_t> anchor_at(std::int32_t x, std::int32_t y,
                                                       bool big = false) {
        unit::init_record_t record;
        record.record = big ? &big_row_ : &row_;
        record.x = x;
        record.y = y;
        return battle_kit::make_test_unit(record);
    }

    // A stand test over `free` cells that notes every cell it is asked.
    unit::stand_test_t stand_on(std::set<std::pair<std::int32_t, std::int32_t>> free) {
        return [this, free = std::move(free)](cell_t c) {
            asked_.push_back(c);
            return free.count({c.x, c.y}) != 0;
        };
    }

    tavrin::info::unitinf_t row_{};
    tavrin::info::unitinf_t big_row_{};
    std::vector<cell_t> asked_;
};

TEST_F(Landing, AFreeWantedCellWinsWhateverTheAnchor) {
    const auto anchor = anchor_at(5, 5);
    EXPECT_EQ(unit::find_landing_cell(*anchor, {30, -4}, stand_on({{30, -4}})),
              (unit::landing_t{30, -4, true}));
    EXPECT_EQ(asked_, (std::vector<cell_t>{{30, -4}}));
}

TEST_F(Landing, RingOneIsOrderedByDistanceToTheNudgedTarget) {
    // Anchor centre c = (5, 5), wanted (7, 5): v = (2, 0), the angle turns
    // by 0.017453292 and the length grows to 2.1, so t = (7.09968, 5.03665).
    // Squared distances of ring 1: (6,5) 1.2107, (6,6) 2.1374, (6,4) 2.2840,
    // (5,6) 5.3367, (5,4) 5.4833, (4,5) 9.6094, (4,6) 10.5361, (4,4) 10.6827.
    // Without the nudge (6,6) and (6,4) would tie and (6,4) come first.
    const auto anchor = anchor_at(5, 5);
    const unit::landing_t found = unit::find_landing_cell(*anchor, {7, 5}, stand_on({{4, 4}}));
    EXPECT_EQ(found, (unit::landing_t{4, 4, true}));
    EXPECT_EQ(asked_, (std::vector<cell_t>{
                          {7, 5}, {6, 5}, {6, 6}, {6, 4}, {5, 6}, {5, 4}, {4, 5}, {4, 6}, {4, 4}}));

    asked_.clear();
    EXPECT_EQ(unit::find_landing_cell(*anchor, {7, 5}, stand_on({{6, 6}, {6, 4}})),
              (unit::landing_t{6, 6, true}));
}

TEST_F(Landing, EqualDistancesGoRowByRowThenColumnByColumn) {
    // Wanted at the centre: no nudge; the four sides at 1, then the corners
    // at 2.
    const auto anchor = anchor_at(5, 5);
    const unit::landing_t found = unit::find_landing_cell(*anchor, {5, 5}, stand_on({}));
    EXPECT_FALSE(found.found);
    ASSERT_GE(asked_.size(), 9u);
    EXPECT_EQ(std::vector<cell_t>(asked_.begin(), asked_.begin() + 9),
              (std::vector<cell_t>{
                  {5, 5}, {5, 4}, {4, 5}, {6, 5}, {5, 6}, {4, 4}, {6, 4}, {4, 6}, {6, 6}}));
}

TEST_F(Landing, AnUnsetWantedCellWalksEachRingInRowAndColumnOrder) {
    // Mended: the NaN distances of an unset target compare equal, so the
    // rows and columns decide.
    const auto anchor = anchor_at(5, 5);
    const unit::landing_t found =
        unit::find_landing_cell(*anchor, {unset, unset}, stand_on({{6, 6}}));
    EXPECT_EQ(found, (unit::landing_t{6, 6, true}));
    EXPECT_EQ(asked_,
              (std::vector<cell_t>{
                  {unset, unset}, {4, 4}, {5, 4}, {6, 4}, {4, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}}));
}

TEST_F(Landing, NothingWithinEightRingsGivesTheAnchorsCornerNotFound) {
    const auto anchor = anchor_at(5, 5);
    // A cell on ring 9 does not count.
    const unit::landing_t found = unit::find_landing_cell(*anchor, {9, 9}, stand_on({{14, 5}}));
    EXPECT_EQ(found, (unit::landing_t{5, 5, false}));
    // The wanted cell, then 8 x ring cells on each ring 1..8.
    EXPECT_EQ(asked_.size(), 1u + 8u * 36u);
    // Ring 8 is the last one asked.
    EXPECT_TRUE(std::find(asked_.begin(), asked_.end(), cell_t{13, 5}) != asked_.end());
    EXPECT_TRUE(std::find(asked_.begin(), asked_.end(), cell_t{14, 5}) == asked_.end());
}

TEST_F(Landing, TheRingsGoAroundTheWholeFootprint) {
    // A 2 x 2 anchor at (2, 2): ring 1 is x 1..4, y 1..4 without the inner
    // 2 x 2, twelve cells; ring 2 is twenty.
    const auto anchor = anchor_at(2, 2, true);
    const unit::landing_t found = unit::find_landing_cell(*anchor, {0, 0}, stand_on({{0, 5}}));
    EXPECT_EQ(found, (unit::landing_t{0, 5, true}));
    std::set<std::pair<std::int32_t, std::int32_t>> ring1;
    for (std::size_t i = 1; i <= 12; ++i) {
        ring1.insert({asked_[i].x, asked_[i].y});
    }
    EXPECT_EQ(ring1.size(), 12u);
    for (const auto& [x, y] : ring1) {
        EXPECT_TRUE(x == 1 || x == 4 || y == 1 || y == 4) << x << "," << y;
        EXPECT_TRUE(x >= 1 && x <= 4 && y >= 1 && y <= 4) << x << "," << y;
    }
    // (0, 5) lies on ring 2, asked after all of ring 1.
    const auto at = std::find(asked_.begin(), asked_.end(), cell_t{0, 5});
    EXPECT_GT(at - asked_.begin(), 12);
}

}  // namespace
