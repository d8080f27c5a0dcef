#include "base/cased_string.h"

#include <cstring>
#include <string>

#include <unicode/uchar.h>

#include "base/trans_code.h"
#include "platform/lead_byte.h"

namespace tavrin::cased_string {
namespace {

// Upper-cases the character of `length` bytes (1 or 2) at `text` in place,
// when its upper case converts back to as many bytes; true when it changed.
bool upper_one_character(unsigned code_page, char* text, int length) {
    char16_t wide[8];
    std::uint32_t mode = 0;
    const TRANS_CODE::Result widened =
        TRANS_CODE::MultiByteToWideAuto(nullptr, &mode, wide, 8, code_page, text, length);
    if (widened.hr < 0 || widened.count <= 0) {
        return false;
    }
    bool changed = false;
    for (int i = 0; i < widened.count; ++i) {
        // A unit whose upper case lies outside the BMP keeps its own value.
        const UChar32 mapped = u_toupper(wide[i]);
        if (mapped <= 0xFFFF && mapped != wide[i]) {
            wide[i] = static_cast<char16_t>(mapped);
            changed = true;
        }
    }
    if (!changed) {
        return false;
    }
    char narrow[8];
    mode = 0;
    const TRANS_CODE::Result back = TRANS_CODE::WideToMultiByteAuto(
        &mode, narrow, static_cast<int>(sizeof narrow), code_page, wide, widened.count);
    if (back.hr < 0 || back.count != length) {
        return false;
    }
    std::memcpy(text, narrow, static_cast<std::size_t>(length));
    return true;
}

}  // namespace

basic_string_t<char> upper_traits_t<char>::fold(const basic_string_t<char>& text) {
    if (text.empty()) {
        return text;
    }
    const unsigned code_page = TRANS_CODE::GetThreadAnsiCodePage();
    std::string out(text.view());
    bool changed = false;
    std::size_t i = 0;
    while (i < out.size()) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if (byte < 0x80) {
            if (byte >= 'a' && byte <= 'z') {
                out[i] = static_cast<char>(byte - 'a' + 'A');
                changed = true;
            }
            ++i;
            continue;
        }
        // A lead byte takes its trail byte along unless the text ends there
        // (or a NUL follows), as the code page's character stepping does.
        const int length =
            platform::is_lead_byte(code_page, byte) && i + 1 < out.size() && out[i + 1] != '\0' ? 2
                                                                                                : 1;
        changed |= upper_one_character(code_page, out.data() + i, length);
        i += static_cast<std::size_t>(length);
    }
    return changed ? basic_string_t<char>(std::string_view(out)) : text;
}

}  // namespace tavrin::cased_string
