#pragma once

// One request of HttpClient on a libcurl easy handle (this folder only).
//
// The answer's bytes go into a queue that pauses the transfer while it is
// full; the client's reads drain it. Waiting drives the session's multi
// handle, so one client's requests share its connections.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>

#include "platform/local_buffer.h"

namespace http_detail {

// How long a request waits for an answer to start or go on.
inline constexpr std::uint32_t kAnswerTimeoutMs = 30000;

struct Transfer {
    Transfer(CURLM* multi, void* session);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // The easy handle with the settings every request shares; false (and
    // nothing else done) when libcurl has no handle to give.
    bool Valid() const { return easy != nullptr; }

    // Adds the request to the session: it goes out on the next drive.
    bool Start();
    // One non-blocking turn of the session; notes the end of the transfer.
    void Step();
    // Drives the session until `done` holds or the transfer ended; false
    // when it ended without `done`, or after kAnswerTimeoutMs.
    bool DriveUntil(const std::function<bool()>& done);

    // Moves up to `capacity` queued bytes to `out`; returns the count.
    std::size_t Take(char* out, std::size_t capacity);
    std::size_t Queued() const { return queue.size() - queue_head; }
    // The libcurl code to report: the transfer's own, or `fallback`.
    CURLcode Failure(CURLcode fallback) const;

    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    void* session = nullptr;
    bool added = false;
    curl_slist* headers = nullptr;
    bool follow_redirects = false;
    // The status of the answer whose headers ended (0 before).
    long status = 0;

    // The body to send: the URL-encoded text, or the multipart pieces in
    // order (their bytes live in `owned` and `files`, or in the caller's
    // memory parts for as long as the POST runs).
    std::string post_fields;
    std::vector<std::string> owned;
    std::vector<platform::local_buffer> files;
    std::vector<std::string_view> pieces;
    std::size_t piece = 0;
    std::size_t piece_offset = 0;
    bool upload_done = false;

    // The answer.
    std::string queue;
    std::size_t queue_head = 0;
    bool paused = false;
    bool headers_done = false;
    bool finished = false;
    CURLcode result = CURLE_OK;
    std::vector<std::string> response_headers;
    bool location_seen = false;
};

// The run-time's random numbers (0 to 0x7FFF) of multipart boundaries,
// unless a test replaced them.
int BoundaryRandom();

// ReadAll's sleep, unless a test replaced it.
void PollSleep(std::uint32_t milliseconds);

// False while a test refuses connection attempts.
bool AttemptConnect();

// libcurl's process-wide set-up, done once.
void EnsureLibrary();

}  // namespace http_detail
