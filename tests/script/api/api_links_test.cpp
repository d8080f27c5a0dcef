// Links through the script API: `_setlink` with its state texts, `_haslink`
// by the layer names' compare, `_clearlink`, and `_startlink` with the
// pointer, a cancel, a replay and the frame's argument checks.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <lua.hpp>

#include "app/settings.h"
#include "gamedata/common/script_variables.h"
#include "script/api/script_api.h"
#include "script/link_fixture.h"

namespace api_links_test {

namespace {

// Gives each test a fresh Lua state with the script functions registered, on top of the link
// fixture that supplies sprites, pointer, sounds, keys and replay. The tests call through Lua and
// then read the link state directly, so both the argument checks and the effects are covered.
class ApiLinksTest : public link_testing::LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tolua_script_api_open(state_);
    }
    void TearDown() override {
        // The state is closed first, while the objects of the base fixture still exist.
        lua_close(state_);
        LinkTest::TearDown();
    }

    // Runs `chunk`; "" when it succeeded, else the error text.
    std::string Run(const std::string& chunk) {
        std::string error;
        // A chunk that fails to load is not run, since the second call is skipped. Either failure
        // leaves its message on top of the stack.
        if (luaL_loadstring(state_, chunk.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0)
            error = lua_tostring(state_, -1);
        // Clearing the stack comes after the copy into a std::string, as the text from
        // lua_tostring belongs to Lua. It also keeps one call's leftovers out of the next.
        lua_settop(state_, 0);
        return error;
    }
    // The one result of `expression` through tostring.
    std::string Eval(const std::string& expression) {
        // This text is returned when the expression fails, and it equals none of the answers the
        // tests expect. The failure is reported as well, but the test goes on.
        std::string out = "(failed)";
        if (luaL_loadstring(state_, ("return tostring(" + expression + ")").c_str()) == 0 &&
            lua_pcall(state_, 0, 1, 0) == 0)
            out = lua_tostring(state_, -1);
        else
            ADD_FAILURE() << expression << ": " << lua_tostring(state_, -1);
        lua_settop(state_, 0);
        return out;
    }

    lua_State* state_ = nullptr;
};

TEST_F(ApiLinksTest, SetLinkTakesTheStatesUpToTheFirstEmptyOneAndNeedsASprite) {
    CSprite* sprite = Sprite(u"L", 100, 100);
    ASSERT_NE(sprite, nullptr);
    // Both flags start as true, so the checks for false below prove that setting a link clears
    // them.
    ScenarioLinks().link_mode = ScenarioLinks().cancellable = true;
    ASSERT_EQ(Run(R"(_setlink("L", 7.9, "n", "", "c", "", ""))"), "");
    ASSERT_EQ(ScenarioLinks().links.size(), 1u);
    const LinkEntry& link = ScenarioLinks().links[0];
    EXPECT_EQ(link.name, u"L");
    EXPECT_EQ(link.code, 7);
    // The texts are numbered from 0 and reading stops at the first empty one. "c" comes after the
    // gap and is dropped, so the link has one state.
    EXPECT_EQ(link.states, (std::map<std::int32_t, std::string>{{0, "n"}}));
    EXPECT_EQ(sprite->animation_name, "n");
    EXPECT_EQ(sprite->flags, kLinkPlayLoop);
    EXPECT_FALSE(ScenarioLinks().link_mode);
    EXPECT_FALSE(ScenarioLinks().cancellable);

    // No sprite: no link. nil texts are empty; a value that is no number is
    // the smallest integer.
    ASSERT_EQ(Run(R"(_setlink("nothing", 1, "n", "p", "c", "s", "e"))"), "");
    // The sprite already has a link, and a second one with the same name is added beside it
    // without replacing it.
    ASSERT_EQ(Run(R"(_setlink("L", QuietNaN, nil, "p", nil, nil, nil))"), "");
    ASSERT_EQ(ScenarioLinks().links.size(), 2u);
    // Written as a subtraction because 2147483648 does not fit an int, so the plain negative
    // literal would have a wider type.
    EXPECT_EQ(ScenarioLinks().links[1].code, -2147483647 - 1);
    // The nil in first place ends the list at once, so "p" is not stored.
    EXPECT_TRUE(ScenarioLinks().links[1].states.empty());
    EXPECT_EQ(sprite->animation_name, "n");  // the empty name names no animation
    // A nil text is accepted, but a missing argument is not: with six given, the check stops at
    // the seventh.
    EXPECT_EQ(Run(R"(_setlink("L", 1, "n", "p", "c", "s"))"),
              "error in function '_setlink'.\n     argument #7 is '[no object]'; 'string' "
              "expected.\n");
}

TEST_F(ApiLinksTest, HasLinkComparesLikeLayerNamesAndClearingTwiceIsHarmless) {
    for (const char* name : {R"("x")", R"("")", "nil"})
        EXPECT_EQ(Eval(std::string("_haslink(") + name + ")"), "false") << name;
    ASSERT_NE(Sprite(u"Btn", 100, 100), nullptr);
    ASSERT_EQ(Run(R"(_setlink("Btn", 3, "n", "", "", "", ""))"), "");
    // Whole names are compared without case, so neither the prefix "Bt" nor "Btn " with its space
    // matches. An empty or nil name matches as soon as there is a link, while the loop above got
    // false for both from an empty list.
    const struct {
        const char* name;
        const char* answer;
    } cases[] = {
        {R"("bTN")", "true"}, {R"("Btn")", "true"}, {"nil", "true"},        {R"("")", "true"},
        {R"("x")", "false"},  {R"("Bt")", "false"}, {R"("Btn ")", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(std::string("_haslink(") + c.name + ")"), c.answer) << c.name;
    EXPECT_EQ(Run("_clearlink()"), "");
    EXPECT_TRUE(ScenarioLinks().links.empty());
    EXPECT_EQ(Eval(R"(_haslink(""))"), "false");
    EXPECT_EQ(Run("_clearlink()"), "");
    EXPECT_TRUE(ScenarioLinks().links.empty());
    // Clearing removes the links but leaves their sprite on the screen.
    EXPECT_NE(FindSprite(u"Btn"), nullptr);
    EXPECT_EQ(Run("_clearlink(1)"),
              "error in function '_clearlink'.\n     argument #1 is 'number'; '[no object]' "
              "expected.\n");
    EXPECT_EQ(Run("_haslink()"),
              "error in function '_haslink'.\n     argument #1 is '[no object]'; 'string' "
              "expected.\n");
}

TEST_F(ApiLinksTest, StartLinkPutsThePointerOnTheCursorSpriteOnlyWhenAsked) {
    // Each case gives the option, the moves queued on the cursor sprite and the pointer positions
    // expected. A standing sprite is met where it is, at (300, 200); one with a queued move is met
    // at the end of that move, at (500, 50).
    struct Case {
        const char* what;
        bool auto_move;
        std::vector<LayerItem> items;
        std::vector<POINT> moves;
    };
    std::vector<Case> cases;
    cases.push_back({"option off", false, {}, {}});
    cases.push_back({"standing", true, {}, {POINT{300, 200}}});
    cases.push_back(
        {"a queued move", true, {LayerItem(2, 0, 1.0, 500.0f, 50.0f)}, {POINT{500, 50}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLinks();
        pointer_.moves.clear();
        Settings.CursorAutoMove = c.auto_move ? 1 : 0;
        CSprite* cursor = Link(u"cur", 1, 300, 200);
        cursor->items = c.items;
        ASSERT_EQ(Run(R"(_startlink(true, "cur", "Cancel"))"), "");
        // Fatal, because the loop below indexes both lists by the expected count.
        ASSERT_EQ(pointer_.moves.size(), c.moves.size());
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            EXPECT_EQ(pointer_.moves[i].x, c.moves[i].x);
            EXPECT_EQ(pointer_.moves[i].y, c.moves[i].y);
        }
        const ScenarioLinkState& l = ScenarioLinks();
        EXPECT_TRUE(l.link_mode);
        EXPECT_TRUE(l.cancellable);
        EXPECT_EQ(l.cancel_name, u"Cancel");
        // The call returns with one choice still pending, as nothing has been picked.
        EXPECT_EQ(l.pending, 1);
    }
    // No cursor layer given: the pointer stays.
    ResetLinks();
    // The last case left the option on, so an unmoved pointer here is due to the nil cursor name
    // alone.
    pointer_.moves.clear();
    Link(u"cur", 1, 300, 200);
    ASSERT_EQ(Run(R"(_startlink(nil, nil, nil))"), "");
    EXPECT_TRUE(pointer_.moves.empty());
    EXPECT_FALSE(ScenarioLinks().cancellable);
    EXPECT_TRUE(ScenarioLinks().cancel_name.empty());
    EXPECT_EQ(Run(R"(_startlink(true, "cur"))"),
              "error in function '_startlink'.\n     argument #3 is '[no object]'; 'string' "
              "expected.\n");
}

// If a link carries the cancel name, its code is stored as if it had been picked, here 9 with
// se001. Otherwise the answer is -1 with se002. The third row differs from the link in one capital
// and already counts as absent, unlike the compare in `_haslink`.
TEST_F(ApiLinksTest, ACancelChoosesTheCancelLinkOrAnswersMinusOne) {
    struct Case {
        const char* cancel;
        std::int32_t code;
        std::vector<std::u16string> sounds;
    };
    const Case cases[] = {
        {"Cancel", 9, {u"se001"}},
        {"Absent", -1, {u"se002"}},
        {"cancel", -1, {u"se002"}},  // link names compare with case here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancel);
        ResetLinks();
        // 99 is neither of the expected answers, so a cancel that stores nothing would be noticed.
        SetScriptVar("Code", 99);
        Link(u"Go", 4, 100, 100);
        Link(u"Cancel", 9, 300, 100);
        ASSERT_EQ(Run(std::string(R"(_startlink(true, "", ")") + c.cancel + R"("))"), "");
        // The lock is lifted by hand so that the key press below counts as a cancel.
        ScenarioLinks().cancel_lock = false;
        KeyDown(VK_ESCAPE);
        EXPECT_EQ(GetScriptVar("Code"), c.code);
        EXPECT_EQ(sounds_, c.sounds);
        // The links are used up and the mode ends whichever answer was given.
        EXPECT_TRUE(ScenarioLinks().links.empty());
        EXPECT_FALSE(ScenarioLinks().link_mode);
    }
}

TEST_F(ApiLinksTest, AReplayTakesTheRecordedValueWithoutWaiting) {
    // One recorded choice with the value 8 serves the first `_startlink`; the second call finds
    // none left.
    ScenarioChoices().records = {{1, 8}};
    replay_.replaying = true;
    // With the option on and a cursor name given, a normal start would move the pointer. That no
    // move is recorded shows that the replay path skips it.
    Settings.CursorAutoMove = 1;
    SetScriptVar("Code", 0);
    Link(u"A", 8, 100, 100);
    ASSERT_EQ(Run(R"(_startlink(false, "A", ""))"), "");
    EXPECT_EQ(GetScriptVar("Code"), 8);
    EXPECT_EQ(ScenarioLinks().pending, 0);
    EXPECT_FALSE(ScenarioLinks().link_mode);
    EXPECT_TRUE(ScenarioLinks().links.empty());
    EXPECT_TRUE(pointer_.moves.empty());
    // The records are used up: logged, and "Code" stays.
    Link(u"A", 8, 100, 100);
    SetScriptVar("Code", 5);
    ASSERT_EQ(Run(R"(_startlink(false, "A", ""))"), "");
    EXPECT_EQ(GetScriptVar("Code"), 5);
    EXPECT_EQ(ScenarioLinks().pending, 0);
    bool logged = false;
    // The search is for a part of the line, so other text around the message does not matter.
    for (const std::string& line : Lines())
        logged |= line.find("Script Loading Error. startlink") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace

}  // namespace api_links_test
