/*
 * Downloads the files of an update plan into its folder and reports through posted events. Worker
 * first opens each address to learn its size, so that progress can be measured against the total,
 * then opens each again and writes it to disk. The cancel flag is polled between steps and during
 * pauses, and the clock and the pause come from the caller. UpdateEventQueue can carry the events
 * from one thread to another, as its Push and Take share a lock.
 */
#include "app/net/update_download.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "app/net/http_client.h"
#include "platform/file.h"
#include "platform/folder_list.h"
#include "platform/path.h"
#include "platform/win32_types.h"

namespace {

using Event = UpdateDownloadEvent;

// `file` points into the plan's own list, which must stay unchanged while the worker runs.
struct Listed {
    const UpdateDownloadFile* file = nullptr;
    std::uint64_t size = 0;
};

// The header's decimal digits; 0 when it starts with none.
std::uint64_t ContentLength(const char* text) {
    std::uint64_t value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
        const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
        // Tests before multiplying whether the next digit still fits; a number too large for 64
        // bits gives UINT64_MAX instead of wrapping.
        if (value > (UINT64_MAX - digit) / 10)
            return UINT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

// received * 1000 / total, without overflow; 0 when the total is 0.
std::int32_t PerMille(std::uint64_t received, std::uint64_t total) {
    if (total == 0)
        return 0;
    // 1500 of 6000 gives 250. Past UINT64_MAX / 1000 the product would overflow, so the total is
    // divided instead.
    const std::uint64_t value =
        received <= UINT64_MAX / 1000 ? received * 1000 / total : received / (total / 1000);
    // More bytes than listed may arrive before the size check in Download, so 1200 of 1000 is
    // shown as 1000.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(value, 1000));
}

Event Simple(Event::Kind kind) {
    Event e;
    e.kind = kind;
    return e;
}

// Serves one run: the list and the two byte counts only grow. It keeps references to its four
// arguments, which must outlive it.
class Worker {
public:
    Worker(const UpdateDownloadPlan& plan, const std::atomic<int>& cancel,
           const UpdateTiming& timing, const std::function<void(Event)>& post)
        : plan_(plan), cancel_(cancel), timing_(timing), post_(post) {}

    // Ends with code 1 when every file is complete, and with 3 when cancelled or when listing
    // failed. A download that fails without a cancel posts no end event: the kCreateFailed or
    // kReadFailed already sent is the last one.
    void Run() {
        HttpClient client;
        const bool listed = List(client);
        bool failed = !listed;
        if (listed) {
            for (const Listed& file : listed_) {
                if (!Download(client, file)) {
                    failed = true;
                    break;
                }
                // Download also returns true when it stops for a cancel, so the flag is tested
                // again before the next file.
                if (Cancelled())
                    break;
            }
        }
        client.Close();
        buffer_.reset();
        if (Cancelled()) {
            DeleteFilesIn(plan_.folder);
            End(3);
        } else if (!listed) {
            // Mend: nothing could be listed, and the dialog would stay up
            // with no worker to end it: it ends as if cancelled.
            End(3);
        } else if (!failed) {
            Pause(1000);
            // Tested again because a cancel may have come during the pause.
            End(Cancelled() ? 3 : 1);
        }
    }

private:
    bool Cancelled() const { return cancel_.load() != 0; }

    // Waits in short steps, so a cancel or a closing dialog is not kept
    // waiting.
    void Pause(std::uint32_t ms) {
        // Pause(25) waits 10, 10 and 5 ms, testing the flag before each step.
        while (ms > 0 && !Cancelled()) {
            const std::uint32_t step = std::min<std::uint32_t>(ms, 10);
            timing_.pause(step);
            ms -= step;
        }
    }

    void End(std::int32_t code) {
        Event e = Simple(Event::Kind::kEnd);
        e.code = code;
        post_(std::move(e));
    }

    void Log(std::string text) {
        Event e = Simple(Event::Kind::kLog);
        e.text = std::move(text);
        post_(std::move(e));
    }

    void ConnectFailed(const std::string& url) {
        char line[64];
        // The error code is read before any other call can replace it. The address is appended
        // outside the fixed buffer, so a long one is not cut.
        std::snprintf(line, sizeof line,
                      "Connect failed(%d) : ", static_cast<std::int32_t>(platform::last_error()));
        Log(line + url);
    }

    // Whether the answer is the file itself (a 2xx status); otherwise logs
    // the status the server gave.
    bool Served(const HttpClient& client, const std::string& url) {
        const std::int32_t status = client.StatusCode();
        if (status >= 200 && status < 300)
            return true;
        Log("DownloadUpdateWorker: the server answered " + std::to_string(status) + " for " + url);
        return false;
    }

    // One failing file fails the whole list, and so does an empty plan. An answer without a
    // Content-Length counts as a failed connection, since Download needs the size to tell a
    // complete file.
    bool List(HttpClient& client) {
        if (!plan_.refused_url.empty()) {
            Log("DownloadUpdateWorker: no plain file name in " + plan_.refused_url);
            return false;
        }
        for (const UpdateDownloadFile& file : plan_.files) {
            char length[128] = {};
            if (!client.OpenUrl(file.url.c_str()) ||
                !client.QueryContentLength(length, sizeof length)) {
                ConnectFailed(file.url);
                return false;
            }
            // Mend: the client takes any status's body as the answer, so an
            // error page (with its own Content-Length) would be listed and
            // saved as the file; only a served file is listed.
            if (!Served(client, file.url))
                return false;
            listed_.push_back({&file, ContentLength(length)});
            total_ += listed_.back().size;
            // OpenUrl closes the request and the connection of the last one.
        }
        return !listed_.empty();
    }

    // kCreateFailed carries the local path, kReadFailed the address; the other field stays empty.
    void Report(Event::Kind kind, const std::string& text, const std::u16string& path) {
        Event e = Simple(kind);
        e.text = text;
        e.path = path;
        post_(std::move(e));
    }

    // Returns true for a complete file and also for a cancel; false means the failure event has
    // been posted.
    bool Download(HttpClient& client, const Listed& listed) {
        const UpdateDownloadFile& file = *listed.file;
        platform::file out;
        if (!platform::create_folders(plan_.folder) ||
            !out.open(file.path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL)) {
            Report(Event::Kind::kCreateFailed, {}, file.path);
            return false;
        }
        platform::invalidate_path_cache();
        const std::uint64_t started = timing_.now_ms();
        if (!client.OpenUrl(file.url.c_str()) || !Served(client, file.url)) {
            Report(Event::Kind::kReadFailed, file.url, {});
            return false;
        }
        Pause(100);
        // Made for the first file and reused for the later ones; Run releases it.
        if (!buffer_)
            buffer_ = std::make_unique<char[]>(kUpdateChunkSize);
        std::uint64_t received = 0;
        std::uint64_t shown = started;
        bool complete = false;
        for (;;) {
            if (Cancelled())
                return true;
            // Counts bytes over all files: with files of 300 and 700 bytes, the bar stands at 300
            // when the first is done, while `received` starts again from 0 for the second.
            const std::int32_t permille = PerMille(done_, total_);
            Event bar = Simple(Event::Kind::kProgress);
            bar.permille = permille;
            post_(std::move(bar));
            const std::uint64_t now = timing_.now_ms();
            // The label is sent at most every 100 ms, except that a finished file always gets its
            // last one.
            if (complete || now - shown >= 100) {
                Event label = Simple(Event::Kind::kLabel);
                label.name = file.name;
                label.received = received;
                label.size = listed.size;
                label.permille = permille;
                post_(std::move(label));
                shown = now;
            }
            if (complete) {
                out.sync();
                out.close();
                return true;
            }
            // Mend: the chunk was what had arrived after a pause, and 0 gave a
            // 0-byte read that passed for the end of the file; now the end is
            // the end of the answer, and complete only at the listed size.
            std::uint32_t available = 0;
            // With no buffer this only asks how many bytes are waiting; 0 means that the answer
            // has ended.
            if (!client.ReadAll(nullptr, 0, &available, false)) {
                Report(Event::Kind::kReadFailed, file.url, {});
                return false;
            }
            if (available == 0) {
                // A connection cut short also ends the answer: 480 bytes of a listed 500 are a
                // read failure, not a file.
                if (received != listed.size) {
                    Report(Event::Kind::kReadFailed, file.url, {});
                    return false;
                }
                complete = true;
                // Takes one more turn, so the final bar and label go out before the file is synced
                // and closed; a cancel still comes first there.
                continue;
            }
            std::uint32_t got = 0;
            // Never asks for more than the buffer holds.
            if (!client.ReadAll(buffer_.get(), std::min(available, kUpdateChunkSize), &got, true)) {
                Report(Event::Kind::kReadFailed, file.url, {});
                return false;
            }
            std::uint32_t written = 0;
            // A short write, as on a full disk, counts as a failure even when the call itself
            // succeeds.
            if (!out.write(buffer_.get(), got, &written) || written != got) {
                Report(Event::Kind::kCreateFailed, {}, file.path);
                return false;
            }
            received += got;
            done_ += got;
        }
    }

    const UpdateDownloadPlan& plan_;
    const std::atomic<int>& cancel_;
    const UpdateTiming& timing_;
    const std::function<void(Event)>& post_;
    std::vector<Listed> listed_;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace

UpdateTiming DefaultUpdateTiming() {
    UpdateTiming timing;
    // The steady clock does not jump when the system time is changed. Its starting point is
    // arbitrary, so only differences between two readings mean anything.
    timing.now_ms = [] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    };
    timing.pause = [](std::uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    return timing;
}

void UpdateEventQueue::Push(UpdateDownloadEvent event) {
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back(std::move(event));
}

// Hands over all waiting events in the order they were pushed and leaves the queue empty. It does
// not wait for events: with none there, the result is empty.
std::vector<UpdateDownloadEvent> UpdateEventQueue::Take() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<UpdateDownloadEvent> taken;
    taken.swap(events_);
    return taken;
}

// Deletes the files directly in the folder and leaves subfolders alone. A file that cannot be
// deleted is passed over and not counted; a folder that cannot be listed gives 0.
std::size_t DeleteFilesIn(const std::u16string& folder) {
    const auto items = platform::list_folder(folder);
    if (!items)
        return 0;
    std::u16string base = folder;
    if (!base.empty() && !platform::is_path_separator(base.back()))
        base += u'\\';
    std::size_t deleted = 0;
    for (const platform::folder_item& item : *items) {
        if (!item.is_folder && platform::delete_file(base + item.name))
            ++deleted;
    }
    platform::invalidate_path_cache();
    return deleted;
}

// Works on the calling thread and returns when the run is over, so the references need to last
// only for this call. `post` is called on that thread too.
void DownloadUpdateWorker(const UpdateDownloadPlan& plan, const std::atomic<int>& cancel,
                          const UpdateTiming& timing,
                          const std::function<void(UpdateDownloadEvent)>& post) {
    Worker(plan, cancel, timing, post).Run();
}
