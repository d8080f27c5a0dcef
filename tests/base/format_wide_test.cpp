/*
 * Checks printf-style formatting into a caller's buffer of 16-bit characters. The result is the
 * number of characters written without the closing null, or -1 when the text was cut; the buffer
 * then still holds the part that fits, with its null.
 */
#include "base/format.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(FormatWide, FormatsIntoTheCallersBuffer) {
    char16_t buffer[1024];
    // %S takes a narrow string here. The count is 5 + 2 + 2 + 2 + 6 + 1 = 18.
    EXPECT_EQ(FormatWide(buffer, u"%s: %d (%S)", u"count", 12, "narrow"), 18);
    EXPECT_EQ(std::u16string(buffer), u"count: 12 (narrow)");
    EXPECT_EQ(FormatWide(buffer, u"no arguments"), 12);
    EXPECT_EQ(std::u16string(buffer), u"no arguments");
}

TEST(FormatWide, PointerBufferIsTakenAs1024Units) {
    auto heap = std::make_unique<char16_t[]>(1024);
    char16_t* buffer = heap.get();
    const std::u16string long_text(1500, u'x');
    EXPECT_EQ(FormatWide(buffer, u"%s", long_text), -1);
    EXPECT_EQ(std::u16string(buffer).size(), 1023u);
}

TEST(FormatWide, LongOutputIsCutAt1023Characters) {
    char16_t buffer[1024];
    const std::u16string exact(1023, u'a');
    EXPECT_EQ(FormatWide(buffer, u"%s", exact), 1023);
    EXPECT_EQ(std::u16string(buffer), exact);

    // With the exclamation mark the text has 1024 characters and would need 1025 units with its
    // null.
    EXPECT_EQ(FormatWide(buffer, u"%s!", exact), -1);
    EXPECT_EQ(buffer[1023], u'\0');
    EXPECT_EQ(std::u16string(buffer), exact);
}

TEST(FormatWide, SmallerArrayIsFilledOnlyToItsSize) {
    char16_t guard_before[4] = {u'g', u'g', u'g', u'g'};
    char16_t small[8];
    char16_t guard_after[4] = {u'g', u'g', u'g', u'g'};
    // Nine digits meet eight units: seven digits are kept and the last unit holds the null.
    EXPECT_EQ(FormatWide(small, u"%d", 123456789), -1);
    EXPECT_EQ(std::u16string(small), u"1234567");
    EXPECT_EQ(guard_before[3], u'g');
    EXPECT_EQ(guard_after[0], u'g');
}

TEST(FormatWide, MissingArgumentsAreMarkedNotRead) {
    char16_t buffer[1024];
    EXPECT_GT(FormatWide(buffer, u"%s=%d"), 0);
    EXPECT_EQ(std::u16string(buffer), u"<missing>=<missing>");
}

}  // namespace
