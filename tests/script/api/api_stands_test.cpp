// Stands and animated portraits through the script API on the recording
// device: `_stand` showing, replacing, moving, fading and clearing stands;
// `_stand_touch` and `_stand_free` filling the touch list; the portrait
// commands, which log the missing library or only take their arguments.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api_layer_fixture.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "base/trans_code.h"
#include "platform/codepage.h"
#include "script/scenario_touch.h"
#include "script/stage/scenario_stands.h"

namespace api_stands_test {

namespace {

using api_testing::ApiLayersTest;

// Adds stand pictures and an empty touch list to the shared layer fixture. The log switch and the
// screen scale are globals that some tests change, so both are saved here and put back in
// TearDown.
class ApiStandsTest : public ApiLayersTest {
protected:
    void SetUp() override {
        ApiLayersTest::SetUp();
        // Effects have to be on for fades to keep the time the script gives; with them off the
        // clearing fade below gets a duration of 0.
        Settings.AdvEffectEnable = 1;
        ClearTouchAreas();
        WritePicture("bmp/stand/s_ml01a.png", 40, 80, 0xFFFF0000u);
        WritePicture("bmp/stand/s_ml01b.png", 40, 80, 0xFF00FF00u);
        WritePicture("bmp/stand/s_tv01a.png", 40, 80, 0xFF0000FFu);
        WritePicture("bmp/stand/s_tv02l.png", 40, 80, 0xFF0000FFu);
        WritePicture("bmp/stand/s_a.png", 40, 80, 0xFFFFFFFFu);
        saved_log_ = LogEnabled.load();
        saved_scale_ = Shell.ScreenScale;
    }
    void TearDown() override {
        LogEnabled.store(saved_log_);
        Shell.ScreenScale = saved_scale_;
        ClearTouchAreas();
        ApiLayersTest::TearDown();
    }

