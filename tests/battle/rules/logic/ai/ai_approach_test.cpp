// The movement pickers: approaching a rectangle or a cell, fleeing from
// points and from the party, heading for and escaping through a room's
// entrance, and parking a unit on its reserved cell. Every tie is broken by
// the stepping's shuffle on AI stream 0; the expected picks are derived
// from a copy of that stream run through the same shuffle.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/ai/approach.h"
#include "battle/rules/logic/ai/decision_parking.h"
#include "battle/rules/shared/area_board.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/system.h"
#include "field/floor/direction.h"
#include "gamedata/sections/reserve.h"
#include "gamedata/state/dungeon_record.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace battle_ai_approach {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;

constexpr std::int32_t mark_id = 1015;

// clang-format off
// Room 1 (x 1-5, y 1-3) on its own.
const std::vector<std::string> room_floor = {
    "#######",
    "#11111#",
    "#11111#",
    "#11111#",
    "#######",
};
// Room 1 (x 1-3, y 1-3) with two doorways: (4, 1) east (index 13) and
// (2, 4) south (index 38), joined by a passage loop.
const std::vector<std::string> entrance_floor = {
    "#########",
    "#111....#",
    "#111###.#",
    "#111###.#",
    "##.####.#",
    "##......#",
    "#########",
};
// clang-format on

class board_t : public area_board::board_t {
public:
    explicit board_t(const std::vector<std::string>& rows)
        : area_board::board_t(rows, {{.id = mark_id}}) {}

    std::shared_ptr<unit::enemy_unit_t> mover(std::int32_t x, std::int32_t y,
                                              std::uint8_t foe = 1) {
        return enemy(x, y, area_board::plain_id, foe);
    }
    void mark(std::int32_t x, std::int32_t y) {
        system().add_floor_object(tavrin::info::find_unitinf(mark_id), {x, y}, 0, 0, nullptr,
                                  false);
    }
};

std::string at(const unit::unit_t& u) {
    return std::to_string(u.footprint.x0) + "," + std::to_string(u.footprint.y0);
}

// The first of `wanted` in 0..7 shuffled with a copy of the unit's stream 0.
std::int32_t first_shuffled(unit::unit_t& u, const std::vector<std::int32_t>& wanted) {
    logic::stream_t copy = logic::ai_of(u)->stream[0];
    std::vector<std::int32_t> dirs{0, 1, 2, 3, 4, 5, 6, 7};
    logic::shuffle_with_stream(copy, dirs);
    for (const std::int32_t d : dirs) {
        if (std::find(wanted.begin(), wanted.end(), d) != wanted.end()) {
            return d;
        }
    }
    return -1;
}

// The stream state after shuffling n elements from the unit's stream 0.
logic::stream_t after_shuffle(unit::unit_t& u, std::size_t n) {
    logic::stream_t copy = logic::ai_of(u)->stream[0];
    std::vector<int> items(n);
    logic::shuffle_with_stream(copy, items);
    return copy;
}

TEST(ApproachOrder, SortsByBlockedPrimaryTaxicabThenEuclidWithNanLast) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using c = logic::approach_candidate_t;
    EXPECT_TRUE(logic::approach_candidate_less(c{9.0f, 9, 9, 0, 1}, c{0.0f, 0, 0, 1, 2}));
    EXPECT_TRUE(logic::approach_candidate_less(c{9.0f, 9, 1, 0, 1}, c{0.0f, 0, 2, 0, 2}));
    EXPECT_TRUE(logic::approach_candidate_less(c{9.0f, 1, 1, 0, 1}, c{0.0f, 2, 1, 0, 2}));
    EXPECT_TRUE(logic::approach_candidate_less(c{1.0f, 1, 1, 0, 1}, c{2.0f, 1, 1, 0, 2}));
    // NaN after every number, equal to NaN: a total order.
    EXPECT_TRUE(logic::approach_candidate_less(c{1e30f, 1, 1, 0, 1}, c{nan, 1, 1, 0, 2}));
    EXPECT_FALSE(logic::approach_candidate_less(c{nan, 1, 1, 0, 1}, c{1.0f, 1, 1, 0, 2}));
    EXPECT_FALSE(logic::approach_candidate_less(c{nan, 1, 1, 0, 1}, c{nan, 1, 1, 0, 2}));
}

