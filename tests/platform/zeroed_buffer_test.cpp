/*
 * Tests a byte buffer that starts out zeroed and owns its block. Copies are told from moves by
 * comparing data pointers: a copy must have a new address, a move must keep the old one.
 */
#include <cstdint>
#include <new>
#include <utility>

#include <gtest/gtest.h>

#include "platform/fill_free_allocator.h"

namespace zeroed_buffer_test {

using Bytes = platform::zeroed_buffer<std::uint8_t>;

TEST(ZeroedBuffer, IsAllZerosWhenMadeAndEmptyWithoutASize) {
    // Four megabytes and three bytes, so the zeros are checked over a large block whose size is no
    // round number.
    const Bytes block(4096 * 1024 + 3);
    ASSERT_EQ(block.size(), 4096u * 1024 + 3);
    for (const std::uint8_t b : block)
        ASSERT_EQ(b, 0);
    const Bytes none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_TRUE(Bytes(0).empty());
}

// Copies hold their own elements, whatever size the target had; moving
// hands the block over and leaves the source empty.
TEST(ZeroedBuffer, CopiesAreDeepAndMovesHandTheBlockOver) {
    Bytes a(8);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<std::uint8_t>(i + 1);
    // An empty, a smaller, an equal and a larger target: assignment has to replace the size in
    // each case, not just the contents.
    for (const std::size_t target_size : {0u, 3u, 8u, 20u}) {
        SCOPED_TRACE(target_size);
        Bytes b(target_size);
        b = a;
        ASSERT_EQ(b.size(), 8u);
        EXPECT_NE(b.data(), a.data());
        b[0] = 99;
        EXPECT_EQ(a[0], 1);
        EXPECT_EQ(b[7], 8);
    }
    Bytes c(a);
    EXPECT_EQ(c[5], 6);
    const std::uint8_t* block = a.data();
    Bytes d(std::move(a));
    EXPECT_EQ(d.data(), block);
    EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
    c = std::move(d);
    EXPECT_EQ(c.data(), block);
    EXPECT_EQ(c.size(), 8u);
}

TEST(ZeroedBuffer, AnImpossibleSizeThrows) {
    // Half the range of size_t times 4 bytes an element overflows, so the size must be refused
    // before the multiplication can wrap to a small block.
    EXPECT_THROW(platform::zeroed_buffer<std::uint32_t>(static_cast<std::size_t>(-1) / 2),
                 std::bad_array_new_length);
}

}  // namespace zeroed_buffer_test
