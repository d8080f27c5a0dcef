/*
 * Carries the scenario text functions of a script to the installed ScenarioMessages port. Each
 * body reads its arguments by position, resolves what the port expects to be ready (speaker words,
 * the finished font, a packed colour) and makes one port call. The font body needs the most work:
 * it combines the request with the user's setting, the language's font and the base size.
 * Including a script is the exception, as it goes to the script engine and not to the port.
 */
#include "script/api/scenario_text.h"

#include <algorithm>
#include <limits>

#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/text/font_descriptions.h"
#include "script/api/binding_frame.h"
#include "script/host/script_engine.h"
#include "script/host/script_stack.h"
#include "script/message/message_text.h"

namespace tavrin::api {

namespace {

// The read kind of the engine's own scripts: "script\%s" with ".scb".
constexpr std::int32_t kScriptFileKind = 6;

// A decimal integer at the start of `text` as the C library reads one:
// leading blanks, an optional sign, digits up to the first other character;
// 0 when there are none. Saturates instead of overflowing.
std::int32_t leading_integer(std::u16string_view text) {
    std::size_t at = 0;
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r'))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        // Capping at 4294967296 on each digit keeps the next multiplication by 10 well inside 64
        // bits, yet stays beyond the 32-bit range so that the clamp below still saturates.
        // "99999999999" ends as 2147483647, and with a minus sign as -2147483648.
        value = std::min<std::int64_t>(value * 10 + (text[at] - u'0'), std::int64_t{1} << 32);
    }
    if (negative) {
        value = -value;
    }
    value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(value);
}

// Takes every call and changes nothing, so callers need no null check on the port they get.
class NoMessages final : public ScenarioMessages {
public:
    FontSpec MessageFontSetting() const override { return {}; }
    std::int32_t BaseTextSize() const override { return 0; }
    void AppendMessageText(std::u16string_view) override {}
    void SetMessageFont(const message_font_t&) override {}
    void SetMessageFrame(std::u16string_view, std::u16string_view, bool) override {}
    void SetMessageSpeaker(std::u16string_view) override {}
    void SetMessageFace(std::u16string_view) override {}
    void EndMessagePage(std::int32_t, double, bool) override {}
    void SetBackgroundColor(std::uint32_t) override {}
};

ScenarioMessages& Messages() {
    return GetPort<ScenarioMessages>();
}

}  // namespace

ScenarioMessages& ScenarioMessages::Plain() {
    static NoMessages port;
    return port;
}

std::int32_t message_font_size_base(std::int32_t base_text_size) {
    return to_int32(base_text_size * 1.1);
}

// An empty face name selects the user's setting as the starting description, any other name the
// language's font with that face put in. Weight, height and the style switches are then applied to
// either one.
message_font_t make_message_font(const font_request_t& request, const FontSpec& setting,
                                 const FontSpec& language, std::int32_t base_size) {
    message_font_t result;
    if (request.face.empty()) {
        result.font = setting;
        result.font_setting = true;
    } else {
        result.font = language;
        LOGFONTW& logfont = result.font.logfont;
        // At most 31 units are copied. Clearing the whole array first guarantees the terminator
        // and leaves no tail of a longer previous name.
        const std::size_t length = std::min<std::size_t>(request.face.size(), LF_FACESIZE - 1);
        std::fill(std::begin(logfont.lfFaceName), std::end(logfont.lfFaceName), u'\0');
        std::copy_n(request.face.begin(), length, logfont.lfFaceName);
        result.font_setting = false;
    }
    LOGFONTW& logfont = result.font.logfont;
    // A negative weight keeps the weight of the description chosen above.
    if (request.weight >= 0) {
        logfont.lfWeight = request.weight;
    }
    // Scale multiplies the base size: base 22 with scale 1.5 gives a height of 33.
    const float height = static_cast<float>(base_size) * request.scale;
    logfont.lfHeight = to_int32(height);
    logfont.lfItalic = request.italic ? 1 : 0;
    logfont.lfUnderline = request.underline ? 1 : 0;
    logfont.lfStrikeOut = request.strikeout ? 1 : 0;
    const bool proportional = (language.flags & 2u) != 0;
    // The comparison is with the language's font even when the user's setting was chosen. A named
    // face with a negative weight keeps the language's weight, so there the flag bit alone decides
    // between 2 and 4.
    result.render_mode = (logfont.lfWeight != language.logfont.lfWeight || proportional) ? 2 : 4;
    result.colour = background_colour(request.red, request.green, request.blue);
    return result;
}