TEST(ApproachRect, OnTheBestCellStaysWithoutMovingOrRecording) {
    board_t board(room_floor);
    auto u = board.mover(2, 2);
    act::order_list_t orders;
    // Every step lengthens the Chebyshev distance 0 of the stay candidate.
    EXPECT_TRUE(logic::approach_rect(orders, *u, 0, false, 0, {2, 2, 3, 3}));
    EXPECT_EQ(at(*u), "2,2");
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(logic::ai_of(*u)->entry_target, 0xFFFFFFFFu);
}

TEST(ApproachRect, MustMoveStepsOffTheBestCell) {
    board_t board(room_floor);
    auto u = board.mover(3, 2);
    act::order_list_t orders;
    EXPECT_TRUE(logic::approach_rect(orders, *u, 0, true, 0, {3, 2, 4, 3}));
    EXPECT_NE(at(*u), "3,2");
    EXPECT_EQ(orders.size(), 1u);
}

TEST(ApproachRect, InACorridorOnlyOrthogonalStepsAreOffered) {
    board_t board(battle_kit::two_room_floor);
    auto u = board.mover(6, 1);
    const auto candidates = logic::approach_candidates(*u, false, 0, {11, 2, 12, 3});
    ASSERT_EQ(candidates.size(), 5u);
    for (const auto& c : candidates) {
        EXPECT_TRUE(c.dir == -1 || c.dir % 2 == 0) << c.dir;
        EXPECT_EQ(c.primary, c.taxicab) << c.dir;
    }
    // Towards (11, 2): east (7, 1) and south (6, 2) are both 5 away; the
    // centre distance sqrt(17) < 5 puts east first, before the stay (6).
    EXPECT_EQ(candidates.front().dir, 2);
    EXPECT_EQ(candidates.front().taxicab, 5);
    act::order_list_t orders;
    EXPECT_TRUE(logic::approach_cell(orders, *u, 0, false, 0, {11, 2}));
    EXPECT_EQ(at(*u), "7,1");
}

TEST(ApproachRect, ShufflesTheEightDirectionsOnStreamZeroOnly) {
    board_t board(room_floor);
    auto u = board.mover(3, 2);
    const logic::stream_t expected = after_shuffle(*u, 8);
    const logic::stream_t other = logic::ai_of(*u)->stream[1];
    act::order_list_t orders;
    logic::approach_rect(orders, *u, 0, false, 0, {5, 2, 6, 3});
    EXPECT_EQ(logic::ai_of(*u)->stream[0], expected);
    EXPECT_EQ(logic::ai_of(*u)->stream[1], other);
}

class AvoidObjects : public testing::Test {
protected:
    // The mover at (2, 2) heading east for (5, 2); marks on the column x = 3.
    void SetUp() override {
        for (std::int32_t y = 1; y <= 3; ++y) {
            board_.mark(3, y);
        }
        mover_ = board_.mover(2, 2);
    }
    // Units on every clean neighbour (x 1-2).
    void hem_in() {
        for (const auto& [x, y] :
             std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}}) {
            board_.mover(x, y);
        }
    }

    board_t board_{room_floor};
    std::shared_ptr<unit::enemy_unit_t> mover_;
};

TEST_F(AvoidObjects, MarkedCellsSortAfterEveryCleanOne) {
    const auto candidates = logic::approach_candidates(*mover_, true, 1, {5, 2, 6, 3});
    ASSERT_EQ(candidates.size(), 8u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(candidates[i].blocked, 0) << i;
    }
    for (std::size_t i = 5; i < 8; ++i) {
        EXPECT_EQ(candidates[i].blocked, 1) << i;
    }
    // Without avoiding, the east step (distance 2) is first.
    EXPECT_EQ(logic::approach_candidates(*mover_, true, 0, {5, 2, 6, 3}).front().dir, 2);
}

TEST_F(AvoidObjects, WithMustMoveACleanStepIsTakenBeforeAMarkedOne) {
    act::order_list_t orders;
    EXPECT_TRUE(logic::approach_rect(orders, *mover_, 0, true, 1, {5, 2, 6, 3}));
    // North (2, 1) and south (2, 3) keep the distance 3; both clean.
    EXPECT_TRUE(at(*mover_) == "2,1" || at(*mover_) == "2,3") << at(*mover_);
}

TEST_F(AvoidObjects, AMarkedCellIsTakenOnlyWhenNoCleanStepWorks) {
    hem_in();
    act::order_list_t orders;
    EXPECT_TRUE(logic::approach_rect(orders, *mover_, 0, true, 1, {5, 2, 6, 3}));
    // The marked cells sorted by distance: east (3, 2) is 2 away.
    EXPECT_EQ(at(*mover_), "3,2");
}

