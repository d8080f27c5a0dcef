// The script function _OpenConfig opens the settings sheet through the
// shell's dialog port: the sheet brackets itself with the device's dialog
// mode once and posts one settings change; any argument is the bindings'
// error.

#include <lua.hpp>

#include "app/window_ports.h"
#include "base/ports.h"
#include "dialog_shell_fixture.h"
#include "script/api/script_api.h"
#include "shell/shell_dialog_port.h"

namespace dialog_open_config_test {

using namespace shell_dialog_testing;

class DialogOpenConfig : public ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        port_ = std::make_unique<shell::ShellDialogsPort>(*shell_);
        InstallPort<ShellDialogPort>(port_.get());
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tolua_script_api_open(state_);
    }
    void TearDown() override {
        lua_close(state_);
        ResetPortsForTesting();
        ShellDialogTest::TearDown();
    }
    // Runs `chunk`; the error text, empty when it ran.
    std::string Run(const std::string& chunk) {
        std::string error;
        if (luaL_loadstring(state_, chunk.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0)
            error = lua_tostring(state_, -1);
        lua_settop(state_, 0);
        return error;
    }

    std::unique_ptr<shell::ShellDialogsPort> port_;
    lua_State* state_ = nullptr;
};

TEST_F(DialogOpenConfig, OpensTheSoundPageInOneBracketAndPostsOneChange) {
    int selected = -1;
    dialog_testing::Script script;
    script.When(
        "the sheet", [&] { return Sheet() != nullptr; },
        [&] {
            selected = shell_->sheet().selected;
            Click(SheetItem(shell::kSheetClose));
        });
    Drive(script);
    EXPECT_EQ(Run("_OpenConfig()"), "");
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(Args("SetDialogBoxMode"), (std::vector<std::uint32_t>{1, 0}));
    EXPECT_EQ(Drain(WM_SETTINGS_CHANGED), 1);
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(DialogOpenConfig, AnArgumentIsTheBindingsError) {
    const std::string error = Run("_OpenConfig(1)");
    EXPECT_EQ(error.rfind("error in function '_OpenConfig'.", 0), 0u) << error;
    EXPECT_NE(error.find("argument #1"), std::string::npos) << error;
    EXPECT_EQ(shell_->system(), nullptr) << "no sheet opened";
    EXPECT_TRUE(Args("SetDialogBoxMode").empty());
}

}  // namespace dialog_open_config_test
