// Where the game finds its data without --data, and the message without it.

#include "app/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/codepage.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::temp_dir;

TEST(DataFolder, PackedArchivesOrAScriptFolderAreGameData) {
    struct Case {
        const char* entry;
        bool folder;
        bool data;
    };
    const Case cases[] = {
        {"demo.pak", false, true},        {"SCRIPT.PAK", false, true},
        {"script", true, true},           {"Script", true, true},
        {"lang_en-US.bin", false, false}, {"pictures.pak", true, false},
        {"notes.pak.txt", false, false},  {"script", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each row needs its own folder: the demo.pak of the first row would otherwise turn the
        // later rejections into matches.
        temp_dir dir;
        if (c.folder)
            fs::create_directories(dir.path() / c.entry);
        else
            dir.write(c.entry, "x");
        EXPECT_EQ(HoldsGameData(dir.path()), c.data);
    }
    temp_dir empty;
    EXPECT_FALSE(HoldsGameData(empty.path()));
    // A path that does not exist has to answer false as well, not throw.
    EXPECT_FALSE(HoldsGameData(empty.path() / "missing"));
}

// A build tree (build/app/orbelle_4 beside build/data), an installed data
// folder, and the executable's own folder.
class DataFolderSearch : public ::testing::Test {
protected:
    fs::path Exe() const { return dir_.path() / "build" / "app"; }
    fs::path BuildData() const { return dir_.path() / "build" / "data"; }
    fs::path Installed() const { return dir_.path() / "share" / "orbelle_4"; }
    // Makes a folder count as game data. The write helper takes a name relative to the temporary
    // folder, so the full path is cut back to, for example, build/data/demo.pak.
    void Fill(const fs::path& folder) const {
        fs::create_directories(folder);
        dir_.write(fs::relative(folder / "demo.pak", dir_.path()).string(), "PAK");
    }
    // Only the executable's folder exists at first; the other two candidates appear when a test
    // fills them, so an unfilled one is a missing folder.
    void SetUp() override { fs::create_directories(Exe()); }

    temp_dir dir_;
};

TEST_F(DataFolderSearch, TheBuildTreesDataOneFolderUpIsFound) {
    Fill(BuildData());
    Fill(Installed());
    // The empty first argument means that no folder was given. Two candidates hold data, which
    // shows that the order decides, and looked_in still lists the installed folder that comes
    // after the match.
    const DataFolderChoice choice = ChooseDataFolder({}, Exe(), Installed());
    ASSERT_TRUE(choice.folder);
    EXPECT_EQ(*choice.folder, BuildData());
    ASSERT_EQ(choice.looked_in.size(), 3u);
    EXPECT_EQ(choice.looked_in[0], Exe());
    EXPECT_EQ(choice.looked_in[1], BuildData());
    EXPECT_EQ(choice.looked_in[2], Installed());
}

TEST_F(DataFolderSearch, DataBesideTheExecutableComesFirstAndTheInstalledFolderLast) {
    Fill(Installed());
    const DataFolderChoice installed = ChooseDataFolder({}, Exe(), Installed());
    ASSERT_TRUE(installed.folder);
    EXPECT_EQ(*installed.folder, Installed());
    Fill(Exe());
    Fill(BuildData());
    const DataFolderChoice beside = ChooseDataFolder({}, Exe(), Installed());
    ASSERT_TRUE(beside.folder);
    EXPECT_EQ(*beside.folder, Exe());
}

TEST_F(DataFolderSearch, AGivenFolderIsTheOnlyOneLookedIn) {
    Fill(BuildData());
    const fs::path given = dir_.path() / "empty";
    fs::create_directories(given);
    const DataFolderChoice choice = ChooseDataFolder(given, Exe(), Installed());
    EXPECT_FALSE(choice.folder);
    ASSERT_EQ(choice.looked_in.size(), 1u);
    EXPECT_EQ(choice.looked_in[0], given);
}

TEST_F(DataFolderSearch, WithoutDataTheMessageNamesEveryFolderAndTheDataOption) {
    const DataFolderChoice choice = ChooseDataFolder({}, Exe(), Installed());
    EXPECT_FALSE(choice.folder);
    const std::string message = platform::utf16_to_utf8(NoDataMessage(choice.looked_in)).value();
    // The line breaks around the path demand a whole line, indented by two spaces, for each
    // folder.
    for (const fs::path& folder : {Exe(), BuildData(), Installed()})
        EXPECT_NE(message.find("\n  " + folder.string() + "\n"), std::string::npos) << message;
    EXPECT_NE(message.find("--data"), std::string::npos) << message;
    EXPECT_NE(message.find("*.pak"), std::string::npos) << message;
}

}  // namespace
