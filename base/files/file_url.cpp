/*
 * Builds file URLs and percent-escaped text in buffers the caller owns. Both entry points escape
 * through one helper, which turns UTF-16 into UTF-8 bytes and writes the unsafe ones as %XX. The
 * text is put together in a string first and copied only when it fits with its terminator, so it
 * is never cut short. MakeFileUrl overwrites the buffer and returns a length, or 0 on failure;
 * EscapeUrlText appends to the string already there and leaves it untouched on failure.
 */
#include <cstring>
#include <new>
#include <string>

#include "base/files/file_access.h"

namespace {

constexpr char16_t kUrlPrefix[] = u"file:///";
constexpr std::size_t kUrlPrefixLength = 8;

bool IsUnsafeUrlCharacter(char32_t c) {
    // Whatever passes this test is one printable ASCII character. `%` does not pass, so text that
    // is already escaped is escaped again: "%20" becomes "%2520".
    if (c <= 0x20 || c >= 0x7F)
        return true;
    switch (c) {
        case U'"':
        case U'#':
        case U'%':
        case U'<':
        case U'>':
        case U'[':
        case U'\\':
        case U']':
        case U'^':
        case U'`':
        case U'{':
        case U'|':
        case U'}':
            return true;
        default:
            return false;
    }
}

void AppendEscapedByte(std::u16string& out, unsigned byte) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    out += u'%';
    out += kHex[(byte >> 4) & 0xF];
    out += kHex[byte & 0xF];
}

// `text` with unsafe characters escaped as %XX of their UTF-8 bytes; an
// unpaired surrogate stands for U+FFFD.
std::u16string EscapedUrlText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        std::size_t units = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00, for example, gives 0x10000 + 0xF400 + 0x200 = 0x1F600, which the
            // four-byte branch below writes as %F0%9F%98%80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            units = 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (!IsUnsafeUrlCharacter(c)) {
            out += static_cast<char16_t>(c);
        } else if (c < 0x80) {
            AppendEscapedByte(out, static_cast<unsigned>(c));
        } else if (c < 0x800) {
            AppendEscapedByte(out, 0xC0 | (c >> 6));
            AppendEscapedByte(out, 0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            AppendEscapedByte(out, 0xE0 | (c >> 12));
            AppendEscapedByte(out, 0x80 | ((c >> 6) & 0x3F));
            AppendEscapedByte(out, 0x80 | (c & 0x3F));
        } else {
            AppendEscapedByte(out, 0xF0 | (c >> 18));
            AppendEscapedByte(out, 0x80 | ((c >> 12) & 0x3F));
            AppendEscapedByte(out, 0x80 | ((c >> 6) & 0x3F));
            AppendEscapedByte(out, 0x80 | (c & 0x3F));
        }
        // The loop itself steps over one unit, so only a surrogate pair adds another here.
        i += units - 1;
    }
    return out;
}

}  // namespace

int MakeFileUrl(char16_t* buffer, std::size_t capacity, const char16_t* path, int length,
                bool escape) {
    if (!buffer || capacity == 0)
        return 0;
    if (!path || capacity <= kUrlPrefixLength) {
        buffer[0] = u'\0';
        return 0;
    }
    try {
        std::u16string_view given =
            length < 0 ? std::u16string_view(path)
                       : std::u16string_view(path, static_cast<std::size_t>(length));
        std::u16string text(given);
        // Separators change before escaping, as a backslash would otherwise come out as %5C.
        for (char16_t& c : text) {
            if (c == u'\\')
                c = u'/';
        }
        std::memcpy(buffer, kUrlPrefix, sizeof(kUrlPrefix));
        char16_t* rest = buffer + kUrlPrefixLength;
        const std::size_t room = capacity - kUrlPrefixLength;  // terminator included
        if (escape) {
            const std::u16string escaped = EscapedUrlText(text);
            // `room` counts the terminator, so the comparison is strict. An escaped form that does
            // not fit falls through to the plain text: with capacity 12, "a b" escaped needs 5
            // characters in a room of 4, while the 3 plain ones fit and 11 is returned.
            if (escaped.size() < room) {
                escaped.copy(rest, escaped.size());
                rest[escaped.size()] = u'\0';
                return static_cast<int>(kUrlPrefixLength + escaped.size());
            }
        }
        if (text.size() < room) {
            text.copy(rest, text.size());
            rest[text.size()] = u'\0';
            return static_cast<int>(kUrlPrefixLength + text.size());
        }
    } catch (const std::bad_alloc&) {
    }
    // The prefix may be in the buffer by now, so it is wiped.
    buffer[0] = u'\0';
    return 0;
}

bool EscapeUrlText(char16_t* buffer, std::size_t capacity, const char16_t* text) {
    if (!buffer || !text)
        return false;
    const std::u16string_view given(text);
    // An unpaired surrogate has no UTF-8 form: the conversion fails.
    for (std::size_t i = 0; i < given.size(); ++i) {
        const char16_t c = given[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < given.size() && given[i + 1] >= 0xDC00 &&
            given[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
    }
    std::size_t used = 0;
    while (used < capacity && buffer[used] != u'\0')
        ++used;
    // No terminator within `capacity`, which includes a capacity of 0, means there is no string to
    // append to.
    if (used == capacity)
        return false;
    try {
        const std::u16string escaped = EscapedUrlText(given);
        if (escaped.size() >= capacity - used)
            return false;
        escaped.copy(buffer + used, escaped.size());
        buffer[used + escaped.size()] = u'\0';
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
