/*
 * Exercises a text settings format, bracketed section headers followed by name=value lines,
 * through its writer and its parser. A table pairs typed entries with the exact line expected for
 * each; an entry goes into a document, is written, compared as text, parsed again and compared
 * byte for byte. Other tests start from hand-made text and look at three results of parsing: the
 * problems with their line numbers, what find_section and find_value return, and whether write
 * gives the input back. The last test feeds in generated bytes and asks only that written text
 * stays stable when parsed and written again.
 */
#include "base/store/settings_file.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using settings_file::document_t;
using settings_file::entry_t;

// Takes ints so that brace lists of byte values need no casts; each is cut to its low 8 bits.
// bytes({0x2A, 0, 0, 0}) is the stored form of the dword 0x0000002A.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Puts the low byte of each unit first whatever the host's byte order, so u"ab" becomes 61 00 62
// 00. The nul flag adds a zero unit, and with type 1 that terminator decides between the quoted
// form and hex(1).
std::vector<std::uint8_t> utf16(std::u16string_view s, bool nul) {
    std::vector<std::uint8_t> out;
    for (char16_t c : s) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (nul)
        out.insert(out.end(), {0, 0});
    return out;
}

// One entry and the exact line write must produce for it. The name is UTF-16 while the line is
// UTF-8, so names beyond ASCII also test the conversion; what only labels failures.
struct value_case {
    const char* what;
    std::u16string name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    const char* line;  // as written
};

// The form depends on the type and on the shape of the data. Type 4 becomes dword only with
// exactly four bytes, type 1 is quoted only when it has an even size and ends in a NUL unit, and
// what doesn't fit falls back to hex(type) so that no byte is lost. An empty name is written as a
// bare @, while a value really named @ is quoted, which keeps the two apart when read back.
std::vector<value_case> value_cases() {
    return {
        {"dword", u"Language", 4, bytes({0x2A, 0, 0, 0}), "\"Language\"=dword:0000002a"},
        {"binary", u"WindowRect", 3, bytes({0, 1, 0xFE, 0xFF}), "\"WindowRect\"=hex:00,01,fe,ff"},
        {"empty binary", u"Nothing", 3, {}, "\"Nothing\"=hex:"},
        {"text", u"Voice", 1, utf16(u"a \"b\" \\c", true), "\"Voice\"=\"a \\\"b\\\" \\\\c\""},
        {"text with controls", u"T", 1, utf16(u"1\n2\t3\r\x01\x7F", true),
         "\"T\"=\"1\\n2\\t3\\r\\u0001\\u007f\""},
        {"text beyond ASCII", u"\u540D\u524D", 1, utf16(u"\u00E9\U0001F600", true),
         "\"\xE5\x90\x8D\xE5\x89\x8D\"=\"\xC3\xA9\xF0\x9F\x98\x80\""},
        {"unpaired surrogate and NUL", u"S", 1,
         utf16(std::u16string(u"x\xD800y") + u'\0' + u"z", true), "\"S\"=\"x\\ud800y\\u0000z\""},
        {"empty text", u"E", 1, utf16(u"", true), "\"E\"=\"\""},
        {"text without its NUL", u"Bare", 1, utf16(u"ab", false), "\"Bare\"=hex(1):61,00,62,00"},
        {"text of odd size", u"Odd", 1, bytes({0x61, 0, 0}), "\"Odd\"=hex(1):61,00,00"},
        {"short dword", u"Short", 4, bytes({1, 2}), "\"Short\"=hex(4):01,02"},
        {"other type", u"Multi", 7, utf16(u"a", true), "\"Multi\"=hex(7):61,00,00,00"},
        {"large type", u"Q", 0xABCDEF01, bytes({9}), "\"Q\"=hex(abcdef01):09"},
        {"empty name", u"", 4, bytes({1, 0, 0, 0}), "@=dword:00000001"},
        {"name with quotes", u"a\"=b", 4, bytes({0, 0, 0, 0}), "\"a\\\"=b\"=dword:00000000"},
        {"name @", u"@", 4, bytes({0, 0, 0, 0}), "\"@\"=dword:00000000"},
    };
}

