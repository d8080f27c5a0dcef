/*
 * Writes small archives into a folder and mounts them, either all at once by wildcard or one by
 * one, then checks return values, events, log lines and what can be read. MountPakArchives hands
 * the parsing to other threads, so a test waits on the events from GetPakArchiveEvents before it
 * expects entries. OpenPakArchive without an event is finished when it returns and needs no wait.
 * Archives are built in memory, with each file holding a text that tells which one was read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/files/pak_archive.h"
#include "base/files/pak_writer.h"
#include "platform/codepage.h"
#include "platform/event.h"
#include "support/log_capture.h"
#include "support/pak_fixture.h"

namespace pak_mount_test {

namespace {

using pak_testing::Build;
using pak_testing::Bytes;
using pak_testing::ProgramFolder;
using pak_testing::ReadText;
using pak_testing::ToBytes;

constexpr std::uint64_t kTime = 133'000'000'000'000'000;

// An archive whose one file is named after the archive.
Bytes ArchiveWith(const std::u16string& file, const std::string& text) {
    PakWriter writer;
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and cannot be used
    // in a function that returns Bytes.
    EXPECT_TRUE(writer.AddFile(file, ToBytes(text), kTime));
    return Build(writer);
}

// Works on its own copy and changes one header field in place, so the rest of the archive stays
// sound. The bytes must hold at least a whole header.
Bytes Rejected(Bytes archive) {
    PakHeader header = ReadPakHeader(archive.data());
    header.must_be_zero = 1;
    WritePakHeader(header, archive.data());
    return archive;
}

// The wait has a limit, so a parser that never finishes fails the test instead of hanging it. An
// empty list gives true, so a test that needs a certain number of events checks the size itself.
bool AllSet(const std::vector<platform::event*>& events) {
    for (platform::event* e : events) {
        if (!e->wait(10'000))
            return false;
    }
    return true;
}

TEST(PakMount, MountsEveryMatchAndSetsEachEvent) {
    ProgramFolder folder;
    folder.Write("one.pak", ArchiveWith(u"one.txt", "1"));
    folder.Write("TWO.PAK", ArchiveWith(u"two.txt", "2"));
    folder.Write("three.Pak", ArchiveWith(u"three.txt", "3"));
    folder.Write("notes.txt", ToBytes("not an archive"));
    std::filesystem::create_directory(folder.Path() / "folder.pak");

    // The result is 1 for success, not the number of archives mounted. The three extensions differ
    // in case and all match.
    EXPECT_EQ(MountPakArchives(folder.Windows() + u"*.pak"), 1);
    const std::vector<platform::event*> events = GetPakArchiveEvents();
    ASSERT_EQ(events.size(), 3u);  // neither the text file nor the folder
    ASSERT_TRUE(AllSet(events));
    EXPECT_TRUE(PakArchivesReady());
    EXPECT_EQ(ReadText(u"one.txt"), "1");
    EXPECT_EQ(ReadText(u"two.txt"), "2");
    EXPECT_EQ(ReadText(u"three.txt"), "3");
}

TEST(PakMount, NoMatchMountsNothing) {
    ProgramFolder folder;
    folder.Write("data.bin", ToBytes("x"));
    EXPECT_EQ(MountPakArchives(folder.Windows() + u"*.pak"), 0);
    // A folder that does not exist counts as no match, like a folder without archives.
    EXPECT_EQ(MountPakArchives(folder.Windows() + u"missing\\*.pak"), 0);
    EXPECT_TRUE(GetPakArchiveEvents().empty());
    // Ready with nothing mounted, so code that polls for readiness does not wait for archives that
    // will never come.
    EXPECT_TRUE(PakArchivesReady());
}

// The archives are taken in the order of their names without regard to case
// (a.pak, B.pak, c.pak), so the rejected B.pak stops c.pak but not a.pak.
TEST(PakMount, OneRejectedArchiveStopsTheRestInNameOrder) {
    ProgramFolder folder;
    // Written in the reverse of name order, so the order of creation cannot pass for it. A
    // comparison by character code would put "B" (0x42) before "a" (0x61), and a.pak would then be
    // left out too.
    folder.Write("c.pak", ArchiveWith(u"c.txt", "c"));
    folder.Write("B.pak", Rejected(ArchiveWith(u"b.txt", "b")));
    folder.Write("a.pak", ArchiveWith(u"a.txt", "a"));

    testing_support::log_capture log;
    EXPECT_EQ(MountPakArchives(folder.Windows() + u"*.pak"), 0);
    const std::vector<platform::event*> events = GetPakArchiveEvents();
    ASSERT_EQ(events.size(), 2u);  // c.pak was never tried
    ASSERT_TRUE(AllSet(events));   // the failed archive's event is set too
    EXPECT_EQ(ReadText(u"a.txt"), "a");
    EXPECT_EQ(ReadText(u"b.txt"), "<missing>");
    EXPECT_EQ(ReadText(u"c.txt"), "<missing>");
    // Why B.pak was refused, and that c.pak was left out because of it.
    const std::string where = platform::utf16_to_utf8(folder.Windows()).value();
    EXPECT_TRUE(log.has("OpenPakArchive: \"" + where +
                        "B.pak\" is not mounted: the header's must-be-0 field is not 0"))
        << log.text();
    EXPECT_TRUE(log.has("MountPakArchives: \"" + where +
                        "c.pak\" is not mounted: mounting stopped at \"" + where + "B.pak\""))
        << log.text();
    EXPECT_FALSE(log.has("a.pak")) << log.text();
}

TEST(PakMount, OpenWithoutAnEventReturnsAfterTheParse) {
    ProgramFolder folder;
    EXPECT_EQ(OpenPakArchive(folder.Write("a.pak", ArchiveWith(u"a.txt", "a")), nullptr), 1);
    EXPECT_EQ(ReadText(u"a.txt"), "a");  // no wait needed
    // An archive opened directly does not join the list of events.
    EXPECT_TRUE(GetPakArchiveEvents().empty());
}

// Covers two ways to fail: a file that is not there and one whose header is refused. The waiter is
// released in both.
TEST(PakMount, FailedOpenSetsItsEvent) {
    ProgramFolder folder;
    platform::event missing(platform::event::mode::manual_reset);
    EXPECT_EQ(OpenPakArchive(folder.Windows() + u"missing.pak", &missing), 0);
    EXPECT_TRUE(missing.is_set());
    platform::event rejected(platform::event::mode::manual_reset);
    EXPECT_EQ(OpenPakArchive(folder.Write("r.pak", Rejected(ArchiveWith(u"r", "r"))), &rejected),
              0);
    EXPECT_TRUE(rejected.is_set());
}

// Many archives parsed on their own threads while another thread looks
// entries up: each lookup either misses or finds a whole entry, and once all
// events are set everything is there.
TEST(PakMount, ParsersRunBesideLookups) {
    ProgramFolder folder;
    constexpr int kArchives = 12;
    constexpr int kFiles = 300;
    for (int a = 0; a < kArchives; ++a) {
        PakWriter writer;
        for (int f = 0; f < kFiles; ++f) {
            const std::string name = "a" + std::to_string(a) + "\\f" + std::to_string(f) + ".txt";
            ASSERT_TRUE(
                writer.AddFile(platform::utf8_to_utf16(name).value(), ToBytes(name), kTime));
        }
        folder.Write("p" + std::to_string(a) + ".pak", Build(writer));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    // Starts before the mounting, so lookups meet the tree empty, half filled and complete. A
    // "<failed>" counts as bad, because an entry that can be found must also be readable.
    std::thread reader([&] {
        while (!stop) {
            const std::string text = ReadText(u"a7\\f123.txt");
            if (text != "<missing>" && text != "a7\\f123.txt")
                ++bad;
        }
    });
    // Until the join these checks must be EXPECT: an ASSERT would leave the function with the
    // thread still running, and destroying a joinable std::thread ends the program.
    EXPECT_EQ(MountPakArchives(folder.Windows() + u"*.pak"), 1);
    EXPECT_TRUE(AllSet(GetPakArchiveEvents()));
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    for (int a = 0; a < kArchives; ++a) {
        // One file from each archive is enough here, for example a3\f21.txt; the highest is f77,
        // well below kFiles.
        const std::string name = "a" + std::to_string(a) + "\\f" + std::to_string(a * 7) + ".txt";
        EXPECT_EQ(ReadText(platform::utf8_to_utf16(name).value()), name);
    }
}

}  // namespace

}  // namespace pak_mount_test
