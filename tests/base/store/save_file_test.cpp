/*
 * Tests saves in which a writer callback fills a temporary file that is then renamed over the
 * target. A save returns 1 on success; on 0 the target must keep its old content and no file
 * starting with VEL may remain. The failures are provoked at different stages: in the writer, in
 * the write itself and in the final rename, and the log text tells which stage failed.
 * SaveFileNoTmp writes straight to the target and is tested for the folders it creates and the
 * errors it logs.
 */
#include "base/store/save_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/store/cfile.h"
#include "base/store/zip_block.h"
#include "platform/codepage.h"
#include "platform/local_memory.h"
#include "platform/path.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace save_file_test {

namespace {

namespace fs = std::filesystem;
using testing_support::temp_dir;

// The relative part may contain backslashes, as in save\slot1\data.sav, which the save code has to
// take as separators. The tests then read the same file back with forward slashes.
std::u16string Win(const temp_dir& dir, const std::string& relative) {
    return platform::from_native((dir.path() / relative).string());
}

// Every temporary file left anywhere under the folder.
std::vector<std::string> TempFiles(const temp_dir& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        // rfind with position 0 can match only at the start, so this tests for the prefix without
        // searching the whole name.
        if (name.rfind("VEL", 0) == 0)
            found.push_back(name);
    }
    return found;
}

// Makes a writer that owns its text. The text is written before the result is returned, so a
// result of 0 stands for a writer that fails with data already in the file.
SaveWriter Writes(std::string text, int result = 1) {
    return [text = std::move(text), result](_CFile& f) {
        if (!f.write(text.data(), static_cast<std::uint32_t>(text.size()), nullptr))
            return 0;
        return result;
    };
}

TEST(AtomicSave, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    temp_dir dir;
    dir.write("keys.dat", "old content");
    // The second round replaces the result of the first. "new" is shorter than "old content", so
    // leftover bytes of the old file would show.
    for (bool flush : {false, true}) {
        SCOPED_TRACE(flush);
        EXPECT_EQ(SaveFile(Win(dir, "keys.dat"), Writes(flush ? "flushed" : "new"), flush), 1);
        EXPECT_EQ(dir.read("keys.dat"), flush ? "flushed" : "new");
        EXPECT_TRUE(TempFiles(dir).empty());
    }
}

TEST(AtomicSave, SavingIntoAMissingFolderCreatesTheChain) {
    temp_dir dir;
    EXPECT_EQ(SaveBuffer(Win(dir, "save\\slot1\\data.sav"), "abc", 3, false), 1);
    EXPECT_EQ(dir.read("save/slot1/data.sav"), "abc");
    EXPECT_TRUE(TempFiles(dir).empty());
}

// The folder is made before the temporary file, so even then a failing writer
// leaves nothing half-written behind.
TEST(AtomicSave, MissingFolderStillGoesThroughATemporaryFile) {
    temp_dir dir;
    EXPECT_EQ(SaveFile(Win(dir, "new\\target.dat"), Writes("partial", 0), false), 0);
    // The folder may exist by now, but the target must not appear in it.
    EXPECT_FALSE(fs::exists(dir.path() / "new" / "target.dat"));
    EXPECT_TRUE(TempFiles(dir).empty());
}

