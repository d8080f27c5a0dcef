// Spawning: substitutions, levels, side bytes, registration, stop caches,
// preloads, hold tokens, the stack; reinforcements with their decision,
// races and variants; the bogey; and a listing of spawns worked out by
// hand.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/spawn/spawn_level.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/recording/call_text.h"

namespace {

namespace unit = tavrin::battle::unit;
using battle_kit::op_names;
namespace info = tavrin::info;
using cell_t = tavrin::horizontal_t<std::int32_t>;
using tavrin::battle::spawned_unit_t;

// The lowest 32-bit integer stands for "not given": as a level it means the floor's own level, as
// a cell it lets the spawn choose one, and as a floor serial it marks the race template row.
constexpr std::int32_t unset_value = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t plain = 500;
// The two mutants form a loop on purpose, and the third points at an id with no record, so both
// ways a substitution can fail to lead anywhere new are covered.
constexpr std::int32_t mutant_a = 510;     // kind 49 names 520
constexpr std::int32_t mutant_b = 520;     // kind 49 names 510
constexpr std::int32_t mutant_lost = 530;  // kind 49 names 999 (none)
constexpr std::int32_t stop = 540;
constexpr std::int32_t race_a = 1230;  // variants 1230 and 1233
constexpr std::int32_t race_b = 1233;
constexpr std::int32_t race_c = 700;
constexpr std::int32_t floor_id = 3001;
constexpr std::int32_t valet_a = 100;
constexpr std::int32_t valet_b = 101;
constexpr std::int32_t valet_kind0 = 102;  // a record of kind 0 called as a companion

class Spawning : public testing::Test {
protected:
    // Units come first, then the passives that refer to them by id, then the floors and the
    // configuration. Cell 119 is the level bonus of a mutant (5) and cell 95 the number of hostile
    // units allowed per room (1.0).
    void SetUp() override {
        battle_.units({{.id = 10},
                       {.id = 20},
                       {.id = plain},
                       {.id = mutant_a, .flags_73 = 0x02},
                       {.id = mutant_b, .flags_73 = 0x02},
                       {.id = mutant_lost, .flags_73 = 0x02},
                       {.id = stop, .flags_70 = 0x02},
                       {.id = race_a, .flags_74 = 0x08},
                       {.id = race_b, .flags_74 = 0x08},
                       {.id = race_c},
                       {.id = valet_a, .kind = 1},
                       {.id = valet_b, .kind = 1},
                       {.id = valet_kind0}});
        battle_.passives({unit_data::passive(mutant_a, 49, mutant_b),
                          unit_data::passive(mutant_b, 49, mutant_a),
                          unit_data::passive(mutant_lost, 49, 999),
                          unit_data::passive(plain, 41, 0x17000001, 0.0f, 0.0f, unset_value)});
        // The race template first: columns 1 to 3 name races 1230, 700, 1233.
        info::floorinf_t races = battle_kit::floor_row({.serial = unset_value});
        // The template's weight fields hold race ids stored as floats, not weights. The current
        // floor's row holds the real weights in the same columns, so the two rows are read side by
        // side.
        races.set_weight(0, static_cast<float>(race_a));
        races.set_weight(1, static_cast<float>(race_c));
        races.set_weight(2, static_cast<float>(race_b));
        info::floorinf_t current = battle_kit::floor_row({.serial = floor_id, .level = 11});
        // One zero, one positive and one negative weight: only race_c in the middle column can be
        // drawn, which makes the random pick predictable in the tests below.
        current.set_weight(0, 0.0f);
        current.set_weight(1, 3.0f);
        current.set_weight(2, -1.0f);
        battle_.floors({races, current}, floor_id);
        battle_.config({{119, 5}, {95, 1.0}});
    }
    tavrin::battle::system_t& system() { return battle_.system(); }
    // Passes false for the eighth argument, so an actor is made, and no hold token. Tests that
    // need a unit without an actor, or a held one, call spawn_unit themselves.
    spawned_unit_t spawn(std::int32_t id, cell_t cell, bool stacked = false, bool mutant = false,
                         std::int32_t level = 4, std::int32_t mode = 0) {
        return system().spawn_unit(info::find_unitinf(id), cell, 2, mode, level, stacked, mutant,
                                   false, nullptr, 0, 0);
    }

