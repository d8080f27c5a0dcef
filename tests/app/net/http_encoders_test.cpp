// The encoders of query strings and form bodies, and the information query.

#include <gtest/gtest.h>

#include <string>

#include "app/net/encoder_cases.h"
#include "app/net/info_request.h"
#include "app/net/text_encoders.h"
#include "platform/codepage.h"

namespace {

using net_testing::Repeat;

// Sets the ANSI code page for one case and puts the previous one back.
class CodePage {
public:
    // The old code page is read in the initializer list, before the body replaces it; the other
    // way round the new one would be saved.
    explicit CodePage(unsigned cp) : saved_(platform::ansi_code_page()) {
        platform::set_ansi_code_page(cp);
    }
    // Runs on any way out of the scope, so a test that stops early does not pass its code page on
    // to the next.
    ~CodePage() { platform::set_ansi_code_page(saved_); }

private:
    unsigned saved_;
};

TEST(HttpBase64, EncodesTheCasesOfTheTable) {
    for (const net_testing::Base64Case& c : net_testing::Base64Cases()) {
        SCOPED_TRACE(testing::Message() << "\"" << c.input << "\" escape " << c.escape);
        EXPECT_EQ(Base64Encode(c.input.data(), c.input.size(), c.escape), c.expected);
    }
}

TEST(HttpBase64, NoDataGivesAnEmptyText) {
    // The missing pointer decides, not the length of 5, which must not lead to a read.
    EXPECT_EQ(Base64Encode(nullptr, 5, false), "");
}

TEST(HttpUrlEncode, EncodesTheCasesOfTheTable) {
    for (const net_testing::UrlEncodeCase& c : net_testing::UrlEncodeCases()) {
        SCOPED_TRACE(testing::Message() << c.code_page << " \"" << c.input << "\"");
        // Lives for one round of the loop, so the table can mix code pages 1252 and 932.
        CodePage cp(c.code_page);
        EXPECT_EQ(UrlEncode(c.input), c.expected);
    }
}

// Walks 0x21 to 0x7F. The 15 reserved characters must each grow to three, a percent sign and two
// digits, and the rest must come back unchanged, 0x7F included.
TEST(HttpUrlEncode, EveryByteAboveTheSpaceAndBelow0x80IsKeptUnlessReserved) {
    CodePage cp(1252);
    const std::string reserved = ";/?:@&=+,$#%<>\"";
    for (int b = 0x21; b < 0x80; ++b) {
        const std::string one(1, static_cast<char>(b));
        if (reserved.find(static_cast<char>(b)) == std::string::npos)
            EXPECT_EQ(UrlEncode(one), one) << b;
        else
            EXPECT_EQ(UrlEncode(one).size(), 3u) << b;
    }
}

// The limit includes room for a terminator, so 3 leaves two characters. With 4095 there is room
// for 4094: 1364 whole escapes take 4092 and the last two are "%2", an escape cut short.
TEST(HttpUrlEncode, TheLimitCutsEvenInsideAnEscape) {
    CodePage cp(1252);
    EXPECT_EQ(UrlEncode("abc", 3), "ab");
    EXPECT_EQ(UrlEncode("a b", 3), "a%");
    EXPECT_EQ(UrlEncode(std::string(5000, ' '), 4095), Repeat("%20", 1364) + "%2");
    EXPECT_EQ(UrlEncode("abc", 0), "abc") << "no limit";
    EXPECT_EQ(UrlEncode(std::string("ab\0cd", 5)), "ab") << "the text ends at its NUL";
}

TEST(HttpUrlDecode, DecodesOnlyAPercentWithTwoHexDigits) {
    for (const net_testing::UrlDecodeCase& c : net_testing::UrlDecodeCases())
        EXPECT_EQ(UrlDecode(c.input), c.expected) << c.input;
}

// Of 1500 characters the first 1023 are kept and the rest is dropped without an error.
TEST(HttpUrlDecode, TheBufferFormHoldsAtMost1023Characters) {
    char buffer[kUrlDecodeBufferSize];
    EXPECT_STREQ(UrlDecode("%41%42", buffer), "AB");
    UrlDecode(std::string(1500, 'x'), buffer);
    EXPECT_EQ(std::string(buffer), std::string(1023, 'x'));
}

// Holds because a percent sign in the text is itself escaped, so the decoder cannot take it for
// the start of an escape. The text also has a two-byte character of code page 932 and 0x7F, which
// passes through unescaped.
TEST(HttpUrlDecode, UndoesUrlEncode) {
    CodePage cp(932);
    const std::string text = "a b&c=\x82\xA0%;\"\x7F";
    EXPECT_EQ(UrlDecode(UrlEncode(text)), text);
}

TEST(HttpInfoQuery, LeavesOutEmptyLocaleAndEncoding) {
    const struct {
        const char* locale;
        const char* encoding;
        const char* expected;
    } cases[] = {
        {"", "", "product=orbelle_4&type=dl&major=1&minor=2&revision=3"},
        {"ja-JP", "", "product=orbelle_4&type=dl&major=1&minor=2&revision=3&locale=ja-JP"},
        {"", "utf-8", "product=orbelle_4&type=dl&major=1&minor=2&revision=3&encoding=utf-8"},
        {"en-US", "sjis",
         "product=orbelle_4&type=dl&major=1&minor=2&revision=3&locale=en-US&encoding=sjis"},
    };
    for (const auto& c : cases) {
        // Made anew in each round, so a locale or encoding cannot carry over.
        InfoQueryFields fields;
        fields.edition = "dl";
        fields.major = 1;
        fields.minor = 2;
        fields.revision = 3;
        fields.locale = c.locale;
        fields.encoding = c.encoding;
        EXPECT_EQ(FormatInfoQuery(fields), c.expected);
    }
}

// 65535 must not turn into -1. The edition is left unset, which shows that an empty type stays in
// the query as "type=", unlike an empty locale or encoding.
TEST(HttpInfoQuery, VersionsAreUnsigned16BitNumbers) {
    InfoQueryFields fields;
    fields.major = 65535;
    EXPECT_EQ(FormatInfoQuery(fields), "product=orbelle_4&type=&major=65535&minor=0&revision=0");
}

TEST(HttpInfoQuery, TheEncodingFlagAsksForUtf8) {
    EXPECT_EQ(EncodingFlag(true), "utf-8");
    EXPECT_EQ(EncodingFlag(false), "");
}

}  // namespace
