// The demo's scripts run in a bare Lua state against recording stand-ins of
// the script functions, through the label protocol as the host drives it:
// the title built by the entry script, the buttons' labels, and the story
// with its save point, choice, branches and return to the title.

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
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
    std::string face;
    std::vector<std::string> texts;
    double number = -1;   // `_page`'s first argument: the page's place in its script
    bool record = false;  // its third: the page is remembered as read
};

struct Entry {
    std::string script;
    std::string label;
};

// The recording side: every stand-in call as "name(arg, ...)", the pages,
// the script variables and the label stack.
struct World {
    std::vector<std::string> calls;
    std::vector<Page> pages;
    std::map<std::string, double> vars;
    std::vector<Entry> stack;
    std::string speaker;
    std::string face;
    std::vector<std::string> texts;
    // Set by the test: how a `_branch` jumps (the host's JumpScript).
    std::function<void(const std::string&)> jump;
};

World* g_world = nullptr;

std::string Describe(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNIL:
        case LUA_TNONE:
            return "nil";
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) ? "true" : "false";
        case LUA_TNUMBER: {
            std::ostringstream s;
            s << lua_tonumber(L, index);
            return s.str();
        }
        case LUA_TSTRING:
            return "\"" + std::string(lua_tostring(L, index)) + "\"";
        default:
            return lua_typename(L, lua_type(L, index));
    }
}

// The stand-in named by its upvalue: records the call, keeps what the
// scenario would show, and answers as the game would.
int StandIn(lua_State* L) {
    World& w = *g_world;
    const std::string name = lua_tostring(L, lua_upvalueindex(1));
    std::string call = name + "(";
    for (int i = 1; i <= lua_gettop(L); ++i)
        call += (i > 1 ? ", " : "") + Describe(L, i);
    call += ")";
    if (name == "_name") {
        w.speaker = luaL_checkstring(L, 1);
    } else if (name == "_face") {
        w.face = luaL_checkstring(L, 1);
    } else if (name == "_text") {
        w.texts.emplace_back(luaL_checkstring(L, 1));
        lua_pushboolean(L, 1);
        return 1;
    } else if (name == "_page") {
        w.pages.push_back(
            {w.speaker, w.face, w.texts, luaL_checknumber(L, 1), lua_toboolean(L, 3) != 0});
        w.texts.clear();
        return 0;  // not recorded as a call: the pages are
    } else if (name == "GetVar") {
        const auto found = w.vars.find(luaL_checkstring(L, 1));
        lua_pushnumber(L, found == w.vars.end() ? 0.0 : found->second);
        return 1;
    } else if (name == "SetVar") {
        w.vars[luaL_checkstring(L, 1)] = luaL_checknumber(L, 2);
    } else if (name == "_InitVar") {
        w.vars.clear();
    } else if (name == "_branch") {
        w.calls.push_back(call);
        const int index = static_cast<int>(luaL_checknumber(L, 1));
        if (lua_isstring(L, 2 + index) && w.jump)
            w.jump(lua_tostring(L, 2 + index));
        return 0;
    }
    w.calls.push_back(call);
    if (name == "_AddTitleItem" || name == "LoadTitlePageData" || name == "_SetSystemFlag") {
        lua_pushboolean(L, 1);
        return 1;
    }
    return 0;
}

constexpr const char* kStandIns[] = {
    "_name",
    "_face",
    "_text",
    "_page",
    "GetVar",
    "SetVar",
    "_InitVar",
    "_SetSystemFlag",
    "_save",
    "_playmusic",
    "_layer",
    "_effect",
    "_select",
    "_branch",
    "_FromStartScript",
    "InitTitle",
    "LoadTitlePageData",
    "SetTitleMode",
    "SetTitlePage",
    "BeginAddTitleItem",
    "_AddTitleItem",
    "EndAddTitleItem",
    "_ExecTitle",
    "ExitTitle",
    "InitMouse",
    "ActiveMouse",
    "_LoadMenu",
    "_QuitGame",
};

