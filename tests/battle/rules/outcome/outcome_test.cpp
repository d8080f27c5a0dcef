// The skill outcome on the kit's ASCII floors: the case table of
// battle/kit/outcome_cases (placements worked out by hand beside each row),
// the helpers on small boards, and two runs giving the same record.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/d3dx_math.h"
#include "base/math/math_helpers.h"
#include "battle/rules/outcome/outcome.h"
#include "battle/rules/outcome/skill_seed.h"
#include "battle/rules/shared/area_board.h"
#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/scenarios/outcome_cases.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace battle_kit {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in battle_kit, the
// namespace of the case type. In the anonymous namespace below it would not be found and a failing
// row would not print its name.
void PrintTo(const outcome_case_t& c, std::ostream* os) {
    *os << c.name;
}
}  // namespace battle_kit

namespace {

namespace logic = tavrin::battle::logic;
using area_board::board_t;

// The parameter is one row of the table. Every TEST_P of this suite runs once per row, so a new
// row gets both checks below without any change here.
class OutcomeCaseTable : public testing::TestWithParam<battle_kit::outcome_case_t> {};

TEST_P(OutcomeCaseTable, GivesTheWorkedOutPlacements) {
    const battle_kit::outcome_case_t& c = GetParam();
    EXPECT_EQ(battle_kit::run_outcome_case(c), c.expected);
}

// Both runs happen in one process and are compared with each other, not with the expected value. A
// run that left something behind to change the next one would show here.
TEST_P(OutcomeCaseTable, GivesTheSameRecordOnASecondRun) {
    const battle_kit::outcome_case_t& c = GetParam();
    EXPECT_EQ(battle_kit::run_outcome_case(c), battle_kit::run_outcome_case(c));
}

INSTANTIATE_TEST_SUITE_P(Rows, OutcomeCaseTable, testing::ValuesIn(battle_kit::outcome_cases()),
                         [](const testing::TestParamInfo<battle_kit::outcome_case_t>& info) {
                             // The row's name becomes the suffix of the test's name, so GoogleTest
                             // needs it to be non-empty, unique in the table and made of letters,
                             // digits and underscores.
                             return info.param.name;
                         });

TEST(OutcomeCaseTableNames, FindsARowByNameAndNothingElse) {
    // The positive lookup comes first: without it a finder that returned null for everything would
    // satisfy the second check.
    ASSERT_NE(battle_kit::find_outcome_case("hug_pair"), nullptr);
    EXPECT_EQ(battle_kit::find_outcome_case("no_such_row"), nullptr);
}

// A room of 5 x 5 open cells (x and y 1 to 5) and a player at (3,3).
// clang-format off
const std::vector<std::string> five_room = {
    "#######",
    "#11111#",
    "#11111#",
    "#11111#",
    "#11111#",
    "#11111#",
    "#######",
};
// clang-format on

class OutcomeHelpers : public testing::Test {
protected:
    // Value-initialised, so each field a test does not set through its byte offset reads as zero.
    tavrin::info::skillinf_t skill_{};
    board_t board_{five_room};
};

// A chosen aim is taken before the area is looked at: the area stays empty here and the rectangle
// still comes back. The generator is unchanged because there is nothing to draw for.
TEST_F(OutcomeHelpers, TheExtremePickGivesTheAimRectangleWhenChosenEvenWithoutArea) {
    auto player = board_.player(3, 3);
    RandomState128 ties{1, 2, 3, 4};
    logic::outcome_context_t context(*player, skill_, ties);
    context.rect = {4, 4, 5, 5};
    context.chosen = true;
    EXPECT_EQ(logic::pick_extreme_cell(context), (logic::cell_rect_t{4, 4, 5, 5}));
    EXPECT_EQ(ties, (RandomState128{1, 2, 3, 4}));
}

TEST_F(OutcomeHelpers, TheExtremePickDrawsOnceAmongFourEqualCells) {
    auto player = board_.player(3, 3);
    RandomState128 ties{1, 2, 3, 4};
    logic::outcome_context_t context(*player, skill_, ties);
    context.rect = player->footprint;
    // All four at squared distance 1 from (3,3). One xorshift128 step of
    // {1, 2, 3, 4}: t = 1 ^ (1 << 11) = 2049, w = 4 ^ (4 >> 19) ^ t ^ (t >> 8)
    // = 4 ^ 2049 ^ 8 = 2061; 2061 mod 4 = 1: the second cell, (2,3).
    context.area = {{3, 2}, {2, 3}, {4, 3}, {3, 4}};
    // Rectangles are left, top, right, bottom with the last two exclusive, so the single cell
    // (2,3) is {2, 3, 3, 4}.
    EXPECT_EQ(logic::pick_extreme_cell(context), (logic::cell_rect_t{2, 3, 3, 4}));
    // One step moves the last three words down a place and puts the new word at the end. A second
    // draw would have moved 3 to the front.
    EXPECT_EQ(ties, (RandomState128{2, 3, 4, 2061}));
}

// From (3,3) the squared distances are 1, 8 and 4, so there is one nearest cell, (3,2), and one
// farthest, (5,5), and no tie in either mode.
TEST_F(OutcomeHelpers, TheExtremePickWantsTheFarthestInTheNearestTargetMode) {
    auto player = board_.player(3, 3);
    RandomState128 ties{1, 2, 3, 4};
    logic::outcome_context_t context(*player, skill_, ties);
    context.area = {{3, 2}, {5, 5}, {5, 3}};
    EXPECT_EQ(logic::pick_extreme_cell(context), (logic::cell_rect_t{3, 2, 4, 3}));
    // Only the flag changes between the two calls on the same context: the pick reads its mode
    // from the record each time.
    context.record.nearest_target = true;
    EXPECT_EQ(logic::pick_extreme_cell(context), (logic::cell_rect_t{5, 5, 6, 6}));
}

TEST_F(OutcomeHelpers, UnsetCellsAreNeverPickedAndAloneGiveTheAimRectangle) {
    auto player = board_.player(3, 3);
    RandomState128 ties{1, 2, 3, 4};
    logic::outcome_context_t context(*player, skill_, ties);
    context.rect = player->footprint;
    const logic::offset_t unset{logic::unset_coordinate, logic::unset_coordinate};
    // One cell has both coordinates unset and the other only x. A single unset coordinate is
    // enough for a cell to be passed over.
    context.area = {unset, {logic::unset_coordinate, 2}};
    EXPECT_EQ(logic::pick_extreme_cell(context), player->footprint);
    // As plain floats an unset cell would be the farthest of all.
    context.record.nearest_target = true;
    // The unset cell comes second, so a pick that compared it as an ordinary far point would
    // replace (4,3) with it.
    context.area = {{4, 3}, unset};
    EXPECT_EQ(logic::pick_extreme_cell(context), (logic::cell_rect_t{4, 3, 5, 4}));
    // The distance is NaN, and every ordered comparison with NaN is false, so such a cell can be
    // neither nearer nor farther than another. Equality fails for NaN too, hence isnan.
    EXPECT_TRUE(std::isnan(logic::squared_distance(unset, {3.0f, 3.0f})));
}

TEST(OutcomeSeededPick, TheFixedSeedPicksAPinnedIndexOfTwo) {
    // The fixed seed stepped 4 times, then once: low word 0x271687B2, and
    // 0x271687B2 / 2 < 0xFFFFFFFF / 2 accepts it; even: index 0.
    for (int run = 0; run < 2; ++run) {
        // The pick cuts the list down to the chosen cell in place, so each run needs a fresh list.
        // The second run shows that the result depends on the seed alone and not on an earlier
        // call.
        logic::area_t cells{{1, 1}, {2, 1}};
        logic::seeded_pick(cells, logic::skill_seed_t::fixed_seed);
        EXPECT_EQ(cells, (logic::area_t{{1, 1}}));
    }
    // Seed 1: the fifth step's low word is odd: index 1.
    logic::area_t cells{{1, 1}, {2, 1}};
    // A second seed with the other answer shows that the pick is not simply the first cell.
    logic::seeded_pick(cells, 1);
    EXPECT_EQ(cells, (logic::area_t{{2, 1}}));
}

// clang-format off
const std::vector<std::string> walled_room = {
    "#######",
    "#11111#",
    "#1###1#",
    "#1#1#1#",
    "#1###1#",
    "#11111#",
    "#######",
};
// clang-format on

TEST(OutcomeWallFilter, KeepsAKnightsMoveAndCellsWithoutAWallBetween) {
    // Walls fill all eight cells around (3,3), so each straight or diagonal line out of the origin
    // is blocked at its first step. True from the filter means that the cell is removed.
    board_t board(walled_room);
    const auto* floor = board.system().floor->implementation();
    const logic::offset_t origin{3, 3};
    // A knight's move away: off the eight lines, kept although walls
    // surround the origin.
    EXPECT_FALSE(logic::wall_filter(floor, origin, {4, 5}));
    // The offset is (-2,-1), the mirrored kind of the (1,2) above: neither is straight nor
    // diagonal, so no cells count as lying between.
    EXPECT_FALSE(logic::wall_filter(floor, origin, {1, 2}));
    // The origin itself stays.
    EXPECT_FALSE(logic::wall_filter(floor, origin, origin));
    // On a line with a wall strictly between: removed.
    EXPECT_TRUE(logic::wall_filter(floor, origin, {3, 5}));
    // On the diagonal the cell between is (4,4), a wall.
    EXPECT_TRUE(logic::wall_filter(floor, origin, {5, 5}));
    // The same diagonal the other way, with the wall at (2,2): the steps towards smaller
    // coordinates have to work as well.
    EXPECT_TRUE(logic::wall_filter(floor, origin, {1, 1}));
    // A wall itself: removed.
    EXPECT_TRUE(logic::wall_filter(floor, origin, {2, 3}));
    // A neighbour that is open: nothing lies between.
    board_t open(five_room);
    // The same origin on a floor without inner walls: (4,4) is a neighbour, so there is no cell
    // strictly between to test.
    EXPECT_FALSE(logic::wall_filter(open.system().floor->implementation(), origin, {4, 4}));
}

TEST_F(OutcomeHelpers, AHeldFirstTargetMergesWithItsHolderBeforeTheSecond) {
    auto player = board_.player(1, 1);
    auto first = board_.enemy(4, 4);
    auto second = board_.enemy(2, 4);
    // The holder is a large unit of 2 x 2 cells. From (4,4) it reaches (5,5), the last open cell
    // of the room, and it covers the cell of the unit it holds.
    auto third = board_.enemy(4, 4, area_board::large_id);
    auto hug = std::make_shared<tavrin::battle::unit::hug_t>();
    hug->holder = third;
    hug->held = first;
    // The link has to be set on both sides: the holder carries the hug, the held unit refers back
    // to it, and both share one object.
    third->hug = hug;
    first->hugged_by = hug;
    RandomState128 ties{1, 2, 3, 4};
    logic::outcome_context_t context(*player, skill_, ties);
    // The holder comes last in the list, yet it joins the entry of the first target. Three targets
    // therefore give two entries, and the holder does not get a third of its own.
    logic::add_target_entries(context, {first, second, third});
    ASSERT_EQ(context.record.entries.size(), 2u);
    EXPECT_EQ(context.record.entries[0].targets, (logic::outcome_targets_t{first, third}));
    // The merged entry takes the holder's 2 x 2 footprint, not the single cell of the held target
    // that opened it.
    EXPECT_EQ(context.record.entries[0].rect, third->footprint);
    EXPECT_EQ(context.record.entries[0].cells, (logic::area_t{{4, 4}, {5, 4}, {4, 5}, {5, 5}}));
    EXPECT_EQ(context.record.entries[1].targets, (logic::outcome_targets_t{second}));
    EXPECT_EQ(context.record.entries[1].rect, second->footprint);
}

TEST_F(OutcomeHelpers, NoTargetsGiveTheEmptyPlacementOnlyWithAllowEmpty) {
    auto player = board_.player(3, 3);
    RandomState128 ties{1, 2, 3, 4};
    logic::outcome_context_t context(*player, skill_, ties);
    context.rect = player->footprint;
    // This call must add nothing. The second call works on the same record, so an entry left here
    // would make its count 2.
    logic::add_target_entries(context, {});
    EXPECT_TRUE(context.record.entries.empty());
    context.allow_empty = true;
    logic::add_target_entries(context, {});
    ASSERT_EQ(context.record.entries.size(), 1u);
    // The entry made for no targets takes its rectangle from the context's aim, which was set to
    // the player's footprint above.
    EXPECT_EQ(context.record.entries[0].rect, player->footprint);
    EXPECT_TRUE(context.record.entries[0].targets.empty());
}

TEST(OutcomeRecord, CopiesKeepAndMovesEmptyTheSource) {
    logic::skill_outcome_t record;
    EXPECT_TRUE(record.entries.empty());
    EXPECT_FALSE(record.nearest_target || record.first_obstacle || record.direction_free);
    // The parts of an entry are its rectangle, its cells and its targets, in that order.
    record.entries.push_back({{1, 1, 2, 2}, {{1, 1}}, {}});
    record.cells = {{1, 1}, {2, 1}};
    record.first_obstacle = true;
    // The copy is taken before the move, so that the comparison with the source's cells still has
    // something to compare.
    const logic::skill_outcome_t copy = record;
    EXPECT_EQ(copy.entries.size(), 1u);
    EXPECT_EQ(copy.cells, record.cells);
    EXPECT_TRUE(copy.first_obstacle);
    logic::skill_outcome_t moved = std::move(record);
    EXPECT_EQ(moved.cells.size(), 2u);
    EXPECT_TRUE(moved.first_obstacle);
    // The source must be empty, not merely in some valid state. Only its two lists are pinned
    // here; its flags are not.
    EXPECT_TRUE(record.entries.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(record.cells.empty());    // NOLINT(bugprone-use-after-move)
}

TEST(OutcomeRectCells, AreRowByRowAndEmptyForAnEmptyRectangle) {
    // The right and bottom edges are exclusive: x runs over 2 and 3, y over 3 and 4, with x
    // changing fastest.
    EXPECT_EQ(logic::rect_cells({2, 3, 4, 5}), (logic::area_t{{2, 3}, {3, 3}, {2, 4}, {3, 4}}));
    // Left equals right, so the width is zero and no cell results although the height is 2.
    EXPECT_TRUE(logic::rect_cells({2, 3, 2, 5}).empty());
}

TEST_F(OutcomeHelpers, TheNearestTargetScopeIsReleasedWhenTheCallReturns) {
    auto player = board_.player(2, 3);
    board_.enemy(3, 3)->set_hp(10.0, false);
    board_.plain_row(1100, 1, 0x100, {{1, 0}});
    // The number at offset 12 names the aim row, here the one just stored under 1100. Its single
    // offset (1,0) leads from the player at (2,3) to the enemy at (3,3).
    skill_.set_i32_at(12, 1100);
    skill_.set_u8_at(84, 0x20);
    logic::skill_seed_t seed;
    RandomState128 ties{1, 2, 3, 4};
    const auto outcome =
        logic::compute_outcome(skill_, {}, false, *player, 2, false, false, false, seed, ties);
    // This shows that the mode was really in force during the call. Without it the check of the
    // treatment below would also pass if the scope had never been opened.
    EXPECT_TRUE(outcome.nearest_target);
    ASSERT_EQ(outcome.entries.size(), 1u);
    EXPECT_EQ(logic::current_treatment(board_.globals()).treatment,
              logic::IS_MEDDLING_UNIT::unnoticed);
}

TEST_F(OutcomeHelpers, ThePlainEntryPointDrawsTiesFromTheProcessWideGenerator) {
    auto player = board_.player(3, 3);
    // The four offsets are all one step from the player, so the pick is a tie whichever way they
    // are turned, and a tie costs one draw.
    board_.plain_row(1101, 1, 0, {{0, -1}, {-1, 0}, {1, 0}, {0, 1}});
    skill_.set_i32_at(12, 1101);
    skill_.set_u8_at(84, 0x20);
    logic::skill_seed_t seed;
    seed.reset(static_cast<std::int32_t>(0x220000F2u));
    // The generator is shared by the whole process, so its state is kept here and put back after
    // the call. Otherwise the order of the tests could change later draws.
    const RandomState128 kept = GetGlobalXorShift128();
    SetGlobalXorShift128({1, 2, 3, 4});
    // One pick among four equal cells, no target, no allow_empty: one step.
    const auto outcome =
        logic::compute_outcome(skill_, {}, false, *player, 0, false, false, false, seed);
    const RandomState128 after = GetGlobalXorShift128();
    SetGlobalXorShift128(kept);
    EXPECT_TRUE(outcome.entries.empty());
    // The same state as after the single draw among four cells with a local generator, so both
    // ways take the same step.
    EXPECT_EQ(after, (RandomState128{2, 3, 4, 2061}));
}

TEST_F(OutcomeHelpers, AnAimIdTheTableLacksGivesNoAreaAndTheFallbackWithAllowEmpty) {
    auto player = board_.player(2, 3);
    skill_.set_i32_at(12, 1999);
    logic::skill_seed_t seed;
    RandomState128 ties{1, 2, 3, 4};
    auto outcome =
        logic::compute_outcome(skill_, {}, false, *player, 2, false, false, false, seed, ties);
    EXPECT_TRUE(outcome.entries.empty());
    EXPECT_TRUE(outcome.cells.empty());
    // The only argument that changes is the first flag after the number 2, allow_empty. An unknown
    // aim row alone is not an error; it just leaves nothing to place.
    outcome = logic::compute_outcome(skill_, {}, false, *player, 2, true, false, false, seed, ties);
    ASSERT_EQ(outcome.entries.size(), 1u);
    EXPECT_EQ(outcome.entries[0].rect, player->footprint);
    EXPECT_EQ(outcome.entries[0].cells, (logic::area_t{{2, 3}}));
}

// The means are x = (1 + 3 + 2) / 3 = 2 and z = (1 + 1 + 4) / 3 = 2. The distances from there are
// sqrt(2), sqrt(2) and 2, so the third point sets the radius.
TEST(OutcomeBoundingSphere, IsTheMeanCentreAndTheLargestDistance) {
    const D3DXVECTOR3 points[] = {{1.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 4.0f}};
    D3DXVECTOR3 centre(9.0f, 9.0f, 9.0f);
    float radius = -1.0f;
    ASSERT_TRUE(tavrin::bounding_sphere(points, 3, centre, radius));
    EXPECT_FLOAT_EQ(centre.x, 2.0f);
    EXPECT_FLOAT_EQ(centre.z, 2.0f);
    EXPECT_FLOAT_EQ(radius, 2.0f);
}

TEST(OutcomeBoundingSphere, FailsWithoutPointsOrOnANonFiniteValue) {
    D3DXVECTOR3 centre(9.0f, 9.0f, 9.0f);
    float radius = -1.0f;
    EXPECT_FALSE(tavrin::bounding_sphere(nullptr, 0, centre, radius));
    const D3DXVECTOR3 one[] = {{1.0f, 0.0f, 1.0f}};
    // A valid pointer does not help when the count is zero.
    EXPECT_FALSE(tavrin::bounding_sphere(one, 0, centre, radius));
    // The first point is finite, so the check has to go through all points and not stop at the
    // first.
    const D3DXVECTOR3 bad[] = {{1.0f, 0.0f, 1.0f}, {std::numeric_limits<float>::infinity(), 0, 0}};
    EXPECT_FALSE(tavrin::bounding_sphere(bad, 2, centre, radius));
    const D3DXVECTOR3 nan[] = {{std::numeric_limits<float>::quiet_NaN(), 0, 0}};
    EXPECT_FALSE(tavrin::bounding_sphere(nan, 1, centre, radius));
    // The starting values are still there after four failed calls: a caller may rely on its
    // outputs being left alone when the result is false.
    EXPECT_EQ(centre.x, 9.0f);
    EXPECT_EQ(radius, -1.0f);
    ASSERT_TRUE(tavrin::bounding_sphere(one, 1, centre, radius));
    // For a single point the mean is the point itself, so the radius is exactly zero and still
    // counts as success.
    EXPECT_EQ(radius, 0.0f);
}

}  // namespace

namespace {

// Rows stored under the skill's own id (byte 78 bits 2 and 3): read with
// key 0 whatever their kind.
class OutcomeSkillRows : public testing::Test {
protected:
    static constexpr std::int32_t skill_id = 5150;
    static constexpr std::int32_t object_id = 777;

