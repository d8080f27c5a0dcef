// The reinforcement call (kind 13) and the summon around the party (kind
// 41) on the kit's 7 x 7 room: the opening test, the counter, the ring of
// starting cells around the party (drawn as a grid), the own cells of a
// walled-in party, the repeated list, the levels, the placement stream and
// the introduction of the new units.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/rules/logic/action/calls/call_actions.h"
#include "battle/rules/logic/ai/rules/ai_target_strategies.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/random_recipes.h"
#include "summons_board.h"

namespace battle_summons_calls {

using namespace summons_board;

class SummonsCall : public Board {
protected:
    // A kind-41 row: units of `id`, `count` wanted, level `level` times
    // `factor`, the ring at `k`.
    void e_row(std::int32_t id, std::int32_t count, std::int32_t level, float factor,
               std::int32_t k) {
        auto& r = row(41);
        r.set_i32_at(32, id);
        r.set_i32_at(36, level);
        r.set_i32_at(40, count);
        r.set_i32_at(44, 0x7FFFFFFF);
        r.set_i32_at(48, k);
        r.set_f32_at(52, factor);
        r.set_f32_at(56, 0.0f);
    }
    std::int32_t summon_count(unit::unit_t& u) { return logic::ai_of(u)->summon_count; }
};

TEST_F(SummonsCall, NoUnitWantedStillCountsTheSummonAndAnswersFalse) {
    auto p = player(4, 4);
    auto caller = enemy(2, 2);
    e_row(called_id, 0, 5, 1.0f, 2);
    const std::uint32_t before = last_serial();
    EXPECT_FALSE(compute<logic::e_summon_t>(caller, p));
    EXPECT_EQ(summon_count(*caller), 1);
    EXPECT_TRUE(made_since(before).empty());
    EXPECT_EQ(placement_state(), placement_seed);
}

TEST_F(SummonsCall, ANegativeCountIsNone) {
    auto p = player(4, 4);
    auto caller = enemy(2, 2);
    e_row(called_id, -3, 5, 1.0f, 2);
    EXPECT_FALSE(compute<logic::e_summon_t>(caller, p));
    EXPECT_EQ(summon_count(*caller), 1);
}

TEST_F(SummonsCall, APlayerUserSummonsNothingAndDrawsNothing) {
    auto p = player(4, 4);
    auto target = enemy(2, 2);
    e_row(called_id, 3, 5, 1.0f, 2);
    const std::uint32_t before = last_serial();
    EXPECT_FALSE(compute<logic::e_summon_t>(p, target));
    EXPECT_TRUE(made_since(before).empty());
    EXPECT_EQ(placement_state(), placement_seed);
    EXPECT_EQ(battle_.rig.game.dungeon_changes, 0);
}

TEST_F(SummonsCall, TheOpeningTestRefusesAMissAndAFallenTarget) {
    auto p = player(4, 4);
    auto caller = enemy(2, 2);
    e_row(called_id, 3, 5, 1.0f, 2);
    EXPECT_FALSE(compute<logic::e_summon_t>(caller, p, 1));
    EXPECT_EQ(summon_count(*caller), 0);
    row(13).set_i32_at(32, 1);
    p->set_hp(0.5, false);
    EXPECT_FALSE(compute<logic::call_t>(caller, p));
    EXPECT_TRUE(act_->suborders.empty());
}

// Sixteen units, the ring at 2 around the player at (4, 4): the ring cells
// at 2 and 3 in the eight directions are sixteen cells, each once though
// the player is both the first anchor and a member of the party chain;
// every cell is free, so each unit stands on its own starting cell, facing
// the player.
TEST_F(SummonsCall, TheRingAroundThePartyTakesEachCellOnceFacingBack) {
    auto p = player(4, 4);
    auto caller = enemy(3, 5);
    e_row(called_id, 16, 5, 1.0f, 2);
    const std::uint32_t before = last_serial();
    ASSERT_TRUE(compute<logic::e_summon_t>(caller, p));
    const auto made = made_since(before);
    ASSERT_EQ(made.size(), 16u);
    const std::vector<std::string> expected = {
        "#########", "#S11S11S#", "#1S1S1S1#", "#1111111#", "#SS1P1SS#",
        "#11E1111#", "#1S1S1S1#", "#S11S11S#", "#########",
    };
    EXPECT_EQ(draw(relocate_board::open_room,
                   [&](const unit::unit_t& u) -> char {
                       if (u.serial == p->serial)
                           return 'P';
                       if (u.serial == caller->serial)
                           return 'E';
                       return u.serial > before ? 'S' : '\0';
                   }),
              expected);
    for (const auto& u : made) {
        EXPECT_EQ(u->dir,
                  tavrin::dir8_of(tavrin::horizontal_t<std::int32_t>{
                      p->footprint.x0 - u->footprint.x0, p->footprint.y0 - u->footprint.y0}))
            << u->footprint.x0 << "," << u->footprint.y0;
        EXPECT_EQ(u->level(), 5);
        EXPECT_EQ(u->record_id(), called_id);
    }
    EXPECT_EQ(summon_count(*caller), 1);
}

// The placement generator itself takes the shuffle's draws: one pass of
// fifteen over the sixteen cells, nothing else.
TEST_F(SummonsCall, ThePlacementStreamMovesByTheShufflesDrawsAlone) {
    auto p = player(4, 4);
    auto caller = enemy(3, 5);
    e_row(called_id, 16, 5, 1.0f, 2);
    ASSERT_TRUE(compute<logic::e_summon_t>(caller, p));
    tavrin::Xorshift::xorshift_t<32> expected(placement_seed);
    std::vector<int> sixteen(16);
    logic::shuffle_with_stream(expected, sixteen);
    EXPECT_EQ(placement_state(), expected.state());
}

// Twenty units on sixteen cells: the list is shuffled again and appended,
// so a second pass starts from cells already taken and searches on.
TEST_F(SummonsCall, FewerCellsThanUnitsRepeatTheShuffledList) {
    auto p = player(4, 4);
    auto caller = enemy(3, 5);
    e_row(called_id, 20, 5, 1.0f, 2);
    const std::uint32_t before = last_serial();
    ASSERT_TRUE(compute<logic::e_summon_t>(caller, p));
    EXPECT_EQ(made_since(before).size(), 20u);
    tavrin::Xorshift::xorshift_t<32> expected(placement_seed);
    std::vector<int> sixteen(16);
    logic::shuffle_with_stream(expected, sixteen);
    logic::shuffle_with_stream(expected, sixteen);
    EXPECT_EQ(placement_state(), expected.state());
}

// The player alone in a walled cell: no ring cell is open, so the search
// starts from the summoner's own cell, facing the player (west of it).
// clang-format off
const std::vector<std::string> walled_player = {
    "##########",
    "#1########",
    "##########",
    "#####2222#",
    "#####2222#",
    "##########",
};
// clang-format on

class SummonsCallWalled : public Board {
protected:
    SummonsCallWalled() : Board(walled_player) {}
};

TEST_F(SummonsCallWalled, AWalledPartyMakesTheSummonerSearchFromItsOwnCells) {
    auto p = player(1, 1);
    auto caller = enemy(6, 3);
    auto& r = row(41);
    r.set_i32_at(32, called_id);
    r.set_i32_at(36, 3);
    r.set_i32_at(40, 3);
    r.set_i32_at(48, 1);
    r.set_f32_at(52, 1.0f);
    const std::uint32_t before = last_serial();
    ASSERT_TRUE(compute<logic::e_summon_t>(caller, p));
    const auto made = made_since(before);
    // Three units from the one own cell (the list repeated), each facing
    // west, the direction from (6, 3) to (1, 1), next to the summoner.
    ASSERT_EQ(made.size(), 3u);
    for (const auto& u : made) {
        EXPECT_EQ(u->dir, 6);
        EXPECT_LE(std::abs(u->footprint.x0 - 6), 1);
        EXPECT_LE(std::abs(u->footprint.y0 - 3), 1);
    }
}

struct level_case_t {
    std::int32_t level;
    float factor;
    std::int32_t expected;
};

TEST_F(SummonsCall, TheLevelIsRoundedHalfToEvenAndHeldToOneToNinetyNine) {
    const level_case_t cases[] = {
        {0, 0.0f, 1},  {3, 2.5f, 8},
        {5, 0.5f, 2},  {200, 1.0f, 99},
        {7, 1.0f, 7},  {40, 3.0f, 99},
        {1, -2.0f, 1}, {3, std::numeric_limits<float>::quiet_NaN(), 1},
    };
    auto p = player(4, 4);
    auto caller = enemy(3, 5);
    for (const level_case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " x " + std::to_string(c.factor));
        e_row(called_id, 1, c.level, c.factor, 2);
        const std::uint32_t before = last_serial();
        ASSERT_TRUE(compute<logic::e_summon_t>(caller, p));
        const auto made = made_since(before);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made.front()->level(), c.expected);
    }
}

