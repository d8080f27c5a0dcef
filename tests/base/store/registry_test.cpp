/*
 * Tests a settings store that keeps registry-style sections and values as text in a settings.ini
 * below XDG_CONFIG_HOME. The fixture points that variable at a temporary folder, so a test starts
 * without a store and can inspect the file itself as well as the results of the calls. Tests write
 * values through the API, then check them by reading back, by searching the raw text, or after
 * changing the file behind the store's back. The custom key table is cached in the process, unlike
 * the other values, so the fixture has to forget it before and after each test.
 */
#include "base/store/registry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "support/temp_dir.h"

namespace {

// Relative to the folder in XDG_CONFIG_HOME. It has to match the path the store builds, or the
// text checks would look at a file the store never touches.
const std::string kSettings = "VelmarchWorks/orbelle_4_trial/settings.ini";

// Points the settings folder at a fresh temporary folder for one test.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had_old_ = old != nullptr;
        // The text is copied because the pointer from getenv may stop being valid once setenv
        // changes the variable.
        if (old)
            old_ = old;
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
        // A key table cached by an earlier test would otherwise answer GetKeyCustom here, whatever
        // the new folder holds.
        ResetKeyCustom();
    }
    void TearDown() override {
        // An unset variable and an empty one are different states, so the variable is removed
        // again if it did not exist before.
        if (had_old_) {
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        ResetKeyCustom();
    }

    std::filesystem::path settings_path() const { return dir_.path() / kSettings; }
    std::string settings_text() const { return dir_.read(kSettings); }
    void write_settings(const std::string& text) const { dir_.write(kSettings, text); }

    // Starts from a marker value, so a failed read cannot pass for a stored 0. The EXPECT does not
    // stop the test; the marker is returned and the caller's comparison fails as well.
    static std::uint32_t read_dword(const char16_t* section, const char16_t* name) {
        std::uint32_t v = 0xDEADBEEF;
        EXPECT_TRUE(RegReadValue(section, name, &v, sizeof(v)));
        return v;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the folder exists for
    // as long as the variable points to it.
    testing_support::temp_dir dir_;

private:
    bool had_old_ = false;
    std::string old_;
};

// Written with a null section and found with an empty one, so both mean the same key. The last
// check wants the value at the start of the file's second line, directly after the first line
// break.
TEST_F(Registry, NullOrEmptySectionAddressesTheProductKey) {
    ASSERT_TRUE(RegWriteDword(7, nullptr, u"SafetyQuit"));
    EXPECT_TRUE(RegValueExists(u"", u"SafetyQuit"));
    EXPECT_EQ(read_dword(u"", u"SafetyQuit"), 7u);
    EXPECT_FALSE(RegValueExists(u"main", u"SafetyQuit"));
    // Values of the product key come before any section header.
    EXPECT_EQ(settings_text().find("\"SafetyQuit\"=dword:00000007"),
              settings_text().find('\n') + 1);
}

TEST_F(Registry, SectionAndValueNamesIgnoreCase) {
    ASSERT_TRUE(RegWriteDword(17, u"main", u"Language"));
    EXPECT_EQ(read_dword(u"MAIN", u"language"), 17u);
    ASSERT_TRUE(RegWriteDword(18, u"Main", u"LANGUAGE"));
    EXPECT_EQ(read_dword(u"main", u"Language"), 18u);
    // One value, keeping the spelling it was created with.
    const std::string text = settings_text();
    // 18 is stored as hexadecimal 00000012. The second write changed the number only; its
    // spellings "Main" and "LANGUAGE" must not show up in the file.
    EXPECT_NE(text.find("[main]\n\"Language\"=dword:00000012"), std::string::npos) << text;
    EXPECT_EQ(text.find("LANGUAGE"), std::string::npos);
    EXPECT_EQ(text.find("[Main]"), std::string::npos);
}

// The pair holds the value first and its default second. The result is -1 when no write was
// needed, 1 when the value was written and 0 when writing failed.
TEST_F(Registry, WriteDwordUnlessDefaultWritesOnlyWhatDiffersOrExists) {
    // Equal to the default on a fresh store: nothing is written.
    EXPECT_EQ(RegWriteDwordUnlessDefault({0, 0}, u"main", u"PadState"), -1);
    EXPECT_FALSE(RegValueExists(u"main", u"PadState"));
    // Not even an empty settings file may be created by a call that had nothing to store.
    EXPECT_FALSE(std::filesystem::exists(settings_path()));
    // A value that differs is written.
    EXPECT_EQ(RegWriteDwordUnlessDefault({3, 0}, u"main", u"PadState"), 1);
    EXPECT_EQ(read_dword(u"main", u"PadState"), 3u);
    // Back to the default while the value exists: written, so it does not
    // keep the old choice.
    EXPECT_EQ(RegWriteDwordUnlessDefault({0, 0}, u"main", u"PadState"), 1);
    EXPECT_EQ(read_dword(u"main", u"PadState"), 0u);
}

// A value of any length but four gives nullopt, the same as an absent one, rather than a truncated
// or padded number.
TEST_F(Registry, ReadDwordTakesOnlyFourStoredBytes) {
    ASSERT_TRUE(RegWriteDword(0x89ABCDEFu, u"main", u"Four"));
    const std::uint8_t two[2] = {1, 2};
    const std::uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(RegWriteValue(u"main", u"Two", REG_BINARY, two, sizeof two));
    ASSERT_TRUE(RegWriteValue(u"main", u"Eight", REG_BINARY, eight, sizeof eight));
    EXPECT_EQ(RegReadDword(u"main", u"Four"), 0x89ABCDEFu);
    EXPECT_EQ(RegReadDword(u"MAIN", u"four"), 0x89ABCDEFu);
    EXPECT_EQ(RegReadDword(u"main", u"Two"), std::nullopt);
    EXPECT_EQ(RegReadDword(u"main", u"Eight"), std::nullopt);
    EXPECT_EQ(RegReadDword(u"main", u"Absent"), std::nullopt);
}

TEST_F(Registry, WriteDwordUnlessDefaultReportsAFailedWrite) {
    // A file where the settings folder should be: nothing can be created.
    dir_.write("VelmarchWorks", "not a folder");
    // 5 differs from the default 0, so a write is tried and its failure is reported. The next call
    // has value and default equal and nothing stored, so it needs no write and gives -1 even
    // though this store cannot be created.
    EXPECT_EQ(RegWriteDwordUnlessDefault({5, 0}, u"main", u"PadState"), 0);
    EXPECT_EQ(RegWriteDwordUnlessDefault({0, 0}, u"main", u"PadState"), -1);
}

// Success means that the value is absent afterwards, not that something was removed. A missing
// store, section or value therefore counts as success.
TEST_F(Registry, DeleteSettingSucceedsForWhatDoesNotExist) {
    EXPECT_TRUE(RegDeleteSetting(u"main", u"Nothing"));  // no store at all
    ASSERT_TRUE(RegWriteDword(1, u"main", u"Kept"));
    EXPECT_TRUE(RegDeleteSetting(u"main", u"Nothing"));    // no such value
    EXPECT_TRUE(RegDeleteSetting(u"absent", u"Nothing"));  // no such section
    EXPECT_TRUE(RegValueExists(u"main", u"Kept"));
}

TEST_F(Registry, DeleteSettingRemovesTheValueAndKeepsTheSection) {
    ASSERT_TRUE(RegWriteDword(1, u"voice", u"A"));
    ASSERT_TRUE(RegWriteDword(2, u"voice", u"B"));
    EXPECT_TRUE(RegDeleteSetting(u"VOICE", u"a"));
    EXPECT_FALSE(RegValueExists(u"voice", u"A"));
    EXPECT_EQ(read_dword(u"voice", u"B"), 2u);
    EXPECT_TRUE(RegDeleteSetting(u"voice", u"B"));
    // The header stays even after the section has lost its last value.
    EXPECT_NE(settings_text().find("[voice]"), std::string::npos);
}

TEST_F(Registry, DeleteSettingFailsWhenTheStoreCannotBeRead) {
    // A store that exists but cannot be read is not treated as an empty one: deleting fails
    // instead of reporting that the value is gone, and writing is refused too.
    std::filesystem::create_directories(settings_path());  // a folder, not a file
    EXPECT_FALSE(RegDeleteSetting(u"main", u"Language"));
    EXPECT_FALSE(RegWriteDword(1, u"main", u"Language"));
    EXPECT_FALSE(RegValueExists(u"main", u"Language"));
}

TEST_F(Registry, ReadBeyondTheMaximumFailsAndReportsSizeZero) {
    const std::uint8_t rect[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(RegWriteValue(u"main", u"WindowRect", REG_BINARY, rect, sizeof(rect)));

    // Larger than the 16 stored bytes, because the cases below also read with a maximum of 0,
    // which sets no limit.
    std::uint8_t buf[32] = {};
    // 99 matches no expected size, so the check for 0 proves that a failed read still sets the
    // size.
    std::uint32_t size = 99;
    EXPECT_FALSE(RegReadValue(u"main", u"WindowRect", buf, 8, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(buf[0], 0);  // not read at all

    struct {
        std::uint32_t max;
        bool ok;
    } const cases[] = {{0, true}, {15, false}, {16, true}, {32, true}};
    // Against 16 stored bytes, a maximum of 15 fails and 16 is just enough. A maximum of 0
    // switches the check off, so the caller must then know that the buffer is large enough.
    for (const auto& c : cases) {
        std::memset(buf, 0, sizeof(buf));
        size = 99;
        EXPECT_EQ(RegReadValue(u"main", u"WindowRect", buf, c.max, &size), c.ok) << c.max;
        EXPECT_EQ(size, c.ok ? 16u : 0u) << c.max;
        if (c.ok) {
            EXPECT_EQ(std::memcmp(buf, rect, 16), 0) << c.max;
        }
    }
    // A null buffer asks for the size only.
    EXPECT_TRUE(RegReadValue(u"main", u"WindowRect", nullptr, 0, &size));
    EXPECT_EQ(size, 16u);
    // A missing value or section.
    size = 99;
    EXPECT_FALSE(RegReadValue(u"main", u"Missing", buf, 0, &size));
    EXPECT_EQ(size, 0u);
    // The size pointer may be null when the caller does not need the size.
    EXPECT_FALSE(RegReadValue(u"other", u"WindowRect", buf, 0, nullptr));
}

TEST_F(Registry, TextSizeCountsItsTerminator) {
    // Nine characters and the terminator make 10 units, so sizeof gives 20 bytes and the stored
    // size must be 20 as well.
    const char16_t text[] = u"Vo\u00EFce \"1\"";
    ASSERT_TRUE(RegWriteValue(u"voice", u"Name", REG_SZ, text, sizeof(text)));
    char16_t back[32];
    std::uint32_t size = 0;
    ASSERT_TRUE(RegReadValue(u"voice", u"Name", back, sizeof(back), &size));
    EXPECT_EQ(size, sizeof(text));
    EXPECT_EQ(std::u16string(back), text);
    // The file holds UTF-8, so U+00EF appears as C3 AF, and the quotes inside the text are escaped
    // with backslashes. The literal is split after \xAF because the letters c and e would
    // otherwise be read as more hex digits.
    EXPECT_NE(settings_text().find("\"Name\"=\"Vo\xC3\xAF"
                                   "ce \\\"1\\\"\""),
              std::string::npos)
        << settings_text();

    // Text written without its terminator comes back byte for byte too.
    ASSERT_TRUE(RegWriteValue(u"voice", u"Bare", REG_SZ, u"ab", 4));
    ASSERT_TRUE(RegReadValue(u"voice", u"Bare", back, sizeof(back), &size));
    EXPECT_EQ(size, 4u);
    // Only two units are compared, because no terminator was stored and the rest of the buffer
    // still holds the previous text.
    EXPECT_EQ(std::u16string(back, 2), u"ab");
}

TEST_F(Registry, ValuesKeepTheirTypesAndBytes) {
    const std::uint8_t two[2] = {0x34, 0x12};
    // The type does not force a length: a REG_DWORD written with two bytes comes back with two.
    ASSERT_TRUE(RegWriteValue(u"main", u"Short", REG_DWORD, two, 2));
    ASSERT_TRUE(RegWriteValue(u"main", u"Empty", REG_BINARY, nullptr, 0));
    ASSERT_TRUE(RegWriteDword(0xFFFFFFFF, u"main", u"All"));
    std::uint8_t buf[8] = {};
    std::uint32_t size = 99;
    ASSERT_TRUE(RegReadValue(u"main", u"Short", buf, 0, &size));
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(buf[1], 0x12);
    ASSERT_TRUE(RegReadValue(u"main", u"Empty", buf, 0, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(read_dword(u"main", u"All"), 0xFFFFFFFFu);
    // A null pointer is accepted for zero bytes, as with "Empty" above, but refused when a length
    // is given.
    EXPECT_FALSE(RegWriteValue(u"main", u"Null", REG_BINARY, nullptr, 4));
}

// Nothing is remembered between calls, so a change made to the file from outside, or its removal,
// shows at the next read.
TEST_F(Registry, EveryCallReadsTheFileAfresh) {
    ASSERT_TRUE(RegWriteDword(1, u"main", u"Language"));
    write_settings("[main]\n\"Language\"=dword:00000009\n");
    EXPECT_EQ(read_dword(u"main", u"Language"), 9u);
    std::filesystem::remove(settings_path());
    EXPECT_FALSE(RegValueExists(u"main", u"Language"));
}

TEST_F(Registry, AFailedWriteLeavesThePreviousValue) {
    ASSERT_TRUE(RegWriteDword(4, u"main", u"Language"));
    // A value whose text would pass the 16 MiB a settings file may hold is
    // refused as a whole.
    std::vector<std::uint8_t> huge(6u << 20, 0xAB);
    EXPECT_FALSE(RegWriteValue(u"main", u"Language", REG_BINARY, huge.data(),
                               static_cast<std::uint32_t>(huge.size())));
    EXPECT_EQ(read_dword(u"main", u"Language"), 4u);
}

TEST_F(Registry, AnOversizedFileIsNeitherReadNorOverwritten) {
    // The value at the top is well formed, so only the size of the file can explain why it is not
    // found.
    const std::string big = "[main]\n\"Language\"=dword:00000001\n; " + std::string(17u << 20, 'x');
    write_settings(big);
    EXPECT_FALSE(RegValueExists(u"main", u"Language"));
    EXPECT_FALSE(RegWriteDword(2, u"main", u"Language"));
    EXPECT_EQ(std::filesystem::file_size(settings_path()), big.size());
}

TEST_F(Registry, CorruptLinesAreSkippedLoggedAndKept) {
    // Sends the log into the temporary folder so that the test can read it back below.
    SetLogFilePath(platform::from_native((dir_.path() / "log.txt").string()));
    write_settings(
        "\xEF\xBB\xBF; hand edited\r\n"
        "[main]\r\n"
        "\"Language\"=dword:00000011\r\n"
        "\"Broken\"=dword:xyz\r\n"
        "\"Half\"=\"no end\r\n"
        "\xFF\xFE garbage\r\n"
        "[voice\r\n"
        "\"Lost\"=dword:00000001\r\n"
        "[custom]\r\n"
        "\"Depth\"=hex:01,02,\r\n");
    EXPECT_EQ(read_dword(u"main", u"Language"), 0x11u);
    EXPECT_FALSE(RegValueExists(u"main", u"Broken"));
    EXPECT_FALSE(RegValueExists(u"main", u"Half"));
    // The header above this value is broken, so the value belongs to no section that can be asked
    // for.
    EXPECT_FALSE(RegValueExists(u"voice", u"Lost"));
    EXPECT_FALSE(RegValueExists(u"custom", u"Depth"));
    // Succeeds because no such value is found; the line itself stays in the file, as the check of
    // the kept lines shows.
    EXPECT_TRUE(RegDeleteSetting(u"voice", u"Lost"));

    // Each unreadable line is logged with its number, once for this content
    // however often the store is read.
    const std::string log = dir_.read("log.txt");
    // Guards the substr(2) below, which skips the two bytes in front of the UTF-16 text.
    ASSERT_GE(log.size(), 2u);
    const std::u16string text16 =
        platform::to_utf16(platform::CP_UTF16LE, std::string_view(log).substr(2)).value();
    for (const char16_t* line :
         {u" line 4: ", u" line 5: ", u" line 6: ", u" line 7: ", u" line 10: "}) {
        const auto at = text16.find(line);
        EXPECT_NE(at, std::u16string::npos) << log.size();
        // Looks for a second report of the same line. If the first search found nothing, npos + 1
        // wraps to 0 and this check passes, leaving only the one above to fail.
        EXPECT_EQ(text16.find(line, at + 1), std::u16string::npos);
    }
    EXPECT_EQ(text16.find(u" line 8: "), std::u16string::npos);  // kept under its bad header

    // A write keeps the unreadable lines where they were.
    ASSERT_TRUE(RegWriteDword(1, u"main", u"PadState"));
    const std::string text = settings_text();
    for (const char* kept :
         {"; hand edited", "\"Broken\"=dword:xyz", "\"Half\"=\"no end", "\xFF\xFE garbage",
          "[voice", "\"Lost\"=dword:00000001", "\"Depth\"=hex:01,02,"}) {
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    }
    EXPECT_EQ(read_dword(u"main", u"PadState"), 1u);
    EXPECT_EQ(read_dword(u"main", u"Language"), 0x11u);
}

// All 80 values go into one section of one file. Each write has to keep what the others stored, so
// overlapping writes that are not serialised would lose values.
TEST_F(Registry, WritesFromSeveralThreadsAreAllKept) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // thread runs.
        threads.emplace_back([t] {
            for (int i = 0; i < 20; ++i) {
                // Gives a distinct name for each pair, for example T2_D for thread 2 and step 3.
                const std::u16string name = u"T" + std::u16string(1, char16_t(u'0' + t)) + u"_" +
                                            std::u16string(1, char16_t(u'A' + i));
                RegWriteDword(static_cast<std::uint32_t>(i), u"main", name.c_str());
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 20; ++i) {
            const std::u16string name = u"T" + std::u16string(1, char16_t(u'0' + t)) + u"_" +
                                        std::u16string(1, char16_t(u'A' + i));
            EXPECT_TRUE(RegValueExists(u"main", name.c_str())) << t << " " << i;
        }
    }
}

TEST_F(Registry, SectionTooLongForTheKeyPathNamesNoKey) {
    // "Software\VelmarchWorks\orbelle_4_trial\" and a NUL take 40 of 32,768.
    const std::u16string longest(32768 - 40, u's');
    const std::u16string too_long(longest.size() + 1, u's');
    EXPECT_TRUE(RegWriteDword(1, longest.c_str(), u"V"));
    EXPECT_FALSE(RegWriteDword(1, too_long.c_str(), u"V"));
    EXPECT_FALSE(RegValueExists(too_long.c_str(), u"V"));
}

TEST_F(Registry, KeyCustomGivesDefaultsUntilATableIsStored) {
    const std::uint32_t first = GetKeyCustom(4);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(GetKeyCustom(4), first);  // still absent: still the default

    std::uint32_t table[kKeyCustomCount];
    // Entry i holds 0x60 + i, so index 4 must give 0x64 and a shifted or partly read table would
    // show.
    for (int i = 0; i < kKeyCustomCount; ++i)
        table[i] = 0x60 + static_cast<std::uint32_t>(i);
    // ResetKeyCustom is not called here on purpose: the defaults returned above must not have been
    // cached, or this table would go unnoticed.
    ASSERT_TRUE(RegWriteValue(u"custom", u"KeyCustom", REG_BINARY, table, sizeof(table)));
    for (int i = 0; i < kKeyCustomCount; ++i)
        EXPECT_EQ(GetKeyCustom(i), table[i]) << i;

    // Once read, the copy is kept until it is forgotten.
    ASSERT_TRUE(RegDeleteSetting(u"custom", u"KeyCustom"));
    EXPECT_EQ(GetKeyCustom(4), table[4]);
    ResetKeyCustom();
    EXPECT_EQ(GetKeyCustom(4), first);

    // Indexes on either side of the table give 0 instead of reading outside it; kKeyCustomCount is
    // the first one past the end.
    EXPECT_EQ(GetKeyCustom(-1), 0u);
    EXPECT_EQ(GetKeyCustom(kKeyCustomCount), 0u);
}

TEST_F(Registry, KeyCustomLargerThanTheTableIsNotRead) {
    const std::uint32_t first = GetKeyCustom(0);
    // One entry more than the table can hold. The stored value is rejected as a whole, not cut to
    // size, so the default is returned.
    std::vector<std::uint32_t> big(kKeyCustomCount + 1, 0x41);
    ASSERT_TRUE(RegWriteValue(u"custom", u"KeyCustom", REG_BINARY, big.data(),
                              static_cast<std::uint32_t>(big.size() * 4)));
    EXPECT_EQ(GetKeyCustom(0), first);
}

}  // namespace
