/*
 * Checks the table of script functions from two sides: as data, against lists written out by hand,
 * and as globals in a live Lua state. The full expected table is compared row by row, while the
 * name lists are joined into one sequence per run and check order alone. The data tests read the
 * table directly and need no Lua. The last tests look the names up from scripts, and one registers
 * the module in a state of its own to see what happens to a metatable that was there before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <lua.hpp>

#include "api_fixture.h"
#include "script/api/script_api.h"
#include "script/api/script_api_functions.h"

namespace {

using api_testing::ApiTest;
using tavrin::api::function_row_t;
using tavrin::api::result_kind;

// One expected row. It mirrors the fields of function_row_t that the table test compares, but has
// no body, because a function pointer can only be checked for being set. The strings are literals,
// so the plain pointers stay valid for the whole run.
struct published_t {
    const char* name;
    // One letter per argument, in call order: "snn" for _SetVarB is a string and then two numbers.
    // An empty text means that the function takes no arguments.
    const char* args;
    // The kind none stands for a call that gives the script no value, as with SetVar. The kind
    // object is used for results that are not a plain number, text or boolean, as with
    // _saved_label.
    result_kind result;
    // The registration run the function belongs to. The rows below use 1 up to GetTimer and 2 from
    // _LoadUserIcon on.
    int run;
};

// The published functions in registration order, with their argument kinds
// (n number, s string, b boolean) and result kinds: each family that exists
// adds its rows here in the order of the published list.
const std::vector<published_t>& ExpectedFunctions() {
    // Built on the first call and kept from then on, so the reference returned below stays valid.
    // Position matters: the test compares row i with row i of the real table. A new function
    // therefore goes in at its published place, with the same letters, result kind and run as its
    // real row, because a row at the wrong place makes the rows between the two places fail as
    // well.
    static const std::vector<published_t> functions = {
        {"GetVar", "s", result_kind::number, 1},
        {"GetVarF", "s", result_kind::number, 1},
        {"_GetVarB1st", "s", result_kind::number, 1},
        {"_GetVarB2nd", "s", result_kind::number, 1},
        {"SetVar", "sn", result_kind::none, 1},
        {"SetVarF", "sn", result_kind::none, 1},
        {"_SetVarB", "snn", result_kind::none, 1},
        {"HasVar", "s", result_kind::boolean, 1},
        {"EraseVar", "s", result_kind::none, 1},
        {"InitGlobalVar", "", result_kind::none, 1},
        {"GetGlobalVar", "s", result_kind::number, 1},
        {"SetGlobalVar", "sn", result_kind::none, 1},
        {"HasGlobalVar", "s", result_kind::boolean, 1},
        {"_AddMemoryVerName", "s", result_kind::none, 1},
        {"_RedefinitionMemoryVar", "s", result_kind::none, 1},
        {"_include", "s", result_kind::boolean, 1},
        {"_text", "s", result_kind::boolean, 1},
        {"_font", "nnbbbsnnn", result_kind::none, 1},
        {"_frame", "ssb", result_kind::none, 1},
        {"_name", "s", result_kind::none, 1},
        {"_page", "nnb", result_kind::none, 1},
        {"_setbgcolor", "nnn", result_kind::none, 1},
        {"_effect", "nnnnnnnsnn", result_kind::none, 1},
        {"_l2d_layer", "ssn", result_kind::none, 1},
        {"_l2d_motion", "ssn", result_kind::none, 1},
        {"_l2d_motion_memo", "ss", result_kind::string, 1},
        {"_l2d_express", "ss", result_kind::none, 1},
        {"_l2d_speed", "ns", result_kind::none, 1},
        {"_l2d_lipsync", "bs", result_kind::none, 1},
        {"_layer", "ssnnnnnnn", result_kind::none, 1},
        {"_skip", "n", result_kind::none, 1},
        {"_wait", "snb", result_kind::number, 1},
        {"_strict_wait", "nb", result_kind::none, 1},
        {"_patch", "ssnn", result_kind::none, 1},
        {"_preload_animepage", "ssnn", result_kind::number, 1},
        {"_apply_animepage", "ns", result_kind::none, 1},
        {"_setanime", "sss", result_kind::none, 1},
        {"_playanime", "ss", result_kind::none, 1},
        {"_sprite", "ssnnsb", result_kind::none, 1},
        {"_rename", "ss", result_kind::none, 1},
        {"_block_thumbnail", "sb", result_kind::none, 1},
        {"_trans", "ssn", result_kind::none, 1},
        {"_l2d_stand", "snnn", result_kind::none, 1},
        {"_l2d_eyes", "bs", result_kind::none, 1},
        {"_l2d_touch", "ssss", result_kind::none, 1},
        {"_l2d_free", "nsss", result_kind::none, 1},
        {"_stand_touch", "ssnnnn", result_kind::none, 1},
        {"_stand_free", "ssn", result_kind::none, 1},
        {"_stand", "snnn", result_kind::none, 1},
        {"_capture", "ssnnn", result_kind::none, 1},
        {"_clear", "s", result_kind::none, 1},
        {"_priority", "sn", result_kind::none, 1},
        {"_haslink", "s", result_kind::boolean, 1},
        {"_clearlink", "", result_kind::none, 1},
        {"_setlink", "snsssss", result_kind::none, 1},
        {"_startlink", "bss", result_kind::none, 1},
        {"_face", "s", result_kind::none, 1},
        {"_playmusic", "nnn", result_kind::none, 1},
        {"_stopmusic", "", result_kind::none, 1},
        {"_playsound", "ssnn", result_kind::none, 1},
        {"_stopsound", "s", result_kind::none, 1},
        {"_fadesound", "snn", result_kind::none, 1},
        {"_volume", "nn", result_kind::none, 1},
        {"_getregistry", "s", result_kind::number, 1},
        {"_setregistry", "sn", result_kind::none, 1},
        {"_random", "nn", result_kind::number, 1},
        {"_frandom", "nn", result_kind::number, 1},
        {"_clearlot", "", result_kind::none, 1},
        {"_setlot", "nn", result_kind::none, 1},
        {"_totallot", "", result_kind::number, 1},
        {"_getlot", "", result_kind::number, 1},
        {"_playvoice", "sb", result_kind::boolean, 1},
        {"_stopvoice", "", result_kind::none, 1},
        {"_getvoicetime", "s", result_kind::number, 1},
        {"_is_onceplayvoice", "s", result_kind::boolean, 1},
        {"_getvoicevolume", "s", result_kind::number, 1},
        {"_fadevoice", "nn", result_kind::none, 1},
        {"_backvoice", "nbbsnsnsnsnsnsnsnsnsnsn", result_kind::none, 1},
        {"_stopbackvoice", "n", result_kind::none, 1},
        {"_newmenu", "n", result_kind::none, 1},
        {"_clearmenu", "", result_kind::none, 1},
        {"_select", "nbnssssssssssssssss", result_kind::none, 1},
        {"_param", "sns", result_kind::none, 1},
        {"_branch", "nssssssssssssssss", result_kind::none, 1},
        {"_save", "ssb", result_kind::none, 1},
        {"_saved_label", "", result_kind::object, 1},
        {"_abort_save_point", "", result_kind::none, 1},
        {"_curtain", "bn", result_kind::none, 1},
        {"_playmovie", "s", result_kind::boolean, 1},
        {"_waitmovie", "", result_kind::boolean, 1},
        {"_stopmovie", "", result_kind::none, 1},
        {"_is_exist_label", "ss", result_kind::boolean, 1},
        {"_is_exist", "sn", result_kind::boolean, 1},
        {"_request_snapshot_for_save", "b", result_kind::none, 1},
        {"_snapshot_for_save", "b", result_kind::none, 1},
        {"_ClientWidth", "", result_kind::number, 1},
        {"_ClientHeight", "", result_kind::number, 1},
        {"_ClientWidthBase", "", result_kind::number, 1},
        {"_ClientHeightBase", "", result_kind::number, 1},
        {"_VisualWidth", "", result_kind::number, 1},
        {"_VisualHeight", "", result_kind::number, 1},
        {"_GetVersion", "", result_kind::number, 1},
        {"_IsEffectSkip", "", result_kind::boolean, 1},
        {"_IsHSceneSkip", "", result_kind::boolean, 1},
        {"_IsFullScreen", "", result_kind::boolean, 1},
        {"_ResetSystemFlag", "n", result_kind::none, 1},
        {"_SetSystemFlag", "nb", result_kind::boolean, 1},
        {"_GetSystemFlag", "n", result_kind::boolean, 1},
        {"_SetMemory", "s", result_kind::none, 1},
        {"_InitVar", "b", result_kind::none, 1},
        {"_QuitGame", "b", result_kind::none, 1},
        {"_FromStartScript", "", result_kind::none, 1},
        {"_SaveMenu", "b", result_kind::boolean, 1},
        {"_LoadMenu", "", result_kind::boolean, 1},
        {"_ImportMenu", "n", result_kind::boolean, 1},
        {"_ExportMenu", "", result_kind::boolean, 1},
        {"_SetImportSource", "ssnn", result_kind::none, 1},
        {"_ApplyImportData", "", result_kind::boolean, 1},
        {"_ResetImportData", "", result_kind::none, 1},
        {"_IsAvailableImport", "", result_kind::boolean, 1},
        {"_IsAvailableExport", "", result_kind::boolean, 1},
        {"_SaveGameFile", "nn", result_kind::none, 1},
        {"_LoadGameFile", "nn", result_kind::none, 1},
        {"_LoadGameData", "n", result_kind::none, 1},
        {"_OpenConfig", "", result_kind::none, 1},
        {"_ChangeScreen", "", result_kind::none, 1},
        {"_RecordLog", "ssss", result_kind::none, 1},
        {"_Message", "sbnn", result_kind::none, 1},
        {"_SetEnterCursor", "bbb", result_kind::none, 1},
        {"_GetTextFontSizeBase", "", result_kind::number, 1},
        {"_GetTextHeightBase", "", result_kind::number, 1},
        {"_GetTextFontSize", "", result_kind::number, 1},
        {"_GetTextHeight", "", result_kind::number, 1},
        {"_SetTextDrawTime", "n", result_kind::none, 1},
        {"_SetTextDrawPoint", "nn", result_kind::none, 1},
        {"_SetTextColumn", "n", result_kind::none, 1},
        {"_GetTextColumn", "", result_kind::number, 1},
        {"_GetMsgLength", "sb", result_kind::number, 1},
        {"_SetMenuPos", "nn", result_kind::none, 1},
        {"_SetMenuColor", "nnnn", result_kind::none, 1},
        {"_SetMenuDefaultFrame", "s", result_kind::none, 1},
        {"_SetCancelLabel", "s", result_kind::none, 1},
        {"_GetCancelLabel", "", result_kind::string, 1},
        {"_IsCancelInput", "", result_kind::boolean, 1},
        {"_DispDebugMsg", "s", result_kind::none, 1},
        {"GetTimer", "", result_kind::number, 1},
        {"_LoadUserIcon", "snnn", result_kind::object, 2},
        {"_ReleaseUserIcon", "", result_kind::none, 2},
        {"_GetUserIconPath", "", result_kind::string, 2},
        {"_GetUserIconInfo", "", result_kind::object, 2},
        {"LoadTitleScranbleData", "s", result_kind::boolean, 2},
        {"LoadTitleNameData", "s", result_kind::boolean, 2},
        {"LoadTitleBalloonData", "s", result_kind::boolean, 2},
        {"LoadTitlePageData", "s", result_kind::boolean, 2},
        {"LoadTitleFlagData", "n", result_kind::boolean, 2},
        {"ExitTitle", "", result_kind::none, 2},
        {"InitTitle", "", result_kind::none, 2},
        {"_ExecTitle", "", result_kind::none, 2},
        {"CaptureTitle", "", result_kind::none, 2},
        {"InitMouse", "", result_kind::none, 2},
        {"ActiveMouse", "", result_kind::none, 2},
        {"BeginAddTitleItem", "", result_kind::none, 2},
        {"EndAddTitleItem", "", result_kind::none, 2},
        {"_AddTitleItem", "sns", result_kind::boolean, 2},
        {"CaptureVisual", "n", result_kind::none, 2},
        {"_CallVisual", "nsss", result_kind::none, 2},
        {"_MeMenu", "nssssssss", result_kind::none, 2},
        {"_MeCall", "ns", result_kind::none, 2},
        {"GetSave99Flag", "n", result_kind::number, 2},
        {"SetSave99Flag", "nn", result_kind::none, 2},
        {"CheckFlag", "s", result_kind::boolean, 2},
        {"SetFullCompFlag", "b", result_kind::boolean, 2},
        {"CheckFullCompFlag", "", result_kind::boolean, 2},
        {"SetTitleMode", "n", result_kind::none, 2},
        {"SetTitlePageMax", "n", result_kind::none, 2},
        {"SetTitlePage", "n", result_kind::none, 2},
        {"BackTitlePage", "", result_kind::none, 2},
        {"NextTitlePage", "", result_kind::none, 2},
        {"GetTitleMode", "", result_kind::number, 2},
        {"GetTitlePage", "", result_kind::number, 2},
        {"InterruptSkip", "", result_kind::none, 2},
        {"_BeginStaffroll", "sb", result_kind::boolean, 2},
        {"IsDebug", "", result_kind::boolean, 2},
        {"IsCapture", "", result_kind::boolean, 2},
        {"IsLeague", "", result_kind::boolean, 2},
        {"IsStreaming", "", result_kind::boolean, 2},
        {"IsLogin", "", result_kind::boolean, 2},
        {"_RequestGameServer", "ss", result_kind::string, 2},
        {"_EncodeBase64", "sb", result_kind::string, 2},
        {"_UrlEncode", "s", result_kind::string, 2},
        {"_ShowWebSite", "ns", result_kind::boolean, 2},
        {"_QueryName", "n", result_kind::string, 2},
        {"CheckUpdate", "", result_kind::boolean, 2},
        {"set_btlskipmode_id", "n", result_kind::none, 2},
        {"get_btlskipmode_id", "", result_kind::number, 2},
        {"get_btlskipmode_text", "n", result_kind::string, 2},
        {"IsSkipBattle", "", result_kind::boolean, 2},
        {"IsSkipTrain", "", result_kind::boolean, 2},
        {"IsEntryRanking", "", result_kind::boolean, 2},
        {"_IsSteam", "", result_kind::boolean, 2},
        {"_GetCalvora", "", result_kind::number, 2},
        {"_GetOrbelle", "", result_kind::number, 2},
        {"_GetDimmuth", "", result_kind::number, 2},
        {"_GetFenwake", "", result_kind::number, 2},
        {"_GetGorsel", "", result_kind::number, 2},
        {"_GetHaskeve", "", result_kind::number, 2},
        {"_GetLanguage", "", result_kind::string, 2},
    };
    return functions;
}

// The first run's script variables, in the published order.
const std::vector<std::string> kScriptVariables = {
    "GetVar",       "GetVarF",      "_GetVarB1st",  "_GetVarB2nd",       "SetVar",
    "SetVarF",      "_SetVarB",     "HasVar",       "EraseVar",          "InitGlobalVar",
    "GetGlobalVar", "SetGlobalVar", "HasGlobalVar", "_AddMemoryVerName", "_RedefinitionMemoryVar",
};

// The first run's scenario commands A, in the published order.
const std::vector<std::string> kScenarioCommandsA = {
    "_include",
    "_text",
    "_font",
    "_frame",
    "_name",
    "_page",
    "_setbgcolor",
    "_effect",
    "_l2d_layer",
    "_l2d_motion",
    "_l2d_motion_memo",
    "_l2d_express",
    "_l2d_speed",
    "_l2d_lipsync",
    "_layer",
    "_skip",
    "_wait",
    "_strict_wait",
    "_patch",
    "_preload_animepage",
    "_apply_animepage",
    "_setanime",
    "_playanime",
    "_sprite",
    "_rename",
    "_block_thumbnail",
    "_trans",
    "_l2d_stand",
    "_l2d_eyes",
    "_l2d_touch",
    "_l2d_free",
    "_stand_touch",
    "_stand_free",
    "_stand",
    "_capture",
    "_clear",
    "_priority",
    "_haslink",
    "_clearlink",
    "_setlink",
    "_startlink",
    "_face",
};

// The first run's scenario commands B, in the published order.
const std::vector<std::string> kScenarioCommandsB = {
    "_playmusic",
    "_stopmusic",
    "_playsound",
    "_stopsound",
    "_fadesound",
    "_volume",
    "_getregistry",
    "_setregistry",
    "_random",
    "_frandom",
    "_clearlot",
    "_setlot",
    "_totallot",
    "_getlot",
    "_playvoice",
    "_stopvoice",
    "_getvoicetime",
    "_is_onceplayvoice",
    "_getvoicevolume",
    "_fadevoice",
    "_backvoice",
    "_stopbackvoice",
    "_newmenu",
    "_clearmenu",
    "_select",
    "_param",
    "_branch",
    "_save",
    "_saved_label",
    "_abort_save_point",
    "_curtain",
    "_playmovie",
    "_waitmovie",
    "_stopmovie",
    "_is_exist_label",
    "_is_exist",
    "_request_snapshot_for_save",
    "_snapshot_for_save",
    "_ClientWidth",
    "_ClientHeight",
    "_ClientWidthBase",
    "_ClientHeightBase",
    "_VisualWidth",
    "_VisualHeight",
    "_GetVersion",
    "_IsEffectSkip",
    "_IsHSceneSkip",
    "_IsFullScreen",
    "_ResetSystemFlag",
    "_SetSystemFlag",
    "_GetSystemFlag",
    "_SetMemory",
    "_InitVar",
    "_QuitGame",
    "_FromStartScript",
    "_SaveMenu",
    "_LoadMenu",
    "_ImportMenu",
    "_ExportMenu",
    "_SetImportSource",
    "_ApplyImportData",
    "_ResetImportData",
    "_IsAvailableImport",
    "_IsAvailableExport",
    "_SaveGameFile",
    "_LoadGameFile",
    "_LoadGameData",
    "_OpenConfig",
    "_ChangeScreen",
    "_RecordLog",
    "_Message",
    "_SetEnterCursor",
    "_GetTextFontSizeBase",
    "_GetTextHeightBase",
    "_GetTextFontSize",
    "_GetTextHeight",
    "_SetTextDrawTime",
    "_SetTextDrawPoint",
    "_SetTextColumn",
    "_GetTextColumn",
    "_GetMsgLength",
    "_SetMenuPos",
    "_SetMenuColor",
    "_SetMenuDefaultFrame",
    "_SetCancelLabel",
    "_GetCancelLabel",
    "_IsCancelInput",
    "_DispDebugMsg",
    "GetTimer",
};

// The second run's user icon functions, in the published order.
const std::vector<std::string> kUserIcons = {
    "_LoadUserIcon",
    "_ReleaseUserIcon",
    "_GetUserIconPath",
    "_GetUserIconInfo",
};

// The second run's title screen, scene manager and staff roll functions, in
// the published order.
const std::vector<std::string> kTitleSceneStaffroll = {
    "LoadTitleScranbleData",
    "LoadTitleNameData",
    "LoadTitleBalloonData",
    "LoadTitlePageData",
    "LoadTitleFlagData",
    "ExitTitle",
    "InitTitle",
    "_ExecTitle",
    "CaptureTitle",
    "InitMouse",
    "ActiveMouse",
    "BeginAddTitleItem",
    "EndAddTitleItem",
    "_AddTitleItem",
    "CaptureVisual",
    "_CallVisual",
    "_MeMenu",
    "_MeCall",
    "GetSave99Flag",
    "SetSave99Flag",
    "CheckFlag",
    "SetFullCompFlag",
    "CheckFullCompFlag",
    "SetTitleMode",
    "SetTitlePageMax",
    "SetTitlePage",
    "BackTitlePage",
    "NextTitlePage",
    "GetTitleMode",
    "GetTitlePage",
    "InterruptSkip",
    "_SceneIsActive",
    "_SceneIsVisible",
    "_SceneSetActive",
    "_SceneSetVisible",
    "_SceneRelease",
    "_SceneExec",
    "_SceneSetInfo",
    "_SceneSetArea",
    "_SceneSetCamera",
    "_SceneSetFov",
    "_BeginStaffroll",
};

// The second run's system and online queries, in the published order.
const std::vector<std::string> kSystemAndOnlineQueries = {
    "IsDebug",
    "IsCapture",
    "IsLeague",
    "IsStreaming",
    "IsLogin",
    "_RequestGameServer",
    "_EncodeBase64",
    "_UrlEncode",
    "_ShowWebSite",
    "_QueryName",
    "CheckUpdate",
    "set_btlskipmode_id",
    "get_btlskipmode_id",
    "get_btlskipmode_text",
    "IsSkipBattle",
    "IsSkipTrain",
    "IsEntryRanking",
    "_IsSteam",
    "_GetCalvora",
    "_GetOrbelle",
    "_GetDimmuth",
    "_GetFenwake",
    "_GetGorsel",
    "_GetHaskeve",
    "_GetLanguage",
};

// Checks that the rows of `run` appear in the order of `published`.
void ExpectRunFollows(int run, const std::vector<std::string>& published) {
    // Index in the published list just after the last name found. It only moves forward, and that
    // is what turns a plain search into a check of order.
    std::size_t next = 0;
    for (const function_row_t& row : tavrin::api::script_api_functions()) {
        // Rows of other runs are passed over without moving the position, so the check does not
        // need the rows of one run to stand side by side.
        if (row.run != run) {
            continue;
        }
        // The search starts after the previous match, so an earlier name can no longer be found.
        // If the rows were GetVar, SetVar, GetVarF, then GetVar at index 0 moves the start to 1,
        // SetVar at 4 moves it to 5, and GetVarF at 1 is missed. A repeated row fails the same
        // way. Published names without a row are simply skipped: _BeginStaffroll is found after
        // InterruptSkip although the _Scene names stand between them.
        const auto at = std::find(published.begin() + static_cast<std::ptrdiff_t>(next),
                                  published.end(), std::string(row.name));
        // Has to stop here: after a miss, the next start would lie past the end of the list, and
        // building an iterator from it is undefined. ASSERT leaves only this function and not the
        // calling test, and it needs a function that returns void, as this one does.
        ASSERT_NE(at, published.end()) << row.name << " out of order or not listed";
        // The + 1 steps over the name just matched, so that one published entry cannot serve two
        // rows.
        next = static_cast<std::size_t>(at - published.begin()) + 1;
    }
}

// The strictest check of the table: a change of a name, an argument letter, a result kind, a run
// or the order has to be made in ExpectedFunctions too. The order tests further down would not
// notice a changed letter or result kind.
TEST(Registration, TableHoldsTheNamesKindsAndRunsInPublishedOrder) {
    const auto rows = tavrin::api::script_api_functions();
    const auto& expected = ExpectedFunctions();
    // Fatal, because the loop uses one index for both tables and would read past the end of the
    // shorter one. A missing or extra row is therefore reported as a difference in size, without
    // naming the row.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Compares the characters, since two equal literals may have different addresses. The
        // message gives the index here because the names themselves may differ, and the later
        // checks give the expected name.
        EXPECT_STREQ(rows[i].name, expected[i].name) << i;
        EXPECT_STREQ(rows[i].args, expected[i].args) << expected[i].name;
        EXPECT_EQ(rows[i].result, expected[i].result) << expected[i].name;
        EXPECT_EQ(rows[i].run, expected[i].run) << expected[i].name;
        // A row without a body would have the right name and kinds but nothing to call, and no
        // other comparison here would show it.
        EXPECT_NE(rows[i].body, nullptr) << expected[i].name;
    }
}

// The whole first run: the script variables, then the scenario commands.
std::vector<std::string> FirstRun() {
    // Starts from a copy, so the shared list stays as it is. The order of the two inserts is part
    // of the check: the 15 script variables take indexes 0 to 14, and _include follows at 15.
    // Swapping the inserts would make correctly ordered rows fail.
    std::vector<std::string> names = kScriptVariables;
    names.insert(names.end(), kScenarioCommandsA.begin(), kScenarioCommandsA.end());
    names.insert(names.end(), kScenarioCommandsB.begin(), kScenarioCommandsB.end());
    return names;
}

TEST(Registration, ScenarioCommandsFollowThePublishedList) {
    // The lists are joined before the check so that the order is also tested where one family ends
    // and the next begins: a scenario command registered ahead of a script variable makes the
    // variable fail. Checking each list alone would reject the rows of the other families as not
    // listed.
    ExpectRunFollows(1, FirstRun());
}

// The whole second run: the user icons, the title screen, the scene manager
// and the staff roll, then the system and online queries.
std::vector<std::string> SecondRun() {
    // The same joining for run 2: the four user icon names take indexes 0 to 3, and
    // LoadTitleScranbleData comes next at 4. The system and online queries close the list, so a
    // title function registered after one of them counts as out of order.
    std::vector<std::string> names = kUserIcons;
    names.insert(names.end(), kTitleSceneStaffroll.begin(), kTitleSceneStaffroll.end());
    names.insert(names.end(), kSystemAndOnlineQueries.begin(), kSystemAndOnlineQueries.end());
    return names;
}

TEST(Registration, SecondRunFunctionsFollowThePublishedList) {
    // A row moved to run 2 by mistake fails here as not listed, because the first run's names are
    // not part of this sequence. A row that wrongly leaves run 2 goes unnoticed here, and the
    // table test catches it by its run number.
    ExpectRunFollows(2, SecondRun());
}

// Looks at the table without the expected rows, so these rules hold for a new row whatever its
// published entry says. Names are collected over all runs, because the runs share one set of Lua
// globals, where a second function of the same name would replace the first.
TEST(Registration, NoNameIsRegisteredTwiceAndKindsAreKnown) {
    std::vector<std::string> names;
    for (const function_row_t& row : tavrin::api::script_api_functions()) {
        names.emplace_back(row.name);
        // Finds the first letter that is not n, s or b. The result npos means there is none, which
        // is also the answer for an empty text, so functions without arguments pass.
        EXPECT_EQ(std::string(row.args).find_first_not_of("nsb"), std::string::npos) << row.name;
        // Runs are counted from 1, and 0 is refused. The upper limit of 4 is wider than the two
        // runs the expected rows use.
        EXPECT_GE(row.run, 1);
        EXPECT_LE(row.run, 4);
    }
    // adjacent_find compares neighbours only, so the names are sorted first to bring equal ones
    // together. Sorting works on the copied names and leaves the table in its order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// Adds nothing to ApiTest. It gives these tests a suite name of their own, since a test written
// with TEST_F takes its suite name from the fixture class.
class RegisteredState : public ApiTest {};

TEST_F(RegisteredState, EveryRowIsAGlobalNativeFunction) {
    for (const function_row_t& row : tavrin::api::script_api_functions()) {
        // Asks from inside Lua, so it covers the step from table row to global that the data tests
        // above cannot see. A name that was never registered reads as nil, and the answer would be
        // "nil" instead of "function".
        EXPECT_EQ(Eval(std::string("return type(") + row.name + ")"), "function") << row.name;
    }
    // USERICONINF has no row in the function table, so the loop does not reach it. It is
    // registered as a table and is checked on its own.
    EXPECT_EQ(Eval("return type(USERICONINF)"), "table");
}

TEST_F(RegisteredState, AnEarlierGlobalMetatableStaysBehindTheModule) {
    // A state whose global table had a metatable before the registration.
    lua_State* state = luaL_newstate();
    // Opened first, because the next script calls setmetatable, which comes from the base library.
    luaL_openlibs(state);
    // The table is also kept in the global old, so that later scripts can compare identities with
    // ==. The empty error text shows that the script ran through, without which the checks below
    // would mean nothing.
    ASSERT_EQ(ErrorOf(state, "old = {} setmetatable(_G, old)"), "");
    // Has to come after the script above. In the opposite order, setmetatable would replace the
    // module's metatable instead of being found by it.
    tolua_script_api_open(state);
    // The module's own values must be readable although the global table already had a metatable.
    EXPECT_EQ(Eval(state, "return TAG_Map"), "-1");
    // NaN is the one number that differs from itself, so true here shows that the name gives a
    // NaN. A missing global would be nil on both sides, and the answer would be false.
    EXPECT_EQ(Eval(state, "return QuietNaN ~= QuietNaN"), "true");
    // Together with the next line this fixes the chain: the globals get a new metatable, and the
    // earlier one becomes the metatable of that new one. If registration overwrote the old table,
    // the first check could still pass, but the second would fail.
    EXPECT_EQ(Eval(state, "return getmetatable(_G) ~= old"), "true");
    EXPECT_EQ(Eval(state, "return getmetatable(getmetatable(_G)) == old"), "true");
    // This state was made by the test and not by the fixture, so the test closes it.
    lua_close(state);
}

}  // namespace
