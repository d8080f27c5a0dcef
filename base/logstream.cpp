/*
 * Gathers the pieces sent to a log stream as UTF-16 and hands them to the log in one write. Each
 * << converts its value and appends it to pending_ under a lock shared by all streams; sync, which
 * the buffer's destructor also runs, passes the text on and empties the buffer. It adds no
 * newline, so a line ends only where the caller sends one, as endl does.
 */
#include "base/logstream.h"

#include <charconv>

#include "base/lock.h"
#include "base/log.h"
#include "base/trans_code.h"
#include "base/trans_code_writer.h"

namespace tavrin::LOG {
namespace {

constexpr std::size_t kReservedCharacters = 4096;

// Widens the ASCII digits of a formatted number.
std::u16string_view Widen(const char* first, const char* last, char16_t* out) {
    std::size_t n = 0;
    for (const char* p = first; p != last; ++p)
        out[n++] = static_cast<unsigned char>(*p);
    return std::u16string_view(out, n);
}

}  // namespace

// Never destroyed, so a stream used or destroyed during static teardown can still take it.
CCriticalSection& GetLogStreamLock() {
    static CCriticalSection* lock = new CCriticalSection("GetLogStreamLock");
    return *lock;
}

logstreambuf::logstreambuf() {
    pending_.reserve(kReservedCharacters);
}

logstreambuf::~logstreambuf() {
    sync();
}

int logstreambuf::overflow(char16_t c) {
    CCriticalSectionScope lock(GetLogStreamLock());
    // WriteLogText stops at the first NUL, so one kept here would hide all text after it.
    if (c != u'\0')
        pending_.push_back(c);
    return 0;
}

void logstreambuf::append(std::u16string_view text) {
    CCriticalSectionScope lock(GetLogStreamLock());
    for (char16_t c : text) {
        if (c != u'\0')
            pending_.push_back(c);
    }
}

int logstreambuf::sync() {
    CCriticalSectionScope lock(GetLogStreamLock());
    if (pending_.empty())
        return 0;
    pending_.push_back(u'\0');
    // With logging off the gathered text is dropped, not kept for later. WriteLogText takes the
    // log's file mutex while the stream lock is held, so keep that order.
    if (LogEnabled && pending_[0] != u'\0')
        WriteLogText(pending_.data(), false);
    pending_.clear();
    return 0;
}

logstream& logstream::operator<<(const char16_t* text) {
    if (text)
        buf_.append(text);
    return *this;
}

logstream& logstream::operator<<(std::u16string_view text) {
    buf_.append(text);
    return *this;
}

logstream& logstream::operator<<(char16_t c) {
    buf_.overflow(c);
    return *this;
}

logstream& logstream::operator<<(const char* text) {
    if (text)
        *this << std::string_view(text);
    return *this;
}

logstream& logstream::operator<<(std::string_view text) {
    // Source takes an int length; a longer text is dropped whole.
    if (text.empty() || text.size() > 0x7FFFFFFFu)
        return *this;
    std::u16string wide;
    TRANS_CODE::StringWriter<char16_t> writer(wide);
    TRANS_CODE::Source{TRANS_CODE::GetThreadAnsiCodePage(), text.data(),
                       static_cast<int>(text.size())}
        .WriteTo(writer, true);
    buf_.append(wide);
    return *this;
}

logstream& logstream::operator<<(double value) {
    char digits[64];
    // Six significant digits: 1234567.0 gives 1.23457e+06.
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    char16_t wide[64];
    if (r.ec == std::errc())
        buf_.append(Widen(digits, r.ptr, wide));
    return *this;
}

logstream& logstream::put_signed(std::int64_t value) {
    // The longest value, -9223372036854775808, needs 20 characters, so the conversion cannot fail.
    char digits[32];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    char16_t wide[32];
    buf_.append(Widen(digits, r.ptr, wide));
    return *this;
}

logstream& logstream::put_unsigned(std::uint64_t value) {
    char digits[32];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    char16_t wide[32];
    buf_.append(Widen(digits, r.ptr, wide));
    return *this;
}

logstream& endl(logstream& out) {
    out << u"\r\n";
    return out.flush();
}

logstream& get_logstream() {
    // Never deleted, so its destructor never flushes it; flush_at_exit does that instead.
    static logstream* stream = new logstream;
    // Flushes what is pending when the program's statics are destroyed.
    static const struct exit_flush {
        ~exit_flush() { stream->flush(); }
    } flush_at_exit;
    return *stream;
}

}  // namespace tavrin::LOG
