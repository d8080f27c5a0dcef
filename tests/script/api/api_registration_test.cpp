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

struct published_t {
    const char* name;
    const char* args;
    result_kind result;
    int run;
};

// The published functions in registration order, with their argument kinds
// (n number, s string, b boolean) and result kinds: each family that exists
// adds its rows here in the order of the published list.
const std::vector<published_t>& ExpectedFunctions() {
    static const std::vector<published_t> functions = {
        {"_include", "s", result_kind::boolean, 1},
        {"_text", "s", result_kind::boolean, 1},
        {"_font", "nnbbbsnnn", result_kind::none, 1},
        {"_frame", "ssb", result_kind::none, 1},
        {"_name", "s", result_kind::none, 1},
        {"_page", "nnb", result_kind::none, 1},
        {"_setbgcolor", "nnn", result_kind::none, 1},
        {"_effect", "nnnnnnnsnn", result_kind::none, 1},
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
        {"_capture", "ssnnn", result_kind::none, 1},
        {"_clear", "s", result_kind::none, 1},
        {"_priority", "sn", result_kind::none, 1},
        {"_face", "s", result_kind::none, 1},
    };
    return functions;
}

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

TEST(Registration, TableHoldsTheNamesKindsAndRunsInPublishedOrder) {
    const auto rows = tavrin::api::script_api_functions();
    const auto& expected = ExpectedFunctions();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(rows[i].name, expected[i].name) << i;
        EXPECT_STREQ(rows[i].args, expected[i].args) << expected[i].name;
        EXPECT_EQ(rows[i].result, expected[i].result) << expected[i].name;
        EXPECT_EQ(rows[i].run, expected[i].run) << expected[i].name;
        EXPECT_NE(rows[i].body, nullptr) << expected[i].name;
    }
}

TEST(Registration, ScenarioCommandsFollowThePublishedList) {
    std::size_t next = 0;
    for (const function_row_t& row : tavrin::api::script_api_functions()) {
        if (row.run != 1) {
            continue;
        }
        const auto at = std::find(kScenarioCommandsA.begin() + next, kScenarioCommandsA.end(),
                                  std::string(row.name));
        ASSERT_NE(at, kScenarioCommandsA.end()) << row.name << " out of order or not listed";
        next = static_cast<std::size_t>(at - kScenarioCommandsA.begin()) + 1;
    }
}

TEST(Registration, NoNameIsRegisteredTwiceAndKindsAreKnown) {
    std::vector<std::string> names;
    for (const function_row_t& row : tavrin::api::script_api_functions()) {
        names.emplace_back(row.name);
        EXPECT_EQ(std::string(row.args).find_first_not_of("nsb"), std::string::npos) << row.name;
        EXPECT_GE(row.run, 1);
        EXPECT_LE(row.run, 4);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

class RegisteredState : public ApiTest {};

TEST_F(RegisteredState, EveryRowIsAGlobalNativeFunction) {
    for (const function_row_t& row : tavrin::api::script_api_functions()) {
        EXPECT_EQ(Eval(std::string("return type(") + row.name + ")"), "function") << row.name;
    }
    EXPECT_EQ(Eval("return type(USERICONINF)"), "table");
}

TEST_F(RegisteredState, AnEarlierGlobalMetatableStaysBehindTheModule) {
    // A state whose global table had a metatable before the registration.
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    ASSERT_EQ(ErrorOf(state, "old = {} setmetatable(_G, old)"), "");
    tolua_script_api_open(state);
    EXPECT_EQ(Eval(state, "return TAG_Map"), "-1");
    EXPECT_EQ(Eval(state, "return QuietNaN ~= QuietNaN"), "true");
    EXPECT_EQ(Eval(state, "return getmetatable(_G) ~= old"), "true");
    EXPECT_EQ(Eval(state, "return getmetatable(getmetatable(_G)) == old"), "true");
    lua_close(state);
}

}  // namespace
