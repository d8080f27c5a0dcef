/*
 * Tests a shared store of scratch buffers that callers do not free themselves. A request takes a
 * free buffer or allocates one and enters it in the pool chosen by WorkStringBufferPhase.
 * Refreshes age the pools, make a buffer free again at the third step, and trim a free list that
 * has grown too long. Requests that are too large or cannot be allocated get a buffer from a
 * per-thread ring, outside the store. The last tests cover the formatting of byte sizes.
 */
#include "base/work_buffer.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/work_buffer_testing.h"

namespace {

// The store is process-wide: every test starts from the start-up state and
// leaves nothing behind.
class WorkBuffers : public ::testing::Test {
protected:
    void SetUp() override { ResetWorkBufferStoreForTesting(); }
    void TearDown() override { ResetWorkBufferStoreForTesting(); }

    static WorkBufferStoreState State() { return GetWorkBufferStoreStateForTesting(); }
};

TEST_F(WorkBuffers, EmptyWideRequestGetsThirtyTwoCharactersStartingWithNul) {
    const WorkStringBuffer b = GetWorkStringBuffer(0);
    ASSERT_NE(b.buffer, nullptr);
    // The smallest block is 64 bytes, which is 32 characters of two bytes.
    EXPECT_EQ(b.capacity, 32u);
    EXPECT_EQ(b.buffer[0], u'\0');
}

TEST_F(WorkBuffers, SizesAreTheNextMultipleOfSixtyFourAboveTheRequest) {
    struct Case {
        std::size_t request;
        std::size_t size;
    };
    // The size is (request / 64 + 1) * 64 in whole numbers, so an exact multiple moves up one
    // step: 63 gives 64, but 64 gives 128.
    for (const Case c : {Case{0, 64}, Case{1, 64}, Case{63, 64}, Case{64, 128}, Case{100, 128},
                         Case{128, 192}, Case{1000, 1024}}) {
        const WorkByteBuffer b = GetWorkByteBuffer(c.request);
        EXPECT_EQ(b.size, c.size) << "request " << c.request;
        EXPECT_EQ(b.buffer[0], '\0');
    }
    // A wide request of 32 characters is 64 bytes and gets 128.
    EXPECT_EQ(GetWorkStringBuffer(32).capacity, 64u);
    EXPECT_EQ(GetWorkStringBufferA(256).size, 320u);
}

TEST_F(WorkBuffers, HandedOutBufferIsReusedOnlyAfterTheThirdRefresh) {
    const WorkByteBuffer first = GetWorkByteBuffer(100);
    for (int refresh = 1; refresh <= 2; ++refresh) {
        RefreshWorkStringBuffer();
        const WorkByteBuffer other = GetWorkByteBuffer(100);
        // The earlier pointer may still be in use, so a request of the same size has to get
        // different memory.
        EXPECT_NE(other.buffer, first.buffer) << "after refresh " << refresh;
    }
    RefreshWorkStringBuffer();
    // `first` is free again; the buffer of refresh 1 is still held.
    EXPECT_EQ(State().free_sizes, std::vector<std::uint32_t>{128});
    EXPECT_EQ(GetWorkByteBuffer(100).buffer, first.buffer);
}

TEST_F(WorkBuffers, RequestTakesTheSmallestFreeBufferStrictlyLarger) {
    for (std::uint32_t size : {64u, 128u, 192u, 256u})
        AddFreeWorkBufferForTesting(size);
    EXPECT_EQ(GetWorkByteBuffer(128).size, 192u);  // 128 is not larger than 128
    EXPECT_EQ(GetWorkByteBuffer(10).size, 64u);
    EXPECT_EQ(GetWorkByteBuffer(300).size, 320u);  // none large enough: a new one
    // The 64 and 192 buffers are held by the requests above and the 320 one has not been free yet,
    // which leaves these two.
    EXPECT_EQ(State().free_sizes, (std::vector<std::uint32_t>{128, 256}));
}

TEST_F(WorkBuffers, HandoutEntersTheNewestGenerationOfThePhasePool) {
    GetWorkByteBuffer(10);  // phase 1 at start
    WorkStringBufferPhase = 0;
    GetWorkByteBuffer(10);
    GetWorkByteBuffer(10);
    const WorkBufferStoreState s = State();
    // Index 1 is the frame pool and index 0 the message pool; the last of the three places is the
    // newest generation.
    EXPECT_EQ(s.generation_counts[1], (std::array<std::size_t, 3>{0, 0, 1}));
    EXPECT_EQ(s.generation_counts[0], (std::array<std::size_t, 3>{0, 0, 2}));
    // A pool's countdown stands at 3 after a handout, the number of refreshes until its newest
    // buffers are free.
    EXPECT_EQ(s.countdowns, (std::array<std::uint32_t, 2>{3, 3}));
}

TEST_F(WorkBuffers, MessagePhaseRefreshAgesOnlyTheMessagePool) {
    const WorkByteBuffer frame_buffer = GetWorkByteBuffer(10);  // frame pool
    WorkStringBufferPhase = 0;
    GetWorkByteBuffer(10);  // message pool
    // Five refreshes are two more than needed, which shows that the countdown stops at 0.
    for (int i = 0; i < 5; ++i)
        RefreshWorkStringBuffer();
    WorkBufferStoreState s = State();
    EXPECT_EQ(s.countdowns, (std::array<std::uint32_t, 2>{0, 3}));
    EXPECT_EQ(s.generation_counts[1], (std::array<std::size_t, 3>{0, 0, 1}));
    EXPECT_EQ(s.free_sizes.size(), 1u);
    EXPECT_NE(GetWorkByteBuffer(10).buffer, frame_buffer.buffer);

    // Back in the frame phase, the frame pool ages with the message pool.
    WorkStringBufferPhase = 1;
    // The message pool was used again just above, so both pools need the full three refreshes.
    for (int i = 0; i < 3; ++i)
        RefreshWorkStringBuffer();
    s = State();
    EXPECT_EQ(s.countdowns, (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_EQ(s.free_sizes.size(), 2u);
}

TEST_F(WorkBuffers, AgedGenerationKeepsItsSixtyFourLargestBuffers) {
    std::vector<void*> handed;
    // Request i * 64 yields (i + 1) * 64 bytes, so the sizes run from 64 to 4480 without a
    // duplicate.
    for (std::size_t i = 0; i < 70; ++i)
        handed.push_back(GetWorkByteBuffer(i * 64).buffer);
    for (int i = 0; i < 3; ++i)
        RefreshWorkStringBuffer();
    const WorkBufferStoreState s = State();
    ASSERT_EQ(s.free_sizes.size(), 64u);
    EXPECT_EQ(s.free_sizes.front(), 7u * 64);  // 64..384 were freed
    EXPECT_EQ(s.free_sizes.back(), 70u * 64);
}

TEST_F(WorkBuffers, TrimFreesFourSmallestThenTheLargest) {
    for (std::uint32_t i = 1; i <= 70; ++i)
        AddFreeWorkBufferForTesting(i * 64);
    // Each refresh frees one buffer while more than 64 are free: 64, 128, 192 and 256 go first,
    // then 4480. That leaves 65, from 320 to 4416.
    for (int i = 0; i < 5; ++i)
        RefreshWorkStringBuffer();
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 5; i <= 69; ++i)
        expected.push_back(i * 64);
    WorkBufferStoreState s = State();
    EXPECT_EQ(s.free_sizes, expected);
    // The counter stands at 1 and not 0 here, so the next largest buffer would go after three
    // small ones instead of four.
    EXPECT_EQ(s.trim_counter, 1u);

    // Then three smallest and the largest; nothing more once 64 are left.
    for (int i = 0; i < 3; ++i)
        RefreshWorkStringBuffer();
    s = State();
    // Only the first of the three refreshes finds more than 64 buffers. It frees the 320 one, and
    // the other two change nothing.
    EXPECT_EQ(s.free_sizes.size(), 64u);
    EXPECT_EQ(s.free_sizes.front(), 6u * 64);
    EXPECT_EQ(s.free_sizes.back(), 69u * 64);
    RefreshWorkStringBuffer();
    EXPECT_EQ(State().free_sizes.size(), 64u);
}

TEST_F(WorkBuffers, SteadyStateAllocatesNothing) {
    int allocations = 0;
    // The hook is asked before an allocation: true lets it go ahead, false makes it fail.
    SetWorkBufferAllocationHookForTesting([&](std::size_t) {
        ++allocations;
        return true;
    });
    for (int frame = 0; frame < 20; ++frame) {
        // In bytes these take 64, 256 and 2048. From the fourth frame on, each request finds a
        // buffer of its own size free.
        for (std::size_t n : {10u, 100u, 1000u})
            GetWorkStringBuffer(n);
        RefreshWorkStringBuffer();
    }
    // Three frames' worth of buffers are in flight before the first comes back.
    EXPECT_EQ(allocations, 3 * 3);
}

TEST_F(WorkBuffers, FailedAllocationsCycleThroughSixteenRingBuffers) {
    SetWorkBufferAllocationHookForTesting([](std::size_t) { return false; });
    std::vector<char*> seen;
    // Two full rounds, so that the second can be compared with the first address by address.
    for (std::size_t i = 0; i < 2 * kWorkBufferRingCount; ++i) {
        const WorkByteBuffer b = GetWorkByteBuffer(i);
        EXPECT_EQ(b.size, kWorkBufferRingBytes);
        EXPECT_EQ(b.buffer[0], '\0');
        seen.push_back(b.buffer);
    }
    EXPECT_EQ(std::set<char*>(seen.begin(), seen.begin() + 16).size(), 16u);
    for (std::size_t i = 16; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i - 16]);
    EXPECT_EQ(GetWorkStringBuffer(5).capacity, kWorkBufferRingBytes / 2);

    // Nothing entered the store, and another thread has a ring of its own.
    EXPECT_EQ(State().countdowns, (std::array<std::uint32_t, 2>{0, 0}));
    char* other = nullptr;
    std::thread([&] { other = GetWorkByteBuffer(1).buffer; }).join();
    // Only the address is compared, as the thread that was given the buffer has ended.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), other), seen.end());
}

TEST_F(WorkBuffers, OversizedRequestsTakeARingBuffer) {
    bool asked = false;
    SetWorkBufferAllocationHookForTesting([&](std::size_t) {
        asked = true;
        return true;
    });
    // That limit is 4294967294 bytes, and the next multiple of 64 is 2^32, which a 32-bit size
    // cannot hold.
    const WorkStringBuffer wide = GetWorkStringBuffer(SIZE_MAX);  // limited to 2^31-1 chars
    EXPECT_EQ(wide.capacity, kWorkBufferRingBytes / 2);
    EXPECT_EQ(wide.buffer[0], u'\0');
    // This is 2^32 - 64, the largest multiple of 64 in 32 bits, and it is refused already.
    EXPECT_EQ(AllocateWorkBuffer(4294967232u).size, kWorkBufferRingBytes);
    // The size is rejected before the hook is asked, so no allocation is attempted.
    EXPECT_FALSE(asked);
}

TEST_F(WorkBuffers, ThreadsShareTheStore) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                WorkByteBuffer b = GetWorkByteBuffer(static_cast<std::size_t>(i));
                // Touching the last byte checks that the reported size is really usable.
                b.buffer[b.size - 1] = 'x';
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // 4 threads with 200 requests each and no refresh between them; a lost update would show as a
    // smaller count.
    EXPECT_EQ(State().generation_counts[1][2], 800u);
}

