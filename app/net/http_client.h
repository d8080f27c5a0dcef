#pragma once

// The program's one network client: one session, one connection and one
// request at a time. A GET by URL (OpenUrl) or a POST of a form (Post), then
// the answer read into the caller's buffer (ReadAll). Every user makes a
// client for one task and closes it; a client is never shared between
// threads.
//
// On libcurl: the session is a multi handle, so the requests of one client
// reuse its connections; a request is an easy handle speaking HTTP/1.1 (or
// HTTPS) with no user agent, the proxy of the environment, and any status's
// body taken as the answer. Failures are reported by results only, with the
// libcurl code as the thread's last error (platform::last_error).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct HttpFormData;

namespace http_detail {
struct Transfer;
}

// The scheme numbers of a cracked URL.
inline constexpr std::int32_t kHttpSchemeUnknown = -1;
inline constexpr std::int32_t kHttpSchemeFtp = 1;
inline constexpr std::int32_t kHttpSchemeHttp = 3;
inline constexpr std::int32_t kHttpSchemeHttps = 4;
inline constexpr std::int32_t kHttpSchemeFile = 5;

// Status notifications a session reports: the bytes of a request sent, the
// bytes of an answer received (the information is the 32-bit count).
inline constexpr std::uint32_t kHttpStatusRequestSent = 31;
inline constexpr std::uint32_t kHttpStatusResponseReceived = 41;

// (session handle, context, status, information, information length).
using HttpStatusCallback = void (*)(void* handle, std::uintptr_t context, std::uint32_t status,
                                    void* information, std::uint32_t length);

// The longest URL the client and its users accept, with its terminator.
inline constexpr std::size_t kHttpUrlBufferSize = 2084;

class HttpClient {
public:
    // Opens the session unless the system refuses the connection attempt;
    // joins the live list either way. Without a session every operation
    // fails.
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Leaves the live list, then closes the request, the connection and the
    // session, in that order. Safe to call more than once.
    void Close();

    bool HasSession() const { return session_ != nullptr; }
    void* Session() const { return session_; }
    bool HasConnection() const { return connection_ != nullptr; }
    bool HasRequest() const { return request_ != nullptr; }

    // The receiver of this client's status notifications; null (the
    // default) for none.
    void SetStatusCallback(HttpStatusCallback callback);
    HttpStatusCallback StatusCallback() const { return status_callback_; }

    // Splits `url` into the text fields below and, on success, stores the
    // scheme number and the port (the scheme's default when none is given).
    // Fails when the URL does not parse or a part is too long for its field.
    bool CrackUrl(const char* url);

    // Closes the request and the connection and connects to `host`:`port`
    // with the cracked scheme (HTTPS for kHttpSchemeHttps, else HTTP). No
    // network traffic until a request is sent. Fails without a session or a
    // host.
    bool Connect(const char* host, std::uint16_t port, const char* user, const char* password);

    // The GET: closes the request and the connection, sends the request for
    // `url` (http or https only; redirects followed) and waits for the
    // answer's headers. True when an answer came, whatever its status.
    bool OpenUrl(const char* url);

    // Prepares a POST of `object` (the request target, sent as it is) on the
    // current connection, closing a previous request. Sends nothing.
    bool OpenPost(const char* object);

    // Sends `form` to `url`: without a connection the URL is cracked and
    // connected to, and the object is its path and query; with one, `url` is
    // the object. URL-encoded without file parts, multipart with them. True
    // when the request was sent and an answer came.
    bool Post(const char* url, const HttpFormData& form);

    // Reads the current request's answer into `buffer`:
    // - capacity 0 (or no buffer): `*received` gets the bytes waiting now
    //   (after waiting for some, or the end);
    // - `single`: one read of up to `capacity` bytes (fewer only at the end
    //   of the answer);
    // - otherwise polls: each pass takes what has arrived, never more than
    //   the free capacity, then sleeps 50 ms after a pass with bytes and 10
    //   ms after one without; ten passes in a row without bytes end the read
    //   with success. An answer longer than the capacity is cut there.
    // The text is not terminated. `received` may be null. Fails without a
    // request or when the transfer failed before its bytes were taken.
    bool ReadAll(void* buffer, std::uint32_t capacity, std::uint32_t* received, bool single);

    // The answer's "Content-Length" header as text into `buffer` of
    // `capacity` bytes (terminated). Fails without a request, without the
    // header, or when it does not fit.
    bool QueryContentLength(char* buffer, std::size_t capacity) const;

    // The HTTP status of the current request's answer (200 for a page
    // served); 0 without a request or before its headers came.
    std::int32_t StatusCode() const;

    // The fields of the last cracked URL. `extra_info` is the query from "?"
    // on.
    std::int32_t scheme = 0;
    std::uint16_t port = 0;
    char scheme_text[32] = {};
    char host_name[256] = {};
    char user_name[128] = {};
    char password[128] = {};
    char url_path[2048] = {};
    char extra_info[1024] = {};

private:
    void CloseRequest();
    void CloseConnection();
    // The file name of the next memory part: "%x" of a counter of this
    // client, so a form's parts are told apart and runs repeat exactly.
    std::string NextMemoryPartName();

    struct Connection;

    void* session_ = nullptr;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<http_detail::Transfer> request_;
    HttpStatusCallback status_callback_ = nullptr;
    std::uint32_t memory_parts_ = 0;
};

// The status receiver of every session: finds the first live client whose
// session is `handle` and hands the notification to its callback, if any.
void HttpStatusRouter(void* handle, std::uintptr_t context, std::uint32_t status, void* information,
                      std::uint32_t length);
