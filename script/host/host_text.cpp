// Text cleaning and splitting of the host extensions.

#include <lua.hpp>

#include <string>
#include <string_view>

#include "base/log.h"
#include "base/text/grapheme.h"
#include "base/text/text_regex.h"
#include "platform/codepage.h"
#include "script/host/host_extensions.h"

namespace {

// The first argument's bytes; empty when it is no string (nor number).
std::string_view StringArgument(lua_State* state) {
    std::size_t length = 0;
    const char* text = lua_isstring(state, 1) ? lua_tolstring(state, 1, &length) : nullptr;
    return text ? std::string_view(text, length) : std::string_view();
}

// Keeps the segment whole when its first code point is printable, one space
// for white space, nothing otherwise. Without the character library the
// wide classes decide and code points above U+FFFE are dropped.
bool CleanSegment(const char16_t* text, const GRAPHEME::SSEGMENT& segment, std::u16string& out) {
    if (!GRAPHEME::GetCharacterClasses()) {
        const GRAPHEME::CodePointResult first =
            GRAPHEME::FirstCodePoint(text + segment.begin, segment.end - segment.begin);
        if (first.status >= 0 && first.code_point > 0xFFFE)
            return true;
    }
    return FilterPrintableSegment(text, segment, out);
}

// The message-markup prefixes and the bracketed tags; built on first use.
const TextRegex& MarkupPrefix() {
    static const TextRegex regex(u"^([*@+!]|&[\\+\\-]?.)+");
    return regex;
}

const TextRegex& BracketTags() {
    static const TextRegex regex(u"\\[[0-9a-zA-Z]*\\]|\\{[0-9a-zA-Z]*\\}");
    return regex;
}

void PushTextUtf8(lua_State* state, std::u16string_view text) {
    const std::string bytes = platform::utf16_to_utf8(text).value_or(std::string());
    lua_pushlstring(state, bytes.data(), bytes.size());
}

}  // namespace

int HostRemoveNoPrintChar(lua_State* state) {
    const std::u16string text =
        platform::utf8_to_utf16(StringArgument(state)).value_or(std::u16string());
    const bool strip_prefix = lua_toboolean(state, 2) != 0;
    std::u16string cleaned;
    if (!text.empty()) {
        GRAPHEME::ForEachSegment(text.data(), static_cast<int>(text.size()),
                                 [&](const GRAPHEME::SSEGMENT& segment) {
                                     return CleanSegment(text.data(), segment, cleaned);
                                 });
        try {
            if (strip_prefix)
                cleaned = MarkupPrefix().ReplaceAll(cleaned, u"");
            cleaned = BracketTags().ReplaceAll(cleaned, u"");
        } catch (const TextRegexError& e) {
            LogPrintf("_remove_no_print_char: %s", e.what());
        }
    }
    PushTextUtf8(state, cleaned);
    return 1;
}

int HostToCharacterArray(lua_State* state) {
    const std::string bytes(StringArgument(state));
    lua_createtable(state, static_cast<int>(bytes.size()), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        lua_pushlstring(state, bytes.data() + i, 1);
        lua_rawseti(state, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int HostToGraphemeArray(lua_State* state) {
    const std::string bytes(StringArgument(state));
    lua_newtable(state);
    if (bytes.empty())
        return 1;
    const char8_t* begin = reinterpret_cast<const char8_t*>(bytes.data());
    int key = 1;
    GRAPHEME::ForEachSegmentUtf8(
        begin, begin + bytes.size(), [&](const GRAPHEME::SSEGMENT& segment) {
            lua_pushlstring(state, bytes.data() + segment.begin,
                            static_cast<std::size_t>(segment.end - segment.begin));
            lua_rawseti(state, -2, key++);
            return true;
        });
    return 1;
}
