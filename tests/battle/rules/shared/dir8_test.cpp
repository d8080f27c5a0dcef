// The vector-to-direction helper and the message helpers beside it.

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/string.h"
#include "battle/rules/shared/dir8.h"
#include "gamedata/tables/bttext_message.h"

namespace {

using tavrin::dir8_of;
using fvec_t = tavrin::horizontal_t<float>;
using ivec_t = tavrin::horizontal_t<std::int32_t>;

// Checks the mapping from a vector to one of eight directions, then the placeholder replacement of
// text messages. Directions run clockwise from 0 at (0, -1), with y growing southward, and -1
// means no direction. The integer and float forms are held to the same answers. The message tests
// chain calls on one message, since each replacement edits it in place and returns it.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(Dir8, TheDirectionTableVectorsGiveTheirDirections) {
    const ivec_t table[] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    for (std::int32_t d = 0; d < 8; ++d) {
        const ivec_t v = table[d];
        EXPECT_EQ(dir8_of(v), d);
        EXPECT_EQ(dir8_of(fvec_t{static_cast<float>(v.x), static_cast<float>(v.y)}), d);
        EXPECT_EQ(dir8_of(ivec_t{7 * v.x, 7 * v.y}), d);
    }
}

TEST(Dir8, EachDirectionCoversTheSectorAroundItsVector) {
    struct case_t {
        fvec_t v;
        std::int32_t expected;
    };
    // Each sector reaches 22.5 degrees to either side of its vector: (3, -1) lies about 18 degrees
    // off east and stays 2, while (2, -1) lies about 27 degrees off and becomes 1. The signed
    // zeros matter because an arctangent jumps between plus and minus pi there, yet both must give
    // 6.
    const case_t cases[] = {
        {{3, -1}, 2},    {{2, -1}, 1},    {{1, -2}, 1},     {{-2, 1}, 5},   {{-1, -0.0f}, 6},
        {{-1, 0.0f}, 6}, {{0.0f, -5}, 0}, {{-0.0f, -5}, 0}, {{0.1f, 3}, 4}, {{-3, -2}, 7},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(dir8_of(c.v), c.expected) << "(" << c.v.x << ", " << c.v.y << ")";
    }
}

TEST(Dir8, ZeroAndNaNVectorsHaveNoDirection) {
    const fvec_t none[] = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {-0.0f, -0.0f},
                           {nan, 1.0f},  {1.0f, nan},   {nan, nan}};
    for (const fvec_t v : none) {
        EXPECT_EQ(dir8_of(v), -1) << "(" << v.x << ", " << v.y << ")";
    }
    EXPECT_EQ(dir8_of(ivec_t{0, 0}), -1);
}

TEST(Dir8, TheIntegerFormAgreesWithTheFloatForm) {
    for (std::int32_t y = -6; y <= 6; ++y) {
        for (std::int32_t x = -6; x <= 6; ++x) {
            EXPECT_EQ(dir8_of(ivec_t{x, y}),
                      dir8_of(fvec_t{static_cast<float>(x), static_cast<float>(y)}))
                << "(" << x << ", " << y << ")";
        }
    }
    // The smallest int32 has no positive counterpart, so negating it or taking its absolute value
    // in 32 bits would overflow.
    const std::int32_t far = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(dir8_of(ivec_t{far, 0}), 6);
    EXPECT_EQ(dir8_of(ivec_t{0, far}), 0);
}

using tavrin::bttext::message_t;
using wide_t = tavrin::basic_string_t<char16_t>;

TEST(Dir8MessageHelpers, AnEmptyStrRemovesEveryStrPlaceholder) {
    message_t message(u"a<str>b<str>c");
    EXPECT_EQ(&message.set_str(wide_t()), &message);
    EXPECT_EQ(message.text(), u"abc");

    message_t without(u"no placeholder <num>");
    without.set_str(wide_t(u"x"));
    EXPECT_EQ(without.text(), u"no placeholder <num>");
}

TEST(Dir8MessageHelpers, ReplaceStringPlacesTheTextLiterally) {
    message_t message(u"<str>! <unit>");
    // In a regex replacement, $1 and $& would be expanded; here they must survive as plain
    // characters, as must the brackets that also mark colours.
    message.set_str(wide_t(u"$1 and $& [x]"))
        .replace_string(0, wide_t(u"Mira"), tavrin::bttext::party_colour);
    EXPECT_EQ(message.text(), u"$1 and $& [x]! [80ffff]Mira[]");
}

TEST(Dir8MessageHelpers, PlaceholdersOutsideTheTableChangeNothing) {
    message_t message(u"<unit><skill><item><item2><trap><num><str><col>");
    const std::u16string before = message.text();
    // Indexes below and above the table are ignored without failing, and the call still returns
    // the message so the chain goes on.
    message.replace_string(8, wide_t(u"x")).replace_string(-1, wide_t(u"y"));
    message.replace_string(100, wide_t(u"z"), tavrin::bttext::item_colour);
    EXPECT_EQ(message.text(), before);
}

TEST(Dir8MessageHelpers, ItemPlaceholdersCountAcrossReplaceString) {
    message_t message(u"<item>, <item2>, <trap>");
    // Index 2 is used twice: the first call fills <item> and the second <item2>, so the message
    // remembers how many items it has placed. Without a colour argument, Bow gets no colour tags.
    message.replace_string(2, wide_t(u"Axe"), tavrin::bttext::item_colour)
        .replace_string(2, wide_t(u"Bow"))
        .replace_string(4, wide_t(u"Pit"), tavrin::bttext::trap_colour);
    EXPECT_EQ(message.text(), u"[ffff40]Axe[], Bow, [40ff40]Pit[]");
}

}  // namespace
