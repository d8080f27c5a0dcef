#pragma once

// Regular expressions over UTF-16 text on ICU's engine, which keeps its
// backtracking on the heap (long lines cannot overflow the stack). Patterns
// use the common ECMAScript subset that ICU reads the same way; write ASCII
// classes ("[0-9]", "[A-Za-z0-9_]") where ICU's Unicode "\d" and "\w" would
// differ. A pattern that does not compile and a match that fails (ICU's
// backtrack limit) raise TextRegexError. A compiled pattern is read-only and
// may be shared; every call makes its own matcher.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TextRegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TextRegex {
public:
    explicit TextRegex(std::u16string_view pattern);
    ~TextRegex();
    TextRegex(TextRegex&&) noexcept;
    TextRegex& operator=(TextRegex&&) noexcept;

    // Whether some part of `text` matches.
    bool Search(std::u16string_view text) const;
    // Whether the whole of `text` matches.
    bool FullMatch(std::u16string_view text) const;
    // Group `group` (0 the whole match) of a match of the whole text; none
    // when the text does not match as a whole.
    std::optional<std::u16string> FullMatchGroup(std::u16string_view text, int group) const;
    // `text` with every match replaced by `replacement`, taken literally.
    std::u16string ReplaceAll(std::u16string_view text, std::u16string_view replacement) const;
    // The matches in order, empty matches left out.
    std::vector<std::u16string> FindAll(std::u16string_view text) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

// `chars` written as "\uXXXX" escapes, for use inside a character class.
std::u16string EscapeRegexClassChars(std::u16string_view chars);
