/*
 * Three clean-ups that differ only in pattern and replacement; the shared helper turns pointer and
 * length into a view. Each pattern is a function-local static, compiled at the first call.
 */
#include "base/text/text_cleanup.h"

#include <string>
#include <string_view>

#include "base/text/regex_replace.h"

namespace {

std::u16string ReplaceAll(const RegexReplace& pattern, const char16_t* text, int length,
                          const char16_t* replacement) {
    // Other negative lengths give an empty result instead of becoming a huge unsigned size.
    if (!text || length < -1)
        return {};
    // -1: up to the NUL.
    const std::u16string_view input =
        length == -1 ? std::u16string_view(text) : std::u16string_view(text, length);
    return pattern.ReplaceAll(input, replacement);
}

}  // namespace

std::u16string TrimWhitespace(const char16_t* text, int length) {
    static const RegexReplace pattern(u"(^\\s+)|(\\s+$)");
    return ReplaceAll(pattern, text, length, u"");
}

std::u16string NormalizeLineBreaks(const char16_t* text, int length) {
    // The pair comes first in the alternation: otherwise "\r\n" would match twice and become two
    // line breaks.
    static const RegexReplace pattern(u"\\r\\n|\\r|\\n");
    return ReplaceAll(pattern, text, length, u"\r\n");
}

std::u16string BreakBalloonLines(const char16_t* text, bool slash_breaks, int length) {
    static const RegexReplace with_slash(u"\\r\\n|[\\n/]");
    static const RegexReplace without_slash(u"\\r\\n|\\n");
    return ReplaceAll(slash_breaks ? with_slash : without_slash, text, length, u"\n");
}