    battle_kit::floor_battle_t battle_;
};

TEST_F(Spawning, TheLevelIsSummedWideAndKeptInRange) {
    struct case_t {
        std::int32_t level;
        std::int32_t floor_bonus;
        std::int32_t mutant_bonus;
        std::int32_t result;
    };
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    // The third row adds 11 + 2 + 5 = 18. In the fourth, the largest integer plus 6 would overflow
    // 32 bits, so the sum is formed in a wider type before it is cut to the range. At the lower
    // end, -0x7FFFFFFF - 1 would still fit in 32 bits but equals unset_value, so the bound sits
    // one above it.
    const case_t cases[] = {
        {4, 0, 0, 4},
        {unset_value, 0, 0, 11},  // the floor's level
        {unset_value, 2, 5, 18},
        {top, 1, 5, top},     // kept at 0x7FFFFFFF
        {-top, -1, 0, -top},  // and at -0x7FFFFFFF
        {-top, -1, -5, -top},
        {-top + 1, -1, 0, -top},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(tavrin::battle::spawn_level(c.level, 11, c.floor_bonus, c.mutant_bonus), c.result)
            << c.level;
    }
    // The same rule seen through spawn_unit: a level not given becomes the 11 of the current floor
    // record, with no bonus since the unit is not a mutant.
    const auto made = spawn(plain, {2, 2}, false, false, unset_value);
    EXPECT_EQ(made.unit->level(), 11);
}

TEST_F(Spawning, SideBytesFollowStackedAndMutant) {
    struct case_t {
        bool stacked;
        bool mutant;
        std::uint8_t foe;
    };
    // An ordinary unit has 0x01. Stacked gives 0x02 and mutant 0x0C in place of it, and both
    // together give 0x0C | 0x02 = 0x0E, without the 0x01.
    const case_t cases[] = {
        {false, false, 0x01}, {true, false, 0x02}, {false, true, 0x0C}, {true, true, 0x0E}};
    std::int32_t x = 1;
    for (const case_t& c : cases) {
        const auto made = spawn(plain, {x++, 1}, c.stacked, c.mutant);
        ASSERT_NE(made.unit, nullptr);
        EXPECT_EQ(made.unit->side.foe, c.foe);
        EXPECT_EQ(made.unit->side.ally, 0);
        // The table has to hold the unit because the stack keeps only weak pointers. Once made
        // goes out of scope, the table's entry is what lets the lock() calls below succeed.
        EXPECT_EQ(system().units.at(made.unit->serial), made.unit);
    }
    // The stacked ones went onto the stack, in order.
    ASSERT_EQ(system().unit_stack.size(), 2u);
    EXPECT_EQ(system().unit_stack[0].lock()->side.foe, 0x02);
    EXPECT_EQ(system().unit_stack[1].lock()->side.foe, 0x0E);
}

TEST_F(Spawning, MutantsAreSubstitutedByTheirKind49Record) {
    // A missing record: the record given.
    EXPECT_EQ(spawn(mutant_lost, {1, 1}, false, true).unit->record->id(), mutant_lost);
    // Without mutant: no substitution.
    EXPECT_EQ(spawn(mutant_a, {2, 1}).unit->record->id(), mutant_a);
    // A names B, B names A: the chain stops at A, met again.
    const auto looped = spawn(mutant_a, {3, 1}, false, true, 4);
    EXPECT_EQ(looped.unit->record->id(), mutant_a);
    EXPECT_EQ(looped.unit->side.foe, 0x0C);
    EXPECT_EQ(looped.unit->level(), 4 + 5);  // configuration cell 119
}

TEST_F(Spawning, AnExistingSubstituteIsSpawnedInstead) {
    // A separate battle is needed because the fixture's mutant_a already names mutant_b. Here it
    // has two kind-49 records, the first naming a missing id; the unit takes the second one's
    // target, so a missing target does not settle the matter.
    battle_kit::floor_battle_t other;
    other.units({{.id = mutant_a, .flags_73 = 0x02}, {.id = plain}});
    other.passives(
        {unit_data::passive(mutant_a, 49, 999), unit_data::passive(mutant_a, 49, plain)});
    const auto made = other.system().spawn_unit(info::find_unitinf(mutant_a), {2, 2}, 0, 0, 1,
                                                false, true, true, nullptr, 0, 0);
    EXPECT_EQ(made.unit->record->id(), plain);
}

TEST_F(Spawning, AStopUnitDropsTheStopCellCacheAndPreloadsAreAsked) {
    spawn(stop, {2, 2});
    // Reading the list fills the cache with cell 30, that is 2 * 14 + 2. The next spawn has to
    // drop it, or the second read would still show one cell.
    EXPECT_EQ(system().stop_unit_cell_list(), (std::vector<std::int32_t>{2 * 14 + 2}));
    spawn(stop, {1, 1});
    // The list comes in cell order, not spawn order: 15 for (1, 1) stands before 30 although that
    // unit came later.
    EXPECT_EQ(system().stop_unit_cell_list(), (std::vector<std::int32_t>{15, 30}));
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    spawn(plain, {3, 3});
    const auto& lines = battle_.rig.kit.recorder.lines;
    std::vector<std::string> preloads;
    for (std::size_t i = from; i < lines.size(); ++i) {
        // Searching from position 0 only makes this a prefix test, so every kind of preload line
        // is collected and an extra one would fail the comparison.
        if (lines[i].rfind("preload", 0) == 0) {
            preloads.push_back(lines[i]);
        }
    }
    // The number comes from plain's kind-41 passive record in SetUp.
    EXPECT_EQ(preloads, (std::vector<std::string>{"preload(" + std::to_string(0x17000001) + ")"}));
}

TEST_F(Spawning, AHoldTokenHidesAndHoldsTheNewActorAndNoActorMeansNoChain) {
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    // The token's value is 0 here; it is the presence of a token that hides and holds the actor,
    // not the number inside.
    auto hold = std::make_shared<int>(0);
    const auto held = system().spawn_unit(info::find_unitinf(race_c), {2, 2}, 0, 0, 1, false, false,
                                          false, hold, 1, 0);
    ASSERT_NE(held.chain, nullptr);
    EXPECT_EQ(
        op_names(battle_.built(from)),
        (std::vector<std::string>{"create_actor", "set_footer_gauge", "hide_actor", "unit_wait"}));
    // With the eighth argument true no actor is made, so there is nothing to hide and no chain,
    // even though the token is passed. The unit itself still exists, unlike in the next call,
    // where the null record yields no unit.
    const auto bare = system().spawn_unit(info::find_unitinf(race_c), {3, 2}, 0, 0, 1, false, false,
                                          true, hold, 1, 0);
    EXPECT_NE(bare.unit, nullptr);
    EXPECT_EQ(bare.chain, nullptr);
    EXPECT_EQ(system().spawn_unit(nullptr, {3, 2}, 0, 0, 1, false, false, true, hold, 1, 0).unit,
              nullptr);
}

TEST_F(Spawning, ReinforcementsStopAtTheLimitUnlessForced) {
    // Two rooms x cell 95 (1.0): two live hostile units reach the limit.
    battle_.enemy(1, 1, plain);
    battle_.enemy(2, 1, plain);
    // Counted after the two enemies are placed, so an unchanged size shows that the refused call
    // added nothing to the table.
    const std::size_t before = system().units.size();
    EXPECT_TRUE(system().spawn_units({unset_value, unset_value}, 0, 1, false, 0.0f).empty());
    EXPECT_EQ(system().units.size(), before);
    // The fourth argument forces the spawn past the limit. The last one is the chance of a mutant,
    // 0 here, which is why the side byte is the ordinary 0x01.
    const auto forced = system().spawn_units({unset_value, unset_value}, 0, 1, true, 0.0f);
    ASSERT_EQ(forced.size(), 1u);
    // Only column 2 has a weight above 0: race 700, which has no variants.
    EXPECT_EQ(forced[0]->record->id(), race_c);
    EXPECT_EQ(forced[0]->side.foe, 0x01);
    EXPECT_EQ(forced[0]->dir, 4);
}

// All three come from a single call, so a cell used for one unit has to be out of the running for
// the next. The set drops duplicates: two units on one cell would leave fewer than three entries.
TEST_F(Spawning, ReinforcementsTakeDifferentCandidates) {
    const auto made = system().spawn_units({unset_value, unset_value}, 0, 3, true, 0.0f);
    ASSERT_EQ(made.size(), 3u);
    std::set<std::pair<std::int32_t, std::int32_t>> cells;
    for (const auto& u : made) {
        cells.insert({u->x, u->y});
        EXPECT_EQ(u->dir, 4);
    }
    EXPECT_EQ(cells.size(), 3u);
}

TEST_F(Spawning, TheRacesOfANewFloorArePreloadedOnce) {
    // Set by hand to imitate a floor just entered. The first pick_race does the preload and clears
    // the flag; the second finds it cleared and asks for nothing.
    system().race_pending = true;
    const auto preloads = [this](std::size_t from) {
        int n = 0;
        const auto& lines = battle_.rig.kit.recorder.lines;
        for (std::size_t i = from; i < lines.size(); ++i) {
            n += lines[i] == "preload(" + std::to_string(race_c) + ")" ? 1 : 0;
        }
        return n;
    };
    std::size_t from = battle_.rig.kit.recorder.lines.size();
    system().pick_race();
    EXPECT_EQ(preloads(from), 1);
    EXPECT_FALSE(system().race_pending);
    // The starting point moves up, or the preload of the first pick would be counted again.
    from = battle_.rig.kit.recorder.lines.size();
    system().pick_race();
    EXPECT_EQ(preloads(from), 0);
}

TEST_F(Spawning, StackedUnitsKeepTheLongestAppearTime) {
    // The time starts as NaN, and every ordering comparison with NaN is false. Keeping the longest
    // time therefore has to treat the first stacked unit specially, or the 0 seconds below would
    // not be stored.
    EXPECT_TRUE(std::isnan(system().spawn_time));
    // Without an actor the motion lasts 0 seconds.
    system().spawn_unit(info::find_unitinf(plain), {1, 1}, 0, 0, 1, true, false, true, nullptr, 0,
                        0);
    EXPECT_EQ(system().spawn_time, 0.0);
    // Motion 7 ("DEAD", after the empty row 0) of the kit's actors lasts
    // 0.75 seconds.
    spawn(plain, {2, 1}, true);
    EXPECT_EQ(system().spawn_time, 0.75);
    // A stacked unit without an actor offers 0 seconds, which must not shorten the 0.75 already
    // kept.
    system().spawn_unit(info::find_unitinf(plain), {3, 1}, 0, 0, 1, true, false, true, nullptr, 0,
                        0);
    EXPECT_EQ(system().spawn_time, 0.75);
    // A plain unit leaves it.
    system().spawn_time = 0.25;
    spawn(plain, {4, 1});
    EXPECT_EQ(system().spawn_time, 0.25);
}

TEST_F(Spawning, AHeldActorFadesInFromTheFirstContainer) {
    auto u = spawn(plain, {2, 2}).unit;
    // Noted after the spawn, so the calls that created the actor are left out and showing it must
    // add exactly one call, addressed to the unit's serial.
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    system().show_unit_actor(*u, std::make_shared<int>(0));
    const auto calls = battle_.built(from);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("show_actor(" + std::to_string(u->serial), 0), 0u) << calls[0];
}

