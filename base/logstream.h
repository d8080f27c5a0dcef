#pragma once

// tavrin::LOG::logstream: the log's wide output stream, for readers that
// report as they go. Text collects in a pending line and reaches the log file
// (base/log.h) only when the stream is flushed; `tavrin::LOG::endl` ends the
// line with CR LF and flushes, so a line arrives as one piece. NUL characters
// are dropped. Any thread may write; each insertion appends under the
// log-stream lock, and the flush writes the file under it.
//
//   tavrin::LOG::get_logstream() << u"table " << name << u": " << count
//                                << u" rows" << tavrin::LOG::endl;
//
// The standard library has no number formatting for char16_t streams, so
// this is a small stream class of its own rather than a std::basic_ostream:
// it takes UTF-16 text, narrow text in the thread's ANSI code page (converted;
// text that does not convert is dropped), integers (decimal) and floating
// values (as the standard streams write them by default: "%g" with 6
// significant digits, independent of the locale).

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/string.h"

class CCriticalSection;

namespace tavrin::LOG {

// The lock of the log stream's pending line (a leaf lock apart from the file
// write that a flush performs under it).
CCriticalSection& GetLogStreamLock();

// The pending line of the log stream.
class logstreambuf {
public:
    // Reserves room for 4,096 characters.
    logstreambuf();
    // Flushes what is pending.
    ~logstreambuf();
    logstreambuf(const logstreambuf&) = delete;
    logstreambuf& operator=(const logstreambuf&) = delete;

    // Appends `c` unless it is NUL. Returns 0.
    int overflow(char16_t c);
    // Appends the text without its NULs, under one hold of the lock.
    void append(std::u16string_view text);
    // Writes the pending line to the log (when LogEnabled and the line is not
    // empty) without adding a line break, and empties it. Returns 0.
    int sync();

private:
    std::vector<char16_t> pending_;
};

class logstream {
public:
    logstream() = default;
    logstream(const logstream&) = delete;
    logstream& operator=(const logstream&) = delete;

    logstream& operator<<(const char16_t* text);  // null inserts nothing
    logstream& operator<<(std::u16string_view text);
    logstream& operator<<(const std::u16string& text) { return *this << std::u16string_view(text); }
    logstream& operator<<(const basic_string_t<char16_t>& text) { return *this << text.view(); }
    logstream& operator<<(char16_t c);

    // Narrow text in the thread's ANSI code page.
    logstream& operator<<(const char* text);  // null inserts nothing
    logstream& operator<<(std::string_view text);
    logstream& operator<<(const std::string& text) { return *this << std::string_view(text); }
    logstream& operator<<(const basic_string_t<char>& text) { return *this << text.view(); }

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, signed char> &&
             !std::is_same_v<T, unsigned char> && !std::is_same_v<T, char8_t> &&
             !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
             !std::is_same_v<T, wchar_t>) logstream&
    operator<<(T value) {
        if constexpr (std::is_signed_v<T>) {
            return put_signed(static_cast<std::int64_t>(value));
        } else {
            return put_unsigned(static_cast<std::uint64_t>(value));
        }
    }
    logstream& operator<<(double value);

    // Manipulators such as tavrin::LOG::endl.
    logstream& operator<<(logstream& (*manipulator)(logstream&)) { return manipulator(*this); }

    logstream& flush() {
        buf_.sync();
        return *this;
    }
    logstreambuf* rdbuf() { return &buf_; }

private:
    logstream& put_signed(std::int64_t value);
    logstream& put_unsigned(std::uint64_t value);

    logstreambuf buf_;
};

// Writes CR LF and flushes.
logstream& endl(logstream& out);

// The one log stream, created on first use. It is never destroyed, so code
// that runs at exit may still write to it; what is pending at exit is
// flushed then.
logstream& get_logstream();

}  // namespace tavrin::LOG