std::string ReadScript(const std::string& name) {
    std::ifstream in(
        testing_support::test_source_dir().parent_path() / "data" / "script" / (name + ".scb"),
        std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The result of one step of the top entry.
struct Step {
    std::string code;  // "" for nil (wait)
    std::string script;
    std::string label;
};

class DemoScript : public testing::Test {
protected:
    void SetUp() override {
        g_world = &w_;
        w_.jump = [this](const std::string& label) { Jump(label); };
        L_ = luaL_newstate();
        luaL_openlibs(L_);
        for (const char* name : kStandIns) {
            lua_pushstring(L_, name);
            lua_pushcclosure(L_, StandIn, 1);
            lua_setglobal(L_, name);
        }
        for (const char* name : {"_global", "trial", "title", "demo"}) {
            const std::string text = ReadScript(name);
            ASSERT_FALSE(text.empty()) << name;
            ASSERT_EQ(luaL_loadbuffer(L_, text.data(), text.size(), name), 0)
                << lua_tostring(L_, -1);
            ASSERT_EQ(lua_pcall(L_, 0, 0, 0), 0) << lua_tostring(L_, -1);
        }
    }
    void TearDown() override {
        lua_close(L_);
        g_world = nullptr;
    }

    // Calls the global `function`(label) and keeps its first result on the
    // stack; false when the call failed.
    bool Call(const std::string& function, const std::string& label, int results = 1) {
        // A call without results may come from inside a running label (a
        // jump): it leaves the stack as it found it.
        const int base = lua_gettop(L_);
        if (results != 0)
            lua_settop(L_, 0);
        lua_getglobal(L_, function.c_str());
        lua_pushstring(L_, label.c_str());
        const bool ok = lua_pcall(L_, 1, results, 0) == 0;
        EXPECT_TRUE(ok) << function << "(" << label << "): " << lua_tostring(L_, -1);
        if (results == 0)
            lua_settop(L_, base);
        return ok;
    }

    // The host's operations on the label stack.
    void Push(const std::string& script, const std::string& label) {
        w_.stack.push_back({script, label});
        Call("_" + script + "_jump_", label, 0);
    }
    void Exec(const std::string& script, const std::string& label) {
        w_.stack.pop_back();
        Push(script, label);
    }
    void Jump(const std::string& label) { Exec(w_.stack.back().script, label); }

    // One step of the top entry, acting on its result as the host does
    // (a return pops the entry and re-enters nobody: the tests say who runs
    // next).
    Step Run() {
        const Entry top = w_.stack.back();
        Step step;
        if (!Call("_" + top.script + "_loop_", top.label, 3))
            return step;
        if (lua_isnil(L_, 1))
            return step;
        step.code = lua_tostring(L_, 1);
        const std::string script = lua_isstring(L_, 2) ? lua_tostring(L_, 2) : "";
        const std::string label = lua_isstring(L_, 3) ? lua_tostring(L_, 3) : "";
        step.script = script.empty() ? top.script : script;
        step.label = label.empty() ? top.label : label;
        switch (step.code[0]) {
            case 'c':
                Push(step.script, step.label);
                break;
            case 'e':
                Exec(step.script, step.label);
                break;
            case 'j':
                Jump(step.label);
                break;
            case 'r':
                w_.stack.pop_back();
                break;
            default:
                ADD_FAILURE() << "result code " << step.code;
        }
        return step;
    }

    // Steps the top entry until a page is shown, a choice opens or the
    // story asks for the restart (after `limit` steps: a failure).
    void RunUntilWait(int limit = 20) {
        const std::size_t pages = w_.pages.size();
        for (int i = 0; i < limit; ++i) {
            const std::size_t calls = w_.calls.size();
            const Step step = Run();
            if (w_.pages.size() > pages)
                return;
            if (step.code.empty() && w_.calls.size() > calls &&
                (w_.calls.back().rfind("_select(", 0) == 0 ||
                 w_.calls.back() == "_FromStartScript()"))
                return;
            if (w_.stack.empty())
                return;
        }
        ADD_FAILURE() << "no page and no choice after " << limit << " steps";
    }

    // Plays the story from "start" with the choice `result`, up to the
    // return to the title.
    void PlayStory(int result) {
        Push("demo", "start");
        for (int turn = 0; turn < 40; ++turn) {
            RunUntilWait();
            if (!w_.calls.empty() && w_.calls.back().rfind("_select(", 0) == 0)
                w_.vars["Result"] = result;  // the player decided
            if (std::find(w_.calls.begin(), w_.calls.end(), "_FromStartScript()") != w_.calls.end())
                return;
        }
        ADD_FAILURE() << "the story did not end";
    }

    std::size_t Index(const std::string& call) const {
        const auto found = std::find(w_.calls.begin(), w_.calls.end(), call);
        return found == w_.calls.end() ? std::string::npos
                                       : static_cast<std::size_t>(found - w_.calls.begin());
    }

    lua_State* L_ = nullptr;
    World w_;
};

TEST_F(DemoScript, TheGlobalScriptDefinesItsHooksAndDeclinesEverySystemVoice) {
    for (const char* hook : {"reload", "init", "initialized"}) {
        lua_getglobal(L_, hook);
        EXPECT_TRUE(lua_isfunction(L_, -1)) << hook;
        lua_pushboolean(L_, 1);
        EXPECT_EQ(lua_pcall(L_, 1, 0, 0), 0) << hook;
    }
    for (const char* key : {"pre_save", "post_load", "pre_quit", "anything"}) {
        lua_settop(L_, 0);
        lua_getglobal(L_, "system_voice");
        lua_getfield(L_, -1, key);
        ASSERT_TRUE(lua_isfunction(L_, -1)) << key;
        ASSERT_EQ(lua_pcall(L_, 0, 1, 0), 0) << key;
        EXPECT_TRUE(lua_isboolean(L_, -1) && !lua_toboolean(L_, -1))
            << key << ": no voice, so the fallback sound plays";
    }
}

TEST_F(DemoScript, EachScriptKnowsItsLabels) {
    const std::map<std::string, std::vector<std::string>> labels = {
        {"trial", {"top", "restart"}},
        {"title", {"newgame", "load", "exit"}},
        {"demo", {"start", "chapter1", "shore", "gallery", "ending"}},
    };
    for (const auto& [script, names] : labels) {
        for (const std::string& label : names) {
            Call("_" + script + "_exist_", label);
            EXPECT_TRUE(lua_toboolean(L_, -1)) << script << " " << label;
        }
        Call("_" + script + "_exist_", "nowhere");
        EXPECT_FALSE(lua_toboolean(L_, -1)) << script;
    }
}

TEST_F(DemoScript, TheEntryScriptBuildsTheTitleAndNewGameExecsTheStory) {
    for (const char* label : {"top", "restart"}) {
        w_ = World{};
        w_.jump = [this](const std::string& l) { Jump(l); };
        Push("trial", label);
        EXPECT_EQ(Run().code, "") << "the title runs above the script";
        const std::vector<std::string> title = {
            "InitTitle()",         "LoadTitlePageData(\"title_page\")",
            "SetTitleMode(0)",     "SetTitlePage(1)",
            "BeginAddTitleItem()", "_AddTitleItem(\"title_item\", -1, \"title_anim\")",
            "EndAddTitleItem()",   "_ExecTitle()",
        };
        EXPECT_EQ(w_.calls, title) << label;

        // "New Game": the title calls its label above the entry script.
        w_.vars["Result"] = 0;
        Push("title", "newgame");
        EXPECT_EQ(Run().code, "r");
        ASSERT_GE(w_.calls.size(), 2u);
        EXPECT_EQ(w_.calls[w_.calls.size() - 2], "ExitTitle()");
        EXPECT_EQ(w_.calls.back(), "ActiveMouse()") << "the title runs on to close";
        ASSERT_EQ(w_.stack.size(), 1u);

        // Once the title is gone the entry script hands over to the story,
        // leaving one entry on the stack (so that its save point counts).
        const Step step = Run();
        EXPECT_EQ(step.code, "e");
        EXPECT_EQ(step.script, "demo");
        EXPECT_EQ(step.label, "start");
        ASSERT_EQ(w_.stack.size(), 1u);
        EXPECT_EQ(w_.stack[0].script, "demo");
    }
}

TEST_F(DemoScript, TheLoadAndExitButtonsCallTheirFunctionsAndReturn) {
    Push("trial", "top");
    Run();
    const struct {
        const char* label;
        std::vector<std::string> calls;
    } cases[] = {
        {"load", {"_LoadMenu()", "ActiveMouse()"}},
        // After the question's No the title takes the pointer again.
        {"exit", {"_QuitGame(false)", "InitMouse()", "ActiveMouse()"}},
    };
    for (const auto& c : cases) {
        w_.calls.clear();
        Push("title", c.label);
        EXPECT_EQ(Run().code, "r") << c.label;
        EXPECT_EQ(w_.calls, c.calls) << c.label;
        EXPECT_EQ(w_.stack.size(), 1u);
    }
}

TEST_F(DemoScript, TheStoryMakesItsSavePointFirstThenShowsPagesAndTheChoice) {
    Push("demo", "start");
    const Step first = Run();
    EXPECT_EQ(first.code, "j");
    EXPECT_EQ(first.label, "chapter1");
    EXPECT_EQ(w_.calls, (std::vector<std::string>{"_InitVar(true)", "_SetSystemFlag(1, true)",
                                                  "SetVar(\"Lamp\", 1)"}));
    EXPECT_EQ(w_.vars, (std::map<std::string, double>{{"Lamp", 1}}))
        << "the variable the save point keeps; no \"Result\"";

    RunUntilWait();
    ASSERT_EQ(w_.pages.size(), 1u);
    ASSERT_GE(w_.calls.size(), 5u);
    EXPECT_EQ(w_.calls[3], "_save(\"Chapter 1\", nil, false)") << "the first command of the label";
    EXPECT_EQ(w_.calls[4], "_playmusic(1, 0, 80)");
    EXPECT_NE(Index("_layer(\"lamp_room\", \"BG\", 255, 255, 255, 255, 0, -1, -1)"),
              std::string::npos);
    EXPECT_LT(Index("_effect(4, 0, 0, 0, 0, 0, 0, \"BG\", 0, 0)"),
              Index("_effect(4, 1, 0, 0, 0, 0, 0, \"BG\", 1, 0)"))
        << "the background fades in from clear";
    EXPECT_NE(Index("_effect(0, 0, 0, 0, 0, 0, 0, \"BG\", 0, 0)"), std::string::npos);
    EXPECT_EQ(w_.pages[0].speaker, "Mira");
    EXPECT_EQ(w_.pages[0].face, "mira");

    // One more page per turn, each under a name and with a face.
    RunUntilWait();
    ASSERT_EQ(w_.pages.size(), 2u);
    EXPECT_EQ(w_.pages[1].speaker, "Teo");
    EXPECT_EQ(w_.pages[1].face, "teo");
    EXPECT_EQ(w_.pages[1].texts.size(), 2u);
    RunUntilWait();
    RunUntilWait();
    EXPECT_EQ(w_.pages.size(), 3u);
    EXPECT_EQ(w_.calls.back(),
              "_select(1, false, 0, \"Go down to the shore\", \"Climb out to the gallery\", "
              "\"Stay by the lamp\", nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, "
              "nil)")
        << "all sixteen texts, as the function takes them";
    EXPECT_EQ(Run().code, "") << "the script waits while the choice is open";
}

TEST_F(DemoScript, EachChoiceShowsItsOwnPagesAndTheStoryReturnsToTheTitle) {
    struct Case {
        int result;
        std::string branch;      // the _branch call's effect: the label jumped to
        std::string first_text;  // of the first page after the choice
    };
    const Case cases[] = {
        {0, "shore", "The tide is low. Watch your step on the rocks, Teo."},
        {1, "gallery",
         "Grandfather named that bright star {Aldebaran/al-DEB-a-ran}, the follower."},
        {2, "chapter1", "I will stay and trim the wick.\nThe lamp needs a steady hand tonight."},
    };
    for (const Case& c : cases) {
        w_ = World{};
        std::vector<std::string> labels;
        w_.jump = [this, &labels](const std::string& l) {
            labels.push_back(l);
            Jump(l);
        };
        PlayStory(c.result);
        ASSERT_GT(w_.pages.size(), 4u) << c.result;
        EXPECT_EQ(w_.pages[3].texts.at(0), c.first_text) << c.result;
        if (c.result < 2)
            EXPECT_EQ(labels, (std::vector<std::string>{c.branch})) << "_branch jumped";
        else
            EXPECT_TRUE(labels.empty()) << "the third choice stays in the label";
        EXPECT_EQ(w_.stack.size(), 1u);
        EXPECT_EQ(w_.stack.back().label, "ending");
        EXPECT_EQ(w_.pages.back().texts.at(0),
                  "The fog has lifted.\nLet us walk the round again from the top.");
        EXPECT_EQ(w_.calls.back(), "_FromStartScript()");
        // Nothing more happens until the restart takes the script away.
        const std::size_t pages = w_.pages.size();
        EXPECT_EQ(Run().code, "");
        EXPECT_EQ(w_.pages.size(), pages);
    }
}

TEST_F(DemoScript, TheStoryShowsEveryKindOfText) {
    std::vector<Page> pages;
    for (int result = 0; result < 3; ++result) {
        w_ = World{};
        w_.jump = [this](const std::string& l) { Jump(l); };
        PlayStory(result);
        pages.insert(pages.end(), w_.pages.begin(), w_.pages.end());
    }
    std::set<std::string> speakers;
    bool two_texts = false, two_lines = false, colour = false, ruby = false, japanese = false;
    for (const Page& p : pages) {
        speakers.insert(p.speaker);
        EXPECT_FALSE(p.face.empty()) << "every speaker shows a face";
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
    EXPECT_EQ(speakers, (std::set<std::string>{"Mira", "Teo"}));
    EXPECT_TRUE(two_texts);
    EXPECT_TRUE(two_lines);
    EXPECT_TRUE(colour);
    EXPECT_TRUE(ruby);
    EXPECT_TRUE(japanese);
}

// The host remembers the pages read by their numbers, and SKIP stops at the
// first page not read before: every page asks to be remembered, under a
// number of its own, the same whichever way the story went.
TEST_F(DemoScript, EveryPageIsRememberedAsReadUnderANumberOfItsOwn) {
    std::map<double, std::vector<std::string>> texts_by_number;
    for (int result = 0; result < 3; ++result) {
        w_ = World{};
        w_.jump = [this](const std::string& l) { Jump(l); };
        PlayStory(result);
        for (const Page& p : w_.pages) {
            EXPECT_TRUE(p.record) << p.texts.at(0);
            EXPECT_GE(p.number, 0) << p.texts.at(0);
            const auto at = texts_by_number.emplace(p.number, p.texts).first;
            EXPECT_EQ(at->second, p.texts) << "page " << p.number << " is one page";
        }
    }
    std::set<std::vector<std::string>> pages;
    for (const auto& entry : texts_by_number)
        pages.insert(entry.second);
    EXPECT_EQ(pages.size(), texts_by_number.size()) << "no page under two numbers";
    EXPECT_EQ(pages.size(), 9u) << "the story's pages";
}

TEST_F(DemoScript, ThePagesFromTheSavePointRepeatForTheSameChoice) {
    // A load replays the saved label: the same choice must give the same
    // pages in the same order.
    PlayStory(1);
    const std::vector<Page> first = w_.pages;
    w_ = World{};
    w_.jump = [this](const std::string& l) { Jump(l); };
    PlayStory(1);
    ASSERT_EQ(w_.pages.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(w_.pages[i].speaker, first[i].speaker);
        EXPECT_EQ(w_.pages[i].texts, first[i].texts);
    }
}

TEST_F(DemoScript, ALoadCallsLoadInitAndAnUnknownLabelIsAnError) {
    lua_getglobal(L_, "load_init");
    ASSERT_TRUE(lua_isfunction(L_, -1));
    EXPECT_EQ(lua_pcall(L_, 0, 0, 0), 0);
    lua_getglobal(L_, "demo_loaded");
    EXPECT_TRUE(lua_toboolean(L_, -1));
    EXPECT_TRUE(w_.calls.empty()) << "the engine ends the title a load was asked for on";

    lua_settop(L_, 0);
    lua_getglobal(L_, "_demo_loop_");
    lua_pushstring(L_, "nowhere");
    ASSERT_NE(lua_pcall(L_, 1, 3, 0), 0);
    EXPECT_NE(std::string(lua_tostring(L_, -1)).find("no label \"nowhere\""), std::string::npos);
}

}  // namespace
