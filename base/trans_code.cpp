/*
 * Converts text between code pages and UTF-16 in buffers supplied by the caller. A conversion
 * first passes CheckArguments, which rejects bad arguments and answers empty text, then normalises
 * its code pages, tries MLANG when it is usable and otherwise runs the platform's converter. The
 * Shape functions fold a converter's count and error into a Result, and failures go through Finish
 * so that the buffer ends up terminated. Code page to code page takes a detour through UTF-16 in a
 * per-thread scratch string, unless the pages are equal or MLANG converts directly.
 */
#include "base/trans_code.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/codepage.h"
#include "platform/codepage_convert.h"

namespace TRANS_CODE {
namespace {

constexpr HRESULT kInsufficientBuffer = MakeHResult(0x8007007A);

thread_local unsigned t_thread_ansi_code_page = 0;  // 0: not looked up yet

// The first check of every primitive: a buffer and its capacity come together.
template <class C>
bool BufferArgumentsValid(const C* buffer, int capacity) {
    // A null buffer with capacity 0 is the measuring mode, so it has to pass.
    return buffer ? capacity > 0 : capacity == 0;
}

template <class C>
void TerminateAt(C* buffer, int capacity, int count) {
    if (buffer && count >= 0 && count < capacity)
        buffer[count] = C();
}

// The final rule of every primitive: a failure leaves a terminated buffer.
template <class C>
Result Finish(Result r, C* buffer, int capacity) {
    // Failures carry count 0, so the NUL lands at buffer[0] and hides partial output.
    if (r.hr < 0)
        TerminateAt(buffer, capacity, r.count);
    return r;
}

// A converter's count `r` with its last error: room for the terminator is
// required, and the terminator is written.
template <class C>
Result ShapeConverterResult(int r, std::uint32_t error, C* buffer, int capacity) {
    // A count of 0 is a success only without an error; with one, it falls through to the failure
    // below.
    if (r > 0 || (r == 0 && error == 0)) {
        // With capacity 8, a count of 8 leaves no slot for the NUL and fails, while a count of 7
        // puts it at buffer[7]. When measuring, both buffer tests are skipped and the count goes
        // out as it is.
        if (buffer && r == capacity)
            return Finish<C>({0, kInsufficientBuffer}, buffer, capacity);
        if (buffer)
            buffer[r < capacity ? r : capacity - 1] = C();
        return {r, S_OK};
    }
    // A negative count without an error code must still give a negative HRESULT, hence E_FAIL.
    const HRESULT hr = error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
    return Finish<C>({0, hr}, buffer, capacity);
}

template <class C>
Result ShapeMlangResult(HRESULT hr, int out_count, C* buffer, int capacity) {
    // S_FALSE is a non-negative HRESULT, so the `hr < 0` test below would let it through as a
    // success.
    if (hr == S_FALSE)
        return Finish<C>({0, E_INVALIDARG}, buffer, capacity);
    if (hr < 0)
        return Finish<C>({0, hr}, buffer, capacity);
    if (out_count < 0)
        return Finish<C>({0, E_FAIL}, buffer, capacity);
    // MLANG reports errors through its HRESULT, which has been checked by now, so the error passed
    // is 0 and an output count of 0 counts as an empty success.
    return ShapeConverterResult(out_count, 0, buffer, capacity);
}

// Resolves a length of -1 to the text's length; false for other negative
// lengths and for a null text with a length.
template <class C>
bool ResolveLength(const C* text, int& length) {
    if (length == -1) {
        const std::size_t n = text ? std::char_traits<C>::length(text) : 0;
        if (n > 0x7FFFFFFFu)
            return false;
        length = static_cast<int>(n);
    }
    return length >= 0 && (text || length == 0);
}

// The checks shared by every primitive. True when the caller is done and
// `out` holds the result.
template <class C, class S>
bool CheckArguments(C* buffer, int capacity, const S* text, int& length, Result& out) {
    // `length` is a reference: once this returns false, it holds a positive count with -1 already
    // resolved, and the callers pass that on to the converters.
    if (!BufferArgumentsValid(buffer, capacity) || !ResolveLength(text, length)) {
        out = Finish<C>({0, E_INVALIDARG}, buffer, capacity);
        return true;
    }
    if (length == 0) {
        TerminateAt(buffer, capacity, 0);
        out = {0, S_OK};
        return true;
    }
    return false;
}

Result SystemMultiByteToWide(char16_t* buffer, int capacity, unsigned code_page, const char* text,
                             int length) {
    // A successful call need not reset the last error, so a stale one could turn a count of 0 into
    // a failure. The same holds for the other direction below.
    platform::set_last_error(ERROR_SUCCESS);
    const int r = platform::multi_byte_to_wide(code_page, text, length, buffer, capacity);
    return ShapeConverterResult(r, r == 0 ? platform::last_error() : 0, buffer, capacity);
}

Result SystemWideToMultiByte(char* buffer, int capacity, unsigned code_page, const char16_t* text,
                             int length) {
    platform::set_last_error(ERROR_SUCCESS);
    const int r = platform::wide_to_multi_byte(code_page, text, length, buffer, capacity);
    return ShapeConverterResult(r, r == 0 ? platform::last_error() : 0, buffer, capacity);
}

bool Usable(const MLANG* mlang) {
    return mlang && mlang->available;
}

}  // namespace

std::shared_ptr<MLANG> MLANG::Get() {
    // MLang is a Windows library; without it every conversion takes the
    // system converter, which is the path the callers already fall back to.
    return nullptr;
}

bool MLANG::Load() {
    // Tests the pointers already stored in the object. One missing entry point makes Usable answer
    // false for all three conversions.
    available = ConvertINetMultiByteToUnicode && ConvertINetUnicodeToMultiByte && ConvertINetString;
    return available;
}

// Resolves the four pseudo code pages to real numbers. ConvertCodePage relies on this when it
// compares pages: CP_ACP and the number it stands for must count as equal, so that the text is
// copied and not converted.
unsigned NormalizeCodePage(unsigned code_page) {
    switch (code_page) {
        case platform::CP_ACP:
            return platform::ansi_code_page();
        case platform::CP_OEMCP:
            return platform::oem_code_page();
        case platform::CP_MACCP:
            return platform::mac_code_page();
        case platform::CP_THREAD_ACP:
            return GetThreadAnsiCodePage();
        default:
            return code_page;
    }
}

unsigned GetThreadAnsiCodePage() {
    if (t_thread_ansi_code_page == 0)
        t_thread_ansi_code_page = platform::ansi_code_page();
    return t_thread_ansi_code_page;
}

// The cache is thread_local, so this resets the calling thread alone; other threads keep the page
// they have already looked up.
void ClearThreadAnsiCodePage() {
    t_thread_ansi_code_page = 0;
}

namespace {

// MLANG first when it is usable, then the system converter; when both fail,
// MLANG's failure is the one reported.
template <class Out, class In, class MlangStep, class SystemStep>
Result ConvertAuto(const MLANG* mlang, Out* buffer, int capacity, unsigned code_page,
                   const In* text, int length, MlangStep mlang_step, SystemStep system_step) {
    Result early;
    if (CheckArguments(buffer, capacity, text, length, early))
        return early;
    // Runs after the argument check, so an empty text is answered without a code page lookup.
    code_page = NormalizeCodePage(code_page);
    Result via_mlang{0, E_FAIL};
    if (Usable(mlang)) {
        // The converter writes to both counts, so it gets copies; the system step below still
        // needs the original length and capacity.
        int in_count = length;
        int out_count = capacity;
        const HRESULT hr = mlang_step(code_page, &in_count, &out_count);
        via_mlang = ShapeMlangResult(hr, out_count, buffer, capacity);
        if (via_mlang.hr >= 0)
            return via_mlang;
    }
    const Result system = system_step(buffer, capacity, code_page, text, length);
    // Without MLANG the system converter's result is final, good or bad. With it, a system failure
    // gives way to the earlier MLANG error.
    if (!Usable(mlang) || system.hr >= 0)
        return system;
    // The system step has used the buffer since MLANG failed, so it is terminated again.
    return Finish(via_mlang, buffer, capacity);
}

}  // namespace

Result MultiByteToWideAuto(const MLANG* mlang, std::uint32_t* mode, char16_t* buffer, int capacity,
                           unsigned code_page, const char* text, int length) {
    return ConvertAuto(
        mlang, buffer, capacity, code_page, text, length,
        [&](unsigned cp, int* in_count, int* out_count) {
            return mlang->ConvertINetMultiByteToUnicode(mode, cp, text, in_count, buffer,
                                                        out_count);
        },
        SystemMultiByteToWide);
}

Result WideToMultiByteAuto(const MLANG* mlang, std::uint32_t* mode, char* buffer, int capacity,
                           unsigned code_page, const char16_t* text, int length) {
    return ConvertAuto(
        mlang, buffer, capacity, code_page, text, length,
        [&](unsigned cp, int* in_count, int* out_count) {
            return mlang->ConvertINetUnicodeToMultiByte(mode, cp, text, in_count, buffer,
                                                        out_count);
        },
        SystemWideToMultiByte);
}

Result WideToMultiByteAuto(std::uint32_t* mode, char* buffer, int capacity, unsigned code_page,
                           const char16_t* text, int length) {
    // The temporary shared_ptr lives until the end of the full expression, so the raw pointer
    // stays valid for the whole call.
    return WideToMultiByteAuto(MLANG::Get().get(), mode, buffer, capacity, code_page, text, length);
}

Result Source::ToWide(char16_t* buffer, int capacity) {
    return MultiByteToWideAuto(MLANG::Get().get(), &mode, buffer, capacity, code_page, text,
                               length);
}

Result Source::Utf8ToWide(char16_t* buffer, int capacity) {
    return MultiByteToWideAuto(MLANG::Get().get(), &mode, buffer, capacity, platform::CP_UTF8, text,
                               length);
}

std::u16string& GetThreadWideScratch() {
    // The string belongs to the thread and is handed out by reference, so its text lasts only
    // until the next conversion on the same thread that uses it.
    thread_local std::u16string scratch(1024, u' ');
    return scratch;
}

Result ConvertViaWide(char* buffer, int capacity, unsigned source_code_page, const char* text,
                      int length, unsigned target_code_page) {
    Result early;
    if (CheckArguments(buffer, capacity, text, length, early))
        return early;
    std::u16string& scratch = GetThreadWideScratch();
    // Computed in 64 bits because a length of 600000000 gives 2400000010, which does not fit an
    // int. The limit below also leaves room for the 128 units added when growing.
    const long long needed = static_cast<long long>(length) * 4 + 10;
    if (needed > 0x7FFFFFFF - 128)
        return Finish<char>({0, E_OUTOFMEMORY}, buffer, capacity);
    try {
        // Grows but never shrinks here. At the initial 1024 units, 253 bytes need 1022 and fit,
        // while 300 bytes need 1210 and grow the string to 1338.
        if (scratch.size() < static_cast<std::size_t>(needed)) {
            scratch.resize(static_cast<std::size_t>(needed) + 128, u' ');
        }
    } catch (const std::bad_alloc&) {
        return Finish<char>({0, E_OUTOFMEMORY}, buffer, capacity);
    }
    platform::set_last_error(ERROR_SUCCESS);
    const int wide = platform::multi_byte_to_wide(NormalizeCodePage(source_code_page), text, length,
                                                  scratch.data(), static_cast<int>(scratch.size()));
    // Without wide text there is no second step, so the caller's buffer is finished here: an error
    // empties it, and a count of 0 without an error becomes an empty success.
    if (wide <= 0)
        return ShapeConverterResult(wide, platform::last_error(), buffer, capacity);
    // The count is passed explicitly, so the scratch text needs no terminator and embedded NULs
    // are converted too.
    return SystemWideToMultiByte(buffer, capacity, NormalizeCodePage(target_code_page),
                                 scratch.data(), wide);
}

Result ConvertCodePage(const MLANG* mlang, std::uint32_t* mode, char* buffer, int capacity,
                       unsigned source_code_page, const char* text, int length,
                       unsigned target_code_page) {
    Result early;
    if (CheckArguments(buffer, capacity, text, length, early))
        return early;
    source_code_page = NormalizeCodePage(source_code_page);
    target_code_page = NormalizeCodePage(target_code_page);
    // No converter looks at the bytes on this path, so malformed text is copied unchanged where a
    // real conversion would fail.
    if (source_code_page == target_code_page) {
        if (!buffer)
            return {length, S_OK};
        // The comparison is strict to keep a byte for the NUL: 5 bytes need a capacity of 6.
        if (length < capacity) {
            std::memcpy(buffer, text, static_cast<std::size_t>(length));
            buffer[length] = '\0';
            return {length, S_OK};
        }
        return Finish<char>({0, kInsufficientBuffer}, buffer, capacity);
    }
    if (!Usable(mlang)) {
        return ConvertViaWide(buffer, capacity, source_code_page, text, length, target_code_page);
    }
    int in_count = length;
    int out_count = capacity;
    const HRESULT hr = mlang->ConvertINetString(mode, source_code_page, target_code_page, text,
                                                &in_count, buffer, &out_count);
    const Result via_mlang = ShapeMlangResult(hr, out_count, buffer, capacity);
    if (via_mlang.hr >= 0)
        return via_mlang;
    // Tries the detour through UTF-16 before giving up, as the system converters may handle a pair
    // of pages that MLANG refused.
    const Result two_step =
        ConvertViaWide(buffer, capacity, source_code_page, text, length, target_code_page);
    if (two_step.hr >= 0)
        return two_step;
    // Both attempts failed: MLANG's error is reported, and the buffer is emptied after the second
    // attempt used it.
    return Finish(via_mlang, buffer, capacity);
}

}  // namespace TRANS_CODE