TEST_F(AvoidObjects, WithTheStayOfferedTheUnitStaysInstead) {
    hem_in();
    act::order_list_t orders;
    EXPECT_TRUE(logic::approach_rect(orders, *mover_, 0, false, 1, {5, 2, 6, 3}));
    EXPECT_EQ(at(*mover_), "2,2");
    EXPECT_TRUE(orders.empty());
}

TEST(FleePoints, NoPointsIsFalseWithoutADraw) {
    board_t board(room_floor);
    auto u = board.mover(3, 2);
    const logic::stream_t before = logic::ai_of(*u)->stream[0];
    act::order_list_t orders;
    EXPECT_FALSE(logic::flee_points(orders, *u, 0, {}));
    EXPECT_EQ(logic::ai_of(*u)->stream[0], before);
}

TEST(FleePoints, OnePointSendsTheUnitToTheFarthestFreeNeighbourTiesBySeed) {
    // From (3, 2) away from (1, 2): east, north-east and south-east are all
    // 3 away (Chebyshev in a room); the first of them in the shuffled order
    // wins the stable sort.
    for (const std::uint64_t seed : {0x1234ull, 0x9876543ull, 0x55aa55aaull}) {
        board_t board(room_floor);
        auto u = board.mover(3, 2);
        logic::ai_of(*u)->stream[0] = logic::stream_t(seed);
        const std::int32_t d = first_shuffled(*u, {1, 2, 3});
        const std::vector<tavrin::stratum::point_t> points{{1.0f, 2.0f}};
        act::order_list_t orders;
        EXPECT_TRUE(logic::flee_points(orders, *u, 0, points));
        const std::string expected = d == 1 ? "4,1" : (d == 2 ? "4,2" : "4,3");
        EXPECT_EQ(at(*u), expected) << seed;
    }
}

TEST(FleePoints, OutsideRoomsTheScoreIsTaxicab) {
    board_t board(battle_kit::two_room_floor);
    auto u = board.mover(6, 1);
    const std::vector<tavrin::stratum::point_t> points{{5.0f, 1.0f}};
    const std::vector<float> scores = logic::flight_scores(*u, points);
    // North-east (7, 0): |2| + |1| = 3; east 2; north 1 + 1 = 2.
    EXPECT_FLOAT_EQ(scores[1], 3.0f);
    EXPECT_FLOAT_EQ(scores[2], 2.0f);
    EXPECT_FLOAT_EQ(scores[0], 2.0f);
}

TEST(FleeParty, ThePursuerInTheChainCountsTwiceAndTheResultIsTheSame) {
    board_t board(room_floor);
    auto player = board.player(1, 2);
    board.system().register_in_party_chain(player);
    ASSERT_EQ(board.system().chain_map.size(), 1u);
    auto u = board.mover(3, 2);
    logic::ai_of(*u)->stream[0] = logic::stream_t(0x42ull);
    const logic::stream_t seed = logic::ai_of(*u)->stream[0];
    act::order_list_t orders;
    EXPECT_TRUE(logic::flee_party(orders, *u, 0, *player));
    const std::string fled = at(*u);

    // The same as fleeing from the player's centre listed twice, from the
    // same cell and stream.
    u->footprint = {3, 2, 4, 3};
    logic::ai_of(*u)->stream[0] = seed;
    const std::vector<tavrin::stratum::point_t> points{{1.0f, 2.0f}, {1.0f, 2.0f}};
    act::order_list_t other;
    EXPECT_TRUE(logic::flee_points(other, *u, 0, points));
    EXPECT_EQ(fled, at(*u));
    EXPECT_EQ(fled.substr(0, 1), "4");
}

TEST(FleeParty, EveryChainMemberCountsAndTheLargestDistanceMayNearTheCloserOne) {
    // Pursuer (1, 2) west of the unit at (3, 2), the player (5, 2) east in
    // the chain: east and west both score 3 (the farther of the two), so
    // the step may go towards either; kept so: the score is the largest
    // distance. North and south score only 2.
    for (const std::uint64_t seed : {0x11ull, 0x2222ull, 0x333333ull, 0x44444444ull}) {
        board_t board(room_floor);
        auto player = board.player(5, 2);
        board.system().register_in_party_chain(player);
        auto pursuer = board.mover(1, 2);
        auto u = board.mover(3, 2);
        logic::ai_of(*u)->stream[0] = logic::stream_t(seed);
        const std::int32_t d = first_shuffled(*u, {1, 2, 3, 5, 6, 7});
        act::order_list_t orders;
        EXPECT_TRUE(logic::flee_party(orders, *u, 0, *pursuer));
        const auto step = tavrin::stratum::direction_offset(d);
        EXPECT_EQ(at(*u), std::to_string(3 + step.x) + "," + std::to_string(2 + step.y)) << seed;
    }
}

