/*
 * Turns the bytes of a file into wide text. ReadTextFile loads the block and DecodeText chooses
 * the conversion from the leading bytes, leaving the work to Decode or Utf16Units. A failure is
 * either logged on the spot and answered with an empty string, or thrown and caught in
 * ReadTextFile, which logs it and also returns an empty string. The result alone therefore does
 * not tell an empty file from a failed one.
 */
#include "base/files/text_file.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string_view>

#include "base/files/file_access.h"
#include "base/files/localized_path.h"
#include "base/hresult.h"
#include "base/log.h"
#include "base/trans_code.h"
#include "base/trans_code_writer.h"
#include "platform/codepage_convert.h"

namespace {

// A conversion that failed, reported as "Could not load text file.".
struct LoadFailure {};

void LogFailure(const char16_t* message, const char16_t* path) {
    LogPrintfW(u"%s \"%s\"", message, ShownPath(path));
}

std::u16string Decode(unsigned code_page, const std::uint8_t* bytes, std::size_t count) {
    // The converter takes a signed 32-bit length, so a larger count would turn negative in the
    // cast below.
    if (count > 0x7FFFFFFFu)
        throw LoadFailure();
    std::u16string text;
    // Reached, for example, by a file that holds nothing but the three bytes of the UTF-8 mark.
    if (count == 0)
        return text;
    TRANS_CODE::StringWriter<char16_t> writer(text);
    TRANS_CODE::Source source{code_page, reinterpret_cast<const char*>(bytes),
                              static_cast<std::int32_t>(count), 0};
    if (FAILED(source.WriteTo(writer, false).hr))
        throw LoadFailure();
    return text;
}

// Joins byte pairs into units without checking surrogates. The bytes 41 30 give 0x3041 in
// little-endian order and 0x4130 in big-endian order; five bytes give two units, as the division
// rounds down.
std::u16string Utf16Units(const std::uint8_t* bytes, std::size_t count, bool big_endian) {
    std::u16string text(count / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned first = bytes[2 * i];
        const unsigned second = bytes[2 * i + 1];
        text[i] = static_cast<char16_t>(big_endian ? (first << 8 | second) : (second << 8 | first));
    }
    return text;
}

// The decimal code page of the pattern's first capture group in the first
// line. Parsed in the "C" locale, whatever locale the process has.
unsigned CodePageFromFirstLine(const std::uint8_t* bytes, std::size_t count, const char* pattern) {
    // Stopping at the first CR, LF or NUL keeps the pattern from matching anything on a later
    // line.
    std::size_t end = 0;
    while (end < count && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\0')
        ++end;
    const std::string line(reinterpret_cast<const char*>(bytes), end);
    const std::regex expression(pattern);
    std::smatch match;
    // The size test covers a pattern without a capture group, the last test a group that took no
    // part in the match.
    if (!std::regex_search(line, match, expression) || match.size() < 2 || !match[1].matched)
        throw std::runtime_error("Could not get codepage from line.");
    const std::string digits = match[1].str();
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // strtoull_l sets errno only on failure, so an old ERANGE would otherwise be taken for this
    // call's.
    errno = 0;
    char* stop = nullptr;
    // A leading minus sign is accepted and the value wrapped, hence the separate test for '-'
    // below. The 64-bit result lets 4294967296 be seen as too large instead of being cut to 0.
    const unsigned long long value = ::strtoull_l(digits.c_str(), &stop, 10, c_locale);
    if (stop == digits.c_str())
        throw std::invalid_argument("invalid stoul argument");
    // The code page is a 32-bit number, as unsigned long is where the files
    // were written.
    if (errno == ERANGE || value > 0xFFFFFFFFu || digits[0] == '-')
        throw std::out_of_range("stoul argument out of range");
    return static_cast<unsigned>(value);
}

std::u16string DecodeText(const char16_t* path, const std::uint8_t* bytes, std::uint32_t size,
                          unsigned default_code_page, const char* pattern) {
    // The UTF-32 marks must be tested before the UTF-16 ones: FF FE 00 00 also starts with FF FE
    // and would otherwise be decoded as UTF-16 text beginning with a NUL.
    if (size >= 4) {
        if ((bytes[0] == 0xFF && bytes[1] == 0xFE && bytes[2] == 0 && bytes[3] == 0) ||
            (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0xFE && bytes[3] == 0xFF)) {
            LogFailure(u"Unsupported UTF-XX.", path);
            return std::u16string();
        }
        // The UTF-7 mark cannot be cut off as bytes, because its last base64 character also
        // carries the first two bits of the character after it. The whole file is decoded and the
        // mark dropped from the result.
        if (bytes[0] == '+' && bytes[1] == '/' && bytes[2] == 'v' &&
            (bytes[3] == '8' || bytes[3] == '9' || bytes[3] == '+' || bytes[3] == '/')) {
            std::u16string text;
            TRANS_CODE::StringWriter<char16_t> writer(text);
            TRANS_CODE::Source source{
                platform::CP_UTF7, reinterpret_cast<const char*>(bytes),
                static_cast<std::int32_t>(std::min<std::uint32_t>(size, 0x7FFFFFFFu)), 0};
            const TRANS_CODE::Result result = source.WriteTo(writer, false);
            // Logged here and not thrown, so that the log line carries the text of the
            // conversion's own result.
            if (FAILED(result.hr)) {
                const std::u16string reason = MultiByteToWideString(
                    GetHResultText(result.hr).c_str(), -1, TRANS_CODE::GetThreadAnsiCodePage());
                LogFailure(reason.c_str(), path);
                return std::u16string();
            }
            // The first character is the decoded byte-order mark.
            return text.empty() ? text : text.substr(1);
        }
    }
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return Decode(platform::CP_UTF8, bytes + 3, size - 3);
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return Utf16Units(bytes + 2, size - 2, false);
    if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return Utf16Units(bytes + 2, size - 2, true);
    if (!pattern)
        return Decode(default_code_page, bytes, size);
    // The first line is searched as undecoded bytes, since the code page is not known until it has
    // been read. With a pattern the default code page is not used: a line that does not match
    // throws.
    return Decode(CodePageFromFirstLine(bytes, size, pattern), bytes, size);
}

}  // namespace

std::u16string ReadTextFile(const char16_t* path, unsigned default_code_page, const char* pattern) {
    // Owns the bytes that DecodeText reads, so it has to outlive that call.
    const platform::local_buffer block = ReadWholeFileOwned(path);
    if (block.empty())
        return std::u16string();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
    const auto size = static_cast<std::uint32_t>(block.size());
    try {
        return DecodeText(path, bytes, size, default_code_page, pattern);
    } catch (const std::exception& error) {
        // Takes the errors thrown for the code-page line and those of std::regex, whose texts are
        // narrow and need widening for the log.
        const std::u16string reason =
            MultiByteToWideString(error.what(), -1, TRANS_CODE::GetThreadAnsiCodePage());
        LogFailure(reason.c_str(), path);
    } catch (...) {
        // LoadFailure is not derived from std::exception, so it arrives here and gets the general
        // message.
        LogFailure(u"Could not load text file.", path);
    }
    return std::u16string();
}
