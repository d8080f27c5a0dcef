#pragma once

// The program's one log: a UTF-16LE file with a byte-order mark, opened,
// appended to and closed for every write, each line also copied to the
// debugger output (stderr here, when that is switched on). There are no
// levels: `LogEnabled` switches all logging.
//
// Formats follow the Windows printf conventions of platform/format.h and
// take typed arguments:
//   LogPrintfW(u"%s: %s", u"D3DApplication::Present", GetHResultText(hr));

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/format.h"

// 1 at program start; 0 turns every logging entry point off except the basic
// writers WriteLogText and WriteLogTextA.
extern std::atomic<std::int32_t> LogEnabled;

// The log file's path (native form). Empty until the file is named; until
// then WriteLogText reaches only the debugger output.
void SetLogFilePath(std::u16string_view path);
std::u16string GetLogFilePathText();

// Debugger output: every written text is also copied to stderr when on (off
// by default; the game turns it on with its --debug-log switch).
void SetLogDebuggerOutput(bool on);

// The basic writers; they do not look at LogEnabled. A null text writes only
// the newline (when asked for).
void WriteLogText(const char16_t* text, bool newline);
void WriteLogTextA(unsigned code_page, const char* text, bool newline);

// Formatting entry points. Each writes one line when LogEnabled; output longer
// than 262,143 characters is cut there.
void LogVPrintf(const char* format, platform::format_args args);       // ANSI code page
void LogVPrintfU8(const char8_t* format, platform::format_args args);  // UTF-8
void LogVPrintfW(const char16_t* format, platform::format_args args);

template <class... A>
void LogPrintf(const char* format, const A&... a) {
    const platform::format_arg list[] = {platform::format_arg(a)..., platform::format_arg(0)};
    LogVPrintf(format, platform::format_args(list, sizeof...(A)));
}
template <class... A>
void LogPrintfU8(const char8_t* format, const A&... a) {
    const platform::format_arg list[] = {platform::format_arg(a)..., platform::format_arg(0)};
    LogVPrintfU8(format, platform::format_args(list, sizeof...(A)));
}
template <class... A>
void LogPrintfW(const char16_t* format, const A&... a) {
    const platform::format_arg list[] = {platform::format_arg(a)..., platform::format_arg(0)};
    LogVPrintfW(format, platform::format_args(list, sizeof...(A)));
}

// Narrow text in the ANSI code page: LogTextA without a newline (nothing for an
// empty text), LogLineA with one.
void LogTextA(const char* text);
void LogLineA(const char* text);

// Lines raised before the log file is named wait in a queue; the first flush
// after naming writes them in order.
void LogOrQueueLine(std::u16string_view line);
void FlushPendingLog();
void LogVPrintfU8Queued(const char8_t* format, platform::format_args args);
void LogVPrintfWQueued(const char16_t* format, platform::format_args args);

template <class... A>
void LogPrintfU8Queued(const char8_t* format, const A&... a) {
    const platform::format_arg list[] = {platform::format_arg(a)..., platform::format_arg(0)};
    LogVPrintfU8Queued(format, platform::format_args(list, sizeof...(A)));
}
template <class... A>
void LogPrintfWQueued(const char16_t* format, const A&... a) {
    const platform::format_arg list[] = {platform::format_arg(a)..., platform::format_arg(0)};
    LogVPrintfWQueued(format, platform::format_args(list, sizeof...(A)));
}