// Sign and magnitude are separate, so the table can hold a negative zero and the full unsigned
// range.
struct ByteSizeCase {
    bool negative;
    std::uint64_t value;
    const char* text;
};

TEST_F(WorkBuffers, FormatByteSizeWritesBinaryUnits) {
    // Bytes and KB are written as whole numbers, larger units with two decimals. Both are cut, not
    // rounded: 1536 bytes are 1.5 KB and give 1KB, and one byte less than 1 GB gives 1023.99MB.
    const ByteSizeCase cases[] = {
        {false, 0, "0byte"},
        {false, 512, "512byte"},
        {false, 1023, "1023byte"},
        {false, 1024, "1KB"},
        {false, 1536, "1KB"},
        {false, 1048575, "1023KB"},
        {false, 1048576, "1.00MB"},
        {false, 1572864, "1.50MB"},
        {false, 1073741823, "1023.99MB"},
        {false, 1073741824, "1.00GB"},
        {false, 5ull << 40, "5.00TB"},
        {false, 3ull << 50, "3.00PB"},
        {false, 1ull << 60, "1.00EB"},
        {false, UINT64_MAX, "15.99EB"},
        {true, 2048, "-2KB"},
        {true, 0, "-0byte"},
    };
    for (const ByteSizeCase& c : cases) {
        EXPECT_EQ(std::string(FormatByteSize(c.negative, c.value)), c.text)
            << (c.negative ? "-" : "") << c.value;
    }
}

TEST_F(WorkBuffers, SignedByteSizeWritesTheMagnitudeWithASign) {
    EXPECT_STREQ(FormatByteSizeSigned(-2048), "-2KB");
    EXPECT_STREQ(FormatByteSizeSigned(1572864), "1.50MB");
    // The magnitude 2^63 does not fit in a signed 64-bit integer, so plain negation would
    // overflow; divided by 2^60 it gives 8.
    EXPECT_STREQ(FormatByteSizeSigned(INT64_MIN), "-8.00EB");
    EXPECT_STREQ(FormatByteSizeUnsigned(1023), "1023byte");
}

}  // namespace
