/*
 * Checks the ownership rules of local_buffer, which holds a block of LocalAlloc memory together
 * with its size. Blocks enter by allocate or adopt, and leave by a move, by release or by being
 * freed with the buffer. A block freed twice or not at all shows up only in a sanitizer build.
 */
#include "platform/local_buffer.h"

#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "platform/local_memory.h"

// An impossible request must come back as a null block here, not end the run.
extern "C" const char* __asan_default_options() {
    // AddressSanitizer reads these options at start-up; other builds do not call the function.
    return "allocator_may_return_null=1";
}

namespace {

TEST(LocalBuffer, AllocatesAZeroFilledBlock) {
    platform::local_buffer b = platform::local_buffer::allocate(100);
    ASSERT_TRUE(b);
    EXPECT_EQ(b.size(), 100u);
    for (std::size_t i = 0; i < b.size(); ++i)
        EXPECT_EQ(b.data()[i], std::byte{0});
}

TEST(LocalBuffer, ZeroBytesIsABlockNotAFailure) {
    // The truth test asks whether there is a block, not whether it has any bytes, so callers can
    // tell an empty request from a failed one.
    const platform::local_buffer b = platform::local_buffer::allocate(0);
    EXPECT_TRUE(b);
    EXPECT_EQ(b.size(), 0u);
}

TEST(LocalBuffer, FailedAllocationIsEmptyWithoutThrowing) {
    platform::local_buffer b;
    EXPECT_NO_THROW(b = platform::local_buffer::allocate(SIZE_MAX));
    EXPECT_FALSE(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.size(), 0u);
}

TEST(LocalBuffer, MovingHandsTheBlockOver) {
    platform::local_buffer a = platform::local_buffer::allocate(8);
    // The address is kept to show that a move passes on the block itself and makes no copy.
    std::byte* block = a.data();
    platform::local_buffer b(std::move(a));
    EXPECT_EQ(b.data(), block);
    EXPECT_EQ(b.size(), 8u);
    EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move)

    platform::local_buffer c = platform::local_buffer::allocate(4);
    c = std::move(b);  // frees c's own block (the sanitizer build checks for leaks)
    EXPECT_EQ(c.data(), block);
    EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move)
}

TEST(LocalBuffer, ReleasedBlockIsFreedWithLocalFree) {
    platform::local_buffer b = platform::local_buffer::allocate(16);
    std::byte* block = b.release();
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.size(), 0u);
    // Writes to the last byte, since a released block must stay usable until its new owner frees
    // it.
    block[15] = std::byte{1};
    EXPECT_EQ(LocalFree(block), nullptr);
}

TEST(LocalBuffer, AdoptedBlockIsOwnedAndFreed) {
    void* block = LocalAlloc(LPTR, 12);
    ASSERT_NE(block, nullptr);
    platform::local_buffer b = platform::local_buffer::adopt(block, 12);
    EXPECT_EQ(b.data(), block);
    EXPECT_EQ(b.size(), 12u);
    // Going out of scope frees the block (the sanitizer build checks for leaks).
    EXPECT_TRUE(platform::local_buffer::adopt(nullptr, 12).empty());
    // The size given with a null block is dropped, so data and size cannot disagree.
    EXPECT_EQ(platform::local_buffer::adopt(nullptr, 12).size(), 0u);
}

}  // namespace
