/*
 * Keeps a short tail of what was typed, as bytes of the ANSI code page, and compares its end with
 * a word. UTF-16 units are joined into whole characters, converted and passed on byte by byte, so
 * the length limit is kept in one place.
 */
#include "app/typed_chars.h"

#include <optional>

#include "platform/codepage.h"

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

void TypedCharacters::AppendByte(char byte) {
    if (byte == '\0')
        return;
    // Makes room for one byte: at 79 characters one is erased, leaving 78 before the new one is
    // added.
    if (text_.size() >= kCapacity)
        text_.erase(0, text_.size() - kCapacity + 1);
    text_.push_back(byte);
}

void TypedCharacters::AppendUnit(char16_t unit) {
    std::u16string character;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // Nothing is appended yet. A second high surrogate replaces the first, and any unit other
        // than a low surrogate discards it.
        pending_high_ = unit;
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (pending_high_ == 0)
            return;
        character = {pending_high_, unit};
    } else {
        character = {unit};
    }
    pending_high_ = 0;
    if (unit == 0)
        return;
    const std::optional<std::string> bytes =
        platform::from_utf16(platform::ansi_code_page(), character, true);
    if (!bytes)
        return;
    for (char byte : *bytes)
        AppendByte(byte);
}

bool TypedCharacters::EndsWith(std::string_view word) const {
    if (text_.size() < word.size())
        return false;
    const std::string_view tail = std::string_view(text_).substr(text_.size() - word.size());
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (LowerAscii(tail[i]) != LowerAscii(word[i]))
            return false;
    }
    return true;
}

bool TypedCharacters::EndsWith(std::u16string_view word) const {
    std::string narrow;
    // Narrowed by hand, without the code page: ASCII has the same values in both forms.
    for (char16_t c : word) {
        // The developer words are ASCII; any other character never matches.
        if (c == 0 || c > 0x7F)
            return false;
        narrow.push_back(static_cast<char>(c));
    }
    return EndsWith(std::string_view(narrow));
}

void TypedCharacters::Clear() {
    text_.clear();
    pending_high_ = 0;
}