    void SetUp() override {
        // Kind 1 rows: the kind is not tested, p1 is the key 0, p3 = 1.
        std::vector<tavrin::info::passiveinf_t> rows(1);
        // The row belongs to the skill through this id, which SetUp also writes at offset 0 of the
        // skill.
        rows[0].set_i32_at(0, skill_id);
        rows[0].set_i32_at(12, 1);
        rows[0].set_i32_at(16, 0);
        // The row names the object by its unit id; the objects placed by add_object carry the same
        // id through object_row_.
        rows[0].set_i32_at(20, object_id);
        rows[0].set_i32_at(24, 1);
        board_.battle.passives(rows);
        skill_.set_i32_at(0, skill_id);
        skill_.set_u8_at(84, 0x20);
        object_row_ = battle_kit::unit_row({.id = object_id, .kind = 6});
    }

    // Puts an object on the board under a serial taken from the system. The coordinates are passed
    // on without a check against the floor, which the test with the huge x depends on.
    void add_object(std::int32_t x, std::int32_t y) {
        tavrin::battle::unit::lower_init_record_t init;
        init.system = &board_.system();
        init.serial = board_.system().take_serial();
        init.record = &object_row_;
        init.x = x;
        init.y = y;
        board_.system().lowers->add(std::make_shared<tavrin::battle::unit::lower_t>(init));
    }

