// Touch areas and idle labels: placing areas, the exact layer names, clicks
// on fully visible layers, the idle countdown and its restart, the frame's
// conditions, layers that go, and labels that change the list while it is
// walked.

#include <string>
#include <vector>

#include <lua.hpp>

#include "device/effect_runtime_fake.h"
#include "script/host/script_engine.h"
#include "script/link_fixture.h"
#include "script/scenario_page.h"
#include "script/state/frame_menu_port.h"
#include "script/state/scenario_effects.h"

namespace {

// Answers the question about input activity from a switch, so a test can restart or continue the
// idle count without real input.
class ScriptedEffects final : public effect_testing::quiet_effects_t {
public:
    bool input_active() override { return active; }
    bool active = false;
};

// Both answers come from the same switch, so a menu cannot be open for one caller and hidden for
// another.
class ScriptedMenus final : public FrameMenuPort {
public:
    bool FrameMenuHolds() override { return open; }
    bool AllMenusHidden() override { return !open; }
    bool open = false;
};

// Runs the touch areas against a real script engine. A label is the name of a Lua function, and
// each function adds its name to the global string "calls", so which labels ran and in what order
// reads as text such as "a;b;".
class TouchTest : public link_testing::LinkTest {
protected:
    // The base set-up comes first, then the two ports are replaced by this fixture's own. The
    // engine must be running before the Lua functions can be defined.
    void SetUp() override {
        LinkTest::SetUp();
        InstallPort<tavrin::effect::runtime_port_t>(&effects_);
        InstallPort<FrameMenuPort>(&menus_);
        ASSERT_TRUE(InitScriptEngine());
        Run("calls = ''");
        for (const char* name : {"a", "b", "c", "idle", "other"})
            Run(std::string("function ") + name + "() calls = calls .. '" + name + ";' end");
    }
    void TearDown() override {
        // A test may leave a function here that refers to one of its local variables, so it is
        // removed before the next test can call it.
        ShellHooks().frame.menu_widget_busy.Clear();
        Shell.ScreenScale = 1.0;
        LinkTest::TearDown();
    }

    // A failed assertion leaves only this helper, not the calling test, which then goes on with
    // the chunk not run.
    static void Run(const std::string& chunk) {
        lua_State* state = GetScriptEngine()->state;
        ASSERT_EQ(luaL_dostring(state, chunk.c_str()), 0) << chunk;
    }
    // The calls since the last look, emptied.
    static std::string Calls() {
        lua_State* state = GetScriptEngine()->state;
        lua_getglobal(state, "calls");
        // The text belongs to Lua, so it is copied into a string before the value is popped. A
        // value that is not text counts as no calls.
        std::string calls = lua_tostring(state, -1) ? lua_tostring(state, -1) : "";
        lua_pop(state, 1);
        lua_pushstring(state, "");
        lua_setglobal(state, "calls");
        return calls;
    }
    // A layer `name` at (x, y) with its alpha.
    static CLayer* Layer(const std::u16string& name, float x, float y, std::uint32_t alpha = 255) {
        // Checked with EXPECT because ASSERT cannot be used in a function that returns a value.
        // The null test below takes its place.
        EXPECT_EQ(CreateColorLayer(name, 0xFFFFFFFFu, 10, 100, 100), S_OK);
        CLayer* layer = FindLayer(name);
        EXPECT_NE(layer, nullptr);
        if (layer) {
            layer->position[0] = x;
            layer->position[1] = y;
            // The alpha is the top byte of the colour; the mask keeps the three colour bytes as
            // they are.
            layer->color = (layer->color & 0x00FFFFFFu) | (alpha << 24);
        }
        return layer;
    }
    // One frame: a click at (x, y) or none, input activity as given.
    void Frame(double dt, bool click = false, std::int32_t x = 0, std::int32_t y = 0,
               bool active = false) {
        // Writes the scenario's input directly and runs only the touch step, so no process or
        // other part of a frame can take the click first.
        ScenarioInput& in = Scenario().input;
        in.cursor = POINT{x, y};
        in.left_triggered = click;
        effects_.active = active;
        RunTouchAreas(dt);
    }

