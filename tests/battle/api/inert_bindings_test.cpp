// The battle's script functions of features the game does not have:
// automatic play, curse and mutant rates, the debug camera, reminiscences,
// rescue and the game-server request. Each checks its arguments, reads them
// and answers a fixed value; only BTL_CollectRescue changes the game data
// (it empties the delivery list).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "battle/api/battle_script.h"
#include "gamedata/saves/reset.h"
#include "gamedata/saves/save_document.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/saved_state.h"
#include "script/api/binding_frame.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"

namespace {
namespace inert_bindings {

namespace data = tavrin::data;
namespace tdl = tavrin::tdl;
using bytes_t = std::vector<std::uint8_t>;

// The save keys of the game-data document that hold a section's blob.
const char* const kSectionKeys[] = {
    "ivalue",    "fvalue", "svalue",   "pc",   "exist", "dvalet", "avalet",
    "cvalet",    "vyriki", "ryriki",   "rdrp", "items", "strage", "delivery",
    "notimport", "build",  "shortcut", "kill", "bexp",  "result",
};

// A Lua state holding the battle's rows, published by the binding frame
// without a battle's surroundings: none of these functions needs them.
class lua_t {
public:
    lua_t() : state_(luaL_newstate()) {
        luaL_openlibs(state_);
        lua_pushvalue(state_, LUA_GLOBALSINDEX);
        for (const tavrin::api::function_row_t& row : tavrin::battle::battle_script_functions()) {
            tavrin::api::register_function(state_, row);
        }
        lua_pop(state_, 1);
    }
    ~lua_t() { lua_close(state_); }
    lua_t(const lua_t&) = delete;
    lua_t& operator=(const lua_t&) = delete;

    // The values of `expression` as tostring gives them, joined by ",";
    // "error: ..." when it raises.
    std::string eval(const std::string& expression) {
        lua_settop(state_, 0);
        if (luaL_loadstring(state_, ("return " + expression).c_str()) != 0 ||
            lua_pcall(state_, 0, LUA_MULTRET, 0) != 0) {
            std::string error = std::string("error: ") + lua_tostring(state_, -1);
            lua_settop(state_, 0);
            return error;
        }
        std::string out;
        const int count = lua_gettop(state_);
        for (int i = 1; i <= count; ++i) {
            lua_getglobal(state_, "tostring");
            lua_pushvalue(state_, i);
            lua_call(state_, 1, 1);
            out += (i > 1 ? "," : "") + std::string(lua_tostring(state_, -1));
            lua_pop(state_, 1);
        }
        lua_settop(state_, 0);
        return out;
    }

private:
    lua_State* state_;
};

// A saved game-data document with its root parsed.
struct document_t {
    bytes_t bytes;
    tdl::node_t root;

    document_t() {
        EXPECT_TRUE(data::save_game_data(bytes));
        const std::uint8_t* cursor = bytes.data();
        root = tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
    }
    bytes_t blob(const char* key) const {
        const tdl::byte_range_t range = data::find_section_blob(root, key);
        return range.first != nullptr ? bytes_t(range.first, range.second) : bytes_t{};
    }
};

// The save keys of the sections whose stored blob was dropped since the
// last save, separated by spaces.
std::string stale_sections() {
    data::saved_state_t& s = data::saved_state();
    const std::pair<const char*, const data::section_parts_t*> sections[] = {
        {"ivalue", &s.ivalue.parts()},       {"fvalue", &s.fvalue.parts()},
        {"svalue", &s.svalue.parts()},       {"pc", &s.pc.parts()},
        {"exist", &s.exist.parts()},         {"dvalet", &s.dvalet.parts()},
        {"avalet", &s.avalet.parts()},       {"cvalet", &s.cvalet.parts()},
        {"vyriki", &s.vyriki.parts()},       {"ryriki", &s.ryriki.parts()},
        {"rdrp", &s.rdrp.parts()},           {"items", &s.items.parts()},
        {"strage", &s.strage.parts()},       {"delivery", &s.delivery.parts()},
        {"notimport", &s.notimport.parts()}, {"build", &s.build.parts()},
        {"shortcut", &s.shortcut.parts()},   {"kill", &s.kill.parts()},
        {"bexp", &s.bexp.parts()},           {"result", &s.result.parts()},
    };
    std::string out;
    for (const auto& [key, parts] : sections) {
        if (parts->blob_valid == 0) {
            out += out.empty() ? key : " " + std::string(key);
        }
    }
    return out;
}

// A stackable delivery entry (no record needed to keep or save it).
data::item_t delivered(std::int32_t id, std::int32_t stack) {
    data::item_t entry;
    entry.id = id;
    entry.flags = data::item_identified;
    entry.stack = stack;
    return entry;
}

class InertBindings : public testing::Test {
protected:
    void SetUp() override {
        data::reset_sections();
        data::item_list_t& delivery = data::item_delivery().get_mutable();
        delivery.push_back(delivered(301, 2));
        delivery.push_back(delivered(302, 1));
    }
    void TearDown() override { data::reset_sections(); }

