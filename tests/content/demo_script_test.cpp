// The demo scenario's scripts run in a bare Lua state against recording
// stand-ins of the page commands, through the label protocol the host uses.

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "support/source_tree.h"

namespace {

// What one page put on the screen.
struct Page {
    std::string speaker;
    std::vector<std::string> texts;
};

std::vector<Page>* g_pages = nullptr;
std::string g_speaker;
std::vector<std::string> g_texts;

int Name(lua_State* L) {
    g_speaker = luaL_checkstring(L, 1);
    return 0;
}
int Text(lua_State* L) {
    g_texts.emplace_back(luaL_checkstring(L, 1));
    lua_pushboolean(L, 1);
    return 1;
}
int PageEnd(lua_State* L) {
    EXPECT_EQ(luaL_checknumber(L, 1), 0.0);
    EXPECT_EQ(luaL_checknumber(L, 2), 0.0);
    EXPECT_TRUE(lua_isboolean(L, 3) && !lua_toboolean(L, 3));
    g_pages->push_back({g_speaker, g_texts});
    g_texts.clear();
    return 0;
}

std::string ReadScript(const std::string& name) {
    std::ifstream in(
        testing_support::test_source_dir().parent_path() / "data" / "script" / (name + ".scb"),
        std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DemoScript : public testing::Test {
protected:
    void SetUp() override {
        L_ = luaL_newstate();
        luaL_openlibs(L_);
        lua_register(L_, "_name", Name);
        lua_register(L_, "_text", Text);
        lua_register(L_, "_page", PageEnd);
        g_pages = &pages_;
        g_speaker.clear();
        g_texts.clear();
        for (const char* name : {"_global", "trial"}) {
            const std::string text = ReadScript(name);
            ASSERT_FALSE(text.empty()) << name;
            ASSERT_EQ(luaL_loadbuffer(L_, text.data(), text.size(), name), 0)
                << lua_tostring(L_, -1);
            ASSERT_EQ(lua_pcall(L_, 0, 0, 0), 0) << lua_tostring(L_, -1);
        }
    }
    void TearDown() override {
        lua_close(L_);
        g_pages = nullptr;
    }

    // Calls the global `function`(label); its first result, as Lua gives it.
    int Call(const char* function, const char* label) {
        lua_settop(L_, 0);
        lua_getglobal(L_, function);
        lua_pushstring(L_, label);
        EXPECT_EQ(lua_pcall(L_, 1, 1, 0), 0) << lua_tostring(L_, -1);
        return lua_type(L_, -1);
    }

    // Plays `label` until `count` pages were shown; the host calls the loop
    // once per frame and, after a page, again when the reader turns it.
    void Play(const char* label, std::size_t count) {
        Call("_trial_jump_", label);
        for (int frame = 0; pages_.size() < count && frame < 1000; ++frame)
            EXPECT_EQ(Call("_trial_loop_", label), LUA_TNIL);
        ASSERT_EQ(pages_.size(), count);
    }

    lua_State* L_ = nullptr;
    std::vector<Page> pages_;
};

TEST_F(DemoScript, TheGlobalScriptDefinesItsHooks) {
    for (const char* hook : {"reload", "init", "initialized"}) {
        lua_getglobal(L_, hook);
        EXPECT_TRUE(lua_isfunction(L_, -1)) << hook;
        EXPECT_EQ(lua_pcall(L_, 0, 0, 0), 0) << hook;
    }
}

TEST_F(DemoScript, TheEntryScriptKnowsTopAndRestart) {
    for (const char* label : {"top", "restart"}) {
        Call("_trial_exist_", label);
        EXPECT_TRUE(lua_toboolean(L_, -1)) << label;
    }
    Call("_trial_exist_", "nowhere");
    EXPECT_FALSE(lua_toboolean(L_, -1));
}

TEST_F(DemoScript, EachLoopCallShowsOnePageAndTheConversationStartsOver) {
    Play("top", 1);
    EXPECT_FALSE(pages_[0].speaker.empty());
    ASSERT_EQ(pages_[0].texts.size(), 1u);
    // A turn of the page: exactly one more page per loop call.
    Call("_trial_loop_", "top");
    EXPECT_EQ(pages_.size(), 2u);

    pages_.clear();
    Play("top", 12);
    const std::size_t period = 6;
    std::set<std::string> speakers;
    bool two_texts = false, two_lines = false, colour = false, ruby = false, japanese = false;
    for (std::size_t i = 0; i < period; ++i) {
        const Page& p = pages_[i];
        speakers.insert(p.speaker);
        EXPECT_EQ(p.speaker, pages_[i + period].speaker);
        EXPECT_EQ(p.texts, pages_[i + period].texts);
        two_texts = two_texts || p.texts.size() == 2;
        for (const std::string& t : p.texts) {
            two_lines = two_lines || t.find('\n') != std::string::npos;
            colour = colour ||
                     (t.find("[FF8080]") != std::string::npos && t.find("[]") != std::string::npos);
            const bool has_ruby = t.find('{') != std::string::npos &&
                                  t.find('/') != std::string::npos &&
                                  t.find('}') != std::string::npos;
            const bool wide = t.find("\xE3\x81") != std::string::npos;  // hiragana
            ruby = ruby || (has_ruby && !wide);
            japanese = japanese || (has_ruby && wide);
        }
    }
    EXPECT_EQ(speakers.size(), 2u);
    EXPECT_TRUE(two_texts);
    EXPECT_TRUE(two_lines);
    EXPECT_TRUE(colour);
    EXPECT_TRUE(ruby);
    EXPECT_TRUE(japanese);
}

TEST_F(DemoScript, RestartBeginsTheConversationAgain) {
    Play("top", 3);
    pages_.clear();
    Play("restart", 1);
    Play("top", 2);
    EXPECT_EQ(pages_[0].texts, pages_[1].texts);
}

}  // namespace