    tavrin::info::skillinf_t skill_{};
    // The objects are given a pointer to this row. It is declared before the board, so it is
    // destroyed after it.
    tavrin::info::unitinf_t object_row_{};
    board_t board_{five_room};
};

TEST_F(OutcomeSkillRows, TheCentreReadsTheSkillsRowsWithByte78Bit3) {
    auto player = board_.player(1, 1);
    add_object(2, 4);
    add_object(4, 2);
    skill_.set_i32_at(12, static_cast<std::int32_t>(0x220000FDu));
    skill_.set_i32_at(16, static_cast<std::int32_t>(0x220000F0u));
    logic::skill_seed_t seed;
    seed.reset(static_cast<std::int32_t>(0x220000F0u));
    RandomState128 ties{1, 2, 3, 4};
    // Without the bit the player's own kind-164 rows count: none.
    auto outcome =
        logic::compute_outcome(skill_, {}, false, *player, 0, false, false, false, seed, ties);
    EXPECT_TRUE(outcome.cells.empty());
    EXPECT_FALSE(outcome.direction_free);
    // Points (2.5, 0, 4.5) and (4.5, 0, 2.5): centre (3.5, 0, 3.5), cell (3,3).
    skill_.set_u8_at(78, 0x08);
    // Byte 78 is the only thing changed since the first call, so the difference in the result
    // comes from that bit.
    outcome =
        logic::compute_outcome(skill_, {}, false, *player, 0, false, false, false, seed, ties);
    EXPECT_EQ(outcome.cells, (logic::area_t{{3, 3}}));
    // The flag goes with a centre that was found: it stays false above, where there are no rows,
    // and in the test where the centre gives no cell.
    EXPECT_TRUE(outcome.direction_free);
    ASSERT_EQ(outcome.entries.size(), 1u);
    EXPECT_EQ(outcome.entries[0].rect, (logic::cell_rect_t{3, 3, 4, 4}));
}

TEST_F(OutcomeSkillRows, TheObjectFilterReadsTheSkillsRowsWithByte78Bit2) {
    auto player = board_.player(1, 1);
    add_object(4, 2);
    skill_.set_i32_at(12, static_cast<std::int32_t>(0x220000F0u));
    logic::skill_seed_t seed;
    seed.reset(static_cast<std::int32_t>(0x220000FDu));
    RandomState128 ties{1, 2, 3, 4};
    auto outcome =
        logic::compute_outcome(skill_, {}, false, *player, 0, false, false, false, seed, ties);
    // Without the bit nothing is filtered, and 25 is every open cell of the 5 x 5 room.
    EXPECT_EQ(outcome.cells.size(), 25u);
    skill_.set_u8_at(78, 0x04);
    outcome =
        logic::compute_outcome(skill_, {}, false, *player, 0, false, false, false, seed, ties);
    // With the bit only the cell under the object remains of the 25.
    EXPECT_EQ(outcome.cells, (logic::area_t{{4, 2}}));
    ASSERT_EQ(outcome.entries.size(), 1u);
    EXPECT_EQ(outcome.entries[0].cells, (logic::area_t{{4, 2}}));
}

TEST_F(OutcomeSkillRows, ACentreOutsideTheIntRangeGivesNoCell) {
    auto player = board_.player(1, 1);
    // x + 0.5 of the largest int rounds to the float 2^31, which no int
    // holds: no aim cell rather than a wrapped one.
    add_object(2147483647, 1);
    skill_.set_i32_at(12, static_cast<std::int32_t>(0x220000FDu));
    skill_.set_u8_at(78, 0x08);
    logic::skill_seed_t seed;
    seed.reset(static_cast<std::int32_t>(0x220000F0u));
    RandomState128 ties{1, 2, 3, 4};
    // allow_empty is on here, so the missing cell still yields one entry, at the player's own
    // footprint.
    const auto outcome =
        logic::compute_outcome(skill_, {}, false, *player, 0, true, false, false, seed, ties);
    // Converting a float of 2^31 to a 32-bit int is undefined in C++, so the range has to be
    // tested before the conversion.
    EXPECT_TRUE(outcome.cells.empty());
    EXPECT_FALSE(outcome.direction_free);
    ASSERT_EQ(outcome.entries.size(), 1u);
    EXPECT_EQ(outcome.entries[0].rect, player->footprint);
}

}  // namespace