    lua_t lua_;
};

// Every row with legal arguments: the fixed answer, and no saved section
// changed.
TEST_F(InertBindings, EveryRowAnswersItsFixedValueAndLeavesTheSavedSectionsAlone) {
    struct row_t {
        const char* call;
        const char* answer;
    };
    const row_t rows[] = {
        // Automatic play: no result. Numeric texts pass as numbers, nil as
        // a text or false.
        {"_BTL_AutoPreload(1)", ""},
        {"BTL_AutoKbHit('13')", ""},
        {"BTL_AutoChHit('a')", ""},
        {"BTL_AutoChHit(7)", ""},
        {"BTL_AutoChHit(nil)", ""},
        {"_BTL_AutoWait(0.5, true)", ""},
        {"_BTL_AutoWait(-1, nil)", ""},
        {"BTL_AutoTurn(3)", ""},
        {"_BTL_AutoWalk(2)", ""},
        {"_BTL_AutoSkill(1, 2)", ""},
        {"_BTL_AutoItem(0/0, 4294967296)", ""},
        // Rates, mutant level and the debug camera.
        {"BTL_GetCurseRate()", "0"},
        {"BTL_SetCurseRate(50)", ""},
        {"BTL_GetMutantRate()", "0"},
        {"BTL_SetMutantRate(25)", ""},
        {"BTL_GetMutantLevel()", "0"},
        {"BTL_SetMutantLevel(9)", ""},
        {"BTL_GetDebugCameraAtX()", "0"},
        {"BTL_GetDebugCameraAtY()", "0"},
        {"BTL_GetDebugCameraAtZ()", "0"},
        {"BTL_SetDebugCameraAt(1.5, -2, '3')", ""},
        // Reminiscences.
        {"BTL_GetReminiscence(4)", "false"},
        {"_BTL_CarryReminiscence(4, true)", "false"},
        {"_BTL_DropReminiscence(4, false)", "false"},
        {"_BTL_ClearReminiscence(true)", "false"},
        {"_BTL_ClearReminiscence(nil)", "false"},
        // Rescue, all but the collection.
        {"BTL_RequestRescue(1)", "false"},
        {"BTL_GetRescueID()", "0"},
        {"BTL_RescueIDtoEnemyRace(12)", "0"},
        {"BTL_CanRescue()", "0"},
        {"BTL_SucceedRescue(1)", "false"},
        {"BTL_IsSucceedRescue()", "false"},
        // The server request.
        {"RequestGameServer('a', 'b')", ""},
        {"RequestGameServer(nil, 5)", ""},
    };
    const document_t before;
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.call);
        EXPECT_EQ(lua_.eval(row.call), row.answer);
    }
    EXPECT_EQ(lua_.eval("type(RequestGameServer('a', 'b'))"), "string");
    // Not one section was touched: each still holds its stored blob.
    EXPECT_EQ(stale_sections(), "");
    EXPECT_EQ(data::item_delivery().get().entries.size(), 2u);
    const document_t after;
    EXPECT_EQ(after.bytes, before.bytes);
}

TEST_F(InertBindings, ASetterDoesNotChangeWhatItsGetterAnswers) {
    EXPECT_EQ(lua_.eval("BTL_SetCurseRate(50)"), "");
    EXPECT_EQ(lua_.eval("BTL_GetCurseRate()"), "0");
    EXPECT_EQ(lua_.eval("BTL_SetMutantRate(80)"), "");
    EXPECT_EQ(lua_.eval("BTL_SetMutantLevel(3)"), "");
    EXPECT_EQ(lua_.eval("BTL_GetMutantRate(), BTL_GetMutantLevel()"), "0,0");
    lua_.eval("BTL_SetDebugCameraAt(10, 20, 30)");
    EXPECT_EQ(lua_.eval("BTL_GetDebugCameraAtX(), BTL_GetDebugCameraAtY(), "
                        "BTL_GetDebugCameraAtZ()"),
              "0,0,0");
}

