/*
 * Checks path handling against real files in a temporary tree: conversion between backslash UTF-16
 * paths and slash UTF-8 ones, lookup that disregards case, and the folders the program starts
 * from. Most lookup tests create entries in one spelling, ask for them in another, and compare the
 * answer with the spelling on disk. Folder listings, the program folder, environment variables and
 * the current folder are shared by the whole process, so whatever a test changes is put back
 * before the next one runs. The cache tests depend on their order of steps: a lookup first fills
 * the listing, then the folder changes behind it.
 */
#include "platform/path.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object, then puts the old
// value back.
class scoped_env {
public:
    // A null `value` removes the variable for the object's lifetime, which is a different state
    // from setting it to an empty string.
    scoped_env(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before anything is changed, because the pointer
        // from getenv may stop being valid once setenv or unsetenv runs.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~scoped_env() {
        // A variable that did not exist before is removed again, not left behind as an empty one.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept and the destructor uses it again, so the name must outlive the
    // object; the tests pass string literals.
    const char* name_;
    // Empty when the variable was not set at all, so that case stays apart from a variable set to
    // "".
    std::optional<std::string> old_;
};

// GoogleTest builds a new fixture object for each test, so each test starts with its own tree.
class Paths : public ::testing::Test {
protected:
    // Runs before the `tree` member is destroyed. Without it, listings and a program folder set by
    // one test would still be there for the next.
    void TearDown() override {
        platform::invalidate_path_cache();
        platform::set_program_folder(u"");
    }

    // `relative` (with '/') under the temporary tree, in the program's form.
    std::u16string Windows(const std::string& relative) const {
        // Lets a test write its literals with '/' and still pass backslash paths to the code under
        // test; a trailing '/' survives as a trailing backslash.
        return platform::from_native((tree.path() / relative).string());
    }
    // Does no lookup: the caller must give the exact spelling on disk, which makes this the
    // expected value to compare results with.
    std::string Native(const std::string& relative) const {
        return (tree.path() / relative).string();
    }
    // Moves a folder's modification time well into the past, so that its
    // listing counts as settled once read.
    void Age(const std::string& relative) const {
        // Creating an entry moves the folder's time back to now, so this has to come after the
        // writes that prepare the folder.
        fs::last_write_time(tree.path() / relative,
                            fs::file_time_type::clock::now() - std::chrono::minutes(10));
    }

