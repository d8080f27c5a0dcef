#include "base/text/text_cleanup.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

namespace {

// A pattern compiled at first use and shared by every thread (a compiled
// pattern is read-only; each call makes its own matcher). Null when ICU
// cannot compile it, which only a broken ICU would cause.
const icu::RegexPattern* Compile(const char16_t* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexPattern* compiled =
        icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, status);
    if (U_FAILURE(status)) {
        delete compiled;
        return nullptr;
    }
    return compiled;
}

std::u16string ReplaceAll(const icu::RegexPattern* pattern, const char16_t* text, int length,
                          const char16_t* replacement) {
    if (!text || length < -1)
        return {};
    const icu::UnicodeString input(text, length);  // -1: up to the NUL
    if (!pattern)
        return std::u16string(input.getBuffer(), static_cast<std::size_t>(input.length()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status))
        return std::u16string(input.getBuffer(), static_cast<std::size_t>(input.length()));
    const icu::UnicodeString out = matcher->replaceAll(icu::UnicodeString(replacement), status);
    if (U_FAILURE(status))
        return std::u16string(input.getBuffer(), static_cast<std::size_t>(input.length()));
    return std::u16string(out.getBuffer(), static_cast<std::size_t>(out.length()));
}

}  // namespace

std::u16string TrimWhitespace(const char16_t* text, int length) {
    static const std::unique_ptr<const icu::RegexPattern> pattern(Compile(u"(^\\s+)|(\\s+$)"));
    return ReplaceAll(pattern.get(), text, length, u"");
}

std::u16string NormalizeLineBreaks(const char16_t* text, int length) {
    static const std::unique_ptr<const icu::RegexPattern> pattern(Compile(u"\\r\\n|\\r|\\n"));
    return ReplaceAll(pattern.get(), text, length, u"\r\n");
}

std::u16string BreakBalloonLines(const char16_t* text, bool slash_breaks, int length) {
    static const std::unique_ptr<const icu::RegexPattern> with_slash(Compile(u"\\r\\n|[\\n/]"));
    static const std::unique_ptr<const icu::RegexPattern> without_slash(Compile(u"\\r\\n|\\n"));
    return ReplaceAll(slash_breaks ? with_slash.get() : without_slash.get(), text, length, u"\n");
}