// Thirty draws alone could miss a rare wrong pick, so the distributer's entries are checked too:
// the columns with weights 0 and -1 are not in it at all.
TEST_F(Spawning, OnlyPositiveWeightsAreDrawn) {
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(system().pick_race().id, race_c);
    }
    ASSERT_NE(system().race_distributer, nullptr);
    ASSERT_EQ(system().race_distributer->entries.size(), 1u);
    EXPECT_EQ(system().race_distributer->entries[0].payload, race_c);
}

TEST_F(Spawning, WithoutAFloorRecordNoRaceAndNothingIsSpawned) {
    // With no record there are no weights to read. Even a forced call for three units yields an
    // empty list, and pick_race reports id 0, so callers have to allow for a pick without a race.
    system().floor_state->record = nullptr;
    EXPECT_TRUE(system().spawn_units({unset_value, unset_value}, 0, 3, true, 0.0f).empty());
    EXPECT_TRUE(system().race_distributer->entries.empty());
    EXPECT_EQ(system().pick_race().id, 0);
}

TEST_F(Spawning, AGivenCellTakesAFreeNeighbourFacingIt) {
    // A given cell is a target to surround, not the place to stand: the unit goes to one of the
    // eight cells around it, even though (2, 2) itself is empty here.
    const auto made = system().spawn_units({2, 2}, 0, 1, true, 0.0f);
    ASSERT_EQ(made.size(), 1u);
    const auto& u = *made[0];
    EXPECT_LE(std::abs(u.x - 2), 1);
    EXPECT_LE(std::abs(u.y - 2), 1);
    EXPECT_FALSE(u.x == 2 && u.y == 2);
    // The direction comes from the vector from the unit to the given cell. A unit at (3, 2), for
    // example, has to face along (-1, 0).
    EXPECT_EQ(u.dir, tavrin::dir8_of(cell_t{2 - u.x, 2 - u.y}));
}