    ScriptedEffects effects_;
    ScriptedMenus menus_;
};

TEST_F(TouchTest, StandTouchTakesFractionsOfTheVirtualScreenThenTheScreenScale) {
    Shell.ScreenScale = 1.5;
    ScenarioLayers().current_layer_name = u"Stand";
    struct Case {
        double x, y, w, h;
        float want[4];
    };
    // A position whose size is below 1 is a fraction of 1280 by 720, anything else is in pixels,
    // and the result is scaled: 0.5 gives 0.5 * 1280 * 1.5 = 960, while 1.0 is one pixel and gives
    // 1.5. Width and height are scaled only.
    const Case cases[] = {
        {0.5, 0.5, 100, 50, {960.0f, 540.0f, 150.0f, 75.0f}},
        {-0.25, 300, 10, 10, {-480.0f, 450.0f, 15.0f, 15.0f}},
        {1.0, 0.99, 0, 2, {1.5f, 1069.2f, 0.0f, 3.0f}},
        {-1.0, 0.0, 1, 1, {-1.5f, 0.0f, 1.5f, 1.5f}},
    };
    // An empty layer name stands for the current layer, so the four calls end up as four areas in
    // one entry for "Stand".
    for (const Case& c : cases)
        ScriptStandTouch(u"", "a", c.x, c.y, c.w, c.h);
    ASSERT_EQ(ScenarioTouch().entries.size(), 1u);
    const TouchEntry& entry = ScenarioTouch().entries[0];
    EXPECT_EQ(entry.layer, u"Stand");
    ASSERT_EQ(entry.areas.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TouchArea& a = entry.areas[i];
        EXPECT_EQ(a.label, "a");
        EXPECT_FLOAT_EQ(a.x, cases[i].want[0]) << i;
        EXPECT_FLOAT_EQ(a.y, cases[i].want[1]) << i;
        EXPECT_FLOAT_EQ(a.width, cases[i].want[2]) << i;
        EXPECT_FLOAT_EQ(a.height, cases[i].want[3]) << i;
    }
}

// Names differ by case, so "Alice" and "alice" get separate entries. The idle label creates the
// entry, and the later area for the same name joins it instead of starting another.
TEST_F(TouchTest, EntriesAreFoundByTheExactNameAndAnIdleLabelMayComeFirst) {
    ScriptStandFree(u"Alice", "idle", 3.0);
    ScriptStandTouch(u"alice", "a", 0, 0, 10, 10);
    ScriptStandTouch(u"Alice", "b", 0, 0, 10, 10);
    const auto& entries = ScenarioTouch().entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].layer, u"Alice");
    ASSERT_EQ(entries[0].idle.size(), 1u);
    EXPECT_DOUBLE_EQ(entries[0].idle[0].interval, 3.0);
    // A new idle label starts with its full interval to run.
    EXPECT_DOUBLE_EQ(entries[0].idle[0].remaining, 3.0);
    ASSERT_EQ(entries[0].areas.size(), 1u);
    EXPECT_EQ(entries[0].areas[0].label, "b");
    EXPECT_EQ(entries[1].layer, u"alice");
}

