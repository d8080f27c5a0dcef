// The ring summon (kind 73) and the escort summon (kind 77): the ring's
// order around 1 x 1 and 2 x 2 users (drawn as grids), the refills of the
// records and of the ring, the template row and the floor's enemies, the
// counters, and the escorts kept away from the party.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/rules/logic/action/calls/call_actions.h"
#include "battle/rules/shared/grid_geometry.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/tables.h"
#include "summons_board.h"

namespace battle_summons_rings {

using namespace summons_board;

// The ring's cells numbered by their order (1 to 9, then A, B, C) on a
// grid of `width` x `height` cells, the footprint drawn as U.
std::vector<std::string> ring_grid(const tavrin::h_rect_t<std::int32_t>& footprint,
                                   std::int32_t facing, std::int32_t width, std::int32_t height) {
    std::vector<std::string> rows(static_cast<std::size_t>(height),
                                  std::string(static_cast<std::size_t>(width), '.'));
    for (std::int32_t y = footprint.y0; y < footprint.y1; ++y) {
        for (std::int32_t x = footprint.x0; x < footprint.x1; ++x) {
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 'U';
        }
    }
    const char* marks = "123456789ABCDEFG";
    const auto ring = logic::summon_ring(footprint, facing);
    for (std::size_t i = 0; i < ring.size() && i < 16; ++i) {
        rows[static_cast<std::size_t>(ring[i].y)][static_cast<std::size_t>(ring[i].x)] = marks[i];
    }
    return rows;
}

// Facing north: the three front cells first, the west one (negative
// relative angle) before the east one; then the sides, the back corners
// and the back.
TEST(SummonsRing, AOneCellUserFacingNorthOrdersItsRingByAngle) {
    EXPECT_EQ(ring_grid({1, 1, 2, 2}, 0, 3, 3), (std::vector<std::string>{"213", "4U5", "687"}));
    const auto ring = logic::summon_ring({1, 1, 2, 2}, 0);
    std::vector<std::int32_t> facings;
    for (const auto& c : ring) {
        facings.push_back(c.facing);
    }
    // The direction of each key: 0, pi/4 twice, pi/2 twice, 3 pi/4 twice,
    // pi less an ulp.
    EXPECT_EQ(facings, (std::vector<std::int32_t>{0, 1, 1, 2, 2, 3, 3, 4}));
}

TEST(SummonsRing, TheOrderTurnsWithTheFacing) {
    // Facing east: the east cell first, north-east (negative) before
    // south-east.
    EXPECT_EQ(ring_grid({1, 1, 2, 2}, 2, 3, 3), (std::vector<std::string>{"642", "8U1", "753"}));
}

// A 2 x 2 user centred on (2.5, 2.5): the keys are |atan2| of the half-cell
// offsets, 0.32, 0.79, 1.25, 1.89, 2.36 and 2.82, each on the west side
// first.
TEST(SummonsRing, ATwoByTwoUserOrdersItsTwelveCells) {
    EXPECT_EQ(ring_grid({2, 2, 4, 4}, 0, 6, 6), (std::vector<std::string>{
                                                    "......",
                                                    ".3124.",
                                                    ".5UU6.",
                                                    ".7UU8.",
                                                    ".9BCA.",
                                                    "......",
                                                }));
}

class SummonsRingAction : public Board {
protected:
    void y_row(std::int32_t p1, std::int32_t slots) {
        auto& r = row(73);
        r.set_i32_at(32, p1);
        r.set_i32_at(36, slots);
        r.set_i32_at(40, 0);
        r.set_i32_at(44, 0);
        r.set_i32_at(48, static_cast<std::int32_t>(0x80000000u));
    }
    // The template row of the floor table naming `ids` in its first slots,
    // and the current floor with `weights` over the same columns.
    void template_row(const std::vector<std::int32_t>& ids, const std::vector<float>& weights) {
        tavrin::info::floorinf_t slots =
            battle_kit::floor_row({.serial = static_cast<std::int32_t>(0x80000000u)});
        for (std::size_t i = 0; i < ids.size(); ++i) {
            slots.set_weight(i, static_cast<float>(ids[i]));
        }
        tavrin::info::floorinf_t current = battle_kit::floor_row({.serial = 3001, .level = 1});
        for (std::size_t i = 0; i < weights.size(); ++i) {
            current.set_weight(i, weights[i]);
        }
        battle_.floors({slots, current}, 3001);
    }
};

TEST_F(SummonsRingAction, FacingNorthTheFrontCellsFillFirstWestBeforeEast) {
    template_row({called_id}, {});
    auto p = player(1, 7);
    auto caller = enemy(4, 4, caller_id, 1, 0);
    y_row(3, 1);
    const std::uint32_t before = last_serial();
    ASSERT_TRUE(compute<logic::y_summon_t>(caller, p));
    const auto made = made_since(before);
    ASSERT_EQ(made.size(), 3u);
    const std::vector<std::pair<std::int32_t, std::int32_t>> cells = {
        {made[0]->footprint.x0, made[0]->footprint.y0},
        {made[1]->footprint.x0, made[1]->footprint.y0},
        {made[2]->footprint.x0, made[2]->footprint.y0}};
    EXPECT_EQ(cells, (std::vector<std::pair<std::int32_t, std::int32_t>>{{4, 3}, {3, 3}, {5, 3}}));
    // Each faces away from the user's centre.
    EXPECT_EQ(made[0]->dir, 0);
    EXPECT_EQ(made[1]->dir, 7);
    EXPECT_EQ(made[2]->dir, 1);
    EXPECT_EQ(tavrin::data::ring_summon_uses(dungeon()), 1);
}

TEST_F(SummonsRingAction, MoreUnitsThanRecordsRefillThemInANewOrder) {
    template_row({called_id, other_called_id}, {});
    auto p = player(1, 7);
    auto caller = enemy(4, 4, caller_id, 1, 0);
    y_row(5, 2);
    const std::uint32_t before = last_serial();
    ASSERT_TRUE(compute<logic::y_summon_t>(caller, p));
    const auto made = made_since(before);
    ASSERT_EQ(made.size(), 5u);
    // Two records per pass: each pair holds both.
    for (std::size_t pass = 0; pass < 2; ++pass) {
        std::vector<std::int32_t> ids = {made[2 * pass]->record_id(),
                                         made[2 * pass + 1]->record_id()};
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::int32_t>{called_id, other_called_id})) << pass;
    }
}

