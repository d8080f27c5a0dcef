// The message font record (script/state/message_font.h) of any stored
// "MessageFont" bytes: the default record unless exactly a LOGFONTW, and
// then a face name that ends within its field, no height nor width, and a
// font mode of 0, 2 or 4.

#include <string>

#include "fuzz/fuzz_support.h"
#include "script/state/message_font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FontSpec defaults{};
    defaults.logfont.lfWeight = 400;
    defaults.logfont.lfHeight = -20;
    defaults.flags = 2;
    const std::u16string face = u"Mono Step";
    face.copy(defaults.logfont.lfFaceName, face.size());
    const FontFaceSet monostep = {face};
    const FontSpec record =
        MessageFontRecordOf(reinterpret_cast<const std::byte*>(data), size, defaults, monostep);
    if (size != sizeof(LOGFONTW)) {
        if (record.logfont.lfHeight != defaults.logfont.lfHeight || record.flags != defaults.flags)
            __builtin_trap();
        return 0;
    }
    if (record.logfont.lfFaceName[LF_FACESIZE - 1] != u'\0' || record.logfont.lfHeight != 0 ||
        record.logfont.lfWidth != 0 ||
        (record.flags != 0 && record.flags != 2 && record.flags != 4))
        __builtin_trap();
    return 0;
}
