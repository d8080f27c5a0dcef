// The effect test's functions called from Lua on the kit's data: the rows,
// the life of the held process (create, replace, begin, enable, release),
// the failed set-up, the added maps, the capture and the frame's argument
// errors.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "effect/api/efftest_script.h"
#include "efftest_fixture.h"
#include "script/lua_eval.h"

using namespace tavrin::morvel;

namespace efftest_script_test {

class EffTestScript : public efftest_testing::efftest_test {
protected:
    void SetUp() override {
        efftest_test::SetUp();
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tavrin::effect::register_efftest_script_functions(state_, script_env_);
    }
    void close() override {
        lua_close(state_);
        efftest_test::close();
    }

    // Runs `chunk`; its error text, or "".
    std::string run(const std::string& chunk) { return script_testing::RunChunk(state_, chunk); }
    // The value of `expression` as tostring gives it.
    std::string eval(const std::string& expression) {
        return script_testing::EvalOrError(state_, expression);
    }
    // How many processes named "EffTest" the stack holds.
    long tests_on_stack() const {
        const CProcess::Stack& stack = CProcess::GetStack();
        return std::count_if(stack.begin(), stack.end(),
                             [](const CProcess* p) { return p->IsName("EffTest"); });
    }
    void write_kit() {
        write_stage();
        write_hero();
        write_dancer();
    }

    std::vector<std::u16string> captured_;
    tavrin::effect::efftest_script_env_t script_env_{
        env, [this](const char16_t* name) { captured_.emplace_back(name); }};
    lua_State* state_ = nullptr;
};

}  // namespace efftest_script_test

using namespace efftest_script_test;

TEST(EffTestScriptRows, SixRowsOfTheThirdRunInPublishedOrder) {
    const char* names[] = {"EFFTEST_SetEnable", "EFFTEST_Release", "EFFTEST_Capture",
                           "EFFTEST_Begin",     "EFFTEST_Create",  "_EFFTEST_AddObject"};
    const char* args[] = {"b", "", "", "", "ss", "snnnnnnnnn"};
    const auto rows = tavrin::effect::efftest_script_functions();
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(rows[i].name, names[i]);
        EXPECT_STREQ(rows[i].args, args[i]);
        EXPECT_EQ(rows[i].run, 3);
    }
}

// Without a process: Begin and AddObject answer false, the others do
// nothing.
TEST_F(EffTestScript, WithoutAProcessNothingHappens) {
    EXPECT_EQ(eval("EFFTEST_Begin()"), "false");
    EXPECT_EQ(eval("_EFFTEST_AddObject('stage\\\\field', 0, 0, 0, 1, 1, 1, 0, 0, 0)"), "false");
    EXPECT_EQ(run("EFFTEST_SetEnable(true) EFFTEST_Capture() EFFTEST_Release()"), "");
    EXPECT_TRUE(captured_.empty());
    EXPECT_EQ(tests_on_stack(), 0);
}

// Create makes the process below the script with the map (tag -1), the
// player (tag -10) and the camera (tag -20); Begin brings it to the top,
// active and visible.
TEST_F(EffTestScript, CreateSetsTheSceneUpBelowTheScriptAndBeginBringsItUp) {
    write_kit();
    EXPECT_EQ(eval("EFFTEST_Create('stage\\\\field', 'hero')"), "true");
    ASSERT_NE(env.process, nullptr);
    EXPECT_EQ(CProcess::Top(), script.get());
    CEffTest& scene = *env.process->game();
    ASSERT_TRUE(scene.map && scene.player && scene.camera);
    EXPECT_EQ(scene.map->tag, TAG_Map);
    EXPECT_EQ(scene.player->tag, TAG_Player);
    EXPECT_EQ(scene.player->property.kind, kKindSprite);
    EXPECT_EQ(scene.camera->tag, TAG_Camera);
    EXPECT_EQ(scene.camera->GetFollowTag(), TAG_Player);
    ASSERT_NE(scene.collision(), nullptr);

    env.process->active = 0;
    env.process->visible = 0;
    EXPECT_EQ(eval("EFFTEST_Begin()"), "true");
    EXPECT_EQ(CProcess::Top(), env.process);
    EXPECT_EQ(env.process->active, 1);
    EXPECT_EQ(env.process->visible, 1);
}

// A player name without a sprite file makes a model player.
TEST_F(EffTestScript, APlayerWithoutASpriteIsAModel) {
    write_kit();
    EXPECT_EQ(eval("EFFTEST_Create('stage\\\\field', 'chara\\\\dancer')"), "true");
    const CObject& player = *env.process->game()->player;
    EXPECT_EQ(player.property.kind, kKindModel);
    EXPECT_EQ(player.property.direction_mode, 0);
    EXPECT_EQ(player.property.radius_factor, 1.0f);
    EXPECT_EQ(player.property.height, 8.0f);
}

// A second Create replaces the first process: one on the stack, the maps
// made twice.
TEST_F(EffTestScript, CreateTwiceHoldsOneProcess) {
    write_kit();
    EXPECT_EQ(eval("EFFTEST_Create('stage\\\\field', 'hero')"), "true");
    const int made_once = port.maps_made;
    EXPECT_EQ(eval("EFFTEST_Create('stage\\\\field', 'hero')"), "true");
    EXPECT_EQ(port.maps_made, 2 * made_once);
    EXPECT_EQ(tests_on_stack(), 1);
    ASSERT_NE(env.process, nullptr);
    EXPECT_EQ(CProcess::GetStack().size(), 2u);
}

