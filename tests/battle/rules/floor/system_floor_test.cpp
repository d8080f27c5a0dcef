// The battle's floor: which floor it is on and its names, the floor loads
// the floor kinds call for, the terrain events, the move to the next floor
// and the stage rank, on the kit's floor rows and the in-memory game data.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "battle/api/script_hooks.h"
#include "battle/kit/empty_field.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/mode/stratum_loads.h"
#include "battle/rules/floor/floor_identity.h"
#include "battle/rules/floor/floor_loading.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/stratum_desc.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/tables.h"
#include "support/file_tree.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace {

namespace battle = tavrin::battle;
namespace unit = tavrin::battle::unit;
using battle::system_t;
using battle_kit::floor_spec_t;

// What sets these ids apart is the digit in bits 20 to 23: 1 in 0x25100009 and 0x2510000A, 0 in
// 0x25000004. terrain_value goes by it, answering the field's terrain for a floor of stage_09 but
// the stage id itself for one of stage_plain, so changing that digit changes which answer the
// terrain test gets.
constexpr std::int32_t stage_09 = 0x25100009;
constexpr std::int32_t stage_0a = 0x2510000A;
constexpr std::int32_t stage_plain = 0x25000004;

// The floor entry word of a floor number, kind and upper flag byte.
constexpr std::int32_t entry(std::int32_t number, std::uint8_t kind, std::uint8_t flags = 0) {
    // The parts are joined as unsigned values, so a flag byte of 0x80 or more is not shifted into
    // the sign of an int. entry(4, 3, 0x04) gives 0x04030004. The number is not masked: above
    // 0xFFFF it would run into the kind. The bit numbers 9 and 10 used further down count from the
    // lowest bit of the kind byte, so they are flag values 0x02 and 0x04.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number) |
                                     (static_cast<std::uint32_t>(kind) << 16) |
                                     (static_cast<std::uint32_t>(flags) << 24));
}

// The tables are filled once per test in SetUp, while config cells are left to the tests that need
// them. Tests on the rule functions alone use a bare game_seeder_t; tests that need a whole battle
// go through on_floor, or through a harness of their own when they need a second battle.
class FloorTest : public testing::Test {
protected:
    // Tests rely on the serial order of these rows: 3001 is the first floor of its stage, 3002
    // follows it, and 5001 has nothing after it. The race row's serial is the lowest negative
    // number, so a search for the first serial above 0 passes over it.
    void SetUp() override {
        // The race row (0x80000000) first, then floors of kinds 0 to 5 of
        // stage 0x25100009, one of stage 0x2510000A and a marked floor of
        // a stage without a terrain nibble.
        data_.floors({
            {.serial = std::numeric_limits<std::int32_t>::min()},
            {.serial = 3001,
             .stage = stage_09,
             .kind = 0,
             .level = 11,
             .layout = 7,
             .field = "cave"},
            {.serial = 3002, .stage = stage_09, .kind = 1, .layout = 8, .field = "cave"},
            {.serial = 3003, .stage = stage_09, .kind = 2, .field = "cave"},
            {.serial = 3004, .stage = stage_09, .kind = 3, .layout = 9, .field = "hall"},
            {.serial = 3005, .stage = stage_09, .kind = 4, .layout = 10, .field = "cave"},
            {.serial = 3006, .stage = stage_09, .kind = 5, .field = "cave"},
            {.serial = 4001, .stage = stage_plain, .flags = 0x01, .field = "cave"},
            {.serial = 4002, .stage = stage_plain, .flags = 0x41, .field = "cave"},
            {.serial = 5001, .stage = stage_0a, .kind = 0, .field = "cave"},
        });
        // The floor rows write their field as "cave" and these rows as "CAVE", yet the terrain
        // test expects them to meet, so the lookup has to bridge the case. Size bits 0x09 are bits
        // 0 and 3, the two that the boss arena tests depend on.
        data_.fields({{.name = "CAVE", .terrain = 0x2D000011},
                      {.name = "HALL", .terrain = 0x2D000022, .size_bits = 0x09}});
        // Some gaps are deliberate: there is no format 129, which makes floor_name_ex fall back to
        // the plain name, and stage_0a has no name, which makes floor_name answer an empty text.
        // Text 184 carries markup so that the award test can see it dropped from the log.
        data_.texts(
            {{0, {{20, "Suspended"}, {104, "Suspended at %s"}, {127, "%s B%dF"}, {128, "[%s]"}}},
             {1, {{stage_09, "Deep Cave"}, {stage_plain, "Old Well"}}},
             {2, {{184, "Rank <d1>C"}, {185, "Rank B"}}}});
    }

