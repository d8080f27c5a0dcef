/*
 * Each function swaps a null text for an empty literal and lets TRANS_CODE convert into a work
 * buffer, so the caller gets a plain pointer.
 */
#include "base/text_convert.h"

#include <string>

#include "base/trans_code.h"
#include "base/work_buffer.h"
#include "platform/codepage.h"

const char16_t* Utf8ToWide(const char8_t* text) {
    if (!text)
        text = u8"";
    const std::size_t length = std::char_traits<char8_t>::length(text);
    // The source length is a 32-bit int, so a longer text would wrap in the cast below.
    if (length > 0x7FFFFFFFu)
        return u"";
    // A UTF-8 byte never yields more than one UTF-16 unit, so this leaves ample room for the NUL.
    const WorkStringBuffer b = GetWorkStringBuffer(length * 4 + 10);
    const int capacity = b.capacity > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(b.capacity);
    const TRANS_CODE::Result r =
        TRANS_CODE::Source{platform::CP_UTF8, reinterpret_cast<const char*>(text),
                           static_cast<int>(length)}
            .Utf8ToWide(b.buffer, capacity);
    return r.hr < 0 ? u"" : b.buffer;
}

const char8_t* WideToUtf8(const char16_t* text, int length) {
    if (!text)
        text = u"";
    return TRANS_CODE::WideSource{platform::CP_UTF8, text, length}.ToUtf8WorkBuffer().text;
}

const char* WideToAnsi(const char16_t* text) {
    if (!text)
        text = u"";
    return TRANS_CODE::WideSource{TRANS_CODE::GetThreadAnsiCodePage(), text, -1}
        .ToWorkBuffer()
        .text;
}
