/*
 * Runs one HTTP exchange at a time over a libcurl multi handle, apart from the sending half of a
 * POST, which Post does with the steps prepared here. A GET goes through OpenUrl alone; a POST
 * needs CrackUrl, Connect and OpenPost in that order, since Connect takes its scheme from the last
 * cracked URL. Both leave a transfer in request_, which ReadAll, StatusCode and QueryContentLength
 * then draw on. The state shared between clients is the locked live list, through which
 * HttpStatusRouter gets from a session handle to a callback. Failures return false with the
 * libcurl code as last error.
 */
#include "app/net/http_client.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <curl/curl.h>

#include "app/net/http_testing.h"
#include "app/net/http_transfer.h"
#include "platform/win32_types.h"

namespace {

// The live clients, in order of construction, each with its session and
// status callback as the router reads them. Mend: construction and Close run
// on the interface thread and the update worker alike, so the list is
// changed and read under a lock, and the router never reads a client's own
// fields, which its thread changes.
struct LiveClient {
    HttpClient* client;
    // Null for a client whose session was refused; such a client is listed all the same.
    void* session;
    HttpStatusCallback callback;
};

// `lock` guards `clients`; each access below holds it.
struct LiveList {
    std::mutex lock;
    std::vector<LiveClient> clients;
};

// A function-local static is built on first use, and the language makes that safe when two threads
// arrive together, so a client can be constructed at any time.
LiveList& Live() {
    static LiveList list;
    return list;
}

CURLM* Multi(void* session) {
    return static_cast<CURLM*>(session);
}

// Returns false so that a caller can record the code and fail in one statement.
bool Fail(CURLcode code) {
    platform::set_last_error(static_cast<std::uint32_t>(code));
    return false;
}

// Owns the libcurl URL handle, so each early return in the callers still frees it. `url` is null
// when libcurl could not allocate it, which users must check.
struct UrlHandle {
    CURLU* url = curl_url();
    ~UrlHandle() { curl_url_cleanup(url); }
};

// Parses `url` as given (any scheme, the path as it is) into `handle`; the
// failure is the last error.
bool Parse(UrlHandle& handle, const char* url) {
    if (handle.url == nullptr)
        return Fail(CURLE_OUT_OF_MEMORY);
    // Accepting unsupported schemes lets CrackUrl report kHttpSchemeUnknown instead of failing;
    // OpenUrl therefore has to check the scheme itself. Keeping the path as it is stops libcurl
    // from folding "/a/../b" into "/b".
    if (curl_url_set(handle.url, CURLUPART_URL, url, CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) !=
        CURLUE_OK) {
        return Fail(CURLE_URL_MALFORMAT);
    }
    return true;
}

// A part of a parsed URL; "" for a part it does not have.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return {};
    // libcurl allocated the text, so it is copied and then released with curl_free, not with
    // delete or free.
    std::string copy(text);
    curl_free(text);
    return copy;
}

// The extra byte is the terminator: a field of 256 takes 255 characters and refuses 256. Nothing
// is written on failure, and a text is not cut to fit.
bool CopyField(char* field, std::size_t size, const std::string& text) {
    if (text.size() + 1 > size)
        return false;
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

std::int32_t SchemeNumber(std::string_view scheme) {
    if (scheme == "http")
        return kHttpSchemeHttp;
    if (scheme == "https")
        return kHttpSchemeHttps;
    if (scheme == "ftp")
        return kHttpSchemeFtp;
    if (scheme == "file")
        return kHttpSchemeFile;
    return kHttpSchemeUnknown;
}

}  // namespace

struct HttpClient::Connection {
    std::string scheme;
    std::string host;
    std::uint16_t port = 0;
    std::string user;
    std::string password;
};

// The library is set up before the first libcurl call. A refused attempt leaves session_ null,
// which Connect and OpenUrl turn into CURLE_FAILED_INIT.
HttpClient::HttpClient() {
    if (http_detail::AttemptConnect()) {
        http_detail::EnsureLibrary();
        session_ = curl_multi_init();
    }
    LiveList& live = Live();
    std::lock_guard<std::mutex> hold(live.lock);
    live.clients.push_back({this, session_, nullptr});
}

// Defined here, where Connection and Transfer are complete types, because the unique_ptr members
// need that to destroy them.
HttpClient::~HttpClient() {
    Close();
}

void HttpClient::CloseRequest() {
    request_.reset();
}

void HttpClient::CloseConnection() {
    connection_.reset();
}

// The callback is kept twice: the member answers StatusCallback on the client's own thread, the
// list entry serves the router. After Close there is no entry, so only the member changes.
void HttpClient::SetStatusCallback(HttpStatusCallback callback) {
    status_callback_ = callback;
    LiveList& live = Live();
    std::lock_guard<std::mutex> hold(live.lock);
    for (LiveClient& entry : live.clients) {
        if (entry.client == this)
            entry.callback = callback;
    }
}