    // A battle whose integer variables say it is on floor `serial`.
    system_t& on_floor(std::int32_t serial, std::int32_t entry_word) {
        // The order of the two numbers turns round here: on_floor takes the serial first,
        // set_seed_variables the entry word first. Both are plain 32-bit integers, so the compiler
        // would accept them swapped.
        rig_.game.set_seed_variables(entry_word, serial, {1, 2, 3, 4});
        rig_.fill_hooks();
        return rig_.make();
    }

    // data_ is built from tree_, and members are initialised in the order they are declared, so
    // tree_ has to stay above it.
    file_testing::FileTree tree_;
    battle_kit::floor_data_t data_{tree_};
    battle_kit::empty_field_t field_;
    battle_kit::system_harness_t rig_;
};

// ---- Identity

TEST_F(FloorTest, InitFloorSetsTheModeValuesAndCommitsTheFloor) {
    // mode holds the four mode values in order: the first two follow from the floor and the
    // switch, the last two are the 7 and true handed to init_floor. mode_sets counts how often
    // they were set: twice where the switch leads to a mode of its own, once otherwise.
    struct row_t {
        std::int32_t floor;
        std::int32_t mode_switch;
        std::int32_t result;
        battle_kit::game_seeder_t::mode_t mode;
        int mode_sets;
        std::int32_t floor_id;
    };
    const row_t rows[] = {
        // A stage id with the switch: mode 1, then difficulty 2 of stage 09.
        {stage_09, 1, stage_09, {1, 2, 7, true}, 2, 3001},
        // A serial of stage 09: the same mode.
        {3002, 1, stage_09, {1, 2, 7, true}, 2, 3002},
        // Without the switch even stage 0A keeps mode 0, difficulty 0.
        {stage_0a, 0, stage_0a, {0, 0, 7, true}, 1, 5001},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.floor);
        // A new seeder for each row keeps mode_sets counting from the start and variable 7 free of
        // the previous row's floor.
        battle_kit::game_seeder_t game;
        EXPECT_EQ(battle::init_floor(game, row.floor, row.mode_switch, 7, true), row.result);
        EXPECT_EQ(game.mode_values, row.mode);
        EXPECT_EQ(game.mode_sets, row.mode_sets);
        // Variable 7 takes a floor serial even when a stage id was passed: 0x25100009 ends as
        // 3001, the first floor of that stage, while the return value stays the id that was given.
        EXPECT_EQ(game.int_value(7), row.floor_id);
    }
}

TEST_F(FloorTest, AnUnknownFloorIsLoggedAfterTheModeValuesAreSet) {
    file_testing::LogLines log;
    battle_kit::game_seeder_t game;
    // No row has this serial or stage. The call still sets the mode once, with 0 and 0 in front of
    // the given 3 and false, and then answers 0 and leaves variable 7 at 0.
    EXPECT_EQ(battle::init_floor(game, 0x25AB0001, 1, 3, false), 0);
    EXPECT_EQ(game.mode_sets, 1);
    EXPECT_EQ(game.mode_values, (battle_kit::game_seeder_t::mode_t{0, 0, 3, false}));
    EXPECT_EQ(game.int_value(7), 0);
    const auto lines = gamedata_test::lines_with(log, "floor not found");
    // This has to be an ASSERT, since the checks below index lines[0]. They match the text before
    // and after the position inside the parentheses, so that position itself is left open.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("battle\\btSystem("), std::string::npos);
    EXPECT_NE(lines[0].find("): error: floor not found. 0x25ab0001"), std::string::npos);
}

TEST_F(FloorTest, CommitAdjustsBossAndRestFloors) {
    // maze is the value the seeder gives for the level, and var22 is what variable 22 must hold
    // afterwards, having started at 9.
    struct row_t {
        std::uint8_t kind;
        std::uint8_t flags;
        std::int32_t maze;
        std::int32_t entry_word;
        std::int32_t var22;
    };
    const row_t rows[] = {
        // A boss floor without bit 10 turns into a rest floor with bit 9.
        {3, 0x00, 0, entry(1, 2, 0x02), 0},
        // With bit 10 it stays a boss floor.
        {3, 0x04, 0, entry(1, 3, 0x04), 0},
        // A rest floor on a maze-like level becomes a boss floor, bit 9
        // cleared.
        {2, 0x02, 1, entry(1, 3, 0x00), 0},
        // Both: the boss floor becomes rest, then boss again.
        {3, 0x00, 2, entry(1, 3, 0x00), 0},
        // A monster floor keeps variable 22.
        {1, 0x00, 0, entry(1, 1, 0x00), 9},
    };
    // The boss check has to come before the rest check. With kind 3, flags 0 and maze 2 the word
    // goes to kind 2 with flag 0x02 and then back to kind 3 with the flag cleared, 0x00030001. The
    // other way round it would stop at the rest floor, 0x02020001.
    for (const row_t& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << int(row.kind) << " " << int(row.flags) << " " << row.maze);
        battle_kit::game_seeder_t game;
        game.maze = row.maze;
        // Starting from 9 tells a variable that was cleared from one that was left alone: the boss
        // and rest rows must end at 0, the monster row at 9.
        game.set_int_value(22, 9);
        const auto record = battle_kit::floor_row(
            {.serial = 7001, .kind = row.kind, .flags = row.flags, .level = 4});
        EXPECT_TRUE(battle::commit_floor(game, record));
        EXPECT_EQ(game.int_value(6), row.entry_word);
        EXPECT_EQ(game.int_value(7), 7001);
        // Variable 18 takes the level of the committed row.
        EXPECT_EQ(game.int_value(18), 4);
        EXPECT_EQ(game.int_value(22), row.var22);
    }
}

