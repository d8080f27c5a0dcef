#include "base/log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/lock.h"
#include "base/text_convert.h"
#include "base/trans_code.h"
#include "platform/codepage.h"
#include "platform/codepage_convert.h"
#include "platform/file.h"

std::atomic<std::int32_t> LogEnabled{1};

namespace {

// Size of each per-thread formatting buffer, in units; output is cut at one
// unit less.
constexpr int kFormatUnits = 0x40000;
// Size of the formatting buffers of the queued entry points.
constexpr int kQueuedFormatUnits = 32768;

// The log's process-wide state. Never destroyed: code that runs while the
// program's statics are torn down may still log.
struct LogState {
    // Held for naming the file and for each open-append-close, so lines from
    // concurrent writers all arrive, whole and in the order they took it.
    std::mutex file_mutex;
    std::u16string path;  // empty until the file is named
    std::atomic<bool> debugger_output{false};
    // Output of one write, kept for the next one (each write is one piece).
    std::vector<unsigned char> bytes;
};

LogState& LogStateOf() {
    static LogState* state = new LogState;
    return *state;
}

// Lines raised before the log file is named; `named` is read and set under the
// queue lock, so a line either joins the queue before the naming or sees the
// name.
struct PendingLogQueue {
    CCriticalSection lock{"pending log lines"};
    std::vector<std::u16string> lines;
    bool named = false;
};

PendingLogQueue& GetPendingLogQueue() {
    static PendingLogQueue* queue = new PendingLogQueue;
    return *queue;
}

// The thread's formatting buffers, reached through plain pointers in a
// trivially destructible thread-local, so that they can be asked for at any
// time, also while the thread's or the program's objects are being destroyed
// (a destructor that logs). `ThreadBuffersRelease` frees them when the thread
// ends; a line logged after that is formatted in buffers of its own.
struct ThreadBuffers {
    char16_t* wide = nullptr;
    char* narrow = nullptr;
    char8_t* utf8 = nullptr;
    bool released = false;
};

thread_local ThreadBuffers t_buffers;

struct ThreadBuffersRelease {
    ~ThreadBuffersRelease() {
        delete[] t_buffers.wide;
        delete[] t_buffers.narrow;
        delete[] t_buffers.utf8;
        t_buffers = {nullptr, nullptr, nullptr, true};
    }
};

// One formatting buffer of kFormatUnits units: the thread's `slot`, or, once
// the thread's buffers are released, one of its own for this line.
template <class C>
class FormatBuffer {
public:
    explicit FormatBuffer(C* ThreadBuffers::*slot) {
        if (t_buffers.released) {
            own_.reset(new C[kFormatUnits]);
            data_ = own_.get();
            return;
        }
        C*& buffer = t_buffers.*slot;
        if (!buffer) {
            buffer = new C[kFormatUnits];
            thread_local ThreadBuffersRelease release;
            (void)release;
        }
        data_ = buffer;
    }
    C* get() const { return data_; }

private:
    std::unique_ptr<C[]> own_;
    C* data_ = nullptr;
};

void DebuggerOutput(const char16_t* text) {
    const std::optional<std::string> utf8 = platform::utf16_to_utf8(text);
    if (utf8)
        std::fwrite(utf8->data(), 1, utf8->size(), stderr);
}

void PutUnits(std::vector<unsigned char>& out, const char16_t* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<unsigned char>(text[i] & 0xFF));
        out.push_back(static_cast<unsigned char>(text[i] >> 8));
    }
}

// A text cut at a unit count must not end inside a character: a narrow text
// in `code_page` loses a lead byte without its trail bytes (which would make
// the whole line fail to convert), a wide text a high surrogate without its
// pair. `text` holds `units` units and a NUL.
void EndCutNarrowText(unsigned code_page, char* text, int units) {
    // Everything before `start` is whole characters; the bytes from there to
    // the cut begin the last character, which is kept only when it is whole.
    const std::size_t start =
        platform::character_prefix_length(platform::resolve_code_page(code_page),
                                          std::string_view(text, static_cast<std::size_t>(units)),
                                          static_cast<std::size_t>(units) - 1);
    const int tail = units - static_cast<int>(start);
    if (tail > 0 && platform::multi_byte_to_wide(code_page, text + start, tail, nullptr, 0) <= 0) {
        text[start] = '\0';
    }
}

void EndCutWideText(char16_t* text, int units) {
    if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) {
        text[units - 1] = u'\0';
    }
}

}  // namespace

void SetLogFilePath(std::u16string_view path) {
    LogState& state = LogStateOf();
    {
        std::lock_guard<std::mutex> lock(state.file_mutex);
        state.path.assign(path);
    }
    PendingLogQueue& queue = GetPendingLogQueue();
    CCriticalSectionScope lock(queue.lock);
    queue.named = !path.empty();
}

std::u16string GetLogFilePathText() {
    LogState& state = LogStateOf();
    std::lock_guard<std::mutex> lock(state.file_mutex);
    return state.path;
}

void SetLogDebuggerOutput(bool on) {
    LogStateOf().debugger_output = on;
}