// The introduction: an entry per unit with its figures, mode 1 (the kit's
// player has no sight scope), the appeared kinds, the moved list and the
// line; the called units start as having acted.
TEST_F(SummonsCall, TheNewUnitsAreIntroducedAndStartAsHavingActed) {
    auto p = player(4, 4);
    auto caller = enemy(3, 5);
    e_row(called_id, 2, 5, 1.0f, 2);
    const std::uint32_t before = last_serial();
    ASSERT_TRUE(compute<logic::e_summon_t>(caller, p));
    const auto made = made_since(before);
    ASSERT_EQ(made.size(), 2u);
    std::vector<const act::add_actor_t*> entries;
    for (const auto& s : act_->suborders) {
        if (const auto* e = dynamic_cast<const act::add_actor_t*>(s.get())) {
            entries.push_back(e);
        }
    }
    ASSERT_EQ(entries.size(), 2u);
    for (const act::add_actor_t* e : entries) {
        EXPECT_EQ(e->entry_mode, 1);
        EXPECT_TRUE(e->hidden);
        EXPECT_EQ(e->handle, nullptr);
        EXPECT_GT(e->serial, before);
        EXPECT_DOUBLE_EQ(e->hp, e->max_hp);
    }
    ASSERT_NE(act_->appeared_kinds, nullptr);
    EXPECT_EQ(*act_->appeared_kinds, (std::vector<std::int32_t>{called_id, called_id}));
    for (const auto& u : made) {
        const logic::ai_t* ai = logic::ai_of(*u);
        EXPECT_TRUE(ai->acted && ai->moved_a && ai->moved_b && ai->flag_d);
    }
}