// With a chance of 0 the dungeon record must stay untouched; with 1.0 it changes exactly once for
// the one unit made, which then carries the mutant's 0x0C.
TEST_F(Spawning, TheMutantTestChangesTheDungeonRecordOnlyForAChance) {
    const int changes = battle_.rig.game.dungeon_changes;
    auto none = system().spawn_units({unset_value, unset_value}, 0, 1, true, 0.0f);
    EXPECT_EQ(battle_.rig.game.dungeon_changes, changes);
    EXPECT_EQ(none[0]->side.foe, 0x01);
    auto sure = system().spawn_units({unset_value, unset_value}, 0, 1, true, 1.0f);
    EXPECT_EQ(battle_.rig.game.dungeon_changes, changes + 1);
    EXPECT_EQ(sure[0]->side.foe, 0x0C);
}

TEST_F(Spawning, VariantsNeverComeFourTimesOnOneSide) {
    std::vector<bool> sides;
    // Picks are random, so the test looks at a long series instead of single results: both
    // variants are allowed, but no more than three alike in a row.
    for (int i = 0; i < 80; ++i) {
        const auto picked = system().pick_variant(race_a);
        ASSERT_TRUE(picked.id == race_a || picked.id == race_b);
        ASSERT_NE(picked.record, nullptr);
        sides.push_back(picked.id == race_a);
    }
    int run = 1;
    for (std::size_t i = 1; i < sides.size(); ++i) {
        // The run begins at 1 for the first pick. The series a, a, a, b counts 1, 2, 3, 1, and a
        // fourth a would reach 4 and fail.
        run = sides[i] == sides[i - 1] ? run + 1 : 1;
        EXPECT_LT(run, 4) << i;
    }
    // The seed is kept in variable 37.
    EXPECT_NE(battle_.rig.game.int_value(37), 0);
    // A record without the variant flag is its own variant.
    EXPECT_EQ(system().pick_variant(race_c).id, race_c);
    // An id with no record gives a null record, which a caller has to check before using the pick.
    EXPECT_EQ(system().pick_variant(999).record, nullptr);
}