void WriteLogText(const char16_t* text, bool newline) {
    LogState& state = LogStateOf();
    if (state.debugger_output) {
        if (text)
            DebuggerOutput(text);
        if (newline)
            DebuggerOutput(u"\r\n");
    }
    std::lock_guard<std::mutex> lock(state.file_mutex);
    if (state.path.empty())
        return;
    platform::file file;
    if (!file.open(state.path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS,
                   FILE_FLAG_RANDOM_ACCESS)) {
        return;
    }
    std::uint64_t size = 0;
    if (!file.size(&size) || !file.seek(size))
        return;
    std::vector<unsigned char>& out = state.bytes;
    out.clear();
    if (size == 0) {
        out.push_back(0xFF);
        out.push_back(0xFE);
    }
    if (text)
        PutUnits(out, text, std::char_traits<char16_t>::length(text));
    if (newline)
        PutUnits(out, u"\r\n", 2);
    if (!out.empty() && out.size() <= 0xFFFFFFFFu) {
        std::uint32_t done = 0;
        file.write(out.data(), static_cast<std::uint32_t>(out.size()), &done);
    }
    if (out.capacity() > 4 * kFormatUnits)
        out = {};  // keep no huge block for later lines
}

void WriteLogTextA(unsigned code_page, const char* text, bool newline) {
    if (!text) {
        WriteLogText(nullptr, newline);
        return;
    }
    const FormatBuffer<char16_t> wide(&ThreadBuffers::wide);
    const bool converted =
        platform::multi_byte_to_wide(code_page, text, -1, wide.get(), kFormatUnits) > 0;
    WriteLogText(converted ? wide.get() : nullptr, newline);
}

void LogVPrintf(const char* format, platform::format_args args) {
    if (!LogEnabled)
        return;
    const unsigned code_page = TRANS_CODE::GetThreadAnsiCodePage();
    const FormatBuffer<char> buffer(&ThreadBuffers::narrow);
    if (platform::vformat_to(buffer.get(), kFormatUnits, format ? format : "", args) < 0) {
        EndCutNarrowText(code_page, buffer.get(), kFormatUnits - 1);
    }
    WriteLogTextA(code_page, buffer.get(), true);
}

void LogVPrintfU8(const char8_t* format, platform::format_args args) {
    if (!LogEnabled)
        return;
    const FormatBuffer<char8_t> buffer(&ThreadBuffers::utf8);
    if (platform::vformat_to(buffer.get(), kFormatUnits, format ? format : u8"", args) < 0) {
        EndCutNarrowText(platform::CP_UTF8, reinterpret_cast<char*>(buffer.get()),
                         kFormatUnits - 1);
    }
    WriteLogTextA(platform::CP_UTF8, reinterpret_cast<const char*>(buffer.get()), true);
}

void LogVPrintfW(const char16_t* format, platform::format_args args) {
    if (!LogEnabled)
        return;
    const FormatBuffer<char16_t> buffer(&ThreadBuffers::wide);
    if (platform::vformat_to(buffer.get(), kFormatUnits, format ? format : u"", args) < 0) {
        EndCutWideText(buffer.get(), kFormatUnits - 1);
    }
    WriteLogText(buffer.get(), true);
}

void LogTextA(const char* text) {
    if (LogEnabled && text && *text) {
        WriteLogTextA(TRANS_CODE::GetThreadAnsiCodePage(), text, false);
    }
}

void LogLineA(const char* text) {
    if (LogEnabled)
        WriteLogTextA(TRANS_CODE::GetThreadAnsiCodePage(), text, true);
}

void LogOrQueueLine(std::u16string_view line) {
    PendingLogQueue& queue = GetPendingLogQueue();
    {
        CCriticalSectionScope lock(queue.lock);
        if (!queue.named) {
            queue.lines.emplace_back(line);
            return;
        }
    }
    FlushPendingLog();
    if (LogEnabled) {
        const std::u16string text(line);
        WriteLogText(text.c_str(), true);
    }
}

void FlushPendingLog() {
    std::vector<std::u16string> lines;
    {
        PendingLogQueue& queue = GetPendingLogQueue();
        CCriticalSectionScope lock(queue.lock);
        lines.swap(queue.lines);
    }
    for (const std::u16string& line : lines) {
        if (LogEnabled)
            WriteLogText(line.empty() ? nullptr : line.c_str(), true);
    }
}

void LogVPrintfU8Queued(const char8_t* format, platform::format_args args) {
    std::vector<char8_t> buffer(kQueuedFormatUnits);
    if (platform::vformat_to(buffer.data(), buffer.size(), format ? format : u8"", args) < 0) {
        EndCutNarrowText(platform::CP_UTF8, reinterpret_cast<char*>(buffer.data()),
                         kQueuedFormatUnits - 1);
    }
    LogOrQueueLine(Utf8ToWide(buffer.data()));
}

void LogVPrintfWQueued(const char16_t* format, platform::format_args args) {
    std::vector<char16_t> buffer(kQueuedFormatUnits);
    if (platform::vformat_to(buffer.data(), buffer.size(), format ? format : u"", args) < 0) {
        EndCutWideText(buffer.data(), kQueuedFormatUnits - 1);
    }
    LogOrQueueLine(buffer.data());
}
