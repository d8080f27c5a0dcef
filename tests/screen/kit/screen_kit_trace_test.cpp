// The trace text: numbers, colours and one object per line.

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tools/screen_kit/trace_text.h"

namespace screen_kit_trace_test {

TEST(TraceText, NumbersAreTheShortestTextThatReadsBack) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {0.5, "0.5"},
        {0.625, "0.625"},
        {1e-05, "1e-05"},
        {1.0 / 60.0, "0.016666666666666666"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {3.4028234663852886e+38, "3.4028234663852886e+38"},
        {std::nan(""), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    // Texts are compared, not values: -0.0 equals 0.0 and NaN equals nothing, so a numeric check
    // would miss the sign and reject "nan".
    for (const auto& c : cases)
        EXPECT_EQ(screen_kit::number_text(c.value), c.text) << c.text;
}

// Small values are padded with zeros: 0xA becomes 0x0000000A.
TEST(TraceText, ColoursAreEightUpperCaseHexDigits) {
    EXPECT_EQ(screen_kit::colour_text(0xFF6464C8u), "0xFF6464C8");
    EXPECT_EQ(screen_kit::colour_text(0x0000000Au), "0x0000000A");
    EXPECT_EQ(screen_kit::colour_text(0xffffffffu), "0xFFFFFFFF");
}

// Fields appear in the order of the calls, and each added line ends with a newline, the last one
// too.
TEST(TraceText, OneObjectALineWithItsFieldsInOrder) {
    screen_kit::trace_text_t trace;
    trace.add(screen_kit::trace_line_t("billboard")
                  .integer("step", 3)
                  .vector("pos", {0.0, 1.5, -2.0})
                  .colour("colour", 0xFF6464C8u)
                  .number("life", 0.7)
                  .text("texture", u"ball_02")
                  .flag("depth", false));
    trace.add(screen_kit::trace_line_t("end"));
    EXPECT_EQ(trace.lines().size(), 2u);
    EXPECT_EQ(trace.text(),
              "billboard step=3 pos=(0,1.5,-2) colour=0xFF6464C8 life=0.7 texture=\"ball_02\" "
              "depth=false\nend\n");
}

// Quotes and backslashes get a backslash; control characters become \x and two hex digits, so a
// newline cannot split a line.
TEST(TraceText, TextsAreQuotedWithTheirSpecialCharactersEscaped) {
    EXPECT_EQ(screen_kit::trace_line_t("t").text("s", "a \"b\" \\c\n\x7F").line(),
              "t s=\"a \\\"b\\\" \\\\c\\x0A\\x7F\"");
    // A UTF-16 text comes out as UTF-8, unescaped.
    EXPECT_EQ(screen_kit::trace_line_t("t").text("w", u"\u00e9").line(), "t w=\"\xC3\xA9\"");
}

}  // namespace screen_kit_trace_test