TEST_F(FloorTest, EntryFloorAndTerrainQueries) {
    // Both a serial and a stage id lead to the first floor of the stage, and an id without a row
    // gives 0.
    EXPECT_EQ(battle::find_entry_floor_serial(3004), 3001);
    EXPECT_EQ(battle::find_entry_floor_serial(stage_09), 3001);
    EXPECT_EQ(battle::find_entry_floor_serial(9999), 0);
    // Stage 09 has bits 20-23 set: the terrain of its field.
    EXPECT_EQ(battle::terrain_value(3001), 0x2D000011u);
    // 3004 shares its stage with 3001 but lies in the field "hall", so the terrain follows the
    // floor's field and not its stage.
    EXPECT_EQ(battle::terrain_value(3004), 0x2D000022u);
    // A stage without them answers its stage id.
    EXPECT_EQ(battle::terrain_value(4001), static_cast<std::uint32_t>(stage_plain));
    EXPECT_EQ(battle::terrain_value(9999), 0u);
}

TEST_F(FloorTest, FloorNames) {
    EXPECT_EQ(battle::floor_name(3001), u"Deep Cave");
    // Flag 0x0100 without 0x4000: the marked format.
    EXPECT_EQ(battle::floor_name(4001), u"[Old Well]");
    // Flags 0x41 stand in the upper byte, so the row has both 0x0100 and 0x4000, and the second
    // bit cancels the marked format that 4001 gets.
    EXPECT_EQ(battle::floor_name(4002), u"Old Well");
    EXPECT_EQ(battle::floor_name(5001), u"");  // no name for stage 0A
    EXPECT_EQ(battle::floor_name(9999), u"");

    battle_kit::game_seeder_t game;
    // The stage name comes from the serial passed in, but the number and kind come from variable
    // 6. The low half 0x0012 is 18, which text 127 turns into "B18F".
    game.set_int_value(6, 0x00030012);
    EXPECT_EQ(battle::floor_name_ex(game, 3001), u"Deep Cave B18F");
    game.set_int_value(6, 0x00050012);  // key 129: no format
    EXPECT_EQ(battle::floor_name_ex(game, 3001), u"Deep Cave");
    EXPECT_EQ(battle::floor_name_ex(game, 9999), u"");
}

TEST_F(FloorTest, OppositeDirection) {
    // Without a battle, or with a battle that has no player, the answer is direction 4. That
    // differs from the -1 given below when a player is there but no direction can be found.
    EXPECT_EQ(battle::get_opposite_dir(nullptr, 0, 0, 0), 4);
    system_t& system = on_floor(3001, entry(1, 0));
    EXPECT_EQ(battle::get_opposite_dir(&system, 0, 0, 0), 4);  // no player

    // The player has size 1 and stands on grid cell (5, 5), so the expected directions can be
    // worked out from a single cell.
    const auto row = battle_kit::unit_row({.id = 10, .size = 1});
    unit::init_record_t init;
    init.system = &system;
    init.serial = 0x20000001;
    init.record = &row;
    init.x = 5;
    init.y = 5;
    init.side.ally = unit::side_t::ally_player;
    system.add_unit(std::make_shared<tavrin::battle::unit::player_unit_t>(init));

    // The script cell (3, 2) is the grid cell (5, 4): one north of the
    // player, who lies south of it.
    EXPECT_EQ(battle::get_opposite_dir(&system, 3, 2, 0), 4);
    // Script cells are two less than grid cells on both axes, so (3, 3) is the player's own cell
    // (5, 5) and has no direction. (1, 3) is grid cell (3, 5), with the player two cells to the
    // east, which is direction 2.
    EXPECT_EQ(battle::get_opposite_dir(&system, 3, 3, 0), -1);
    EXPECT_EQ(battle::get_opposite_dir(&system, 1, 3, 0), 2);
    constexpr auto unset = static_cast<std::int32_t>(0x80000000u);
    EXPECT_EQ(battle::get_opposite_dir(&system, unset, 3, 0), -1);
}

