// The companions' formation plan on the 7 x 7 kit room (cells 1..7, the
// floor 9 cells wide): the line and the fan around the player, the way
// back to the saved places, the counts, hugged companions, and the units
// left where the plan found them. Snapshots show the room's rows 1..7 with
// the player P and companion k at its planned cell.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/rules/logic/action/relocate/formation.h"
#include "battle/rules/unit/hug.h"
#include "relocate_board.h"

namespace {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
using cells_t = std::vector<logic::offset_t>;
using places_t = std::map<std::int32_t, logic::valet_place_t>;
using rect_t = tavrin::h_rect_t<std::int32_t>;

class Formations : public relocate_board::Board {
protected:
    // The room with P and the planned places of `companions` (1, 2, ... in
    // the order given).
    std::vector<std::string> snapshot(
        const unit::unit_t& p, const places_t& places,
        const std::vector<std::shared_ptr<unit::unit_t>>& companions) {
        std::vector<std::string> rows(7, std::string(7, '.'));
        rows[static_cast<std::size_t>(p.footprint.y0 - 1)]
            [static_cast<std::size_t>(p.footprint.x0 - 1)] = 'P';
        for (std::size_t k = 0; k < companions.size(); ++k) {
            const auto found = places.find(static_cast<std::int32_t>(companions[k]->serial));
            if (found != places.end()) {
                rows[static_cast<std::size_t>(found->second.y - 1)]
                    [static_cast<std::size_t>(found->second.x - 1)] = static_cast<char>('1' + k);
            }
        }
        return rows;
    }
    // Every unit stands where it stood: origin and facing.
    static void expect_at(const unit::unit_t& u, std::int32_t x, std::int32_t y, std::int32_t dir) {
        EXPECT_EQ(u.footprint, (rect_t{x, y, x + 1, y + 1}));
        EXPECT_EQ(u.dir, dir);
    }
    std::map<std::int32_t, tavrin::data::pair_value_t>& saved() {
        return battle_.rig.game.dungeon_record.pair_map;
    }
};

TEST_F(Formations, ALineFacingEastTakesTheCellsRightOfThePlayer) {
    // Facing 2, step (1, 0). The first companion tries the eight
    // neighbours of P (4, 4): (5, 4) lies on the facing line (distance 0)
    // with bias 0, the least score; the reference moves there and the
    // second companion takes (6, 4) the same way.
    auto p = player(4, 4, 2);
    auto a = valet(1, 1, 6);
    auto b = valet(1, 2, 6);
    places_t places;
    const cells_t cells{{5, 4}, {6, 4}, {3, 4}};
    ASSERT_TRUE(logic::plan_valet_positions_at(*p, places, &cells, true));
    EXPECT_EQ(snapshot(*p, places, {a, b}), (std::vector<std::string>{
                                                ".......",
                                                ".......",
                                                ".......",
                                                "...P12.",
                                                ".......",
                                                ".......",
                                                ".......",
                                            }));
    EXPECT_EQ(places[static_cast<std::int32_t>(a->serial)], (logic::valet_place_t{2, 5, 4}));
    EXPECT_EQ(places[static_cast<std::int32_t>(b->serial)], (logic::valet_place_t{2, 6, 4}));
    expect_at(*a, 1, 1, 6);
    expect_at(*b, 1, 2, 6);
}

TEST_F(Formations, AHuggedCompanionStaysAndExtendsTheLine) {
    // The first companion holds an enemy: it keeps (5, 4) and facing 4; it
    // stands within one cell of P, so the second companion's reference is
    // (5, 4) and it takes (6, 4).
    auto p = player(4, 4, 2);
    auto a = valet(5, 4, 4);
    auto b = valet(1, 1, 6);
    auto e = enemy(7, 7);
    ASSERT_NE(unit::begin_hug(a, e), nullptr);
    places_t places;
    const cells_t cells{{3, 3}, {3, 5}};
    ASSERT_TRUE(logic::plan_valet_positions_at(*p, places, &cells, true));
    EXPECT_EQ(places[static_cast<std::int32_t>(a->serial)], (logic::valet_place_t{4, 5, 4}));
    EXPECT_EQ(places[static_cast<std::int32_t>(b->serial)], (logic::valet_place_t{2, 6, 4}));
    expect_at(*a, 5, 4, 4);
    expect_at(*b, 1, 1, 6);
}

TEST_F(Formations, AFanFacingNorthFillsTheCellsBehindThePlayerRearFirst) {
    // Facing 0: the candidates sort by x: (3, 5), (4, 5), (5, 5). Rear
    // keys from P (4, 4): (4, 5) direction 4, key (4 - 0 - 4) mod 8 = 0;
    // (3, 5) direction 5, key 1; (5, 5) direction 3, key 7. The companions
    // pair with them in that order.
    auto p = player(4, 4, 0);
    auto a = valet(1, 1);
    auto b = valet(2, 1);
    auto c = valet(3, 1);
    places_t places;
    const cells_t cells{{5, 5}, {3, 5}, {4, 5}};
    ASSERT_TRUE(logic::plan_valet_positions_at(*p, places, &cells, false));
    EXPECT_EQ(snapshot(*p, places, {a, b, c}), (std::vector<std::string>{
                                                   ".......",
                                                   ".......",
                                                   ".......",
                                                   "...P...",
                                                   "..213..",
                                                   ".......",
                                                   ".......",
                                               }));
    EXPECT_EQ(places[static_cast<std::int32_t>(a->serial)].facing, 0);
    expect_at(*a, 1, 1, 4);
    expect_at(*c, 3, 1, 4);
}

TEST_F(Formations, TwoCompanionsUseOnlyTheFirstTwoOfFourCells) {
    // Facing 4 sorts x descending: (5, 3), (4, 3), (4, 5), (3, 3); the
    // first two remain. Rear keys: (5, 3) direction 1, key 1; (4, 3)
    // direction 0, key 0.
    auto p = player(4, 4, 4);
    auto a = valet(1, 1);
    auto b = valet(2, 1);
    places_t places;
    const cells_t cells{{3, 3}, {5, 3}, {4, 3}, {4, 5}};
    ASSERT_TRUE(logic::plan_valet_positions_at(*p, places, &cells, false));
    EXPECT_EQ(places[static_cast<std::int32_t>(a->serial)], (logic::valet_place_t{4, 4, 3}));
    EXPECT_EQ(places[static_cast<std::int32_t>(b->serial)], (logic::valet_place_t{4, 5, 3}));
}

TEST_F(Formations, ThreeCompanionsAndOneCellMoveOnlyTheFirst) {
    auto p = player(4, 4, 2);
    auto a = valet(1, 1, 6);
    auto b = valet(2, 1, 6);
    auto c = valet(3, 1, 6);
    places_t places;
    const cells_t cells{{5, 4}};
    ASSERT_TRUE(logic::plan_valet_positions_at(*p, places, &cells, true));
    EXPECT_EQ(places.size(), 1u);
    EXPECT_EQ(places[static_cast<std::int32_t>(a->serial)], (logic::valet_place_t{2, 5, 4}));
    expect_at(*b, 2, 1, 6);
    expect_at(*c, 3, 1, 6);
}

TEST_F(Formations, NoCandidateCellsPlanNothing) {
    auto p = player(4, 4, 2);
    auto a = valet(1, 1, 6);
    places_t places{{1, {}}};
    const cells_t none;
    EXPECT_FALSE(logic::plan_valet_positions_at(*p, places, &none, true));
    EXPECT_TRUE(places.empty());
    expect_at(*a, 1, 1, 6);
}

TEST_F(Formations, TheFirstFormationSavesEveryPlaceAndTheSecondKeepsThem) {
    // Cell index y x 9 + x: the player (4, 4) is 40, the companion (1, 1)
    // is 10.
    auto p = player(4, 4, 2);
    auto a = valet(1, 1, 6);
    places_t places;
    const cells_t cells{{5, 4}};
    ASSERT_TRUE(logic::plan_valet_positions_at(*p, places, &cells, true));
    const std::map<std::int32_t, tavrin::data::pair_value_t> first{
        {relocate_board::player_id, {40, 2}}, {relocate_board::valet_id, {10, 6}}};
    EXPECT_EQ(saved(), first);
    a->footprint = {5, 4, 6, 5};
    ASSERT_TRUE(logic::plan_valet_positions_at(*p, places, &cells, true));
    EXPECT_EQ(saved(), first);
}

TEST_F(Formations, ReturnModeGoesBackToTheSavedPlacesOrAroundThePlayer) {
    // Facing 5 (step (-1, 1)). The first companion has no saved place: the
    // first spiral cell around P (4, 4), in front of the facing: (3, 5).
    // The second's saved cell (6, 2) (index 2 x 9 + 6 = 24) is free: it
    // stands there with its saved facing 2.
    auto p = player(4, 4, 5);
    auto a = valet(1, 1, 6);
    auto b = valet(2, 1, 6, relocate_board::second_valet_id, relocate_board::second_valet_id);
    saved()[relocate_board::second_valet_id] = {24, 2};
    places_t places;
    ASSERT_TRUE(logic::plan_valet_positions_at(*p, places, nullptr, false));
    EXPECT_EQ(snapshot(*p, places, {a, b}), (std::vector<std::string>{
                                                ".......",
                                                ".....2.",
                                                ".......",
                                                "...P...",
                                                "..1....",
                                                ".......",
                                                ".......",
                                            }));
    EXPECT_EQ(places[static_cast<std::int32_t>(a->serial)].facing, 5);
    EXPECT_EQ(places[static_cast<std::int32_t>(b->serial)].facing, 2);
    expect_at(*a, 1, 1, 6);
    expect_at(*b, 2, 1, 6);
}

TEST_F(Formations, ReturnModeAroundAnOccupiedSavedCellFacesTheSavedWay) {
    // The saved cell (2, 2) (index 20, facing 6) is taken: the first spiral
    // cell in front of facing 6 (west) is (1, 2).
    auto p = player(4, 4, 2);
    auto a = valet(6, 6, 0);
    enemy(2, 2);
    saved()[relocate_board::valet_id] = {20, 6};
    places_t places;
    ASSERT_TRUE(logic::plan_valet_positions_at(*p, places, nullptr, false));
    EXPECT_EQ(places[static_cast<std::int32_t>(a->serial)], (logic::valet_place_t{6, 1, 2}));
    expect_at(*a, 6, 6, 0);
}

TEST(FormationOrder, TheRearKeyIsZeroStraightBehind) {
    EXPECT_EQ(logic::rear_key({4, 4}, 0, {4, 5}), 0);
    EXPECT_EQ(logic::rear_key({4, 4}, 2, {3, 4}), 0);
    EXPECT_EQ(logic::rear_key({4, 4}, 0, {4, 3}), 4);
}

TEST(FormationOrder, NearerCellsComeFirstThenThoseAlongTheFacing) {
    // From (4, 4) facing 2, phi = atan2(0, 1) + pi/2 = pi/2: the two
    // neighbours (5, 4) (angle pi/2, deviation 0) and (4, 5) (angle pi,
    // deviation pi/2, 6 steps of pi/12) come before the ring-2 cell (6, 4).
    std::vector<logic::offset_t> cells{{6, 4}, {4, 5}, {5, 4}};
    logic::nearest_facing_order(cells, {4, 4}, 1.5707964f);
    EXPECT_EQ(cells, (std::vector<logic::offset_t>{{5, 4}, {4, 5}, {6, 4}}));
}

}  // namespace
