/*
 * Checks how a kind number and a name become a full path, and how the placeholder in it is later
 * resolved to a language folder, the neutral path or an archive. Outside the UserFolders tests,
 * each test works in a FileTree, whose Program() is the base of the expected read paths. Some
 * kinds choose between file types by what exists, so files are written before the path is asked
 * for. Write paths start from cached roots; the WriteKinds fixture therefore redirects the
 * environment first and rebuilds the tables afterwards.
 */
#include "base/files/file_kinds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_access.h"
#include "base/files/file_find_data.h"
#include "base/files/localized_path.h"
#include "base/log.h"
#include "platform/path.h"
#include "platform/user_folders.h"
#include "support/file_tree.h"
#include "support/temp_dir.h"

namespace files_kinds_test {

namespace {

using file_testing::FileTree;
using file_testing::LogLines;
using file_testing::Utf8;
using testing_support::temp_dir;

// Read paths carry this marker where a language folder may go. ResolveLocalizedPath turns it into
// a folder such as lang_ja-JP or drops it.
const std::u16string kPh = kLocalizePoint;

// Sets an environment variable while it lives; nullopt unsets it.
class ScopedEnv {
public:
    // The old value is copied into old_ before the change, since the pointer getenv returns may no
    // longer be valid after setenv or unsetenv.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::u16string Windows(const std::filesystem::path& native) {
    return platform::from_native(native.string());
}

struct ReadCase {
    int kind;
    const char16_t* name;     // null: the number 7
    std::u16string expected;  // below the program folder
};

// The placeholder stands before the kind's folder, except in kind 3, where it follows doc, and
// some kinds have none. Kind 6 adds .scb to boot but leaves _variable.esc with the extension it
// has.
TEST(FileKinds, ReadKindsBuildTheirFolderPlaceholderAndExtension) {
    FileTree tree;
    const std::vector<ReadCase> cases = {
        {0, u"x\\y.txt", u"x\\y.txt"},
        {1, nullptr, u"music\\bgm07a.wav"},
        {2, u"op", u"movie\\op.avi"},
        {3, u"manual.txt", u"doc\\" + kPh + u"manual.txt"},
        {4, u"items", kPh + u"data\\items.dat"},
        {6, u"boot", kPh + u"script\\boot.scb"},
        {6, u"_variable.esc", kPh + u"script\\_variable.esc"},
        {7, u"main", kPh + u"script\\main.lua"},
        {9, u"se001", u"sound\\se001.wav"},
        {16, u"hero", kPh + u"model\\hero.model3.json"},
        {19, u"spark", kPh + u"bmp\\effect\\spark.png"},
        {22, u"f01", u"mesh\\map\\f01way.x"},
        {23, u"f01", u"mesh\\map\\f01plane.x"},
        {25, u"slime", kPh + u"mesh\\enemy\\slime.x"},
        {27, u"b", u"mesh\\bmd\\b.bmd"},
    };
    for (const ReadCase& c : cases) {
        const char16_t* path = c.name ? CreateFileName(GetReadKindTable(), c.kind, c.name)
                                      : CreateFileName(GetReadKindTable(), c.kind, 7);
        EXPECT_EQ(Utf8(path), Utf8(tree.Program() + c.expected)) << "kind " << c.kind;
    }
}

// Kind 8 stands for the .ogg file and gives way to .wav when that file is found neither loose nor
// in an archive. The last kind needs no file, so a caller still gets a path when nothing exists.
TEST(FileKinds, MissingFileFallsBackToTheNextKind) {
    FileTree tree;
    const std::u16string ogg = tree.Program() + u"sound\\se001.ogg";
    const std::u16string wav = tree.Program() + u"sound\\se001.wav";
    // Neither exists: the last kind of the chain.
    EXPECT_EQ(Utf8(CreateFileName(GetReadKindTable(), 8, u"se001")), Utf8(wav));
    tree.Write("sound/se001.ogg", "OggS");
    EXPECT_EQ(Utf8(CreateFileName(GetReadKindTable(), 8, u"se001")), Utf8(ogg));
    tree.Remove("sound");
    tree.MountArchive("data.pak", {{u"sound\\se001.ogg", "OggS"}});
    EXPECT_EQ(Utf8(CreateFileName(GetReadKindTable(), 8, u"se001")), Utf8(ogg));
    EXPECT_EQ(Utf8(CreateFileName(GetReadKindTable(), 8, u"se002")),
              Utf8(tree.Program() + u"sound\\se002.wav"));
}

TEST(FileKinds, FallbackTestFindsFilesInLanguageFolders) {
    FileTree tree;
    tree.Write("lang_ja-JP/bmp/title.png", "png");
    EXPECT_EQ(Utf8(CreateFileName(GetReadKindTable(), 17, u"title")),
              Utf8(tree.Program() + kPh + u"bmp\\title.png"));
    EXPECT_EQ(Utf8(CreateFileName(GetReadKindTable(), 17, u"back")),
              Utf8(tree.Program() + kPh + u"bmp\\back.jpg"));
}

// 0x8007054F is the HRESULT form of ERROR_INTERNAL_ERROR. An unknown kind leaves the buffer as it
// was, unlike a path that does not fit, which empties it.
TEST(FileKinds, UnknownKindGivesEmptyTextOrInternalErrorAndLogsNothing) {
    FileTree tree;
    LogLines log;
    EXPECT_EQ(Utf8(CreateFileName(GetReadKindTable(), 99, u"x")), "");
    EXPECT_EQ(Utf8(CreateWriteFileName(GetWriteKindTable(), 99, u"x")), "");
    char16_t buffer[64] = u"untouched";
    EXPECT_EQ(CreateFileNameToBuffer(buffer, 64, GetReadKindTable(), 99, u"x"),
              MakeHResult(0x8007054F));
    EXPECT_EQ(Utf8(buffer), "untouched");
    EXPECT_EQ(CreateWriteFileNameToBuffer(buffer, 64, GetWriteKindTable(), 99, u"x"),
              MakeHResult(0x8007054F));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(FileKinds, PathThatDoesNotFitGivesEmptyTextAndOneLogLine) {
    FileTree tree;
    const std::u16string program = tree.Program();
    struct Case {
        std::size_t capacity;
        const char16_t* name;
        HRESULT expected;
        const char* line;
    };
    // Kind 2 appends the folder movie with its backslash (6 units), the name and .avi. For
    // a_long_name (11) that is 17 units plus a terminator before the extension: 12 spare units are
    // too few, while 18 hold it exactly and leave nothing for .avi. With no spare unit the base
    // folder lacks room for its terminator.
    const std::vector<Case> cases = {
        // The base folder itself does not fit.
        {program.size(), u"a", MakeHResult(0x8007007A), "error: CreateFileName: 8007007a "},
        // The formatted name does not fit: the run-time's ERANGE.
        {program.size() + 12, u"a_long_name", MakeHResult(0x80070216),
         "error: CreateFileName: 80070216 "},
        // The name fits, its extension does not.
        {program.size() + 18, u"a_long_name", MakeHResult(0x8007007A),
         "error: CreateFileName: 8007007a "},
        {0, u"a", MakeHResult(0x8007007A), "error: CreateFileName: 8007007a "},
    };
    for (const Case& c : cases) {
        LogLines log;
        // Filled with # so that an emptied buffer can be told from an untouched one. The extra
        // unit gives capacity 0 a real pointer, so that case tests the size and not a null buffer.
        std::vector<char16_t> buffer(c.capacity + 1, u'#');
        EXPECT_EQ(CreateFileNameToBuffer(buffer.data(), c.capacity, GetReadKindTable(), 2, c.name),
                  c.expected)
            << c.capacity;
        if (c.capacity > 0) {
            EXPECT_EQ(buffer[0], u'\0');
        }
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
    }
    LogLines log;
    EXPECT_EQ(CreateFileNameToBuffer(nullptr, 10, GetReadKindTable(), 0, u"a"), E_INVALIDARG);
    // 400 units are more than CreateFileName can hold, so it gives empty text. This call and the
    // null buffer above account for the two log lines.
    const std::u16string very_long(400, u'n');
    EXPECT_EQ(Utf8(CreateFileName(GetReadKindTable(), 0, very_long)), "");
    EXPECT_EQ(log.Lines().size(), 2u);
}

// Points the documents and application data folders at temporary ones, so that the roots built on
// them do not lead into the user's own folders.
class WriteKinds : public ::testing::Test {
protected:
    WriteKinds()
        : documents_env_("XDG_DOCUMENTS_DIR", documents_.path().string()),
          data_env_("XDG_DATA_HOME", data_.path().string()) {
        // Building the tables forgets the cached roots of the documents
        // folder and the application data.
        InitFileKindTables(u"VelmarchWorks\\orbelle_4");
    }
    // Puts back the subfolder, which a test may have changed, and drops cached roots that name
    // this test's temporary folders. The body runs before the members are destroyed.
    ~WriteKinds() override { InitFileKindTables(u"VelmarchWorks\\orbelle_4"); }

    std::u16string Documents() const { return Windows(documents_.path()); }

    FileTree tree_;
    temp_dir documents_;
    temp_dir data_;
    // Both variables are declared after the folders because their initializers read documents_ and
    // data_. Destruction in reverse order then restores the environment before the folders go.
    ScopedEnv documents_env_;
    ScopedEnv data_env_;
};

TEST_F(WriteKinds, EachKindLandsBelowItsRoot) {
    const std::u16string game = Documents() + u"\\VelmarchWorks\\orbelle_4\\";
    const std::u16string temp = Windows(platform::temp_folder()) + u"\\";
    EXPECT_EQ(Utf8(CreateWriteFileName(GetWriteKindTable(), 0, u"memo.txt")),
              Utf8(game + u"memo.txt"));
    // The number is padded to three digits. Kind 2 uses the same folder and file name but starts
    // from the documents folder itself, without the game's subfolder.
    EXPECT_EQ(Utf8(CreateWriteFileName(GetWriteKindTable(), 1, 3)),
              Utf8(game + u"save\\save003.dat"));
    EXPECT_EQ(Utf8(CreateWriteFileName(GetWriteKindTable(), 2, 3)),
              Utf8(Documents() + u"\\save\\save003.dat"));
    EXPECT_EQ(Utf8(CreateWriteFileName(GetWriteKindTable(), 3, u"VEL", u"x1")),
              Utf8(temp + u"VEL\\x1.tmp"));
    EXPECT_EQ(Utf8(CreateWriteFileName(GetWriteKindTable(), 4, u"map.txt")),
              Utf8(game + u"edit\\map.txt"));
    EXPECT_EQ(Utf8(CreateWriteFileName(GetWriteKindTable(), 5, u"cache")),
              Utf8(Windows(data_.path()) + u"\\VelmarchWorks\\orbelle_4\\cache"));
}

// Root 3 is the documents folder without the game's subfolder. Numbers that are no root, here 0
// and 7, give empty text rather than a path.
TEST_F(WriteKinds, RootsEndWithBackslashAndUnknownRootsAreEmpty) {
    EXPECT_EQ(Utf8(GetWriteRootFolder(3)), Utf8(Documents() + u"\\"));
    EXPECT_EQ(Utf8(GetWriteRootFolder(0)), "");
    EXPECT_EQ(Utf8(GetWriteRootFolder(7)), "");
}

TEST_F(WriteKinds, SubfolderGetsOneBackslashOnEachSide) {
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"Maker\\Game", u"\\Maker\\Game\\"},
        {u"\\Maker\\Game\\", u"\\Maker\\Game\\"},
        {u"", u"\\"},
    };
    for (const auto& [text, subfolder] : cases) {
        // Setting the subfolder through root 1 also changes root 4, the application data.
        // Backslashes that are already there are not doubled, and an empty subfolder leaves just
        // one.
        SetRootSubfolder(1, text);
        EXPECT_EQ(Utf8(GetWriteRootFolder(1)), Utf8(Documents() + subfolder)) << Utf8(text);
        EXPECT_EQ(Utf8(GetWriteRootFolder(4)), Utf8(Windows(data_.path()) + subfolder));
    }
}

// The file is named after the last part of the subfolder, orbelle_4. The first request fixes the
// path, so a later SetRootSubfolder no longer moves it.
TEST_F(WriteKinds, LogFileIsNamedOnceInTheGameFolder) {
    const std::u16string expected = Documents() + u"\\VelmarchWorks\\orbelle_4\\orbelle_4.log";
    EXPECT_EQ(Utf8(GetLogFilePath()), Utf8(expected));
    EXPECT_EQ(Utf8(GetLogFilePathText()), Utf8(expected));
    SetRootSubfolder(1, u"Other");
    EXPECT_EQ(Utf8(GetLogFilePath()), Utf8(expected));
    // The kept path would outlast the fixture and its temporary folder, so it is reset here.
    SetLogFilePath(u"");
}

// The environment variable comes first, then user-dirs.dirs in the configuration folder, then
// Documents below HOME. A value that is not an absolute path is passed over.
TEST(UserFolders, DocumentsComeFromTheVariableTheUserDirsFileOrHome) {
    temp_dir home;
    temp_dir config;
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv config_env("XDG_CONFIG_HOME", config.path().string());
    {
        ScopedEnv documents_env("XDG_DOCUMENTS_DIR", std::nullopt);
        EXPECT_EQ(platform::documents_folder(), home.path().string() + "/Documents");
        // Only the XDG_DOCUMENTS_DIR line counts here. $HOME is expanded, each escaped quote
        // becomes a plain one and the final slash is dropped.
        config.write("user-dirs.dirs",
                     "# written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Papers\\\"/\"\n");
        EXPECT_EQ(platform::documents_folder(), home.path().string() + "/My \"Papers\"");
        config.write("user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
        EXPECT_EQ(platform::documents_folder(), "/srv/docs");
        config.write("user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"relative\"\n");
        EXPECT_EQ(platform::documents_folder(), home.path().string() + "/Documents");
    }
    ScopedEnv documents_env("XDG_DOCUMENTS_DIR", "/data/papers/");
    EXPECT_EQ(platform::documents_folder(), "/data/papers");
}

// A TMPDIR that is not absolute is ignored in favour of /tmp; an absolute one loses its final
// slash.
TEST(UserFolders, TempFolderIsTmpdirWhenAbsolute) {
    {
        ScopedEnv tmpdir("TMPDIR", "/var/tmp/");
        EXPECT_EQ(platform::temp_folder(), "/var/tmp");
    }
    ScopedEnv tmpdir("TMPDIR", "relative");
    EXPECT_EQ(platform::temp_folder(), "/tmp");
}

TEST(LocalizedPath, LanguageThenNeutralThenEnglishAsLooseFiles) {
    FileTree tree;
    const std::u16string path = CreateFileName(GetReadKindTable(), 6, u"_variable.esc");
    ASSERT_EQ(Utf8(path), Utf8(tree.Program() + kPh + u"script\\_variable.esc"));
    tree.Write("lang_ja-JP/script/_variable.esc", "ja");
    tree.Write("script/_variable.esc", "neutral");
    tree.Write("lang_en-US/script/_variable.esc", "en");

    // Each step names what to remove after its check, which uncovers the next candidate: without
    // lang_ja-JP the neutral file wins, and without script the English one.
    const std::vector<std::pair<const char*, std::u16string>> steps = {
        {"lang_ja-JP", tree.Program() + u"lang_ja-JP\\script\\_variable.esc"},
        {"script", tree.Program() + u"script\\_variable.esc"},
        {"lang_en-US", tree.Program() + u"lang_en-US\\script\\_variable.esc"},
        // Nothing loose: the neutral path, which the reader looks up in the
        // archives.
        {nullptr, tree.Program() + u"script\\_variable.esc"},
    };
    for (const auto& [remove_after, expected] : steps) {
        FileFindData find;
        int in_archive = -1;
        LocalizedPathStatus status;
        status.find = &find;
        status.in_archive = &in_archive;
        EXPECT_EQ(Utf8(ResolveLocalizedPath(path.c_str(), &status)), Utf8(expected));
        EXPECT_EQ(status.has_placeholder, 1);
        // In the last step a path comes back although found is 0, so a returned path is no proof
        // that a loose file exists.
        EXPECT_EQ(status.found, remove_after ? 1 : 0);
        if (remove_after) {
            EXPECT_EQ(in_archive, 0);
            EXPECT_EQ(Utf8(find.name), Utf8(expected));
            tree.Remove(remove_after);
        }
    }
}

TEST(LocalizedPath, PathWithoutPlaceholderIsReturnedAsItIs) {
    FileTree tree;
    LocalizedPathStatus status;
    // Set to 1 beforehand to show that the call clears both flags even when it has nothing to
    // resolve.
    status.has_placeholder = 1;
    status.found = 1;
    EXPECT_EQ(Utf8(ResolveLocalizedPath(u"movie\\op.avi", &status)), "movie\\op.avi");
    EXPECT_EQ(status.has_placeholder, 0);
    EXPECT_EQ(status.found, 0);
    EXPECT_EQ(Utf8(ResolveLocalizedPath(nullptr, nullptr)), "");
}

TEST(LocalizedPath, EnglishFolderIsTheCurrentOneForEnglish) {
    FileTree tree("en-US");
    tree.Write("lang_en-US/data/a.dat", "en");
    const std::u16string path = CreateFileName(GetReadKindTable(), 4, u"a");
    EXPECT_EQ(Utf8(ResolveLocalizedPath(path.c_str(), nullptr)),
              Utf8(tree.Program() + u"lang_en-US\\data\\a.dat"));
}

TEST(LocalizedPath, LookupEndsInTheArchives) {
    FileTree tree;
    tree.MountArchive("data.pak", {{u"lang_ja-JP\\script\\_variable.esc", "packed"}});
    const std::u16string path = CreateFileName(GetReadKindTable(), 6, u"_variable.esc");
    FileFindData find;
    int in_archive = -1;
    EXPECT_TRUE(FileExists(path.c_str(), &find, &in_archive));
    EXPECT_EQ(in_archive, 1);
    EXPECT_EQ(find.size, 6u);
    // The loose file is only the English fallback, yet it beats the packed file in the current
    // language.
    tree.Write("lang_en-US/script/_variable.esc", "loose english");
    EXPECT_TRUE(FileExists(path.c_str(), &find, &in_archive));
    EXPECT_EQ(in_archive, 0) << "a loose file comes before the archives";
}

class LocalizeFileNameTest : public ::testing::Test {
protected:
    HRESULT Localize(const char16_t* name, std::size_t capacity = 1024) {
        // result_ is read up to the terminator, so the call must leave the buffer terminated after
        // a failure as well.
        buffer_.assign(capacity + 1, u'#');
        const HRESULT hr = LocalizeFileName(buffer_.data(), capacity, name);
        result_ = buffer_.data();
        return hr;
    }

    FileTree tree_;
    std::vector<char16_t> buffer_;
    std::u16string result_;
};

// Each file exists in one place only, so each name tests one rule. S_OK also covers c.esc and
// e.esc, whose result is simply the neutral full path.
TEST_F(LocalizeFileNameTest, FindsLanguageNeutralEnglishAndArchivedVariants) {
    const std::u16string program = tree_.Program();
    tree_.Write("lang_ja-JP/script/a.esc", "");
    tree_.Write("script/lang_ja-JP/b.esc", "");
    tree_.Write("script/c.esc", "");
    tree_.Write("lang_en-US/script/d.esc", "");
    tree_.MountArchive("data.pak", {{u"script\\e.esc", "e"}});
    const std::vector<std::pair<const char16_t*, std::u16string>> found = {
        {u"script\\a.esc", program + u"lang_ja-JP\\script\\a.esc"},
        {u"script\\b.esc", program + u"script\\lang_ja-JP\\b.esc"},
        {u"script\\c.esc", program + u"script\\c.esc"},
        {u"script\\d.esc", program + u"lang_en-US\\script\\d.esc"},
        {u"script\\e.esc", program + u"script\\e.esc"},
    };
    for (const auto& [name, expected] : found) {
        EXPECT_EQ(Localize(name), S_OK) << Utf8(name);
        EXPECT_EQ(Utf8(result_), Utf8(expected));
    }
    const std::u16string absolute = program + u"script\\a.esc";
    EXPECT_EQ(Localize(absolute.c_str()), S_OK);
    EXPECT_EQ(Utf8(result_), Utf8(program + u"lang_ja-JP\\script\\a.esc"));
}

TEST_F(LocalizeFileNameTest, GivesTheFullPathUnchangedWhenNothingIsToBeDone) {
    const std::u16string program = tree_.Program();
    tree_.Write("lang_ja-JP/script/a.esc", "");
    const std::u16string placeholder = u"script\\" + kPh + u"a.esc";
    // No case has a variant to switch to: the first file exists nowhere, the next two already name
    // a language folder, the fourth carries the placeholder and the last lies outside the program
    // folder. S_FALSE tells these full paths from a match.
    const std::vector<std::pair<const char16_t*, std::u16string>> unchanged = {
        {u"script\\missing.esc", program + u"script\\missing.esc"},
        {u"lang_ja-JP\\script\\a.esc", program + u"lang_ja-JP\\script\\a.esc"},
        {u"script\\LANG_EN-US\\a.esc", program + u"script\\LANG_EN-US\\a.esc"},
        {placeholder.c_str(), program + placeholder},
        {u"\\elsewhere\\script\\a.esc", u"\\elsewhere\\script\\a.esc"},
    };
    for (const auto& [name, expected] : unchanged) {
        EXPECT_EQ(Localize(name), S_FALSE) << Utf8(name);
        EXPECT_EQ(Utf8(result_), Utf8(expected));
    }
}

TEST_F(LocalizeFileNameTest, RefusesMissingArgumentsAndShortBuffers) {
    EXPECT_EQ(LocalizeFileName(nullptr, 10, u"a"), E_INVALIDARG);
    char16_t one[1];
    EXPECT_EQ(LocalizeFileName(one, 1, nullptr), E_INVALIDARG);
    EXPECT_EQ(LocalizeFileName(one, 0, u"a"), MakeHResult(0x8007007A));
    EXPECT_EQ(Localize(u"script\\missing.esc", 8), MakeHResult(0x80070216));
    EXPECT_EQ(Utf8(result_), "");
    // This name is too long for the 1024 units as well, yet the code differs from that of the
    // 8-unit buffer above, so callers have to expect both.
    const std::u16string huge(33000, u'x');
    EXPECT_EQ(Localize(huge.c_str()), MakeHResult(0x8007007A));
}

TEST(NarrowNames, ConvertFromTheirCodePage) {
    FileTree tree;
    char16_t buffer[kNarrowNameCapacity];
    // The bytes 82 A0 are one character in code page 932, so the count is 1 plus the 4 of .txt;
    // the terminator is not counted.
    EXPECT_EQ(MultiByteToWideBuffer(932, buffer, "\x82\xA0.txt"), 5);
    EXPECT_EQ(Utf8(buffer), "\xE3\x81\x82.txt");
    EXPECT_EQ(MultiByteToWideBuffer(932, buffer, nullptr), 0);
    EXPECT_EQ(Utf8(buffer), "");
    // FF cannot occur in UTF-8, so the conversion fails, which shows as a count of 0 here and as
    // empty text from MultiByteToWide.
    EXPECT_EQ(MultiByteToWideBuffer(65001, buffer, "\xFF"), 0);
    EXPECT_EQ(Utf8(MultiByteToWide(932, "\x82\xA0")), "\xE3\x81\x82");
    EXPECT_EQ(Utf8(MultiByteToWide(65001, "\xFF")), "");
    EXPECT_EQ(Utf8(CreateFileNameA(0, "*.pak")), Utf8(tree.Program() + u"*.pak"));
}

}  // namespace

}  // namespace files_kinds_test