    // Picks out the entries of kind 1, in list order. The pointers lead into the live list, so
    // fetch them again after a command that adds or removes layers.
    std::vector<const LayerEntry*> Stands() const {
        std::vector<const LayerEntry*> out;
        for (const LayerEntry& e : ScenarioLayers().entries)
            if (e.kind == 1)
                out.push_back(&e);
        return out;
    }
    // The number of log lines holding `text`.
    std::size_t Logged(const std::string& text) const {
        // Held in a local so that begin() and end() below belong to the same vector.
        const std::vector<std::string> lines = Lines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(),
            [&text](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    // The error a chunk raises, "" when it runs.
    std::string ErrorOf(const std::string& chunk) {
        std::string error;
        if (luaL_loadstring(state_, chunk.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0)
            error = lua_tostring(state_, -1);
        // Runs after the message has been copied into `error`; Lua may free its own string once it
        // is off the stack.
        lua_settop(state_, 0);
        return error;
    }
    static std::string ArgumentError(const std::string& function, int position,
                                     const std::string& found, const std::string& expected) {
        // Must match the binding's text to the character, line break and indentation included, as
        // the tests compare whole messages.
        return "error in function '" + function + "'.\n     argument #" + std::to_string(position) +
               " is '" + found + "'; '" + expected + "' expected.\n";
    }

    std::int32_t saved_log_ = 1;
    double saved_scale_ = 1.0;
};

TEST_F(ApiStandsTest, TheSameCharacterAtPlaceOneIsReplacedInPlace) {
    Run(R"(_stand("s_ml01a", 4, 0, 0))");
    Run(R"(_stand("s_tv01a", 5, 0, 0))");
    EXPECT_EQ(Current(), "s_tv01a");
    // Place 1 stands for no position of its own here: the new picture takes over the place, scale
    // and priority of the stand it replaces, which was at place 4.
    Run(R"(_stand("s_ml01b", 1, 0, 0))");
    ASSERT_EQ(Stands().size(), 2u);
    EXPECT_EQ(FindLayer(u"s_ml01a"), nullptr);
    CLayer* b = FindLayer(u"s_ml01b");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->position[0], 320.0f);
    EXPECT_FLOAT_EQ(b->position[1], 324.0f);
    EXPECT_FLOAT_EQ(b->scale[0], 0.8f);
    EXPECT_EQ(b->stand_position, 4);
    EXPECT_EQ(FindLayerEntryByLayer(b)->priority, 108);
    // The other character, at place 5, is left alone.
    EXPECT_NE(FindLayer(u"s_tv01a"), nullptr);
    EXPECT_EQ(Current(), "s_ml01b");
}

TEST_F(ApiStandsTest, AnotherPlaceMovesTheOneLayerWithTheTruncatedEasing) {
    Run(R"(_stand("s_ml01a", 4, 0.5, 0))");
    CLayer* layer = FindLayer(u"s_ml01a");
    ASSERT_NE(layer, nullptr);
    RunLayerPrograms(1.0);  // the fade-in ends
    // Place and easing are cut to integers: 5.7 becomes place 5 and 2.9 becomes curve 2. Rounding
    // would give 6 and 3.
    Run(R"(_stand("s_ml01a", 5.7, 0.5, 2.9))");
    ASSERT_EQ(Stands().size(), 1u);
    // The same layer object is moved; it is not removed and made again.
    EXPECT_EQ(FindLayer(u"s_ml01a"), layer);
    EXPECT_EQ(layer->stand_position, 5);
    ASSERT_GE(layer->items.size(), 2u);
    EXPECT_EQ(layer->items[0].kind, 2);
    EXPECT_EQ(layer->items[0].curve, 2);
    EXPECT_DOUBLE_EQ(layer->items[0].duration, 0.5);
    RunLayerPrograms(0.0);
    RunLayerPrograms(0.6);
    // 0.6 s is past the 0.5 s move, so the layer has arrived at the centre of place 5.
    EXPECT_FLOAT_EQ(layer->position[0], 960.0f);
}

TEST_F(ApiStandsTest, AnEmptyNameFadesOnlyTheStandAtThatPlace) {
    Run(R"(_stand("s_ml01a", 4, 0, 0) _stand("s_tv01a", 5, 0, 0))");
    // nil counts as the empty name. The stand stays in the list after the call, because its
    // removal is part of the layer's own program.
    Run(R"(_stand(nil, 5, 0.5, 0))");
    CLayer* tv = FindLayer(u"s_tv01a");
    ASSERT_NE(tv, nullptr);
    // First the fade with the script's time, then a second item; once both have run the stand is
    // gone, as the last checks show.
    ASSERT_EQ(tv->items.size(), 2u);
    EXPECT_EQ(tv->items[0].kind, 4);
    EXPECT_DOUBLE_EQ(tv->items[0].duration, 0.5);
    EXPECT_EQ(tv->items[1].kind, 10);
    EXPECT_TRUE(FindLayer(u"s_ml01a")->items.empty());
    RunLayerPrograms(0.0);
    RunLayerPrograms(0.6);
    ASSERT_EQ(Stands().size(), 1u);
    EXPECT_EQ(Stands()[0]->name, u"s_ml01a");
}

TEST_F(ApiStandsTest, AnEmptyNameAtPlaceOneRemovesEveryStandAtOnce) {
    struct Case {
        const char* what;
        bool effects;
        bool replaying;
        const char* time;
        double fade;
    };
    // A negative time selects the default of 0.3 s. Effects being off, or a replay, override the
    // script's 2 s and give 0.
    const Case cases[] = {
        {"a negative time", true, false, "-1", 0.3},
        {"time 0", true, false, "0", 0.0},
        {"effects off", false, false, "2", 0.0},
        {"replaying", true, true, "2", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous pass left, such as its BG layer, so each case starts from the
        // same two stands.
        RemoveLayers(nullptr);
        Settings.AdvEffectEnable = 1;
        neighbours_.replaying = false;
        Run(R"(_stand("s_ml01a", 4, 0, 0) _stand("s_tv01a", 5, 0, 0))");
        AddLayer(u"BG", 0);
        // Switched only after the stands are up, so that the case affects the clearing and nothing
        // before it.
        Settings.AdvEffectEnable = c.effects ? 1 : 0;
        neighbours_.replaying = c.replaying;
        Run(std::string(R"(_stand("", 1, )") + c.time + ", 0)");
        EXPECT_TRUE(Stands().empty());
        EXPECT_NE(FindLayer(u"BG"), nullptr);
        // The screen as it was fades out above, and goes when its fade ends.
        const LayerEntry* fade = FindLayerEntry(u"FADE");
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->priority, 199);
        ASSERT_EQ(fade->layer->items.size(), 2u);
        EXPECT_EQ(fade->layer->items[0].kind, 4);
        EXPECT_DOUBLE_EQ(fade->layer->items[0].duration, c.fade);
        RunLayerPrograms(0.0);
        // The extra 0.01 carries the program past its end, also when the fade lasts 0 s.
        RunLayerPrograms(c.fade + 0.01);
        EXPECT_EQ(FindLayerEntry(u"FADE"), nullptr);
    }
    neighbours_.replaying = false;
}

TEST_F(ApiStandsTest, ALeftPictureServesALeftPlaceAndBadPlacesAreIgnored) {
    // The only file is s_tv02l.png, so the left half of the screen is served by adding "l" to the
    // name. The entry keeps the name the script gave.
    Run(R"(_stand("s_tv02", 4, 0, 0))");
    ASSERT_EQ(Stands().size(), 1u);
    EXPECT_EQ(Stands()[0]->name, u"s_tv02");
    RemoveLayers(nullptr);
    // No "r" picture for the right half: no stand.
    Run(R"(_stand("s_tv02", 5, 0, 0))");
    EXPECT_TRUE(Stands().empty());
    // Place 0, and a place that is not a number (the smallest integer).
    Run(R"(_stand("s_ml01a", 0, 0, 0) _stand("s_ml01a", QuietNaN, 0, 0))");
    EXPECT_TRUE(ScenarioLayers().entries.empty());
    // A refused place still leaves one log line, which quotes the number after its conversion to
    // an integer.
    EXPECT_EQ(Logged("position 0 is not 1 to 10"), 1u);
    EXPECT_EQ(Logged("position -2147483648 is not 1 to 10"), 1u);
}

TEST_F(ApiStandsTest, TouchAreasAndIdleLabelsGoToTheNamedOrLastLayer) {
    Run(R"(_stand("s_a", 3, 0, 0))");
    Shell.ScreenScale = 2.0;
    // With a screen scale of 2, x 0.5 is a fraction of the 1280 width: 0.5 x 1280 x 2 = 1280. 300
    // is no fraction and is only scaled, to 600, as the sizes are from 10 to 20.
    Run(R"(_stand_touch("", "t\228p", 0.5, 300, 10, 10))");
    Run(R"(_stand_touch(nil, "far", -0.5, 0.999999999, 4, 6))");
    // An empty name means the last named layer, s_a. "s_b" has no stand, yet it gets an entry of
    // its own.
    Run(R"(_stand_free("", "idle", 3) _stand_free("s_b", "wait", 2.5))");
    const std::vector<TouchEntry>& entries = ScenarioTouch().entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].layer, u"s_a");
    ASSERT_EQ(entries[0].areas.size(), 2u);
    const TouchArea& tap = entries[0].areas[0];
    EXPECT_EQ(tap.label, "t\xE4p");  // the bytes as they are
    EXPECT_FLOAT_EQ(tap.x, 1280.0f);
    EXPECT_FLOAT_EQ(tap.y, 600.0f);
    EXPECT_FLOAT_EQ(tap.width, 20.0f);
    EXPECT_FLOAT_EQ(tap.height, 20.0f);
    // A fraction of the screen; y narrows to the float 1.0, no fraction.
    const TouchArea& far = entries[0].areas[1];
    EXPECT_FLOAT_EQ(far.x, -1280.0f);
    // As the float 1.0 it counts as one pixel and is scaled to 2; taken as a fraction it would
    // have been close to 1440.
    EXPECT_FLOAT_EQ(far.y, 2.0f);
    EXPECT_FLOAT_EQ(far.width, 8.0f);
    EXPECT_FLOAT_EQ(far.height, 12.0f);
    ASSERT_EQ(entries[0].idle.size(), 1u);
    EXPECT_EQ(entries[0].idle[0].label, "idle");
    EXPECT_DOUBLE_EQ(entries[0].idle[0].interval, 3.0);
    // The countdown starts at the full interval.
    EXPECT_DOUBLE_EQ(entries[0].idle[0].remaining, 3.0);
    EXPECT_EQ(entries[1].layer, u"s_b");
    ASSERT_EQ(entries[1].idle.size(), 1u);
    EXPECT_DOUBLE_EQ(entries[1].idle[0].interval, 2.5);
    // Five arguments are given, so the missing height is reported as argument 6.
    EXPECT_EQ(ErrorOf(R"(_stand_touch("", "t", 1, 2, 3))"),
              ArgumentError("_stand_touch", 6, "[no object]", "number"));
    EXPECT_EQ(ErrorOf(R"(_stand_free("", "t"))"),
              ArgumentError("_stand_free", 3, "[no object]", "number"));
}

TEST_F(ApiStandsTest, ThePortraitLayerOnlyLogsMarksAndNamesTheLastLayer) {
    // The expected log line is Japanese, so the test runs under code page 932. The thread's code
    // page is cleared after each switch, here and when 1252 is set again at the end.
    platform::set_ansi_code_page(932);
    TRANS_CODE::ClearThreadAnsiCodePage();
    const std::string line = "エラー：Live2がリンクされていないため _l2d_layer は未実装です。";
    const std::string before = Dump();
    LogEnabled.store(1);
    Run(R"(_l2d_layer("pic", "", 5))");
    EXPECT_EQ(Logged(line), 1u);
    // With an empty name the last layer becomes "BG", even though no layer is made.
    EXPECT_EQ(Current(), "BG");
    EXPECT_EQ(Dump(), before);  // no layer
    EXPECT_EQ(neighbours_.seen_pictures, std::vector<std::u16string>{u"pic"});
    LogEnabled.store(0);
    // With logging off the line is not written, but the last layer is still renamed. This call
    // also adds nothing to the seen pictures.
    Run(R"(_l2d_layer("#pic", "Model", 5))");
    EXPECT_EQ(Logged(line), 1u);
    EXPECT_EQ(Current(), "Model");
    EXPECT_EQ(neighbours_.seen_pictures.size(), 1u);
    // The checks above are all EXPECT, so a failed one does not skip this and leave 932 set for
    // later tests.
    platform::set_ansi_code_page(1252);
    TRANS_CODE::ClearThreadAnsiCodePage();
}

TEST_F(ApiStandsTest, ThePortraitStandFadesTheScreenOrLogsAndNamesTheLastLayer) {
    LayerEntry model;
    model.kind = 3;
    model.name = u"l2d";
    // Added by hand, since the portrait commands make no layer of this kind that the test could
    // use.
    ScenarioLayers().entries.push_back(std::move(model));
    LogEnabled.store(1);
    // An empty name at place 1 clears the portraits the way `_stand` clears stands: the screen
    // fades out at priority 199, and -1 selects 0.3 s. On this path nothing is logged.
    Run(R"(_l2d_stand("", 1, -1, 7))");
    for (const LayerEntry& e : ScenarioLayers().entries)
        EXPECT_NE(e.kind, 3);
    const LayerEntry* fade = FindLayerEntry(u"FADE");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->priority, 199);
    EXPECT_DOUBLE_EQ(fade->layer->items[0].duration, 0.3);
    EXPECT_EQ(Logged("_l2d_stand"), 0u);

    Run(R"(_l2d_stand("mirelle", 2, 0, 0))");
    EXPECT_EQ(Logged(" _l2d_stand "), 1u);
    EXPECT_EQ(Current(), "mirelle");
    Run(R"(_l2d_stand(nil, 2, 0, 0))");
    EXPECT_EQ(Logged(" _l2d_stand "), 2u);
    // Unlike `_l2d_layer`, which falls back to "BG", a nil name here leaves the last layer's name
    // empty.
    EXPECT_EQ(Current(), "");
    LogEnabled.store(0);
    Run(R"(_l2d_stand("x", 2, 0, 0))");
    EXPECT_EQ(Logged(" _l2d_stand "), 2u);
    EXPECT_EQ(Current(), "x");
}

TEST_F(ApiStandsTest, TheOtherPortraitCommandsTakeTheirArgumentsAndChangeNothing) {
    Run(R"(_stand("s_ml01a", 4, 0, 0))");
    const std::string before = Dump();
    // nil is accepted where a string or a boolean is expected; only a missing argument or one of
    // another type is refused, as the table below shows.
    Run(R"(
        _l2d_motion("a", "b", 1) _l2d_express("a", "b") _l2d_speed(2, "a")
        _l2d_lipsync(nil, "x") _l2d_eyes(true, nil) _l2d_touch("a", "b", "c", "d")
        _l2d_free(1, "a", "b", nil))");
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Current(), "s_ml01a");
    lua_settop(state_, 0);
    ASSERT_EQ(luaL_dostring(state_, R"(return _l2d_motion_memo("a", "b"))"), 0);
    // luaL_dostring keeps all results, so this proves that exactly one value comes back.
    ASSERT_EQ(lua_gettop(state_), 1);
    // The type is checked before lua_tostring, which would also accept a number and turn it into a
    // string in place.
    EXPECT_EQ(lua_type(state_, 1), LUA_TSTRING);
    EXPECT_STREQ(lua_tostring(state_, 1), "");
    lua_settop(state_, 0);