// ---- Loading

TEST_F(FloorTest, EachFloorKindLoadsItsLayout) {
    // The cell values differ from one another, so the x and z of a description show which cells
    // were read. Cells 237 and 238 are left out on purpose, to send the boss row past them to 243
    // and 244.
    data_.config({{91, 6}, {92, 7}, {93, 8}, {94, 10}, {243, 13}, {244, 14}});
    struct row_t {
        std::int32_t serial;
        std::int32_t entry_word;
        battle::stratum_desc_t desc;
    };
    const row_t rows[] = {
        // Normal: the generator with the record's layout id.
        {3001, entry(1, 0), {.type = 1, .version = 2, .rank = 7, .name = "cave"}},
        // Monster and event: the stored-layout mode.
        {3002, entry(2, 1), {.type = 1, .version = 2, .rank = 8, .name = "cave"}},
        {3005, entry(5, 4), {.type = 1, .version = 2, .rank = 10, .name = "cave"}},
        // Rest: cells 91 and 92; rescue: cells 93 and 94.
        {3003, entry(3, 2), {.type = 2, .version = 2, .x = 6, .z = 7, .name = "cave"}},
        {3006, entry(6, 5), {.type = 2, .version = 2, .x = 8, .z = 10, .name = "cave"}},
        // Boss on a terrain with size bits 0 and 3: cells 243 and 244, the
        // missing cells 237 and 238 leaving 9 and 9 as their defaults.
        {3004, entry(4, 3, 0x04), {.type = 2, .version = 2, .x = 13, .z = 14, .name = "hall"}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.serial);
        // Each row gets its own harness, so the description and the recorded hook calls belong to
        // that floor alone.
        battle_kit::system_harness_t rig;
        rig.game.set_seed_variables(row.entry_word, row.serial, {1, 2, 3, 4});
        rig.fill_hooks();
        system_t& system = rig.make();
        EXPECT_TRUE(battle::load_stratum(system, false));
        ASSERT_NE(system.stratum_desc, nullptr);
        EXPECT_EQ(*system.stratum_desc, row.desc);
        EXPECT_EQ(system.floor_state->floor_id, row.serial);
        ASSERT_FALSE(rig.hook_calls.empty());
        // The hook receives the field name and version of the description built just before, and
        // the second argument of load_stratum arrives as the restore number, here 0.
        EXPECT_EQ(rig.hook_calls.back(), "load_stage " + row.desc.name + " ver 2 restore 0");
        EXPECT_EQ(system.draw_mode, 1);
    }
}

TEST_F(FloorTest, BossArenaSizeCellsDefaultToTheEarlierBits) {
    // Bits 0 and 3: cells 237/238 give 11 x 12; cells 243/244 are missing
    // and keep 11 x 12.
    data_.config({{237, 11}, {238, 12}});
    // Flag 0x04 marks a boss floor that stays one, and its field "hall" has size bits 0 and 3.
    // Each pair of cells falls back on the size found so far: 237 and 238 turn the default 9 x 9
    // into 11 x 12, and with 243 and 244 missing that size stands.
    system_t& system = on_floor(3004, entry(4, 3, 0x04));
    EXPECT_TRUE(battle::load_stratum(system, true));
    EXPECT_EQ(system.stratum_desc->x, 11);
    EXPECT_EQ(system.stratum_desc->z, 12);
    // The floor's width is the description's x and its height is z.
    EXPECT_EQ(system.floor_state->width, 11);
    EXPECT_EQ(system.floor_state->height, 12);
    ASSERT_FALSE(rig_.hook_calls.empty());
    EXPECT_EQ(rig_.hook_calls.back(), "load_stage hall ver 2 restore 1");
}

TEST_F(FloorTest, WithoutARecordTheOptionsAreResetAndNothingLoads) {
    system_t& system = on_floor(3999, entry(1, 0));
    // The option is marked as filled beforehand, so that finding it empty proves that the failed
    // load still cleared it. Serial 3999 has no row.
    system.floor_options[0] = {nullptr, true};
    EXPECT_FALSE(battle::load_stratum(system, false));
    EXPECT_FALSE(system.floor_options[0].filled);
    EXPECT_EQ(system.stratum_desc, nullptr);
    // Bit 13 of the flag word clear: the race weights are refilled.
    EXPECT_TRUE(system.race_pending);
}

