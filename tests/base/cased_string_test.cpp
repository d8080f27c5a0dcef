// The case-folded string: upper-casing by the thread's ANSI code page,
// character by character, and equality and hashing on the folded text.

#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

#include "base/cased_string.h"
#include "base/trans_code.h"
#include "platform/codepage.h"

namespace cased_string_test {

using upper_t =
    tavrin::cased_string::basic_cased_string_t<char, tavrin::cased_string::upper_traits_t<char>>;

// Sets the process's ANSI code page for one test and puts it back.
class UpperCasedString : public ::testing::Test {
protected:
    void Use(unsigned code_page) {
        platform::set_ansi_code_page(code_page);
        TRANS_CODE::ClearThreadAnsiCodePage();
    }
    void TearDown() override {
        platform::set_ansi_code_page(saved_);
        TRANS_CODE::ClearThreadAnsiCodePage();
    }

    unsigned saved_ = platform::ansi_code_page();
};

TEST_F(UpperCasedString, AsciiLettersAreUpperCased) {
    Use(1252);
    EXPECT_EQ(upper_t("Walk_01.x").view(), "WALK_01.X");
    EXPECT_TRUE(upper_t("").empty());
    EXPECT_TRUE(upper_t(static_cast<const char*>(nullptr)).empty());
}

TEST_F(UpperCasedString, AnUpperCaseTextSharesItsBlock) {
    Use(1252);
    const tavrin::basic_string_t<char> text("STAND");
    EXPECT_EQ(upper_t(text).str().block(), text.block());
    EXPECT_NE(upper_t(tavrin::basic_string_t<char>("Stand")).str().block(), nullptr);
}

TEST_F(UpperCasedString, SingleByteCodePagesMapTheirOwnLetters) {
    Use(1252);
    // e acute 0xE9 becomes E acute 0xC9; the multiplication sign 0xD7 has no
    // case; y diaeresis 0xFF becomes 0x9F (U+0178).
    EXPECT_EQ(upper_t("caf\xE9 \xD7 \xFF").view(), "CAF\xC9 \xD7 \x9F");
}

TEST_F(UpperCasedString, DoubleByteCharactersTakeTheirTrailByteAlong) {
    Use(932);
    // Full-width a (0x82 0x81) becomes full-width A (0x82 0x60); the trail
    // byte 0x61 of 0x83 0x61 (a katakana) is no ASCII 'a'; hiragana stays.
    EXPECT_EQ(upper_t("\x82\x81x\x83\x61\x82\xA0").view(), "\x82\x60X\x83\x61\x82\xA0");
    // A lead byte at the end counts as one byte and stays.
    EXPECT_EQ(upper_t("a\x82").view(), "A\x82");
}

TEST_F(UpperCasedString, EqualityAndHashingUseTheFoldedText) {
    Use(1252);
    std::unordered_set<upper_t> names;
    names.insert(upper_t("walk"));
    EXPECT_TRUE(names.contains(upper_t("WALK")));
    EXPECT_TRUE(names.contains(upper_t("Walk")));
    EXPECT_FALSE(names.contains(upper_t("walks")));
    EXPECT_EQ(upper_t("run"), upper_t("RUN"));
    EXPECT_EQ(upper_t("run").hash(), upper_t("RUN").hash());
}

}  // namespace cased_string_test
