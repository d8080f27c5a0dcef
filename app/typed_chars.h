#pragma once

// The characters typed last into the main window: at most 79 narrow
// characters in the ANSI code page, the oldest dropped first. The window
// procedure feeds it from WM_CHAR; developer words ("checkvar",
// "debugdraw") are read from its end, ignoring case, and a reader that
// matched clears it. User-interface thread only.

#include <cstddef>
#include <string>
#include <string_view>

class TypedCharacters {
public:
    static constexpr std::size_t kCapacity = 79;

    // One UTF-16 unit of WM_CHAR: converted to the ANSI code page and
    // appended byte by byte. NUL and units that do not convert are dropped;
    // a high surrogate waits for the low one that completes it.
    void AppendUnit(char16_t unit);
    // Appends one narrow byte (NUL is dropped).
    void AppendByte(char byte);

    // True when the text ends with `word`, ignoring the case of ASCII
    // letters (an empty word always matches).
    bool EndsWith(std::string_view word) const;
    bool EndsWith(std::u16string_view word) const;
    void Clear();

    const std::string& Text() const { return text_; }

private:
    std::string text_;
    char16_t pending_high_ = 0;
};
