/*
 * Checks the transcoding layer from raw buffer calls up to the standard-string and JSON helpers. A
 * source object holds code page, text and length; converting it gives a count and an HRESULT,
 * written either to a plain buffer or through a writer that reserves room and is then committed or
 * failed. Conversion between two code pages copies when they are equal, otherwise tries the MLang
 * function it was given, then goes through UTF-16. Counts leave out the terminator, although
 * buffers need room for it.
 */
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/string.h"
#include "base/trans_code.h"
#include "base/trans_code_json.h"
#include "base/trans_code_writer.h"
#include "base/tstring_writer.h"
#include "platform/codepage.h"

namespace text_transcode_test {

namespace {

using TRANS_CODE::Result;

// Win32 error 122 as an HRESULT: the low half 0x007A is the error code, the high half marks a
// Win32 failure.
constexpr HRESULT kInsufficientBuffer = MakeHResult(0x8007007A);
// Win32 error 1113, no mapping for a character, in the same form; it is expected both for
// malformed input and for characters the target page lacks.
constexpr HRESULT kNoTranslation = MakeHResult(0x80070459);

// UTF-8 text as bytes, for comparisons that print well.
std::string Bytes(std::u8string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The ANSI page is shared by the whole process, so each test starts from 1252 and puts it back for
// whatever runs next.
class TransCode : public ::testing::Test {
protected:
    void SetUp() override { UseAnsiCodePage(1252); }
    void TearDown() override { UseAnsiCodePage(1252); }
    static void UseAnsiCodePage(unsigned cp) {
        platform::set_ansi_code_page(cp);
        // Needed after each change, because the thread otherwise keeps answering with the page it
        // has cached.
        TRANS_CODE::ClearThreadAnsiCodePage();
    }
};

TEST_F(TransCode, ResultNeedsRoomForTheTerminator) {
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    TRANS_CODE::Source abc{1252, "abc", 3};
    // Three characters and the terminator need four places. With only three, no shortened text is
    // kept: the count is 0 and the buffer is emptied.
    const Result full = abc.ToWide(buffer, 3);
    EXPECT_EQ(full.count, 0);
    EXPECT_EQ(full.hr, kInsufficientBuffer);
    EXPECT_EQ(buffer[0], u'\0');

    const Result fits = abc.ToWide(buffer, 4);
    EXPECT_EQ(fits.count, 3);
    EXPECT_EQ(fits.hr, S_OK);
    // Comparing all four characters covers the terminator too.
    EXPECT_EQ(std::u16string(buffer, 4), std::u16string(u"abc\0", 4));
}

TEST_F(TransCode, BufferAndCapacityComeTogether) {
    char16_t buffer[4] = {u'#'};
    // Null with capacity 0 is a request to measure, so it succeeds and returns the length without
    // the terminator.
    const Result measured = TRANS_CODE::Source{1252, "abcde", 5}.ToWide(nullptr, 0);
    EXPECT_EQ(measured.count, 5);
    EXPECT_EQ(measured.hr, S_OK);
    // A null buffer with a capacity, or a buffer without one, is a contradiction and is refused
    // instead of being taken as a measuring call.
    EXPECT_EQ((TRANS_CODE::Source{1252, "abc", 3}.ToWide(nullptr, 5).hr), E_INVALIDARG);
    EXPECT_EQ((TRANS_CODE::Source{1252, "abc", 3}.ToWide(buffer, 0).hr), E_INVALIDARG);
    // Length -2 is refused, unlike -1, which stands for a terminated text.
    EXPECT_EQ((TRANS_CODE::Source{1252, "abc", -2}.ToWide(buffer, 4).hr), E_INVALIDARG);
    EXPECT_EQ((TRANS_CODE::Source{1252, nullptr, 3}.ToWide(buffer, 4).hr), E_INVALIDARG);
}

TEST_F(TransCode, EmptySourceWritesOnlyTheTerminator) {
    char16_t wide[2] = {u'#', u'#'};
    // Length 0 counts, not the text behind the pointer, so abc is ignored and the call still
    // succeeds.
    const Result w = TRANS_CODE::Source{1252, "abc", 0}.ToWide(wide, 2);
    EXPECT_EQ(w.count, 0);
    EXPECT_EQ(w.hr, S_OK);
    EXPECT_EQ(wide[0], u'\0');
    char narrow[2] = {'#', '#'};
    std::uint32_t mode = 0;
    const Result n = TRANS_CODE::WideToMultiByteAuto(&mode, narrow, 2, 1252, u"", 0);
    EXPECT_EQ(n.count, 0);
    EXPECT_EQ(n.hr, S_OK);
    EXPECT_EQ(narrow[0], '\0');
}

TEST_F(TransCode, MinusOneLengthMeansUpToTheNul) {
    char16_t buffer[8];
    const Result r = TRANS_CODE::Source{1252, "abc", -1}.ToWide(buffer, 8);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(std::u16string(buffer), u"abc");
}

TEST_F(TransCode, InvalidTextGivesAnEmptyTerminatedBuffer) {
    char16_t buffer[8] = {u'#'};
    // 0xC3 opens a two-byte sequence that the bracket cannot continue. The two good characters
    // before it are not kept either.
    const Result r = TRANS_CODE::Source{0, "ok\xC3(", 4}.Utf8ToWide(buffer, 8);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.hr, kNoTranslation);
    EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(TransCode, ShiftJisRoundTripsThroughUtf16) {
    // Three kanji of two bytes each and four ASCII characters make 10 bytes and 7 UTF-16 units.
    // The trail byte 0x7B is an ASCII brace on its own, so the bytes must be read in pairs.
    const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA abc";  // "Japanese" in kanji, then ASCII
    char16_t wide[32];
    const Result w =
        TRANS_CODE::Source{932, sjis.data(), static_cast<int>(sjis.size())}.ToWide(wide, 32);
    ASSERT_EQ(w.hr, S_OK);
    EXPECT_EQ(std::u16string(wide, w.count), u"\u65E5\u672C\u8A9E abc");
    char back[32];
    std::uint32_t mode = 0;
    const Result n = TRANS_CODE::WideToMultiByteAuto(&mode, back, 32, 932, wide, w.count);
    ASSERT_EQ(n.hr, S_OK);
    EXPECT_EQ(std::string(back, n.count), sjis);
}

TEST_F(TransCode, PseudoCodePagesAreNormalised) {
    // In Windows, 0 to 3 are placeholders for the ANSI, OEM, Mac and thread ANSI pages, and they
    // are replaced by real page numbers. Other values, such as 42 and 949, pass through unchanged.
    EXPECT_EQ(TRANS_CODE::NormalizeCodePage(0), 1252u);
    EXPECT_EQ(TRANS_CODE::NormalizeCodePage(1), 437u);
    EXPECT_EQ(TRANS_CODE::NormalizeCodePage(2), 10000u);
    EXPECT_EQ(TRANS_CODE::NormalizeCodePage(3), 1252u);
    EXPECT_EQ(TRANS_CODE::NormalizeCodePage(42), 42u);
    EXPECT_EQ(TRANS_CODE::NormalizeCodePage(949), 949u);
}

TEST_F(TransCode, ThreadAnsiCodePageIsCachedUntilCleared) {
    EXPECT_EQ(TRANS_CODE::GetThreadAnsiCodePage(), 1252u);
    // Only the process setting changes here. This thread stays with its cached 1252, while the new
    // thread below has no cache yet and reads 932.
    platform::set_ansi_code_page(932);
    EXPECT_EQ(TRANS_CODE::GetThreadAnsiCodePage(), 1252u);
    unsigned other_thread = 0;
    std::thread([&] { other_thread = TRANS_CODE::GetThreadAnsiCodePage(); }).join();
    EXPECT_EQ(other_thread, 932u);
    TRANS_CODE::ClearThreadAnsiCodePage();
    EXPECT_EQ(TRANS_CODE::GetThreadAnsiCodePage(), 932u);
}

TEST_F(TransCode, MlangIsNeverAvailable) {
    EXPECT_EQ(TRANS_CODE::MLANG::Get(), nullptr);
    // The repeat shows that the first lookup leaves nothing behind that changes the answer.
    EXPECT_EQ(TRANS_CODE::MLANG::Get(), nullptr);
}

// A stand-in for MLang that counts its calls and answers as told.
struct FakeMlang {
    // Convert is a static function without an object, so its counter and answer are static too.
    // Make resets both, so a test has to set its answer after calling Make.
    static inline int calls = 0;
    static inline HRESULT answer = S_OK;
    static HRESULT Convert(std::uint32_t*, std::uint32_t, std::uint32_t, const char* text,
                           int* text_count, char* buffer, int* buffer_count) {
        // Counted before the answer is looked at, so a refused call shows up as well.
        ++calls;
        if (answer != S_OK)
            return answer;
        // Answers with the text upper-cased, to tell its result apart.
        if (buffer) {
            for (int i = 0; i < *text_count && i < *buffer_count; ++i) {
                // Clearing bit 0x20 turns a lower-case ASCII letter into its capital: 0x61 becomes
                // 0x41.
                buffer[i] = static_cast<char>(text[i] & ~0x20);
            }
        }
        *buffer_count = *text_count;
        return S_OK;
    }
    static TRANS_CODE::MLANG Make() {
        TRANS_CODE::MLANG m;
        m.ConvertINetString = &Convert;
        m.available = true;
        calls = 0;
        answer = S_OK;
        return m;
    }
};

TEST_F(TransCode, EqualCodePagesCopyWithoutAnyConverter) {
    const TRANS_CODE::MLANG mlang = FakeMlang::Make();
    std::uint32_t mode = 0;
    // The filler makes the string comparison below fail unless the copy writes its own terminator.
    char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    const Result copied =
        TRANS_CODE::ConvertCodePage(&mlang, &mode, buffer, 8, 932, "\x82\xA0z", 3, 932);
    EXPECT_EQ(copied.count, 3);
    EXPECT_EQ(copied.hr, S_OK);
    EXPECT_STREQ(buffer, "\x82\xA0z");
    // Target page 0 stands for the ANSI page, here 1252, so this also counts as equal pages.
    const Result measured =
        TRANS_CODE::ConvertCodePage(&mlang, &mode, nullptr, 0, 1252, "abc", 3, 0);
    EXPECT_EQ(measured.count, 3);
    const Result full = TRANS_CODE::ConvertCodePage(&mlang, &mode, buffer, 3, 1252, "abc", 3, 1252);
    EXPECT_EQ(full.count, 0);
    EXPECT_EQ(full.hr, kInsufficientBuffer);
    EXPECT_EQ(buffer[0], '\0');
    // A working converter was on offer throughout, yet neither the copies, the measuring nor the
    // failure reached it.
    EXPECT_EQ(FakeMlang::calls, 0);
}

TEST_F(TransCode, MlangResultIsPreferredWhenItSucceeds) {
    const TRANS_CODE::MLANG mlang = FakeMlang::Make();
    std::uint32_t mode = 0;
    char buffer[8];
    // The two-step path would give abc, so capitals in the buffer prove whose result was kept.
    const Result r = TRANS_CODE::ConvertCodePage(&mlang, &mode, buffer, 8, 1252, "abc", 3, 65001);
    EXPECT_EQ(FakeMlang::calls, 1);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_STREQ(buffer, "ABC");
}

TEST_F(TransCode, UnsupportedMlangConversionFallsBackToTheTwoStepPath) {
    TRANS_CODE::MLANG mlang = FakeMlang::Make();
    // S_FALSE is a success code in COM, so a test for negative values alone would take this
    // refusal for a finished conversion.
    FakeMlang::answer = S_FALSE;
    std::uint32_t mode = 0;
    char buffer[8];
    // The fake writes nothing when it refuses, so the two UTF-8 bytes of the accented letter must
    // come from the path through UTF-16.
    const Result r = TRANS_CODE::ConvertCodePage(&mlang, &mode, buffer, 8, 1252, "\xE9", 1, 65001);
    EXPECT_EQ(FakeMlang::calls, 1);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_STREQ(buffer, "\xC3\xA9");
    // When both fail, MLang's answer is reported: S_FALSE means "not supported".
    const Result both =
        TRANS_CODE::ConvertCodePage(&mlang, &mode, buffer, 8, 65001, "\xC3", 1, 1252);
    // The lone lead byte defeats the second path too. The caller gets E_INVALIDARG, not S_FALSE,
    // which would pass for success.
    EXPECT_EQ(both.hr, E_INVALIDARG);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(TransCode, CodePageToCodePageGoesThroughUtf16) {
    std::uint32_t mode = 0;
    char buffer[16];
    const Result measured =
        TRANS_CODE::ConvertCodePage(nullptr, &mode, nullptr, 0, 932, "\x82\xA0", 2, 65001);
    // One character takes two bytes in 932 and three in UTF-8, so a target buffer cannot be sized
    // from the source length.
    EXPECT_EQ(measured.count, 3);
    const Result r =
        TRANS_CODE::ConvertCodePage(nullptr, &mode, buffer, 16, 932, "\x82\xA0", 2, 65001);
    EXPECT_EQ(r.count, 3);
    EXPECT_STREQ(buffer, "\xE3\x81\x82");
    // A long text grows the scratch string past its first 1024 characters.
    const std::string long_text(3000, 'q');
    // One place more than the text, for the terminator.
    std::string out(3001, '\0');
    const Result big =
        TRANS_CODE::ConvertViaWide(out.data(), 3001, 1252, long_text.data(), 3000, 65001);
    EXPECT_EQ(big.count, 3000);
    // The scratch string has to allow four characters for each source byte and ten more, here
    // 12010, although 3000 are used. It keeps that size after the call.
    EXPECT_GE(TRANS_CODE::GetThreadWideScratch().size(), 3000u * 4 + 10);
}

TEST_F(TransCode, WriterConversionsFillStandardStrings) {
    // Either value of the flag must lead to the same count and text, and the old content must be
    // gone.
    for (const bool estimate : {true, false}) {
        std::u16string wide = u"old";
        TRANS_CODE::StringWriter<char16_t> to_wide(wide);
        const Result w = TRANS_CODE::Source{1252, "caf\xE9", 4}.WriteTo(to_wide, estimate);
        EXPECT_EQ(w.count, 4);
        EXPECT_EQ(wide, u"caf\u00E9");

        std::string narrow;
        TRANS_CODE::StringWriter<char> to_narrow(narrow);
        TRANS_CODE::WideSource{932, u"\u3042b", 2}.WriteTo(to_narrow, estimate);
        // The literal is split because a hex escape takes in all hex digits that follow, and b is
        // one.
        EXPECT_EQ(narrow,
                  "\x82\xA0"
                  "b");
    }
}

TEST_F(TransCode, FailedWriterConversionsLeaveEmptyStrings) {
    std::u16string standard = u"old";
    TRANS_CODE::StringWriter<char16_t> string_writer(standard);
    // The string held text before the call, so an empty result shows that failure clears it and
    // does not leave the old value to pass for a new one.
    const Result a = TRANS_CODE::Source{0, "\xFF", 1}.Utf8WriteTo(string_writer, true);
    EXPECT_EQ(a.hr, kNoTranslation);
    EXPECT_TRUE(standard.empty());

    tavrin::basic_string_t<char16_t> own(u"old");
    tavrin::string_detail::TStringWriter<char16_t> own_writer(own);
    // The library's own string type has to follow the same rule, here with the flag the other way
    // round.
    const Result b = TRANS_CODE::Source{0, "\xFF", 1}.Utf8WriteTo(own_writer, false);
    EXPECT_EQ(b.hr, kNoTranslation);
    EXPECT_TRUE(own.empty());
}

TEST_F(TransCode, OwnStringWriterKeepsExactlyTheResult) {
    tavrin::basic_string_t<char16_t> own(u"previous");
    // A copy taken before the write. The writer must not write into characters that this string
    // still refers to.
    const tavrin::basic_string_t<char16_t> shared = own;
    tavrin::string_detail::TStringWriter<char16_t> writer(own);
    const Result r = TRANS_CODE::Source{65001,
                                        "\xE2\x82\xAC"
                                        "1",
                                        4}
                         .Utf8WriteTo(writer, true);
    // Four bytes become two characters, three bytes for the euro sign and one for the digit. The
    // size must drop from the eight characters of the old text to two, with no reserve counted in.
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(own, u"\u20AC1");
    EXPECT_EQ(own.size(), 2u);
    EXPECT_EQ(shared, u"previous");  // the old block lives on with its other owner
}

TEST_F(TransCode, ArrayWriterTerminatesItsArray) {
    std::unique_ptr<char16_t[]> array;
    TRANS_CODE::WideArrayWriter writer(array);
    TRANS_CODE::Source{932, "\x82\xA0x", 3}.WriteTo(writer, false);
    ASSERT_TRUE(array);
    // The array carries no length, so this comparison relies on the terminator behind the second
    // character.
    EXPECT_EQ(std::u16string(array.get()), u"\u3042x");
    // A failed conversion leaves the pointer null, and the array from the success before it is
    // gone as well.
    TRANS_CODE::Source{65001, "\xC3", 1}.WriteTo(writer, false);
    EXPECT_FALSE(array);
}

// A writer whose buffer cannot be had.
class ExhaustedWriter final : public TRANS_CODE::Writer<char16_t> {
public:
    // Throws in the middle of a conversion; the exception must not reach the caller.
    TRANS_CODE::WriterBuffer<char16_t> Reserve(int) override { throw std::bad_alloc(); }
    // Must stay uncalled after a failed Reserve, as there is no buffer whose content could be
    // accepted.
    void Commit(int) override { committed = true; }
    void Fail() override { failed = true; }
    bool committed = false;
    bool failed = false;
};

TEST_F(TransCode, WriterExceptionsBecomeResults) {
    ExhaustedWriter writer;
    const Result r = TRANS_CODE::Source{1252, "abc", 3}.WriteTo(writer, true);
    EXPECT_EQ(r.count, 0);
    // The allocation error arrives as an HRESULT, so callers have one way to look for failure.
    // Fail is still called, which gives the writer its chance to clear its target.
    EXPECT_EQ(r.hr, E_OUTOFMEMORY);
    EXPECT_TRUE(writer.failed);
    EXPECT_FALSE(writer.committed);
}

TEST_F(TransCode, CodePageSourceWritesThroughEitherPath) {
    std::string out;
    TRANS_CODE::StringWriter<char> writer(out);
    // One writer serves three conversions in a row, so each must replace what the one before it
    // left in the string.
    const Result r = TRANS_CODE::CodePageSource{932, 65001, "\x82\xA0", 2}.WriteTo(writer, true);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(out, "\xE3\x81\x82");
    // Page 3 resolves to the thread's ANSI page, 1252 in this test, which makes source and target
    // equal and the conversion a copy.
    const Result same = TRANS_CODE::CodePageSource{3, 1252, "same", 4}.WriteTo(writer, true);
    EXPECT_EQ(same.count, 4);
    EXPECT_EQ(out, "same");
    const Result bad = TRANS_CODE::CodePageSource{65001, 1252, "\xC3", 1}.WriteTo(writer, true);
    // Negative HRESULT values are failures; this check leaves the exact code open.
    EXPECT_LT(bad.hr, 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(TransCode, WideToUtf8FillsUtf8Writers) {
    std::u8string out;
    TRANS_CODE::StringWriter<char8_t> writer(out);
    // The length 3 counts UTF-16 units: one for the letter and a surrogate pair for the emoji. In
    // UTF-8 they take 2 + 4 = 6 bytes.
    const Result r = TRANS_CODE::WideToUtf8Writer(u"\u00E9\U0001F600", 3, writer);
    EXPECT_EQ(r.count, 6);
    EXPECT_EQ(Bytes(out), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST_F(TransCode, WorkBufferConversions) {
    // Length -1 makes the conversion find the end itself, and the count then reports the 4
    // characters found.
    const TRANS_CODE::TextResult<char> ansi =
        TRANS_CODE::WideSource{1252, u"caf\u00E9", -1}.ToWorkBuffer();
    EXPECT_STREQ(ansi.text, "caf\xE9");
    EXPECT_EQ(ansi.count, 4);
    const TRANS_CODE::TextResult<char8_t> utf8 =
        TRANS_CODE::WideSource{0, u"\u3042", 1}.ToUtf8WorkBuffer();
    EXPECT_EQ(Bytes(utf8.text), "\xE3\x81\x82");
    const TRANS_CODE::TextResult<char> lacking =
        TRANS_CODE::WideSource{1252, u"\u3042", 1}.ToWorkBuffer();
    // On failure the text is an empty string and not a null pointer, so only hr tells a failure
    // from an empty input.
    EXPECT_STREQ(lacking.text, "");
    EXPECT_EQ(lacking.hr, kNoTranslation);

    const TRANS_CODE::TextResult<char16_t> copy = TRANS_CODE::CopyWideToWorkString(u"copy me");
    EXPECT_EQ(std::u16string(copy.text), u"copy me");
    EXPECT_EQ(copy.count, 7);
    const TRANS_CODE::TextResult<char16_t> empty = TRANS_CODE::CopyWideToWorkString(u"");
    // Even an empty copy has a readable terminator.
    EXPECT_EQ(empty.text[0], u'\0');
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.hr, S_OK);
}

TEST_F(TransCode, StandardStringConversions) {
    EXPECT_EQ(TRANS_CODE::ToAnsiString(u"caf\u00E9"), "caf\xE9");
    // Null is treated as empty text.
    EXPECT_EQ(TRANS_CODE::ToAnsiString(nullptr), "");
    EXPECT_EQ(TRANS_CODE::WideToAnsiString(u"\u3042"), "");  // not in 1252
    EXPECT_EQ(TRANS_CODE::Utf8ToWideString(u8"\u3042"), u"\u3042");
    EXPECT_EQ(TRANS_CODE::Utf8ToWideString(std::u8string_view(u8"\xFF", 1)), u"");
    // Empty text also yields no characters, but unlike malformed text it must not throw.
    EXPECT_EQ(TRANS_CODE::Utf8ToWideStringOrThrow(u8""), u"");
    EXPECT_EQ(TRANS_CODE::Utf8ToWideStringOrThrow(u8"ok"), u"ok");
    try {
        TRANS_CODE::Utf8ToWideStringOrThrow(std::u8string_view(u8"\xC3", 1));
        ADD_FAILURE() << "no exception";
    } catch (long hr) {
        // The HRESULT itself is thrown, as a long, so a handler for std::exception would miss it.
        EXPECT_EQ(hr, kNoTranslation);
    }
}

TEST_F(TransCode, JsonStringsConvertToTheAnsiCodePage) {
    // JSON text is UTF-8, so the two bytes of the accented letter shrink to one in 1252.
    EXPECT_EQ(TRANS_CODE::JsonStringToAnsi(nlohmann::json("caf\xC3\xA9")), "caf\xE9");
    // A number or a null gives no value at all, which keeps it distinct from an empty string.
    EXPECT_EQ(TRANS_CODE::JsonStringToAnsi(nlohmann::json(12)), std::nullopt);
    EXPECT_EQ(TRANS_CODE::JsonStringToAnsi(nlohmann::json()), std::nullopt);
    UseAnsiCodePage(932);
    EXPECT_EQ(TRANS_CODE::JsonStringToAnsi(nlohmann::json("\xE3\x81\x82")), "\x82\xA0");
}

TEST_F(TransCode, JsonMembersFallBackToTheDefault) {
    const nlohmann::json object = nlohmann::json::parse(
        R"({"weight": 700, "big": 4294967295, "scale": -2.9, "face": "Serif", "flag": true})");
    EXPECT_EQ(TRANS_CODE::JsonMemberInt32(object, "weight", 400), 700);
    // 4294967295 does not fit in 32 signed bits; its low 32 bits are all ones, which reads as -1.
    // The default is not used here.
    EXPECT_EQ(TRANS_CODE::JsonMemberInt32(object, "big", 0), -1);
    // The fraction is cut off towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(TRANS_CODE::JsonMemberInt32(object, "scale", 0), -2);
    // A member of the wrong type counts like a missing one.
    EXPECT_EQ(TRANS_CODE::JsonMemberInt32(object, "face", 400), 400);
    EXPECT_EQ(TRANS_CODE::JsonMemberInt32(object, "missing", 400), 400);
    EXPECT_DOUBLE_EQ(TRANS_CODE::JsonMemberFloat(object, "weight", 1.0), 700.0);
    EXPECT_DOUBLE_EQ(TRANS_CODE::JsonMemberFloat(object, "flag", 1.0), 1.0);
    EXPECT_STREQ(TRANS_CODE::JsonMemberString(object, "face", "Sans"), "Serif");
    EXPECT_STREQ(TRANS_CODE::JsonMemberString(object, "weight", "Sans"), "Sans");
    EXPECT_TRUE(TRANS_CODE::JsonMember(object, "missing").is_null());
    // A number has no members; the lookup answers with null instead of raising an error.
    EXPECT_TRUE(TRANS_CODE::JsonMember(nlohmann::json(3), "weight").is_null());
    EXPECT_EQ(TRANS_CODE::JsonMember(object, "flag"), true);
}

}  // namespace

}  // namespace text_transcode_test
