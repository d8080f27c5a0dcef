/*
 * Runs one HTTP exchange through libcurl, turning its callbacks into state that the caller polls,
 * and holds the hooks by which tests replace sleeping, random numbers and connection attempts. The
 * caller fills in a Transfer, calls Start once, then alternates DriveUntil and Take. During a
 * Step, libcurl calls SendBody for upload bytes, ReceiveHeader for header lines and ReceiveBody
 * for the answer, and these write to the same Transfer through its address. The queue ties
 * ReceiveBody, which pauses when it is full, to Take, which drains it and resumes the transfer.
 */
#include "app/net/http_transfer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/net/http_client.h"
#include "app/net/http_testing.h"

namespace {

// The answer queue pauses the transfer beyond this many bytes.
constexpr std::size_t kQueueBound = 64 * 1024;

// The lock guards the three functions; refuse is atomic and is used without it.
struct Hooks {
    std::mutex lock;
    std::atomic<bool> refuse{false};
    std::function<void(std::uint32_t)> sleep;
    std::function<int()> random;
    std::function<void(std::string_view)> observer;
};

Hooks& TheHooks() {
    static Hooks hooks;
    return hooks;
}

// Folds ASCII letters only, so the result does not depend on the locale: 'L' (76) becomes 108, the
// code of 'l'.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b))
            return false;
    }
    return true;
}

std::size_t ReceiveBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<http_detail::Transfer*>(user);
    const std::size_t bytes = size * count;
    t->headers_done = true;
    // An empty queue takes a chunk of any size: a chunk above the bound would otherwise pause with
    // nothing left for Take to drain. With 60000 bytes queued, a chunk of 16384 makes 76384, above
    // 65536, and pauses.
    if (t->Queued() > 0 && t->Queued() + bytes > kQueueBound) {
        // libcurl keeps the bytes and offers them again after the pause.
        t->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Bytes already taken are dropped only once they make up at least half of the string, so the
    // rest is not moved on every call.
    if (t->queue_head > 0 && t->queue_head >= t->queue.size() / 2) {
        t->queue.erase(0, t->queue_head);
        t->queue_head = 0;
    }
    t->queue.append(data, bytes);
    return bytes;
}

bool IsFollowedRedirect(long code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

std::size_t ReceiveHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<http_detail::Transfer*>(user);
    const std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        // A new answer (after an interim one or a redirect) starts over.
        t->response_headers.clear();
        t->location_seen = false;
    } else if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        // A redirect that libcurl will follow is not the final answer, so headers_done stays false
        // for it. A 302 without Location, or with follow_redirects off, counts as the answer
        // itself. Interim codes such as 100 fail the test for 200.
        const bool followed = t->follow_redirects && t->location_seen && IsFollowedRedirect(code);
        if (code >= 200 && !followed) {
            t->headers_done = true;
            t->status = code;
        }
    } else {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (StartsWithNoCase(line, "location:"))
            t->location_seen = true;
        t->response_headers.emplace_back(line);
    }
    return bytes;
}

std::size_t SendBody(char* out, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<http_detail::Transfer*>(user);
    const std::size_t capacity = size * count;
    std::size_t written = 0;
    // One call may span several pieces, or stop inside one and go on there next time. With pieces
    // of 10 and 5 bytes and room for 12, the first call copies 10 and 2 and leaves piece_offset at
    // 2; the second copies the last 3 and sets upload_done. Once all is sent, the 0 returned tells
    // libcurl that the body has ended.
    while (written < capacity && t->piece < t->pieces.size()) {
        const std::string_view piece = t->pieces[t->piece];
        const std::size_t n = std::min(capacity - written, piece.size() - t->piece_offset);
        std::copy_n(piece.data() + t->piece_offset, n, out + written);
        written += n;
        t->piece_offset += n;
        if (t->piece_offset == piece.size()) {
            ++t->piece;
            t->piece_offset = 0;
        }
    }
    if (t->piece >= t->pieces.size())
        t->upload_done = true;
    return written;
}

int Observe(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
    auto* t = static_cast<http_detail::Transfer*>(user);
    std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(size, 0xFFFFFFFFu));
    if (type == CURLINFO_HEADER_OUT || type == CURLINFO_DATA_OUT) {
        std::function<void(std::string_view)> observer;
        {
            Hooks& hooks = TheHooks();
            std::lock_guard<std::mutex> hold(hooks.lock);
            // Copied under the lock but called after its release, so an observer may itself call
            // the http_testing setters.
            observer = hooks.observer;
        }
        if (observer)
            observer(std::string_view(data, size));
        HttpStatusRouter(t->session, 0, kHttpStatusRequestSent, &count, sizeof count);
    } else if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN) {
        HttpStatusRouter(t->session, 0, kHttpStatusResponseReceived, &count, sizeof count);
    }
    return 0;
}

}  // namespace

