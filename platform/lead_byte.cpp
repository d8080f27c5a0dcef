/*
 * Resolves the code page, tests the byte against that page's lead-byte ranges and steps one or two
 * bytes accordingly.
 */
#include "platform/lead_byte.h"

#include "platform/codepage_convert.h"

namespace platform {

bool is_lead_byte(unsigned cp, unsigned char byte) {
    switch (resolve_windows_code_page(cp)) {
        case 932:
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        case 936:
        case 949:
        case 950:
            return byte >= 0x81 && byte <= 0xFE;
        default:
            return false;
    }
}

const char* char_next(unsigned cp, const char* text) {
    if (*text == '\0')
        return text;
    // In 932 the bytes 0x83 0x41 advance two; in a single-byte page such as 1252 they advance one.
    if (is_lead_byte(cp, static_cast<unsigned char>(*text)) && text[1] != '\0')
        return text + 2;
    return text + 1;
}

char* char_next(unsigned cp, char* text) {
    return const_cast<char*>(char_next(cp, static_cast<const char*>(text)));
}

}  // namespace platform
