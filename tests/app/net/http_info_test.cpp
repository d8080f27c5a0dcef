// The requests to the information server and the update question, against a
// loopback server standing in for both.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "app/net/http_client.h"
#include "app/net/http_fixture.h"
#include "app/net/http_form.h"
#include "app/net/http_testing.h"
#include "app/net/info_request.h"
#include "app/net/online_config.h"
#include "app/net/update_query.h"
#include "app/settings.h"
#include "base/lang/language_settings.h"
#include "base/module.h"
#include "support/log_capture.h"

namespace {

using net_testing::HttpTest;

// Points the program's global online settings at the loopback server for one test and puts them
// back afterwards. The base class is built first, so the server's address is there when the
// constructor needs it.
class HttpOnline : public HttpTest {
protected:
    // The initializer list copies the settings before the body overwrites them.
    HttpOnline() : saved_online_(Online()), saved_connect_(Settings.ConnectNetwork) {
        Online().info_server = server_.Base();
        Online().update_server = Url("update.php");
        Online().edition = "test";
        Settings.ConnectNetwork = 1;
        // Filled with a visible character, so a request that forgot to terminate its answer would
        // not pass by finding a zero already there.
        answer_.fill('#');
    }
    ~HttpOnline() override {
        Online() = saved_online_;
        Settings.ConnectNetwork = saved_connect_;
    }

    // The query of this program, worked out from the product version and
    // the language's locale as the query's rules give it.
    static std::string Query(const std::string& encoding = "") {
        // The version numbers are packed in 16-bit halves: major and minor are the high and low
        // half of the first word, revision the high half of the second. So 0x00010002 and
        // 0x00030000 give major=1, minor=2 and revision=3.
        const FileVersionInfo* version = GetFileVersion();
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "&major=%u&minor=%u&revision=%u",
                      version->product_version_ms >> 16, version->product_version_ms & 0xFFFF,
                      version->product_version_ls >> 16);
        // The tag is UTF-16 and is narrowed unit by unit below, which is right for ASCII tags such
        // as "ja-JP".
        const std::u16string& tag = GetLocalizeInfo()->tag;
        std::string query = std::string("product=orbelle_4&type=test") + numbers;
        if (!tag.empty())
            query += "&locale=" + std::string(tag.begin(), tag.end());
        if (!encoding.empty())
            query += "&encoding=" + encoding;
        return query;
    }

    // An index past the end gives "(none)", which cannot equal a real target, so a missing request
    // fails the comparison rather than reading out of range.
    std::string Target(std::size_t i = 0) const {
        const auto requests = server_.Requests();
        return i < requests.size() ? requests[i].target : "(none)";
    }

    std::array<char, kInfoAnswerSize> answer_;

private:
    OnlineConfig saved_online_;
    std::int32_t saved_connect_;
};

using HttpInfoRequest = HttpOnline;

TEST_F(HttpInfoRequest, BuildInfoQueryCarriesTheVersionAndTheLocale) {
    EXPECT_EQ(BuildInfoQuery(""), Query());
    EXPECT_EQ(BuildInfoQuery(kUtf8Encoding), Query("utf-8"));
}

// The page name is placed in the product's folder, then come a question mark, the query and, after
// an ampersand, the extra text.
TEST_F(HttpInfoRequest, APageOfTheProductWithTheQueryAndTheExtraText) {
    server_.Answer("/orbelle_4/x", "news");
    ASSERT_TRUE(StartInfoRequest("x", "a=1", answer_.data(), ""));
    EXPECT_STREQ(answer_.data(), "news");
    EXPECT_EQ(Target(), "/orbelle_4/x?" + Query() + "&a=1");
}

// The question mark already in the page name decides the joint: a second one would make the query
// part of the value of y. The null extra text adds nothing, not even a trailing ampersand.
TEST_F(HttpInfoRequest, APageWithAQueryGetsTheQueryAfterAnAmpersand) {
    server_.Answer("/orbelle_4/x", "");
    ASSERT_TRUE(StartInfoRequest("x?y=2", nullptr, answer_.data(), "utf-8"));
    EXPECT_EQ(Target(), "/orbelle_4/x?y=2&" + Query("utf-8"));
    EXPECT_STREQ(answer_.data(), "") << "an empty answer is terminated";
}