// With a sight scope of 1 around the player at (4, 4), the units the
// player does not perceive enter hidden (mode 4) with their perception
// token; those within sight enter as the call says (mode 1).
TEST_F(SummonsCall, UnitsOutOfThePlayersSightEnterKeptHiddenWithTheirToken) {
    auto p = player(4, 4);
    logic::pc_of(*p)->scope = std::make_shared<std::uint32_t>(1u);
    auto caller = enemy(3, 5);
    e_row(called_id, 16, 5, 1.0f, 2);
    const std::uint32_t before = last_serial();
    ASSERT_TRUE(compute<logic::e_summon_t>(caller, p));
    std::size_t hidden = 0;
    for (const auto& s : act_->suborders) {
        if (const auto* e = dynamic_cast<const act::add_actor_t*>(s.get())) {
            EXPECT_GT(e->serial, before);
            if (e->entry_mode == 4) {
                ++hidden;
                EXPECT_NE(e->visibility.lock(), nullptr);
            } else {
                EXPECT_EQ(e->entry_mode, 1);
                EXPECT_EQ(e->visibility.lock(), nullptr);
            }
        }
    }
    // Every ring cell lies 2 or 3 away: none within a sight of 1.
    EXPECT_EQ(hidden, 16u);
}

TEST_F(SummonsCall, TheCallBringsFloorEnemiesAndMarksAUseForAnObject) {
    auto p = player(4, 4);
    auto caller = enemy(3, 5);
    row(13).set_i32_at(32, 0);
    EXPECT_TRUE(compute<logic::call_t>(caller, p));
    // No floor enemies: nothing introduced, no line.
    EXPECT_EQ(lines<4>(), 0u);
    EXPECT_TRUE(action_->subject_for(*p).result_codes.empty());
}

// ---- The decision test of kind 41.

TEST_F(SummonsCall, TheKind41TestCountsTheLivingEnemySideUnits) {
    auto p = player(4, 4);
    auto a = enemy(1, 1);
    auto b = enemy(2, 1);
    auto fallen = enemy(3, 1);
    fallen->set_hp(0.0, false);
    struct case_t {
        std::int32_t limit;
        std::int32_t expected;
    };
    for (const case_t c : {case_t{0x7FFFFFFF, 0}, case_t{2, 0}, case_t{1, 2}, case_t{3, 0}}) {
        auto& r = row(41);
        r.set_i32_at(44, c.limit);
        EXPECT_EQ(logic::e_summon_usability(*a, *p, r, 0), c.expected) << c.limit;
    }
    EXPECT_EQ(logic::ai_usability_test(41), &logic::e_summon_usability);
    EXPECT_EQ(logic::ai_usability_test(73), &logic::y_summon_usability);
    EXPECT_EQ(logic::ai_usability_test(77), &logic::z_summon_usability);
    EXPECT_EQ(logic::ai_usability_test(13), nullptr);
}

}  // namespace battle_summons_calls
