// The battle system object: its seed block and generators, its making and
// unmaking, the fast-forward factor, the floor settings, the distributers,
// serials and the floor-object factories.

#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/standin_screen.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/distributer.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/seed_block.h"
#include "battle/state/system.h"
#include "core/scene.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace {

using tavrin::battle::derive_seed_block;
using tavrin::battle::system_t;
namespace unit = tavrin::battle::unit;

// tests/battle/mode/life/seed_vectors.py works these out.
struct seed_case_t {
    // Becomes the test's suffix through the lambda at the end of the instantiation, so it has to
    // be unique among the cases and hold just characters googletest accepts in a test name.
    const char* name;
    // The game's variables by index: 6 holds the word with the high half set, 7 the floor number
    // and 8 to 11 the four seed words. The list may end after 11, as the floor cases do. "Short"
    // ends at 6 and gets the fallback block.
    std::vector<std::int32_t> values;
    RandomState128 block;
};

// googletest finds this by argument-dependent lookup and prints the case's name when a check
// fails, so it must stay in the namespace of seed_case_t. Without it the parameter would be
// printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const seed_case_t& c) {
    return os << c.name;
}

class SystemSeeds : public ::testing::TestWithParam<seed_case_t> {};

TEST_P(SystemSeeds, TheBlockFollowsTheVariables) {
    EXPECT_EQ(derive_seed_block(GetParam().values), GetParam().block);
}

