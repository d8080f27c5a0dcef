/*
 * Drives a file handle that takes Windows-form paths and Win32 access, share and creation flags.
 * An open or operation returns whether it worked and leaves the reason in last_error, which is 0
 * after a successful open. Results are checked from outside the handle as well, by reading the
 * temporary folder directly. The tests cover folder creation, names in another case, offsets,
 * creation dispositions and the conflicts between two handles on one file.
 */
#include "base/store/cfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/win32_types.h"
#include "support/temp_dir.h"

namespace cfile_test {

namespace {

namespace fs = std::filesystem;
using testing_support::temp_dir;

// In Win32 terms neither flag affects access or sharing: one means no special attributes, the
// other is a caching hint.
constexpr std::uint32_t kNormal = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;

// The Windows-form path of a place under the test folder.
std::u16string Win(const temp_dir& dir, const std::string& relative) {
    // The relative part may already contain backslashes, which open resolves as folder separators.
    return platform::from_native((dir.path() / relative).string());
}

// Sharing only reads makes this fail with ERROR_SHARING_VIOLATION while another handle has the
// file open for writing.
bool OpenForReading(_CFile& f, const std::u16string& path) {
    return f.open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, kNormal);
}

// Makes a single read of at most 4096 bytes and cuts the buffer to the number received, so a
// longer file would come back shortened.
std::string ReadAll(_CFile& f) {
    std::string text(4096, '\0');
    std::uint32_t got = 0;
    EXPECT_TRUE(f.read(text.data(), static_cast<std::uint32_t>(text.size()), &got));
    text.resize(got);
    return text;
}

TEST(FileHandle, WriteOpenInMissingFolderChainCreatesFoldersAndFile) {
    temp_dir dir;
    _CFile f;
    ASSERT_TRUE(f.open(Win(dir, "a\\b\\c\\x.dat"), GENERIC_WRITE, 0, CREATE_ALWAYS, kNormal));
    EXPECT_EQ(f.last_error(), 0u);
    std::uint32_t written = 0;
    ASSERT_TRUE(f.write("hello", 5, &written));
    EXPECT_EQ(written, 5u);
    // Closed before the folder is inspected, so the check does not depend on what a handle may
    // still buffer.
    f.close();
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
    EXPECT_EQ(dir.read("a/b/c/x.dat"), "hello");
}

TEST(FileHandle, MissingFolderAndMissingFileGiveTheirOwnErrors) {
    temp_dir dir;
    dir.write("there/file.txt", "x");
    struct Case {
        const char* path;
        std::uint32_t error;
    };
    // A missing or unusable folder on the way gives ERROR_PATH_NOT_FOUND, while
    // ERROR_FILE_NOT_FOUND means that only the last part of the path is missing.
    const Case cases[] = {
        {"a\\b\\x.dat", ERROR_PATH_NOT_FOUND},
        {"there\\missing.txt", ERROR_FILE_NOT_FOUND},
        {"there\\file.txt\\inner.txt", ERROR_PATH_NOT_FOUND},  // a file used as a folder
        {"there", ERROR_ACCESS_DENIED},                        // a folder is no file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        _CFile f;
        EXPECT_FALSE(OpenForReading(f, Win(dir, c.path)));
        EXPECT_EQ(f.last_error(), c.error);
        EXPECT_FALSE(f.is_open());
    }
    EXPECT_FALSE(fs::exists(dir.path() / "a"));  // reading creates nothing
}

TEST(FileHandle, ReopeningClosesTheFirstFile) {
    temp_dir dir;
    _CFile f;
    ASSERT_TRUE(f.open(Win(dir, "first.dat"), GENERIC_WRITE, 0, CREATE_ALWAYS, kNormal));
    // The count pointer may be null when the caller does not need the number.
    ASSERT_TRUE(f.write("one", 3, nullptr));
    ASSERT_TRUE(f.open(Win(dir, "second.dat"), GENERIC_WRITE, 0, CREATE_ALWAYS, kNormal));

    // The first file is complete, and its unshared handle no longer keeps
    // others out.
    EXPECT_EQ(dir.read("first.dat"), "one");
    _CFile other;
    EXPECT_TRUE(other.open(Win(dir, "first.dat"), GENERIC_WRITE, 0, OPEN_EXISTING, kNormal));
}

TEST(FileHandle, FindsAnExistingFileUnderAnotherCase) {
    temp_dir dir;
    dir.write("Data/Circle_11.txt", "circle");
    _CFile f;
    // Both the folder and the file name differ in case from what is on disk.
    ASSERT_TRUE(OpenForReading(f, Win(dir, "data\\CIRCLE_11.TXT")));
    EXPECT_EQ(ReadAll(f), "circle");
}

TEST(FileHandle, CreatesANewFileInTheExistingFolderOfAnotherCase) {
    temp_dir dir;
    fs::create_directories(dir.path() / "Save");
    _CFile f;
    // An open that creates also makes missing folders, so without matching "save" to the existing
    // "Save" it would leave a second folder beside it.
    ASSERT_TRUE(f.open(Win(dir, "save\\slot.dat"), GENERIC_WRITE, 0, CREATE_ALWAYS, kNormal));
    f.close();
    EXPECT_TRUE(fs::exists(dir.path() / "Save" / "slot.dat"));
    EXPECT_FALSE(fs::exists(dir.path() / "save"));
}

TEST(FileHandle, SeeksAndReadsAtOffsets) {
    temp_dir dir;
    std::string bytes(256, '\0');
    // Each byte holds its own offset, so the values read show where the read began: after
    // seek(100) the first is 100 and the tenth 109.
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i);
    dir.write("bytes.bin", bytes);