TEST_F(FloorTest, RawLoadsUseTheirModeAndVersion) {
    system_t& system = on_floor(3001, entry(1, 0));
    // The arguments are the type, the layout rank, the field name, the version and the restore
    // flag. The first four must come back unchanged in the description.
    EXPECT_TRUE(system.load_raw_stratum(1, 7, "cave", 2, false));
    EXPECT_EQ(*system.stratum_desc,
              (battle::stratum_desc_t{.type = 1, .version = 2, .rank = 7, .name = "cave"}));
    // The open room of the built-in row: 21 x 15.
    EXPECT_EQ(system.floor_state->width, 21);
    EXPECT_EQ(system.floor_state->height, 15);
}

// ---- Terrain events

TEST_F(FloorTest, TerrainEventsAreNewOnceThenDrawn) {
    data_.fields(
        {{.name = "CAVE", .first_chance = 0.5f, .second_chance = 0.0f, .first_flags = 0x08}});
    // The first chance is only 0.5, yet the result below is fixed, because an event not met before
    // does not depend on the draw.
    system_t& system = on_floor(3001, entry(1, 0));
    // New: bit 8 and the event in the low byte, bit 9 from the event and
    // the flag byte; variable 36 remembers event 1.
    ASSERT_TRUE(battle::load_stratum(system, false));
    // The word is 0x200 + 0x100 + 1 = 0x301. Variable 36 keeps one bit per event, so event 1
    // leaves 1 << 1 = 2 there.
    EXPECT_EQ(*system.terrain_flags, (1u << 9) | (1u << 8) | 1u);
    EXPECT_EQ(rig_.game.int_value(36), 2);
    // Seen: a draw from the critical stream decides.
    rig_.game.dungeon_record.generator(2) = 0x12345678u;
    // The same draw is made on a copy with the same seed, which predicts the outcome without
    // fixing a random number in the test. The seed is set after the load, so draws made during the
    // load cannot shift it. Equal generators afterwards show that the battle used up exactly as
    // much as the copy did.
    tavrin::data::dungeon_state_t copy;
    copy.generator(2) = 0x12345678u;
    const bool expected = 0.5 > tavrin::data::critical_stream(copy).uniform_real();
    // With the event already seen, bit 8 is gone: the word is 0x201 when the draw falls below 0.5
    // and 0x200 otherwise.
    EXPECT_EQ(battle::terrain_flag_word(system), (1u << 9) | (expected ? 1u : 0u));
    EXPECT_EQ(rig_.game.dungeon_record.generator(2), copy.generator(2));
}

TEST_F(FloorTest, TerrainFlagsStopOnRestFloorsAndModeThree) {
    // A first chance of 1.0 rules out an unlucky draw as the reason for a 0, so the rest floor and
    // the mode must be what stops the flags.
    data_.fields({{.name = "CAVE", .first_chance = 1.0f, .first_flags = 0x08}});
    system_t& rest = on_floor(3003, entry(3, 2));
    ASSERT_TRUE(battle::load_stratum(rest, false));
    EXPECT_EQ(battle::terrain_flag_word(rest), 0u);
    // The second battle stands on a normal floor, kind 0, so the rest floor rule cannot explain
    // its 0; the mode has to.
    battle_kit::system_harness_t rig;
    rig.game.set_seed_variables(entry(1, 0), 3001, {1, 2, 3, 4});
    rig.game.set_int_value(12, stage_0a);  // dungeon mode 3
    system_t& maze = rig.make();
    rig.fill_hooks();
    ASSERT_TRUE(battle::load_stratum(maze, false));
    EXPECT_EQ(*maze.terrain_flags, 0u);
}

// ---- Next floor

