// The act's target choice over the outcome's placements, on the kit's
// two-room floor (width 14, rooms at x 1..4 and 9..12, y 1..3).

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/rules/logic/action/execute/execute_act.h"
#include "battle/rules/outcome/outcome.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/system.h"
#include "tlib/info_tables.h"

namespace battle_act_target_choice {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
using rect_t = logic::cell_rect_t;

constexpr std::int32_t hero = 10;
constexpr std::int32_t slime = 500;
// Bit 1 of byte 70: not a proper target.
constexpr std::int32_t shade = 501;

class TargetChoice : public testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = hero, .bases = {50, 5, 5, 5}},
                       {.id = slime, .bases = {30, 1, 1, 1}},
                       {.id = shade, .bases = {30, 1, 1, 1}, .flags_70 = 0x02}});
        hero_ = battle_.player(2, 2);
    }

    static logic::outcome_entry_t entry(rect_t rect, logic::outcome_targets_t targets = {}) {
        logic::outcome_entry_t e;
        e.rect = rect;
        e.cells = logic::rect_cells(rect);
        e.targets = std::move(targets);
        return e;
    }

    battle_kit::floor_battle_t battle_;
    std::shared_ptr<unit::player_unit_t> hero_;
};

TEST_F(TargetChoice, NoPlacementLeavesTheUsersFootprintAndNoTargets) {
    std::vector<logic::outcome_entry_t> entries;
    const logic::act_area_t area = logic::choose_act_area(*hero_, entries, nullptr);
    EXPECT_EQ(area.rect, (rect_t{2, 2, 3, 3}));
    EXPECT_TRUE(area.cells.empty());
    EXPECT_TRUE(area.targets.empty());
}

TEST_F(TargetChoice, OnePlacementWithoutTargetsKeepsItsArea) {
    std::vector<logic::outcome_entry_t> entries{entry({3, 1, 4, 2})};
    const logic::act_area_t area = logic::choose_act_area(*hero_, entries, nullptr);
    EXPECT_EQ(area.rect, (rect_t{3, 1, 4, 2}));
    ASSERT_EQ(area.cells.size(), 1u);
    EXPECT_EQ(area.cells[0].x, 3);
    EXPECT_EQ(area.cells[0].y, 1);
    EXPECT_TRUE(area.targets.empty());
}

TEST_F(TargetChoice, TheAimedTargetsPlacementWinsOverANearerOne) {
    auto near = battle_.enemy(3, 2, slime);
    auto far = battle_.enemy(4, 3, slime);
    std::vector<logic::outcome_entry_t> entries{entry({3, 2, 4, 3}, {near}),
                                                entry({4, 3, 5, 4}, {far})};
    const logic::act_area_t area = logic::choose_act_area(*hero_, entries, far.get());
    EXPECT_EQ(area.rect, (rect_t{4, 3, 5, 4}));
    ASSERT_EQ(area.targets.size(), 1u);
    EXPECT_EQ(area.targets[0], far);
}

TEST_F(TargetChoice, AnAimedTargetOutsideEveryPlacementTakesItsDirectionWithTheMostTargets) {
    // The hero's centre is (2.5, 2.5); the aimed enemy at (4, 2) lies east
    // (direction of (2, 0)). Two placements lie east: (3, 2) with one target
    // and the 2 x 1 rectangle at (3, 2)..(5, 3) with two; one lies south.
    auto aimed = battle_.enemy(4, 1, slime);
    auto a = battle_.enemy(3, 2, slime);
    auto b = battle_.enemy(4, 2, slime);
    auto c = battle_.enemy(2, 3, slime);
    std::vector<logic::outcome_entry_t> entries{entry({2, 3, 3, 4}, {c}), entry({3, 2, 4, 3}, {a}),
                                                entry({3, 2, 5, 3}, {a, b})};
    // The aimed enemy's centre (4.5, 1.5) is north-east: no placement.
    // Move it east of the hero instead.
    aimed->footprint = {5, 2, 6, 3};
    const logic::act_area_t area = logic::choose_act_area(*hero_, entries, aimed.get());
    EXPECT_EQ(area.rect, (rect_t{3, 2, 5, 3}));
    EXPECT_EQ(area.targets.size(), 2u);
}