    testing_support::temp_dir tree;
};

TEST_F(Paths, ConvertsSeparatorsAndTextAtTheSystemBoundary) {
    struct Case {
        std::u16string_view windows;
        std::string_view native;
    };
    // A drive letter and its colon are dropped, so "C:\game\save" stays absolute as "/game/save"
    // while "d:file", with no separator after the colon, becomes the relative "file". The last
    // rows cover three-byte and four-byte UTF-8; U+1F600 is a surrogate pair on the UTF-16 side.
    const Case cases[] = {
        {u"data\\Circle_11.spr", "data/Circle_11.spr"},
        {u"\\usr\\share\\game\\", "/usr/share/game/"},
        {u"C:\\game\\save", "/game/save"},
        {u"d:file", "file"},
        {u"lang_ja-JP\\\u65e5\u672c.txt", "lang_ja-JP/\xe6\x97\xa5\xe6\x9c\xac.txt"},
        {u"caf\u00e9\\\U0001F600", "caf\xc3\xa9/\xf0\x9f\x98\x80"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::to_native(c.windows), c.native);
        // Paths with a drive cannot make the return trip, since the letter is lost. The size is
        // tested first so that index 1 is not read in a shorter string.
        if (c.windows.size() < 2 || c.windows[1] != u':') {
            EXPECT_EQ(platform::from_native(c.native), c.windows);
        }
    }
    // Half a surrogate pair has no UTF-8 form, so U+FFFD (EF BF BD) takes its place and the
    // letters around it survive.
    EXPECT_EQ(platform::to_native(u"a\xd800z"), "a\xef\xbf\xbdz");  // lone surrogate
    // The byte FF cannot occur in UTF-8; it too becomes U+FFFD instead of making the conversion
    // fail.
    EXPECT_EQ(platform::from_native("a/\xff"), u"a\\\ufffd");
}

TEST_F(Paths, FindsFilesAndFoldersWhateverTheCase) {
    tree.write("Data/Sprite/Circle_11.spr", "x");
    const std::string expected = Native("Data/Sprite/Circle_11.spr");
    // Besides case, the last two spellings bring in a doubled separator, a "." step and a ".."
    // step.
    for (const char* spelling :
         {"Data/Sprite/Circle_11.spr", "data/sprite/circle_11.spr", "DATA/SPRITE/CIRCLE_11.SPR",
          "data//./Sprite/circle_11.Spr", "Data/sprite/../SPRITE/circle_11.spr"}) {
        const std::optional<std::string> found = platform::resolve_path(Windows(spelling));
        // Has to stop the test on failure, because the next line dereferences the optional.
        ASSERT_TRUE(found) << spelling;
        // Compares the file reached and not the text, so the test does not fix how "." and ".."
        // steps are spelled in the result.
        EXPECT_TRUE(fs::equivalent(*found, expected)) << spelling << " -> " << *found;
    }
    // For plain paths the text matters as well: the result carries the names as they are on disk,
    // not as they were asked for.
    EXPECT_EQ(platform::resolve_path(Windows("data/sprite/circle_11.spr")), expected);
    EXPECT_EQ(platform::resolve_path(Windows("DATA/sprite")), Native("Data/Sprite"));
    // A trailing separator on a folder is kept in the result.
    EXPECT_EQ(platform::resolve_path(Windows("data/sprite/")), Native("Data/Sprite/"));
}

TEST_F(Paths, MissingEntriesAreNotFound) {
    tree.write("Data/file.txt", "x");
    EXPECT_FALSE(platform::resolve_path(Windows("data/other.txt")));
    EXPECT_FALSE(platform::resolve_path(Windows("nothing/file.txt")));
    EXPECT_FALSE(platform::resolve_path(Windows("data/file.txt/")));  // not a folder
    // A file in the middle of a path cannot be entered, even though its own name matches.
    EXPECT_FALSE(platform::resolve_path(Windows("data/file.txt/more")));
    EXPECT_FALSE(platform::resolve_path(u""));
}

TEST_F(Paths, FoldsUnicodeCase) {
    // The query below differs from these names in non-ASCII bytes (C3 84 against C3 A4, CE A3
    // against CF 83), so folding only A to Z would not find them.
    tree.write("\xc3\x84rger/\xce\xa3OFIA.txt", "x");  // Ärger/ΣOFIA.txt
    EXPECT_EQ(platform::resolve_path(Windows("\xc3\xa4rger/\xcf\x83ofia.TXT")),
              Native("\xc3\x84rger/\xce\xa3OFIA.txt"));
}

// Letters outside ASCII whose folding lands in it: the Kelvin sign folds to
// "k" and the long s to "s", so such names meet plain ASCII spellings.
TEST_F(Paths, FoldingMeetsAsciiFromOutsideIt) {
    const std::string kelvin_sign = "\xe2\x84\xaa";
    const std::string long_s = "\xc5\xbf";
    const std::string e_acute = "\xc3\xa9";
    tree.write(kelvin_sign + "ey.txt", "x");
    tree.write("Mask.txt", "x");
    // Here the name on disk is the non-ASCII one and the query is plain ASCII; the next check
    // turns this round. A shortcut that skips full folding when either side is ASCII would break
    // one of them.
    EXPECT_EQ(platform::resolve_path(Windows("KEY.TXT")), Native(kelvin_sign + "ey.txt"));
    EXPECT_EQ(platform::resolve_path(Windows("ma" + long_s + "k.txt")), Native("Mask.txt"));
    EXPECT_FALSE(platform::resolve_path(Windows(e_acute + "ey.txt")));  // stays itself
}

// Needs a file system that tells case apart, since both names must exist side by side in one
// folder.
TEST_F(Paths, ExactSpellingWinsOverOtherCases) {
    tree.write("a/File.txt", "upper");
    tree.write("a/file.txt", "lower");
    EXPECT_EQ(platform::resolve_path(Windows("A/file.txt")), Native("a/file.txt"));
    EXPECT_EQ(platform::resolve_path(Windows("A/File.txt")), Native("a/File.txt"));
    // Neither spelling exact: the first in byte order.
    EXPECT_EQ(platform::resolve_path(Windows("A/FILE.TXT")), Native("a/File.txt"));
}

TEST_F(Paths, TriesEveryFolderThatDiffersOnlyByCase) {
    tree.write("Dir/upper.txt", "x");
    tree.write("dir/lower.txt", "x");
    // Neither folder is spelled "DIR". "Dir" comes first in byte order but has no lower.txt, so
    // the search must go back and try "dir" too.
    EXPECT_EQ(platform::resolve_path(Windows("DIR/LOWER.txt")), Native("dir/lower.txt"));
    EXPECT_EQ(platform::resolve_path(Windows("DIR/UPPER.txt")), Native("Dir/upper.txt"));
}

TEST_F(Paths, AnExactFolderThatLeadsNowhereGivesWayToAnotherCase) {
    tree.write("dir/first.txt", "x");
    tree.write("Dir/second.txt", "x");
    tree.write("DIR/deeper/third.txt", "x");
    // "dir" matches exactly and is still not the answer, because it lacks second.txt. An exact
    // folder is preferred, but it does not end the search.
    EXPECT_EQ(platform::resolve_path(Windows("dir/second.txt")), Native("Dir/second.txt"));
    // The same step back has to work when the rest of the path is more than one level deep.
    EXPECT_EQ(platform::resolve_path(Windows("dir/DEEPER/Third.txt")),
              Native("DIR/deeper/third.txt"));
    EXPECT_EQ(platform::resolve_path(Windows("dir/first.txt")), Native("dir/first.txt"));
    // Fails only once none of the three folders turns out to hold the file.
    EXPECT_FALSE(platform::resolve_path(Windows("dir/fourth.txt")));
}

TEST_F(Paths, SeesAFileCreatedAfterTheFolderWasListed) {
    tree.write("Folder/old.txt", "x");
    Age("Folder");
    // The failed lookup is what reads the listing of "Folder" and leaves it in the cache for the
    // next step.
    EXPECT_FALSE(platform::resolve_path(Windows("folder/new_file.txt")));
    tree.write("Folder/New_File.txt", "x");  // changes the folder's time
    EXPECT_EQ(platform::resolve_path(Windows("folder/new_file.txt")),
              Native("Folder/New_File.txt"));
}

TEST_F(Paths, RecentlyChangedFolderIsListedAgain) {
    tree.write("Folder/old.txt", "x");  // the folder's time is now
    const fs::file_time_type recent = fs::last_write_time(tree.path() / "Folder");
    // Reads the listing while the folder's time is still fresh, so an unchanged time later proves
    // nothing.
    EXPECT_FALSE(platform::resolve_path(Windows("folder/new_file.txt")));
    // A change within the same clock tick leaves the folder's time as it was.
    tree.write("Folder/New_File.txt", "x");
    // Puts the earlier time back to imitate a write within the same tick. The lookup below
    // succeeds only if the folder is read again despite the equal time.
    fs::last_write_time(tree.path() / "Folder", recent);
    EXPECT_EQ(platform::resolve_path(Windows("folder/new_file.txt")),
              Native("Folder/New_File.txt"));
}

TEST_F(Paths, InvalidatingTheCacheShowsChangesTheFolderTimeHides) {
    tree.write("Folder/old.txt", "x");
    Age("Folder");
    // Taken after Age, so that restoring it later makes the folder look untouched since it was
    // listed.
    const fs::file_time_type settled = fs::last_write_time(tree.path() / "Folder");
    // This lookup fills the cache with a listing that has only old.txt in it.
    EXPECT_TRUE(platform::resolve_path(Windows("FOLDER/OLD.TXT")));
    tree.write("Folder/New_File.txt", "x");
    // Hides the new file: the folder's time again equals the one seen when it was listed.
    fs::last_write_time(tree.path() / "Folder", settled);
    // The cached listing is still trusted...
    EXPECT_FALSE(platform::resolve_path(Windows("folder/new_file.txt")));
    platform::invalidate_path_cache();
    // ...until it is dropped.
    EXPECT_EQ(platform::resolve_path(Windows("folder/new_file.txt")),
              Native("Folder/New_File.txt"));
}

TEST_F(Paths, RelativePathsStartAtTheCurrentFolder) {
    tree.write("Sub/Inner.txt", "x");
    const fs::path before = fs::current_path();
    fs::current_path(tree.path());
    const std::optional<std::string> found = platform::resolve_path(u"sub\\inner.TXT");
    // The current folder belongs to the whole process, so it is restored before the result is
    // checked.
    fs::current_path(before);
    // A relative request gives a relative result; the current folder is not put in front of it.
    EXPECT_EQ(found, "Sub/Inner.txt");
}

TEST_F(Paths, ProgramFolderCanBeSetAndReset) {
    platform::set_program_folder(u"\\opt\\game");
    // A missing trailing separator is added, and the next check shows that one already there is
    // not doubled.
    EXPECT_EQ(platform::program_folder(), u"\\opt\\game\\");
    platform::set_program_folder(Windows("root") + u"\\");
    EXPECT_EQ(platform::program_folder(), Windows("root") + u"\\");

    {
        scoped_env env("ORBELLE_PROGRAM_FOLDER", Native("from_env").c_str());
        platform::set_program_folder(u"");
        // No "from_env" folder was ever created in the tree, so the value of the variable is taken
        // without checking that it exists.
        EXPECT_EQ(platform::program_folder(), Windows("from_env") + u"\\");
    }
    // With the variable removed, the folder has to come from the running executable.
    scoped_env env("ORBELLE_PROGRAM_FOLDER", nullptr);
    platform::set_program_folder(u"");
    const std::u16string folder = platform::program_folder();
    ASSERT_EQ(folder.back(), u'\\');
    // On Linux this link names the file of the running process, which gives an independent answer
    // to compare with.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    // Plain joining works because the folder ends in a separator, as asserted above. The
    // comparison is by file, so differently spelled paths to the same executable still pass.
    EXPECT_TRUE(fs::equivalent(platform::to_native(folder) + exe.filename().string(), exe));
}

TEST_F(Paths, UserFoldersFollowTheXdgVariables) {
    // Declared outside the inner block because the fallbacks at the end of the test are built from
    // it.
    scoped_env home("HOME", "/home/player");
    {
        scoped_env data("XDG_DATA_HOME", "/srv/data/");
        scoped_env config("XDG_CONFIG_HOME", "/srv/config");
        // The trailing '/' given in the variable is dropped.
        EXPECT_EQ(platform::user_data_folder(), "/srv/data");
        EXPECT_EQ(platform::user_config_folder(), "/srv/config");
    }
    scoped_env data("XDG_DATA_HOME", "relative/data");  // ignored
    scoped_env config("XDG_CONFIG_HOME", "");           // ignored
    // With no usable XDG value, both folders fall back to fixed places below HOME.
    EXPECT_EQ(platform::user_data_folder(), "/home/player/.local/share");
    EXPECT_EQ(platform::user_config_folder(), "/home/player/.config");
}

}  // namespace

namespace {

TEST(DisplayPath, ShowsPathsAsTheShellPrintsThem) {
    struct Case {
        const char16_t* path;
        const char16_t* shown;
    };
    // A drive letter is dropped and separators are turned, while a relative path stays relative
    // and a path that already has '/' passes through unchanged.
    const Case cases[] = {
        {u"\\root\\Documents\\VelmarchWorks\\", u"/root/Documents/VelmarchWorks/"},
        {u"C:\\game\\orbelle_4.log", u"/game/orbelle_4.log"},
        {u"save\\save000.dat", u"save/save000.dat"},
        {u"/already/native", u"/already/native"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::display_path(c.path), c.shown) << platform::to_native(c.path);
}

}  // namespace