class Entrance : public testing::Test {
protected:
    logic::ai_t& ai() { return *logic::ai_of(*mover_); }

    board_t board_{entrance_floor};
    std::shared_ptr<unit::enemy_unit_t> mover_ = board_.mover(2, 2);
    const std::vector<std::int32_t> cells_{13, 38};
};

TEST_F(Entrance, TheCellsAreTheRoomsDoorwaysAscending) {
    EXPECT_EQ(logic::entrance_cells(board_.system(), 0), cells_);
    EXPECT_TRUE(logic::entrance_cells(board_.system(), 5).empty());
    act::order_list_t orders;
    EXPECT_FALSE(logic::head_for_entrance(orders, *mover_, 0, 5));
}

TEST_F(Entrance, AListedGoalIsKeptWithoutADraw) {
    ai().entry_target = 38;
    const logic::stream_t before = ai().stream[0];
    EXPECT_EQ(logic::choose_entrance_cell(*mover_, cells_), 38);
    EXPECT_EQ(ai().stream[0], before);
}

TEST_F(Entrance, AnUnlistedGoalIsReplacedByOneIndexDraw) {
    ai().entry_target = 5;
    logic::stream_t copy = ai().stream[0];
    const auto k = copy.uniform_below(2);
    EXPECT_EQ(logic::choose_entrance_cell(*mover_, cells_), cells_[k]);
    EXPECT_EQ(ai().stream[0], copy);
    EXPECT_EQ(ai().entry_target, 0xFFFFFFFFu);
}

TEST_F(Entrance, WithEveryCellRecentTheOldestWins) {
    ai().recent_entries = {38, 13};  // newest first: 13 was seen longest ago
    const logic::stream_t expected = after_shuffle(*mover_, 2);
    EXPECT_EQ(logic::choose_entrance_cell(*mover_, cells_), 13);
    // The shuffled copy of two cells: the draws of one shuffle pass.
    EXPECT_EQ(ai().stream[0], expected);
    ai().recent_entries = {13, 38};
    EXPECT_EQ(logic::choose_entrance_cell(*mover_, cells_), 38);
}

TEST_F(Entrance, AnUnlistedCellAlwaysWins) {
    for (const std::uint64_t seed : {1ull, 2ull, 3ull, 0xdeadbeefull}) {
        ai().stream[0] = logic::stream_t(seed);
        ai().recent_entries = {13};
        EXPECT_EQ(logic::choose_entrance_cell(*mover_, cells_), 38) << seed;
        ai().recent_entries = {38, 7, 9};
        EXPECT_EQ(logic::choose_entrance_cell(*mover_, cells_), 13) << seed;
    }
}

TEST_F(Entrance, OneCellIsTakenWithoutADraw) {
    const logic::stream_t before = ai().stream[0];
    EXPECT_EQ(logic::choose_entrance_cell(*mover_, {13}), 13);
    EXPECT_EQ(ai().stream[0], before);
}

TEST_F(Entrance, HeadingForTheEntranceStepsAndRemembersTheGoal) {
    ai().entry_target = 13;
    act::order_list_t orders;
    EXPECT_TRUE(logic::head_for_entrance(orders, *mover_, 0, 0));
    // From (2, 2) towards (4, 1): north-east (3, 1) is 1 away.
    EXPECT_EQ(at(*mover_), "3,1");
    EXPECT_EQ(ai().entry_target, 13u);
}

