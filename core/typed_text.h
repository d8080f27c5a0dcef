#pragma once

// The last characters typed into the main window, which developer commands
// (the debug overlay's words) are read from. The window procedure appends
// every typed character; readers compare the end of the text with a word and
// may clear it. User-interface thread only.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin::core {

class typed_text_i {
public:
    virtual ~typed_text_i() = default;

    // True when the text holds at least as many characters as `word` and
    // ends with it, ignoring the case of ASCII letters.
    virtual bool ends_with(std::u16string_view word) const = 0;
    virtual void clear() = 0;
};

class typed_text_buffer_t : public typed_text_i {
public:
    // At most this many characters are kept; the oldest go first.
    static constexpr std::size_t kCapacity = 79;

    // Appends `c`, dropping the oldest character beyond kCapacity; NUL is
    // ignored.
    void append(char16_t c);
    const std::u16string& text() const { return text_; }

    bool ends_with(std::u16string_view word) const override;
    void clear() override { text_.clear(); }

private:
    std::u16string text_;
};

// The main window's typed characters (the shell's buffer, fed by WM_CHAR)
// as the debug overlay reads them.
typed_text_i& shell_typed_text();

// `text` ends with `word`, ignoring the case of ASCII letters.
bool ends_with_ignoring_case(std::u16string_view text, std::u16string_view word);

}  // namespace tavrin::core
