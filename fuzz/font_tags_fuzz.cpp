// The text tags of drawn text (device/d3d_font_tags.h): colour, icon and
// rotation tags read from texts that come from the language files and
// scripts. The input is UTF-16LE text; every tag it holds, and the whole text,
// goes through the readers.

#include <string>

#include "device/text/d3d_font_tags.h"
#include "fuzz/fuzz_support.h"

namespace {

void ReadTag(std::u16string_view tag) {
    (void)ParseTagHex(tag);
    std::size_t at = 0;
    while (at < tag.size()) {
        const std::size_t before = at;
        (void)ParseTagNumber(tag, at);
        if (at > tag.size())
            __builtin_trap();
        at = at == before ? at + 1 : at;
    }
    (void)ToGrayColour(ApplyColourTag(tag, 0, 0x80FFFFFFu));
    (void)ApplyColourTag(tag, 0x100, 0xFF000000u);
    (void)ParseRotationTag(tag, 24);
    (void)ParseRotationTag(tag, -2147483647 - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    ReadTag(text);
    static const std::u16string_view kPairs[] = {u"[]", u"{}", u"<>"};
    for (const std::u16string_view pair : kPairs) {
        for (std::size_t open = text.find(pair[0]); open != std::u16string::npos;
             open = text.find(pair[0], open + 1)) {
            const std::size_t close = text.find(pair[1], open + 1);
            if (close == std::u16string::npos)
                break;
            ReadTag(std::u16string_view(text).substr(open + 1, close - open - 1));
        }
    }
    return 0;
}