TEST_F(FloorTest, NextFloorCases) {
    // No value is given for cell 85, so these cases do not test the monster floor chance, which
    // has its own test below.
    data_.config({});
    // a, b and c go to next_floor in that order. new_floor and new_entry are variables 7 and 6
    // afterwards, which in the failing cases must equal what was put in.
    struct row_t {
        const char* what;
        std::int32_t floor_id;
        std::int32_t entry_word;
        std::int32_t jump;
        bool a, b, c;
        bool result;
        std::int32_t new_floor;
        std::int32_t new_entry;
    };
    // Some cases change the kind and stay on the floor: the event request turns 0x02000001 into
    // 0x02040001, and the rest floor turns 0x02020003 into 0x00030003. A jump searches from its
    // value less one, so 1 finds the first serial above 0, which is 3001, although the battle was
    // on 3005. A jump of 6000 finds no serial above 5999 and fails.
    const row_t rows[] = {
        {"no floor", 3001, 0, 0, false, false, false, false, 3001, 0},
        {"event request", 3001, entry(1, 0, 0x02), 0, false, false, true, true, 3001,
         entry(1, 4, 0x02)},
        {"boss floor with b", 3004, entry(4, 3), 0, false, true, false, true, 3004, entry(4, 3)},
        {"rest floor without a", 3003, entry(3, 2, 0x02), 0, false, false, false, true, 3003,
         entry(3, 3)},
        {"event floor", 3005, entry(5, 4), 0, false, false, false, true, 3005, entry(5, 0)},
        {"the next serial", 3001, entry(1, 0), 0, false, false, false, true, 3002, entry(2, 1)},
        {"jump 1: the first id above 0", 3005, entry(5, 0), 1, false, false, false, true, 3001,
         entry(1, 0)},
        {"jump past the last", 3001, entry(1, 0), 6000, false, false, false, false, 3001,
         entry(1, 0)},
        {"last floor", 5001, entry(1, 0), 0, false, false, false, false, 5001, entry(1, 0)},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        battle_kit::game_seeder_t game;
        game.set_int_value(7, row.floor_id);
        game.set_int_value(6, row.entry_word);
        game.set_int_value(33, row.jump);
        // These start away from their cleared values, so the checks below can see the reset. It is
        // expected in all cases, also where next_floor answers false, and the same holds for the
        // jump in variable 33.
        game.dungeon_record.flag_d = true;
        game.dungeon_record.value_k = 5;
        EXPECT_EQ(battle::next_floor(game, row.a, row.b, row.c), row.result);
        EXPECT_EQ(game.int_value(7), row.new_floor);
        EXPECT_EQ(game.int_value(6), row.new_entry);
        EXPECT_EQ(game.int_value(33), 0);
        EXPECT_FALSE(game.dungeon_record.flag_d);
        EXPECT_EQ(game.dungeon_record.value_k, 0);
    }
}

TEST_F(FloorTest, MonsterFloorChanceOfCellEightyFive) {
    // chance is cell 85, request is what variable 22 holds before the call, and kind is 1 where
    // the battle should stay on 3001 as a monster floor.
    struct row_t {
        double chance;
        std::int32_t request;
        std::int32_t kind;
    };
    // 0.0 never makes a monster floor unless variable 22 asks; 1.0 always.
    const row_t rows[] = {{0.0, 0, 0}, {0.0, 1, 1}, {1.0, 0, 1}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << row.chance << " " << row.request);
        data_.config({{85, row.chance}});
        battle_kit::game_seeder_t game;
        game.set_int_value(7, 3001);
        game.set_int_value(6, entry(1, 0));
        game.set_int_value(22, row.request);
        game.dungeon_record.generator(1) = 77u;
        EXPECT_TRUE(battle::next_floor(game, false, true, false));
        // The two outcomes are told apart by the serial as well, because 3002 is itself a row of
        // kind 1. A monster floor made by chance keeps 3001 and number 1, entry word 0x00010001.
        if (row.kind == 1) {
            EXPECT_EQ(game.int_value(6), entry(1, 1));
            EXPECT_EQ(game.int_value(7), 3001);
            EXPECT_EQ(tavrin::data::saved_floor_id(game.dungeon_record), 3001);
        } else {
            // The failed chance goes on to the next floor.
            EXPECT_EQ(game.int_value(7), 3002);
        }
        // 0 and 1 decide without a draw.
        EXPECT_EQ(game.dungeon_record.generator(1), 77u);
    }
}

// ---- Stage rank

class StageRank : public FloorTest {
protected:
    // Cell 53 holds the number of ranks, and the threshold of rank r is in cell 51 + 3r, so three
    // ranks use cells 51, 54 and 57. The cells are written before the battle is made.
    system_t& battle_with_ranks(const gamedata_test::cells_t& cells, std::int32_t entry_word) {
        data_.config(cells);
        system_t& system = on_floor(3001, entry_word);
        return system;
    }
};