// The written text is compared before it is parsed, so a mistake made the same way in write and
// parse can't cancel itself out.
TEST(SettingsFile, ValuesAreWrittenReadablyAndReadBackExactly) {
    for (const value_case& c : value_cases()) {
        document_t doc;
        settings_file::section_t& s = doc.make_section(u"main");
        entry_t e;
        e.name = c.name;
        e.type = c.type;
        e.data = c.data;
        s.entries.push_back(e);
        const std::string text = settings_file::write(doc);
        EXPECT_EQ(text, std::string("[main]\n") + c.line + "\n") << c.what;

        std::vector<settings_file::problem_t> problems;
        const document_t back = settings_file::parse(text, &problems);
        EXPECT_TRUE(problems.empty()) << c.what;
        // The section was made as main and is looked up as MAIN, since section lookup ignores
        // case.
        const settings_file::section_t* bs = back.find_section(u"MAIN");
        ASSERT_NE(bs, nullptr) << c.what;
        // For the empty name this lookup has to find the value that was written as @.
        const entry_t* v = document_t::find_value(*bs, c.name);
        ASSERT_NE(v, nullptr) << c.what;
        // find_value matches without case, so the exact spelling needs its own check.
        EXPECT_EQ(v->name, c.name) << c.what;
        EXPECT_EQ(v->type, c.type) << c.what;
        EXPECT_EQ(v->data, c.data) << c.what;
    }
}

TEST(SettingsFile, SectionNamesAreEscapedInHeaders) {
    document_t doc;
    doc.make_section(u"a]b\\c\n");
    const std::string text = settings_file::write(doc);
    EXPECT_EQ(text, "[a\\]b\\\\c\\n]\n");
    // The problem list is optional: null is passed when the caller doesn't want the reports.
    const document_t back = settings_file::parse(text, nullptr);
    EXPECT_NE(back.find_section(u"A]B\\C\n"), nullptr);
}

// Input looser than the writer's own output: a byte order mark, blanks around names, '=' and
// commas, carriage returns before the newline, hex digits in either case and a dword with fewer
// than eight digits.
TEST(SettingsFile, HandWrittenFormsAreAccepted) {
    // The header [] leads back to the unnamed section, so Later must join Top there and not land
    // in Main.
    const std::string text =
        "\xEF\xBB\xBF"
        "\"Top\" = dword:2A   \r\n"
        "  [Main]  \r\n"
        "\t\"Bin\"=hex: 0A , 0b,FF \r\r\n"
        "# comment\n"
        "[]\n"
        "\"Later\"=dword:1\n";
    std::vector<settings_file::problem_t> problems;
    const document_t doc = settings_file::parse(text, &problems);
    // The message after << is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front().reason;
    // The first section is the unnamed one, which takes the values standing before any header.
    const settings_file::section_t& root = doc.sections().front();
    ASSERT_NE(document_t::find_value(root, u"top"), nullptr);
    // Short digits are padded on the left: 2A is 0x0000002A, stored low byte first as 2A 00 00 00.
    EXPECT_EQ(document_t::find_value(root, u"top")->data, bytes({0x2A, 0, 0, 0}));
    EXPECT_NE(document_t::find_value(root, u"LATER"), nullptr);
    const settings_file::section_t* main = doc.find_section(u"main");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(document_t::find_value(*main, u"BIN"), nullptr);
    EXPECT_EQ(document_t::find_value(*main, u"BIN")->data, bytes({0x0A, 0x0B, 0xFF}));
}

// A line that can't be read costs only itself: it is reported once, gives no value, and goes back
// out where it stood.
TEST(SettingsFile, UnreadableLinesAreReportedKeptAndNeverFound) {
    // Eight hex digits fill 32 bits, so nine are refused both for a dword and for the type in
    // hex(...).
    const char* bad_lines[] = {
        "Language=dword:00000001",         // name not quoted
        "\"Language\" dword:00000001",     // no '='
        "\"Language=dword:00000001",       // name not closed
        "\"Language\"=dword:",             // no digits
        "\"Language\"=dword:123456789",    // nine digits
        "\"Language\"=dword:0x1",          // not hex
        "\"Language\"=dword:1 2",          // trailing characters
        "\"Language\"=hex:1,2",            // one-digit bytes
        "\"Language\"=hex:01,,02",         // empty byte
        "\"Language\"=hex:01,",            // trailing comma
        "\"Language\"=hex(:01",            // no type
        "\"Language\"=hex(123456789):01",  // type too long
        "\"Language\"=\"open",             // text not closed
        "\"Language\"=\"a\\q\"",           // unknown escape
        "\"Language\"=\"\\u12\"",          // short \u
        "\"Language\"=\"a\" b",            // after the text
        "\"Language\"=qword:1",            // unknown form
        "\"Lang\xC3\"=dword:00000001",     // not UTF-8
        "\"Language\"=\"\\",               // escape at the end
    };
    for (const char* bad : bad_lines) {
        // The bad line is the second, counted from 1, between a good header and a good value, so
        // the checks can see whether damage spreads either way.
        const std::string text = std::string("[main]\n") + bad + "\n\"Ok\"=dword:00000002\n";
        std::vector<settings_file::problem_t> problems;
        const document_t doc = settings_file::parse(text, &problems);
        ASSERT_EQ(problems.size(), 1u) << bad;
        EXPECT_EQ(problems[0].line, 2u) << bad;
        const settings_file::section_t* main = doc.find_section(u"main");
        ASSERT_NE(main, nullptr) << bad;
        // No partly read value may remain: hex:01, must not leave an entry holding the one byte it
        // got through.
        EXPECT_EQ(document_t::find_value(*main, u"Language"), nullptr) << bad;
        // The stray 0xC3 must not be replaced by U+FFFD either, which would invent a name that the
        // text never held.
        EXPECT_EQ(document_t::find_value(*main, u"Lang\uFFFD"), nullptr) << bad;
        EXPECT_NE(document_t::find_value(*main, u"Ok"), nullptr) << bad;
        // Equality with the input proves that the raw line, even with invalid UTF-8, keeps its
        // bytes and its place.
        EXPECT_EQ(settings_file::write(doc), text) << bad;
    }
}