TEST_F(Spawning, TheStreakCountSaturates) {
    // Taken by reference, so the checks at the end see what pick_variant wrote back.
    auto& streak = system().globals->kept.variant_streak;
    // A count at the largest int would overflow if it were raised once more, which is undefined
    // for signed numbers. The pick must treat it as a long run, switch from race_a to race_b and
    // start again at 1.
    streak = {true, std::numeric_limits<int>::max()};
    // Three or more in a row force the other side.
    EXPECT_EQ(system().pick_variant(race_a).id, race_b);
    EXPECT_FALSE(streak.invert);
    EXPECT_EQ(streak.level, 1);
}

TEST_F(Spawning, OneBogeyPerBattle) {
    battle_.player(1, 1);
    // Mode 2 makes a hold token. The call also enters the bogey in system().bogey, and with that
    // set the second call is refused although it names another record.
    const auto first = system().spawn_bogey(20, {0, 0}, nullptr, 2);
    ASSERT_NE(first.bogey, nullptr);
    EXPECT_NE(first.token, nullptr);
    EXPECT_NE(first.node, nullptr);
    EXPECT_EQ(first.container, system().interface_view->container());
    EXPECT_EQ(system().bogey, first.bogey);
    const auto second = system().spawn_bogey(10, {0, 0}, nullptr, 2);
    EXPECT_EQ(second.bogey, nullptr);
    EXPECT_EQ(second.node, nullptr);
    // Mode 1 makes no hold token.
    battle_kit::floor_battle_t other;
    other.units({{.id = 10}, {.id = 20}});
    // The refused attempt without a player must not use up the one bogey: the same battle grants
    // it as soon as a player stands on the floor.
    EXPECT_EQ(other.system().spawn_bogey(20, {0, 0}, nullptr, 1).bogey, nullptr);  // no player
    other.player(1, 1);
    const auto quiet = other.system().spawn_bogey(20, {1, 1}, nullptr, 1);
    EXPECT_NE(quiet.bogey, nullptr);
    EXPECT_EQ(quiet.token, nullptr);
}