    // Each call either stops one argument short, reported as "[no object]", or passes a wrong
    // type, reported by its Lua name.
    const struct {
        const char* chunk;
        const char* function;
        int position;
        const char* found;
        const char* expected;
    } cases[] = {
        {R"(_l2d_motion("a", "b"))", "_l2d_motion", 3, "[no object]", "number"},
        {R"(_l2d_motion_memo("a"))", "_l2d_motion_memo", 2, "[no object]", "string"},
        {R"(_l2d_express("a"))", "_l2d_express", 2, "[no object]", "string"},
        {R"(_l2d_speed(1))", "_l2d_speed", 2, "[no object]", "string"},
        {R"(_l2d_speed("x", "a"))", "_l2d_speed", 1, "string", "number"},
        {R"(_l2d_lipsync(true))", "_l2d_lipsync", 2, "[no object]", "string"},
        {R"(_l2d_lipsync(1, "x"))", "_l2d_lipsync", 1, "number", "boolean"},
        {R"(_l2d_eyes(true))", "_l2d_eyes", 2, "[no object]", "string"},
        {R"(_l2d_touch("a", "b", "c"))", "_l2d_touch", 4, "[no object]", "string"},
        {R"(_l2d_free(1, "a", "b"))", "_l2d_free", 4, "[no object]", "string"},
        {R"(_l2d_layer("a", "b"))", "_l2d_layer", 3, "[no object]", "number"},
        {R"(_l2d_stand("a", 1, 2))", "_l2d_stand", 4, "[no object]", "number"},
        {R"(_stand("a", 1, 0))", "_stand", 4, "[no object]", "number"},
        {R"(_stand({}, 1, 0, 0))", "_stand", 1, "table", "string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(ErrorOf(c.chunk), ArgumentError(c.function, c.position, c.found, c.expected));
    }
    // None of the refused calls, the two to `_stand` included, may have touched the layers before
    // raising its error.
    EXPECT_EQ(Dump(), before);
}

}  // namespace

}  // namespace api_stands_test
