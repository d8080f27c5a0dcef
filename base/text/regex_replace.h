#pragma once

// Replacing every match of a regular expression on ICU's engine, with ICU's
// replacement syntax ("$1" names the first group). For fixed patterns that
// are compiled once, kept, and shared by every thread: a compiled pattern is
// read-only and each call makes its own matcher. Nothing here throws: a
// pattern that does not compile (only a broken ICU would cause it) and a
// failed match leave the text as it was.

#include <memory>
#include <string>
#include <string_view>

class RegexReplace {
public:
    explicit RegexReplace(const char16_t* pattern);
    ~RegexReplace();
    RegexReplace(const RegexReplace&) = delete;
    RegexReplace& operator=(const RegexReplace&) = delete;

    // `text` with every match replaced by `replacement`; `text` itself when
    // the pattern did not compile or ICU fails.
    std::u16string ReplaceAll(std::u16string_view text, const char16_t* replacement) const;

private:
    struct Compiled;
    std::unique_ptr<const Compiled> compiled_;
};
