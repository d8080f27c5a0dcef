// The update answer's lines, the download's file names and the upload
// answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/net/update_info.h"

namespace update_info_test {

// Each near miss differs from a real key in one way: "namely=" and "revisions=" have letters
// between key and equals sign, "name =" has a space there, and "=name" has no key in front.
// Accepting one of them would raise the counts checked at the end.
TEST(UpdateInfo, KeysArePrefixesWithoutCaseFollowedByAnEqualsSign) {
    UpdateInfo info;
    // The first line, "101", is the answer's code and not a field. The revision 2 is read back as
    // the letter b, and the keys come in upper, capitalised and lower case to show that case is
    // ignored.
    info.AddAnswer(
        "101\nNAME=Update\nmajor=1\nMinor=5\nrevision=2\nfile=http://h/a.exe\nfile=http://h/b.dat"
        "\nexec=http://h/a.exe\nnamely=x\nname =y\nother=z\nrevisions=9\n=name");
    EXPECT_EQ(info.First(UpdateField::kName), "Update");
    EXPECT_EQ(info.LastNumber(UpdateField::kMajor), 1);
    EXPECT_EQ(info.LastNumber(UpdateField::kMinor), 5);
    EXPECT_EQ(info.RevisionCharacter(), u'b');
    ASSERT_EQ(info.Count(UpdateField::kFile), 2u);
    std::vector<std::string> files;
    // Iteration yields pairs of a plain 32-bit field number and its value, so the enum has to be
    // cast before comparing. Walking the pairs shows the order of repeated keys, which Count
    // cannot.
    for (const auto& [field, value] : info) {
        if (field == static_cast<std::int32_t>(UpdateField::kFile))
            files.push_back(value);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"http://h/a.exe", "http://h/b.dat"}))
        << "in answer order";
    EXPECT_EQ(info.First(UpdateField::kExec), "http://h/a.exe");
    EXPECT_EQ(info.Count(UpdateField::kName), 1u) << "\"namely=\", \"name =\": no key";
    EXPECT_EQ(info.Count(UpdateField::kRevision), 1u);
}

// Repeated keys are resolved by the accessor: First takes the earliest entry and LastNumber the
// latest. A change to either one must not alter how the entries are stored.
TEST(UpdateInfo, TheFirstNameAndTheLastNumbersWinAndACarriageReturnStays) {
    UpdateInfo info;
    info.AddAnswer("101\r\nname=First\r\nname=Second\nmajor=1\nmajor=70000\nminor=x\n");
    EXPECT_EQ(info.First(UpdateField::kName), "First\r") << "the CR is part of the value";
    // Numbers are cut to 16 bits rather than clamped: 70000 - 65536 = 4464. The earlier major=1 is
    // passed over although the later value does not fit.
    EXPECT_EQ(info.LastNumber(UpdateField::kMajor), static_cast<std::uint16_t>(70000 & 0xFFFF));
    EXPECT_EQ(info.LastNumber(UpdateField::kMinor), 0) << "not a number";
    EXPECT_EQ(info.LastNumber(UpdateField::kRevision), 0) << "missing";
    // A missing revision counts as 0, and 0 is shown as a space instead of a letter.
    EXPECT_EQ(info.RevisionCharacter(), u' ');
    EXPECT_EQ(info.First(UpdateField::kExec), "");
}

TEST(UpdateInfo, AnAnswerWithoutLinesAddsNothing) {
    for (const char* answer : {"", "101", "  \r\n", "100"}) {
        UpdateInfo info;
        info.AddAnswer(answer);
        EXPECT_TRUE(info.Empty()) << answer;
    }
    UpdateInfo info;
    // The length of 19 is passed because a string built from the bare literal would end at the
    // NUL, and the parser would then never see the major=3 behind it.
    info.AddAnswer(std::string("101\nname=a\0\nmajor=3", 19));
    EXPECT_EQ(info.First(UpdateField::kName), "a");
    EXPECT_EQ(info.Count(UpdateField::kMajor), 0u) << "the text ends at its NUL";
}

TEST(UpdateFileName, OnlyPlainNamesAreTaken) {
    struct Case {
        const char* url;
        const char* name;  // null: refused
    };
    const std::vector<Case> cases = {
        {"http://h/d/setup.exe", "setup.exe"},
        {"http://h/x.exe?y=1", "x.exe"},
        {"http://h/x.exe#top", "x.exe"},
        {"http://h/readme", "readme"},
        {"http://h/..\\x.exe", nullptr},
        {"http://h/..", nullptr},
        {"http://h/.", nullptr},
        {"http://h/", nullptr},
        {"http://h/a\tb", nullptr},
        {"http://h/a\x7f", nullptr},
        {"", nullptr},
        {"plain.bin", "plain.bin"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> name = UpdateFileName(c.url);
        // Refusal is an empty optional, not an empty string. In the other branch value_or turns an
        // unexpected refusal into a readable mismatch instead of an exception.
        if (c.name == nullptr)
            EXPECT_FALSE(name.has_value()) << c.url;
        else
            EXPECT_EQ(name.value_or("(refused)"), c.name) << c.url;
    }
}

TEST(UploadAnswer, ACodeASpaceAndAMessageUpToTheLineEnd) {
    struct Case {
        const char* answer;
        bool has_code;
        std::int32_t code;
        const char* message;
    };
    // The message stops before the carriage return, unlike the values of the update answer, which
    // keep it. A missing message or space still gives a code, text without a leading number gives
    // none, and a number too large for 32 bits ends at 2147483647.
    const std::vector<Case> cases = {
        {"100 Thanks\r\nmore", true, 100, "Thanks"},
        {"403 Denied\n", true, 403, "Denied"},
        {"42 x", true, 42, "x"},
        {"100", true, 100, ""},
        {"100 ", true, 100, ""},
        {"", false, 0, ""},
        {"Error here", false, 0, ""},
        {"-5 no", true, -5, "no"},
        {"99999999999 big", true, 2147483647, "big"},
    };
    for (const Case& c : cases) {
        const UploadAnswer parsed = ParseUploadAnswer(c.answer);
        EXPECT_EQ(parsed.has_code, c.has_code) << c.answer;
        EXPECT_EQ(parsed.code, c.code) << c.answer;
        EXPECT_EQ(parsed.message, c.message) << c.answer;
    }
}

}  // namespace update_info_test