void HttpClient::Close() {
    {
        // The entries go first: a session handle freed below may come back
        // to a client made meanwhile on another thread.
        LiveList& live = Live();
        std::lock_guard<std::mutex> hold(live.lock);
        std::erase_if(live.clients,
                      [this](const LiveClient& entry) { return entry.client == this; });
    }
    // The request was built on this session's multi handle, so it must be gone before
    // curl_multi_cleanup. Clearing session_ afterwards makes a second Close do nothing and later
    // operations fail cleanly.
    CloseRequest();
    CloseConnection();
    if (session_ != nullptr) {
        curl_multi_cleanup(Multi(session_));
        session_ = nullptr;
    }
}

void HttpStatusRouter(void* handle, std::uintptr_t context, std::uint32_t status, void* information,
                      std::uint32_t length) {
    // The callback is copied out under the lock and called after the lock is released. Calling it
    // inside would deadlock as soon as it made, closed or reconfigured a client, since the mutex
    // is not recursive.
    HttpStatusCallback callback = nullptr;
    {
        LiveList& live = Live();
        std::lock_guard<std::mutex> hold(live.lock);
        if (live.clients.empty())
            return;
        const auto found =
            std::find_if(live.clients.begin(), live.clients.end(),
                         [handle](const LiveClient& entry) { return entry.session == handle; });
        if (found != live.clients.end())
            callback = found->callback;
    }
    if (callback != nullptr)
        callback(handle, context, status, information, length);
}

