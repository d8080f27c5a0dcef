/*
 * Exercises conversions between ANSI, UTF-8 and UTF-16 text through string_cast, the work objects
 * that measure and fill a buffer, and the functions that return work buffers. Narrow text is read
 * in the thread's ANSI code page, so the fixture sets that page around each test. Malformed or
 * unrepresentable text gives an empty result, whereas a length or size out of range throws.
 */
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "base/string.h"
#include "base/string_cast.h"
#include "base/text_convert.h"
#include "base/trans_code.h"
#include "platform/codepage.h"

namespace text_convert_test {

namespace {

using tavrin::basic_string_t;
using tavrin::string_cast;
using tavrin::string_cast_t;

// UTF-8 text as bytes, for comparisons that print well.
std::string Bytes(std::u8string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

class TextConvert : public ::testing::Test {
protected:
    void SetUp() override { UseAnsiCodePage(1252); }
    void TearDown() override { UseAnsiCodePage(1252); }
    static void UseAnsiCodePage(unsigned cp) {
        platform::set_ansi_code_page(cp);
        // The thread caches its page, so without this call it could go on using the one from
        // before the change.
        TRANS_CODE::ClearThreadAnsiCodePage();
    }
};

TEST_F(TextConvert, EveryDirectionRoundTrips) {
    // Byte 0x80 is the euro sign in page 1252 but a control character in Latin-1, so the text
    // tells the two apart.
    const basic_string_t<char> ansi("caf\xE9 \x80");
    const basic_string_t<char8_t> utf8(u8"caf\u00E9 \u20AC");
    const basic_string_t<char16_t> wide(u"caf\u00E9 \u20AC");

    EXPECT_EQ((string_cast<char16_t, char>(ansi)), wide);
    EXPECT_EQ((string_cast<char, char16_t>(wide.view())), ansi);
    EXPECT_EQ((string_cast<char16_t, char8_t>(utf8)), wide);
    EXPECT_EQ(Bytes(string_cast<char8_t>(std::u16string(wide.view())).view()), Bytes(utf8.view()));
    EXPECT_EQ(Bytes(string_cast<char8_t, char>(ansi).view()), Bytes(utf8.view()));
    EXPECT_EQ((string_cast<char, char8_t>(utf8)), ansi);
}

TEST_F(TextConvert, NarrowTextFollowsTheThreadCodePage) {
    UseAnsiCodePage(932);
    // Two double-byte characters; read as 1252, the same bytes would give four.
    const basic_string_t<char> sjis("\x82\xA0\x82\xA2");
    EXPECT_EQ((string_cast<char16_t, char>(sjis)), u"\u3042\u3044");
    EXPECT_EQ(Bytes(string_cast<char8_t, char>(sjis).view()), "\xE3\x81\x82\xE3\x81\x84");
}

TEST_F(TextConvert, EmptyAndUnconvertibleTextsGiveTheEmptyString) {
    EXPECT_TRUE((string_cast<char16_t, char>(basic_string_t<char>())).empty());
    EXPECT_TRUE((string_cast<char, char16_t>(std::u16string_view())).empty());
    EXPECT_TRUE((string_cast_t<char16_t, char8_t>::convert(nullptr, 0)).empty());
    // Malformed UTF-8, and wide text the ANSI code page lacks.
    EXPECT_TRUE((string_cast<char16_t, char8_t>(basic_string_t<char8_t>(u8"ok\xC0\x80"))).empty());
    EXPECT_TRUE((string_cast<char, char16_t>(std::u16string_view(u"\u3042"))).empty());
    // This UTF-8 is well formed and fails only because page 1252 has no such character.
    EXPECT_TRUE((string_cast<char, char8_t>(basic_string_t<char8_t>(u8"\u3042"))).empty());
}

TEST_F(TextConvert, EmbeddedNulsConvertWithTheRest) {
    const std::u16string text(u"a\0b", 3);
    // The view carries its length, so the NUL does not end the text.
    const basic_string_t<char> narrow = string_cast<char, char16_t>(std::u16string_view(text));
    EXPECT_EQ(narrow.size(), 3u);
    EXPECT_EQ(narrow.view(), std::string_view("a\0b", 3));
}

TEST_F(TextConvert, ResultCanBeAStandardString) {
    const std::u16string wide =
        string_cast_t<char16_t, char>::convert<std::u16string>("wide\xE9", 5);
    EXPECT_EQ(wide, u"wide\u00E9");
    EXPECT_EQ(wide.size(), 5u);
}

TEST_F(TextConvert, WriteMeasuresAndFills) {
    const string_cast_t<char16_t, char8_t>::work_t<basic_string_t<char16_t>> work(u8"\u3042bc", 5);
    // A null buffer of size 0 only measures: five UTF-8 bytes, three of them for the first
    // character, give 3, without the terminator.
    EXPECT_EQ(work.write(nullptr, 0), 3);
    char16_t buffer[4];
    EXPECT_EQ(work.write(buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer), u"\u3042bc");
    // The marker shows that the failing call itself empties the buffer.
    buffer[0] = u'#';
    EXPECT_EQ(work.write(buffer, 3), 0);  // no room for the terminator
    EXPECT_EQ(buffer[0], u'\0');
}

// The two limit messages of one direction.
template <class To, class From>
void ExpectLimitMessages(const char* direction) {
    using work = typename string_cast_t<To, From>::template work_t<basic_string_t<To>>;
    const From text[2] = {From('a'), From()};
    const std::string prefix = std::string("string_cast_t<") + direction + ">::work_t<R> ";
    try {
        // A null buffer of size 0 is a valid measuring call, so only the length of -2 can cause
        // the error.
        work(text, -2).write(nullptr, 0);
        ADD_FAILURE() << direction << ": no length error";
    } catch (const std::length_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  prefix + "length limit is std::numeric_limits<int>::max().");
    }
    try {
        To out[4];
        // Now the length is valid and the size is negative, which must give the other message.
        work(text, 1).write(out, -1);
        ADD_FAILURE() << direction << ": no size error";
    } catch (const std::length_error& e) {
        EXPECT_EQ(std::string(e.what()), prefix + "size limit is std::numeric_limits<int>::max().");
    }
    // The conversion into a new string checks the view's length first.
    using cast = string_cast_t<To, From>;
    EXPECT_THROW(cast::convert(text, -2), std::length_error);
    // 0x80000000 is one more than the largest int. The array holds two characters, so the check
    // has to come before the text is read.
    EXPECT_THROW(cast::convert(text, 0x80000000LL), std::length_error);
}

TEST_F(TextConvert, LimitsAreReportedWithTheDirectionsMessages) {
    // The messages say wchar_t where the template argument is char16_t, so the direction is passed
    // as text.
    ExpectLimitMessages<char16_t, char>("wchar_t,char");
    ExpectLimitMessages<char, char16_t>("char,wchar_t");
    ExpectLimitMessages<char16_t, char8_t>("wchar_t,char8_t");
    ExpectLimitMessages<char8_t, char16_t>("char8_t,wchar_t");
    ExpectLimitMessages<char8_t, char>("char8_t,char");
    ExpectLimitMessages<char, char8_t>("char,char8_t");
}

TEST_F(TextConvert, WorkBufferConversions) {
    const char16_t* first = Utf8ToWide(u8"\u3042 one");
    const char16_t* second = Utf8ToWide(u8"two");
    // Both results are in use at once, so the second call must not overwrite the first.
    EXPECT_NE(first, second);
    EXPECT_EQ(std::u16string(first), u"\u3042 one");
    EXPECT_EQ(std::u16string(second), u"two");
    EXPECT_EQ(std::u16string(Utf8ToWide(nullptr)), u"");
    EXPECT_EQ(std::u16string(Utf8ToWide(u8"bad\xFF")), u"");

    EXPECT_EQ(Bytes(WideToUtf8(u"\u00E9t\u00E9")), "\xC3\xA9t\xC3\xA9");
    // The count is in UTF-16 units: one unit becomes two bytes.
    EXPECT_EQ(Bytes(WideToUtf8(u"\u00E9t\u00E9", 1)), "\xC3\xA9");
    EXPECT_EQ(Bytes(WideToUtf8(nullptr)), "");
    // A low surrogate with no high one before it is invalid, and the good a is dropped with it.
    const char16_t lone[] = {u'a', 0xDC00, 0};
    EXPECT_EQ(Bytes(WideToUtf8(lone)), "");

    EXPECT_STREQ(WideToAnsi(u"caf\u00E9"), "caf\xE9");
    EXPECT_STREQ(WideToAnsi(u"\u3042"), "");
    EXPECT_STREQ(WideToAnsi(nullptr), "");
}

TEST_F(TextConvert, NarrowStringsInsertIntoWideStreams) {
    std::basic_ostringstream<char16_t> out;
    // The empty string must add nothing and leave the stream in a good state, or the exclamation
    // mark would be lost.
    out << basic_string_t<char>("caf\xE9") << basic_string_t<char>() << basic_string_t<char>("!");
    EXPECT_EQ(out.str(), u"caf\u00E9!");
}

}  // namespace

}  // namespace text_convert_test
