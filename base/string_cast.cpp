/*
 * Converts text between three encodings by measuring first and writing second. make() calls
 * write() with a null buffer to learn the unit count, then hands a writer to the Fill overload for
 * the result type, which allocates one unit more and calls write() again. write() checks both
 * 64-bit counts before narrowing them to int, and the pointer types of buffer and text pick the
 * Run overload. The template bodies are visible only in this source, so the instantiations at the
 * end are what other sources link against.
 */
#include "base/string_cast.h"

#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

#include "base/trans_code.h"
#include "platform/codepage.h"

namespace tavrin {
namespace {

// The Run overloads take int counts, so a larger 64-bit count has to be refused before it is
// narrowed.
constexpr std::int64_t kLimit = std::numeric_limits<int>::max();

// The names that the limit messages give the character types (UTF-16 text is
// the wide text of the messages).
template <class C>
constexpr const char* TypeName() {
    if constexpr (std::is_same_v<C, char>) {
        return "char";
    } else if constexpr (std::is_same_v<C, char8_t>) {
        return "char8_t";
    } else {
        return "wchar_t";
    }
}

template <class To, class From>
[[noreturn]] void ThrowLimit(const char* what) {
    // For To = char16_t, From = char and "length" the text starts
    // "string_cast_t<wchar_t,char>::work_t<R> length limit is"; the R is literal, whatever the
    // result type.
    throw std::length_error(std::string("string_cast_t<") + TypeName<To>() + "," +
                            TypeName<From>() + ">::work_t<R> " + what +
                            " limit is std::numeric_limits<int>::max().");
}

// The machinery of each direction; returns {count, HRESULT}.
TRANS_CODE::Result Run(char16_t* buffer, int size, const char* text, int length) {
    return TRANS_CODE::Source{TRANS_CODE::GetThreadAnsiCodePage(), text, length}.ToWide(buffer,
                                                                                        size);
}
TRANS_CODE::Result Run(char* buffer, int size, const char16_t* text, int length) {
    // A fresh mode for each call, so no conversion state passes from the measuring call to the
    // writing one.
    std::uint32_t mode = 0;
    return TRANS_CODE::WideToMultiByteAuto(&mode, buffer, size, TRANS_CODE::GetThreadAnsiCodePage(),
                                           text, length);
}
TRANS_CODE::Result Run(char16_t* buffer, int size, const char8_t* text, int length) {
    return TRANS_CODE::Source{platform::CP_UTF8, reinterpret_cast<const char*>(text), length}
        .Utf8ToWide(buffer, size);
}
TRANS_CODE::Result Run(char8_t* buffer, int size, const char16_t* text, int length) {
    std::uint32_t mode = 0;
    return TRANS_CODE::WideToMultiByteAuto(&mode, reinterpret_cast<char*>(buffer), size,
                                           platform::CP_UTF8, text, length);
}
TRANS_CODE::Result Run(char8_t* buffer, int size, const char* text, int length) {
    // ConvertCodePage takes the source code page before the text and the target page after it; the
    // overload below swaps the two pages.
    std::uint32_t mode = 0;
    return TRANS_CODE::ConvertCodePage(
        TRANS_CODE::MLANG::Get().get(), &mode, reinterpret_cast<char*>(buffer), size,
        TRANS_CODE::GetThreadAnsiCodePage(), text, length, platform::CP_UTF8);
}
TRANS_CODE::Result Run(char* buffer, int size, const char8_t* text, int length) {
    std::uint32_t mode = 0;
    return TRANS_CODE::ConvertCodePage(TRANS_CODE::MLANG::Get().get(), &mode, buffer, size,
                                       platform::CP_UTF8, reinterpret_cast<const char*>(text),
                                       length, TRANS_CODE::GetThreadAnsiCodePage());
}

// Position of the first NUL among the first `n` units (n when there is none).
template <class C>
std::size_t FirstNul(const C* text, std::size_t n) {
    // find returns null, not an end pointer, when nothing matches.
    const C* nul = std::char_traits<C>::find(text, n, C());
    return nul ? static_cast<std::size_t>(nul - text) : n;
}

// The unnamed pointer is only a tag that selects the overload for the result type; it is passed as
// null and not read.
template <class To>
basic_string_t<To> Fill(basic_string_t<To>*, int needed, auto write) {
    using string = basic_string_t<To>;
    // One unit more than measured holds the terminator: needed = 5 allocates 6. Widening before
    // the addition keeps 2147483647 + 1 from overflowing int; that size is then refused by
    // write().
    const std::size_t units = static_cast<std::size_t>(needed) + 1;
    string result = string::adopt(string::allocate(units));
    To* chars = result.block()->chars();
    // The NUL must be there before the write, so that a conversion that stores nothing still
    // leaves an empty text for truncate to find.
    chars[0] = To();
    const int written = write(chars, static_cast<std::int64_t>(units));
    result.truncate(written);  // -1: up to the first NUL; 0 leaves the empty string
    return result;
}

template <class To>
std::basic_string<To> Fill(std::basic_string<To>*, int needed, auto write) {
    // The string is given its full length, not just reserved, because write() stores through
    // data() and may only touch units inside the length.
    std::basic_string<To> result(static_cast<std::size_t>(needed) + 1, To());
    const int written = write(result.data(), static_cast<std::int64_t>(result.size()));
    std::size_t length = written == -1 ? FirstNul(result.data(), result.size())
                                       : static_cast<std::size_t>(static_cast<unsigned>(written));
    // Any negative count other than -1 has become a huge one through unsigned, -2 for instance
    // 4294967294. The cut makes sure that resize only ever shrinks the string.
    if (length > result.size())
        length = result.size();
    result.resize(length);
    return result;
}

}  // namespace

template <class To, class From>
template <class R>
int string_cast_t<To, From>::work_t<R>::write(To* buffer, std::int64_t size) const {
    if (length_ < 0 || length_ > kLimit)
        ThrowLimit<To, From>("length");
    if (size < 0 || size > kLimit)
        ThrowLimit<To, From>("size");
    const TRANS_CODE::Result r =
        Run(buffer, static_cast<int>(size), text_, static_cast<int>(length_));
    // A negative hr marks a failure. The buffer test skips the measuring call, and the count test
    // keeps the NUL inside the buffer: with size 4, a count of 3 still gets one and a count of 4
    // does not.
    if (r.hr < 0 && buffer && r.count < size)
        buffer[r.count] = To();
    return r.count;
}

template <class To, class From>
template <class R>
R string_cast_t<To, From>::work_t<R>::make() const {
    if (length_ < 0 || length_ > kLimit)
        ThrowLimit<To, From>("length");
    const int needed = write(nullptr, 0);
    return Fill<To>(static_cast<R*>(nullptr), needed,
                    [this](To* buffer, std::int64_t size) { return write(buffer, size); });
}

std::basic_ostream<char16_t>& operator<<(std::basic_ostream<char16_t>& out,
                                         const basic_string_t<char>& text) {
    const basic_string_t<char16_t> wide = string_cast<char16_t>(text);
    // write() is unformatted output, so a field width or fill set on the stream has no effect
    // here.
    if (!wide.empty())
        out.write(wide.data(), static_cast<std::streamsize>(wide.size()));
    return out;
}

// Each direction is instantiated for both result types. The list must stay in step with the extern
// list in the header: a direction missing here compiles but does not link.
#define TAVRIN_STRING_CAST_DEFINE(To, From)                             \
    template class string_cast_t<To, From>::work_t<basic_string_t<To>>; \
    template class string_cast_t<To, From>::work_t<std::basic_string<To>>;
TAVRIN_STRING_CAST_DEFINE(char16_t, char)
TAVRIN_STRING_CAST_DEFINE(char, char16_t)
TAVRIN_STRING_CAST_DEFINE(char16_t, char8_t)
TAVRIN_STRING_CAST_DEFINE(char8_t, char16_t)
TAVRIN_STRING_CAST_DEFINE(char8_t, char)
TAVRIN_STRING_CAST_DEFINE(char, char8_t)
#undef TAVRIN_STRING_CAST_DEFINE

}  // namespace tavrin
