/*
 * Wraps an ICU pattern so that failures surface as TextRegexError instead of status codes. The
 * constructor compiles the pattern; each matching method copies its text into an ICU string, gets
 * a fresh matcher for it from Compiled and checks the status after using it. Offsets from ICU
 * count UTF-16 units, as the views do, so ReplaceAll and FindAll cut their pieces straight from
 * the caller's text.
 */
#include "base/text/text_regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <string>

namespace {

[[noreturn]] void Fail(const char* what, UErrorCode status) {
    throw TextRegexError(std::string(what) + ": " + u_errorName(status));
}

icu::UnicodeString Icu(std::u16string_view text) {
    return icu::UnicodeString(text.data(), static_cast<std::int32_t>(text.size()));
}

std::u16string Std(const icu::UnicodeString& text) {
    return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

}  // namespace

struct TextRegex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;

    // The matcher refers to `input` without copying it, so the caller keeps that string alive and
    // unchanged while matching. A temporary would leave the matcher dangling.
    std::unique_ptr<icu::RegexMatcher> Matcher(const icu::UnicodeString& input) const {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
        if (U_FAILURE(status) || !matcher)
            Fail("regular expression matcher", status);
        return matcher;
    }
};

TextRegex::TextRegex(std::u16string_view pattern) : compiled_(std::make_unique<Compiled>()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    compiled_->pattern.reset(icu::RegexPattern::compile(Icu(pattern), 0, where, status));
    if (U_FAILURE(status) || !compiled_->pattern)
        Fail("regular expression", status);
}

TextRegex::~TextRegex() = default;
// Moving leaves the source with a null compiled_; after that it may only be destroyed or assigned
// to, since the matching methods dereference the pointer unchecked.
TextRegex::TextRegex(TextRegex&&) noexcept = default;
TextRegex& TextRegex::operator=(TextRegex&&) noexcept = default;

bool TextRegex::Search(std::u16string_view text) const {
    const icu::UnicodeString input = Icu(text);
    auto matcher = compiled_->Matcher(input);
    UErrorCode status = U_ZERO_ERROR;
    const bool found = matcher->find(0, status);
    if (U_FAILURE(status))
        Fail("regular expression search", status);
    return found;
}

bool TextRegex::FullMatch(std::u16string_view text) const {
    return FullMatchGroup(text, 0).has_value();
}

std::optional<std::u16string> TextRegex::FullMatchGroup(std::u16string_view text, int group) const {
    const icu::UnicodeString input = Icu(text);
    auto matcher = compiled_->Matcher(input);
    UErrorCode status = U_ZERO_ERROR;
    const bool matched = matcher->matches(status);
    if (U_FAILURE(status))
        Fail("regular expression match", status);
    if (!matched)
        return std::nullopt;
    // A group that took no part in the match gives an empty string, not nullopt. A number the
    // pattern has no group for sets an error status and so throws.
    const icu::UnicodeString part = matcher->group(group, status);
    if (U_FAILURE(status))
        Fail("regular expression group", status);
    return Std(part);
}

// Copies the gaps between matches and puts the replacement in place of each match, so "$1" has no
// special meaning here. With "[0-9]+" and "#", "a1b22" appends "a", "#" (last = 2), then "b", "#"
// (last = 5) and an empty tail, giving "a#b#".
std::u16string TextRegex::ReplaceAll(std::u16string_view text,
                                     std::u16string_view replacement) const {
    const icu::UnicodeString input = Icu(text);
    auto matcher = compiled_->Matcher(input);
    std::u16string out;
    std::int32_t last = 0;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status)) {
        const std::int32_t start = matcher->start(status);
        const std::int32_t end = matcher->end(status);
        if (U_FAILURE(status))
            break;
        out.append(
            text.substr(static_cast<std::size_t>(last), static_cast<std::size_t>(start - last)));
        out.append(replacement);
        last = end;
    }
    // find also returns false on an error, so the loop's end alone does not prove that the text
    // was searched to its end.
    if (U_FAILURE(status))
        Fail("regular expression replace", status);
    out.append(text.substr(static_cast<std::size_t>(last)));
    return out;
}

std::vector<std::u16string> TextRegex::FindAll(std::u16string_view text) const {
    const icu::UnicodeString input = Icu(text);
    auto matcher = compiled_->Matcher(input);
    std::vector<std::u16string> found;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status)) {
        const std::int32_t start = matcher->start(status);
        const std::int32_t end = matcher->end(status);
        if (U_FAILURE(status))
            break;
        // A pattern such as "x*" also matches between characters; those zero-length matches are
        // skipped here.
        if (end > start)
            found.emplace_back(text.substr(static_cast<std::size_t>(start),
                                           static_cast<std::size_t>(end - start)));
    }
    if (U_FAILURE(status))
        Fail("regular expression search", status);
    return found;
}

std::u16string EscapeRegexClassChars(std::u16string_view chars) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (char16_t c : chars) {
        out += u"\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHex[(c >> shift) & 0xF];
    }
    return out;
}
