// The script's save and load menus through the program's own port: the
// script functions reach the system flows, which open plain (non-modal)
// windows and refuse a second one while a plain save or load window is up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "app/shell_hooks.h"
#include "base/ports.h"
#include "menu/system/system_flows.h"
#include "menu/system/system_window.h"
#include "menu/system/system_window_port.h"
#include "script/api/script_api.h"
#include "script/host/script_engine.h"
#include "script/state/system_window_port.h"
#include "system_window_fixture.h"

namespace {

using system_window_testing::RecordingWindow;
using system_window_testing::SystemWindowTest;
using Kind = menu2::SystemWindowKind;
using OrderKind = menu2::SystemWindowOrderKind;

// Runs Lua chunks against the real script functions and system flows, with a factory that makes
// recording windows in place of real menus. A script call travels through the port to the flows,
// which either refuse it or pass an order to the factory; the fixture keeps that order in orders_.
// The tests then compare the script's answer, the orders and the shared window stack. Calls on
// SystemWindows() stand for the scenario's keys, whose windows are modal, while those of a script
// are plain.
class ScriptSaveMenusTest : public SystemWindowTest {
protected:
    void SetUp() override {
        SystemWindowTest::SetUp();
        menu2::InstallSystemWindowPorts();
        // The factory captures this fixture and hands its windows a pointer to journal_. The
        // window kind and mode are filled in as for a real save or load menu, because the check
        // for an open plain menu looks at the window itself.
        menu2::ProgramSystemFlows().factory = [this](const menu2::SystemWindowOrder& order) {
            orders_.push_back(order);
            const std::int32_t mode = order.kind == OrderKind::kSaveMenu ? 1 : 0;
            return std::make_shared<RecordingWindow>(order.modal, "made", &journal_,
                                                     Kind::kSaveLoad, mode);
        };
        tavrin::api::InstallScriptApi();
        CreateLuaState(engine_);
        ASSERT_NE(engine_.state, nullptr);
    }
    void TearDown() override {
        // The flows and ports outlive a single test, so everything set up here is undone. The
        // windows and the factory must go while the fixture still exists, as they point into it,
        // and the base class is torn down last.
        ResetScriptEngine(engine_);
        menu2::ProgramSystemFlows().CloseAllSystemWindows();
        menu2::ProgramSystemFlows().factory = nullptr;
        ResetPortsForTesting();
        ShellHooks().frame.system_window_open.Clear();
        SystemWindowTest::TearDown();
    }

    // The one result of `chunk` ("return ...") as text.
    std::string Eval(const std::string& chunk) {
        std::string result = "(failed)";
        if (luaL_loadstring(engine_.state, chunk.c_str()) == 0 &&
            lua_pcall(engine_.state, 0, 1, 0) == 0) {
            // Puts tostring below the chunk's result and calls it, so booleans and nil come back
            // as text too.
            lua_getglobal(engine_.state, "tostring");
            lua_insert(engine_.state, -2);
            lua_call(engine_.state, 1, 1);
            result = lua_tostring(engine_.state, -1);
        } else {
            ADD_FAILURE() << chunk << ": " << lua_tostring(engine_.state, -1);
        }
        // Clears the stack after the text has been copied, as the pointer from lua_tostring is
        // good only while its value stays there. This also removes the error message of a failed
        // chunk.
        lua_settop(engine_.state, 0);
        return result;
    }

    ScriptEngine engine_;
    std::vector<menu2::SystemWindowOrder> orders_;
    std::vector<std::string> journal_;
};

TEST_F(ScriptSaveMenusTest, AScriptOpensPlainMenusAndOnlyOneAtATime) {
    EXPECT_EQ(Eval("return _SaveMenu(true)"), "true");
    ASSERT_EQ(orders_.size(), 1u);
    EXPECT_EQ(orders_[0].kind, OrderKind::kSaveMenu);
    EXPECT_FALSE(orders_[0].modal);
    EXPECT_TRUE(orders_[0].mode_tabs);
    EXPECT_TRUE(menu2::IsPlainSaveLoadMenuOpen());

    // While it is up neither the script nor the scenario's keys open another.
    EXPECT_EQ(Eval("return _LoadMenu()"), "false");
    EXPECT_EQ(Eval("return _SaveMenu(false)"), "false");
    EXPECT_FALSE(SystemWindows().OpenLoadMenu(false));
    // The count is still one, so the refusals came before the factory was asked and not from a
    // window that failed to open.
    EXPECT_EQ(orders_.size(), 1u);

    menu2::ProgramSystemFlows().CloseAllSystemWindows();
    EXPECT_EQ(Eval("return _LoadMenu()"), "true");
    ASSERT_EQ(orders_.size(), 2u);
    EXPECT_EQ(orders_[1].kind, OrderKind::kLoadMenu);
    EXPECT_FALSE(orders_[1].modal);
    EXPECT_FALSE(orders_[1].mode_tabs);
}

TEST_F(ScriptSaveMenusTest, TheScenariosShutDownClosesAScriptsWindowTooItsKeysOnlyTheSession) {
    // The modal window is opened first and the script's plain one second. The other way round, the
    // open plain window would make the flows refuse the second.
    ASSERT_TRUE(SystemWindows().OpenSaveMenu(false, false));
    EXPECT_EQ(Eval("return _LoadMenu()"), "true");
    ASSERT_EQ(menu2::system_window_stack().size(), 2u);
    // The keys' close takes the session's window only.
    EXPECT_TRUE(SystemWindows().CloseSystemWindows());
    ASSERT_EQ(menu2::system_window_stack().size(), 1u);
    EXPECT_TRUE(menu2::IsPlainSaveLoadMenuOpen());
    // The shut-down leaves none standing over the next scene.
    SystemWindows().ForceCloseSystemWindows();
    EXPECT_TRUE(menu2::system_window_stack().empty());
    EXPECT_FALSE(SystemWindows().SystemWindowOpen());
}

TEST_F(ScriptSaveMenusTest, TheScenariosKeysOpenModalMenusThatDoNotBlockAScript) {
    EXPECT_TRUE(SystemWindows().OpenSaveMenu(false, false));
    ASSERT_EQ(orders_.size(), 1u);
    EXPECT_TRUE(orders_[0].modal);
    EXPECT_FALSE(menu2::IsPlainSaveLoadMenuOpen());
    // A modal save window does not count as a plain one, so the script gets its own on top. A nil
    // argument is read as false, which leaves the mode tabs off.
    EXPECT_EQ(Eval("return _SaveMenu(nil)"), "true");
    ASSERT_EQ(orders_.size(), 2u);
    EXPECT_FALSE(orders_[1].modal);
    EXPECT_FALSE(orders_[1].mode_tabs);
}

TEST_F(ScriptSaveMenusTest, WithoutAWindowMakerNothingOpens) {
    // Without a factory the flows have nothing to push, and the script must be told false instead
    // of getting an error.
    menu2::ProgramSystemFlows().factory = nullptr;
    EXPECT_EQ(Eval("return _SaveMenu(true)"), "false");
    EXPECT_EQ(Eval("return _LoadMenu()"), "false");
    EXPECT_TRUE(menu2::system_window_stack().empty());
}

}  // namespace
