// The online script functions: IsLogin, _RequestGameServer and CheckUpdate
// against a loopback server, the encoders _EncodeBase64 and _UrlEncode on the
// encoder table the HTTP client's tests share, and _ShowWebSite.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "app/net/encoder_cases.h"
#include "app/net/http_testing.h"
#include "app/net/info_request.h"
#include "app/net/loopback_server.h"
#include "app/net/online_config.h"
#include "app/settings.h"
#include "platform/codepage.h"
#include "platform/shell_open.h"
#include "support/log_capture.h"

namespace api_online_test {

namespace {

// A Lua string literal of any bytes.
std::string LuaBytes(const std::string& bytes) {
    std::string literal = "\"";
    // Each byte goes through unsigned char, so 0xE9 becomes \233 and not a negative number. No
    // escape is padded to three digits, which works because the next character is a backslash or
    // the closing quote: "a1" becomes "\97\49".
    for (unsigned char b : bytes)
        literal += "\\" + std::to_string(b);
    return literal + "\"";
}

// Points the process-wide online settings at a loopback server, and puts the old values back in
// the destructor. The initializer list takes its copies before the constructor body changes
// anything.
class ApiOnline : public api_testing::ApiTest {
protected:
    ApiOnline()
        : saved_online_(Online()),
          saved_connect_(Settings.ConnectNetwork),
          saved_code_page_(platform::ansi_code_page()) {
        // Base() ends in a slash, so a page name is appended to it directly.
        Online().info_server = server_.Base();
        Online().update_server = server_.Base() + "update.php";
        Online().edition = "test";
        Settings.ConnectNetwork = 1;
        http_testing::set_request_observer([this](std::string_view bytes) {
            std::lock_guard<std::mutex> hold(lock_);
            sent_ += bytes;
        });
        // Records the target and opens nothing. The answer 42 counts as a success, which is why
        // the calls that get this far return true.
        platform::testing::set_shell_open([this](const std::u16string& target) {
            opened_.push_back(target);
            return 42;
        });
    }
    ~ApiOnline() override {
        // Both hooks capture this, so they are removed before the members they write to are
        // destroyed.
        platform::testing::set_shell_open({});
        http_testing::set_request_observer({});
        http_testing::set_refuse_attempts(false);
        platform::set_ansi_code_page(saved_code_page_);
        Settings.ConnectNetwork = saved_connect_;
        Online() = saved_online_;
    }

    std::string Sent() {
        std::lock_guard<std::mutex> hold(lock_);
        return sent_;
    }

