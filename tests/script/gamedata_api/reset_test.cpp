// The reset of all game data: its steps in order with the hooks of the
// folders above, the sections' reset values, and the caches read again
// afterwards (configuration, difficulty, build-up costs) while the
// race-number table keeps its records.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "gamedata/common/script_variables.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/items/item_script.h"
#include "gamedata/party/buildup.h"
#include "gamedata/saved_state_reset.h"
#include "gamedata/saves/reset.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floors.h"
#include "gamedata/tables/process_data.h"
#include "gamedata/tables/tables.h"
#include "script/gamedata_api/reset_link.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "support/file_tree.h"
#include "support/port_swap.h"
#include "tlib/floor_lookups.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"

namespace reset_test {

namespace {

namespace data = tavrin::data;
namespace info = tavrin::info;
namespace config = tavrin::config;
using data::reset_hook_t;
using file_testing::FileTree;
using file_testing::LogLines;

// remove_hooks walks this list, so a hook missing here would stay installed after a test and go on
// writing to g_seen in the next one. A new hook also needs a case in hook and a line in
// install_recording_hooks, which cannot loop over this array.
constexpr reset_hook_t all_hooks[] = {
    reset_hook_t::mode_processes,        reset_hook_t::hide_operation_guide,
    reset_hook_t::operation_guide_queue, reset_hook_t::item_selection,
    reset_hook_t::deviltry_cache,        reset_hook_t::current_fieldinf,
    reset_hook_t::range_table,           reset_hook_t::act_lookup_map,
    reset_hook_t::motion_table,
};

// What each hook saw when it ran: its name and a probe of the state that
// tells which steps ran before it.
std::vector<std::string> g_seen;

// Casts UTF-16 code units one by one to char, so the result is right only for ASCII text such as
// the hook names. The text must be non-null and end with a zero unit.
std::string narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

// Folding the probe result into the string lets one vector comparison check order and state
// together: a step that runs in its place but too early or late shows as "range_table WRONG".
void record(reset_hook_t which, bool probe) {
    g_seen.push_back(narrow(data::reset_hook_name(which)) + (probe ? " ok" : " WRONG"));
}

// Which is a template argument because an installed hook takes no parameters; this way every
// instantiation knows its own name. The probe starts as false, so a hook without a case in the
// switch is recorded as WRONG instead of passing unnoticed.
template <reset_hook_t Which>
void hook() {
    data::saved_state_t& s = data::saved_state();
    info::game_tables_t& t = info::tables();
    bool probe = false;
    switch (Which) {
        case reset_hook_t::mode_processes:
            // Before step 2: the battle blob is still there.
            probe = !s.battle_blob.empty() && s.dungeon != nullptr;
            break;
        case reset_hook_t::hide_operation_guide:
            probe = !s.battle_blob.empty();
            break;
        case reset_hook_t::operation_guide_queue:
            // The test gave the result section a blob, so loaded == 0 means that the section step
            // has not reached it yet, while the empty battle blob shows that step 2 is done.
            probe = s.battle_blob.empty() && s.result.parts().loaded == 0;
            break;
        case reset_hook_t::item_selection:
            // Inside reset_sections after "build" and before "shortcut".
            probe = s.build.parts().loaded == 1 && s.build.parts().blob_valid == 0 &&
                    s.shortcut.parts().loaded == 0 && s.dungeon == nullptr && !t.grow.is_dirty();
            break;
        case reset_hook_t::deviltry_cache:
            // The expansion table was loaded by the test, so finding it not dirty shows that its
            // invalidation comes after this hook. The difficulty marker and the maximum MP must
            // already be written.
            probe = t.dropped_nightmare.is_dirty() && !t.expansion.is_dirty() &&
                    data::process_data().current_difficulty.value == 0x7FFFFFFF &&
                    data::get_int_value(data::max_mp_var) == 1;
            break;
        case reset_hook_t::current_fieldinf:
            probe = t.room.is_dirty() && !tavrin::stratum::field_table.is_dirty() &&
                    data::mode_values().mode_set;
            break;
        case reset_hook_t::range_table:
            // current_fieldinf requires the field table to be valid and this hook requires it to
            // be dirty, so its invalidation must fall between the two.
            probe = tavrin::stratum::field_table.is_dirty() && t.actor.is_dirty() &&
                    config::btConfig().is_loaded();
            break;
        case reset_hook_t::act_lookup_map:
            probe = config::btConfig().is_loaded();
            break;
        case reset_hook_t::motion_table:
            // The configuration goes after the battle caches.
            probe = config::btConfig().is_loaded();
            break;
    }
    record(Which, probe);
}

// The calls are written out because a template argument must be a compile-time constant, which a
// loop variable running over all_hooks is not.
void install_recording_hooks() {
    data::set_reset_hook(reset_hook_t::mode_processes, hook<reset_hook_t::mode_processes>);
    data::set_reset_hook(reset_hook_t::hide_operation_guide,
                         hook<reset_hook_t::hide_operation_guide>);
    data::set_reset_hook(reset_hook_t::operation_guide_queue,
                         hook<reset_hook_t::operation_guide_queue>);
    data::set_reset_hook(reset_hook_t::item_selection, hook<reset_hook_t::item_selection>);
    data::set_reset_hook(reset_hook_t::deviltry_cache, hook<reset_hook_t::deviltry_cache>);
    data::set_reset_hook(reset_hook_t::current_fieldinf, hook<reset_hook_t::current_fieldinf>);
    data::set_reset_hook(reset_hook_t::range_table, hook<reset_hook_t::range_table>);
    data::set_reset_hook(reset_hook_t::act_lookup_map, hook<reset_hook_t::act_lookup_map>);
    data::set_reset_hook(reset_hook_t::motion_table, hook<reset_hook_t::motion_table>);
}

void remove_hooks() {
    for (const reset_hook_t which : all_hooks) {
        data::set_reset_hook(which, nullptr);
    }
}

// A "btConfig" document whose cells 10 to 13 (the build-up costs) and 3
// are given; checkers marked, the rest empty.
std::vector<std::uint8_t> config_document(std::int32_t levels, std::int32_t last_cost,
                                          std::int32_t cell_3) {
    tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_array();
    // The position in the array is the cell id, so exactly one value has to be written per pass, a
    // null included; skipping one would shift all later cells.
    for (std::int32_t id = 0; id < 248; ++id) {
        bool checker = false;
        for (const std::int32_t c : config::btconfig_checkers) {
            checker = checker || c == id;
        }
        // The checker test comes first, so a marked cell keeps its mark whatever the other
        // branches would write there.
        if (checker) {
            w.put_uint(config::checker_mark);
        } else if (id == 3) {
            w.put_int(cell_3);
        } else if (id == 10) {
            w.put_int(levels);
        } else if (id == 11) {
            // This becomes the cost at the highest level: with levels 5 and last_cost 2000, entry
            // 5 of the cost table is 2000.
            w.put_int(last_cost);
        } else if (id == 12) {
            w.put_double(1.0);
        } else if (id == 13) {
            w.put_int(100);
        } else {
            w.put_null();
        }
    }
    return w.finish();
}

class ResetAll : public testing::Test {
protected:
    // Cleaning before as well as after keeps a test independent of state left in these
    // process-wide objects by tests of other fixtures.
    void SetUp() override { clean(); }
    void TearDown() override {
        clean();
        // The variable has to be erased by hand, since reset_all leaves script variables alone:
        // the difficulty test still reads 2 after the reset.
        GetScriptVariableTable().erase("Difficulty");
    }
    static void clean() {
        gamedata_test::ResetSavedState();
        remove_hooks();
        g_seen.clear();
        config::reset();
        info::invalidate_tables();
        // The race numbers need their own call here because reset_all keeps their records, which
        // would otherwise carry over into the next test.
        info::raceno_table.invalidate();
        info::reset_current_difficultyinf();
        data::reset_buildup_cost_table();
        data::reset_dungeon_mode();
    }
    FileTree tree_;
};

TEST_F(ResetAll, RunsTheHooksAtTheirPlacesInOrder) {
    install_recording_hooks();
    data::saved_state_t& s = data::saved_state();
    // The hooks only ask whether the blob is empty, so its bytes do not matter, but it must hold
    // something for the first two probes to succeed.
    s.battle_blob = {1, 2, 3};
    (void)data::dungeon_state();
    // Setting blobs without reading the sections leaves both at loaded 0, the state that the
    // operation_guide_queue and item_selection probes look for.
    s.shortcut.set_blob(std::vector<std::uint8_t>{0x08, 0x80});
    s.result.set_blob(std::vector<std::uint8_t>{0x08, 0x80});
    // These four caches are loaded up front because several probes expect "not dirty yet" or
    // "still loaded", which could not hold for a cache that was never filled.
    info::tables().grow.ensure_loaded();
    info::tables().expansion.ensure_loaded();
    tavrin::stratum::field_table.ensure_loaded();
    config::btConfig().ensure_loaded();

    data::reset_all();

    const std::vector<std::string> expected = {
        "mode_processes ok", "hide_operation_guide ok", "operation_guide_queue ok",
        "item_selection ok", "deviltry_cache ok",       "current_fieldinf ok",
        "range_table ok",    "act_lookup_map ok",       "motion_table ok",
    };
    EXPECT_EQ(g_seen, expected);
    // The motion_table hook, the last one, still saw the configuration loaded, so it is dropped
    // between that hook and the end of reset_all.
    EXPECT_FALSE(config::btConfig().is_loaded());
}

TEST_F(ResetAll, LeavesEverySectionDirtyWithItsResetValue) {
    data::saved_state_t& s = data::saved_state();
    // The values up to the reset differ from the expected ones on purpose, so that a skipped step
    // shows: variable 5 goes from 3 to 2 and variable 3 from 500 to 0.
    data::set_int_value(3, 500);
    data::set_int_value(5, 3);
    data::set_real_value(2, 1.5);
    data::set_string_value(1, tavrin::basic_string_t<char>("text"));
    s.pc.get_for_change() = {7, 9, 400};
    s.exist.get_for_change().insert(10);
    s.kill.get_for_change().insert(0x100);
    s.bexp.get_for_change()[100] = 5;
    s.notimport.set_blob(std::vector<std::uint8_t>{0x08, 0x14, 0x05, 0x80});
    s.shortcut.get_for_change()[1][3] = {0x22000001, 2};
    s.result.get_for_change().result = 4;
    s.unit_random_states[5] = 6;
    (void)data::status_state();
    (void)data::dungeon2_state();
    (void)data::random_stream_for(3, 4);
    data::set_dungeon_mode(2, 3, 9, true);
    data::on_equipment_changed();
    // Taken after on_equipment_changed, so that the comparison below counts only the notifications
    // sent by reset_all.
    const std::int32_t revision = s.passives.revision;

    data::reset_all();

    // Means that the section holds a value while its blob is not valid, as opposed to a section
    // that is merely unloaded.
    const auto dirty = [](const auto& section) {
        return section.parts().loaded == 1 && section.parts().blob_valid == 0;
    };
    EXPECT_TRUE(dirty(s.ivalue) && dirty(s.fvalue) && dirty(s.svalue) && dirty(s.pc) &&
                dirty(s.exist) && dirty(s.dvalet) && dirty(s.avalet) && dirty(s.cvalet) &&
                dirty(s.vyriki) && dirty(s.ryriki) && dirty(s.rdrp) && dirty(s.items) &&
                dirty(s.strage) && dirty(s.delivery) && dirty(s.notimport) && dirty(s.build) &&
                dirty(s.shortcut) && dirty(s.kill) && dirty(s.bexp) && dirty(s.result));
    // Only 5, 13 and 14 are set.
    EXPECT_EQ(s.ivalue.storage(),
              (std::vector<std::int32_t>{0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_TRUE(s.fvalue.storage().empty());
    EXPECT_TRUE(s.svalue.storage().empty());
    EXPECT_EQ(s.pc.storage(), (data::player_record_t{1, 1, 0}));
    EXPECT_TRUE(s.exist.storage().empty() && s.kill.storage().empty() && s.bexp.storage().empty() &&
                s.notimport.storage().empty());
    EXPECT_EQ(s.shortcut.storage(), data::shortcut_table_t{});
    EXPECT_EQ(s.result.storage(), data::latest_result_t{});
    EXPECT_EQ(s.items.storage().limit, 3);
    EXPECT_EQ(s.delivery.storage().limit, -1);
    EXPECT_EQ(s.status, nullptr);
    EXPECT_EQ(s.dungeon, nullptr);
    EXPECT_EQ(s.dungeon2, nullptr);
    EXPECT_TRUE(s.random_streams.empty());
    EXPECT_FALSE(s.seed_pair_cached);
    EXPECT_TRUE(s.unit_random_states.empty());
    EXPECT_TRUE(s.storage_settings_query);
    // One notification (step 4); the section step keeps the revision.
    EXPECT_EQ(s.passives.revision, revision + 1);
    EXPECT_EQ(s.passives.global, nullptr);
    const data::mode_values_t& mode = data::mode_values();
    EXPECT_EQ(mode.mode, 0);
    EXPECT_EQ(mode.maze_rank, 0);
    EXPECT_EQ(mode.maze_parameter, 0);
    EXPECT_FALSE(mode.special_flag);
    // The mode is zero but counts as set: the reset establishes mode 0 and does not leave the mode
    // undecided.
    EXPECT_TRUE(mode.mode_set);
}

TEST_F(ResetAll, DropRandomStateTakesAThenBFromFreshIdentifiers) {
    // Static because the lambda captures nothing and still has to count. The separate assignment
    // restarts the count if the test is run again in the same process, where the initializer would
    // not run a second time.
    static std::uint32_t next = 0;
    next = 0;
    data::saved_state().random_id_source = [] {
        ++next;
        return RandomId128{next * 0x10u, next * 0x10u + 1, 0, 0};
    };
    data::saved_state().rdrp.get_for_change().a.flag = true;
    data::reset_all();
    // The real source is put back before the checks, so later draws do not get the predictable
    // identifiers.
    data::saved_state().random_id_source = MakeRandomId128;
    const data::drop_random_state_t& drop = data::drop_random_state();
    // The first identifier is {0x10, 0x11, 0, 0}; its first word forms the high half of the state
    // and its second the low half. The second call gives 0x20 and 0x21 to b, so swapping the order
    // of a and b would fail here.
    EXPECT_EQ(drop.a.generator.state(), 0x0000001000000011ull);
    EXPECT_EQ(drop.b.generator.state(), 0x0000002000000021ull);
    EXPECT_FALSE(drop.a.flag);
    EXPECT_EQ(drop.a.count, 0);
}

TEST_F(ResetAll, MaximumMpComesFromSpiritInit) {
    InitScriptEngine();
    ASSERT_NE(GetScriptEngine(), nullptr);
    ASSERT_EQ(luaL_dostring(GetScriptEngine()->state, "function SpiritInit() return 30 end"), 0);
    data::reset_all();
    EXPECT_EQ(data::get_int_value(data::max_mp_var), 30);
    // Redefining the global function replaces the first one. A negative answer must not be stored
    // as it is: -5 yields 1, the same value as with no script engine at all.
    ASSERT_EQ(luaL_dostring(GetScriptEngine()->state, "function SpiritInit() return -5 end"), 0);
    data::reset_all();
    EXPECT_EQ(data::get_int_value(data::max_mp_var), 1);
    ShutdownScriptEngine();
    data::reset_all();
    EXPECT_EQ(data::get_int_value(data::max_mp_var), 1);
}

TEST_F(ResetAll, ConfigurationIsReadAgainWhileRaceNumbersStay) {
    gamedata_test::write_data(tree_, "btConfig", config_document(99, 999999, 40));
    std::vector<info::racenoinf_t> races(1);
    races[0].set_u32_at(0, info::racenoinf_t::current_version);
    races[0].set_u32_at(4, 100);
    races[0].set_u32_at(8, 7);
    gamedata_test::write_table(tree_, "btRaceNo", races);
    // This read also fills the cache with 40, which the check after the second write depends on.
    EXPECT_EQ(config::get_int(3, -1), 40);
    info::raceno_table.ensure_loaded();
    ASSERT_TRUE(info::raceno_table.holds_records());

    gamedata_test::write_data(tree_, "btConfig", config_document(99, 999999, 55));
    // The stored table is emptied so that a reread would be noticed: holds_records stays true
    // below only if the old records were kept.
    gamedata_test::write_table(tree_, "btRaceNo", std::vector<info::racenoinf_t>{});
    EXPECT_EQ(config::get_int(3, -1), 40);  // kept until the reset
    data::reset_all();
    EXPECT_EQ(config::get_int(3, -1), 55);
    EXPECT_FALSE(info::raceno_table.is_dirty());
    EXPECT_TRUE(info::raceno_table.holds_records());
}

TEST_F(ResetAll, DifficultyIsLookedUpAgainForAnUnchangedVariable) {
    SetScriptVar("Difficulty", 2);
    std::vector<info::difficultyinf_t> records(2);
    records[0].set_i32_at(0, 0);
    records[1].set_i32_at(0, 2);
    // The variable is 2, so the lookup picks records[1], whose id at offset 0 is 2; the amount
    // floor is read from offset 4. The record with id 0 is there as the wrong choice.
    records[1].set_i32_at(4, 20);
    gamedata_test::write_table(tree_, "btDifficulty", records);
    EXPECT_EQ(info::current_difficultyinf()->amount_floor(), 20);
    records[1].set_i32_at(4, 777);
    gamedata_test::write_table(tree_, "btDifficulty", records);
    // Invalidating the table is not enough: the record found earlier is still returned while the
    // variable stays at 2, hence 20 and not 777. Only the reset forces a new lookup.
    info::tables().difficulty.invalidate();
    EXPECT_EQ(info::current_difficultyinf()->amount_floor(), 20);
    data::reset_all();
    EXPECT_EQ(GetScriptVar("Difficulty"), 2);
    EXPECT_EQ(info::current_difficultyinf()->amount_floor(), 777);
}

TEST_F(ResetAll, BuildUpCostsFollowTheConfigurationReadAgain) {
    gamedata_test::write_data(tree_, "btConfig", config_document(3, 1000, 1));
    // The table has one entry per level from 0 up to the configured maximum, so 3 levels give 4
    // entries and 5 levels give 6.
    EXPECT_EQ(data::buildup_cost_table().size(), 4u);
    gamedata_test::write_data(tree_, "btConfig", config_document(5, 2000, 1));
    EXPECT_EQ(data::buildup_cost_table().size(), 4u);
    data::reset_all();
    ASSERT_EQ(data::buildup_cost_table().size(), 6u);
    EXPECT_EQ(data::buildup_cost_table()[5], 2000);
}

TEST_F(ResetAll, AnAbsentHookIsLoggedOncePerRun) {
    // The flags live in process-wide data and may already be set by an earlier test's reset, which
    // would suppress the line expected here. SetUp has removed all hooks, so every step is absent.
    for (auto& slot : data::process_data().reset_hooks) {
        slot.absent_logged = false;
    }
    LogLines log;
    data::reset_all();
    data::reset_all();
    // One line names every absent step; the second reset names none again.
    const std::vector<std::string> lines = gamedata_test::lines_with(log, "reset_all:");
    ASSERT_EQ(lines.size(), 1u);
    // Checking the first name right after the prefix and the last one after a comma shows that the
    // list runs from the first step to the last within a single line.
    EXPECT_NE(lines[0].find("reset_all: no step installed for mode_processes, "), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(", motion_table"), std::string::npos) << lines[0];
}

TEST_F(ResetAll, TheScriptHostRunsItThroughItsHook) {
    const port_testing::KeptPort<GameDataResetPort> kept;
    // Starting from an empty port ensures that the reset below is reached through what
    // install_game_data_reset puts there, not through an earlier installation.
    port_testing::ReplacePort<GameDataResetPort>(nullptr);
    data::install_game_data_reset();
    data::set_int_value(5, 3);
    // The selection is filled first so that clearing it is visible. SetUp removed the
    // item_selection hook, so the step that clears it must come from the installation.
    data::item_selection().list = data::selected_list_t::bag;
    data::item_selection().made.emplace();
    ResetAllGameData();
    EXPECT_EQ(data::get_int_value(5), 2);
    // The installation brings the game data's own step for the selection.
    EXPECT_EQ(data::item_selection().list, data::selected_list_t::none);
    EXPECT_FALSE(data::item_selection().made.has_value());
}

}  // namespace

}  // namespace reset_test