TEST_F(SummonsRingAction, MoreUnitsThanRingCellsReuseTheRingFromTheFront) {
    template_row({called_id}, {});
    auto p = player(1, 7);
    auto caller = enemy(4, 4, caller_id, 1, 0);
    y_row(10, 1);
    const std::uint32_t before = last_serial();
    ASSERT_TRUE(compute<logic::y_summon_t>(caller, p));
    const auto made = made_since(before);
    // Eight on the ring; the ninth and tenth search on from the front cells
    // (taken), so they stand beyond the ring.
    ASSERT_EQ(made.size(), 10u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(tavrin::battle::logic::cell_distance(
                      {made[i]->footprint.x0, made[i]->footprint.y0}, {4, 4}),
                  1)
            << i;
    }
    for (std::size_t i = 8; i < 10; ++i) {
        EXPECT_EQ(tavrin::battle::logic::cell_distance(
                      {made[i]->footprint.x0, made[i]->footprint.y0}, {4, 4}),
                  2)
            << i;
    }
}

TEST_F(SummonsRingAction, WithoutSlotsTheFloorsEnemiesAreCalled) {
    // No slot read (offset 36 of 0): the race list of the template row's
    // columns, weighted by the current floor.
    template_row({other_called_id}, {1.0f});
    auto p = player(1, 7);
    auto caller = enemy(4, 4, caller_id, 1, 0);
    y_row(2, 0);
    const std::uint32_t before = last_serial();
    ASSERT_TRUE(compute<logic::y_summon_t>(caller, p));
    const auto made = made_since(before);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->record_id(), other_called_id);
}

TEST_F(SummonsRingAction, WithoutATemplateRowNothingIsFound) {
    auto p = player(1, 7);
    auto caller = enemy(4, 4, caller_id, 1, 0);
    y_row(2, 1);
    EXPECT_FALSE(compute<logic::y_summon_t>(caller, p));
    // The counter moved all the same; the planner stream did not.
    EXPECT_EQ(tavrin::data::ring_summon_uses(dungeon()), 1);
    EXPECT_EQ(logic::ai_of(*caller)->stream[3], tavrin::Xorshift::xorshift_t<64>(planner_seed));
}

