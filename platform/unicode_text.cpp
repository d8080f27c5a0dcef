/*
 * Converts text between UTF-8 bytes, UTF-16LE bytes and UTF-16 strings, and finds where a byte
 * string can be cut without splitting a character. The loops share two step decoders, decode_utf8
 * and decode_utf16, which look at the front of the remaining input and report a code point, how
 * much was consumed and whether it was well formed. The caller then appends the character, refuses
 * the whole input when strict, or puts U+FFFD in its place, and moves on by the reported length.
 * Nothing is kept between calls, so a character split across two inputs is malformed in both.
 */
#include "platform/unicode_text.h"

#include "platform/codepage.h"

namespace platform {
namespace {

bool is_high_surrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// One step of UTF-8 decoding. A malformed sequence reports the length of its
// maximal well-formed prefix (at least 1), which is replaced as one unit: the
// Unicode recommendation that the Windows converters also follow.
struct utf8_step {
    // Zero when ok is false, which is also a real character, so test ok before using it.
    char32_t code_point;
    // At least 1 even on failure; the conversion loops rely on this to make progress.
    std::size_t length;
    bool ok;
};

// Needs n >= 1, since s[0] is read at once. The lead byte fixes how many continuation bytes follow
// and the first payload bits, and each continuation adds six more. E2 82 AC starts with 2, becomes
// 0x82, then 0x20AC, with length 3.
utf8_step decode_utf8(const unsigned char* s, std::size_t n) {
    const unsigned b0 = s[0];
    if (b0 < 0x80)
        return {b0, 1, true};
    std::size_t need;
    // The range allowed for the next byte. Some lead bytes narrow it for the second byte, which
    // rejects overlong forms, surrogates and values above U+10FFFF before any value is built: ED
    // A0 80 fails at A0 with length 1.
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    char32_t cp;
    if (b0 < 0xC2) {
        // A continuation byte, or C0/C1 that can only start an overlong form.
        return {0, 1, false};
    } else if (b0 < 0xE0) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 < 0xF0) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;  // overlong
        if (b0 == 0xED)
            hi = 0x9F;  // surrogates
    } else if (b0 < 0xF5) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;  // overlong
        if (b0 == 0xF4)
            hi = 0x8F;  // above U+10FFFF
    } else {
        return {0, 1, false};
    }
    for (std::size_t k = 1; k <= need; ++k) {
        // Input that ends inside a sequence is one malformed unit covering all the bytes that are
        // left.
        if (k >= n)
            return {0, k, false};
        const unsigned b = s[k];
        // The offending byte is not counted, so it is decoded afresh as a possible start: E2 82 41
        // gives length 2, and the 41 survives as 'A'.
        if (b < lo || b > hi)
            return {0, k, false};
        // The narrowed range holds for the second byte only; later ones take the full 80..BF.
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, need + 1, true};
}

// Expects a code point up to U+10FFFF that is not a surrogate, as the decoders deliver.
void append_utf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // Twenty bits remain after the subtraction, ten for each half: U+1F600 leaves 0xF600,
        // which gives D83D and DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Picks the shortest form for the value, so the output is never overlong. It does not check for
// surrogates; decode_utf16 filters them out beforehand.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Walks UTF-16 text by code points; an unpaired surrogate comes back as
// `ok == false` with length 1.
struct utf16_step {
    char32_t code_point;
    std::size_t length;
    bool ok;
};

// Needs n >= 1. A high surrogate with no low one after it consumes just itself, so the unit that
// follows is still decoded in its own right.
utf16_step decode_utf16(const char16_t* s, std::size_t n) {
    const char16_t u = s[0];
    if (is_high_surrogate(u)) {
        if (n > 1 && is_low_surrogate(s[1])) {
            return {0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[1]) - 0xDC00), 2, true};
        }
        return {0, 1, false};
    }
    if (is_low_surrogate(u))
        return {0, 1, false};
    return {u, 1, true};
}

}  // namespace

