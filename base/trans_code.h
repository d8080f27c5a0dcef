#pragma once

// TRANS_CODE: the transcoding layer between code pages and UTF-16 under every
// text conversion of the program.
//
// Every primitive reports {count, HRESULT} and never throws. A primitive that
// fills a caller's buffer follows one shape:
//  - a buffer without a capacity, or a capacity without a buffer: E_INVALIDARG;
//  - an empty source writes a NUL at buffer[0] (when there is a buffer) and
//    gives {0, S_OK};
//  - with no buffer (capacity 0) the count is the units the result needs,
//    without a terminator;
//  - a result that fills the whole capacity leaves no room for the terminator
//    and gives {0, 0x8007007A}; otherwise {count, S_OK} with a NUL after it;
//  - a failure gives {0, HRESULT of the converter's error} and, when there is
//    a buffer, a NUL at buffer[0].
// Text that does not convert exactly (a malformed sequence, a character the
// target lacks) fails the conversion: 0x80070459.
//
// A source length of -1 means the text up to its NUL (the NUL is not
// converted); other negative lengths, and a null text with a length, are
// E_INVALIDARG.
//
// MLang, the converter that Windows prefers, does not exist here:
// `MLANG::Get` always answers null and the system converters do the work.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win32_types.h"

namespace TRANS_CODE {

template <class C>
class Writer;

// {count, HRESULT} of a conversion.
struct Result {
    int count;
    HRESULT hr;
};

// A conversion into a work buffer: the text is "" when the HRESULT is negative.
template <class C>
struct TextResult {
    const C* text;
    int count;
    HRESULT hr;
};

// The MLang converter's entry points, modelled on its three conversions: each
// takes the mode word it carries between calls, the code page(s), the source
// and its count in units, the target and its capacity (0: measure only), and
// sets the target count to the units written or needed. S_FALSE means the
// conversion is not supported.
struct MLANG {
    using MultiByteToUnicodeFn = HRESULT (*)(std::uint32_t* mode, std::uint32_t code_page,
                                             const char* text, int* text_count, char16_t* buffer,
                                             int* buffer_count);
    using UnicodeToMultiByteFn = HRESULT (*)(std::uint32_t* mode, std::uint32_t code_page,
                                             const char16_t* text, int* text_count, char* buffer,
                                             int* buffer_count);
    using ConvertStringFn = HRESULT (*)(std::uint32_t* mode, std::uint32_t source_code_page,
                                        std::uint32_t target_code_page, const char* text,
                                        int* text_count, char* buffer, int* buffer_count);

    MultiByteToUnicodeFn ConvertINetMultiByteToUnicode = nullptr;
    UnicodeToMultiByteFn ConvertINetUnicodeToMultiByte = nullptr;
    ConvertStringFn ConvertINetString = nullptr;
    // Set only when all three entry points are present.
    bool available = false;

    // The process's MLang instance, or null when MLang is unavailable; on this
    // system it is always null, and no load is ever attempted twice.
    static std::shared_ptr<MLANG> Get();
    // Resolves the entry points; false (nothing to load) here.
    bool Load();
};

// Code page numbers: CP_ACP (0) the process's ANSI code page, CP_OEMCP (1) the
// OEM one, CP_MACCP (2) the Macintosh one, CP_THREAD_ACP (3) the thread's ANSI
// code page (below); CP_SYMBOL (42) and real code pages stay as they are.
unsigned NormalizeCodePage(unsigned code_page);

// The thread's ANSI code page, looked up once per thread and cached. Start-up
// clears the main thread's cache after it has chosen the language, so the next
// conversion reads the new code page.
unsigned GetThreadAnsiCodePage();
void ClearThreadAnsiCodePage();

// Narrow text in a code page, to be converted to UTF-16. `mode` is MLang's
// state word, 0 at the start.
struct Source {
    std::uint32_t code_page = 0;
    const char* text = nullptr;
    std::int32_t length = 0;
    std::uint32_t mode = 0;