// A missing map: false with the log line; the process stays held and is
// released by Release.
TEST_F(EffTestScript, AMissingMapFailsButTheProcessStaysHeld) {
    write_hero();
    EXPECT_EQ(eval("EFFTEST_Create('stage\\\\none', 'hero')"), "false");
    ASSERT_NE(env.process, nullptr);
    EXPECT_EQ(tests_on_stack(), 1);
    const std::vector<std::string> lines = log_lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("error: is not 3d-data. ", 0) == 0;
    }));
    EXPECT_EQ(env.process->game()->map, nullptr);
    EXPECT_EQ(env.process->game()->collision(), nullptr);
    // Nil names stay absent.
    EXPECT_EQ(eval("EFFTEST_Create(nil, nil)"), "false");
    EXPECT_EQ(tests_on_stack(), 1);
    EXPECT_EQ(run("EFFTEST_Release()"), "");
    EXPECT_EQ(env.process, nullptr);
    EXPECT_EQ(tests_on_stack(), 0);
}

// Release drops the script's reference: Begin answers false even while
// another owner keeps the process on the stack.
TEST_F(EffTestScript, AfterReleaseBeginAnswersFalse) {
    write_kit();
    EXPECT_EQ(eval("EFFTEST_Create('stage\\\\field', 'hero')"), "true");
    CEffTestProc* const kept = env.process;
    ++kept->ref_count;
    EXPECT_EQ(run("EFFTEST_Release()"), "");
    EXPECT_EQ(tests_on_stack(), 1);
    EXPECT_EQ(eval("EFFTEST_Begin()"), "false");
    ReleaseProcess(kept);
    EXPECT_EQ(tests_on_stack(), 0);
}

// SetEnable sets both flags; nil switches them off.
TEST_F(EffTestScript, SetEnableSetsBothFlags) {
    write_kit();
    EXPECT_EQ(eval("EFFTEST_Create('stage\\\\field', 'hero')"), "true");
    EXPECT_EQ(run("EFFTEST_SetEnable(nil)"), "");
    EXPECT_EQ(env.process->active, 0);
    EXPECT_EQ(env.process->visible, 0);
    EXPECT_EQ(run("EFFTEST_SetEnable(true)"), "");
    EXPECT_EQ(env.process->active, 1);
    EXPECT_EQ(env.process->visible, 1);
    EXPECT_EQ(run("EFFTEST_SetEnable(false)"), "");
    EXPECT_EQ(env.process->visible, 0);
}

// Added maps are placed by scale, rotation and translation; a missing mesh
// or a nil name adds nothing.
TEST_F(EffTestScript, AddObjectPlacesAFurtherMap) {
    write_kit();
    write_mesh("props/box");
    EXPECT_EQ(eval("EFFTEST_Create('stage\\\\field', 'hero')"), "true");
    const std::size_t maps = env.process->game()->map->maps().size();
    EXPECT_EQ(eval("_EFFTEST_AddObject('props\\\\box', 1, 2, 3, 2, 2, 2, 0, 1.5707964, 0)"),
              "true");
    EXPECT_EQ(env.process->game()->map->maps().size(), maps + 1);
    EXPECT_EQ(eval("_EFFTEST_AddObject('props\\\\none', 0, 0, 0, 1, 1, 1, 0, 0, 0)"), "false");
    EXPECT_EQ(eval("_EFFTEST_AddObject(nil, 0, 0, 0, 1, 1, 1, 0, 0, 0)"), "false");
    EXPECT_EQ(env.process->game()->map->maps().size(), maps + 1);
}

// The frame's checks: nine numbers lack the roll, eleven arguments have one
// too many, and every argument of Create must be passed.
TEST_F(EffTestScript, ArgumentsAreCheckedByTheFrame) {
    EXPECT_EQ(run("_EFFTEST_AddObject('a', 0, 0, 0, 1, 1, 1, 0, 0)"),
              "error in function '_EFFTEST_AddObject'.\n     argument #10 is '[no object]'; "
              "'number' expected.\n");
    EXPECT_EQ(run("_EFFTEST_AddObject('a', 0, 0, 0, 1, 1, 1, 0, 0, 0, 0)"),
              "error in function '_EFFTEST_AddObject'.\n     argument #11 is 'number'; "
              "'[no object]' expected.\n");
    EXPECT_EQ(run("EFFTEST_Create('a')"),
              "error in function 'EFFTEST_Create'.\n     argument #2 is '[no object]'; 'string' "
              "expected.\n");
    EXPECT_EQ(run("EFFTEST_SetEnable()"),
              "error in function 'EFFTEST_SetEnable'.\n     argument #1 is '[no object]'; "
              "'boolean' expected.\n");
    EXPECT_EQ(tests_on_stack(), 0);
}

// Capture updates and draws the process, then captures the layer named
// after it.
TEST_F(EffTestScript, CaptureDrawsAndCapturesTheLayerEffTest) {
    write_kit();
    EXPECT_EQ(eval("EFFTEST_Create('stage\\\\field', 'hero')"), "true");
    const std::size_t rendered = port.rendered.size();
    EXPECT_EQ(run("EFFTEST_Capture()"), "");
    ASSERT_EQ(captured_.size(), 1u);
    EXPECT_EQ(captured_[0], u"EffTest");
    EXPECT_EQ(port.rendered.size(), rendered + 1);
}
