/*
 * Matches words against the end of typed text, read either from the shell's buffer through a
 * stateless adapter or from a bounded buffer held here.
 */
#include "core/typed_text.h"

#include "app/shell_state.h"

namespace tavrin::core {
namespace {

char16_t LowerTyped(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

class shell_typed_text_t final : public typed_text_i {
public:
    bool ends_with(std::u16string_view word) const override {
        return Shell.TypedChars.EndsWith(word);
    }
    void clear() override { Shell.TypedChars.Clear(); }
};

}  // namespace

typed_text_i& shell_typed_text() {
    static shell_typed_text_t adapter;
    return adapter;
}

bool ends_with_ignoring_case(std::u16string_view text, std::u16string_view word) {
    // Without this check the subtraction below would wrap around and substr would throw. An empty
    // word matches any text.
    if (text.size() < word.size())
        return false;
    const std::u16string_view tail = text.substr(text.size() - word.size());
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (LowerTyped(tail[i]) != LowerTyped(word[i]))
            return false;
    }
    return true;
}

void typed_text_buffer_t::append(char16_t c) {
    if (c == 0)
        return;
    // With 79 characters held, 79 - 79 + 1 = 1 is erased, so the push ends at 79 again.
    if (text_.size() >= kCapacity)
        text_.erase(0, text_.size() - kCapacity + 1);
    text_.push_back(c);
}

bool typed_text_buffer_t::ends_with(std::u16string_view word) const {
    return ends_with_ignoring_case(text_, word);
}

}  // namespace tavrin::core
