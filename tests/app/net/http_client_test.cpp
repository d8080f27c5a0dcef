// The HTTP client's life, its URL cracking, the GET and the live list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/net/http_client.h"
#include "app/net/http_fixture.h"
#include "app/net/http_form.h"
#include "app/net/http_testing.h"
#include "platform/win32_types.h"

namespace {

using net_testing::HttpTest;

// libcurl's codes that the tests expect as the last error.
constexpr std::uint32_t kUnsupportedProtocol = 1;
constexpr std::uint32_t kUrlMalformed = 3;
// Also the number in the update query's log line when no server listens.
constexpr std::uint32_t kCouldNotConnect = 7;

// Offers 4095 bytes of a 4096-byte buffer and cuts the text to the count received. A failed read
// gives the text "(failed)", so a comparison in the calling test fails with a readable message
// instead of matching an empty answer.
std::string ReadAnswer(HttpClient& client) {
    std::string text(4096, '\0');
    std::uint32_t received = 0;
    if (!client.ReadAll(text.data(), 4095, &received, false))
        return "(failed)";
    text.resize(received);
    return text;
}

using HttpClientLife = HttpTest;

TEST_F(HttpClientLife, AClientJoinsTheLiveListUntilItIsClosed) {
    // Later counts are measured against this one, so the test holds even if other clients are
    // alive when it starts.
    const std::size_t before = http_testing::live_clients();
    {
        HttpClient client;
        EXPECT_TRUE(client.HasSession());
        EXPECT_EQ(http_testing::live_clients(), before + 1);
        client.Close();
        EXPECT_FALSE(client.HasSession());
        EXPECT_EQ(http_testing::live_clients(), before);
        client.Close();
        EXPECT_EQ(http_testing::live_clients(), before) << "closing twice is harmless";
    }
    {
        // Left open on purpose: the end of the scope has to take it off the list without a call to
        // Close.
        HttpClient dropped;
        EXPECT_EQ(http_testing::live_clients(), before + 1);
    }
    EXPECT_EQ(http_testing::live_clients(), before) << "destruction closes";
}

// The page has an answer ready, so the failures can come from the refusal alone and not from a
// missing page. The zero request count and the empty sent text show that the calls fail before a
// byte leaves.
TEST_F(HttpClientLife, ARefusedAttemptLeavesNoSessionAndEveryRequestFails) {
    server_.Answer("/x", "answer");
    // Must come before the client is made: the session is already missing right after
    // construction. The fixture's destructor lifts the refusal again.
    http_testing::set_refuse_attempts(true);
    HttpClient client;
    EXPECT_FALSE(client.HasSession());
    EXPECT_FALSE(client.OpenUrl(Url("x").c_str()));
    EXPECT_FALSE(client.Connect("127.0.0.1", static_cast<std::uint16_t>(server_.Port()), "", ""));
    HttpFormData form;
    form.AddField("a", "1");
    EXPECT_FALSE(client.Post(Url("x").c_str(), form));
    char buffer[16];
    std::uint32_t received = 0;
    EXPECT_FALSE(client.ReadAll(buffer, sizeof buffer, &received, false));
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_EQ(Sent(), "");
    // Closing has to work without a session too.
    client.Close();
}

// What RecordStatus hears is left here, since a free function has no state of its own. The values
// outlive a request, so a test clears the list before each stretch it wants to judge.
std::vector<std::uint32_t> g_statuses;
void* g_status_handle = nullptr;

void RecordStatus(void* handle, std::uintptr_t, std::uint32_t status, void*, std::uint32_t) {
    g_status_handle = handle;
    g_statuses.push_back(status);
}

TEST_F(HttpClientLife, TheRouterHandsASessionsNotificationsToItsClient) {
    server_.Answer("/x", "answer");
    g_statuses.clear();
    // Two clients are alive at once, so a notification handed to the wrong one would show: this
    // one never gets a callback.
    HttpClient quiet;
    HttpClient client;
    client.SetStatusCallback(RecordStatus);
    ASSERT_TRUE(client.OpenUrl(Url("x").c_str()));
    EXPECT_EQ(ReadAnswer(client), "answer");
    // Stops the test here when nothing was heard, because front() on an empty vector is undefined.
    ASSERT_FALSE(g_statuses.empty());
    EXPECT_EQ(g_statuses.front(), kHttpStatusRequestSent);
    // Searched for rather than expected at a fixed place, since other notifications may come
    // between the two.
    EXPECT_NE(std::find(g_statuses.begin(), g_statuses.end(), kHttpStatusResponseReceived),
              g_statuses.end());
    EXPECT_EQ(g_status_handle, client.Session());
    g_statuses.clear();
    ASSERT_TRUE(quiet.OpenUrl(Url("x").c_str()));
    EXPECT_TRUE(g_statuses.empty()) << "a client without a callback hears nothing";
    // The address of a local variable serves as a handle that belongs to no client. The router is
    // called directly with it and must drop the notification.
    int unknown = 0;
    HttpStatusRouter(&unknown, 0, kHttpStatusRequestSent, nullptr, 0);
    EXPECT_TRUE(g_statuses.empty()) << "no client has that session";
}

using HttpCrackUrl = HttpTest;

// The parts are kept as written: "%20" stays escaped, "/orbelle_4/../" is not collapsed and the
// extra text keeps its question mark. What the URL leaves out is filled in: without a port, https
// gives 443, http 80 and ftp 21, and without a path the path is "/".
TEST_F(HttpCrackUrl, SplitsTheUrlIntoItsFields) {
    const struct {
        const char* url;
        std::int32_t scheme;
        std::uint16_t port;
        const char* scheme_text;
        const char* host;
        const char* user;
        const char* password;
        const char* path;
        const char* extra;
    } cases[] = {
        {"http://user:pw@info.example:8080/a/b.php?x=1&y=%20", kHttpSchemeHttp, 8080, "http",
         "info.example", "user", "pw", "/a/b.php", "?x=1&y=%20"},
        {"https://info.example/", kHttpSchemeHttps, 443, "https", "info.example", "", "", "/", ""},
        {"http://info.example", kHttpSchemeHttp, 80, "http", "info.example", "", "", "/", ""},
        {"http://info.example/orbelle_4/../ss_upload.php?q", kHttpSchemeHttp, 80, "http",
         "info.example", "", "", "/orbelle_4/../ss_upload.php", "?q"},
        {"ftp://files.example/f.txt", kHttpSchemeFtp, 21, "ftp", "files.example", "", "", "/f.txt",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // A new client for each case, so no field can hold a value left by the case before.
        HttpClient client;
        ASSERT_TRUE(client.CrackUrl(c.url));
        EXPECT_EQ(client.scheme, c.scheme);
        EXPECT_EQ(client.port, c.port);
        EXPECT_STREQ(client.scheme_text, c.scheme_text);
        EXPECT_STREQ(client.host_name, c.host);
        EXPECT_STREQ(client.user_name, c.user);
        EXPECT_STREQ(client.password, c.password);
        EXPECT_STREQ(client.url_path, c.path);
        EXPECT_STREQ(client.extra_info, c.extra);
    }
}

// The limits count the leading sign of a part. The slash and 2046 letters make a path of 2047
// characters, which fits, and one letter more makes 2048, which fails. The other URLs fail with a
// query of 1024 characters including its question mark, a host of 252 + 4 = 256 and a user name of
// 128.
TEST_F(HttpCrackUrl, APartTooLongForItsFieldFailsAndChangesNothing) {
    HttpClient client;
    // Gives the fields known values first, so that a failed call which had already written some of
    // them would be noticed.
    ASSERT_TRUE(client.CrackUrl("http://kept.example/kept"));
    const std::string path_fits = "http://h.example/" + std::string(2046, 'p');
    const std::string path_long = "http://h.example/" + std::string(2047, 'p');
    const std::string query_long = "http://h.example/?" + std::string(1023, 'q');
    const std::string host_long = "http://" + std::string(252, 'h') + ".com/";
    const std::string user_long = "http://" + std::string(128, 'u') + "@h.example/";
    for (const std::string& url : {path_long, query_long, host_long, user_long}) {
        // Prints the length instead of the URL, which can run to two thousand letters.
        EXPECT_FALSE(client.CrackUrl(url.c_str())) << url.size();
        EXPECT_EQ(platform::last_error(), kUrlMalformed);
        EXPECT_STREQ(client.host_name, "kept.example");
        EXPECT_STREQ(client.url_path, "/kept");
    }
    EXPECT_TRUE(client.CrackUrl(path_fits.c_str())) << "2047 characters and the terminator fit";
    EXPECT_EQ(std::strlen(client.url_path), 2047u);
}

TEST_F(HttpCrackUrl, TextThatIsNoUrlFails) {
    HttpClient client;
    for (const char* url : {"not a url", "", "http://", "://x"}) {
        EXPECT_FALSE(client.CrackUrl(url)) << url;
        EXPECT_EQ(platform::last_error(), kUrlMalformed) << url;
    }
    // For a null pointer the test asks for the failure alone, not for a particular last error.
    EXPECT_FALSE(client.CrackUrl(nullptr));
}

using HttpGet = HttpTest;

TEST_F(HttpGet, SendsTheRequestLineAndHostAndNoAgent) {
    server_.Answer("/page.php", "the answer");
    HttpClient client;
    ASSERT_TRUE(client.OpenUrl(Url("page.php?q=1&r=%41").c_str()));
    EXPECT_EQ(ReadAnswer(client), "the answer");
    const std::string sent = Sent();
    // rfind with position 0 can match at the start alone, so this asks whether the sent bytes
    // begin with the request line followed directly by the Host line. "%41" must go out as it is,
    // not decoded to "A".
    EXPECT_EQ(sent.rfind("GET /page.php?q=1&r=%41 HTTP/1.1\r\n" + HostLine(), 0), 0u) << sent;
    EXPECT_EQ(sent.find("User-Agent"), std::string::npos) << sent;
    ASSERT_EQ(server_.RequestCount(), 1u);
    EXPECT_EQ(server_.Requests()[0].target, "/page.php?q=1&r=%41");
    client.Close();
}

// One client makes all three requests without being closed between them, so each open has to
// replace the request before it. The status can be read before the body, and an error status still
// counts as a successful open.
TEST_F(HttpGet, AnyStatusAnswersWithItsBody) {
    server_.Answer("/gone", "not here", 404);
    server_.Answer("/broken", "server trouble", 500);
    server_.Answer("/here", "here");
    HttpClient client;
    EXPECT_EQ(client.StatusCode(), 0) << "no request yet";
    ASSERT_TRUE(client.OpenUrl(Url("gone").c_str()));
    EXPECT_EQ(client.StatusCode(), 404);
    EXPECT_EQ(ReadAnswer(client), "not here");
    ASSERT_TRUE(client.OpenUrl(Url("broken").c_str()));
    EXPECT_EQ(client.StatusCode(), 500);
    EXPECT_EQ(ReadAnswer(client), "server trouble");
    ASSERT_TRUE(client.OpenUrl(Url("here").c_str()));
    EXPECT_EQ(client.StatusCode(), 200);
    EXPECT_EQ(server_.RequestCount(), 3u);
}

TEST_F(HttpGet, OnlyHttpAddressesWithTheirSchemeAreOpened) {
    HttpClient client;
    // The cases with a host carry the real port of the running server, so an address opened by
    // mistake would show up in the request count below.
    const std::string schemeless = "127.0.0.1:" + std::to_string(server_.Port()) + "/x";
    const struct {
        std::string url;
        std::uint32_t error;
    } cases[] = {
        {schemeless, kUrlMalformed},
        {"localhost:" + std::to_string(server_.Port()) + "/x", kUrlMalformed},
        {"orbelle_4/x?product=orbelle_4", kUrlMalformed},
        {"?product=orbelle_4", kUrlMalformed},
        {"ftp://127.0.0.1:" + std::to_string(server_.Port()) + "/x", kUnsupportedProtocol},
        {"file:///etc/hostname", kUnsupportedProtocol},
    };
    // The last error tells the two kinds of refusal apart: 3 for text without a usable scheme, 1
    // for a proper scheme that is not opened. In both kinds the client must be left without a
    // request.
    for (const auto& c : cases) {
        EXPECT_FALSE(client.OpenUrl(c.url.c_str())) << c.url;
        EXPECT_EQ(platform::last_error(), c.error) << c.url;
        EXPECT_FALSE(client.HasRequest());
    }
    EXPECT_FALSE(client.OpenUrl(nullptr));
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_EQ(Sent(), "");
}

TEST_F(HttpGet, AStoppedServerFailsTheOpenWithTheConnectError) {
    // Taken while the server still runs, so the URL names a port that was in use and has no
    // listener after Stop.
    const std::string url = Url("x");
    server_.Stop();
    HttpClient client;
    EXPECT_FALSE(client.OpenUrl(url.c_str()));
    EXPECT_EQ(platform::last_error(), kCouldNotConnect);
    EXPECT_FALSE(client.HasRequest());
}

TEST_F(HttpGet, TheContentLengthHeaderIsReadAsText) {
    // 1234 bytes give a length of four digits, which the small buffer at the end depends on.
    server_.Answer("/file.bin", std::string(1234, 'z'));
    HttpClient client;
    char length[128];
    EXPECT_FALSE(client.QueryContentLength(length, sizeof length)) << "no request yet";
    ASSERT_TRUE(client.OpenUrl(Url("file.bin").c_str()));
    ASSERT_TRUE(client.QueryContentLength(length, sizeof length));
    EXPECT_STREQ(length, "1234");
    char small[4];
    EXPECT_FALSE(client.QueryContentLength(small, sizeof small)) << "four digits need five bytes";
}

// A connection made for a POST and a request opened from a URL do not live side by side: OpenUrl
// ends the first and leaves the second. A caller that wants to post afterwards has to call Connect
// again.
TEST_F(HttpGet, OpeningAUrlDropsTheConnectionOfAPost) {
    server_.Answer("/x", "x");
    HttpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", static_cast<std::uint16_t>(server_.Port()), "", ""));
    EXPECT_TRUE(client.HasConnection());
    ASSERT_TRUE(client.OpenUrl(Url("x").c_str()));
    EXPECT_FALSE(client.HasConnection());
    EXPECT_TRUE(client.HasRequest());
    EXPECT_FALSE(client.OpenPost("/x")) << "a POST needs a connection again";
}

// Clients are made, used and closed on the interface thread and the update
// worker at once: the live list holds (run under ThreadSanitizer).
TEST_F(HttpClientLife, ClientsOnTwoThreadsShareTheLiveList) {
    server_.Answer("/x", "x");
    const std::size_t before = http_testing::live_clients();
    const std::string url = Url("x");
    // The URL is captured by reference. That holds because the other thread is joined before the
    // string goes out of scope, and both threads merely read it.
    const auto work = [&url] {
        for (int i = 0; i < 10; ++i) {
            HttpClient client;
            // With a callback set, notifications have a client to reach while the other thread
            // adds and removes its own clients.
            client.SetStatusCallback(
                [](void*, std::uintptr_t, std::uint32_t, void*, std::uint32_t) {});
            // A failed open is not reported here. It shows in the request count at the end, which
            // would then fall short of 2 threads x 10 rounds = 20.
            if (client.OpenUrl(url.c_str()))
                ReadAnswer(client);
            client.Close();
        }
    };
    std::thread other(work);
    work();
    // Both counts below are meaningful only once the other thread has closed its last client.
    other.join();
    EXPECT_EQ(http_testing::live_clients(), before);
    EXPECT_EQ(server_.RequestCount(), 20u);
}

}  // namespace
