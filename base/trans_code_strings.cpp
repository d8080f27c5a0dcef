// The work-buffer and standard-string conversions of TRANS_CODE.

#include <cstring>
#include <string>

#include "base/trans_code.h"
#include "base/trans_code_writer.h"
#include "base/work_buffer.h"
#include "platform/codepage.h"

namespace TRANS_CODE {
namespace {

constexpr int kMaxCount = 0x7FFFFFFF;

// The primitives take an int capacity; a larger buffer is reported as smaller than it is, where a
// plain cast could turn negative.
int ClampCapacity(std::size_t capacity) {
    return capacity > static_cast<std::size_t>(kMaxCount) ? kMaxCount : static_cast<int>(capacity);
}

// Units of a work buffer for a text of `length` units: length*4+10.
std::size_t WorkUnits(std::size_t length) {
    return length * 4 + 10;
}

// Resolves the length before taking the buffer, because the buffer's size depends on it, then
// converts in a single pass without measuring. The empty text given on failure has static storage,
// so it outlives the call and does not depend on the work buffer.
template <class C>
TextResult<C> WideToWorkBuffer(WideSource& source, unsigned code_page) {
    static constexpr C kEmpty[1] = {};
    int length = source.length;
    if (length == -1) {
        const std::size_t n = source.text ? std::char_traits<char16_t>::length(source.text) : 0;
        // Marks a text too long for an int; the next check rejects it like other negative lengths.
        length = n > static_cast<std::size_t>(kMaxCount) ? -2 : static_cast<int>(n);
    }
    if (length < 0 || (!source.text && length != 0))
        return {kEmpty, 0, E_INVALIDARG};
    // UTF-8 needs at most 3 bytes per UTF-16 unit: 100 units take up to 300 bytes plus the NUL,
    // and 410 are requested.
    const WorkByteBuffer b = GetWorkStringBufferA(WorkUnits(static_cast<std::size_t>(length)));
    const Result r = WideToMultiByteAuto(&source.mode, b.buffer, ClampCapacity(b.size), code_page,
                                         source.text, length);
    if (r.hr < 0)
        return {kEmpty, 0, r.hr};
    return {reinterpret_cast<const C*>(b.buffer), r.count, r.hr};
}

}  // namespace

TextResult<char> WideSource::ToWorkBuffer() {
    return WideToWorkBuffer<char>(*this, code_page);
}

TextResult<char8_t> WideSource::ToUtf8WorkBuffer() {
    return WideToWorkBuffer<char8_t>(*this, platform::CP_UTF8);
}

TextResult<char16_t> CopyWideToWorkString(std::u16string_view text) {
    const WorkStringBuffer b = GetWorkStringBuffer(WorkUnits(text.size()));
    if (text.empty()) {
        if (b.capacity > 0)
            b.buffer[0] = u'\0';
        return {b.buffer, 0, S_OK};
    }
    // The `>=` keeps a unit for the NUL: 10 characters need a capacity of at least 11.
    if (text.size() >= b.capacity || text.size() > static_cast<std::size_t>(kMaxCount)) {
        return {u"", 0, MakeHResult(0x8007007A)};
    }
    std::memcpy(b.buffer, text.data(), text.size() * sizeof(char16_t));
    b.buffer[text.size()] = u'\0';
    return {b.buffer, static_cast<int>(text.size()), S_OK};
}

// Converts by size, so embedded NULs are converted too, whereas ToAnsiString stops at the first
// NUL.
std::string WideToAnsiString(const std::u16string& text) {
    std::string out;
    if (text.empty() || text.size() > static_cast<std::size_t>(kMaxCount))
        return out;
    StringWriter<char> writer(out);
    // Passing false makes the converter run twice, first to measure, so the string is asked for
    // the count plus 2 and not for length*4+10.
    WideSource{GetThreadAnsiCodePage(), text.data(), static_cast<int>(text.size())}.WriteTo(writer,
                                                                                            false);
    return out;
}

std::string ToAnsiString(const char16_t* text) {
    std::string out;
    if (!text || !*text)
        return out;
    StringWriter<char> writer(out);
    WideSource{GetThreadAnsiCodePage(), text, -1}.WriteTo(writer, false);
    return out;
}

std::u16string Utf8ToWideString(std::u8string_view text) {
    std::u16string out;
    // Without the size limit the cast below could wrap; a size of 0xFFFFFFFF would become -1,
    // which means "up to the NUL".
    if (text.empty() || text.size() > static_cast<std::size_t>(kMaxCount))
        return out;
    StringWriter<char16_t> writer(out);
    Source{platform::CP_UTF8, reinterpret_cast<const char*>(text.data()),
           static_cast<int>(text.size())}
        .Utf8WriteTo(writer, false);
    return out;
}

// Lets the caller tell a failed conversion from an empty text, which Utf8ToWideString does not.
// The thrown type is `long`, so a handler for std::exception does not catch it.
std::u16string Utf8ToWideStringOrThrow(std::u8string_view text) {
    std::u16string out;
    if (text.empty())
        return out;
    if (text.size() > static_cast<std::size_t>(kMaxCount))
        throw static_cast<long>(E_INVALIDARG);
    StringWriter<char16_t> writer(out);
    const Result r = Source{platform::CP_UTF8, reinterpret_cast<const char*>(text.data()),
                            static_cast<int>(text.size())}
                         .Utf8WriteTo(writer, false);
    if (r.hr < 0)
        throw static_cast<long>(r.hr);
    return out;
}

}  // namespace TRANS_CODE