TEST_F(TouchTest, AClickCallsEveryAreaAroundItInListOrderOnAFullyVisibleLayer) {
    CLayer* layer = Layer(u"L", 400, 300);
    // Only the size grows, not the offset. Area b is centred at 400 + 50 = 450 and reaches 20 / 2
    // * 2 = 20 to each side, which gives 430 to 470.
    layer->scale[0] = 2.0f;                       // half sizes grow with the layer's scale
    ScriptStandTouch(u"L", "a", 0, 0, 100, 100);  // x 300..500, y 250..350
    ScriptStandTouch(u"L", "b", 50, 0, 20, 20);   // x 430..470, y 290..310
    ScriptStandTouch(u"L", "c", -90, 0, 10, 10);  // x 300..320, y 295..305
    struct Case {
        const char* what;
        bool click;
        POINT at;
        std::uint32_t alpha;
        RECT content;
        std::string calls;
    };
    const RECT screen{0, 0, 1280, 720};
    // The point (445, 305) lies in a and b, and both run in the order they were added. The last
    // case moves the left edge of the content to 460, so the same point falls outside it.
    const Case cases[] = {
        {"both overlapping areas", true, {445, 305}, 255, screen, "a;b;"},
        {"one area", true, {305, 300}, 255, screen, "a;c;"},
        {"the big area only", true, {350, 340}, 255, screen, "a;"},
        {"right edge is outside", true, {500, 300}, 255, screen, ""},
        {"no click", false, {445, 305}, 255, screen, ""},
        {"alpha 254", true, {445, 305}, 254, screen, ""},
        {"outside the content rectangle", true, {445, 305}, 255, {460, 0, 1280, 720}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rectangle is a global that outlives the loop, which is why it is put back at the end
        // of the test.
        Shell.ContentRect = c.content;
        layer->color = (layer->color & 0x00FFFFFFu) | (c.alpha << 24);
        Frame(0.01, c.click, c.at.x, c.at.y);
        EXPECT_EQ(Calls(), c.calls);
    }
    Shell.ContentRect = screen;
}

TEST_F(TouchTest, AnIdleLabelIsCalledEveryIntervalOfNoInputAndInputRestartsIt) {
    CLayer* layer = Layer(u"L", 400, 300);
    ScriptStandFree(u"L", "idle", 3.0);
    struct Step {
        double dt;
        bool active;
        std::uint32_t alpha;
        std::string calls;
        double remaining;
    };
    // Three steps of 1.0 use up the interval of 3.0, the label runs and the count starts over.
    // Input or an alpha of 254 restarts it rather than pausing it. In the last step 5.0 passes
    // with 0.5 left: one call, and the excess is dropped.
    const Step steps[] = {
        {1.0, false, 255, "", 2.0},      {1.0, false, 255, "", 1.0},
        {1.0, false, 255, "idle;", 3.0}, {1.5, false, 255, "", 1.5},
        {0.5, true, 255, "", 3.0},                                    // input restarts the count
        {2.0, false, 255, "", 1.0},      {0.5, false, 254, "", 3.0},  // not fully visible
        {2.5, false, 255, "", 0.5},      {5.0, false, 255, "idle;", 3.0},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        layer->color = (layer->color & 0x00FFFFFFu) | (s.alpha << 24);
        // The click stays off, so the restart in the fifth step comes from the activity answer
        // alone.
        Frame(s.dt, false, 0, 0, s.active);
        EXPECT_EQ(Calls(), s.calls);
        EXPECT_DOUBLE_EQ(ScenarioTouch().entries[0].idle[0].remaining, s.remaining);
    }
    // A click counts as input too.
    Frame(2.0);
    // The click hits no area and the activity answer is off. Without counting as input it would
    // leave 3.0 - 2.0 - 0.1 = 0.9.
    Frame(0.1, true, 10, 10);
    EXPECT_DOUBLE_EQ(ScenarioTouch().entries[0].idle[0].remaining, 3.0);
}

TEST_F(TouchTest, NothingRunsWhileAMenuAWidgetASystemWindowOrTheHistoryIsOpen) {
    Layer(u"L", 400, 300);
    ScriptStandTouch(u"L", "a", 0, 0, 100, 100);
    ScriptStandFree(u"L", "idle", 1.0);
    bool widget = false;
    // The function reads the local variable each time it is asked, so changing it in the loop
    // changes the answer.
    ShellHooks().frame.menu_widget_busy.Set([&widget] { return widget; });
    // Exactly one blocker is open in each turn, so each of them has to stop the step by itself.
    for (int blocker = 0; blocker < 4; ++blocker) {
        SCOPED_TRACE(blocker);
        menus_.open = blocker == 0;
        widget = blocker == 1;
        fakes_.system_window = blocker == 2;
        fakes_.backlog_shown = blocker == 3;
        // The frame is long enough for the idle label and the click is inside the area, so either
        // would run if not blocked. The count must not move either.
        Frame(5.0, true, 400, 300);
        EXPECT_EQ(Calls(), "");
        EXPECT_DOUBLE_EQ(ScenarioTouch().entries[0].idle[0].remaining, 1.0);
    }
    menus_.open = widget = fakes_.system_window = fakes_.backlog_shown = false;
    Frame(5.0, true, 400, 300);
    EXPECT_EQ(Calls(), "a;");  // the click restarts the idle count
}

TEST_F(TouchTest, TheEntryOfALayerThatWentIsRemovedAndTheOthersStay) {
    Layer(u"A", 100, 100);
    Layer(u"B", 300, 100);
    ScriptStandFree(u"A", "idle", 1.0);
    ScriptStandFree(u"Gone", "other", 1.0);
    ScriptStandFree(u"B", "other", 1.0);
    // "Gone" never had a layer, so its entry is dropped without a call and "other" is recorded
    // once, for B.
    Frame(1.0);
    EXPECT_EQ(Calls(), "idle;other;");
    ASSERT_EQ(ScenarioTouch().entries.size(), 2u);
    // Removing the layer does not touch the list. The entry goes in the next frame, when its layer
    // is no longer found.
    RemoveLayers(u"A");
    Frame(0.1);
    ASSERT_EQ(ScenarioTouch().entries.size(), 1u);
    EXPECT_EQ(ScenarioTouch().entries[0].layer, u"B");
}

// A label may remove layers, add touch entries or empty the list while the
// list is walked: the walk goes on safely and new entries wait a frame.
TEST_F(TouchTest, LabelsThatChangeLayersAndTheListDuringTheWalkAreSafe) {
    lua_State* state = GetScriptEngine()->state;
    // Registered as plain C functions, since a lambda without captures converts to one. Returning
    // 0 tells Lua that there are no results.
    lua_register(state, "_test_clear", [](lua_State*) -> int {
        RemoveLayers(nullptr);
        return 0;
    });
    lua_register(state, "_test_add", [](lua_State*) -> int {
        ScriptStandTouch(u"A", "a", 0, 0, 50, 50);
        ScriptStandFree(u"New", "idle", 0.5);
        return 0;
    });
    lua_register(state, "_test_empty", [](lua_State*) -> int {
        ClearTouchAreas();
        return 0;
    });
    // The Lua wrappers record their name before they act, so the call is noted even when the
    // action ends the walk.
    Run("function clear() calls = calls .. 'clear;' _test_clear() end");
    Run("function add() calls = calls .. 'add;' _test_add() end");
    Run("function empty() calls = calls .. 'empty;' _test_empty() end");

    Layer(u"A", 100, 100);
    Layer(u"New", 100, 100);
    ScriptStandTouch(u"A", "add", 0, 0, 50, 50);
    ScriptStandTouch(u"A", "b", 0, 0, 50, 50);
    // The label "add" appends an area to the entry being walked, and that area is reached in the
    // same frame. The entry for "New" lies past the end the walk started with, so its 0.5 is not
    // reduced by the 0.1.
    Frame(0.1, true, 100, 100);
    EXPECT_EQ(Calls(), "add;b;a;");  // the area added to this entry runs too
    ASSERT_EQ(ScenarioTouch().entries.size(), 2u);
    EXPECT_DOUBLE_EQ(ScenarioTouch().entries[1].idle[0].remaining, 0.5);  // waited

    // Only the touch list is emptied here; both layers are still present for the next part.
    ClearTouchAreas();
    ScriptStandTouch(u"A", "clear", 0, 0, 50, 50);
    ScriptStandTouch(u"A", "b", 0, 0, 50, 50);
    ScriptStandFree(u"A", "idle", 1.0);
    ScriptStandFree(u"New", "idle", 1.0);
    // The first label removes the layers. Area b and the idle labels, which 2.0 would have made
    // due, must not run for a layer that is gone.
    Frame(2.0, true, 100, 100);
    EXPECT_EQ(Calls(), "clear;");
    // One more frame finds no layer for either entry and removes both.
    Frame(0.1);
    EXPECT_TRUE(ScenarioTouch().entries.empty());

    // The clear label removed this layer, so it has to be made again.
    Layer(u"A", 100, 100);
    ScriptStandTouch(u"A", "empty", 0, 0, 50, 50);
    ScriptStandTouch(u"A", "b", 0, 0, 50, 50);
    // Emptying the list from inside the first label ends the walk: b belonged to the same entry
    // and no longer exists.
    Frame(0.1, true, 100, 100);
    EXPECT_EQ(Calls(), "empty;");
    EXPECT_TRUE(ScenarioTouch().entries.empty());
}

// The touch areas follow the argument: they stay while the layers are kept and go when the layers
// are cleared.
TEST_F(TouchTest, ClearingTheLayersOfTheDisplayClearsTheTouchAreasToo) {
    Layer(u"A", 100, 100);
    ScriptStandFree(u"A", "idle", 1.0);
    ClearScenarioDisplay(false);
    EXPECT_EQ(ScenarioTouch().entries.size(), 1u);
    ClearScenarioDisplay(true);
    EXPECT_TRUE(ScenarioTouch().entries.empty());
}

TEST_F(TouchTest, ThePlainAnswerOfInputActivityReadsTheInputSnapshot) {
    // Takes the scripted effects out again, so that the question reaches the port's plain answer.
    ResetPortsForTesting();
    struct Case {
        const char* what;
        void (*change)(DIApplication& di);
        bool active;
    };
    // Keys count by their change against the previous state, so going up is activity as well. With
    // an axis maximum of 1000 a stick at -950 counts and one at 300 is taken as resting.
    const Case cases[] = {
        {"nothing", [](DIApplication&) {}, false},
        {"a key went down", [](DIApplication& di) { di.keys['A'] = 0x80; }, true},
        {"a key went up", [](DIApplication& di) { di.previous_keys['A'] = 0x80; }, true},
        {"the pointer moved", [](DIApplication& di) { di.mouse_state.x = 3; }, true},
        {"the wheel turned", [](DIApplication& di) { di.mouse_state.wheel = -120; }, true},
        {"a button went down", [](DIApplication& di) { di.mouse_state.buttons[1] = 0x80; }, true},
        {"a pad button", [](DIApplication& di) { di.pad.joy.rgbButtons[2] = 0x80; }, true},
        {"the stick", [](DIApplication& di) { di.pad.stick_x = -950; }, true},
        {"the stick resting", [](DIApplication& di) { di.pad.stick_y = 300; }, false},
    };
    SetScenarioInputSource(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DIApplication& di = *input_;
        // Current and previous state are cleared together. Leaving either from the case before
        // would look like a change.
        di.keys['A'] = di.previous_keys['A'] = 0;
        di.mouse_state = di.previous_mouse_state = DIMouseState{};
        di.pad = di.previous_pad = DIPadState{};
        di.axis_max = 1000;
        c.change(di);
        // The answer is taken from the scenario's snapshot, so the snapshot must be read after the
        // change and before the question.
        ReadScenarioInput(Scenario().input);
        EXPECT_EQ(Effects().input_active(), c.active);
    }
}

}  // namespace