// The bogey is the party's double (ally bit 4), made at (0, 0) facing 0
// and kept out of the unit table: it is no second unit on the player's
// cell for any occupancy test, and it takes no side of its own.
TEST_F(Spawning, TheBogeyIsThePartysDoubleOutsideTheUnitTable) {
    // The player stands at (3, 2), so a bogey at (0, 0) shows that it does not take over the
    // player's cell.
    battle_.player(3, 2);
    const auto made = system().spawn_bogey(20, {0, 0}, nullptr, 2);
    ASSERT_NE(made.bogey, nullptr);
    EXPECT_EQ(made.bogey->side.ally, unit::side_t::ally_bogey);
    EXPECT_EQ(made.bogey->side.foe, 0);
    EXPECT_EQ(made.bogey->x, 0);
    EXPECT_EQ(made.bogey->y, 0);
    EXPECT_EQ(made.bogey->dir, 0);
    EXPECT_EQ(system().units.count(made.bogey->serial), 0u);
}

TEST_F(Spawning, ACompanionComesBesideThePlayerOnce) {
    // A companion is placed relative to the player, so with none present both the question and the
    // spawn itself say no.
    EXPECT_FALSE(system().can_call_valet(valet_a));  // no player
    EXPECT_EQ(
        system()
            .spawn_valet(valet_a, 0, false, nullptr, nullptr, nullptr, nullptr, false, false, true)
            .unit,
        nullptr);
    battle_.player(2, 2);
    EXPECT_TRUE(system().can_call_valet(valet_a));
    // The player is there now; 999 is refused for lack of a record.
    EXPECT_FALSE(system().can_call_valet(999));
    // The 7 does not end up in the chain key: the first companion gets number 0, since no key
    // precedes it.
    const auto first = system().spawn_valet(valet_a, 7, false, nullptr, nullptr, nullptr, nullptr,
                                            false, false, true);
    ASSERT_NE(first.unit, nullptr);
    EXPECT_NE(first.chain, nullptr);
    EXPECT_EQ(first.unit->side.ally, 0x02);
    EXPECT_EQ(first.unit->chain_key, (tavrin::battle::chain_key_t{0, false}));
    // The player faces 4: the companion faces 6, next to the player.
    EXPECT_EQ(first.unit->dir, 6);
    // The sum of both distances may reach 2 so that a diagonal neighbour, at 1 + 1, passes as
    // well.
    EXPECT_LE(std::abs(first.unit->x - 2) + std::abs(first.unit->y - 2), 2);
    EXPECT_TRUE(system().is_unit_present(valet_a, true));
    // Present: nothing more.
    EXPECT_FALSE(system().can_call_valet(valet_a));
    EXPECT_EQ(
        system()
            .spawn_valet(valet_a, 0, false, nullptr, nullptr, nullptr, nullptr, false, false, true)
            .unit,
        nullptr);
    // The next one goes after the greatest key, on the cell given, with the
    // player's direction kept.
    const cell_t wanted{10, 3};
    // The third argument becomes the key's second part, true here, and the number goes from 0 to
    // 1. With the player's direction kept, the companion faces 4 instead of 6.
    const auto second = system().spawn_valet(valet_b, 0, true, nullptr, nullptr, nullptr, &wanted,
                                             true, false, true);
    ASSERT_NE(second.unit, nullptr);
    EXPECT_EQ(second.unit->chain_key, (tavrin::battle::chain_key_t{1, true}));
    EXPECT_EQ(second.unit->x, 10);
    EXPECT_EQ(second.unit->y, 3);
    EXPECT_EQ(second.unit->dir, 4);
}