TEST_F(Entrance, EscapeNeverPicksACellThePursuerIsAsNearTo) {
    // Unit (3, 3): (2, 4) squared 2, (4, 1) squared 5. Pursuer (1, 3):
    // (2, 4) squared 2 (as near: refused), (4, 1) squared 13.
    mover_->footprint = {3, 3, 4, 4};
    auto pursuer = board_.mover(1, 3);
    act::order_list_t orders;
    EXPECT_TRUE(logic::escape_by_entrance(orders, *mover_, 0, 0, *pursuer));
    EXPECT_EQ(ai().entry_target, 13u);
    // A pursuer nearer to both cells: nothing.
    auto near = board_.mover(3, 1);
    mover_->footprint = {1, 1, 2, 2};
    near->footprint = {3, 2, 4, 3};
    ai().entry_target = 0xFFFFFFFFu;
    act::order_list_t none;
    board_.system().units.erase(static_cast<std::int32_t>(pursuer->serial));
    EXPECT_FALSE(logic::escape_by_entrance(none, *mover_, 0, 0, *near));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(ai().entry_target, 0xFFFFFFFFu);
}

class Parking : public testing::Test {
protected:
    void reserve(std::uint32_t serial, std::int32_t x, std::int32_t y) {
        auto record = std::make_unique<tavrin::data::reserve_t<3>>();
        record->a = static_cast<std::int32_t>(serial);
        record->d = x;
        record->e = y;
        tavrin::data::add_reservation(board_.battle.rig.game.dungeon2_for_change().reservations,
                                      std::move(record));
    }

    board_t board_{room_floor};
};

TEST_F(Parking, OnlyAGradeTwoUnitStandsOnItsReservedCell) {
    auto grade2 = board_.mover(1, 1, 0x03);
    auto grade1 = board_.mover(1, 3, 0x01);
    reserve(grade1->serial, 4, 3);
    reserve(grade2->serial, 5, 2);
    std::unique_ptr<logic::parked_unit_t> slot;
    logic::park_at_reserved_cell(slot, *grade1);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(at(*grade1), "1,3");
    logic::park_at_reserved_cell(slot, *grade2);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(at(*grade2), "5,2");
    EXPECT_EQ(grade2->footprint.x1, 6);
    slot->release();
    EXPECT_EQ(at(*grade2), "1,1");
    // A second release does nothing.
    grade2->footprint = {3, 3, 4, 4};
    slot->release();
    EXPECT_EQ(at(*grade2), "3,3");
}

TEST_F(Parking, EmptyingTheSlotOrDestroyingTheTokenReleases) {
    auto u = board_.mover(1, 1, 0x02);
    reserve(u->serial, 5, 2);
    std::unique_ptr<logic::parked_unit_t> slot;
    logic::park_at_reserved_cell(slot, *u);
    EXPECT_EQ(at(*u), "5,2");
    slot.reset();
    EXPECT_EQ(at(*u), "1,1");
    // Parking again releases the previous token first.
    logic::park_at_reserved_cell(slot, *u);
    logic::park_at_reserved_cell(slot, *u);
    slot.reset();
    EXPECT_EQ(at(*u), "1,1");
}

TEST_F(Parking, ReleasingAfterTheUnitIsGoneDoesNothing) {
    auto u = board_.mover(1, 1, 0x02);
    reserve(u->serial, 5, 2);
    std::unique_ptr<logic::parked_unit_t> slot;
    logic::park_at_reserved_cell(slot, *u);
    ASSERT_NE(slot, nullptr);
    board_.system().units.erase(static_cast<std::int32_t>(u->serial));
    u.reset();
    EXPECT_TRUE(slot->unit.expired());
    slot->release();
    slot.reset();
}

TEST(ScoreOptions, DefaultsToNoFacingAndTheThreeSwitches) {
    const logic::score_options_t options;
    EXPECT_EQ(options.direction, -1);
    EXPECT_FALSE(options.basic_only);
    EXPECT_TRUE(options.clear_plan);
    EXPECT_TRUE(options.plan_aware);
}

TEST(FootprintTaxicab, ParkedFootprintsSaturateInsteadOfWrapping) {
    const tavrin::battle::cell_rect_t parked{
        std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::min() + 1, std::numeric_limits<std::int32_t>::min() + 1};
    const tavrin::battle::cell_rect_t here{3, 3, 4, 4};
    EXPECT_EQ(tavrin::battle::footprint_taxicab_distance(parked, here),
              std::numeric_limits<std::int32_t>::max());
    // Two 2 x 2 footprints: from the corners of a to b.
    EXPECT_EQ(tavrin::battle::footprint_taxicab_distance({0, 0, 2, 2}, {4, 3, 6, 5}), 3 + 2);
    EXPECT_EQ(tavrin::battle::footprint_taxicab_distance({0, 0, 1, 1}, {4, 3, 5, 4}), 7);
}

}  // namespace battle_ai_approach