TEST_F(StageRank, ThresholdsAwardRanksAsTurnsPass) {
    // Three ranks: thresholds 10 (rank 0), 20 (rank 1), 30 (rank 2).
    system_t& system = battle_with_ranks({{53, 3}, {51, 10}, {54, 20}, {57, 30}}, entry(1, 0));
    // Turn 5 is below the first threshold, so the rank stays at -1, the value for no rank yet, and
    // 10 is the threshold being waited for.
    system.state().turn_ex = 5;
    system.evaluate_stage_rank(false);
    EXPECT_EQ(system.stage_rank, -1);
    EXPECT_EQ(system.rank_next_threshold, 10u);
    system.state().turn_ex = 12;
    system.evaluate_stage_rank(false);
    EXPECT_EQ(system.stage_rank, 0);
    EXPECT_EQ(system.rank_best_threshold, 10u);
    EXPECT_FALSE(system.last_rank_reached);
    // Turn 25: rank 2 is watched next (30), rank 1 is awarded.
    system.state().turn_ex = 25;
    system.evaluate_stage_rank(false);
    EXPECT_EQ(system.stage_rank, 1);
    EXPECT_EQ(system.rank_best_threshold, 20u);
    // Turns counted from turn_tw.
    system.state().turn_tw = 10;
    // The turns that count are turn_ex less turn_tw: 39 - 10 = 29 misses the threshold 30, and 40
    // - 10 = 30 reaches it, so a threshold is met when it is equalled. rank_evaluated_turn keeps
    // the plain turn_ex, 40, not the difference.
    system.state().turn_ex = 39;
    system.evaluate_stage_rank(true);
    EXPECT_EQ(system.stage_rank, 1);
    system.state().turn_ex = 40;
    system.evaluate_stage_rank(true);
    EXPECT_EQ(system.stage_rank, 2);
    EXPECT_TRUE(system.last_rank_reached);
    EXPECT_EQ(system.rank_evaluated_turn, 40u);
}

TEST_F(StageRank, ARestoreAwardsTheHighestRankReached) {
    system_t& system = battle_with_ranks({{53, 3}, {51, 10}, {54, 20}, {57, 30}}, entry(1, 0));
    // At turn 35 all three thresholds are behind, and a single call must go from no rank straight
    // to rank 2, without stopping at 0 and 1.
    system.state().turn_ex = 35;
    system.evaluate_stage_rank(true);
    EXPECT_EQ(system.stage_rank, 2);
    EXPECT_EQ(system.rank_best_threshold, 30u);
    EXPECT_TRUE(system.last_rank_reached);
}

TEST_F(StageRank, NoRanksAndRestFloorsAwardNothing) {
    // Without cell 53 there are no ranks, so even 100 turns on a normal floor leave the rank at
    // -1.
    system_t& none = battle_with_ranks({}, entry(1, 0));
    none.state().turn_ex = 100;
    none.evaluate_stage_rank(false);
    EXPECT_EQ(none.stage_rank, -1);
    battle_kit::system_harness_t rig;
    rig.game.set_seed_variables(entry(3, 2), 3003, {1, 2, 3, 4});
    data_.config({{53, 1}, {51, 1}});
    system_t& rest = rig.make();
    ASSERT_TRUE(battle::load_stratum(rest, false));
    // Rank 4 is preset to show that the rest floor leaves it alone. With one rank at threshold 1,
    // turn 100 would otherwise award rank 0. The turn is still noted as evaluated.
    rest.stage_rank = 4;
    rest.state().turn_ex = 100;
    rest.evaluate_stage_rank(false);
    EXPECT_EQ(rest.stage_rank, 4);
    EXPECT_EQ(rest.rank_evaluated_turn, 100u);
}

TEST_F(StageRank, WithoutAScriptTheRankIsOne) {
    // The harness has no Lua state here, so nothing can be asked. The fallback 1 is stored in the
    // cache just like an answer from a script.
    system_t& system = on_floor(3001, entry(1, 0));
    EXPECT_EQ(system.script_stage_rank(), 1);
    EXPECT_EQ(system.script_rank_cache, 1);
}

}  // namespace

namespace {

TEST_F(StageRank, AnAwardIsLoggedWithTheActSerial) {
    system_t& system = battle_with_ranks({{53, 2}, {51, 10}, {54, 20}}, entry(1, 0));
    // The recorder's length is noted first, so that the searches below read just the lines added
    // by the evaluation.
    const std::size_t from = rig_.kit.recorder.lines.size();
    system.state().turn_ex = 10;
    system.evaluate_stage_rank(false);
    EXPECT_EQ(system.stage_rank, 0);
    // Key 184 + 0 without its markup, stamped with the act serial (1 while
    // the battle is being set up).
    EXPECT_NE(rig_.kit.recorder.text(from).find("log(1, \"Rank C\")"), std::string::npos)
        << rig_.kit.recorder.text(from);
    EXPECT_NE(rig_.kit.recorder.text(from).find("stage_rank(0, true)"), std::string::npos);
    const std::size_t quiet = rig_.kit.recorder.lines.size();
    // The same kind of award, made with true as on a restore, still raises the rank to 1 but must
    // not write a log line.
    system.state().turn_ex = 20;
    system.evaluate_stage_rank(true);
    EXPECT_EQ(system.stage_rank, 1);
    EXPECT_EQ(rig_.kit.recorder.text(quiet).find("log("), std::string::npos);
}

// The script's answer to "BTL_GetStageRank" as the battle takes it.
class ScriptRank : public FloorTest {
protected:
    // The base SetUp has to run as well, since it fills the floor tables that rank_for reads. The
    // standard libraries are opened because one of the scripts calls error.
    void SetUp() override {
        FloorTest::SetUp();
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        rig_.lua = state_;
    }
    // This runs after the test body, when the result holders declared there are already gone, so
    // none of them outlives the Lua state it refers to.
    void TearDown() override { lua_close(state_); }

