#pragma once

// The download of an update: the worker that fetches the files the update
// server listed into the download folder. It runs on a thread of its own and
// touches no window: it reports its progress, its errors and its end as
// events that the download dialog takes on its own thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The bytes read at most at once.
inline constexpr std::uint32_t kUpdateChunkSize = 64 * 1024;

struct UpdateDownloadFile {
    std::string url;
    std::string name;     // the plain file name (UpdateFileName)
    std::u16string path;  // the destination (Windows form)
};

// What the worker downloads, made on the interface thread beforehand.
struct UpdateDownloadPlan {
    std::vector<UpdateDownloadFile> files;
    std::u16string folder;  // the download folder (Windows form, ending with '\')
    // A "file" URL that gives no plain file name: nothing is downloaded.
    std::string refused_url;
};

struct UpdateDownloadEvent {
    enum class Kind {
        kProgress,      // the bar: `permille`
        kLabel,         // the progress text: `name`, `received` of `size`, `permille`
        kLog,           // a log line: `text`
        kCreateFailed,  // error report with application text 155 and the path `path`
        kReadFailed,    // error report with application text 154 and the URL `text`
        kEnd,           // the dialog ends with `code` (1 or 3)
    };
    Kind kind = Kind::kProgress;
    std::int32_t permille = 0;
    std::string name;
    std::uint64_t received = 0;
    std::uint64_t size = 0;
    std::string text;
    std::u16string path;
    std::int32_t code = 0;
};

// The worker's clock and pause (milliseconds). Tests give their own.
struct UpdateTiming {
    std::function<std::uint64_t()> now_ms;
    std::function<void(std::uint32_t)> pause;
};
// The steady clock and real sleeps.
UpdateTiming DefaultUpdateTiming();

// Events handed from the worker to the dialog, in order; any thread may
// push, the dialog takes.
class UpdateEventQueue {
public:
    void Push(UpdateDownloadEvent event);
    std::vector<UpdateDownloadEvent> Take();

private:
    std::mutex lock_;
    std::vector<UpdateDownloadEvent> events_;
};

// Deletes every file (not folders) of `folder`; a missing folder deletes
// nothing. Returns how many files were deleted.
std::size_t DeleteFilesIn(const std::u16string& folder);

// The download (runs on the worker's thread):
// 1. lists every file: GET, its "Content-Length"; a failure logs
//    "Connect failed(%d) : %s" with the last error and the URL, and the
//    dialog ends with 3;
// 2. downloads each file in order into its destination, reading what has
//    arrived in chunks of at most kUpdateChunkSize bytes; the bar follows
//    every pass, the text at least 100 ms apart and when a file completes;
//    a file is complete only at its listed size;
// 3. a cancel (`cancel` non-zero, checked between chunks) deletes the
//    download folder's files and ends the dialog with 3; otherwise, after
//    every file, it waits one second and ends it with 1. After an error
//    report nothing more is downloaded or posted.
// `post` receives every event.
void DownloadUpdateWorker(const UpdateDownloadPlan& plan, const std::atomic<int>& cancel,
                          const UpdateTiming& timing,
                          const std::function<void(UpdateDownloadEvent)>& post);
