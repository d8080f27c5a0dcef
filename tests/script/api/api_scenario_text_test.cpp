/*
 * Runs Lua calls such as `_text`, `_name` and `_font` and checks what arrives at the
 * ScenarioMessages port, which stands between the script bindings and the scenario. A recording
 * port takes the scenario's place and turns each setter call into a line of text; the fixture
 * installs it, and its `Calls` runs a chunk and returns the lines that chunk produced. Font and
 * colour values are too detailed for a line, so the recorder keeps the last one for direct
 * comparison. Other tests call the C++ font and global word helpers directly, run the bindings
 * with no port installed, or load scripts through `_include`, which needs the script engine
 * started first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

#include "api_fixture.h"
#include "base/text/font_descriptions.h"
#include "gamedata/common/script_variables.h"
#include "script/api/scenario_messages.h"
#include "script/api/scenario_text.h"
#include "script/message/message_text.h"
#include "support/port_swap.h"

namespace {

using api_testing::ApiTest;
using tavrin::api::font_request_t;
using tavrin::api::message_font_t;

// Works on single UTF-16 units, so a character outside ASCII becomes one '?', or two if it is a
// surrogate pair.
std::string Narrow(std::u16string_view text) {
    std::string narrow;
    for (char16_t c : text) {
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return narrow;
}

// The scenario side as these bindings see it, recording every call.
class RecordingMessages : public tavrin::api::ScenarioMessages {
public:
    // Stands for the user's own font choice. The fixture gives it weight 700 and the face "U", so
    // a font copied from it can be told from one copied from the language description.
    FontSpec setting{};
    std::int32_t base_text_size = 20;
    std::vector<std::string> calls;
    message_font_t font;
    std::uint32_t background = 0xFF000000;

    FontSpec MessageFontSetting() const override { return setting; }
    std::int32_t BaseTextSize() const override { return base_text_size; }
    void AppendMessageText(std::u16string_view text) override {
        calls.push_back("text " + Narrow(text));
    }
    void SetMessageFont(const message_font_t& value) override {
        font = value;
        // The line only marks that a call happened, and a later call replaces the stored font.
        calls.push_back("font");
    }
    void SetMessageFrame(std::u16string_view frame, std::u16string_view back, bool force) override {
        calls.push_back("frame " + Narrow(frame) + "|" + Narrow(back) + (force ? " force" : ""));
    }
    void SetMessageSpeaker(std::u16string_view name) override {
        calls.push_back("speaker " + Narrow(name));
    }
    void SetMessageFace(std::u16string_view name) override {
        calls.push_back("face " + Narrow(name));
    }
    void EndMessagePage(std::int32_t page, double wait, bool record) override {
        // std::to_string prints a double with six decimals, so a wait of 1.5 is recorded as
        // 1.500000. The record flag adds text only when it is true.
        calls.push_back("page " + std::to_string(page) + " " + std::to_string(wait) +
                        (record ? " record" : ""));
    }
    void SetBackgroundColor(std::uint32_t argb) override {
        background = argb;
        calls.push_back("background");
    }
};

using Lines = std::vector<std::string>;

class ScenarioText : public ApiTest {
protected:
    ScenarioText() {
        messages_.setting.logfont.lfWeight = 700;
        messages_.setting.logfont.lfFaceName[0] = u'U';
        port_testing::ReplacePort<tavrin::api::ScenarioMessages>(&messages_);
    }
    // Members are destroyed after this body, so the port lets go of `messages_` while the object
    // still exists.
    ~ScenarioText() override { InstallPort<tavrin::api::ScenarioMessages>(nullptr); }

    Lines Calls(const std::string& chunk) {
        // Clearing first means the result holds only the lines of this chunk, which lets a test
        // make several calls in a row.
        messages_.calls.clear();
        EXPECT_EQ(ErrorOf(chunk), "") << chunk;
        return messages_.calls;
    }

    RecordingMessages messages_;
};

// A nil text still appends a line, an empty one, and a number is accepted in its string form.
TEST_F(ScenarioText, TextAppendsOneLineAndReturnsTrue) {
    EXPECT_EQ(Eval("return _text('hello')"), "true");
    EXPECT_EQ(Calls("_text(nil) _text(12)"), (Lines{"text ", "text 12"}));
}

// A name that starts with '#' is replaced by a global word. Words 0 and 1 give Result and Code as
// signed numbers, 2 and 3 the same variables as unsigned, so -3 becomes 2^32 - 3 = 4294967293. A
// star name gives an empty speaker, and a '#' further in, as in 'A#1', is plain text.
TEST_F(ScenarioText, NameResolvesGlobalWordsAndStarNames) {
    SetScriptVar("Result", -3);
    SetScriptVar("Code", 7);
    const struct {
        const char* chunk;
        const char* speaker;
    } cases[] = {
        {"_name('#0')", "speaker -3"},   {"_name('#2')", "speaker 4294967293"},
        {"_name('#1')", "speaker 7"},    {"_name('#3')", "speaker 7"},
        {"_name('*')", "speaker "},      {"_name('*Hidden')", "speaker "},
        {"_name(nil)", "speaker "},      {"_name('Aya')", "speaker Aya"},
        {"_name('A#1')", "speaker A#1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Calls(c.chunk), (Lines{c.speaker})) << c.chunk;
    }
}

// Words 4 and 5 read the same two variables as reals. Large values switch to exponent form, as
// 1.5e20 does.
TEST_F(ScenarioText, RealGlobalWordsUseSixSignificantDigits) {
    GetScriptVariableTable()["Result"] = ScriptVariableValue::FromReal(1.0 / 3.0);
    GetScriptVariableTable()["Code"] = ScriptVariableValue::FromReal(1.5e20);
    EXPECT_EQ(Narrow(GetGlobalWord(4)), "0.333333");
    EXPECT_EQ(Narrow(GetGlobalWord(5)), "1.5e+20");
}

// 6 is the first number past the known words. An unknown word still sets the speaker, to an empty
// name, so the previous name does not stay. The fourteen-digit number is held at 2147483647
// instead of wrapping, as the logged value shows.
TEST_F(ScenarioText, UnknownGlobalWordLogsAndGivesNoName) {
    EXPECT_EQ(Calls("_name('#6')"), (Lines{"speaker "}));
    EXPECT_EQ(Calls("_name('#-1')"), (Lines{"speaker "}));
    EXPECT_EQ(Calls("_name('#99999999999999')"), (Lines{"speaker "}));
    const auto logged = Logged();
    EXPECT_NE(std::find(logged.begin(), logged.end(), "GetGlobalWord: error. no(6)"), logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "GetGlobalWord: error. no(-1)"),
              logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "GetGlobalWord: error. no(2147483647)"),
              logged.end());
}

TEST_F(ScenarioText, FaceOfNilOrStarNameLeavesNoFace) {
    EXPECT_EQ(Calls("_face(nil) _face('*x') _face('girl_01')"),
              (Lines{"face ", "face ", "face girl_01"}));
}

// Numbers given as strings are converted, a fractional page is truncated (2.9 gives 2), a nil flag
// counts as false and a nil back frame becomes an empty string.
TEST_F(ScenarioText, FrameAndPagePassTheirConvertedArguments) {
    EXPECT_EQ(Calls("_frame('win', nil, false) _frame('win', 'back', true)"),
              (Lines{"frame win|", "frame win|back force"}));
    EXPECT_EQ(Calls("_page(3, 1.5, true) _page(2.9, 0, nil) _page('4', '0.25', false)"),
              (Lines{"page 3 1.500000 record", "page 2 0.000000", "page 4 0.250000"}));
}

// Each component is cut to a whole number and then masked, not clamped: 300 is 0x12C and leaves
// 0x2C, -1 leaves 0xFF and 256 leaves 0. NaN gives 0. The top byte stays 0xFF throughout.
TEST_F(ScenarioText, BackgroundColourKeepsTheLowByteOfEachComponent) {
    EXPECT_EQ(Calls("_setbgcolor(300, 0, 0)"), (Lines{"background"}));
    EXPECT_EQ(messages_.background, 0xFF2C0000u);
    Calls("_setbgcolor(1.9, -1, 255)");
    EXPECT_EQ(messages_.background, 0xFF01FFFFu);
    Calls("_setbgcolor(QuietNaN, 256, 16)");
    EXPECT_EQ(messages_.background, 0xFF000010u);
}

// A weight of -1 means no change, so the setting's 700 remains. The three style flags and the
// colour come from the call, with 300 again reduced to 0x2C.
TEST_F(ScenarioText, FontWithEmptyFaceCopiesTheUserSetting) {
    Calls("_font(1, -1, true, false, true, nil, 300, 1, 2)");
    const message_font_t& font = messages_.font;
    EXPECT_TRUE(font.font_setting);
    EXPECT_EQ(font.font.logfont.lfFaceName[0], u'U');
    EXPECT_EQ(font.font.logfont.lfWeight, 700);  // kept
    EXPECT_EQ(font.font.logfont.lfHeight, 22);   // base 20 gives 22
    EXPECT_EQ(font.font.logfont.lfItalic, 1);
    EXPECT_EQ(font.font.logfont.lfUnderline, 0);
    EXPECT_EQ(font.font.logfont.lfStrikeOut, 1);
    EXPECT_EQ(font.colour, 0xFF2C0102u);
}

// Naming a face switches the source to the language description, from which the character set is
// taken. The height is 22 * 1.5 = 33.
TEST_F(ScenarioText, FontWithAFaceCopiesTheLanguageDescription) {
    Calls("_font(1.5, 900, false, true, false, 'Serif Face', 0, 0, 0)");
    const message_font_t& font = messages_.font;
    EXPECT_FALSE(font.font_setting);
    EXPECT_EQ(std::u16string(font.font.logfont.lfFaceName), u"Serif Face");
    EXPECT_EQ(font.font.logfont.lfWeight, 900);
    EXPECT_EQ(font.font.logfont.lfHeight, 33);
    EXPECT_EQ(font.font.logfont.lfCharSet, (*GetMessageFontSpec())[0].logfont.lfCharSet);
    EXPECT_EQ(font.render_mode, 2);
}

// Render mode 4 comes from the plain case; raising the weight to 700, or setting the language flag
// to 2, is each enough to give 2. The weight is put back to 400 before the flag is tried, so that
// each cause is tested by itself.
TEST(MessageFont, HeightWeightAndRenderModeFollowTheRules) {
    FontSpec language{};
    language.logfont.lfWeight = 400;
    language.flags = 0;
    FontSpec setting{};
    setting.logfont.lfWeight = 400;

    font_request_t request;
    request.scale = 1.0f;
    EXPECT_EQ(tavrin::api::message_font_size_base(20), 22);
    auto font = tavrin::api::make_message_font(request, setting, language, 22);
    EXPECT_EQ(font.font.logfont.lfHeight, 22);
    EXPECT_EQ(font.render_mode, 4);

    request.weight = 700;
    EXPECT_EQ(tavrin::api::make_message_font(request, setting, language, 22).render_mode, 2);

    request.weight = 400;
    // The flag is read from the language description even though the request has not been given a
    // face at this point.
    language.flags = 2;  // proportional spacing
    EXPECT_EQ(tavrin::api::make_message_font(request, setting, language, 22).render_mode, 2);

    // A face longer than the face field is cut to 31 characters.
    const std::u16string long_face(40, u'x');
    request.face = long_face;
    font = tavrin::api::make_message_font(request, setting, language, 22);
    EXPECT_EQ(std::u16string(font.font.logfont.lfFaceName), std::u16string(31, u'x'));

    // 25 * 0.5 is 12.5, and the height comes out as 12.
    request.scale = 0.5f;
    EXPECT_EQ(tavrin::api::make_message_font(request, setting, language, 25).font.logfont.lfHeight,
              12);
}

TEST_F(ScenarioText, WithoutAScenarioTheBindingsChangeNothing) {
    // The recorder itself stays alive, so the empty call list at the end shows that no binding
    // held on to the earlier port.
    InstallPort<tavrin::api::ScenarioMessages>(nullptr);
    EXPECT_EQ(Eval("_font(1, 1, false, false, false, '', 0, 0, 0) _frame('a', 'b', true) "
                   "_name('#2') _face('f') _page(1, 1, true) _setbgcolor(1, 2, 3) "
                   "return _text('still')"),
              "true");
    EXPECT_TRUE(messages_.calls.empty());
}

TEST_F(ScenarioText, IncludeWithoutTheEngineReturnsFalse) {
    WriteScript("part", "included = (included or 0) + 1");
    EXPECT_EQ(Eval("return _include('part')"), "false");
}

// The second call reports success without running the chunk again; otherwise `included` would be
// 2. A missing file or a nil name gives false rather than a script error.
TEST_F(ScenarioText, IncludeLoadsAScriptOncePerState) {
    WriteScript("part", "included = (included or 0) + 1");
    ASSERT_TRUE(InitScriptEngine());
    lua_State* state = GetScriptEngine()->state;
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(Eval(state, "return _include('part')"), "true");
    EXPECT_EQ(Eval(state, "return _include('part')"), "true");
    EXPECT_EQ(Eval(state, "return included"), "1");
    EXPECT_EQ(Eval(state, "return _include('missing')"), "false");
    EXPECT_EQ(Eval(state, "return _include(nil)"), "false");
}

}  // namespace