TEST_F(SummonsRingAction, TheUseClearsTheCalledByteAndStepsThePlannerOnce) {
    template_row({called_id}, {});
    auto p = player(1, 7);
    auto caller = enemy(4, 4, caller_id, 1, 0);
    tavrin::data::set_called_companion(dungeon(), true);
    y_row(4, 1);
    ASSERT_TRUE(compute<logic::y_summon_t>(caller, p));
    EXPECT_FALSE(tavrin::data::called_companion(dungeon()));
    tavrin::Xorshift::xorshift_t<64> once(planner_seed);
    once.next();
    EXPECT_EQ(logic::ai_of(*caller)->stream[3], once);
}

TEST_F(SummonsRingAction, EachPlacedUnitIsGrantedTheRowsConditions) {
    constexpr std::int32_t granted_id = 0x24000003;
    tavrin::info::conditioninf_t condition{};
    condition.set_i32_at(0, granted_id);
    for (std::size_t at = 24; at < 48; at += 2) {
        condition.set_i16_at(at, 3);
    }
    gamedata_test::write_table(battle_.tree, "btCondition",
                               std::vector<tavrin::info::conditioninf_t>{condition});
    // The group's row of the passive table (kind 200, as a condition group).
    tavrin::info::passiveinf_t group_row{};
    group_row.set_i32_at(0, granted_id);
    group_row.set_i32_at(12, 200);
    battle_.passives({group_row});
    tavrin::info::invalidate_tables();
    template_row({called_id}, {});
    auto p = player(1, 7);
    auto caller = enemy(4, 4, caller_id, 1, 0);
    y_row(2, 1);
    row_.set_i32_at(44, granted_id);
    row_.set_i32_at(40, 1);
    const std::uint32_t before = last_serial();
    ASSERT_TRUE(compute<logic::y_summon_t>(caller, p));
    const auto made = made_since(before);
    ASSERT_EQ(made.size(), 2u);
    for (const auto& u : made) {
        EXPECT_TRUE(u->has_group(granted_id));
        EXPECT_EQ(action_->subject_for(*u).hit(), 2);
    }
    tavrin::info::invalidate_tables();
}

TEST_F(SummonsRingAction, APlayerUserCallsNothingAndCountsNothing) {
    template_row({called_id}, {});
    auto p = player(1, 7);
    auto target = enemy(4, 4);
    y_row(3, 1);
    EXPECT_FALSE(compute<logic::y_summon_t>(p, target));
    EXPECT_EQ(tavrin::data::ring_summon_uses(dungeon()), 0);
}

// ---- The kind-73 test.

TEST_F(SummonsRingAction, TheKind73TestReadsTheCounterTheCalledByteAndTheHpBands) {
    auto p = player(1, 7);
    auto caller = enemy(4, 4);
    auto& r = row(73);
    r.set_f32_at(52, 1.0f);
    r.set_f32_at(56, 0.0f);
    // Full HP: no band.
    EXPECT_EQ(logic::y_summon_usability(*caller, *p, r, 0), 2);
    tavrin::data::set_called_companion(dungeon(), true);
    EXPECT_EQ(logic::y_summon_usability(*caller, *p, r, 0), 0);
    tavrin::data::set_ring_summon_uses(dungeon(), 1);
    EXPECT_EQ(logic::y_summon_usability(*caller, *p, r, 0), 2);
    tavrin::data::set_ring_summon_uses(dungeon(), 0);
    tavrin::data::set_called_companion(dungeon(), false);
    // Half HP: the weight at 52 (1.0, no draw); a fifth: the weight at 56
    // (0: never).
    caller->set_hp(10.0, false);
    EXPECT_EQ(logic::y_summon_usability(*caller, *p, r, 0), 0);
    caller->set_hp(4.0, false);
    EXPECT_EQ(logic::y_summon_usability(*caller, *p, r, 0), 2);
    EXPECT_EQ(logic::ai_of(*caller)->stream[3], tavrin::Xorshift::xorshift_t<64>(planner_seed));
}