std::optional<std::u16string> utf8_to_utf16(std::string_view bytes, bool strict) {
    std::u16string out;
    // An upper bound: no sequence yields more UTF-16 units than it has bytes (four bytes give two
    // units).
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const utf8_step step = decode_utf8(s + i, bytes.size() - i);
        if (step.ok) {
            append_utf16(out, step.code_point);
        } else if (strict) {
            return std::nullopt;
        } else {
            out.push_back(unicode::kReplacement);
        }
        i += step.length;
    }
    return out;
}

std::optional<std::string> utf16_to_utf8(std::u16string_view text, bool strict) {
    std::string out;
    // Only a starting size; a unit can need up to three bytes, and the string then grows.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const utf16_step step = decode_utf16(text.data() + i, text.size() - i);
        if (step.ok) {
            append_utf8(out, step.code_point);
        } else if (strict) {
            return std::nullopt;
        } else {
            append_utf8(out, unicode::kReplacement);
        }
        i += step.length;
    }
    return out;
}

namespace unicode {

std::optional<std::u16string> utf16le_bytes_to_utf16(std::string_view bytes, bool strict) {
    if (strict && bytes.size() % 2 != 0)
        return std::nullopt;
    std::u16string units;
    // The extra unit, here and in the output below, covers an odd length; the odd byte itself is
    // handled after the loop.
    units.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    std::u16string out;
    out.reserve(units.size() + 1);
    std::size_t i = 0;
    while (i < units.size()) {
        const utf16_step step = decode_utf16(units.data() + i, units.size() - i);
        if (step.ok) {
            // Valid units are copied as they are, pairs included, so no code point has to be
            // encoded again.
            out.append(units, i, step.length);
        } else if (strict) {
            return std::nullopt;
        } else {
            out.push_back(kReplacement);
        }
        i += step.length;
    }
    // Only reached with an odd count when not strict: the lone last byte becomes one U+FFFD.
    if (bytes.size() % 2 != 0)
        out.push_back(kReplacement);
    return out;
}

std::optional<std::string> utf16_to_utf16le_bytes(std::u16string_view text, bool strict) {
    std::string out;
    out.reserve(text.size() * 2);
    // Writes the low byte first whatever the byte order of the host.
    auto put = [&out](char16_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const utf16_step step = decode_utf16(text.data() + i, text.size() - i);
        if (step.ok) {
            for (std::size_t k = 0; k < step.length; ++k)
                put(text[i + k]);
        } else if (strict) {
            return std::nullopt;
        } else {
            put(kReplacement);
        }
        i += step.length;
    }
    return out;
}

// Returns the largest cut at or below limit that leaves well-formed characters whole. For E2 82 AC
// 41 and limit 2 it returns 0, for limit 3 it returns 3. Decoding sees the bytes beyond limit too,
// otherwise a character crossing it would look malformed and be split.
std::size_t utf8_prefix_length(std::string_view bytes, std::size_t limit) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < limit) {
        const utf8_step step = decode_utf8(s + i, bytes.size() - i);
        // A malformed sequence is cut into pieces that are each replaced, so
        // only a well-formed character must not be split.
        const std::size_t length = step.ok ? step.length : 1;
        if (i + length > limit)
            break;
        i += length;
    }
    return i;
}

std::size_t utf16le_prefix_length(std::string_view bytes, std::size_t limit) {
    // Rounds down to a whole unit, so a limit of 5 starts from 4 and a limit of 1 gives 0.
    std::size_t cut = limit & ~std::size_t{1};
    if (cut >= 2) {
        const auto unit_at = [&bytes](std::size_t at) {
            return static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                         static_cast<unsigned char>(bytes[at + 1]) << 8);
        };
        // Keep a surrogate pair whole: drop a high surrogate whose low half
        // lies beyond the cut.
        if (is_high_surrogate(unit_at(cut - 2)) && cut + 1 < bytes.size() &&
            is_low_surrogate(unit_at(cut))) {
            cut -= 2;
        }
    }
    return cut;
}

}  // namespace unicode
}  // namespace platform
