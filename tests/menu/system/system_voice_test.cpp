/*
 * Checks how a system voice is tried as a function in the Lua table system_voice, with a sound as
 * the fallback, and how answers to the quit and return-to-title questions become shell calls. Each
 * test has its own Lua state: Run loads a script into it and the voice call looks the function up
 * there. The fake shell sends its voices through that same state and writes its calls to one
 * journal, so their order can be compared as a whole. Fallback sounds go to the base fixture's
 * list, which has to be cleared between steps.
 */
#include "menu/system/system_voice.h"

#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "system_window_fixture.h"

namespace {

using system_window_testing::SystemWindowTest;

class SystemVoiceTest : public SystemWindowTest {
protected:
    void SetUp() override {
        SystemWindowTest::SetUp();
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        // The counter is static because a Lua C function has no fixture pointer to reach it
        // through. It therefore outlives each test and has to be reset here.
        handler_calls_ = 0;
    }
    void TearDown() override {
        lua_close(state_);
        SystemWindowTest::TearDown();
    }
    // Scripts assign the global system_voice, so each run replaces the table left by the one
    // before it in the same state.
    void Run(const char* chunk) { ASSERT_EQ(luaL_dostring(state_, chunk), 0) << chunk; }

    static int CountingHandler(lua_State*) {
        ++handler_calls_;
        return 1;  // the message stays as it is
    }

    lua_State* state_ = nullptr;
    static inline int handler_calls_ = 0;
};

struct VoiceCase {
    const char* script;
    bool played;
};

TEST_F(SystemVoiceTest, OnlyAFunctionWhoseLastResultIsTrueSilencesTheFallback) {
    // Only the last result counts, by Lua's own truth rule: 1 is true, while nil and false are
    // not. So "false, true" counts as played and "true, nil" does not. No result, an error, a
    // value that is not a function and a missing table all fall back to the sound.
    const VoiceCase cases[] = {
        {"system_voice = { pre_save = function() return true end }", true},
        {"system_voice = { pre_save = function() return false, true end }", true},
        {"system_voice = { pre_save = function() return 1 end }", true},
        {"system_voice = { pre_save = function() return false end }", false},
        {"system_voice = { pre_save = function() return true, nil end }", false},
        {"system_voice = { pre_save = function() end }", false},
        {"system_voice = { pre_save = function() error('no voice') end }", false},
        {"system_voice = { pre_save = 1 }", false},
        {"system_voice = { post_save = function() return true end }", false},
        {"system_voice = 5", false},
        {"system_voice = nil", false},
    };
    // t = 0 and t > 0: values below the call must neither count nor move.
    for (int below : {0, 3}) {
        for (const VoiceCase& c : cases) {
            SCOPED_TRACE(std::string(c.script) + " below " + std::to_string(below));
            Run(c.script);
            lua_settop(state_, 0);
            // The filler values are all true. If the call read the top of the stack after a
            // function that returns nothing, it would pick up one of them and wrongly report a
            // played voice.
            for (int i = 0; i < below; ++i)
                lua_pushboolean(state_, 1);
            sounds.clear();
            EXPECT_EQ(menu2::PlaySystemVoice(state_, &CountingHandler, "pre_save", u"se001"),
                      c.played);
            // The stack must end at the height it started from, on the error path too, or repeated
            // voices would slowly fill it.
            EXPECT_EQ(lua_gettop(state_), below);
            if (c.played)
                EXPECT_TRUE(sounds.empty());
            else
                EXPECT_EQ(sounds, std::vector<std::u16string>{u"se001"});
        }
    }
}

TEST_F(SystemVoiceTest, ErrorsGoToTheHandlerAndNoFallbackMeansSilence) {
    Run("system_voice = { pre_quit = function() error('broken') end }");
    EXPECT_FALSE(menu2::PlaySystemVoice(state_, &CountingHandler, "pre_quit", nullptr));
    EXPECT_EQ(handler_calls_, 1);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(lua_gettop(state_), 0);
    // Without a handler the error is swallowed the same way.
    EXPECT_FALSE(menu2::PlaySystemVoice(state_, nullptr, "pre_quit", u"se003"));
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"se003"});
    EXPECT_EQ(lua_gettop(state_), 0);
}

TEST_F(SystemVoiceTest, WithoutAStateTheFallbackPlays) {
    EXPECT_FALSE(menu2::PlaySystemVoice(nullptr, nullptr, "post_load", u"se001"));
    // A missing key is treated like a missing state, even though this state is valid.
    EXPECT_FALSE(menu2::PlaySystemVoice(state_, nullptr, nullptr, u"se002"));
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"se001", u"se002"}));
}

// --- Answers --------------------------------------------------------------------------