// ---- The escort summon.

class SummonsEscort : public Board {
protected:
    void z_row(std::int32_t per_use, std::int32_t ceiling) {
        auto& r = row(77);
        r.set_i32_at(32, called_id);
        r.set_u8_at(36, static_cast<std::uint8_t>(per_use));
        r.set_u8_at(37, static_cast<std::uint8_t>(ceiling));
        r.set_u8_at(38, 0);
        r.set_u8_at(39, 0);
        r.set_i32_at(40, 0);
    }
};

TEST_F(SummonsEscort, EscortsStandNearTheStrongUnitAwayFromTheParty) {
    auto p = player(1, 4);
    auto strong = enemy(5, 4, caller_id, 0x03);
    z_row(3, 9);
    const std::uint32_t before = last_serial();
    ASSERT_TRUE(compute<logic::z_summon_t>(strong, p));
    const auto made = made_since(before);
    ASSERT_EQ(made.size(), 3u);
    for (const auto& u : made) {
        const tavrin::horizontal_t<std::int32_t> at{u->footprint.x0, u->footprint.y0};
        EXPECT_LE(tavrin::battle::logic::cell_distance(at, {5, 4}), 2);
        EXPECT_GE(tavrin::battle::logic::cell_distance(at, {1, 4}), 2);
        EXPECT_EQ(u->level(), strong->level());
    }
}

// The party covers every cell near the strong unit (each party footprint
// grown by one): C falls back to B.
TEST_F(SummonsEscort, WhenThePartyCoversEveryCellTheEscortsUseThemAll) {
    auto p = player(3, 3);
    auto strong = enemy(4, 4, caller_id, 0x03);
    for (const auto& [x, y] : {std::pair{5, 3}, std::pair{3, 5}, std::pair{5, 5}}) {
        battle_.player(x, y, player_id);
    }
    z_row(2, 9);
    const std::uint32_t before = last_serial();
    ASSERT_TRUE(compute<logic::z_summon_t>(strong, p));
    const auto made = made_since(before);
    ASSERT_EQ(made.size(), 2u);
    for (const auto& u : made) {
        EXPECT_LE(tavrin::battle::logic::cell_distance({u->footprint.x0, u->footprint.y0}, {4, 4}),
                  2);
    }
}

TEST_F(SummonsEscort, AReachedCeilingAnswersFalseWithoutADraw) {
    auto p = player(1, 4);
    auto strong = enemy(5, 4, caller_id, 0x03);
    enemy(6, 6, caller_id, 0x01);
    z_row(3, 2);
    const std::uint32_t before = last_serial();
    EXPECT_FALSE(compute<logic::z_summon_t>(strong, p));
    EXPECT_TRUE(made_since(before).empty());
    EXPECT_EQ(logic::ai_of(*strong)->stream[3], tavrin::Xorshift::xorshift_t<64>(planner_seed));
}

TEST_F(SummonsEscort, TheKind77TestWithNoEnemyAliveAndAFullWeightIsUsable) {
    auto p = player(1, 4);
    auto a = enemy(5, 4, caller_id, 0x02);
    auto& r = row(77);
    r.set_u8_at(37, 3);
    r.set_f32_at(52, 0.0f);
    r.set_f32_at(56, 1.0f);
    EXPECT_EQ(logic::z_summon_usability(*a, *p, r, 0), 0);
    // Two counted units above a ceiling of 1: not usable.
    enemy(6, 6, caller_id, 0x01);
    enemy(6, 7, caller_id, 0x01);
    r.set_u8_at(37, 1);
    EXPECT_EQ(logic::z_summon_usability(*a, *p, r, 0), 2);
    // Within the ceiling: v = 0 + (1 - 0) x (1 - 2 / 4) = 0.5 against a
    // draw of the planner stream.
    r.set_u8_at(37, 5);
    r.set_u8_at(39, 4);
    tavrin::Xorshift::xorshift_t<64> draw(planner_seed);
    const double u = draw.uniform_real();
    EXPECT_EQ(logic::z_summon_usability(*a, *p, r, 0), 0.5 > u ? 0 : 2);
}

}  // namespace battle_summons_rings