// Works in two stages, first parsing and copying into local buffers, then storing, so a failure
// leaves the fields of the previous URL untouched.
bool HttpClient::CrackUrl(const char* url) {
    if (url == nullptr)
        return Fail(CURLE_URL_MALFORMAT);
    UrlHandle parsed;
    if (!Parse(parsed, url))
        return false;
    const std::string scheme_part = UrlPart(parsed.url, CURLUPART_SCHEME);
    const std::string port_part = UrlPart(parsed.url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    // libcurl gives the query without its "?", so "a=1" becomes "?a=1" and Post can append
    // extra_info straight to url_path. An empty query adds nothing. A fragment is not read and so
    // is dropped.
    std::string query = UrlPart(parsed.url, CURLUPART_QUERY);
    if (!query.empty())
        query.insert(0, "?");
    // Every part must fit its field before any field changes.
    char scheme_field[sizeof scheme_text];
    char host_field[sizeof host_name];
    char user_field[sizeof user_name];
    char password_field[sizeof password];
    char path_field[sizeof url_path];
    char extra_field[sizeof extra_info];
    if (!CopyField(scheme_field, sizeof scheme_field, scheme_part) ||
        !CopyField(host_field, sizeof host_field, UrlPart(parsed.url, CURLUPART_HOST)) ||
        !CopyField(user_field, sizeof user_field, UrlPart(parsed.url, CURLUPART_USER)) ||
        !CopyField(password_field, sizeof password_field,
                   UrlPart(parsed.url, CURLUPART_PASSWORD)) ||
        !CopyField(path_field, sizeof path_field, UrlPart(parsed.url, CURLUPART_PATH)) ||
        !CopyField(extra_field, sizeof extra_field, query)) {
        return Fail(CURLE_URL_MALFORMAT);
    }
    std::memcpy(scheme_text, scheme_field, sizeof scheme_text);
    std::memcpy(host_name, host_field, sizeof host_name);
    std::memcpy(user_name, user_field, sizeof user_name);
    std::memcpy(password, password_field, sizeof password);
    std::memcpy(url_path, path_field, sizeof url_path);
    std::memcpy(extra_info, extra_field, sizeof extra_info);
    scheme = SchemeNumber(scheme_part);
    // Builds the number digit by digit: "443" gives 4, 44, 443. libcurl rejects ports above 65535,
    // so the narrowing loses nothing; with no port text the result is 0.
    unsigned long number = 0;
    for (char c : port_part)
        number = number * 10 + static_cast<unsigned long>(c - '0');
    port = static_cast<std::uint16_t>(number);
    return true;
}

bool HttpClient::Connect(const char* host, std::uint16_t port_number, const char* user,
                         const char* password_text) {
    if (session_ == nullptr)
        return Fail(CURLE_FAILED_INIT);
    // The old request and connection go before the host is checked, so a call with an empty host
    // also leaves the client unconnected.
    CloseRequest();
    CloseConnection();
    if (host == nullptr || *host == '\0')
        return Fail(CURLE_URL_MALFORMAT);
    // Copies the arguments, so the caller's strings need not outlive the call. A scheme other than
    // HTTPS, including the initial 0, is taken as HTTP.
    auto connection = std::make_unique<Connection>();
    connection->scheme = scheme == kHttpSchemeHttps ? "https" : "http";
    connection->host = host;
    connection->port = port_number;
    connection->user = user != nullptr ? user : "";
    connection->password = password_text != nullptr ? password_text : "";
    connection_ = std::move(connection);
    return true;
}

bool HttpClient::OpenUrl(const char* url) {
    if (session_ == nullptr)
        return Fail(CURLE_FAILED_INIT);
    CloseRequest();
    CloseConnection();
    if (url == nullptr)
        return Fail(CURLE_URL_MALFORMAT);
    // The URL must name its scheme: nothing is guessed, so a text without
    // one never turns into a lookup of some host.
    UrlHandle parsed;
    if (!Parse(parsed, url))
        return false;
    const std::string scheme_part = UrlPart(parsed.url, CURLUPART_SCHEME);
    if (scheme_part != "http" && scheme_part != "https")
        return Fail(CURLE_UNSUPPORTED_PROTOCOL);
    // The address libcurl gets is rebuilt from the parsed URL, so what was checked is also what is
    // requested.
    const std::string checked = UrlPart(parsed.url, CURLUPART_URL);
    auto transfer = std::make_unique<http_detail::Transfer>(Multi(session_), session_);
    if (!transfer->Valid())
        return Fail(CURLE_FAILED_INIT);
    transfer->follow_redirects = true;
    curl_easy_setopt(transfer->easy, CURLOPT_URL, checked.c_str());
    curl_easy_setopt(transfer->easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(transfer->easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(transfer->easy, CURLOPT_MAXREDIRS, 10L);
    if (!transfer->Start())
        return Fail(CURLE_FAILED_INIT);
    request_ = std::move(transfer);
    http_detail::Transfer& t = *request_;
    // Waits only for the headers; the body is left for ReadAll. If the wait fails, a finished
    // transfer means the server ended without usable headers, an unfinished one a timeout. The
    // code must be taken before CloseRequest, which destroys the transfer `t` refers to.
    if (!t.DriveUntil([&t] { return t.headers_done; })) {
        const CURLcode code =
            t.Failure(t.finished ? CURLE_WEIRD_SERVER_REPLY : CURLE_OPERATION_TIMEDOUT);
        CloseRequest();
        return Fail(code);
    }
    return true;
}

// Builds the transfer but does not start it: Post still has to add the headers and body, then call
// Start.
bool HttpClient::OpenPost(const char* object) {
    if (connection_ == nullptr)
        return Fail(CURLE_FAILED_INIT);
    CloseRequest();
    UrlHandle base;
    if (base.url == nullptr)
        return Fail(CURLE_OUT_OF_MEMORY);
    const std::string port_text = std::to_string(connection_->port);
    // The address only says where to connect and as whom. Its path "/" is a placeholder, because
    // the request target set below replaces it on the request line.
    bool built =
        curl_url_set(base.url, CURLUPART_SCHEME, connection_->scheme.c_str(), 0) == CURLUE_OK &&
        curl_url_set(base.url, CURLUPART_HOST, connection_->host.c_str(), 0) == CURLUE_OK &&
        curl_url_set(base.url, CURLUPART_PORT, port_text.c_str(), 0) == CURLUE_OK &&
        curl_url_set(base.url, CURLUPART_PATH, "/", 0) == CURLUE_OK;
    if (built && !connection_->user.empty()) {
        built = curl_url_set(base.url, CURLUPART_USER, connection_->user.c_str(), 0) == CURLUE_OK &&
                curl_url_set(base.url, CURLUPART_PASSWORD, connection_->password.c_str(), 0) ==
                    CURLUE_OK;
    }
    if (!built)
        return Fail(CURLE_URL_MALFORMAT);
    const std::string address = UrlPart(base.url, CURLUPART_URL);
    auto transfer = std::make_unique<http_detail::Transfer>(Multi(session_), session_);
    if (!transfer->Valid())
        return Fail(CURLE_FAILED_INIT);
    // The object goes on the request line as it is.
    const std::string target = object != nullptr && *object != '\0' ? object : "/";
    // libcurl copies these option strings, so the local address and target may go out of scope.
    // The POST body is different, which is why Post stores it in the transfer.
    curl_easy_setopt(transfer->easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(transfer->easy, CURLOPT_REQUEST_TARGET, target.c_str());
    curl_easy_setopt(transfer->easy, CURLOPT_POST, 1L);
    request_ = std::move(transfer);
    return true;
}

bool HttpClient::ReadAll(void* buffer, std::uint32_t capacity, std::uint32_t* received,
                         bool single) {
    if (request_ == nullptr || !request_->added)
        return Fail(CURLE_FAILED_INIT);
    http_detail::Transfer& t = *request_;
    std::uint32_t got = 0;
    // Lets the code below count without testing for null; a caller that passed none just does not
    // see the number.
    std::uint32_t& count = received != nullptr ? *received : got;
    if (buffer == nullptr || capacity == 0) {
        // Reports how many bytes are queued and takes none of them, so a following read still gets
        // them.
        t.DriveUntil([&t] { return t.Queued() > 0 || t.paused; });
        if (t.Queued() == 0 && !t.finished)
            return Fail(CURLE_OPERATION_TIMEDOUT);
        // An error is reported only once the queue is empty: bytes that arrived before the
        // transfer broke are handed out first.
        if (t.Queued() == 0 && t.result != CURLE_OK)
            return Fail(t.result);
        count = static_cast<std::uint32_t>(std::min<std::size_t>(t.Queued(), 0xFFFFFFFFu));
        return true;
    }
    char* out = static_cast<char*>(buffer);
    if (single) {
        // Waits for a full `capacity`, but also stops at a pause, where the queue may hold less.
        // With 1000 bytes left and a capacity of 4096, the end of the answer yields 1000.
        t.DriveUntil([&t, capacity] { return t.Queued() >= capacity || t.paused; });
        if (t.Queued() == 0 && !t.finished)
            return Fail(CURLE_OPERATION_TIMEDOUT);
        if (t.Queued() == 0 && t.result != CURLE_OK)
            return Fail(t.result);
        count = static_cast<std::uint32_t>(t.Take(out, capacity));
        return true;
    }
    count = 0;
    int idle = 0;
    for (;;) {
        t.Step();
        std::size_t taken = 0;
        // A full buffer reads nothing: the rest of the answer is left.
        if (count < capacity) {
            // Appends behind what earlier passes stored. On a failure here `count` keeps the bytes
            // already copied. Once the buffer is full this check is skipped, so the read ends in
            // success through the idle count.
            taken = t.Take(out + count, capacity - count);
            if (taken == 0 && t.finished && t.result != CURLE_OK)
                return Fail(t.result);
        }
        if (taken > 0) {
            count += static_cast<std::uint32_t>(taken);
            idle = 0;
            http_detail::PollSleep(50);
        } else {
            http_detail::PollSleep(10);
        }
        // Counts the pass with bytes too, as it resets `idle` to 0 just before. A read that gets
        // nothing ends after ten passes, about 100 ms of sleep; after the last bytes nine empty
        // passes suffice, 50 + 9 * 10 = 140 ms.
        if (++idle >= 10)
            return true;
    }
}

std::int32_t HttpClient::StatusCode() const {
    if (request_ == nullptr || !request_->headers_done)
        return 0;
    return static_cast<std::int32_t>(request_->status);
}

// Returns the value as text, without checking that it is a number. The first matching header
// decides, even if its value does not fit.
bool HttpClient::QueryContentLength(char* buffer, std::size_t capacity) const {
    if (request_ == nullptr || !request_->headers_done)
        return Fail(CURLE_FAILED_INIT);
    constexpr std::string_view kName = "content-length:";
    for (const std::string& line : request_->response_headers) {
        if (line.size() < kName.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < kName.size() && same; ++i) {
            const char c = line[i];
            // Header names ignore case, so ASCII capitals are lowered before comparing: 'C' is 67,
            // and 67 + 32 is 'c'. kName must stay in lower case for this to match.
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) == kName[i];
        }
        if (!same)
            continue;
        std::string_view value(line);
        value.remove_prefix(kName.size());
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        // Checked before writing, so `buffer` is unchanged on failure. A value of "42" needs a
        // capacity of 3.
        if (buffer == nullptr || value.size() + 1 > capacity)
            return Fail(CURLE_WRITE_ERROR);
        std::memcpy(buffer, value.data(), value.size());
        buffer[value.size()] = '\0';
        return true;
    }
    return Fail(CURLE_WEIRD_SERVER_REPLY);
}

std::string HttpClient::NextMemoryPartName() {
    // Raised before use, so the names run "1", "2" and so on, with "a" as the tenth and "10" as
    // the sixteenth. Close does not reset it. A 32-bit value has at most eight hex digits, which
    // fit `text`.
    ++memory_parts_;
    char text[16];
    std::snprintf(text, sizeof text, "%x", memory_parts_);
    return text;
}

namespace http_testing {

// Counts clients without a session as well, and no longer counts one after its Close.
std::size_t live_clients() {
    LiveList& live = Live();
    std::lock_guard<std::mutex> hold(live.lock);
    return live.clients.size();
}

}  // namespace http_testing