// Without a page the product's folder is left out as well, so the request goes to the root of the
// server.
TEST_F(HttpInfoRequest, WithoutAPageOrExtraTheAddressTakesTheQueryAlone) {
    server_.Answer("/", "root");
    ASSERT_TRUE(StartInfoRequest(nullptr, "", answer_.data(), ""));
    EXPECT_EQ(Target(), "/?" + Query());
    EXPECT_STREQ(answer_.data(), "root");
}

TEST_F(HttpInfoRequest, APageBesideTheProductsFolder) {
    server_.Answer("/orbelle_4/../ss_regulation.php", "rules");
    ASSERT_TRUE(StartInfoRequest("../ss_regulation.php", nullptr, answer_.data(), ""));
    // The ".." must reach the server as written, not shortened to "/ss_regulation.php".
    EXPECT_EQ(Target(), "/orbelle_4/../ss_regulation.php?" + Query());
}

// The caller gets no sign of the cut: the call returns true and the buffer holds the first 4095 of
// the 5000 bytes and a terminator.
TEST_F(HttpInfoRequest, AnAnswerOfMoreThan4095BytesIsCutAndSucceeds) {
    server_.Answer("/orbelle_4/big", std::string(5000, 'b'));
    ASSERT_TRUE(StartInfoRequest("big", nullptr, answer_.data(), ""));
    EXPECT_EQ(std::string(answer_.data()), std::string(4095, 'b'));
}

TEST_F(HttpInfoRequest, AnyStatusAnswers) {
    server_.Answer("/orbelle_4/missing", "no such page", 404);
    ASSERT_TRUE(StartInfoRequest("missing", nullptr, answer_.data(), ""));
    EXPECT_STREQ(answer_.data(), "no such page");
}

TEST_F(HttpInfoRequest, NothingIsRequestedWhileConnectNetworkIsOff) {
    server_.Answer("/orbelle_4/x", "news");
    // The one setting blocks both kinds of request, the page and the upload, before a byte is
    // sent.
    Settings.ConnectNetwork = 0;
    EXPECT_FALSE(StartInfoRequest("x", nullptr, answer_.data(), ""));
    EXPECT_FALSE(StartUploadRequest(HttpFormData{}, answer_.data(), ""));
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_EQ(Sent(), "");
}