    _CFile f;
    ASSERT_TRUE(f.open(Win(dir, "bytes.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS));
    std::uint64_t size = 0;
    ASSERT_TRUE(f.size(&size));
    EXPECT_EQ(size, 256u);

    unsigned char buf[16] = {};
    std::uint32_t got = 0;
    ASSERT_TRUE(f.seek(100));
    ASSERT_TRUE(f.read(buf, 10, &got));
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(buf[0], 100);
    EXPECT_EQ(buf[9], 109);

    // Past the end a read gives what is there, and then nothing.
    ASSERT_TRUE(f.seek(250));
    ASSERT_TRUE(f.read(buf, 16, &got));
    // 256 - 250 = 6 bytes are left.
    EXPECT_EQ(got, 6u);
    // Seeking beyond the end succeeds, and so does the read after it; a caller recognises the end
    // by the count of 0, not by a failure.
    ASSERT_TRUE(f.seek(1000));
    ASSERT_TRUE(f.read(buf, 16, &got));
    EXPECT_EQ(got, 0u);
}

TEST(FileHandle, CreationDispositionsKeepOrEmptyTheFile) {
    struct Case {
        std::uint32_t creation;
        bool file_there;
        bool opens;
        std::uint32_t error;
        const char* content_after;  // null: no file
    };
    // Successful opens expect error 0 even when CREATE_ALWAYS or OPEN_ALWAYS finds the file there,
    // a case in which Win32's CreateFile sets ERROR_ALREADY_EXISTS.
    const Case cases[] = {
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_NEW, false, true, 0, ""},
        {CREATE_ALWAYS, true, true, 0, ""},
        {CREATE_ALWAYS, false, true, 0, ""},
        {OPEN_EXISTING, true, true, 0, "old"},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_ALWAYS, true, true, 0, "old"},
        {OPEN_ALWAYS, false, true, 0, ""},
        {TRUNCATE_EXISTING, true, true, 0, ""},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "creation " << c.creation << " there " << c.file_there);
        // A new folder for each case, so that a file made by one disposition cannot be found by
        // the next.
        temp_dir dir;
        if (c.file_there)
            dir.write("f.dat", "old");
        _CFile f;
        EXPECT_EQ(f.open(Win(dir, "f.dat"), GENERIC_WRITE, 0, c.creation, kNormal), c.opens);
        EXPECT_EQ(f.last_error(), c.error);
        // Reached after refused opens too, so close has to accept a handle with no file.
        f.close();
        // An empty string differs from null here: the file must exist and hold no bytes.
        if (c.content_after) {
            EXPECT_EQ(dir.read("f.dat"), c.content_after);
        } else {
            EXPECT_FALSE(fs::exists(dir.path() / "f.dat"));
        }
    }
}