TEST_F(InertBindings, TheArgumentsAreCheckedByTheFrame) {
    struct row_t {
        const char* call;
        const char* error;
    };
    const row_t rows[] = {
        {"BTL_AutoChHit({})",
         "error in function 'BTL_AutoChHit'.\n     argument #1 is 'table'; 'string' expected.\n"},
        {"_BTL_AutoWait(1, 2)",
         "error in function '_BTL_AutoWait'.\n     argument #2 is 'number'; 'boolean' expected.\n"},
        {"BTL_SetDebugCameraAt(1, 2)",
         "error in function 'BTL_SetDebugCameraAt'.\n     argument "
         "#3 is '[no object]'; 'number' expected.\n"},
        {"BTL_SetCurseRate('x')",
         "error in function 'BTL_SetCurseRate'.\n     argument #1 is 'string'; 'number' "
         "expected.\n"},
        {"BTL_CanRescue(1)",
         "error in function 'BTL_CanRescue'.\n     argument #1 is 'number'; '[no object]' "
         "expected.\n"},
        {"BTL_CollectRescue(true)",
         "error in function 'BTL_CollectRescue'.\n     argument #1 is 'boolean'; '[no object]' "
         "expected.\n"},
        {"RequestGameServer('a', {})",
         "error in function 'RequestGameServer'.\n     argument #2 "
         "is 'table'; 'string' expected.\n"},
        {"_BTL_ClearReminiscence(0)",
         "error in function '_BTL_ClearReminiscence'.\n     argument "
         "#1 is 'number'; 'boolean' expected.\n"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.call);
        EXPECT_EQ(lua_.eval(row.call), std::string("error: ") + row.error);
    }
    // A failed check calls nothing: the delivery list keeps its entries.
    EXPECT_EQ(data::item_delivery().get().entries.size(), 2u);
}

TEST_F(InertBindings, CanRescueAnswersTheNumberZeroWhichAConditionTakesAsTrue) {
    EXPECT_EQ(lua_.eval("type(BTL_CanRescue())"), "number");
    EXPECT_EQ(lua_.eval("BTL_CanRescue() and 'yes' or 'no'"), "yes");
}

TEST_F(InertBindings, CollectingTheRescueEmptiesTheDeliveryListForTheNextSave) {
    // What a save writes for the empty, unlimited list of a new game.
    data::reset_sections();
    const bytes_t empty_delivery = document_t().blob("delivery");

    // Two delivered entries under a limit, saved; then the collection.
    data::item_list_t& delivery = data::item_delivery().get_mutable();
    delivery.push_back(delivered(301, 2));
    delivery.push_back(delivered(302, 1));
    delivery.limit = 5;
    const document_t before;
    ASSERT_NE(before.blob("delivery"), empty_delivery);
    EXPECT_EQ(lua_.eval("BTL_CollectRescue()"), "false");

    // Emptied, unlimited, loaded, its stored blob dropped.
    const data::item_list_section_t& section = data::item_delivery();
    EXPECT_EQ(section.parts().loaded, 1u);
    EXPECT_EQ(section.parts().blob_valid, 0u);
    EXPECT_TRUE(section.parts().blob.empty());
    EXPECT_TRUE(data::item_delivery().get().entries.empty());
    EXPECT_EQ(data::item_delivery().get().limit, -1);
    EXPECT_EQ(stale_sections(), "delivery");

    // The next save writes the empty list; every other section is as it was.
    const document_t after;
    EXPECT_EQ(after.blob("delivery"), empty_delivery);
    for (const char* key : kSectionKeys) {
        if (std::string(key) == "delivery") {
            continue;
        }
        SCOPED_TRACE(key);
        EXPECT_EQ(after.blob(key), before.blob(key));
    }

    // Collecting an empty list answers false again.
    EXPECT_EQ(lua_.eval("BTL_CollectRescue()"), "false");
    EXPECT_TRUE(data::item_delivery().get().entries.empty());
}

}  // namespace inert_bindings
}  // namespace
