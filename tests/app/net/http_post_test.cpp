// The POST of a form: URL-encoded and multipart bodies with their headers,
// files through the file layer, and the limits that send nothing.

#include <gtest/gtest.h>

#include <string>

#include "app/net/http_client.h"
#include "app/net/http_fixture.h"
#include "app/net/http_form.h"
#include "app/net/http_testing.h"
#include "support/file_tree.h"

namespace {

using net_testing::HttpTest;

// The four headers of every POST, in order.
const std::string kPostHeaders =
    "Accept:*/*\r\n"
    "Accept-Language: ja-JP\r\n"
    "Connection: Keep-Alive\r\n"
    "Cache-Control: no-cache\r\n";

// The route is registered before each test runs. The server looks routes up by path alone, so a
// URL with a query, such as upload.php?k=v, gets the same "thanks".
class HttpPost : public HttpTest {
protected:
    HttpPost() { server_.Answer("/upload.php", "thanks"); }

    // Uses the polling read (last argument false) and cuts the text to the count received. A
    // failed read gives "(failed)", so it cannot be mistaken for an empty answer.
    std::string Answer() {
        std::string text(4096, '\0');
        std::uint32_t received = 0;
        if (!client_.ReadAll(text.data(), 4095, &received, false))
            return "(failed)";
        text.resize(received);
        return text;
    }

