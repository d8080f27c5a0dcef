// Reading an answer: the polling read with its sleeps and idle passes, the
// single read, the count of bytes waiting, and failed transfers.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/net/http_client.h"
#include "app/net/http_fixture.h"
#include "app/net/http_testing.h"
#include "platform/win32_types.h"

namespace {

using net_testing::HttpTest;

constexpr std::uint32_t kPartialFile = 18;

// A test registers a route, opens it and then reads. The last argument of ReadAll chooses between
// polling until the answer ends or goes quiet (false) and one single read (true).
class HttpReadAll : public HttpTest {
protected:
    // Opens `path` on the client.
    void Open(const std::string& path) { ASSERT_TRUE(client_.OpenUrl(Url(path).c_str())); }
    // A polling read of at most `capacity` bytes; "(failed)" on failure.
    std::string Poll(std::uint32_t capacity) {
        std::string text(capacity, '\0');
        std::uint32_t received = 0;
        if (!client_.ReadAll(text.data(), capacity, &received, false))
            return "(failed)";
        text.resize(received);
        return text;
    }

    HttpClient client_;
};

TEST_F(HttpReadAll, AnAnswerLongerThanTheCapacityIsCutThereAndSucceeds) {
    // The letters repeat every 26 bytes, so a lost or doubled byte would shift the pattern and
    // show in the comparison.
    std::string body;
    for (int i = 0; i < 5000; ++i)
        body += static_cast<char>('a' + i % 26);
    server_.Answer("/long", body);
    Open("long");
    EXPECT_EQ(Poll(4095), body.substr(0, 4095));
}

// The four gaps of 20 ms are each shorter than the run of idle passes that ends a polling read, so
// the read survives them all.
TEST_F(HttpReadAll, ChunksArrivingCloseTogetherAreReadWhole) {
    const std::vector<std::string> chunks = {"one ", "two ", "three ", "four ", "five"};
    server_.Chunks("/slow", chunks, std::chrono::milliseconds(20));
    Open("slow");
    EXPECT_EQ(Poll(4095), "one two three four five");
}

TEST_F(HttpReadAll, AGapOfASecondEndsTheReadAfterTheFirstChunk) {
    server_.Chunks("/stalled", {"first", "second"}, std::chrono::milliseconds(1000));
    Open("stalled");
    EXPECT_EQ(Poll(4095), "first") << "ten idle passes end the read, with success";
    client_.Close();
}

TEST_F(HttpReadAll, ThePassAfterTheLastBytesIsFollowedByNineIdlePasses) {
    std::vector<std::uint32_t> sleeps;
    // The hook records each sleep and also really sleeps, because the answer comes from another
    // thread and needs real time to arrive.
    http_testing::set_sleep([&sleeps](std::uint32_t ms) {
        sleeps.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
    server_.Answer("/short", "hello");
    Open("short");
    EXPECT_EQ(Poll(100), "hello");
    ASSERT_GE(sleeps.size(), 10u);
    // Only the last ten sleeps are compared, since the number of passes before the bytes arrive
    // depends on timing. The expected tail is one sleep of 50 ms and nine of 10 ms, 140 ms in all.
    const std::vector<std::uint32_t> tail(sleeps.end() - 10, sleeps.end());
    EXPECT_EQ(tail, (std::vector<std::uint32_t>{50, 10, 10, 10, 10, 10, 10, 10, 10, 10}));
}

TEST_F(HttpReadAll, AFullBufferReadsNothingMore) {
    server_.Answer("/ten", "0123456789");
    Open("ten");
    // Whatever arrives, no pass reads past the capacity.
    std::string text(4, '\0');
    std::uint32_t received = 0;
    ASSERT_TRUE(client_.ReadAll(text.data(), 4, &received, false));
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(text, "0123");
}

TEST_F(HttpReadAll, WithoutABufferTheBytesWaitingAreCounted) {
    server_.Answer("/five", "12345");
    Open("five");
    std::uint32_t waiting = 0;
    ASSERT_TRUE(client_.ReadAll(nullptr, 0, &waiting, false));
    EXPECT_EQ(waiting, 5u);
    char buffer[8];
    // The same 5 as before also shows that counting consumes nothing.
    ASSERT_TRUE(client_.ReadAll(buffer, 0, &waiting, false)) << "capacity 0 only counts";
    EXPECT_EQ(waiting, 5u);
}

// Five bytes are taken as 3 and then 2: the second call has room for 8 but returns what is left. A
// success with 0 bytes is how a caller recognises the end.
TEST_F(HttpReadAll, ASingleReadTakesUpToItsCapacityThenTheRest) {
    server_.Answer("/hello", "hello");
    Open("hello");
    char buffer[8] = {};
    std::uint32_t received = 0;
    ASSERT_TRUE(client_.ReadAll(buffer, 3, &received, true));
    EXPECT_EQ(std::string(buffer, received), "hel");
    ASSERT_TRUE(client_.ReadAll(buffer, 8, &received, true));
    EXPECT_EQ(std::string(buffer, received), "lo");
    ASSERT_TRUE(client_.ReadAll(buffer, 8, &received, true));
    EXPECT_EQ(received, 0u) << "the end of the answer reads nothing, with success";
}

// The server announces 100 bytes, sends 50 and closes. The polling read must report this as a
// failure instead of handing over the 50 bytes as a whole answer.
TEST_F(HttpReadAll, ATruncatedAnswerFailsTheRead) {
    server_.Truncated("/cut", std::string(50, 'c'), 100);
    Open("cut");
    EXPECT_EQ(Poll(4095), "(failed)");
    EXPECT_EQ(platform::last_error(), kPartialFile);
}

// The same broken answer, but the 20 bytes asked for are filled from the 50 that arrive, so the
// read is done before the break matters.
TEST_F(HttpReadAll, ATruncatedAnswerBeyondAFullBufferStillSucceeds) {
    server_.Truncated("/cut", std::string(50, 'c'), 100);
    Open("cut");
    EXPECT_EQ(Poll(20), std::string(20, 'c'));
}

TEST_F(HttpReadAll, WithoutARequestEveryReadFails) {
    char buffer[8];
    std::uint32_t received = 7;
    // One call for each way of reading: polling, single and counting.
    EXPECT_FALSE(client_.ReadAll(buffer, sizeof buffer, &received, false));
    EXPECT_FALSE(client_.ReadAll(buffer, sizeof buffer, &received, true));
    EXPECT_FALSE(client_.ReadAll(nullptr, 0, &received, false));
}

TEST_F(HttpReadAll, TheReceivedCountMayBeLeftOut) {
    server_.Answer("/x", "x");
    Open("x");
    // The buffer is left uninitialised and no count comes back, so only the one byte that the
    // answer holds may be examined.
    char buffer[8];
    EXPECT_TRUE(client_.ReadAll(buffer, sizeof buffer, nullptr, false));
    EXPECT_EQ(buffer[0], 'x');
}

}  // namespace