// The three floor cases share their word 6 and the seeds 7, 8, 9, 10, so the floor number alone
// sets them apart. 14 and -3 both skip the exchange and still give different blocks, so the floor
// number also enters the block some other way.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemSeeds,
    ::testing::Values(
        // All zero: the fallback block, its fourth word 0.
        seed_case_t{
            "Zero", std::vector<std::int32_t>(13, 0), {123456789u, 362436069u, 521288629u, 0u}},
        // Too short to hold the seed words: the fallback block too.
        seed_case_t{
            "Short", {0, 0, 0, 0, 0, 0, 0x00050000}, {123456789u, 362436069u, 521288629u, 0u}},
        seed_case_t{
            "Stirred",
            {0, 0, 0, 0, 0, 0, 0x00170000, 1234, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0},
            {0x45A93CF7u, 0x4F0EC23Bu, 0xAE333982u, 0x38AEA56Fu}},
        // 14 % 7 = 0 and -3 % 7 = -3: no exchange; 15 % 7 = 1 exchanges 0 and 1.
        seed_case_t{"FloorFourteen",
                    {0, 0, 0, 0, 0, 0, 0x00050000, 14, 7, 8, 9, 10},
                    {0x8EEF1F76u, 0x62043E50u, 0xC782E3F5u, 0x3AB82715u}},
        seed_case_t{"FloorMinusThree",
                    {0, 0, 0, 0, 0, 0, 0x00050000, -3, 7, 8, 9, 10},
                    {0x36A100C7u, 0x1EA5D0DEu, 0xF35E253Cu, 0x4BD2675Bu}},
        seed_case_t{"FloorFifteen",
                    {0, 0, 0, 0, 0, 0, 0x00050000, 15, 7, 8, 9, 10},
                    {0xA50C2968u, 0x6BE46188u, 0xFB629B26u, 0xDD8FF08Cu}}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the variables of the "Stirred" case above, so a wrong block shows there too, while a
// failure here alone points to how the generators are seeded from it. The states are read straight
// after the making, before the test draws from them.
TEST(SystemGenerators, TheNineGeneratorsComeFromTheBlock) {
    battle_kit::system_harness_t rig;
    rig.game.set_seed_variables(0x00170000, 1234, {0x11111111, 0x22222222, 0x33333333, 0x44444444});
    system_t& system = rig.make();
    const RandomState128 block{0x45A93CF7u, 0x4F0EC23Bu, 0xAE333982u, 0x38AEA56Fu};
    EXPECT_EQ(system.state().seeds, block);
    EXPECT_EQ(system.state().placement_generator.state(), 0xF8F9AB0B7B594AD0ull);
    EXPECT_EQ(system.state().trap_generator.state(), 0xF24C85B6C93C63A6ull);
    // The same starting state as acquisition generator 1 below: 0x826E4FB05DA7B0F7 is expected
    // twice and is no copying slip.
    EXPECT_EQ(system.state().relocation_generator.state(), 0x826E4FB05DA7B0F7ull);
    EXPECT_EQ(system.state().item_generator.state(), 0x3D5363487BA64712ull);
    EXPECT_EQ(system.state().acquisition_generators[0].state(), 0xD4ED677FA12D0F93ull);
    EXPECT_EQ(system.state().acquisition_generators[1].state(), 0x826E4FB05DA7B0F7ull);
    EXPECT_EQ(system.state().acquisition_generators[2].state(), 0xCF73735A7468F392ull);
    EXPECT_EQ(system.state().acquisition_generators[3].state(), 0x3C79F0E800E17043ull);
    EXPECT_EQ(system.state().bomb_generator.state(), 0xA5FC0C2B9A735106ull);
    // A pointer into the state rather than a copy: a draw through rules_generator advances
    // trap_generator as well.
    EXPECT_EQ(system.state().rules_generator, &system.state().trap_generator);
}

TEST(SystemGenerators, ThePuppetsGeneratorIsSeededFromTheBlock) {
    battle_kit::system_harness_t rig;
    rig.game.set_seed_variables(0x00170000, 1234, {0x11111111, 0x22222222, 0x33333333, 0x44444444});
    rig.make();
    const RandomState128 block{0x45A93CF7u, 0x4F0EC23Bu, 0xAE333982u, 0x38AEA56Fu};
    // Worked out with the library's own make_from_seeds, so this checks which block and which pair
    // of numbers are used, not the arithmetic behind them.
    const tavrin::Xorshift::xorshift_t<64> expected =
        tavrin::Xorshift::make_from_seeds(block, 26, 23);
    EXPECT_EQ(rig.puppet_random, expected);
    // A xorshift generator whose state is zero stays at zero and would give nothing but zeros.
    EXPECT_NE(rig.puppet_random.state(), 0u);
    // Another block seeds it apart: a rerun of one battle starts alike.
    battle_kit::system_harness_t other;
    // The first two arguments stay the same and just the four seed words change, so the difference
    // below comes from them.
    other.game.set_seed_variables(0x00170000, 1234, {1, 2, 3, 4});
    other.make();
    EXPECT_NE(other.puppet_random, rig.puppet_random);
}

// The thirteen outputs come from one generator: one for the scatter, then four each for voice,
// effects and scene. Taking them in another order, or one draw more in between, shifts the states
// that follow.
TEST(SystemGenerators, ThePresentationStatesComeFromTheBlockInTurn) {
    battle_kit::system_harness_t rig;
    rig.game.set_seed_variables(0x00170000, 1234, {0x11111111, 0x22222222, 0x33333333, 0x44444444});
    system_t& system = rig.make();
    // Outputs 1, 2-5, 6-9 and 10-13 of the generator (24, 19) of the block.
    const tavrin::battle::presentation_random_t& random = system.presentation_random;
    EXPECT_EQ(random.scatter.state(), 0x5F8476B5u);
    EXPECT_EQ(random.voice, (RandomState128{0x26C07318u, 0xD90E35FEu, 0xB9A49615u, 0x27C2FA79u}));
    EXPECT_EQ(random.effects, (RandomState128{0x49E6C1CDu, 0xA6E0DF0Eu, 0x5E1B1D30u, 0x81D2670Au}));
    EXPECT_EQ(random.scene, (RandomState128{0x62214144u, 0x4511D2C6u, 0xEA7180E3u, 0x3B9D3B22u}));
    // The scene's shake draws from the scene's state from the start.
    const tavrin::core::scene_t& scene = system.implement().scene();
    // The scene holds its own copy of the state to draw from. Equality right after the making
    // shows that it was seeded from random.scene and that nothing has been drawn from it yet.
    EXPECT_TRUE(scene.random_seeded);
    EXPECT_EQ(scene.random, random.scene);
}

TEST(SystemConstruction, DungeonModeFollowsVariableTwelve) {
    const struct {
        std::int32_t stage;
        std::int32_t mode;
    } cases[] = {{0x2510000a, 3}, {0x25100008, 1}, {0x25100009, 1}, {0x2510000b, 0}};
    for (const auto& c : cases) {
        battle_kit::system_harness_t rig;
        rig.game.ints.assign(13, 0);
        rig.game.ints[12] = c.stage;
        EXPECT_EQ(rig.make().floor_state->dungeon_mode, c.mode) << std::hex << c.stage;
    }
    // Twelve entries end at index 11, so variable 12 does not exist. The mode is then 0, the same
    // as for stage 0x2510000b.
    battle_kit::system_harness_t short_rig;
    short_rig.game.ints.assign(12, 0);
    EXPECT_EQ(short_rig.make().floor_state->dungeon_mode, 0);
}

TEST(SystemConstruction, SetsItsMembersAndTheGameData) {
    battle_kit::system_harness_t rig;
    rig.game.label = "chapter_2";
    // Starts away from 1, so that the check below shows the making resets the counter instead of
    // leaving it alone.
    rig.root.globals.kept.act_serial = 99;
    system_t& system = rig.make(false, true);
    EXPECT_EQ(*system.serial_counter, 1u);
    EXPECT_TRUE(system.player_setup_pending);
    EXPECT_FALSE(system.init_flag);
    EXPECT_TRUE(system.mp_raised);
    EXPECT_EQ(system.state().turn_pc, 1u);
    EXPECT_EQ(system.state().turn_en, 1u);
    // NaN compares unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(system.stop_time));
    EXPECT_EQ(system.drop_switches, (std::array<std::uint8_t, 6>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(system.interface_view, system.interface.get());
    EXPECT_EQ(rig.root.globals.kept.act_serial, 1u);
    EXPECT_EQ(rig.root.globals.kept.resume_label, "chapter_2");
    // As a signed 32-bit number 0x80000000 is the lowest value, -2147483648; the cast lets it
    // compare with int_value's result.
    EXPECT_EQ(rig.game.int_value(19), static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(rig.game.int_value(20), static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(rig.game.int_value(21), 4);
    EXPECT_EQ(rig.game.int_value(25), 0);
    EXPECT_EQ(rig.game.document_clears, 1);
    EXPECT_EQ(rig.game.result_resets, 1);
    EXPECT_EQ(rig.game.dungeon_touches, 1);
    // The two tokens keep the mode running.
    EXPECT_EQ(system.life.entries.size(), 2u);
    // The placeholders of the camera until the field is loaded.
    const auto& scene = system.implement().scene();
    EXPECT_FLOAT_EQ(scene.target_camera->distance, 11.0f);
    EXPECT_FLOAT_EQ(scene.target_projection->far_z, 11.0f);
    // The puppet accelerator lives as long as the battle.
    std::weak_ptr<int> accelerator = rig.accelerator;
    // Drops the harness's own reference. The pointer staying alive after this shows that the
    // battle holds one of its own.
    rig.accelerator.reset();
    EXPECT_FALSE(accelerator.expired());
    // Destroys the battle, so the references system and scene above must not be used from here on.
    rig.shared().reset();
    EXPECT_TRUE(accelerator.expired());
    // One clear came from the making, and this second one from the destruction.
    EXPECT_EQ(rig.game.document_clears, 2);
}

TEST(SystemConstruction, PreloadsTheOtherPlayersOnlyWhenSeveralEntered) {
    for (std::size_t entered : {1u, 2u, 3u}) {
        battle_kit::system_harness_t rig;
        rig.game.entered_players = entered;
        rig.make();
        std::size_t preloads = 0;
        for (const std::string& line : rig.kit.recorder.lines) {
            // rfind with position 0 can match just at the start of the text, so this counts the
            // lines that begin with "preload(".
            preloads += line.rfind("preload(", 0) == 0 ? 1 : 0;
        }
        // The count is not the number of players less one: one entered gives 0 preloads, two give
        // 2 and three give 3.
        EXPECT_EQ(preloads, entered == 1 ? 0u : entered == 2 ? 2u : 3u) << entered;
    }
}

// An object whose constructor throws does not get its destructor run; what it had acquired is
// given back just by members already built. The checks cover the shared pointer, the kit's count
// of live objects and the accelerator.
TEST(SystemConstruction, AThrowingFacadeLeavesNothingBehind) {
    battle_kit::system_harness_t rig({.actors_throw = true});
    std::weak_ptr<int> accelerator = rig.accelerator;
    EXPECT_THROW(rig.make(), std::runtime_error);
    EXPECT_EQ(rig.shared(), nullptr);
    EXPECT_EQ(rig.kit.alive, 0);
    // With the harness's reference gone, a copy left over from the failed making would keep the
    // accelerator alive.
    rig.accelerator.reset();
    EXPECT_TRUE(accelerator.expired());
}

TEST(SystemConstruction, ADifficultyWithBitZeroSetsTheSevenRuleBits) {
    battle_kit::system_harness_t rig;
    rig.game.add_difficulty(3, 0x01);
    rig.game.difficulty_value = 3;
    system_t& system = rig.make();
    // 0x7F is bits 0 to 6, held in base word 1. The combined word is the same, so the other base
    // words and the modifiers add nothing, and it is up to date without a recompute by the caller.
    EXPECT_EQ(system.floor_settings.base(1), 0x7Fu);
    EXPECT_EQ(system.floor_settings.combined(), 0x7Fu);
    battle_kit::system_harness_t plain;
    EXPECT_EQ(plain.make().floor_settings.combined(), 0u);
}

TEST(SystemConstruction, DestructionLooksAtTheActiveCompanions) {
    battle_kit::system_harness_t rig;
    system_t& system = rig.make();
    auto row = battle_kit::unit_row({.id = 500});
    unit::init_record_t init;
    init.system = &system;
    init.record = &row;
    init.side.ally = unit::side_t::ally_valet;
    init.serial = 0x20000002;
    auto devil = std::make_shared<battle_kit::test_valet_t>(init);
    // Differs from the row's id 500 on purpose of the last check: the set there holds 500 and not
    // 52.
    devil->member_id = 52;
    system.add_unit(devil);
    system.register_in_party_chain(devil);
    rig.shared().reset();
    EXPECT_EQ(rig.game.active_valet_touches, 1);
    // Without passive 131 the system keeps nothing active: the set holds
    // only the id the companion entered when it was made.
    EXPECT_EQ(rig.game.active_valets, (std::set<std::int32_t>{500}));
}

// The factor is 5.0 except when the setting is off and the screen shown is idle; then it is 1.0.
// That case also clears the screen's wait token, so boost_speed is not a plain query and calling
// it once more than needed can change the screen.
TEST(SystemBoost, FollowsTheSettingAndTheScreen) {
    battle_kit::system_harness_t rig;
    system_t& system = rig.make();
    // No screen.
    EXPECT_EQ(system.boost_speed(), 5.0);
    battle_kit::standin_screen_port_t port;
    const auto screen = std::make_shared<battle_kit::standin_screen_t>();
    screen->idle = true;
    port.show(system, screen);
    // The test keeps a reference of its own, so a null wait_token below means the screen's pointer
    // was cleared, not that the token ran out.
    auto token = std::make_shared<int>(1);
    screen->wait_token = token;
    // The setting wins.
    rig.skip_enable = 1;
    EXPECT_EQ(system.boost_speed(), 5.0);
    EXPECT_NE(screen->wait_token, nullptr);
    rig.skip_enable = 0;
    screen->idle = false;
    EXPECT_EQ(system.boost_speed(), 5.0);
    EXPECT_NE(screen->wait_token, nullptr);
    screen->idle = true;
    EXPECT_EQ(system.boost_speed(), 1.0);
    EXPECT_EQ(screen->wait_token, nullptr);
}

// The inner block drops the test's pointer to the screen. Neither the port nor the system may keep
// the screen alive, so the factor is the one for no screen, although the screen was idle when it
// was shown.
TEST(SystemBoost, AnExpiredScreenIsNoIdleScreen) {
    battle_kit::system_harness_t rig;
    system_t& system = rig.make();
    battle_kit::standin_screen_port_t port;
    {
        auto screen = std::make_shared<battle_kit::standin_screen_t>();
        screen->idle = true;
        port.show(system, screen);
    }
    EXPECT_EQ(system.boost_speed(), 5.0);
}

TEST(SystemScreen, APendingUseNeedsAScreenHoldingAPreparedUse) {
    battle_kit::system_harness_t rig;
    system_t& system = rig.make();
    // No screen: no pending use, whatever the screen would answer.
    EXPECT_FALSE(system.screen_has_pending_use());
    battle_kit::standin_screen_port_t port;
    const auto screen = std::make_shared<battle_kit::standin_screen_t>();
    port.show(system, screen);
    EXPECT_FALSE(system.screen_has_pending_use());
    screen->prepared = true;
    EXPECT_TRUE(system.screen_has_pending_use());
    // The answer follows the screen's present state: once the prepared use is gone, the system no
    // longer reports it.
    screen->prepared = false;
    EXPECT_FALSE(system.screen_has_pending_use());
}

TEST(FloorSettings, TheCombinedWordIsTheOrOfBaseWordsAndModifiers) {
    tavrin::battle::floor_settings_t settings;
    settings.base(2) = 0x100;
    settings.base(4) = 0x1;
    // The second member is the modifier's flags: 0x100 | 0x1 | 0x8000 = 0x8101. Clearing the list
    // takes 0x8000 out again, since the word is built anew and not just added to.
    settings.modifiers.push_back({3, 0x8000});
    settings.recompute_flags();
    EXPECT_EQ(settings.combined(), 0x8101u);
    settings.modifiers.clear();
    settings.recompute_flags();
    EXPECT_EQ(settings.combined(), 0x101u);
}

TEST(Distributer, PrepareShufflesRotatesAndSetsTheRange) {
    // Two entries draw nothing; the heaviest ends last.
    tavrin::battle::hitcheck_distributer_t<void> two(tavrin::Xorshift::xorshift_t<64>{5u, 6u});
    two.entries = {{4.0, 1}, {1.0, 2}};
    two.prepare();
    // An unchanged generator shows that the shuffle is skipped for two entries; with three, as in
    // the test further down, it draws twice.
    EXPECT_EQ(two.generator, (tavrin::Xorshift::xorshift_t<64>{5u, 6u}));
    EXPECT_EQ(two.entries, (std::vector<tavrin::battle::distributer_entry_t>{{1.0, 2}, {4.0, 1}}));
    // The upper end is the total weight less one, 4.0 + 1.0 - 1 = 4.0. That it equals the heaviest
    // weight is chance.
    EXPECT_EQ(two.range, (tavrin::battle::distributer_t<void>::range_t{0.0, 4.0}));
    EXPECT_DOUBLE_EQ(two.hit_margin, 0.1);
}

TEST(Distributer, TiesKeepTheLaterEntryLast) {
    tavrin::battle::distributer_t<void> d;
    d.entries = {{3.0, 1}, {1.0, 2}, {3.0, 3}, {2.0, 4}};
    // Without the shuffle (checked on the rotation alone): two entries of
    // weight 3, the later (payload 3) goes last, the one after it first.
    auto copy = d.entries;
    d.entries.resize(2);
    // Two entries are not shuffled, so the result is the rotation's alone. Of the equal weights
    // the later one counts as heaviest; it is already last and the order stays.
    d.entries = {{3.0, 1}, {3.0, 3}};
    d.prepare();
    EXPECT_EQ(d.entries, (std::vector<tavrin::battle::distributer_entry_t>{{3.0, 1}, {3.0, 3}}));
    // Here the heaviest comes first, so the rotation brings the entry after it to the front.
    d.entries = {{3.0, 3}, {1.0, 2}};
    d.prepare();
    EXPECT_EQ(d.entries, (std::vector<tavrin::battle::distributer_entry_t>{{1.0, 2}, {3.0, 3}}));
    (void)copy;
}

TEST(Distributer, ShuffleDrawsOnePerPositionFromItsGenerator) {
    // Three entries, all weight 1: positions 1 and 2 draw uniform_below(2)
    // and uniform_below(3); the heaviest (ties: the last) stays last.
    tavrin::Xorshift::xorshift_t<64> g{0x12345678u, 0x9ABCDEF0u};
    tavrin::Xorshift::xorshift_t<64> expected_after = g;
    std::vector<tavrin::battle::distributer_entry_t> expected = {{1.0, 1}, {1.0, 2}, {1.0, 3}};
    // Replays the shuffle by hand on a copy of the generator. A draw equal to its own position
    // means no exchange, but it still uses up a draw.
    const std::uint32_t j1 = expected_after.uniform_below(2);
    if (j1 != 1) {
        std::swap(expected[1], expected[j1]);
    }
    const std::uint32_t j2 = expected_after.uniform_below(3);
    if (j2 != 2) {
        std::swap(expected[2], expected[j2]);
    }
    tavrin::battle::distributer_t<void> d(g);
    d.entries = {{1.0, 1}, {1.0, 2}, {1.0, 3}};
    d.prepare();
    // With equal weights the last entry counts as heaviest, so the rotation moves nothing and the
    // shuffled order can be compared directly.
    EXPECT_EQ(d.entries, expected);
    // Equal states show that prepare made these two draws and no more.
    EXPECT_EQ(d.generator, expected_after);
    EXPECT_EQ(d.range, (tavrin::battle::distributer_t<void>::range_t{0.0, 2.0}));
}

TEST(Distributer, AZeroTotalKeepsTheRange) {
    tavrin::battle::hitcheck_distributer_t<void> d;
    // Sets the upper end to 11 - 1 = 10. The zero total after it leaves that range standing but
    // gives a margin of 0.
    d.set_total(11.0);
    d.set_total(0.0);
    EXPECT_EQ(d.range, (tavrin::battle::distributer_t<void>::range_t{0.0, 10.0}));
    EXPECT_DOUBLE_EQ(d.hit_margin, 0.0);
}

TEST(Serials, AWrappedCounterPassesOverLiveSerials) {
    battle_kit::system_harness_t rig;
    system_t& system = rig.make();
    auto row = battle_kit::unit_row({.id = 5});
    system.add_unit(battle_kit::make_test_unit(&row, 0x20000000));
    // Bit 24 of the counter does not reach the serial, so the first candidate is 0x20000000, which
    // the unit holds. The next, 0x20000001, is free, and the counter ends one past it at
    // 0x1000002.
    std::uint32_t counter = 0x1000000;
    EXPECT_EQ(system.take_serial(counter), 0x20000001u);
    EXPECT_EQ(counter, 0x1000002u);
    // Floor objects hold serials too.
    unit::lower_init_record_t lower;
    lower.system = &system;
    lower.record = &row;
    lower.serial = 0x20000002;
    system.lowers->add(tavrin::battle::make_lower(lower));
    // The counter stands at 0x1000002. Its candidate 0x20000002 belongs to the floor object, so
    // 0x20000003 is taken.
    EXPECT_EQ(system.take_serial(counter), 0x20000003u);
    // make_init_record takes its serial the same way.
    unit::init_record_t init;
    // Wraps to 0x20000000 again, still held by the unit. 0x20000001 was handed out above but no
    // object took it, so it counts as free: a serial is blocked by a live holder, not by having
    // been given out.
    counter = 0x2000000;
    unit::make_init_record(init, &system, counter, &row, {0, 0}, 0, {}, system.state().seeds,
                           nullptr);
    EXPECT_EQ(init.serial, 0x20000001u);
}

TEST(Factories, MakeTheFloorObjectsWithTheirRecords) {
    auto row = battle_kit::unit_row({.id = 1015, .kind = 5});
    unit::trap_init_record_t trap;
    trap.record = &row;
    trap.serial = 0x20000009;
    trap.x = 3;
    trap.y = 4;
    trap.no = 0;
    trap.ext = true;
    trap.rem = 2;
    const auto made = tavrin::battle::make_ltrap(trap);
    EXPECT_EQ(made->no, 0);
    EXPECT_TRUE(made->ext);
    EXPECT_EQ(made->rem, 2);
    // Both names share one storage, so writing either changes the other.
    EXPECT_EQ(&made->lt_x, &made->x);
    EXPECT_EQ(made->x, 3);
    // One block, its weak self linked.
    const auto again = made->shared_from_this();
    EXPECT_EQ(again, made);
    // Two owners counted in one control block; a second, separate block would leave this at 1.
    EXPECT_EQ(made.use_count(), 2);
}

// A floor object whose constructor hands its weak self to an owner that
// outlives it.
class owned_lower_t : public unit::lower_t {
public:
    explicit owned_lower_t(const unit::lower_init_record_t& record) : lower_t(record) {
        // The deleter does nothing, so keeper does not own the memory, but creating it links the
        // object's weak self to keeper's control block. The factory's own shared pointer comes
        // later, and the standard library links the weak self just when it is empty or expired.
        keeper = std::shared_ptr<unit::object_t>(this, [](unit::object_t*) {});
    }
    static inline std::shared_ptr<unit::object_t> keeper;
};

TEST(Factories, KeepALiveWeakSelf) {
    auto row = battle_kit::unit_row({.id = 7});
    unit::lower_init_record_t record;
    record.record = &row;
    const auto made = tavrin::battle::make_object<owned_lower_t>(record);
    const auto self = made->weak_from_this();
    // Neither ordering before the other means both share one control block, so the weak self still
    // belongs to keeper and was not replaced by the factory.
    EXPECT_FALSE(self.owner_before(owned_lower_t::keeper) ||
                 owned_lower_t::keeper.owner_before(self));
    // keeper is static and would otherwise go on pointing at the object after made has destroyed
    // it.
    owned_lower_t::keeper.reset();
}

}  // namespace