TEST(AtomicSave, FailingWriterLeavesTheTargetUnchanged) {
    struct Case {
        const char* what;
        SaveWriter writer;
    };
    const Case cases[] = {
        {"returns 0", Writes("new", 0)},
        {"throws",
         [](_CFile& f) -> int {
             // Some data is already in the temporary file when the exception is thrown. The save
             // has to catch it, clean up and return 0.
             f.write("new", 3, nullptr);
             throw std::runtime_error("writer failed");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder and log for each case, so a message or leftover of the first case cannot
        // satisfy the second.
        temp_dir dir;
        testing_support::log_capture log;
        dir.write("target.dat", "old");
        EXPECT_EQ(SaveFile(Win(dir, "target.dat"), c.writer, false), 0);
        EXPECT_EQ(dir.read("target.dat"), "old");
        EXPECT_TRUE(TempFiles(dir).empty());
        EXPECT_TRUE(log.has("SaveFile:writer: error. --")) << log.text();
        // The temporary file's name follows on its own line, as the shell
        // shows paths.
        EXPECT_TRUE(log.has(" + \"" + (dir.path() / "VEL").string())) << log.text();
    }
}

TEST(AtomicSave, WriterFailureIsNotLoggedWhenLoggingIsOff) {
    temp_dir dir;
    testing_support::log_capture log;
    // This switch is global, so it is set back right after the call; tests that run later depend
    // on the log.
    LogEnabled = 0;
    EXPECT_EQ(SaveFile(Win(dir, "target.dat"), Writes("x", 0), false), 0);
    LogEnabled = 1;
    EXPECT_FALSE(log.has("SaveFile:writer")) << log.text();
}

// An empty writer once fell through to the direct write, which emptied the
// target before failing.
TEST(AtomicSave, EmptyWriterFailsWithoutTouchingTheTarget) {
    temp_dir dir;
    testing_support::log_capture log;
    dir.write("target.dat", "precious");
    EXPECT_EQ(SaveFile(Win(dir, "target.dat"), SaveWriter(), true), 0);
    // This variant opens the target itself, so the writer has to be checked before the file is
    // opened and emptied.
    EXPECT_EQ(SaveFileNoTmp(Win(dir, "target.dat"), SaveWriter(), true), 0);
    EXPECT_EQ(dir.read("target.dat"), "precious");
    EXPECT_TRUE(TempFiles(dir).empty());
    EXPECT_TRUE(log.has("SaveFile:writer: error. --")) << log.text();
    EXPECT_TRUE(log.has("SaveFileNoTmp:writer: error. --")) << log.text();
}

// A target that cannot be replaced (here a folder with files in it, which the
// rename cannot overwrite even for root).
TEST(AtomicSave, FailedRenameDeletesTheTemporaryFileAndKeepsTheTarget) {
    temp_dir dir;
    testing_support::log_capture log;
    dir.write("target/inside.txt", "inside");
    // The data can be written here; only the last step, the rename over the folder, fails. Error 5
    // in the log is access denied.
    EXPECT_EQ(SaveBuffer(Win(dir, "target"), "abc", 3, true), 0);
    EXPECT_EQ(dir.read("target/inside.txt"), "inside");
    EXPECT_TRUE(TempFiles(dir).empty());
    EXPECT_TRUE(log.has("SaveFile:MoveFileEx: error. 5")) << log.text();
    EXPECT_TRUE(log.has(" + \"")) << log.text();
}

TEST(AtomicSave, ReplacesAnExistingTargetSpelledInAnotherCase) {
    temp_dir dir;
    dir.write("Config/Keys.DAT", "old");
    // On a file system that tells case apart, a plain open would create a second folder and file.
    // The existing entries must be found and keep their spelling.
    EXPECT_EQ(SaveBuffer(Win(dir, "config\\keys.dat"), "new", 3, false), 1);
    EXPECT_EQ(dir.read("Config/Keys.DAT"), "new");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2u);  // Config and Keys.DAT, nothing beside them
}

TEST(AtomicSave, SaveBufferOfNothingGivesAnEmptyFile) {
    temp_dir dir;
    dir.write("a.dat", "old");
    // The length decides: with 0 bytes the pointer is not used and the old content is replaced by
    // an empty file.
    EXPECT_EQ(SaveBuffer(Win(dir, "a.dat"), "ignored", 0, false), 1);
    EXPECT_TRUE(fs::exists(dir.path() / "a.dat"));
    EXPECT_EQ(fs::file_size(dir.path() / "a.dat"), 0u);
    // No data pointer: the writer writes nothing and succeeds.
    EXPECT_EQ(SaveBuffer(Win(dir, "b.dat"), nullptr, 10, false), 1);
    EXPECT_EQ(fs::file_size(dir.path() / "b.dat"), 0u);
}

TEST(AtomicSave, ZippedFileHoldsOneBlockThatUnzipsToTheData) {
    temp_dir dir;
    std::string data(1000, '\0');
    // Gives a pattern that nearly repeats, with values from 0 to 45. For i = 250 it is 28 + 2 =
    // 30.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i % 37 + (i / 100));
    ASSERT_EQ(SaveZippedFile(Win(dir, "z.bin"), data.data(), 1000, false), 1);

    const std::string file = dir.read("z.bin");
    // The block starts with a 12-byte header, and the reads at offsets 8 and 9 need it to be
    // there.
    ASSERT_GE(file.size(), 12u);
    // Takes the packed size from the header, low byte first: bytes 2C 01 would give 300 and a file
    // of 312 bytes. The casts to an unsigned byte keep values above 127 from turning negative.
    const auto packed = static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[8]) |
                                                   static_cast<std::uint8_t>(file[9]) << 8);
    EXPECT_EQ(file.size(), 12u + packed);
    std::uint32_t size = 0;
    void* out = ZipToByte(file.data(), file.size(), &size);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(out), size), data);
    // The unpacked buffer belongs to the caller and is released with LocalFree.
    LocalFree(out);
}

