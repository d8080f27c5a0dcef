/*
 * Compiles a pattern once and replaces its matches, with every failure turned into a plain copy of
 * the input. The constructor leaves compiled_ null unless ICU returned a usable pattern, and
 * ReplaceAll tests that pointer before anything else.
 */
#include "base/text/regex_replace.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

struct RegexReplace::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

RegexReplace::RegexReplace(const char16_t* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, status));
    if (U_SUCCESS(status) && compiled)
        compiled_ = std::make_unique<const Compiled>(Compiled{std::move(compiled)});
}

// Defined here because destroying the unique_ptr needs the complete Compiled type.
RegexReplace::~RegexReplace() = default;

std::u16string RegexReplace::ReplaceAll(std::u16string_view text,
                                        const char16_t* replacement) const {
    if (!compiled_)
        return std::u16string(text);
    // The matcher keeps a reference to this string, so input has to be declared before it and
    // outlive it.
    const icu::UnicodeString input(text.data(), static_cast<std::int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status))
        return std::u16string(text);
    const icu::UnicodeString out = matcher->replaceAll(icu::UnicodeString(replacement), status);
    if (U_FAILURE(status))
        return std::u16string(text);
    return std::u16string(out.getBuffer(), static_cast<std::size_t>(out.length()));
}