TEST_F(HttpInfoRequest, ARefusedAttemptFails) {
    server_.Answer("/orbelle_4/x", "news");
    http_testing::set_refuse_attempts(true);
    EXPECT_FALSE(StartInfoRequest("x", nullptr, answer_.data(), ""));
    EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(HttpInfoRequest, AUrlOfMoreThan2083CharactersIsNotRequested) {
    server_.Answer("/orbelle_4/x", "news");
    // Everything that comes before the extra text in the final URL, so the extra text can be sized
    // to reach the limit exactly.
    const std::string start = Url("orbelle_4/x?") + Query() + "&";
    // Brings the URL to exactly 2083 characters. The subtraction is unsigned, so the start has to
    // stay shorter than that.
    const std::string longest(2083 - start.size(), 'e');
    const std::size_t live = http_testing::live_clients();
    // One letter more makes 2084 and is refused. This goes first, so that the count of 0 and then
    // of 1 shows which of the two calls reached the server.
    EXPECT_FALSE(StartInfoRequest("x", (longest + "e").c_str(), answer_.data(), ""));
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_TRUE(StartInfoRequest("x", longest.c_str(), answer_.data(), ""));
    EXPECT_EQ(server_.RequestCount(), 1u);
    EXPECT_EQ(http_testing::live_clients(), live) << "the clients were closed";
}

TEST_F(HttpInfoRequest, AStoppedServerFails) {
    server_.Stop();
    EXPECT_FALSE(StartInfoRequest("x", nullptr, answer_.data(), ""));
}

TEST_F(HttpInfoRequest, NoConfiguredServerContactsNothing) {
    // An empty address means there is no one to ask: the call fails with or without a page and
    // nothing is sent.
    Online().info_server.clear();
    EXPECT_FALSE(StartInfoRequest("x", "a=1", answer_.data(), ""));
    EXPECT_FALSE(StartInfoRequest(nullptr, nullptr, answer_.data(), ""));
    EXPECT_EQ(Sent(), "");
}

using HttpUploadRequest = HttpOnline;

TEST_F(HttpUploadRequest, TheFormGoesToTheUploadPageWithTheQuery) {
    server_.Answer("/orbelle_4/../ss_upload.php", "uploaded");
    HttpFormData form;
    form.AddMemory("file", "IMG", 3);
    form.AddField("comment", "hi");
    ASSERT_TRUE(StartUploadRequest(form, answer_.data(), "utf-8"));
    EXPECT_STREQ(answer_.data(), "uploaded");
    // The upload page is fixed, not passed by the caller, and the query travels in the URL while
    // the form travels in the body.
    EXPECT_EQ(Target(), "/orbelle_4/../ss_upload.php?" + Query("utf-8"));
    ASSERT_EQ(server_.RequestCount(), 1u);
    EXPECT_EQ(server_.Requests()[0].method, "POST");
    EXPECT_EQ(server_.Requests()[0].parts.size(), 2u);
}

TEST_F(HttpUploadRequest, AFailedPostGivesFalse) {
    HttpFormData form;
    // The file does not exist, so the post fails before the server sees a request.
    form.AddFile("file", "no\\such\\file.png");
    EXPECT_FALSE(StartUploadRequest(form, answer_.data(), ""));
    EXPECT_EQ(server_.RequestCount(), 0u);
}

using HttpUpdateQuery = HttpOnline;

TEST_F(HttpUpdateQuery, TheFirstTokenIsReadAsADecimalNumber) {
    // The number may follow white space and a sign and ends at the first character that is no
    // digit, so "101abc" gives 101. Without a leading number the result is 0, and a number too
    // large for 32 bits stops at the nearest limit. The answer is a std::string because one case
    // begins with a NUL, which a plain C string would take for its end.
    const struct {
        std::string answer;
        std::int32_t code;
    } cases[] = {
        {"101\r\n", 101},
        {"101\nname=Update\nmajor=1\n", 101},
        {" \r\n101 rest", 101},
        {"\t+101", 101},
        {"101abc", 101},
        {"-7", -7},
        {"1010", 1010},
        {"100", 100},
        {"", 0},
        {"\r\n", 0},
        {"abc 101", 0},
        {std::string("\0"
                     "101",
                     4),
         0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateAnswerCode(c.answer), c.code) << c.answer;
}

// The whole number has to match: "1010" begins with 101 but is no update. The answer text is
// handed back in all cases, also when the result is false.
TEST_F(HttpUpdateQuery, AnUpdateExistsExactlyWhenTheServerSays101) {
    const struct {
        const char* answer;
        bool available;
    } cases[] = {{"101\r\n", true}, {"100", false}, {"", false}, {"1010", false}};
    for (const auto& c : cases) {
        // Sets a new answer for the same page in each round.
        server_.Answer("/update.php", c.answer);
        HttpClient client;
        std::string kept;
        EXPECT_EQ(QueryUpdateAvailable(client, &kept), c.available) << c.answer;
        EXPECT_EQ(kept, c.answer);
        client.Close();
    }
    // Looks at the first of the requests made above.
    EXPECT_EQ(Target(), "/update.php?" + Query());
}

// The log line holds the last error, 7 for a failed connection, and the address as configured,
// without the query. A null pointer for the answer text is allowed.
TEST_F(HttpUpdateQuery, AFailedRequestLogsTheServersAddress) {
    const std::string address = Online().update_server;
    server_.Stop();
    testing_support::log_capture log;
    HttpClient client;
    EXPECT_FALSE(QueryUpdateAvailable(client, nullptr));
    EXPECT_EQ(log.text(), "Connect failed(7) : " + address + "\r\n");
}

// Unlike a failed connection, a client that never got a session returns false without a log line.
TEST_F(HttpUpdateQuery, WithoutASessionNothingIsAskedOrLogged) {
    http_testing::set_refuse_attempts(true);
    testing_support::log_capture log;
    HttpClient client;
    EXPECT_FALSE(QueryUpdateAvailable(client, nullptr));
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(HttpUpdateQuery, TheAnswerIsReadUpTo2084Bytes) {
    // 3004 bytes in all, of which 2084 are kept: the first line of 4 and 2080 letters. The code
    // stands at the front, so the cut does not change the result.
    server_.Answer("/update.php", "101\n" + std::string(3000, 'x'));
    HttpClient client;
    std::string kept;
    EXPECT_TRUE(QueryUpdateAvailable(client, &kept));
    EXPECT_EQ(kept.size(), 2084u);
}

}  // namespace