TEST(FileHandle, ShareModesKeepConflictingHandlesOut) {
    constexpr std::uint32_t R = GENERIC_READ, W = GENERIC_WRITE;
    constexpr std::uint32_t SR = FILE_SHARE_READ, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
    struct Case {
        const char* what;
        std::uint32_t access1, share1, access2, share2;
        bool second_opens;
    };
    // The check runs both ways: each handle's access must be allowed by the other's share mode. In
    // the second case the writer permits readers, but the reader does not permit writers, so the
    // open is refused. Share mode 0 permits no second handle.
    const Case cases[] = {
        {"log writer, reader sharing writes", W, SR, R, SRW, true},
        {"log writer, reader refusing writers", W, SR, R, SR, false},
        {"two writers", W, SR, W, SR, false},
        {"two readers", R, SR, R, SR, true},
        {"reader refusing writers, then a writer", R, SR, W, SR, false},
        {"unshared reader, then a reader", R, 0, R, SR, false},
        {"reader sharing writes, then a writer", R, SRW, W, SR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        dir.write("shared.dat", "data");
        // Both handles live to the end of the round, so the first is still open when the second
        // tries.
        _CFile first, second;
        ASSERT_TRUE(first.open(Win(dir, "shared.dat"), c.access1, c.share1, OPEN_EXISTING, 0));
        EXPECT_EQ(second.open(Win(dir, "shared.dat"), c.access2, c.share2, OPEN_EXISTING, 0),
                  c.second_opens);
        if (!c.second_opens) {
            EXPECT_EQ(second.last_error(), ERROR_SHARING_VIOLATION);
        }
    }
}

TEST(FileHandle, RefusedCreateAlwaysLeavesTheHeldFileWhole) {
    temp_dir dir;
    dir.write("held.dat", "keep me");
    _CFile holder, other;
    ASSERT_TRUE(
        holder.open(Win(dir, "held.dat"), GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, 0));
    // The sharing conflict has to be found before CREATE_ALWAYS empties the file, or a refused
    // open would still destroy the holder's data.
    EXPECT_FALSE(
        other.open(Win(dir, "held.dat"), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0));
    EXPECT_EQ(other.last_error(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(dir.read("held.dat"), "keep me");
}

TEST(FileHandle, OperationsBeyondTheAccessFail) {
    temp_dir dir;
    dir.write("f.dat", "abc");
    _CFile f;
    char c = 0;
    ASSERT_TRUE(f.open(Win(dir, "f.dat"), GENERIC_WRITE, 0, OPEN_EXISTING, 0));
    EXPECT_FALSE(f.read(&c, 1, nullptr));
    EXPECT_EQ(f.last_error(), ERROR_ACCESS_DENIED);
    // Reuses the handle that was open for writing. That file must be closed first, because its
    // share mode 0 would otherwise block this open.
    ASSERT_TRUE(OpenForReading(f, Win(dir, "f.dat")));
    EXPECT_FALSE(f.write("x", 1, nullptr));
    EXPECT_EQ(f.last_error(), ERROR_ACCESS_DENIED);
    f.close();
    // With no file open the error is about the handle, not about access rights.
    EXPECT_FALSE(f.seek(0));
    EXPECT_EQ(f.last_error(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(dir.read("f.dat"), "abc");
}

TEST(FileHandle, TruncateNeedsWriteAccessAndUnknownDispositionsAreRefused) {
    temp_dir dir;
    dir.write("f.dat", "abc");
    _CFile f;
    EXPECT_FALSE(f.open(Win(dir, "f.dat"), GENERIC_READ, FILE_SHARE_READ, TRUNCATE_EXISTING, 0));
    EXPECT_EQ(f.last_error(), ERROR_INVALID_PARAMETER);
    // Win32 numbers the dispositions from 1 to 5, so 0 names none of them.
    EXPECT_FALSE(f.open(Win(dir, "f.dat"), GENERIC_READ, FILE_SHARE_READ, 0, 0));
    EXPECT_EQ(f.last_error(), ERROR_INVALID_PARAMETER);
    // Both refusals come before the file is touched; the truncating one has not shortened it.
    EXPECT_EQ(dir.read("f.dat"), "abc");
}

}  // namespace

}  // namespace cfile_test
