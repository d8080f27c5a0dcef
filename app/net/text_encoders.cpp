/*
 * Turns bytes into Base64 or percent escapes and percent escapes back into bytes. The functions
 * keep no state between calls and return new strings; the UrlDecode with an output buffer runs the
 * other one and cuts its result to fit. Only UrlEncode depends on the ANSI code page, which
 * decides where a two-byte character begins.
 */
#include "app/net/text_encoders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"
#include "platform/lead_byte.h"

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kBase64LineLength = 76;
constexpr char kUpperHex[] = "0123456789ABCDEF";

bool IsReservedByte(unsigned char byte) {
    static constexpr std::string_view kReserved = ";/?:@&=+,$#%<>\"";
    return kReserved.find(static_cast<char>(byte)) != std::string_view::npos;
}

void AppendEscape(std::string& out, unsigned char byte) {
    out += '%';
    out += kUpperHex[byte >> 4];
    out += kUpperHex[byte & 0xF];
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string Base64Encode(const void* data, std::size_t length, bool escape) {
    std::string out;
    if (data == nullptr || length == 0)
        return out;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Six-bit groups, rounded up: 1 byte gives 2 groups, 2 give 3 and 3 give 4.
    const std::size_t groups = (length * 8 + 5) / 6;
    // Worst case: every character escaped, a line break after every 74.
    out.reserve(groups * 3 + (groups * 3 / 74 + 1) * 2 + 4);
    std::size_t written = 0;
    const auto put = [&](char c) {
        out += c;
        ++written;
        // The line break counts towards `written`, so the first line holds 76 characters and the
        // next ones 74: after 76 the count is 78, and the next multiple is 152.
        if (written % kBase64LineLength == 0) {
            out += "\r\n";
            written += 2;
        }
    };
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t bit = g * 6;
        const std::size_t at = bit / 8;
        const unsigned shift = static_cast<unsigned>(bit % 8);
        // Sixteen bits from the group's first byte on; bits past the end are 0.
        unsigned window = static_cast<unsigned>(bytes[at]) << 8;
        if (at + 1 < length)
            window |= bytes[at + 1];
        // Brings the group's six bits to the bottom of the window. For the single byte 0x41 the
        // window is 0x4100: shift 0 gives 16 ('Q') and shift 6 gives 16 again, so with padding the
        // result is "QQ==".
        const unsigned value = (window >> (10 - shift)) & 0x3F;
        const char c = kBase64Alphabet[value];
        if (escape && (c == '+' || c == '/')) {
            put('%');
            put('2');
            put(c == '+' ? 'b' : 'f');
        } else {
            put(c);
        }
    }
    for (std::size_t g = groups; g % 4 != 0; ++g)
        out += '=';
    return out;
}

std::string UrlEncode(std::string_view text, std::size_t limit) {
    // Without a NUL, find gives npos, the largest value, and min keeps the whole text.
    const std::size_t end = std::min(text.size(), text.find('\0'));
    // A NUL-terminated copy, so stepping by characters never passes the end.
    const std::string source(text.substr(0, end));
    const unsigned cp = platform::ansi_code_page();
    std::string out;
    out.reserve(source.size() * 3 + 3);
    const char* p = source.c_str();
    while (*p != '\0') {
        const char* next = platform::char_next(cp, p);
        const auto byte = static_cast<unsigned char>(*p);
        // Both bytes are escaped whatever they are, since the second byte of a two-byte character
        // can equal an ASCII character that would otherwise be kept.
        if (next - p == 2) {
            AppendEscape(out, byte);
            AppendEscape(out, static_cast<unsigned char>(p[1]));
        } else if (IsReservedByte(byte) || static_cast<std::int8_t>(byte) <= 0x20) {
            AppendEscape(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
        p = next;
    }
    // The test for 0 comes first because limit - 1 would wrap round to the largest size.
    if (limit > 0 && out.size() > limit - 1)
        out.resize(limit - 1);
    return out;
}

std::string UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Mend: only "%" with two hexadecimal digits decodes; the escape is
        // never read past the end of the text, and a stray "%" is kept.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            // Together with the loop's own step this passes the whole escape: "%41" gives "A".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

char* UrlDecode(std::string_view text, char* output) {
    if (output == nullptr)
        return nullptr;
    const std::string decoded = UrlDecode(text.substr(0, std::min(text.size(), text.find('\0'))));
    // One byte of the buffer is kept for the terminator.
    const std::size_t count = std::min(decoded.size(), kUrlDecodeBufferSize - 1);
    std::memcpy(output, decoded.data(), count);
    output[count] = '\0';
    return output;
}