namespace http_detail {

void EnsureLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Hands this object's address to libcurl as callback data, so a Transfer must stay where it was
// built for as long as the handle lives.
Transfer::Transfer(CURLM* multi_handle, void* session_handle)
    : easy(curl_easy_init()), multi(multi_handle), session(session_handle) {
    if (easy == nullptr)
        return;
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kAnswerTimeoutMs));
    // Without this libcurl folds "/../" out of a path before sending it, and the upload page's
    // address contains one.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, ReceiveBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReceiveHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, SendBody);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    // The debug callback sees every byte sent and received; with it set,
    // verbose output goes nowhere else.
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, Observe);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
}

// The handle leaves the multi handle before it is cleaned up, and the header list goes last
// because the easy handle only refers to it. The multi handle belongs to the session and stays
// open.
Transfer::~Transfer() {
    if (added)
        curl_multi_remove_handle(multi, easy);
    if (easy != nullptr)
        curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
}

bool Transfer::Start() {
    if (easy == nullptr || added)
        return false;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return false;
    added = true;
    return true;
}

void Transfer::Step() {
    if (!added || finished)
        return;
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        // The multi handle is shared by the session, so a message counts only when it names this
        // transfer's own handle.
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            finished = true;
            result = message->data.result;
        }
    }
}

// The deadline is set once per call and is not extended by arriving data. `done` is tested before
// `finished`, so a transfer that ends in the very turn that satisfies it still gives true. The
// poll returns after at most 50 ms, which keeps the deadline checked on a silent connection.
bool Transfer::DriveUntil(const std::function<bool()>& done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    for (;;) {
        Step();
        if (done())
            return true;
        if (finished || !added || std::chrono::steady_clock::now() >= deadline)
            return false;
        int ready = 0;
        curl_multi_poll(multi, nullptr, 0, 50, &ready);
    }
}

std::size_t Transfer::Take(char* out, std::size_t capacity) {
    const std::size_t n = std::min(capacity, Queued());
    std::copy_n(queue.data() + queue_head, n, out);
    queue_head += n;
    if (queue_head == queue.size()) {
        queue.clear();
        queue_head = 0;
    }
    if (paused && Queued() < kQueueBound / 2) {
        // Cleared before the call because libcurl may deliver the held bytes from inside
        // curl_easy_pause, and ReceiveBody may then set it again. Resuming only below 32768 bytes
        // avoids a pause and resume around every small read.
        paused = false;
        curl_easy_pause(easy, CURLPAUSE_CONT);
    }
    return n;
}

// While the transfer is still running, result is CURLE_OK, so the caller's fallback is reported.
CURLcode Transfer::Failure(CURLcode fallback) const {
    return result != CURLE_OK ? result : fallback;
}

int BoundaryRandom() {
    {
        // The test's generator keeps its state: it is called where it lives.
        Hooks& hooks = TheHooks();
        std::lock_guard<std::mutex> hold(hooks.lock);
        // Called with the lock held, so a test's generator must not call the http_testing setters.
        if (hooks.random)
            return hooks.random();
    }
    // The C run-time's generator: one state per thread, seeded with 1.
    thread_local std::uint32_t state = 1;
    // Unsigned arithmetic wraps at 32 bits. From state 1 the first step gives 2745024, whose upper
    // half is 41, so each thread's first number is 41.
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

void PollSleep(std::uint32_t milliseconds) {
    std::function<void(std::uint32_t)> sleep;
    {
        Hooks& hooks = TheHooks();
        std::lock_guard<std::mutex> hold(hooks.lock);
        // Copied out so that the lock is not held during the sleep, which would stall Observe and
        // the setters on other threads.
        sleep = hooks.sleep;
    }
    if (sleep)
        sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool AttemptConnect() {
    return !TheHooks().refuse.load();
}

}  // namespace http_detail

namespace http_testing {

void set_refuse_attempts(bool refuse) {
    TheHooks().refuse.store(refuse);
}

// An empty function brings back the real sleep.
void set_sleep(std::function<void(std::uint32_t)> sleep) {
    Hooks& hooks = TheHooks();
    std::lock_guard<std::mutex> hold(hooks.lock);
    hooks.sleep = std::move(sleep);
}

// An empty function brings back the built-in generator, which continues from the calling thread's
// last state.
void set_random(std::function<int()> draw) {
    Hooks& hooks = TheHooks();
    std::lock_guard<std::mutex> hold(hooks.lock);
    hooks.random = std::move(draw);
}

void set_request_observer(std::function<void(std::string_view)> observer) {
    Hooks& hooks = TheHooks();
    std::lock_guard<std::mutex> hold(hooks.lock);
    hooks.observer = std::move(observer);
}

}  // namespace http_testing
