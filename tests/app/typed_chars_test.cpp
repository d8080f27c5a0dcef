/*
 * Checks the buffer of recently typed characters: units are converted to the ANSI code page,
 * stored as bytes up to a fixed capacity, and compared with words at the end of the buffer. The
 * code page is process-wide state, so the fixture saves it and puts it back.
 */
#include "app/typed_chars.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace {

class TypedCharactersTest : public ::testing::Test {
protected:
    void SetUp() override { code_page_ = platform::ansi_code_page(); }
    void TearDown() override { platform::set_ansi_code_page(code_page_); }
    unsigned code_page_ = 1252;
};

TEST_F(TypedCharactersTest, KeepsTheLast79AndMatchesWordsIgnoringCase) {
    TypedCharacters typed;
    for (char16_t c : std::u16string(u"xxCheckVAR"))
        typed.AppendUnit(c);
    EXPECT_TRUE(typed.EndsWith(std::string_view("checkvar")));
    EXPECT_TRUE(typed.EndsWith(std::u16string_view(u"CHECKVAR")));
    EXPECT_FALSE(typed.EndsWith(std::string_view("debugdraw")));
    EXPECT_TRUE(typed.EndsWith(std::string_view("")));
    typed.Clear();
    EXPECT_FALSE(typed.EndsWith(std::string_view("r")));
    for (int i = 0; i < 100; ++i)
        typed.AppendByte(static_cast<char>('a' + i % 26));
    EXPECT_EQ(typed.Text().size(), TypedCharacters::kCapacity);
    // The last byte added is 'a' + 99 % 26 = 'a' + 21, which is v, so the oldest bytes were
    // dropped and not the newest.
    EXPECT_EQ(typed.Text().back(), static_cast<char>('a' + 99 % 26));
}

TEST_F(TypedCharactersTest, ConvertsToTheAnsiCodePageAndDropsWhatDoesNotConvert) {
    platform::set_ansi_code_page(1252);
    TypedCharacters typed;
    typed.AppendUnit(u'\u00E9');  // é is one byte
    typed.AppendUnit(0);          // dropped
    typed.AppendUnit(u'\u4E00');  // not in 1252: dropped
    // The high surrogate has to wait for its partner: together the two units form one character,
    // which is then dropped as a whole.
    typed.AppendUnit(0xD83D);     // a pair that 1252 cannot hold: dropped
    typed.AppendUnit(0xDE00);
    typed.AppendUnit(0xDE00);  // a lone low surrogate: dropped
    EXPECT_EQ(typed.Text(), std::string("\xE9"));
    platform::set_ansi_code_page(932);
    typed.Clear();
    typed.AppendUnit(u'\u3042');  // two bytes in 932, appended byte by byte
    typed.AppendUnit(u'a');
    EXPECT_EQ(typed.Text(), std::string("\x82\xA0"
                                        "a"));
    // The buffer does end with these bytes, yet a wide word with a character outside ASCII never
    // matches.
    EXPECT_FALSE(typed.EndsWith(std::u16string_view(u"\u3042a"))) << "words are ASCII";
}

}  // namespace