TEST(AtomicSave, DirectWriteCreatesFoldersAndWritesInPlace) {
    temp_dir dir;
    EXPECT_EQ(SaveFileNoTmp(Win(dir, "memo\\notes\\memo.txt"), Writes("memo"), false), 1);
    EXPECT_EQ(dir.read("memo/notes/memo.txt"), "memo");
}

TEST(AtomicSave, DirectWriteOpenFailureIsLogged) {
    temp_dir dir;
    testing_support::log_capture log;
    // A file with the folder's name keeps the folder from being created, so the open fails with
    // error 3, path not found.
    dir.write("blocker", "a file where a folder should be");
    EXPECT_EQ(SaveFileNoTmp(Win(dir, "blocker\\x.txt"), Writes("x"), false), 0);
    EXPECT_TRUE(log.has("SaveFileNoTmp:_CFile::open: error. 3")) << log.text();
}

// The file-size limit makes the system cut a write short, then refuse the
// rest; the save must fail and leave the target as it was.
TEST(AtomicSave, WriteCutShortFailsAndKeepsTheTarget) {
    temp_dir dir;
    testing_support::log_capture log;
    dir.write("big.dat", "old");
    // Well above the limit of 65,536 bytes set below, so the write can store only its first part.
    const std::vector<char> data(200'000, 'x');

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    small.rlim_cur = 65536;
    // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead.
    auto* old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = SaveBuffer(Win(dir, "big.dat"), data.data(), 200'000, false);
    // Limit and handler are restored before any check, because they apply to the whole process,
    // including the log and later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(dir.read("big.dat"), "old");
    EXPECT_TRUE(TempFiles(dir).empty());
    EXPECT_TRUE(log.has("StandardWriter:_CFile::write: error. ")) << log.text();
}

TEST(AtomicSave, WriterOnAFullDiskReportsTheSystemError) {
    _CFile full;
    // /dev/full can be opened normally but refuses each write as if the disk were full.
    if (!full.open(u"\\dev\\full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                   0)) {
        GTEST_SKIP() << "no /dev/full here";
    }
    testing_support::log_capture log;
    // Calls the writer directly on the open file, without a save around it, so that last_error can
    // still be read from the same object.
    EXPECT_EQ(StandardWriter("abc", 3)(full), 0);
    EXPECT_EQ(full.last_error(), 112u);  // ERROR_DISK_FULL
    EXPECT_TRUE(log.has("StandardWriter:_CFile::write: error. 112")) << log.text();
}

}  // namespace

}  // namespace save_file_test