TEST_F(TargetChoice, WithNonePlacedInTheAimedDirectionTheNearestWins) {
    // The aimed enemy lies north (y smaller); both placements lie south and
    // east: the nearer, (3, 2), at squared distance 1, wins over (2, 3)..(2, 4)?
    // (2, 3) has centre (2.5, 3.5): squared distance 1 as well, so the first
    // of the two equal distances wins.
    auto aimed = battle_.enemy(2, 1, slime);
    auto a = battle_.enemy(2, 3, slime);
    auto b = battle_.enemy(3, 2, slime);
    aimed->footprint = {2, 0, 3, 1};
    std::vector<logic::outcome_entry_t> entries{entry({2, 3, 3, 4}, {a}), entry({3, 2, 4, 3}, {b}),
                                                entry({4, 3, 5, 4}, {b})};
    const logic::act_area_t area = logic::choose_act_area(*hero_, entries, aimed.get());
    EXPECT_EQ(area.rect, (rect_t{2, 3, 3, 4}));
}

TEST_F(TargetChoice, EqualDistancesTakeTheFirstPlacement) {
    auto a = battle_.enemy(3, 2, slime);
    auto b = battle_.enemy(1, 2, slime);
    // Both centres are one cell from (2.5, 2.5).
    for (const bool swapped : {false, true}) {
        std::vector<logic::outcome_entry_t> entries{entry({3, 2, 4, 3}, {a}),
                                                    entry({1, 2, 2, 3}, {b})};
        if (swapped) {
            std::swap(entries[0], entries[1]);
        }
        const logic::act_area_t area = logic::choose_act_area(*hero_, entries, nullptr);
        EXPECT_EQ(area.rect, swapped ? (rect_t{1, 2, 2, 3}) : (rect_t{3, 2, 4, 3}));
    }
}

TEST_F(TargetChoice, AFoeDropsPlacementsWithoutAProperTargetWhenOthersHaveOne) {
    // The user is an enemy at (10, 2); the nearer placement holds only a
    // shade (byte 70 bit 1), the farther a proper unit.
    auto user = battle_.enemy(10, 2, slime);
    auto shadow = battle_.enemy(11, 2, shade);
    auto proper = battle_.enemy(12, 3, slime);
    std::vector<logic::outcome_entry_t> entries{entry({11, 2, 12, 3}, {shadow}),
                                                entry({12, 3, 13, 4}, {proper})};
    const logic::act_area_t area = logic::choose_act_area(*user, entries, nullptr);
    EXPECT_EQ(area.rect, (rect_t{12, 3, 13, 4}));
    // The player keeps the nearer one: the rule is for companions and foes.
    std::vector<logic::outcome_entry_t> again{entry({11, 2, 12, 3}, {shadow}),
                                              entry({12, 3, 13, 4}, {proper})};
    hero_->footprint = {10, 2, 11, 3};
    EXPECT_EQ(logic::choose_act_area(*hero_, again, nullptr).rect, (rect_t{11, 2, 12, 3}));
}

TEST_F(TargetChoice, TargetsAtEqualDistancesKeepTheirOrder) {
    // (3, 2) and (1, 2) are both one cell from the hero, (4, 2) two.
    auto east = battle_.enemy(3, 2, slime);
    auto far = battle_.enemy(4, 2, slime);
    auto west = battle_.enemy(1, 2, slime);
    std::vector<std::shared_ptr<unit::unit_t>> targets{far, west, east};
    logic::sort_act_targets(*hero_, targets, false);
    EXPECT_EQ(targets, (std::vector<std::shared_ptr<unit::unit_t>>{west, east, far}));
    std::vector<std::shared_ptr<unit::unit_t>> other{east, far, west};
    logic::sort_act_targets(*hero_, other, false);
    EXPECT_EQ(other, (std::vector<std::shared_ptr<unit::unit_t>>{east, west, far}));
    logic::sort_act_targets(*hero_, other, true);
    EXPECT_EQ(other, (std::vector<std::shared_ptr<unit::unit_t>>{far, west, east}));
}

TEST(SegmentCells, SamplesAreQuarterStepsFromTheStart) {
    // From (2.5, 2.5) to the centre of (5, 2), length 3: samples at x =
    // 2.75, 3.0, ..., 5.25 (k = 1 to 11), cells 2 (k 1), 3 (k 2-5), 4
    // (k 6-9), 5 (k 10-11).
    const auto cells = logic::segment_cells({2.5f, 2.5f}, {5, 2});
    std::vector<std::int32_t> xs;
    for (const auto& cell : cells) {
        EXPECT_EQ(cell.y, 2);
        xs.push_back(cell.x);
    }
    EXPECT_EQ(xs, (std::vector<std::int32_t>{2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5}));
    // A long diagonal: sample k lies exactly at k x 0.25 along it, so the
    // last sample of a 40-cell segment is still inside the target's cell.
    const auto diagonal = logic::segment_cells({0.5f, 0.5f}, {40, 0});
    ASSERT_FALSE(diagonal.empty());
    EXPECT_EQ(diagonal.back().x, 40);
    EXPECT_EQ(diagonal.size(), 159u);
}

}  // namespace battle_act_target_choice