std::u16string speaker_name(std::u16string_view name) {
    // "#12" gives global word 12. "#" without digits after it reads as word 0.
    if (!name.empty() && name.front() == u'#') {
        return GetGlobalWord(leading_integer(name.substr(1)));
    }
    // A leading asterisk means that no name is shown, whatever follows it.
    if (!name.empty() && name.front() == u'*') {
        return {};
    }
    return std::u16string(name);
}

std::uint32_t background_colour(std::int32_t red, std::int32_t green, std::int32_t blue) {
    // Only the low byte of each part counts, so 256 becomes 0 and -1 becomes 255; this keeps a
    // part from spilling into its neighbour. Red 255, green 128, blue 0 gives 0xFFFF8000.
    const auto low = [](std::int32_t value) { return static_cast<std::uint32_t>(value) & 0xFFu; };
    return 0xFF000000u | (low(red) << 16) | (low(green) << 8) | low(blue);
}

void include_body(binding_call_t& call) {
    ScriptEngine* engine = GetScriptEngine();
    if (engine == nullptr) {
        call.return_boolean(false);
        return;
    }
    const char16_t* path = CreateFileNameA(kScriptFileKind, call.text(1));
    call.return_boolean(LoadScript(engine, path));
}

void text_body(binding_call_t& call) {
    Messages().AppendMessageText(call.wide(1));
    call.return_boolean(true);
}

void font_body(binding_call_t& call) {
    font_request_t request;
    request.scale = call.real32(1);
    request.weight = call.int32(2);
    request.italic = call.flag(3);
    request.underline = call.flag(4);
    request.strikeout = call.flag(5);
    request.face = call.wide(6);
    request.red = call.int32(7);
    request.green = call.int32(8);
    request.blue = call.int32(9);
    // The fonts are looked at only for a message window that takes them.
    ScenarioMessages* messages = FindPort<ScenarioMessages>();
    if (messages == nullptr) {
        return;
    }
    messages->SetMessageFont(make_message_font(request, messages->MessageFontSetting(),
                                               (*GetMessageFontSpec())[0],
                                               message_font_size_base(messages->BaseTextSize())));
}

void frame_body(binding_call_t& call) {
    const std::u16string frame = call.wide(1);
    const std::u16string back = call.wide(2);
    Messages().SetMessageFrame(frame, back, call.flag(3));
}

void name_body(binding_call_t& call) {
    const std::u16string name = speaker_name(call.wide(1));
    Messages().SetMessageSpeaker(name);
}

void face_body(binding_call_t& call) {
    const char* text = call.text(1);
    std::u16string name;
    // A nil text or one starting with an asterisk leaves the name empty. The port is still called
    // then, because an empty name is what releases the current face without loading another.
    if (text != nullptr && text[0] != '*') {
        name = call.wide(1);
    }
    Messages().SetMessageFace(name);
}

void page_body(binding_call_t& call) {
    Messages().EndMessagePage(call.int32(1), call.number(2), call.flag(3));
}

void setbgcolor_body(binding_call_t& call) {
    const std::uint32_t colour = background_colour(call.int32(1), call.int32(2), call.int32(3));
    Messages().SetBackgroundColor(colour);
}

}  // namespace tavrin::api
