/*
 * Runs the buffer conversions of TRANS_CODE into writers that provide their own space. Each
 * conversion resolves its length, chooses a size and hands a buffer primitive to RunWriter, which
 * reserves, converts and then commits or fails the writer. A failure gives count 0 with the
 * HRESULT, and exceptions are turned into HRESULTs as well. Code page to code page runs directly
 * when the pages match or MLANG exists; otherwise it takes two writer steps through the thread's
 * wide scratch string.
 */
#include <cstdint>
#include <exception>
#include <string>

#include "base/hresult.h"
#include "base/trans_code.h"
#include "base/trans_code_writer.h"
#include "platform/codepage.h"

namespace TRANS_CODE {
namespace {

// Units to ask a writer for when guessing: length*4+10, 2 for an empty text.
// Negative when the guess does not fit an int.
int EstimateUnits(int length, int per_unit) {
    // The result is never 0, because RunWriter reads 0 as a request to measure.
    if (length == 0)
        return 2;
    // 100 units at 4 each give 410. A length of 600000000 gives 2400000010, which is answered with
    // -1 and becomes E_OUTOFMEMORY in RunWriter.
    const long long n = static_cast<long long>(length) * per_unit + 10;
    return n > 0x7FFFFFFF ? -1 : static_cast<int>(n);
}

// The primitives resolve -1 themselves, but the estimate needs the real length before any
// primitive runs.
template <class C>
bool ResolveWriterLength(const C* text, int& length) {
    if (length == -1) {
        const std::size_t n = text ? std::char_traits<C>::length(text) : 0;
        if (n > 0x7FFFFFFFu)
            return false;
        length = static_cast<int>(n);
    }
    return length >= 0 && (text || length == 0);
}

// The common steps of the writer conversions: size, reserve, convert into the
// reserved buffer, then commit or fail. `convert` is the buffer primitive
// (buffer, capacity) -> Result; `size` the units to reserve, or 0 to measure
// with the primitive first.
template <class C, class Convert>
Result RunWriter(Writer<C>& writer, int size, Convert convert) {
    // Exceptions thrown while reserving, converting or committing end in the handlers below, which
    // fail the writer and return an HRESULT.
    try {
        if (size == 0) {
            // A null buffer with capacity 0 makes the primitive count the units needed, without a
            // terminator.
            const Result measured = convert(static_cast<C*>(nullptr), 0);
            if (measured.hr < 0) {
                writer.Fail();
                return {0, measured.hr};
            }
            if (measured.count > 0x7FFFFFFF - 2) {
                writer.Fail();
                return {0, E_OUTOFMEMORY};
            }
            // The primitives reject a result that fills the whole capacity, so the bare count
            // would fail: 5 units reserve 7. The check above keeps this sum within an int.
            size = measured.count + 2;
        } else if (size < 0) {
            writer.Fail();
            return {0, E_OUTOFMEMORY};
        }
        const WriterBuffer<C> b = writer.Reserve(size);
        const Result r = convert(b.data, b.capacity);
        if (r.hr < 0) {
            writer.Fail();
            return {0, r.hr};
        }
        writer.Commit(r.count);
        return {r.count, S_OK};
    } catch (const std::exception&) {
        const HRESULT hr = ExceptionToHResult();
        writer.Fail();
        return {0, hr};
    } catch (...) {
        const HRESULT hr = E_FAIL;
        writer.Fail();
        return {0, hr};
    }
}

Result NarrowToWideWriter(Source& source, Writer<char16_t>& writer, bool estimate, bool utf8) {
    int length = source.length;
    if (!ResolveWriterLength(source.text, length)) {
        writer.Fail();
        return {0, E_INVALIDARG};
    }
    const unsigned code_page = utf8 ? platform::CP_UTF8 : source.code_page;
    return RunWriter(writer, estimate ? EstimateUnits(length, 4) : 0,
                     [&](char16_t* buffer, int capacity) {
                         return MultiByteToWideAuto(MLANG::Get().get(), &source.mode, buffer,
                                                    capacity, code_page, source.text, length);
                     });
}

Result WideToNarrowWriter(std::uint32_t* mode, unsigned code_page, const char16_t* text, int length,
                          Writer<char>& writer, bool estimate) {
    if (!ResolveWriterLength(text, length)) {
        writer.Fail();
        return {0, E_INVALIDARG};
    }
    return RunWriter(
        writer, estimate ? EstimateUnits(length, 4) : 0, [&](char* buffer, int capacity) {
            return WideToMultiByteAuto(mode, buffer, capacity, code_page, text, length);
        });
}

Result ConvertCodePageDirect(CodePageSource& source, int length, Writer<char>& writer) {
    // Compared after normalising, as ConvertCodePage does, so the size matches the path it will
    // take: 100 bytes reserve 110 for a plain copy and 410 for a conversion.
    const bool same =
        NormalizeCodePage(source.source_code_page) == NormalizeCodePage(source.target_code_page);
    return RunWriter(writer, same ? EstimateUnits(length, 1) : EstimateUnits(length, 4),
                     [&](char* buffer, int capacity) {
                         return ConvertCodePage(MLANG::Get().get(), &source.mode, buffer, capacity,
                                                source.source_code_page, source.text, length,
                                                source.target_code_page);
                     });
}

Result ConvertCodePageToWriter(CodePageSource& source, Writer<char>& writer) {
    int length = source.length;
    if (!ResolveWriterLength(source.text, length)) {
        writer.Fail();
        return {0, E_INVALIDARG};
    }
    if (MLANG::Get() ||
        NormalizeCodePage(source.source_code_page) == NormalizeCodePage(source.target_code_page)) {
        return ConvertCodePageDirect(source, length, writer);
    }
    // The second step reads its input from this string while it fills `writer`, so nothing in
    // between may use the thread's scratch string. WideToMultiByteAuto does not, unlike
    // ConvertViaWide.
    std::u16string& scratch = GetThreadWideScratch();
    StringWriter<char16_t> to_scratch(scratch);
    Source wide_step{source.source_code_page, source.text, length, source.mode};
    const Result wide = NarrowToWideWriter(wide_step, to_scratch, true, false);
    // The first step ran on a separate Source, so its mode word is carried back for the second
    // step and the caller.
    source.mode = wide_step.mode;
    // The first step has failed only its own scratch writer; the caller's writer has to be told
    // here.
    if (wide.hr < 0) {
        writer.Fail();
        return wide;
    }
    // Takes the length from the first step's count and not from the string's size or a NUL.
    return WideToNarrowWriter(&source.mode, source.target_code_page, scratch.data(), wide.count,
                              writer, true);
}

}  // namespace

Result Source::WriteTo(Writer<char16_t>& writer, bool estimate) {
    return NarrowToWideWriter(*this, writer, estimate, false);
}

Result Source::Utf8WriteTo(Writer<char16_t>& writer, bool estimate) {
    return NarrowToWideWriter(*this, writer, estimate, true);
}

Result WideSource::WriteTo(Writer<char>& writer, bool estimate) {
    return WideToNarrowWriter(&mode, code_page, text, length, writer, estimate);
}

Result CodePageSource::WriteTo(Writer<char>& writer, bool /*estimate*/) {
    return ConvertCodePageToWriter(*this, writer);
}

Result WideToUtf8Writer(const char16_t* text, int length, Writer<char8_t>& writer) {
    // Presents the char8_t writer as a Writer of char, so UTF-8 output shares the narrow path.
    Writer8 narrow(writer);
    std::uint32_t mode = 0;
    return WideToNarrowWriter(&mode, platform::CP_UTF8, text, length, narrow, true);
}

}  // namespace TRANS_CODE
