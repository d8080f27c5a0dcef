// The temporaries of saves that died midway: the next save into the folder,
// and start-up, remove them; a save still writing keeps its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/store/cfile.h"
#include "base/store/save_file.h"
#include "platform/path.h"
#include "support/temp_dir.h"

namespace save_temporaries_test {

namespace {

namespace fs = std::filesystem;
using testing_support::temp_dir;

std::u16string Win(const fs::path& path) {
    return platform::from_native(path.string());
}

// Looks at the folder itself only, not below it, since the saves in these tests put their
// temporaries next to the target.
std::vector<std::string> TempFiles(const temp_dir& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("VEL", 0) == 0)
            found.push_back(name);
    }
    return found;
}

// A save running in a child process: its writer writes a block, tells the
// parent through a pipe, and then waits until the parent writes a byte to
// the second pipe (or kills it).
class ChildSave {
public:
    // If a pipe cannot be made, pid_ stays -1 and WaitUntilWriting returns false. After the fork
    // each process closes the pipe ends it does not use; that way a read ends when the other
    // process dies, instead of waiting forever.
    explicit ChildSave(const fs::path& target) {
        if (::pipe(ready_) != 0 || ::pipe(go_) != 0)
            return;
        pid_ = ::fork();
        // The child leaves through _exit with the result of its save as exit code. It must not
        // return into the test, where it would run the checks and remove the folder it shares with
        // the parent.
        if (pid_ == 0) {
            ::close(ready_[0]);
            ::close(go_[1]);
            const int ready = ready_[1];
            const int go = go_[0];
            const int saved = SaveFile(
                Win(target),
                [ready, go](_CFile& f) {
                    const std::string block(64 * 1024, 'n');
                    if (!f.write(block.data(), static_cast<std::uint32_t>(block.size()), nullptr))
                        return 0;
                    char byte = 1;
                    // The byte goes out only after the block was written, so the parent knows that
                    // the temporary exists. The read then holds the writer inside the save with
                    // its file open.
                    if (::write(ready, &byte, 1) != 1 || ::read(go, &byte, 1) != 1)
                        return 0;
                    return 1;
                },
                false);
            ::_exit(saved == 1 ? 0 : 1);
        }
        ::close(ready_[1]);
        ::close(go_[0]);
    }
    // Covers a test that stopped at a failed ASSERT while the child was still waiting. A child
    // already waited for is skipped, because its process number may belong to another process by
    // then.
    ~ChildSave() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(ready_[0]);
        ::close(go_[1]);
    }

    // True once the child's writer has written its block.
    bool WaitUntilWriting() {
        char byte = 0;
        return pid_ > 0 && ::read(ready_[0], &byte, 1) == 1;
    }
    // Kills the child midway, as a crash or a power cut would.
    void Kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }
    // Lets the child's writer finish; true when its save succeeded.
    bool Finish() {
        // The value does not matter; its arrival ends the child's wait.
        const char byte = 1;
        int status = 0;
        const bool sent = ::write(go_[1], &byte, 1) == 1;
        const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
        reaped_ = reaped;
        return sent && reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    // Index 0 is the reading end and index 1 the writing end. ready_ carries the child's message
    // to the parent, go_ the parent's answer.
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool reaped_ = false;
};

TEST(SaveTemporaries, AKilledSavesTemporaryIsRemovedByTheNextSaveIntoTheFolder) {
    temp_dir dir;
    dir.write("save000.dat", "old");
    {
        ChildSave child(dir.path() / "save000.dat");
        ASSERT_TRUE(child.WaitUntilWriting());
        // SIGKILL cannot be caught, so the child has no chance to delete its temporary.
        child.Kill();
    }
    ASSERT_EQ(TempFiles(dir).size(), 1u) << "the killed save left its temporary";
    EXPECT_EQ(dir.read("save000.dat"), "old") << "the target stayed whole";

    // Saves to another name on purpose: the clean-up covers the folder, not just leftovers of the
    // same target.
    EXPECT_EQ(SaveBuffer(Win(dir.path() / "save001.dat"), "new", 3, false), 1);
    EXPECT_TRUE(TempFiles(dir).empty());
    EXPECT_EQ(dir.read("save001.dat"), "new");
    EXPECT_EQ(dir.read("save000.dat"), "old");
}

TEST(SaveTemporaries, ALiveWritersTemporaryStaysAndItsSaveCompletes) {
    temp_dir dir;
    ChildSave child(dir.path() / "save000.dat");
    ASSERT_TRUE(child.WaitUntilWriting());
    const std::vector<std::string> before = TempFiles(dir);
    ASSERT_EQ(before.size(), 1u);

    // This save cleans the folder as well, so it must recognise that the child still holds its
    // temporary.
    EXPECT_EQ(SaveBuffer(Win(dir.path() / "save001.dat"), "other", 5, false), 1);
    EXPECT_EQ(RemoveStaleSaveTemporaries(Win(dir.path())), 0u);
    EXPECT_EQ(TempFiles(dir), before) << "a save still writing keeps its temporary";

    ASSERT_TRUE(child.Finish());
    EXPECT_EQ(dir.read("save000.dat"), std::string(64 * 1024, 'n'));
    EXPECT_TRUE(TempFiles(dir).empty());
}

TEST(SaveTemporaries, OnlyOurOwnNamesThatNobodyHoldsAreRemoved) {
    struct Case {
        const char* name;
        bool removed;
    };
    // Names with 4, 6 and 8 hex digits between VEL and .tmp are removed, in upper or lower case.
    // No digits, other letters, nine digits, another prefix or a further extension keep a file.
    const Case cases[] = {
        {"VEL1A2B.tmp", true},  {"vel00ff3c.TMP", true},    {"VELABCDEF12.tmp", true},
        {"VEL.tmp", false},     {"VELXYZ.tmp", false},      {"VEL123456789.tmp", false},
        {"OTHER12.tmp", false}, {"VEL1234.tmp.bak", false}, {"save000.dat", false},
    };
    temp_dir dir;
    for (const Case& c : cases)
        dir.write(c.name, "left behind");
    // The name fits the pattern, so only being a folder protects it.
    fs::create_directory(dir.path() / "VEL999.tmp");
    _CFile held;
    std::u16string held_name;
    ASSERT_TRUE(held.create_temp(Win(dir.path()), u"VEL", &held_name));

    // Three is the number of cases marked as removed; neither the folder nor the open file is
    // counted.
    EXPECT_EQ(RemoveStaleSaveTemporaries(Win(dir.path())), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(dir.path() / c.name), !c.removed);
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / "VEL999.tmp")) << "folders are no temporaries";
    EXPECT_TRUE(fs::exists(platform::to_native(held_name))) << "a held temporary stays";

    // Closing does not delete the file. It only ends the hold, so the same name now counts as
    // stale and the next call removes it.
    held.close();
    EXPECT_EQ(RemoveStaleSaveTemporaries(Win(dir.path())), 1u);
    EXPECT_FALSE(fs::exists(platform::to_native(held_name)));
}

TEST(SaveTemporaries, AMissingFolderHasNothingToRemove) {
    temp_dir dir;
    // A folder that does not exist gives a count of 0, so callers need not check for it first.
    EXPECT_EQ(RemoveStaleSaveTemporaries(Win(dir.path() / "none")), 0u);
}

}  // namespace

}  // namespace save_temporaries_test