class FakeShell final : public menu2::SystemAnswerShell {
public:
    // Borrows the fixture's state without owning it, so a shell must not be used after TearDown
    // has closed it.
    explicit FakeShell(lua_State* state) : state_(state) {}
    bool Voice(const char* key, const char16_t* fallback) override {
        // Written before the voice is tried, so the journal shows the request even when no
        // function answers it.
        journal.push_back(std::string("voice ") + key);
        return menu2::PlaySystemVoice(state_, nullptr, key, fallback);
    }
    void SetCloseEnabled(bool enabled) override {
        journal.push_back(enabled ? "close on" : "close off");
    }
    bool WindowMode() override { return window_mode; }
    bool HideMainWindow() override {
        journal.push_back("hide");
        return true;
    }
    void PostMain(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override {
        journal.push_back("post " + std::to_string(message) + " " + std::to_string(wparam) + " " +
                          std::to_string(lparam));
    }
    void RestartScenario() override {
        // The flag is read at the moment of the restart, which lets the journal prove that the
        // windows were marked beforehand and not afterwards.
        auto group = menu2::GetSystemWindowGroup();
        journal.push_back(std::string("restart") + (group && group->leaving ? " leaving" : ""));
    }
    double LongestVoiceRemaining() override { return remaining; }

    std::vector<std::string> journal;
    bool window_mode = true;
    double remaining = 0.0;

private:
    lua_State* state_;
};

using Journal = std::vector<std::string>;

TEST_F(SystemVoiceTest, QuitAnswers) {
    const char* farewell = "system_voice = { post_quit = function() return true end }";
    const char* silent = "system_voice = {}";
    struct Case {
        const char* script;
        int answer;
        bool window_mode;
        double remaining;
        Journal journal;
        std::vector<std::u16string> sounds;
    };
    // After a yes, the voice's remaining seconds become whole milliseconds, cut and not rounded:
    // 2.5 gives 2500 and 1.2345 gives 1234. The window is hidden in window mode only. When the
    // voice does not play, hiding and the timed post are both skipped, even with 2.5 seconds
    // remaining. Answers 7 and 2 just give the Close item back.
    const Case cases[] = {
        {farewell, 7, true, 2.5, {"close on"}, {}},
        {farewell, 2, true, 2.5, {"close on"}, {}},
        {farewell,
         6,
         true,
         2.5,
         {"close on", "voice post_quit", "hide", "post 1036 2500 1", "post 1034 0 0"},
         {}},
        {farewell,
         6,
         false,
         2.5,
         {"close on", "voice post_quit", "post 1036 2500 1", "post 1034 0 0"},
         {}},
        {farewell,
         6,
         true,
         0.0,
         {"close on", "voice post_quit", "hide", "post 1036 0 1", "post 1034 0 0"},
         {}},
        {farewell,
         6,
         false,
         1.2345,
         {"close on", "voice post_quit", "post 1036 1234 1", "post 1034 0 0"},
         {}},
        {silent, 6, true, 2.5, {"close on", "voice post_quit", "post 1034 0 0"}, {u"se001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " answer " + std::to_string(c.answer));
        Run(c.script);
        sounds.clear();
        FakeShell shell(state_);
        shell.window_mode = c.window_mode;
        shell.remaining = c.remaining;
        menu2::OnQuitAnswer(shell, c.answer);
        EXPECT_EQ(shell.journal, c.journal);
        EXPECT_EQ(sounds, c.sounds);
    }
}

TEST_F(SystemVoiceTest, QuitYesMarksTheWindowsLeaving) {
    // An open window is needed for the group to exist, as it is the group that carries the leaving
    // flag.
    auto window = Open("box");
    FakeShell shell(state_);
    menu2::OnQuitAnswer(shell, 6);
    ASSERT_TRUE(menu2::GetSystemWindowGroup());
    EXPECT_TRUE(menu2::GetSystemWindowGroup()->leaving);
}

TEST_F(SystemVoiceTest, ReturnToTitleYesMarksLeavingBeforeTheRestart) {
    auto window = Open("box");
    FakeShell shell(state_);
    // The no answer runs first on the same shell, so the empty journal and the unset flag show
    // that it has no effect of its own.
    menu2::OnReturnToTitleAnswer(shell, 7);
    EXPECT_TRUE(shell.journal.empty());
    EXPECT_FALSE(menu2::GetSystemWindowGroup()->leaving);

    menu2::OnReturnToTitleAnswer(shell, 6);
    // The voice is requested after the restart. No script has been run in this state yet, so the
    // fallback sounds; the later run defines the function and silences it.
    EXPECT_EQ(shell.journal, (Journal{"restart leaving", "voice post_restart"}));
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"se001"});

    Run("system_voice = { post_restart = function() return true end }");
    sounds.clear();
    menu2::OnReturnToTitleAnswer(shell, 6);
    EXPECT_TRUE(sounds.empty());
}

}  // namespace