// Whatever its record's kind, a companion is placed where no unit stands:
// a kind-0 record (whose kind would test the floor alone) lands beside the
// player, never on the player's cell or another companion's.
TEST_F(Spawning, ACompanionOfAnyKindLandsOnACellNoUnitHolds) {
    battle_.player(2, 2);
    const auto first = system().spawn_valet(valet_kind0, 0, false, nullptr, nullptr, nullptr,
                                            nullptr, false, false, true);
    ASSERT_NE(first.unit, nullptr);
    EXPECT_FALSE(first.unit->x == 2 && first.unit->y == 2) << "on the player's cell";
    // The greater of the two distances is at most 1, which means one of the eight cells around the
    // player; the check above rules out the player's own.
    EXPECT_LE(std::max(std::abs(first.unit->x - 2), std::abs(first.unit->y - 2)), 1);
    const auto second = system().spawn_valet(valet_a, 0, false, nullptr, nullptr, nullptr, nullptr,
                                             false, false, true);
    ASSERT_NE(second.unit, nullptr);
    // The second companion is compared with every other entry of the unit table, the player and
    // the first companion included. It skips itself by pointer, as it would otherwise match its
    // own cell.
    for (const auto& [serial, u] : system().units) {
        if (u.get() != second.unit.get()) {
            EXPECT_FALSE(u->x == second.unit->x && u->y == second.unit->y) << serial;
        }
    }
}

// Spawns on given cells, worked out from the rules: serials from the
// counter (1 up), the records, cells and directions given, the side bytes
// of the stacked and mutant flags, and the actor chains of a battle still
// being set up (follow-ups of mode 0: no visibility refresh).
TEST_F(Spawning, AListingOfSpawnsMatchesTheRules) {
    struct order_t {
        std::int32_t id;
        cell_t cell;
        std::int32_t direction;
        bool stacked;
        bool mutant;
    };
    // One row for each combination of the stacked and mutant flags. Both mutants keep the record
    // given: 530 names a missing one and 540 has no kind-49 record.
    const order_t orders[] = {
        {plain, {1, 1}, 3, false, false},
        {race_c, {2, 1}, 5, true, false},
        {mutant_lost, {3, 3}, 0, false, true},
        {stop, {11, 2}, 7, true, true},
    };
    std::ostringstream listing;
    for (const order_t& o : orders) {
        // Taken anew for every order, so each line lists just the calls of its own spawn.
        const std::size_t from = battle_.rig.kit.recorder.lines.size();
        const auto made = system().spawn_unit(info::find_unitinf(o.id), o.cell, o.direction, 0, 1,
                                              o.stacked, o.mutant, false, nullptr, 0, 0);
        ASSERT_NE(made.unit, nullptr);
        const unit::unit_t& u = *made.unit;
        // The serial is written in hexadecimal and the rest in decimal, so side bytes 0x0C and
        // 0x0E appear as 12 and 14. The casts to int are needed because a stream prints a
        // byte-sized integer as a character.
        listing << std::hex << u.serial << std::dec << " " << u.record->id() << " (" << u.x << ","
                << u.y << ") " << u.dir << " " << int(u.side.ally) << "/" << int(u.side.foe);
        for (const std::string& op : op_names(battle_.built(from))) {
            listing << " " << op;
        }
        listing << "\n";
    }
    EXPECT_EQ(listing.str(),
              "20000001 500 (1,1) 3 0/1 create_actor set_footer_gauge\n"
              "20000002 700 (2,1) 5 0/2 create_actor set_footer_gauge\n"
              "20000003 530 (3,3) 0 0/12 create_actor set_footer_gauge\n"
              "20000004 540 (11,2) 7 0/14 create_actor set_footer_gauge\n");
}

}  // namespace
