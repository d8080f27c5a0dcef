// The step behaviours of an AI state (preparation, the chance from the
// passives, one try per turn drawn from the keyed shared stream and undone
// without a target, the side and back step judgements), the direction away
// from a unit, and the completion of a temporary relocation.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "ai_board.h"
#include "base/math/random.h"
#include "battle/rules/logic/ai/step_behaviours.h"
#include "battle/rules/shared/warp_completion.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/skill_cache.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/warping.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/state/saved_state.h"
#include "tools/battle_kit/passive_rows.h"

namespace battle_ai_steps {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
using ai_board::board_t;
using ai_board::test_enemy_t;
using battle_kit::test_unit_t;

constexpr std::int32_t excluded_group = 0x24000050;

class Steps : public ::testing::Test {
protected:
    std::shared_ptr<test_enemy_t> enemy(std::uint32_t serial, std::int32_t x, std::int32_t y) {
        return board_.make<test_enemy_t>(serial, ai_board::enemy_side, x, y);
    }
    std::shared_ptr<test_unit_t> party(std::uint32_t serial, std::int32_t x, std::int32_t y,
                                       std::uint8_t ally = unit::side_t::ally_valet) {
        return board_.make<test_unit_t>(serial, ai_board::side_of(ally, 0), x, y, 10);
    }
    // The unit's behaviours prepared from kind-157 and kind-158 rows.
    logic::ai_t& prepared(test_enemy_t& u, float side_chance, float back_chance,
                          std::int32_t back_group = 0) {
        rows_.give(u, {{.kind = 157, .r1 = side_chance},
                       {.kind = 158, .value = back_group, .r1 = back_chance}});
        logic::ai_t& ai = *logic::ai_of(u);
        ai.side_step.prepare(u);
        ai.back_step.prepare(u);
        return ai;
    }
    tavrin::data::random_stream_t& stream(std::int32_t key) {
        return *board_.battle.rig.game.random_stream_for(key).first;
    }
    // Puts the keyed stream at the first state from `from` onwards whose
    // next chance of `p` succeeds (or fails, with `succeed` false).
    void stream_where(std::int32_t key, double p, bool succeed) {
        for (std::uint32_t low = 1;; ++low) {
            tavrin::Xorshift::xorshift_t<64> probe(low, 77u);
            tavrin::Xorshift::xorshift_t<64> copy = probe;
            if (tavrin::chance(copy, p) == succeed) {
                stream(key).generator = probe;
                return;
            }
        }
    }