    net_testing::LoopbackServer server_;
    std::vector<std::u16string> opened_;

private:
    OnlineConfig saved_online_;
    std::int32_t saved_connect_;
    unsigned saved_code_page_;
    std::mutex lock_;
    std::string sent_;
};

TEST_F(ApiOnline, IsLoginFollowsConnectNetwork) {
    EXPECT_EQ(Eval("return IsLogin()"), "true");
    Settings.ConnectNetwork = 0;
    EXPECT_EQ(Eval("return IsLogin()"), "false");
    EXPECT_EQ(ErrorOf("IsLogin(1)"), ArgumentError("IsLogin", 1, "number", "[no object]"));
}

TEST_F(ApiOnline, RequestGameServerAsksTheProductsPageWithTheQuery) {
    server_.Answer("/orbelle_4/x", "the news");
    EXPECT_EQ(Eval("return _RequestGameServer('x', 'a=1')"), "the news");
    ASSERT_EQ(server_.RequestCount(), 1u);
    // The build information comes first, and the script's own query follows after an "&".
    EXPECT_EQ(server_.Requests()[0].target, "/orbelle_4/x?" + BuildInfoQuery("") + "&a=1");
    EXPECT_EQ(BuildInfoQuery("").rfind("product=orbelle_4&type=test&major=", 0), 0u);
}

TEST_F(ApiOnline, RequestGameServerTakesNilForPageAndQuery) {
    server_.Answer("/", "root");
    // A nil page asks for the root, without the product's folder, and a nil query adds no trailing
    // "&".
    EXPECT_EQ(Eval("return _RequestGameServer(nil, nil)"), "root");
    EXPECT_EQ(server_.Requests()[0].target, "/?" + BuildInfoQuery(""));
}

TEST_F(ApiOnline, RequestGameServerCutsTheAnswerAtItsFirstZeroByte) {
    // The length 12 is given (6 + 1 + 5), since a plain literal would already end at its zero byte
    // and the cut would go untested.
    server_.Answer("/orbelle_4/z", std::string("before\0after", 12));
    EXPECT_EQ(Eval("return #_RequestGameServer('z', nil)"), "6");
}

TEST_F(ApiOnline, RequestGameServerGivesAnEmptyTextWhenNothingIsAsked) {
    server_.Answer("/orbelle_4/x", "the news");
    Settings.ConnectNetwork = 0;
    EXPECT_EQ(Eval("return _RequestGameServer('x', 'a=1')"), "");
    // Switched on again so that the refusal alone explains the next empty answer.
    Settings.ConnectNetwork = 1;
    http_testing::set_refuse_attempts(true);
    EXPECT_EQ(Eval("return _RequestGameServer('x', 'a=1')"), "");
    EXPECT_EQ(Eval("return CheckUpdate()"), "false") << "a refused attempt fails everything";
    // Checked before the server stops: neither the setting nor the refusal let a connection or a
    // byte through.
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_EQ(Sent(), "");
    http_testing::set_refuse_attempts(false);
    server_.Stop();
    EXPECT_EQ(Eval("return _RequestGameServer('x', 'a=1')"), "") << "no server";
}

TEST_F(ApiOnline, CheckUpdateAsksTheUpdateServer) {
    const struct {
        const char* answer;
        const char* result;
    } cases[] = {{"101\r\n", "true"}, {"100", "false"}, {"", "false"}};
    for (const auto& c : cases) {
        server_.Answer("/update.php", c.answer);
        EXPECT_EQ(Eval("return CheckUpdate()"), c.result) << c.answer;
    }
    Settings.ConnectNetwork = 0;
    // The last row of the table left an empty answer, so the one that means true is set again.
    server_.Answer("/update.php", "101\r\n");
    EXPECT_EQ(Eval("return CheckUpdate()"), "true") << "the setting is not looked at";
    EXPECT_EQ(server_.Requests().back().target, "/update.php?" + BuildInfoQuery(""));
}

TEST_F(ApiOnline, CheckUpdateWithoutAServerLogsOneLine) {
    const std::string address = Online().update_server;
    server_.Stop();
    // Starts after the server has stopped, so the comparison below covers just what CheckUpdate
    // logs.
    testing_support::log_capture log;
    EXPECT_EQ(Eval("return CheckUpdate()"), "false");
    EXPECT_EQ(log.text(), "Connect failed(7) : " + address + "\r\n");
}

TEST_F(ApiOnline, EncodeBase64EncodesTheTable) {
    for (const net_testing::Base64Case& c : net_testing::Base64Cases()) {
        const std::string call = "return _EncodeBase64(" + LuaBytes(c.input) + ", " +
                                 (c.escape ? "true" : "false") + ")";
        EXPECT_EQ(Eval(call), c.expected) << call;
    }
}

TEST_F(ApiOnline, EncodeBase64StopsAtTheFirstZeroByteAndTakesNil) {
    // Lua reads \0 as a zero byte here because the c after it is no digit. Only "ab" is encoded,
    // to "YWI=".
    EXPECT_EQ(Eval("return _EncodeBase64('ab\\0cd', false)"), "YWI=");
    EXPECT_EQ(Eval("return _EncodeBase64(nil, true)"), "");
    EXPECT_EQ(Eval("return _EncodeBase64('abc', nil)"), "YWJj");
}

TEST_F(ApiOnline, EncodeBase64ReturnsALongResultWhole) {
    // 6000 bytes: 8000 characters, a first line of 76, then lines of 74.
    const std::string plain = net_testing::Repeat("YWJj", 2000);
    std::string expected = plain.substr(0, 76) + "\r\n";
    std::size_t at = 76;
    // The loop adds 107 lines of 74 characters, which leaves 8000 - 76 - 7918 = 6 characters with
    // no line break after them. The size is therefore 8000 + 108 * 2 = 8216.
    for (; at + 74 <= plain.size(); at += 74)
        expected += plain.substr(at, 74) + "\r\n";
    expected += plain.substr(at);
    EXPECT_EQ(Eval("return _EncodeBase64(string.rep('abc', 2000), false)"), expected);
    EXPECT_EQ(expected.size(), 8216u);
}

TEST_F(ApiOnline, UrlEncodeEncodesTheTable) {
    for (const net_testing::UrlEncodeCase& c : net_testing::UrlEncodeCases()) {
        // The expected text depends on the code page, so it is set before each call. The fixture's
        // destructor restores it.
        platform::set_ansi_code_page(c.code_page);
        const std::string call = "return _UrlEncode(" + LuaBytes(c.input) + ")";
        EXPECT_EQ(Eval(call), c.expected) << c.code_page << " " << call;
    }
}

TEST_F(ApiOnline, UrlEncodeKeepsItsCutOf4094Bytes) {
    // The limit counts encoded bytes, not input bytes. With spaces, 1364 whole escapes take 4092
    // bytes and the two left hold "%2", so the cut can split an escape.
    EXPECT_EQ(Eval("return _UrlEncode(string.rep('a', 5000))"), std::string(4094, 'a'));
    EXPECT_EQ(Eval("return _UrlEncode(string.rep(' ', 5000))"),
              net_testing::Repeat("%20", 1364) + "%2");
    EXPECT_EQ(Eval("return _UrlEncode(nil)"), "");
}

TEST_F(ApiOnline, ShowWebSiteOpensOnlyWhatHasAnAddress) {
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"_ShowWebSite(11, nil)", "false"},
        {"_ShowWebSite(14, nil)", "false"},
        {"_ShowWebSite(0, nil)", "false"},
        {"_ShowWebSite(-1, 'https://example.invalid/')", "false"},
        {"_ShowWebSite(0, '')", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.result) << c.call;
    // The false answers come from calls that never reached the opener, not from an opener that
    // failed.
    EXPECT_TRUE(opened_.empty());
    // Kind 0 takes the address from the script. The bytes 195 169 are UTF-8 for U+00E9, and the
    // opener gets them as one UTF-16 unit.
    EXPECT_EQ(Eval("return _ShowWebSite(0, 'https://example.invalid/\\195\\169')"), "true");
    // 1.9 becomes kind 1, which opens an address even though the script passes nil.
    EXPECT_EQ(Eval("return _ShowWebSite(1.9, nil)"), "true") << "the kind is truncated";
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[0], u"https://example.invalid/\u00e9");
    EXPECT_EQ(ErrorOf("_ShowWebSite('x', nil)"),
              ArgumentError("_ShowWebSite", 1, "string", "number"));
}

}  // namespace

}  // namespace api_online_test
