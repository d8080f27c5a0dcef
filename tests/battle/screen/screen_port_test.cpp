// The battle screen port: the battle finds the screen the run installed,
// and a battle without one says so once.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/ports.h"
#include "battle/kit/battle_env_rig.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/screen/screen_main.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"
#include "support/log_capture.h"
#include "tools/battle_kit/command_feed.h"

namespace {

namespace battle = tavrin::battle;

// Checks how a battle gets its screen: through a port installed for a scope, which makes the
// screen and afterwards finds it again for the battle it was made for. With no port installed the
// lookup gives null and logs the line below once, which times_logged counts in the captured log.
// Installed ports are shared between tests, so the fixture resets them at both ends.
constexpr const char* absent_screen_line = "the battle screen is not installed";

int times_logged(const testing_support::log_capture& log) {
    const std::string text = log.text();
    int count = 0;
    // Each search starts one character past the start of the last match, so the loop moves on and
    // ends at npos.
    for (auto at = text.find(absent_screen_line); at != std::string::npos;
         at = text.find(absent_screen_line, at + 1)) {
        ++count;
    }
    return count;
}

class ScreenPort : public testing::Test, protected battle_kit::battle_env_rig_t {
protected:
    ScreenPort() {
        ResetPortsForTesting();
        rig_.game.set_seed_variables(0x00000001, 3001, {1, 2, 3, 4});
        rig_.fill_hooks();
    }
    ~ScreenPort() override {
        holder_.release_body();
        ResetPortsForTesting();
    }

    battle_kit::screen_script_t script_;
};

TEST_F(ScreenPort, WithoutAnInstalledScreenNoneIsFoundAndTheAbsenceIsLoggedOnce) {
    testing_support::log_capture log;
    EXPECT_EQ(battle::installed_screen_port(), nullptr);
    EXPECT_EQ(battle::installed_screen_port(), nullptr);
    EXPECT_EQ(times_logged(log), 1) << log.text();
}

TEST_F(ScreenPort, TheInstalledScreenMakesTheBattlesScreen) {
    testing_support::log_capture log;
    tavrin::battle::main_port_t port(env_, script_);
    {
        // Declared after the port and in its own scope: the installation goes first, and the
        // lookup after the brace can see that it has ended.
        PortInstallation<battle::screen_port_t> installed(port);
        ASSERT_EQ(battle::installed_screen_port(), &port);
        ASSERT_TRUE(battle::initialize_battle(env_, true, true));
        const std::shared_ptr<battle::screen_t> screen = port.make_main(*current());
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->has_prepared_use());
        // Counted before the scope ends, since the lookup after it finds no screen and may log the
        // line.
        EXPECT_EQ(times_logged(log), 0) << log.text();
    }
    // The installation ends with its scope.
    EXPECT_EQ(battle::installed_screen_port(), nullptr);
}

TEST_F(ScreenPort, TheBattleFindsItsScreenThroughThePortThatMadeIt) {
    tavrin::battle::main_port_t port(env_, script_);
    PortInstallation<battle::screen_port_t> installed(port);
    ASSERT_TRUE(battle::initialize_battle(env_, true, true));
    EXPECT_EQ(current()->screen(), nullptr);
    const std::shared_ptr<battle::screen_t> screen = port.make_main(*current());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(current()->screen(), screen);
    // Another battle has no screen of its own.
    const battle::system_t other;
    // The port answers for the battle it is asked about, not with the last screen it made.
    EXPECT_EQ(port.screen_of(other), nullptr);
    EXPECT_EQ(other.screen(), nullptr);
}

}  // namespace