    board_t board_;
    battle_kit::passive_rows_t rows_;
};

TEST_F(Steps, WithoutKind158TheBackStepIsDisabledWithoutData) {
    auto u = enemy(0x20000001, 2, 2);
    logic::ai_t& ai = *logic::ai_of(*u);
    EXPECT_TRUE(ai.back_step.enabled);
    ai.back_step.prepare(*u);
    EXPECT_FALSE(ai.back_step.enabled);
    EXPECT_EQ(ai.back_step.data, nullptr);
    EXPECT_EQ(ai.back_step.take(), nullptr);
}

TEST_F(Steps, TheChanceIsTheLargestValueAndTheExcludedGroupsAreSortedAndUnique) {
    auto u = enemy(0x20000001, 2, 2);
    rows_.give(*u, {{.kind = 158, .value = 0x24000007, .r1 = 0.25f},
                    {.kind = 158, .value = 0, .r1 = 0.5f},
                    {.kind = 158, .value = 0x24000003, .r1 = 0.125f},
                    {.kind = 158, .value = 0x24000007}});
    logic::ai_t& ai = *logic::ai_of(*u);
    ai.back_step.prepare(*u);
    ASSERT_NE(ai.back_step.data, nullptr);
    EXPECT_EQ(ai.back_step.data->chance, 0.5);
    const auto& back = static_cast<const logic::back_step_t::data_t&>(*ai.back_step.data);
    EXPECT_EQ(back.excluded_groups, (std::vector<std::int32_t>{0x24000003, 0x24000007}));
    EXPECT_EQ(ai.back_step.data->turn_stamp, -1);
    EXPECT_FALSE(ai.back_step.data->ready);
}

TEST_F(Steps, AChanceThatFiresWithoutATargetLeavesTheStreamAsItWas) {
    auto u = enemy(0x20000001, 2, 2);
    auto far = party(0x20000002, 4, 3);  // not adjacent: judge -1, no listener
    logic::ai_t& ai = prepared(*u, 0.0f, 0.3f);
    stream_where(0, 0.3, true);
    const std::uint64_t before = stream(0).generator.state();
    ai.back_step.data->try_fire(ai.back_step.stream_key, *u, *far);
    EXPECT_EQ(stream(0).generator.state(), before);
    EXPECT_EQ(ai.back_step.take(), nullptr);

    // With a target the draw stays: (2, 2) from (3, 2) steps west to the
    // free (1, 2).
    board_.system().state().turn_pc += 1;
    auto near = party(0x20000003, 3, 2);
    ai.back_step.data->try_fire(ai.back_step.stream_key, *u, *near);
    EXPECT_NE(stream(0).generator.state(), before);
    EXPECT_TRUE(ai.back_step.data->ready);
    EXPECT_EQ(ai.back_step.take(), near);
    EXPECT_FALSE(ai.back_step.data->ready);
    EXPECT_EQ(ai.back_step.take(), nullptr);
}

TEST_F(Steps, TwoTriesInOneTurnDrawOnce) {
    auto u = enemy(0x20000001, 2, 2);
    auto near = party(0x20000002, 3, 2);
    logic::ai_t& ai = prepared(*u, 0.0f, 0.3f);
    stream_where(0, 0.3, false);
    const std::uint64_t start = stream(0).generator.state();
    ai.back_step.data->try_fire(0, *u, *near);
    const std::uint64_t after_first = stream(0).generator.state();
    EXPECT_NE(after_first, start) << "a failed draw is not undone";
    ai.back_step.data->try_fire(0, *u, *near);
    EXPECT_EQ(stream(0).generator.state(), after_first);
    board_.system().state().turn_pc += 1;
    ai.back_step.data->try_fire(0, *u, *near);
    EXPECT_NE(stream(0).generator.state(), after_first);
}

TEST_F(Steps, ABackStepIsRefusedBesideAPlayerSideUnitNotFreeForCommand) {
    auto u = enemy(0x20000001, 2, 2);
    auto guard = party(0x20000002, 2, 3, unit::side_t::ally_player);
    auto other = party(0x20000003, 3, 2);
    logic::ai_t& ai = prepared(*u, 0.0f, 1.0f);
    auto& back = static_cast<logic::back_step_t::data_t&>(*ai.back_step.data);
    // A unit without a skill record strikes with range 0x22000001: it does
    // not count, so the step is judged on.
    EXPECT_TRUE(back.applies(*u, *other));
    EXPECT_EQ(back.judge(*u, *other), 1);
    // With another basic-attack range it refuses the step, once per
    // applies.
    guard->basic_attack();
    guard->basic_attack_record->range_id = 0x22000010;
    EXPECT_TRUE(back.applies(*u, *other));
    EXPECT_EQ(back.judge(*u, *other), 0);
    EXPECT_EQ(back.judge(*u, *other), 1) << "asked once after applies";
    // A fallen one does not count.
    guard->raw_hp_value = 0.5;
    back.applies(*u, *other);
    EXPECT_EQ(back.judge(*u, *other), 1);
}

TEST_F(Steps, BackStepJudgementsByGroupAdjacencyAndTheCellBehind) {
    auto u = enemy(0x20000001, 2, 2);
    logic::ai_t& ai = prepared(*u, 0.0f, 1.0f, excluded_group);
    auto& back = static_cast<logic::back_step_t::data_t&>(*ai.back_step.data);
    auto east = party(0x20000002, 3, 2);
    EXPECT_EQ(back.judge(*u, *east), 1);
    east->grant_group(excluded_group);
    EXPECT_EQ(back.judge(*u, *east), -1) << "an excluded group";
    auto far = party(0x20000003, 4, 1);
    EXPECT_EQ(back.judge(*u, *far), -1) << "not adjacent";
    // From (1, 2) the way west is the wall.
    auto cornered = enemy(0x20000004, 1, 2);
    logic::ai_t& cornered_ai = prepared(*cornered, 0.0f, 1.0f);
    auto& cornered_back = static_cast<logic::back_step_t::data_t&>(*cornered_ai.back_step.data);
    auto beside = party(0x20000005, 2, 3);  // south-east: away is north-west (0, 1), a wall
    EXPECT_EQ(cornered_back.judge(*cornered, *beside), -1);
    // Group 0x24000004 keeps a unit from stepping back at all.
    EXPECT_TRUE(back.applies(*u, *east));
    u->grant_group(0x24000004);
    EXPECT_FALSE(back.applies(*u, *east));
}

TEST_F(Steps, ASideStepReactsInTheSameRoomAndFindsATargetAmongTheListeners) {
    auto u = enemy(0x20000001, 2, 2);
    auto in_room = party(0x20000002, 4, 1);
    auto corridor = party(0x20000003, 6, 1);
    auto adjacent = party(0x20000004, 2, 1);
    logic::ai_t& ai = prepared(*u, 1.0f, 0.0f);
    auto& side = *ai.side_step.data;
    EXPECT_TRUE(side.applies(*u, *in_room));
    EXPECT_FALSE(side.applies(*u, *corridor));
    EXPECT_EQ(side.judge(*u, *adjacent), 1);
    EXPECT_EQ(side.judge(*u, *in_room), -1);
    // The unit in the room is not adjacent: the listeners are asked, and the
    // adjacent one among them becomes the target.
    board_.system().register_in_party_chain(in_room);
    board_.system().register_in_party_chain(adjacent);
    side.try_fire(ai.side_step.stream_key, *u, *in_room);
    EXPECT_TRUE(side.ready);
    EXPECT_EQ(ai.side_step.take(), adjacent);
}

TEST_F(Steps, TheDirectionAwayPointsFromTheOtherUnit) {
    auto u = enemy(0x20000001, 2, 2);
    auto east = party(0x20000002, 3, 2);
    auto north = party(0x20000003, 2, 1);
    auto south_west = party(0x20000004, 1, 3);
    EXPECT_EQ(logic::direction_away(*u, *east), 6);
    EXPECT_EQ(logic::direction_away(*u, *north), 4);
    EXPECT_EQ(logic::direction_away(*u, *south_west), 1);
    auto same = party(0x20000005, 2, 2);
    EXPECT_EQ(logic::direction_away(*u, *same), -1);
    // An unset centre never becomes a direction.
    same->footprint = {static_cast<std::int32_t>(0x80000000u), 2,
                       static_cast<std::int32_t>(0x80000001u), 3};
    EXPECT_EQ(logic::direction_away(*u, *same), -1);
}

// ---- warp completion

class Warps : public Steps {
protected:
    std::shared_ptr<logic::warping_t> warp_of(const std::shared_ptr<unit::unit_t>& u) {
        auto made =
            std::make_shared<logic::completing_warping_t>(logic::warping_t::home_t{1, 3, 5});
        made->unit = u;
        return made;
    }
};

TEST_F(Warps, AWarpWhoseUnitIsGoneDoesNothing) {
    auto warp = std::make_shared<logic::completing_warping_t>(logic::warping_t::home_t{1, 3, 5});
    {
        auto gone = enemy(0x20000001, 2, 2);
        warp->unit = gone;
        board_.system().units.clear();
    }
    EXPECT_NO_THROW(warp.reset());
}

TEST_F(Warps, TheUnitGoesHomeToItsFollowedUnitOrOntoItsHolder) {
    // Home: the home cell and direction.
    auto u = enemy(0x20000001, 10, 2);
    warp_of(u).reset();
    EXPECT_EQ(u->footprint, (unit::cell_rect_t{1, 3, 2, 4}));
    EXPECT_EQ(u->dir, 5);

    // The unit it follows: that unit's cell, the home direction.
    auto followed = party(0x20000002, 4, 1);
    u->dir = 0;
    {
        auto warp = warp_of(u);
        warp->partner = followed;
    }
    EXPECT_EQ(u->footprint, (unit::cell_rect_t{4, 1, 5, 2}));
    EXPECT_EQ(u->dir, 5);

    // A holder: its corner, facing from the home cell (1, 3) to the holder's
    // centre (3, 1): the vector (2, -2) points north-east, 1.
    auto holder = party(0x20000003, 3, 1);
    ASSERT_NE(unit::begin_hug(holder, u), nullptr);
    {
        auto warp = warp_of(u);
        warp->partner = followed;
    }
    EXPECT_EQ(u->footprint, (unit::cell_rect_t{3, 1, 4, 2}));
    EXPECT_EQ(u->dir, 1);

    // A holder whose centre is the home cell gives no direction: the home
    // direction stands.
    holder->footprint = {1, 3, 2, 4};
    warp_of(u).reset();
    EXPECT_EQ(u->footprint, (unit::cell_rect_t{1, 3, 2, 4}));
    EXPECT_EQ(u->dir, 5);
}

}  // namespace battle_ai_steps