    std::int32_t rank_for(const std::string& body) {
        const std::string chunk = "function BTL_GetStageRank(stage) " + body + " end";
        // A helper that returns a value cannot use ASSERT, which returns without one, so a chunk
        // that does not load is reported and the helper goes on.
        EXPECT_EQ(luaL_dostring(state_, chunk.c_str()), 0);
        // The rank is cached in the battle, so each body needs a new one. The Lua state is shared,
        // and each call replaces the function the previous one defined.
        battle_kit::system_harness_t rig;
        rig.lua = state_;
        rig.game.set_seed_variables(entry(1, 0), 3001, {1, 2, 3, 4});
        system_t& system = rig.make();
        // The record is set by hand instead of loading the floor. The script gets its stage
        // argument from it, which the body comparing with 0x25100009 checks.
        system.floor_state->record = tavrin::info::find_floorinf(3001);
        // The stack height must be the same after the question, also for the bodies that raise an
        // error or return something that is not a number.
        const int top = lua_gettop(state_);
        const std::int32_t rank = system.script_stage_rank();
        EXPECT_EQ(lua_gettop(state_), top);
        // Asked once per battle.
        EXPECT_EQ(luaL_dostring(state_, "function BTL_GetStageRank() return 9 end"), 0);
        // The function would now answer 9, so getting the earlier rank again shows that it comes
        // from the cache and not from a second call.
        EXPECT_EQ(system.script_stage_rank(), rank);
        return rank;
    }

    lua_State* state_ = nullptr;
};

TEST_F(ScriptRank, TheRankIsAtLeastOne) {
    struct row_t {
        const char* body;
        std::int32_t rank;
    };
    // Fractions are cut off, so 2.75 gives 2. Anything that does not make a usable rank gives 1:
    // values below 1, not a number, 1e12, which is beyond a 32-bit integer and is not clamped to
    // its maximum, a text, nil and a raised error.
    const row_t rows[] = {
        {"return 3", 3},
        {"return 2.75", 2},
        {"if stage == 0x25100009 then return 4 end return 5", 4},
        {"return 0", 1},
        {"return -2", 1},
        {"return 0/0", 1},
        {"return 1e12", 1},
        {"return 'three'", 1},
        {"return nil", 1},
        {"error('no rank')", 1},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.body);
        EXPECT_EQ(rank_for(row.body), row.rank);
    }
}

TEST_F(ScriptRank, TheHooksCallTheirFunctionsAndRestoreTheStack) {
    ASSERT_EQ(luaL_dostring(state_, "function BTL_GetOpenedKotodama(family) return family + 1 end"),
              0);
    const int top = lua_gettop(state_);
    {
        // The holder keeps the result on the Lua stack while it lives, and index() is the height
        // from before the call. The inner block ends its life, which is what brings the stack back
        // to top for the check after it.
        const battle::script_result_t result = battle::get_opened_kotodama(state_, 120);
        EXPECT_TRUE(result.success());
        EXPECT_EQ(result.count(), 1);
        EXPECT_EQ(result.first_number(), 121.0);
        EXPECT_EQ(result.index(), top);
    }
    EXPECT_EQ(lua_gettop(state_), top);
    // A missing function fails inside the protected call.
    const battle::script_result_t missing = battle::get_stage_rank(state_, 1);
    // BTL_GetStageRank was not defined in this state, so the call fails as a Lua error that the
    // holder reports. first_number() is then empty, which keeps a failure apart from a script that
    // answers 0.
    EXPECT_FALSE(missing.success());
    EXPECT_FALSE(missing.first_number().has_value());
    // Without a state: the empty holder.
    const battle::script_result_t none = battle::get_stage_rank(nullptr, 1);
    EXPECT_EQ(none.state(), nullptr);
    EXPECT_EQ(none.index(), 0);
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(none.success());
}

}  // namespace
