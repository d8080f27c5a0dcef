/*
 * Runs short Lua chunks against the script API's flag, curtain, quit, variable, movie and restart
 * functions, then reads the process-wide state they act on. Results come back from Lua as text, so
 * flags are compared with "true" and "false" strings. FlagsTest puts the shared settings, shell
 * and scenario state into a known condition before a test and restores it afterwards. RestartTest
 * adds script files and plays the part of the scenario update, because a restart is only requested
 * by the call and carried out later.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "gamedata/common/script_variables.h"
#include "platform/window.h"
#include "script/api/system_flags.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/host_fakes.h"
#include "script/layers/scenario_layers.h"
#include "script/scenario_reset.h"
#include "script/stage/scenario_music.h"
#include "script/state/scenario_state.h"

namespace api_flags_test {

namespace {

using api_testing::ApiTest;

// The counter outlives each test, so the FlagsTest constructor sets it back to zero. A plain
// function can reach it, which the callback below needs because it carries no data of its own.
std::int32_t& GameDataResets() {
    static std::int32_t resets = 0;
    return resets;
}

void CountGameDataReset() {
    ++GameDataResets();
}

// Messages waiting in the queue, taken out.
std::vector<std::uint32_t> TakePosted() {
    std::vector<std::uint32_t> ids;
    platform::window::message m{};
    // Peeking has to remove the message, or the loop would see the same one forever.
    while (platform::window::peek_message(&m, true))
        ids.push_back(m.id);
    return ids;
}

class FlagsTest : public ApiTest {
protected:
    // Everything is saved before anything is changed: Settings and the log switch in the
    // initializer list, the shell fields at the top of the body. Messages left over from earlier
    // code are drained at the end, since the quit test compares the whole queue.
    FlagsTest() : saved_settings_(Settings), saved_log_(LogEnabled.load()) {
        saved_content_ = Shell.ContentRect;
        saved_skip_draw_ = Shell.SkipDrawRequest;
        saved_second_frame_ = Shell.SecondFrameRequest;
        Settings = DefaultShellSettings();
        ResetScenarioForTesting();
        GetGlobalVariableTable().clear();
        GameDataResets() = 0;
        TakePosted();
    }
    // The saved values are written back after the scenario reset, so they are what the next test
    // finds.
    ~FlagsTest() override {
        TakePosted();
        ResetScenarioForTesting();
        GetGlobalVariableTable().clear();
        Shell.ContentRect = saved_content_;
        Shell.SkipDrawRequest = saved_skip_draw_;
        Shell.SecondFrameRequest = saved_second_frame_;
        LogEnabled.store(saved_log_);
        Settings = saved_settings_;
    }

    // Gives the flag as Lua prints it, "true" or "false".
    std::string Flag(int n) const {
        return Eval("return _GetSystemFlag(" + std::to_string(n) + ")");
    }
    // Gives the call's own result as text. For an ordinary flag that is the state before the call,
    // but some flags answer "false" whatever they held, so check the new state separately.
    std::string Set(int n, bool on) const {
        return Eval("return _SetSystemFlag(" + std::to_string(n) + ", " + (on ? "true" : "false") +
                    ")");
    }

private:
    ShellSettings saved_settings_;
    std::int32_t saved_log_;
    RECT saved_content_{};
    std::int32_t saved_skip_draw_ = 0;
    std::int32_t saved_second_frame_ = 0;
    port_testing::KeptPort<GameDataResetPort> kept_reset_;
};

TEST_F(FlagsTest, SetReportsWhetherTheFlagWasOnBefore) {
    EXPECT_EQ(Set(1, true), "false");
    EXPECT_EQ(Set(1, true), "true");
    EXPECT_EQ(Flag(1), "true");
    EXPECT_EQ(Set(1, false), "true");
    EXPECT_EQ(Flag(1), "false");
    // Flags that start on.
    EXPECT_EQ(Set(0, true), "true");
    EXPECT_EQ(Set(2, false), "true");
    EXPECT_EQ(Flag(2), "false");
    // The flag number is truncated toward zero.
    EXPECT_EQ(Set(11, true), "false");
    // Flag 11 was switched on just above. Rounding 11.9 would ask for flag 12 instead.
    EXPECT_EQ(Eval("return _GetSystemFlag(11.9)"), "true");
    // Lua converts numeric strings, so '11' passes as the number 11.
    EXPECT_EQ(Eval("return _GetSystemFlag('11')"), "true");
}

TEST_F(FlagsTest, FlagsThatCannotBeSetReportFalseAndStay) {
    // Both values are set by hand so that a stray write by one of the calls below would show in
    // the last two checks.
    Settings.MsgSkipLowCancel = 0;
    Scenario().error = -1;
    const struct {
        const char* call;
        const char* flag_after;  // null: out of range
    } cases[] = {
        {"_SetSystemFlag(7, true)", "return _GetSystemFlag(7)"},
        {"_SetSystemFlag(15, true)", "return _GetSystemFlag(15)"},
        {"_SetSystemFlag(22, false)", "return _GetSystemFlag(22)"},
        {"_SetSystemFlag(27, true)", "return _GetSystemFlag(27)"},
        {"_SetSystemFlag(-1, true)", "return _GetSystemFlag(-1)"},
        {"_SetSystemFlag(0/0, true)", "return _GetSystemFlag(0/0)"},
    };
    // Row by row with the cases. Flag 22 reads true because the scenario error is -1, and it still
    // does after the refused attempt to turn it off. The call's "false" is therefore a refusal
    // here, not the earlier state.
    const std::string expected_after[] = {"false", "false", "true", "false", "false", "false"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Eval(std::string("return ") + cases[i].call), "false") << cases[i].call;
        EXPECT_EQ(Eval(cases[i].flag_after), expected_after[i]) << cases[i].call;
    }
    EXPECT_EQ(Settings.MsgSkipLowCancel, 0);
    EXPECT_EQ(Scenario().error, -1);
}

TEST_F(FlagsTest, FastForwardFlagsToggleAndReportFalse) {
    WindowBarState& m = Scenario().Modes();
    for (const int flag : {14, 23}) {
        // Cleared on each pass, since the pass for flag 14 leaves skip_now on and flag 23 must
        // start from the same state.
        m.skip_latch = false;
        m.skip_now = false;
        EXPECT_EQ(Set(flag, true), "false") << flag;
        EXPECT_TRUE(m.skip_latch) << flag;
        if (flag == 23) {
            // The same value again changes nothing.
            EXPECT_EQ(Set(flag, true), "false");
            EXPECT_TRUE(m.skip_latch);
        }
        // Brings skip_now in line with the latch by hand, so the call that turns the flag off
        // meets a state where both are on.
        m.skip_now = m.skip_latch;
        EXPECT_EQ(Set(flag, false), "false") << flag;
        EXPECT_FALSE(m.skip_latch) << flag;
    }
}

TEST_F(FlagsTest, SwitchFlagsActOnTheirCompanions) {
    ScenarioState& s = Scenario();
    WindowBarState& m = s.Modes();
    // Both companions start on, so the checks after the call prove that turning on flag 8 cleared
    // them.
    m.auto_mode = true;
    m.skip_latch = true;
    EXPECT_EQ(Set(8, true), "false");
    EXPECT_FALSE(m.auto_mode);
    EXPECT_FALSE(m.skip_latch);
    EXPECT_EQ(Flag(8), "true");

    // Flag 8 has just cleared the latch. Without setting it again the check for flag 4 would pass
    // even if that flag did nothing.
    m.skip_latch = true;
    EXPECT_EQ(Set(4, true), "false");
    EXPECT_FALSE(m.skip_latch);

    // The one-frame redraw request goes with the frame's second-draw request.
    EXPECT_EQ(Set(16, true), "false");
    EXPECT_EQ(Shell.SkipDrawRequest, 1);
    EXPECT_EQ(Shell.SecondFrameRequest, 1);
    EXPECT_EQ(Set(16, false), "true");
    EXPECT_EQ(Shell.SkipDrawRequest, 0);
    EXPECT_EQ(Shell.SecondFrameRequest, 0);

    EXPECT_EQ(Set(9, false), Settings.AdvEffectEnable != 0 ? "true" : "false");
    EXPECT_EQ(Settings.AdvEffectEnable, 0);
    EXPECT_EQ(Set(10, true), "false");
    EXPECT_EQ(Settings.MovieSkip, 1);
    EXPECT_EQ(Set(17, true), "false");
    EXPECT_EQ(s.display.current, 1);
}

TEST_F(FlagsTest, ResetPutsFlagsBack) {
    ScenarioState& s = Scenario();
    // Logging starts off, so a reset that did nothing would be noticed.
    LogEnabled.store(0);
    ASSERT_EQ(ErrorOf("_ResetSystemFlag(26)"), "");
    EXPECT_EQ(LogEnabled.load(), 1);

    // Flags 9 and 10 live in the user's settings, and a reset leaves those alone. Both values are
    // tried because a reset to a fixed 0 or 1 would slip through one of the passes.
    for (const std::int32_t setting : {0, 1}) {
        Settings.AdvEffectEnable = setting;
        ASSERT_EQ(ErrorOf("_ResetSystemFlag(9)"), "");
        EXPECT_EQ(Settings.AdvEffectEnable, setting);
        Settings.MovieSkip = setting;
        ASSERT_EQ(ErrorOf("_ResetSystemFlag(10)"), "");
        EXPECT_EQ(Settings.MovieSkip, setting);
    }

    // Flag 22 follows the scenario error and cannot be set, but resetting it does work: it clears
    // the error from -1 to 0.
    s.error = -1;
    EXPECT_EQ(Flag(22), "true");
    ASSERT_EQ(ErrorOf("_ResetSystemFlag(22)"), "");
    EXPECT_EQ(s.error, 0);
    EXPECT_EQ(Flag(22), "false");

    const struct {
        int flag;
        bool set_to;
        const char* after_reset;
    } cases[] = {
        {0, false, "true"},  {2, false, "true"},  {1, true, "false"},
        {3, true, "false"},  {5, true, "false"},  {11, true, "false"},
        {13, true, "false"}, {17, true, "false"}, {21, true, "false"},
    };
    for (const auto& c : cases) {
        // Moves the flag away from its reset value first, so the reset has something to undo. Flag
        // 0, for example, is turned off and must read "true" afterwards.
        Set(c.flag, c.set_to);
        ASSERT_EQ(ErrorOf("_ResetSystemFlag(" + std::to_string(c.flag) + ")"), "");
        EXPECT_EQ(Flag(c.flag), c.after_reset) << c.flag;
    }
    // Numbers without a flag, NaN included, are accepted by the reset without an error.
    EXPECT_EQ(ErrorOf("_ResetSystemFlag(27) _ResetSystemFlag(-5) _ResetSystemFlag(0/0)"), "");
}

// The curtain starts only when the content rectangle is offset from the window's corner. A top of
// 60 or a left of 160 is enough, while {0, 0, 1920, 1080} counts as having no margins despite its
// size. Clearing the click bit and the fast-forward state happens in either case.
TEST_F(FlagsTest, CurtainRunsOnlyWithMargins) {
    ScenarioState& s = Scenario();
    const struct {
        RECT content;
        const char* call;
        double curtain;
        bool closing;
    } cases[] = {
        {{0, 60, 1280, 780}, "_curtain(true, -1)", 0.5, true},
        {{160, 0, 1440, 720}, "_curtain(true, 0/0)", 0.5, true},
        {{0, 60, 1280, 780}, "_curtain(false, 2)", 2.0, false},
        {{0, 60, 1280, 780}, "_curtain(nil, 0)", 0.0, false},
        {{0, 0, 1280, 720}, "_curtain(true, -1)", 0.0, false},
        {{0, 0, 1920, 1080}, "_curtain(true, 3)", 0.0, false},
    };
    for (const auto& c : cases) {
        // Each row starts from the same state, otherwise a curtain left by the row before could
        // pass for a result of this one.
        s.curtain = 0.0;
        s.curtain_closing = false;
        // The value 3 has bits 1 and 2 set. Only bit 2 is checked afterwards.
        s.click_flags = 3;
        s.Modes().skip_latch = true;
        s.Modes().skip_now = true;
        Shell.ContentRect = c.content;
        ASSERT_EQ(ErrorOf(c.call), "") << c.call;
        EXPECT_EQ(s.curtain, c.curtain) << c.call;
        EXPECT_EQ(s.curtain_closing, c.closing) << c.call;
        EXPECT_EQ(s.click_flags & 2u, 0u) << c.call;
        EXPECT_FALSE(s.Modes().skip_latch) << c.call;
        EXPECT_FALSE(s.Modes().skip_now) << c.call;
    }
}

// With this setting on, the same call leaves the fast-forward latch alone but still clears the
// click bit. The content rectangle has no margins, so no curtain is involved.
TEST_F(FlagsTest, CurtainKeepsFastForwardWhenLowCancelIsOn) {
    ScenarioState& s = Scenario();
    Settings.MsgSkipLowCancel = 1;
    Shell.ContentRect = {0, 0, 1280, 720};
    s.Modes().skip_latch = true;
    s.click_flags = 3;
    ASSERT_EQ(ErrorOf("_curtain(true, -1)"), "");
    EXPECT_TRUE(s.Modes().skip_latch);
    EXPECT_EQ(s.click_flags & 2u, 0u);
}

// NaN has its own row because it compares false with everything, so a plain test for less than
// zero would let it through. Zero and infinity are passed on unchanged.
TEST(CurtainSeconds, NegativeAndNaNGiveHalfASecond) {
    const struct {
        double seconds;
        double expected;
    } cases[] = {
        {-1.0, 0.5}, {-0.0001, 0.5}, {std::nan(""), 0.5},  {-INFINITY, 0.5},
        {0.0, 0.0},  {1.25, 1.25},   {INFINITY, INFINITY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavrin::api::curtain_seconds(c.seconds), c.expected) << c.seconds;
}

TEST_F(FlagsTest, QuitPostsTheCloseMessageOfItsChoice) {
    const struct {
        const char* call;
        std::uint32_t message;
    } cases[] = {
        {"_QuitGame(true)", kMsgCloseNow},
        {"_QuitGame(false)", WM_CLOSE},
        {"_QuitGame(nil)", WM_CLOSE},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ErrorOf(c.call), "") << c.call;
        // Comparing the whole queue proves that exactly one message was posted, and taking it out
        // leaves the queue empty for the next row.
        EXPECT_EQ(TakePosted(), std::vector<std::uint32_t>{c.message}) << c.call;
    }
    // The rows compare with the named constants, so a changed constant would go unnoticed without
    // these numbers.
    EXPECT_EQ(kMsgCloseNow, 1034u);
    EXPECT_EQ(WM_CLOSE, 16u);
}

TEST_F(FlagsTest, InitVarEmptiesScriptVariablesButNotGlobals) {
    host_testing::SetGameDataReset(CountGameDataReset);
    // The order matters, as the counter is not cleared between passes: it must still be 0 after
    // the false pass and 1 after the true one.
    for (const bool reset : {false, true}) {
        ASSERT_EQ(ErrorOf("SetVar('v', 1) SetGlobalVar('g', 2)"), "");
        ASSERT_EQ(ErrorOf(std::string("_InitVar(") + (reset ? "true" : "false") + ")"), "");
        EXPECT_EQ(Eval("return HasVar('v')"), "false");
        EXPECT_EQ(Eval("return GetGlobalVar('g')"), "2");
        EXPECT_EQ(GameDataResets(), reset ? 1 : 0);
    }
}

TEST_F(FlagsTest, MoviesPlayNothing) {
    InstallScenarioMusic();
    for (const std::int32_t skip : {0, 1}) {
        Settings.MovieSkip = skip;
        // Gives the call a layer entry to remove, so the empty list below is its doing. The layers
        // go although no movie plays, whether movies are skipped or not.
        LayerEntry entry;
        entry.name = u"BG";
        ScenarioLayers().entries.push_back(std::move(entry));
        EXPECT_EQ(Eval("return _playmovie('op')"), "false");
        EXPECT_TRUE(ScenarioLayers().entries.empty());
        EXPECT_EQ(Eval("return _playmovie('')"), "false");
    }
    EXPECT_EQ(Eval("return _waitmovie()"), "false");
    EXPECT_EQ(ErrorOf("_stopmovie()"), "");
}

TEST_F(FlagsTest, ArgumentErrors) {
    // Positions count from 1. A missing argument is found as "[no object]", and a surplus one is
    // reported with "[no object]" as the expected type.
    const struct {
        const char* chunk;
        const char* function;
        int position;
        const char* found;
        const char* expected;
    } cases[] = {
        {"_SetSystemFlag(1)", "_SetSystemFlag", 2, "[no object]", "boolean"},
        {"_SetSystemFlag('x', true)", "_SetSystemFlag", 1, "string", "number"},
        {"_GetSystemFlag()", "_GetSystemFlag", 1, "[no object]", "number"},
        {"_ResetSystemFlag(1, 2)", "_ResetSystemFlag", 2, "number", "[no object]"},
        {"_curtain(true)", "_curtain", 2, "[no object]", "number"},
        {"_QuitGame(1)", "_QuitGame", 1, "number", "boolean"},
        {"_InitVar('x')", "_InitVar", 1, "string", "boolean"},
        {"_FromStartScript(1)", "_FromStartScript", 1, "number", "[no object]"},
        {"_playmovie()", "_playmovie", 1, "[no object]", "string"},
        {"_waitmovie(1)", "_waitmovie", 1, "number", "[no object]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.chunk), ArgumentError(c.function, c.position, c.found, c.expected))
            << c.chunk;
    // A refused call must have no effect: _QuitGame(1) posts no message and _FromStartScript(1)
    // leaves no restart request.
    EXPECT_TRUE(TakePosted().empty());
    EXPECT_FALSE(Scenario().restart_request);
}

// A script whose jump function prints the script's name and the label.
std::string LabelScript(const std::string& name) {
    // For "trial" this defines _trial_jump_, _trial_exist_ and _trial_loop_. The exist function
    // answers true for every label, so "top" and "restart" both count as present.
    return "function _" + name + "_jump_(label) print('jump " + name +
           " ' .. label) end\n"
           "function _" +
           name + "_exist_(label) return true end\nfunction _" + name + "_loop_(label) end\n";
}

class RestartTest : public FlagsTest {
protected:
    RestartTest() { WriteScript("_global", "function reload() end\nfunction init() end\n"); }

    // What the scenario's update does with the request at its end.
    static void EndOfUpdate() {
        // The request is cleared before the restart runs, so one made during the restart would be
        // kept for the next update.
        if (Scenario().restart_request) {
            Scenario().restart_request = false;
            RestartScript();
        }
    }
    static std::string TopLabel() {
        const ScriptEngine* engine = GetScriptEngine();
        // An engine that does not exist and one with an empty stack read the same here.
        if (engine == nullptr || engine->stack.empty())
            return "(none)";
        return engine->stack.back().label;
    }
};

TEST_F(RestartTest, FromStartScriptRestartsTheEntryScriptAfterTheUpdate) {
    WriteScript("trial", LabelScript("trial"));
    StartEntryScript("top");
    ASSERT_EQ(TopLabel(), "top");
    ASSERT_EQ(ErrorOf("_FromStartScript()"), "");
    EXPECT_TRUE(Scenario().restart_request);
    EXPECT_EQ(TopLabel(), "top") << "nothing happens before the update ends";
    EndOfUpdate();
    EXPECT_FALSE(Scenario().restart_request);
    // Fetched after the restart, so the checks do not depend on the engine object surviving it.
    const ScriptEngine* engine = GetScriptEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->stack.size(), 1u);
    EXPECT_EQ(engine->stack.back().path, ScriptPath("trial"));
    EXPECT_EQ(engine->stack.back().label, "restart");
}

TEST_F(RestartTest, WithoutTheEntryScriptTheTopScriptRestarts) {
    WriteScript("other", LabelScript("other"));
    // The engine is started by hand because this test calls a script directly instead of going
    // through StartEntryScript.
    InitScriptEngine();
    ASSERT_EQ(CallScript(ScriptPath("other").c_str(), "top"), 1);
    ASSERT_EQ(ErrorOf("_FromStartScript()"), "");
    EndOfUpdate();
    const ScriptEngine* engine = GetScriptEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->stack.size(), 1u);
    EXPECT_EQ(engine->stack.back().path, ScriptPath("other"));
    EXPECT_EQ(engine->stack.back().label, "restart");
}

// A request with nothing to restart is neither an error nor the start of a script.
TEST_F(RestartTest, WithoutAnyScriptNothingStarts) {
    ASSERT_EQ(ErrorOf("_FromStartScript()"), "");
    EndOfUpdate();
    EXPECT_EQ(TopLabel(), "(none)");
}

}  // namespace

}  // namespace api_flags_test
