// The game data's script API rows: the manifest of the 140 functions, and
// the typed value variables with the import functions, called from Lua,
// with the saved sections each call leaves to be written anew.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data_api_fixture.h"
#include "gamedata/state/variables.h"
#include "script/api/script_api_functions.h"
#include "script/host/scenario_link.h"
#include "support/file_tree.h"
#include "tlib/game_values.h"

namespace data_api_test {
namespace {

using tavrin::api::function_row_t;
using tavrin::api::result_kind;

// One expected row. The args string has one letter for each argument in order: n for a number, b
// for a boolean and s for a string. So "ns" takes a number and then a text, and an empty string
// takes none.
struct manifest_row_t {
    const char* name;
    const char* args;
    result_kind result;
};

// The rows are compared by position, so a function that is added, removed or moved in the table
// needs the same change at the same place here, and the expected count of 140 has to follow. A
// change to an argument string or a result kind shows up as a failure on that function's name.
TEST(DataApiManifest, ListsItsFunctionsInOrderWithTheirKinds) {
    constexpr result_kind none = result_kind::none;
    constexpr result_kind number = result_kind::number;
    constexpr result_kind boolean = result_kind::boolean;
    constexpr result_kind text = result_kind::string;
    // The rows stand in table order, grouped by subject: imports, typed variables, resets and
    // tests, the player, valets, youkon and youriki, then items. A name must match letter for
    // letter, including a leading underscore and odd spellings such as
    // DAT_SetSelectEquopmentAutoLF, since scripts call the functions by these names.
    const std::vector<manifest_row_t> expected = {
        {"BTL_SalvageImported", "", none},
        {"BTL_ApplyImported", "", boolean},
        {"BTL_ResetCannotImportItems", "", none},
        {"DAT_GetSigned", "n", number},
        {"DAT_GetUnsigned", "n", number},
        {"DAT_SetSigned", "nn", none},
        {"DAT_SetUnsigned", "nn", none},
        {"DAT_GetReal", "n", number},
        {"DAT_SetReal", "nn", none},
        {"DAT_GetString", "n", text},
        {"DAT_SetString", "ns", none},
        {"DAT_IsMazeLike", "", boolean},
        {"DAT_GetMazeRank", "", number},
        {"BTL_Is3D", "", boolean},
        {"DAT_ToName", "n", text},
        {"_DAT_GetEquipName", "nnbb", text},
        {"_BTL_ResetStatus", "b", boolean},
        {"BTL_ResetItem", "", boolean},
        {"BTL_ResetGameData", "", boolean},
        {"BTL_TestLatestValetLevel", "n", boolean},
        {"_BTL_TestStatus", "nnnnnnnnn", none},
        {"_BTL_TestStatus2", "nnnnnnnnn", none},
        {"_BTL_TestPoint", "nnnn", none},
        {"BTL_IsExistPlayer", "n", boolean},
        {"BTL_EnterPlayer", "n", boolean},
        {"BTL_LeavePlayer", "n", boolean},
        {"BTL_GetActivePlayer", "", number},
        {"_BTL_SetActivePlayer", "n", boolean},
        {"BTL_NextActivePlayer", "", number},
        {"BTL_PrevActivePlayer", "", number},
        {"BTL_IsPlayerAlive", "", boolean},
        {"BTL_IsBossAlive", "", boolean},
        {"BTL_GetPlayerLevel", "", number},
        {"BTL_GetPlayerBestLevel", "", number},
        {"BTL_GetPlayerExp", "", number},
        {"BTL_SetPlayerLevel", "n", number},
        {"BTL_SetPlayerExp", "n", number},
        {"_BTL_SetBogy", "n", boolean},
        {"_BTL_IsValetAlive", "n", boolean},
        {"BTL_IsValetExist", "n", boolean},
        {"BTL_IsValetActive", "n", boolean},
        {"BTL_GetValetLevel", "n", number},
        {"BTL_GetValetMinLevel", "n", number},
        {"_BTL_GetValetMaxLevel", "n", number},
        {"BTL_GetValetExp", "n", number},
        {"BTL_GetRemainExp", "n", number},
        {"BTL_GetTenderExp", "n", number},
        {"BTL_GetValetCount", "", number},
        {"BTL_SetValetActive", "nb", boolean},
        {"BTL_SetValetLevel", "nn", number},
        {"BTL_SetValetExp", "nn", number},
        {"BTL_AddValetExp", "nn", number},
        {"BTL_BuildUpValet", "nn", number},
        {"BTL_EraseValet", "n", boolean},
        {"BTL_ResetActiveValets", "", none},
        {"BTL_NormalizeSpoofer", "", none},
        {"BTL_OnChangeMP", "n", none},
        {"BTL_OnInitializedFloor", "", none},
        {"BTL_GetYoukon", "", number},
        {"BTL_GetYoukonLimit", "", number},
        {"BTL_SetYoukon", "n", number},
        {"BTL_AddYoukon", "n", number},
        {"_BTL_GetValetYoukon", "nn", number},
        {"_BTL_GetValetYoukonLimit", "nn", number},
        {"BTL_SetValetYoukon", "nnn", number},
        {"BTL_AddValetYoukon", "nnn", number},
        {"BTL_ComputeSetYoukonCost", "nnn", number},
        {"BTL_ComputeAddYoukonCost", "nnn", number},
        {"BTL_GetValetYourikiLimit", "", number},
        {"BTL_GetValetYouriki", "n", number},
        {"BTL_SetValetYouriki", "nn", number},
        {"BTL_AddValetYouriki", "nn", number},
        {"_BTL_IsActiveYouriki", "n", boolean},
        {"BTL_CheckYouriki", "", boolean},
        {"BTL_ActivateYouriki", "", none},
        {"BTL_InactivateYouriki", "", none},
        {"BTL_GetValetYourikiRank", "n", number},
        {"BTL_GetValetYourikiRankLimit", "n", number},
        {"BTL_GetValetYourikiRankSkill", "nn", number},
        {"BTL_SetValetYourikiRank", "nn", number},
        {"BTL_AddValetYourikiRank", "nn", number},
        {"_BTL_SetShortcut", "nnnn", boolean},
        {"BTL_IsDemoMode", "", boolean},
        {"DAT_HasSelectItem", "", boolean},
        {"DAT_UnselectItem", "", none},
        {"DAT_GetSelectItemID", "", number},
        {"DAT_GetSelectItemGroup", "", number},
        {"DAT_GetSelectItemIndex", "", number},
        {"_DAT_GetSelectItemShortName", "", text},
        {"_DAT_GetSelectItemLongName", "", text},
        {"_DAT_GetSelectItemStaticFlags", "n", number},
        {"DAT_GetSelectItemFlags", "", number},
        {"DAT_GetSelectItemType", "", number},
        {"_DAT_GetSelectItemStackInit", "n", number},
        {"_DAT_GetSelectItemStackLimit", "n", number},
        {"DAT_GetSelectItemStack", "", number},
        {"DAT_GetSelectItemRot", "", number},
        {"DAT_GetSelectItemLevel", "", number},
        {"DAT_GetSelectItemOwner", "", number},
        {"_DAT_GetSelectItemAppendsLimit", "n", number},
        {"DAT_GetSelectItemAppends", "", number},
        {"DAT_SetSelectItemStack", "n", boolean},
        {"DAT_SetSelectItemRot", "n", boolean},
        {"DAT_SetSelectItemLevel", "n", boolean},
        {"DAT_SetSelectItemFlags", "n", boolean},
        {"DAT_SetSelectEquopmentAutoLF", "n", boolean},
        {"DAT_EraseItemDungeon", "", none},
        {"DAT_LostItem", "b", none},
        {"_DAT_MakeItem", "nnnn", boolean},
        {"DAT_GetItemLimit", "", number},
        {"DAT_GetStorageLimit", "", number},
        {"DAT_SetItemLimit", "n", none},
        {"DAT_SetStorageLimit", "n", none},
        {"_DAT_GetItemCount", "n", number},
        {"DAT_GetStorageCount", "", number},
        {"DAT_GetDeliveryCount", "", number},
        {"DAT_SelectItem", "n", boolean},
        {"DAT_SelectStorage", "n", boolean},
        {"DAT_SelectDelivery", "n", boolean},
        {"DAT_HasItem", "n", boolean},
        {"DAT_HasStorage", "n", boolean},
        {"DAT_HasDelivery", "n", boolean},
        {"DAT_FindItem", "", boolean},
        {"DAT_FindStorage", "", boolean},
        {"DAT_FindDelivery", "", boolean},
        {"DAT_CanEraseItem", "", number},
        {"DAT_EraseItem", "", boolean},
        {"DAT_EraseItem2", "nn", boolean},
        {"DAT_CanEquip", "n", number},
        {"DAT_Equip", "n", boolean},
        {"DAT_CanUnequip", "", number},
        {"DAT_Unequip", "", boolean},
        {"DAT_CanAddItem", "", number},
        {"DAT_AddItem", "", boolean},
        {"DAT_CanAddStorage", "", number},
        {"DAT_AddStorage", "", boolean},
        {"DAT_CanAllStorage", "n", number},
        {"DAT_AllStorage", "n", boolean},
        {"DAT_CanAddDelivery", "", number},
        {"DAT_AddDelivery", "", boolean},
    };
    const auto rows = data::data_script_functions();
    ASSERT_EQ(rows.size(), 140u);
    // Both sizes are asserted before the loop, because it indexes the two lists with one counter
    // and a shorter expected list would be read past its end.
    ASSERT_EQ(expected.size(), rows.size());
    std::set<std::string> own;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        // The texts are compared, not the pointers, which would differ between two equal literals
        // from separate places.
        EXPECT_STREQ(rows[i].name, expected[i].name);
        EXPECT_STREQ(rows[i].args, expected[i].args);
        EXPECT_EQ(rows[i].result, expected[i].result);
        EXPECT_EQ(rows[i].run, 4);
        EXPECT_NE(rows[i].body, nullptr);
        own.insert(rows[i].name);
    }
    // The set folds equal names into one, so an equal size proves that no name occurs twice. A
    // repeated name would matter in Lua, where the later registration of a global replaces the
    // earlier one.
    EXPECT_EQ(own.size(), rows.size());
    // None of them is registered a second time by the script API's table.
    for (const function_row_t& row : tavrin::api::script_api_functions()) {
        EXPECT_EQ(own.count(row.name), 0u) << row.name;
    }
}

// This uses a bare Lua state without the fixture, so the globals can come from nowhere but the
// registration under test.
TEST(DataApiManifest, TheScriptHostRegistersEveryRowAsAGlobalFunction) {
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    // Installing takes no Lua state: it leaves the functions with the script host, and the next
    // call puts them into this state. In the other order the lookups below would find nil.
    data::install_data_script_functions();
    RegisterScriptHostExtensions(state);
    for (const function_row_t& row : data::data_script_functions()) {
        // Each lookup pushes one value, even nil for a missing name. Popping it keeps the stack
        // level; 140 leftovers would exceed the 20 slots that Lua guarantees without a stack
        // check.
        lua_getglobal(state, row.name);
        EXPECT_TRUE(lua_iscfunction(state, -1)) << row.name;
        lua_pop(state, 1);
    }
    lua_close(state);
    // The registrars live outside the Lua state and survive its closing, so they are cleared here
    // to keep later tests from inheriting them.
    ClearScriptHostExtensionRegistrars();
}

// Adds direct access to the integer variables beside the script calls, so a test can set up a
// state and check the stored vector without relying on the functions it is testing.
class DataApiValues : public DataApiTest {
protected:
    // Replaces the whole vector without the update rule, so trailing zeros would stay as given.
    // The marks are cleared afterwards, and what a test then sees as stale comes from its own
    // call.
    static void set_ints(const std::vector<std::int32_t>& values) {
        data::saved_state().ivalue.get_for_change() = values;
        freshen();
    }
    // Copies the values into a vector, so a test can compare the length as well as the contents;
    // trimming shows in the length.
    static std::vector<std::int32_t> ints() {
        return std::vector<std::int32_t>(data::int_values().begin(), data::int_values().end());
    }
    // A running counter that goes up when equipment variables change. Its absolute value depends
    // on earlier writes, so tests compare the difference around a call.
    static std::int32_t revision() { return data::saved_state().passives.revision; }
};

// Two of the functions return no value at all, while applying answers false here. The argument
// check works in both directions: a function without parameters refuses an extra one, and a
// missing one is reported as '[no object]'. None of this marks a section.
TEST_F(DataApiValues, ImportFunctionsAnswerNothingAndCheckTheirArguments) {
    EXPECT_EQ(eval("select('#', BTL_SalvageImported())"), "0");
    EXPECT_EQ(eval("select('#', BTL_ResetCannotImportItems())"), "0");
    EXPECT_EQ(eval("BTL_ApplyImported()"), "false");
    EXPECT_EQ(eval("BTL_ApplyImported(1)"),
              "error: error in function 'BTL_ApplyImported'.\n"
              "     argument #1 is 'number'; '[no object]' expected.\n");
    EXPECT_EQ(eval("DAT_GetSigned()"),
              "error: error in function 'DAT_GetSigned'.\n"
              "     argument #1 is '[no object]'; 'number' expected.\n");
    EXPECT_EQ(stale(), "");
}

// The stored values 5, 6 and 7 are all nonzero, so an answer of 0 can only mean that the index was
// out of range. Fractions are cut toward zero: -0.5 reads index 0 and gives 5, 2.7 reads index 2
// and gives 7. 4294967296 must not wrap round to index 0, which would give 5, and the same holds
// for NaN. The string '1' converts by Lua's own rule.
TEST_F(DataApiValues, IndexesConvertAsUnsignedAndReadZeroBeyondTheEnd) {
    set_ints({5, 6, 7});
    const struct {
        const char* index;
        const char* value;
    } cases[] = {
        {"5", "0"},   {"-1", "0"},         {"QuietNaN", "0"}, {"-0.5", "5"},
        {"2.7", "7"}, {"4294967296", "0"}, {"'1'", "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(eval(std::string("DAT_GetSigned(") + c.index + ")"), c.value);
        EXPECT_EQ(eval(std::string("DAT_GetUnsigned(") + c.index + ")"), c.value);
    }
    EXPECT_EQ(stale(), "");
}

// Both getters read the same 32 bits, so -1 and 4294967295 are one stored value. The setters
// differ in how they convert. The signed one turns NaN and numbers beyond its range into
// -2147483648, even 4294967295, whereas the unsigned one takes 4294967295 as it is and maps NaN to
// it.
TEST_F(DataApiValues, SignedAndUnsignedValuesKeepTheirBits) {
    const struct {
        const char* call;
        const char* as_signed;
        const char* as_unsigned;
    } cases[] = {
        {"DAT_SetUnsigned(2, 4294967295)", "-1", "4294967295"},
        {"DAT_SetUnsigned(2, -1)", "-1", "4294967295"},
        {"DAT_SetUnsigned(2, QuietNaN)", "-1", "4294967295"},
        {"DAT_SetUnsigned(2, 2147483648)", "-2147483648", "2147483648"},
        {"DAT_SetSigned(2, QuietNaN)", "-2147483648", "2147483648"},
        {"DAT_SetSigned(2, 4294967295)", "-2147483648", "2147483648"},
        {"DAT_SetSigned(2, -2.9)", "-2", "4294967294"},
        {"DAT_SetSigned(2, 2.9)", "2", "2"},
        {"DAT_SetSigned(2, '12')", "12", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(run(c.call), "");
        EXPECT_EQ(eval("DAT_GetSigned(2)"), c.as_signed);
        EXPECT_EQ(eval("DAT_GetUnsigned(2)"), c.as_unsigned);
    }
}

// Writing past the end fills the gap with zeros, and a zero at the end is never kept. Clearing
// index 2 of {5, 0, 7} therefore drops two elements and leaves {5}, while clearing index 1 of {5,
// 6, 7} keeps the length. A zero beyond the end does not grow the vector. An unchanged value or a
// refused index leaves the section unmarked, so nothing is saved without need.
TEST_F(DataApiValues, TheUpdateRuleGrowsStoresInPlaceAndTrims) {
    const struct {
        std::vector<std::int32_t> before;
        const char* call;
        std::vector<std::int32_t> after;
        const char* stale;
    } cases[] = {
        {{}, "DAT_SetSigned(10, 7)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, "ivalue"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, "DAT_SetSigned(10, 0)", {}, "ivalue"},
        {{5, 6, 7}, "DAT_SetSigned(1, 0)", {5, 0, 7}, "ivalue"},
        {{5, 0, 7}, "DAT_SetSigned(2, 0)", {5}, "ivalue"},
        {{5, 6, 7}, "DAT_SetSigned(1, 6)", {5, 6, 7}, ""},
        {{5, 6, 7}, "DAT_SetUnsigned(2, 7)", {5, 6, 7}, ""},
        {{5}, "DAT_SetSigned(3, 0)", {5}, ""},
        {{5}, "DAT_SetSigned(-1, 9)", {5}, ""},
        {{5}, "DAT_SetSigned(4294967295, 9)", {5}, ""},
        {{5}, "DAT_SetSigned(1048576, 9)", {5}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Every case brings its own starting vector, so the cases do not depend on each other's
        // order.
        set_ints(c.before);
        ASSERT_EQ(run(c.call), "");
        EXPECT_EQ(ints(), c.after);
        EXPECT_EQ(stale(), c.stale);
    }
}

// One index outside the range is tried for each of the four setters. The script sees no error: the
// write is dropped, logged once and marks nothing.
TEST_F(DataApiValues, AWriteOutsideTheVariablesIsRefusedWithOneLogLine) {
    for (const char* call : {"DAT_SetSigned(-1, 1)", "DAT_SetUnsigned(QuietNaN, 1)",
                             "DAT_SetReal(-1, 1.5)", "DAT_SetString(-1, 'x')"}) {
        SCOPED_TRACE(call);
        // The log is captured anew for each call, so the count of one line belongs to that call
        // alone.
        file_testing::LogLines log;
        ASSERT_EQ(run(call), "");
        EXPECT_EQ(gamedata_test::lines_with(log, "variable number out of range").size(), 1u);
        EXPECT_EQ(stale(), "");
    }
    EXPECT_TRUE(data::int_values().empty());
}

// The cases run on one state and their order matters: the second call repeats the first value and
// so must not notify. Variable 1 does change but is not an equipment variable, while 0, 15 and 16
// are, whichever setter writes them.
TEST_F(DataApiValues, TheEquipmentVariablesNotifyOnAChange) {
    const struct {
        const char* call;
        int notifications;
    } cases[] = {
        {"DAT_SetSigned(0, 20)", 1}, {"DAT_SetSigned(0, 20)", 0},   {"DAT_SetSigned(1, 5)", 0},
        {"DAT_SetSigned(15, 5)", 1}, {"DAT_SetUnsigned(16, 5)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Read again before every call, because the counter keeps rising through the loop.
        const std::int32_t before = revision();
        ASSERT_EQ(run(c.call), "");
        EXPECT_EQ(revision() - before, c.notifications);
    }
}

// Reals grow, compare and trim as the integers do. A zero written to the empty vector adds
// nothing, 2.5 at index 4 creates five elements, and reads outside them give 0.
TEST_F(DataApiValues, RealsFollowTheSameRule) {
    ASSERT_EQ(run("DAT_SetReal(4, 0.0)"), "");
    EXPECT_TRUE(data::real_values().empty());
    EXPECT_EQ(stale(), "");
    ASSERT_EQ(run("DAT_SetReal(4, 2.5)"), "");
    EXPECT_EQ(std::vector<double>(data::real_values().begin(), data::real_values().end()),
              (std::vector<double>{0, 0, 0, 0, 2.5}));
    EXPECT_EQ(eval("DAT_GetReal(4), DAT_GetReal(3), DAT_GetReal(-1)"), "2.5,0,0");
    freshen();
    ASSERT_EQ(run("DAT_SetReal(4, 2.5)"), "");
    EXPECT_EQ(stale(), "");
    // Negative zero equals zero in a comparison, so it clears the value. As the other four
    // elements are zeros too, the whole vector is trimmed away.
    ASSERT_EQ(run("DAT_SetReal(4, -0.0)"), "");
    EXPECT_TRUE(data::real_values().empty());
    EXPECT_EQ(stale(), "fvalue");
}

TEST_F(DataApiValues, StringsConvertThroughTheCodePageAndClearWithNilOrEmpty) {
    // The doubled backslashes leave the escapes to Lua, which reads \195\169 as the two bytes of
    // one accented letter. The text has five bytes in the script and four once stored.
    ASSERT_EQ(run("DAT_SetString(2, 'caf\\195\\169')"), "");  // "café" in UTF-8
    EXPECT_EQ(data::get_string_value(2).size(), 4u);          // one byte each in 1252
    // Reading converts back to UTF-8, so the script gets the bytes it wrote. Variable 7 was never
    // set and gives an empty text, hence nothing after the comma.
    EXPECT_EQ(eval("DAT_GetString(2) == 'caf\\195\\169', DAT_GetString(7)"), "true,");
    EXPECT_EQ(stale(), "svalue");

    freshen();
    // The same text again is no change, and nil for a variable past the end does not grow the
    // list; neither marks the section.
    ASSERT_EQ(run("DAT_SetString(2, 'caf\\195\\169')"), "");
    EXPECT_EQ(stale(), "");
    ASSERT_EQ(run("DAT_SetString(5, nil)"), "");
    EXPECT_EQ(stale(), "");

    // Nil and the empty text do the same. Variable 2 is the last one with a text, so clearing it
    // trims the empty ones before it as well and leaves the list empty.
    for (const char* clear : {"DAT_SetString(2, nil)", "DAT_SetString(2, '')"}) {
        SCOPED_TRACE(clear);
        ASSERT_EQ(run("DAT_SetString(2, 'x')"), "");
        ASSERT_EQ(run(clear), "");
        EXPECT_EQ(eval("DAT_GetString(2)"), "");
        EXPECT_TRUE(data::string_values().empty());
    }
    // Lua accepts a number where a string is expected, so 42 is stored as the text "42".
    ASSERT_EQ(run("DAT_SetString(1, 42)"), "");
    EXPECT_EQ(eval("DAT_GetString(1)"), "42");
}

// Mended: a text the code page cannot hold is logged and the old value
// kept, never stored lossy or emptied.
TEST_F(DataApiValues, ATextOutsideTheCodePageKeepsTheOldValue) {
    ASSERT_EQ(run("DAT_SetString(1, 'old')"), "");
    freshen();
    // The capture starts after the first write, so the one expected line comes from the refused
    // text.
    file_testing::LogLines log;
    ASSERT_EQ(run("DAT_SetString(1, '\\224\\184\\129')"), "");  // U+0E01
    EXPECT_EQ(gamedata_test::lines_with(log, "does not fit the code page").size(), 1u);
    EXPECT_EQ(eval("DAT_GetString(1)"), "old");
    // A refused text counts as no write, so the section is not saved again.
    EXPECT_EQ(stale(), "");
}

}  // namespace
}  // namespace data_api_test