// The unclosed header names no section, so A belongs nowhere that lookup can reach. It must not
// slip into the unnamed section, where a caller would find it as a real setting.
TEST(SettingsFile, ValuesUnderAnUnreadableHeaderAreKeptButNotFound) {
    const std::string text = "[main\n\"A\"=dword:00000001\n\n[voice]\n\"B\"=dword:00000002\n";
    std::vector<settings_file::problem_t> problems;
    const document_t doc = settings_file::parse(text, &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 1u);
    EXPECT_EQ(doc.find_section(u"main"), nullptr);
    EXPECT_EQ(document_t::find_value(doc.sections().front(), u"A"), nullptr);
    EXPECT_NE(document_t::find_value(*doc.find_section(u"voice"), u"B"), nullptr);
    // The broken header, the value below it and the blank line all come back in place.
    EXPECT_EQ(settings_file::write(doc), text);
}

// [MAIN] continues [main] because names ignore case. The second value replaces the data from 1 to
// 2, but the entry keeps the spelling it was first given.
TEST(SettingsFile, RepeatedValuesAndSectionsMerge) {
    const std::string text =
        "[main]\n\"A\"=dword:00000001\n[voice]\n\"V\"=dword:00000003\n[MAIN]\n\"a\"=dword:"
        "00000002\n";
    std::vector<settings_file::problem_t> problems;
    const document_t doc = settings_file::parse(text, &problems);
    ASSERT_EQ(problems.size(), 1u);  // the repeated value
    EXPECT_EQ(problems[0].line, 6u);
    const settings_file::section_t* main = doc.find_section(u"main");
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->entries.size(), 1u);
    EXPECT_EQ(main->entries[0].name, u"A");
    EXPECT_EQ(main->entries[0].data, bytes({2, 0, 0, 0}));
    // The unnamed section, main and voice; the second main header adds none.
    EXPECT_EQ(doc.sections().size(), 3u);
}

// Case folding reaches beyond ASCII, and the whole name counts: Key is no match for Keys.
TEST(SettingsFile, NamesCompareWithoutCase) {
    EXPECT_TRUE(settings_file::names_equal(u"KeyCustom", u"KEYCUSTOM"));
    EXPECT_TRUE(settings_file::names_equal(u"\u00E9t\u00E9", u"\u00C9T\u00C9"));
    EXPECT_FALSE(settings_file::names_equal(u"Key", u"Keys"));
    EXPECT_FALSE(settings_file::names_equal(u"a", u"b"));
}

// Generated text may be changed by its first writing, for instance when repeated values merge, so
// the comparison is between the first and second output and not with the input.
TEST(SettingsFile, ArbitraryBytesNeverBreakTheReader) {
    // A small deterministic generator: bytes biased towards the format's
    // own characters.
    std::uint32_t state = 12345;
    // An xorshift step. The state must not be zero, since zero would only yield zero again; the
    // fixed start gives each run the same texts, so a round number is enough to repeat a failure.
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const std::string alphabet = "[]\"=@:,\\ \n\r\tabdehowrx0123456789(fF);#u";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // Lengths run from 0 to 199, so empty text can occur too.
        const std::uint32_t length = next() % 200;
        for (std::uint32_t i = 0; i < length; ++i) {
            // The low two bits choose between a raw byte, about one time in four, and a character
            // of the alphabet. The character itself comes from bits 8 and up, so it doesn't depend
            // on that choice.
            const std::uint32_t r = next();
            text.push_back(r % 4 == 0 ? static_cast<char>(r >> 8)
                                      : alphabet[(r >> 8) % alphabet.size()]);
        }
        const document_t doc = settings_file::parse(text, nullptr);
        // What was written reads back to the same text.
        const std::string once = settings_file::write(doc);
        EXPECT_EQ(settings_file::write(settings_file::parse(once, nullptr)), once) << round;
    }
}

}  // namespace