    // Gtest builds a fixture for each test, so each starts with a new client, and the counter that
    // names memory parts starts again at 1.
    HttpClient client_;
};

TEST_F(HttpPost, AUrlEncodedFormSendsItsHeadersInOrderAndTheBody) {
    HttpFormData form;
    form.AddField("name", "a b");
    form.AddField("x&y", "1=2");
    ASSERT_TRUE(client_.Post(Url("upload.php?k=v").c_str(), form));
    EXPECT_EQ(Answer(), "thanks");
    // A space becomes %20, not a plus sign. An & or = inside a name or value is escaped too, which
    // leaves the bare ones as separators. The length expected below is 10 bytes for the first
    // pair, 1 for the & and 11 for the second, 22 in all.
    const std::string body = "name=a%20b&x%26y=1%3D2";
    EXPECT_EQ(Sent(), "POST /upload.php?k=v HTTP/1.1\r\n" + HostLine() + kPostHeaders +
                          "Content-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: 22\r\n\r\n" +
                          body);
    ASSERT_EQ(server_.RequestCount(), 1u);
    EXPECT_EQ(server_.Requests()[0].method, "POST");
    EXPECT_EQ(server_.Requests()[0].body, body);
}

// A form without fields still goes out as a complete URL-encoded POST that announces a length of
// 0.
TEST_F(HttpPost, AnEmptyFormSendsAnEmptyBody) {
    ASSERT_TRUE(client_.Post(Url("upload.php").c_str(), HttpFormData{}));
    EXPECT_EQ(Sent(), "POST /upload.php HTTP/1.1\r\n" + HostLine() + kPostHeaders +
                          "Content-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: 0\r\n\r\n");
    ASSERT_EQ(server_.RequestCount(), 1u);
    EXPECT_EQ(server_.Requests()[0].body, "");
}

TEST_F(HttpPost, FieldsThatDoNotFit2084BytesSendNothing) {
    // "n=" and 2081 characters, and the terminator: 2084 bytes.
    HttpFormData fits;
    fits.AddField("n", std::string(2081, 'v'));
    EXPECT_TRUE(client_.Post(Url("upload.php").c_str(), fits));
    EXPECT_EQ(server_.RequestCount(), 1u);

    // The wire text is saved before the refused posts, so that comparing it afterwards shows they
    // added nothing, not even a request line.
    HttpClient other;
    const std::string before = Sent();
    HttpFormData one_more;
    one_more.AddField("n", std::string(2082, 'v'));
    EXPECT_FALSE(other.Post(Url("upload.php").c_str(), one_more));
    // The limit counts encoded bytes: "a=1&b=" is 6 and 700 spaces become 2100, so 2106 and the
    // terminator exceed 2084. Unencoded, the same fields would take only 707.
    HttpFormData encoded;  // each space takes three bytes
    encoded.AddField("a", "1");
    encoded.AddField("b", std::string(700, ' '));
    EXPECT_FALSE(other.Post(Url("upload.php").c_str(), encoded));
    EXPECT_EQ(Sent(), before);
    EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(HttpPost, AUrlOfMoreThan2083CharactersSendsNothing) {
    // The path and the query must fit their fields of 2048 and 1024 bytes.
    const std::string base = Url(std::string(1400, 'p') + ".php?pad=");
    const std::string longest = base + std::string(2083 - base.size(), 'p');
    const std::string too_long = longest + "p";
    HttpFormData form;
    EXPECT_FALSE(client_.Post(too_long.c_str(), form));
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(server_.RequestCount(), 0u);
    // This long path has no route, so the server answers 404, yet Post succeeds: its result tells
    // that the exchange took place, not which status came back.
    EXPECT_TRUE(client_.Post(longest.c_str(), form));
    EXPECT_EQ(server_.RequestCount(), 1u);
    EXPECT_FALSE(client_.Post(nullptr, form));
}

// After Connect, Post takes its text as the path and query on that host, not as a whole URL.
TEST_F(HttpPost, OnAConnectionTheTextIsTheObject) {
    ASSERT_TRUE(client_.Connect("127.0.0.1", static_cast<std::uint16_t>(server_.Port()), "", ""));
    HttpFormData form;
    form.AddField("k", "v");
    ASSERT_TRUE(client_.Post("/upload.php?direct=1", form));
    // A search with rfind from position 0 can match only at the very start, so this checks the
    // request line and leaves the headers open.
    EXPECT_EQ(Sent().rfind("POST /upload.php?direct=1 HTTP/1.1\r\n", 0), 0u) << Sent();
    EXPECT_EQ(Answer(), "thanks");
}

TEST_F(HttpPost, AStoppedServerFailsThePost) {
    // The URL is taken while the server runs. Stop then ends the listening, so the post fails at
    // the connection.
    const std::string url = Url("upload.php");
    server_.Stop();
    HttpFormData form;
    form.AddField("k", "v");
    EXPECT_FALSE(client_.Post(url.c_str(), form));
    // A failed post must not leave a request behind that later reads would take for a live one.
    EXPECT_FALSE(client_.HasRequest());
}

// Adds one file on disk and one inside an archive, which forms name in the same way, and replaces
// the random source so that the boundary can be predicted.
class HttpMultipart : public HttpPost {
protected:
    HttpMultipart() : files_("en-US") {
        files_.Write("data/loose.bin", "LOOSE");
        files_.MountArchive("data.pak", {{u"pack\\packed.bin", "PACKED"}});
        // The lambda keeps its own copy of the counter and, being mutable, carries it from call to
        // call: the draws are 1, 2, 3 and so on.
        int draw = 0;
        http_testing::set_random([draw]() mutable { return ++draw; });
    }

    file_testing::FileTree files_;
};

TEST_F(HttpMultipart, ABodyOfFilesAndFieldsWithItsBoundaryAndLength) {
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after "PNG". The test thus shows that memory parts are sent by size.
    const std::string picture("PNG\0DATA", 8);
    HttpFormData form;
    form.AddMemory("shot", picture.data(), static_cast<std::uint32_t>(picture.size()));
    form.AddFile("loose", "data\\loose.bin");
    form.AddFile("packed", "pack\\packed.bin");
    form.AddField("title", "hello");
    form.AddField("comment", "a b");
    ASSERT_TRUE(client_.Post(Url("upload.php?q=1").c_str(), form));
    EXPECT_EQ(Answer(), "thanks");

    // Draws 1, 2 and 3: the third shows first.
    const std::string b = "---------------------------000300020001";
    const std::string part = "\r\nContent-Type: application/octet-stream\r\n\r\n";
    // Each delimiter is two dashes and the boundary, and the last one has two more dashes after
    // it. Plain fields carry neither a file name nor a content type, and their values go
    // unescaped: "a b" keeps its space.
    const std::string body =
        "--" + b + "\r\nContent-Disposition: form-data; name=\"shot\"; filename=\"1\"" + part +
        picture + "\r\n" + "--" + b +
        "\r\nContent-Disposition: form-data; name=\"loose\"; filename=\"data\\loose.bin\"" + part +
        "LOOSE\r\n" + "--" + b +
        "\r\nContent-Disposition: form-data; name=\"packed\"; filename=\"pack\\packed.bin\"" +
        part + "PACKED\r\n" + "--" + b +
        "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nhello\r\n" + "--" + b +
        "\r\nContent-Disposition: form-data; name=\"comment\"\r\n\r\na b\r\n" + "--" + b + "--\r\n";
    EXPECT_EQ(Sent(), "POST /upload.php?q=1 HTTP/1.1\r\n" + HostLine() + kPostHeaders +
                          "Content-Type: multipart/form-data; boundary=" + b + "\r\n" +
                          "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    ASSERT_EQ(server_.RequestCount(), 1u);
    // Requests() returns a copy of the list, so the element is copied out; a reference into that
    // temporary would dangle after this line.
    const net_testing::ServedRequest served = server_.Requests()[0];
    ASSERT_EQ(served.parts.size(), 5u) << "the server reads every part";
    EXPECT_EQ(served.Header("Content-Length"), std::to_string(body.size()));
}

TEST_F(HttpMultipart, MemoryPartsAreNamedByACounterOfTheClient) {
    HttpFormData form;
    form.AddMemory("a", "A", 1);
    form.AddMemory("b", "B", 1);
    ASSERT_TRUE(client_.Post(Url("upload.php").c_str(), form));
    const std::string sent = Sent();
    EXPECT_NE(sent.find("name=\"a\"; filename=\"1\""), std::string::npos) << sent;
    EXPECT_NE(sent.find("name=\"b\"; filename=\"2\""), std::string::npos) << sent;
}

TEST_F(HttpMultipart, LongFieldsAreSentWhole) {
    HttpFormData form;
    // This part makes the form multipart. With fields alone, a value of 3000 characters would
    // exceed the URL-encoded limit of 2084 bytes.
    form.AddMemory("f", "F", 1);
    const std::string value(3000, 'v');
    form.AddField("long", value);
    ASSERT_TRUE(client_.Post(Url("upload.php").c_str(), form));
    ASSERT_EQ(server_.RequestCount(), 1u);
    const net_testing::ServedRequest served = server_.Requests()[0];
    bool found = false;
    // The server collects the parts from a container keyed by name, so the field is searched for
    // instead of being expected at a position.
    for (const auto& p : served.parts)
        found = found || (p.name == "long" && p.content == value);
    EXPECT_TRUE(found);
}

// The valid part comes first on purpose: nothing of it may reach the server, so the files must be
// opened before the request starts.
TEST_F(HttpMultipart, AMissingFileFailsBeforeAnythingIsSent) {
    HttpFormData form;
    form.AddMemory("shot", "X", 1);
    form.AddFile("missing", "data\\missing.bin");
    EXPECT_FALSE(client_.Post(Url("upload.php").c_str(), form));
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(HttpMultipart, AnEmptyFileIsAPartOfNoBytes) {
    files_.Write("data/empty.bin", "");
    HttpFormData form;
    form.AddFile("empty", "data\\empty.bin");
    ASSERT_TRUE(client_.Post(Url("upload.php").c_str(), form));
    // The blank line that ends the part's headers is followed directly by the line break and
    // dashes of the next delimiter, with no content between them.
    EXPECT_NE(Sent().find("filename=\"data\\empty.bin\"\r\nContent-Type: "
                          "application/octet-stream\r\n\r\n\r\n--"),
              std::string::npos);
}

}  // namespace