    // Into a buffer of `capacity` UTF-16 units, the code page normalised first.
    Result ToWide(char16_t* buffer, int capacity);
    // The same for UTF-8 text, whatever `code_page` says.
    Result Utf8ToWide(char16_t* buffer, int capacity);

    // Into a writer: with `estimate` the writer is asked for length*4+10 units
    // at once, otherwise the result is measured first and it is asked for the
    // count plus 2. On failure the writer's Fail has run and the count is 0.
    Result WriteTo(Writer<char16_t>& writer, bool estimate);
    Result Utf8WriteTo(Writer<char16_t>& writer, bool estimate);
};

// UTF-16 text, to be converted to `code_page`.
struct WideSource {
    std::uint32_t code_page = 0;
    const char16_t* text = nullptr;
    std::int32_t length = 0;
    std::uint32_t mode = 0;

    Result WriteTo(Writer<char>& writer, bool estimate);
    // Into a narrow work buffer of length*4+10 bytes (valid until the work
    // buffers are recycled); {"", 0, hr} on failure.
    TextResult<char> ToWorkBuffer();
    // The same in UTF-8, whatever `code_page` says.
    TextResult<char8_t> ToUtf8WorkBuffer();
};

// Narrow text in one code page, to be converted to another.
struct CodePageSource {
    std::uint32_t source_code_page = 0;
    std::uint32_t target_code_page = 0;
    const char* text = nullptr;
    std::int32_t length = 0;
    std::uint32_t mode = 0;

    // Asks the writer for length+10 units when the code pages are equal and
    // length*4+10 otherwise (`estimate` is not consulted: nothing is measured).
    Result WriteTo(Writer<char>& writer, bool estimate);
};

// UTF-16 to a code page; `mlang` null uses the system converter alone.
Result WideToMultiByteAuto(std::uint32_t* mode, char* buffer, int capacity, unsigned code_page,
                           const char16_t* text, int length);
Result WideToMultiByteAuto(const MLANG* mlang, std::uint32_t* mode, char* buffer, int capacity,
                           unsigned code_page, const char16_t* text, int length);
// Narrow to UTF-16 with a given MLang (null: the system converter alone);
// Source::ToWide passes MLANG::Get().
Result MultiByteToWideAuto(const MLANG* mlang, std::uint32_t* mode, char16_t* buffer, int capacity,
                           unsigned code_page, const char* text, int length);

// Code page to code page. Equal code pages copy the bytes (no converter runs);
// with MLang its direct conversion is tried first; otherwise the text goes
// through UTF-16 in the thread's wide scratch string (ConvertViaWide).
Result ConvertCodePage(const MLANG* mlang, std::uint32_t* mode, char* buffer, int capacity,
                       unsigned source_code_page, const char* text, int length,
                       unsigned target_code_page);
Result ConvertViaWide(char* buffer, int capacity, unsigned source_code_page, const char* text,
                      int length, unsigned target_code_page);

// The two-step conversion's per-thread wide scratch string: 1024 spaces at
// the thread's first use, grown as conversions need, freed when the thread
// ends.
std::u16string& GetThreadWideScratch();

// Wide text to UTF-8 into a writer of char8_t, always with the estimate.
Result WideToUtf8Writer(const char16_t* text, int length, Writer<char8_t>& writer);

// A wide copy of `text` in a wide work buffer of length*4+10 characters. An
// empty view gives the buffer holding a NUL and count 0; a view that does not
// fit the buffer it got gives {u"", 0, 0x8007007A}.
TextResult<char16_t> CopyWideToWorkString(std::u16string_view text);

// Standard-string conversions in the thread's ANSI code page and UTF-8; each
// gives the empty string when the conversion fails.
std::string ToAnsiString(const char16_t* text);  // null: ""
std::string WideToAnsiString(const std::u16string& text);
std::u16string Utf8ToWideString(std::u8string_view text);
// An empty input gives an empty string; a failed conversion throws its HRESULT
// as a `long`.
std::u16string Utf8ToWideStringOrThrow(std::u8string_view text);

}  // namespace TRANS_CODE
