// "gametool dialog": the settings sheet at its tabs, drawn
// and compared with its reviewed picture, and listed window by window.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "screen/kit/shot_compare.h"
#include "support/lang_tree.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace dialog_tool_test {

// Runs gametool as a child process for each dialog and judges it from outside, by its exit status,
// the picture it writes for --shot and the window listing it prints for --dump. Each test works in
// its own temporary folder, and RunGametool sends everything the tool prints to a file there. Read
// brings that file back, either as the explanation of a failed run or as the listing to search.
// Pictures are loaded and compared with the file of the same name under shell/fixtures, in later
// tests through ExpectReviewed. The run has to end before its files are read, which holds because
// std::system waits for the command.
int RunGametool(const std::string& arguments, const std::filesystem::path& output,
                const std::string& environment = {}) {
    // The environment text is pasted directly before the first assignment, so a caller's text must
    // end with a space. SDL's offscreen driver needs no display, and LP_NUM_THREADS=0 turns off
    // Mesa's software rendering threads. The redirection of 2 has to follow that of standard
    // output, or error messages would miss the file. The quotes keep paths with spaces in one
    // piece.
    const std::string command =
        environment + "SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=0 \"" TAVRIN_GAMETOOL "\" " +
        arguments + " >\"" + output.string() + "\" 2>&1";
    // std::system gives a wait status and not the exit code: on Linux an exit with 2 arrives as
    // 512, and WEXITSTATUS turns it back into 2.
    const int status = std::system(command.c_str());
    // A run that did not exit normally gives -1, which equals none of the statuses 0, 1 and 2 that
    // the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns the whole file as one string. A file that cannot be opened gives an empty string and no
// error, so a missing listing shows up as a failed search with nothing printed after it.
std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DialogTool, TheSheetAtItsFourthTabMatchesItsReviewedPicture) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "dialog_131_tab3.png";
    // Tabs are counted from 0, so --tab 3 is the fourth. The text after << is evaluated only when
    // the assertion fails, so the log is read only then.
    ASSERT_EQ(RunGametool("dialog 131 --tab 3 --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    screen_kit::shot_t shot;
    screen_kit::shot_t golden;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    ASSERT_TRUE(screen_testing::load_shot(
        testing_support::test_source_dir() / "shell/fixtures/dialog_131_tab3.png", golden, error))
        << error;
    // Both pictures must have loaded by now: the ASSERT lines above leave the test otherwise, so
    // an empty picture is never compared.
    const screen_testing::compare_result_t result =
        screen_testing::compare_shot(shot, golden, shot_path);
    EXPECT_TRUE(result.pass) << result.message;
}

// A program folder with the program's icon drawn from its description and
// the safe-start notice's help text.
std::filesystem::path MakeProgramFolder(const std::filesystem::path& dir) {
    const std::filesystem::path program = dir / "program";
    // create_directories makes the missing parents too, so the program folder itself needs no
    // call. The doc folder must exist before the help text is written, because std::ofstream
    // creates no folders.
    std::filesystem::create_directories(program / "bmp");
    std::filesystem::create_directories(program / "doc");
    // The icon's description lies in the data folder beside the tests' source folder, so the path
    // goes up one level first.
    const std::filesystem::path icon_source =
        testing_support::test_source_dir().parent_path() / "data" / "bmp" / "icon100.picture.json";
    // EXPECT_EQ and not ASSERT_EQ, because a fatal assertion returns without a value and does not
    // compile in a function that returns a path. A failed drawing is recorded and the folder is
    // still returned.
    EXPECT_EQ(RunGametool("picture draw \"" + icon_source.string() + "\" \"" +
                              (program / "bmp" / "icon100.png").string() + "\"",
                          dir / "picture.txt"),
              0)
        << Read(dir / "picture.txt");
    const std::u16string help =
        u"The game did not end normally the last time it ran.\r\n\r\nStart the game to play on, "
        u"or send a support email: the log of that run goes with it.";
    std::ofstream out(program / "doc" / "emergency.txt", std::ios::binary);
    // The byte order mark of little-endian UTF-16. The length is given explicitly, so the two
    // bytes are written as they stand.
    out.write("\xFF\xFE", 2);
    for (char16_t c : help) {
        // Low byte first, to agree with the mark above: 'T', 0x0054, is written as 54 00. Writing
        // the bytes one by one keeps the file the same on a machine of either byte order.
        const char bytes[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        out.write(bytes, 2);
    }
    // The stream is closed as the function returns, so the help text is completely on disk before
    // a caller starts the tool on this folder.
    return program;
}

TEST(DialogTool, TheAboutBoxAndTheSafeStartNoticeMatchTheirReviewedPictures) {
    testing_support::temp_dir dir;
    const std::filesystem::path program = MakeProgramFolder(dir.path());
    // Both dialogs use the one program folder made above. A failed ASSERT leaves the whole test,
    // so if 128 cannot be drawn, 134 is not tried; the trace tells which number failed.
    for (const char* number : {"128", "134"}) {
        SCOPED_TRACE(number);
        const std::string name = std::string("dialog_") + number + ".png";
        const std::filesystem::path shot_path = dir.path() / name;
        ASSERT_EQ(RunGametool(std::string("dialog ") + number + " --program-folder \"" +
                                  program.string() + "\" --shot \"" + shot_path.string() + "\"",
                              dir.path() / "log.txt"),
                  0)
            << Read(dir.path() / "log.txt");
        screen_kit::shot_t shot;
        screen_kit::shot_t golden;
        std::string error;
        ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
        ASSERT_TRUE(screen_testing::load_shot(
            testing_support::test_source_dir() / "shell/fixtures" / name, golden, error))
            << error;
        const screen_testing::compare_result_t result =
            screen_testing::compare_shot(shot, golden, shot_path);
        EXPECT_TRUE(result.pass) << result.message;
    }
}

// The name selects the fixture and also labels the failure. A failed ASSERT in here returns only
// from this helper: the test is marked as failed, but the caller goes on with its next picture or
// listing.
void ExpectReviewed(const std::filesystem::path& shot_path, const std::string& name) {
    screen_kit::shot_t shot;
    screen_kit::shot_t golden;
    std::string error;
    ASSERT_TRUE(screen_testing::load_shot(shot_path, shot, error)) << error;
    ASSERT_TRUE(screen_testing::load_shot(
        testing_support::test_source_dir() / "shell/fixtures" / name, golden, error))
        << error;
    const screen_testing::compare_result_t result =
        screen_testing::compare_shot(shot, golden, shot_path);
    EXPECT_TRUE(result.pass) << name << ": " << result.message;
}

TEST(DialogTool, TheSystemInformationPageInBothViewsMatchesItsReviewedPictures) {
    testing_support::temp_dir dir;
    for (const char* view : {"", " --detail"}) {
        // *view looks at the first character, so the empty view gives dialog_131_tab4.png and the
        // other one dialog_131_tab4_detail.png. The flag brings its own leading space, since it is
        // joined directly to --sample below.
        const std::string name = std::string("dialog_131_tab4") + (*view ? "_detail" : "") + ".png";
        const std::filesystem::path shot_path = dir.path() / name;
        ASSERT_EQ(RunGametool(std::string("dialog 131 --tab 4 --sample") + view + " --shot \"" +
                                  shot_path.string() + "\"",
                              dir.path() / "log.txt"),
                  0)
            << Read(dir.path() / "log.txt");
        ExpectReviewed(shot_path, name);
    }
}

// A program folder with two languages, and a settings store of its own.
std::string LanguageSetup(const std::filesystem::path& dir) {
    // The result is a piece of command line and not a path. The config folder is only created
    // here: the caller must point XDG_CONFIG_HOME at it, or the tool would use the store of
    // whoever runs the tests.
    const std::filesystem::path program = dir / "languages";
    std::filesystem::create_directories(program / "lang_en-US");
    std::filesystem::create_directories(program / "lang_ja-JP");
    std::filesystem::create_directories(dir / "config");
    // A braced list of pairs that begin with a string becomes a JSON object, so each file gets one
    // entry whose key is its language number as text, such as "1033" for the number 1033.
    const std::pair<const char*, nlohmann::json> files[] = {
        {"lang_en-US.bin", {{"1033", lang_testing::Entry("English", "en-US", 1033)}}},
        {"lang_ja-JP.bin", {{"1041", lang_testing::Entry("Japanese", "ja-JP", 1041)}}},
    };
    for (const auto& [file, settings] : files) {
        std::ofstream out(program / file, std::ios::binary);
        // The entry is wrapped once more, under "settings". The stream is closed at the end of
        // each pass, so both files are complete when the function returns.
        out << lang_testing::Cbor({{"settings", settings}});
    }
    return "--program-folder \"" + program.string() + "\"";
}

TEST(DialogTool, TheLanguageChoiceOnTheFirstRunMatchesItsReviewedPicture) {
    testing_support::temp_dir dir;
    const std::string folder = LanguageSetup(dir.path());
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed to keep the machine's
    // own locale out of the picture. The assignments that RunGametool adds after this text become
    // further arguments of env, which passes them on to the tool.
    const std::string env = "env -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8 XDG_CONFIG_HOME=\"" +
                            (dir.path() / "config").string() + "\" ";
    const std::filesystem::path shot_path = dir.path() / "dialog_235.png";
    ASSERT_EQ(RunGametool("dialog 235 " + folder + " --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt", env),
              0)
        << Read(dir.path() / "log.txt");
    ExpectReviewed(shot_path, "dialog_235.png");
    ASSERT_EQ(RunGametool("dialog 235 " + folder + " --dump", dir.path() / "dump.txt", env), 0);
    const std::string dump = Read(dir.path() / "dump.txt");
    EXPECT_NE(dump.find("  1439 list_view \"\" visible enabled"), std::string::npos) << dump;
    // The two leading spaces make the number match as a whole: without them "1 button" would also
    // be found in a line for control 41.
    EXPECT_NE(dump.find("  1 button \"Next\" visible enabled"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  2 button \"Exit\" visible enabled"), std::string::npos) << dump;
}

TEST(DialogTool, TheUpdateDownloadAndTheUploadMatchTheirReviewedPictures) {
    testing_support::temp_dir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"147 --progress 433", "dialog_147_433.png"},
        {"142", "dialog_142.png"},
    };
    // Number and options share one string because it is pasted as it stands after "dialog ".
    for (const auto& [arguments, name] : cases) {
        SCOPED_TRACE(name);
        const std::filesystem::path shot_path = dir.path() / name;
        ASSERT_EQ(RunGametool(
                      std::string("dialog ") + arguments + " --shot \"" + shot_path.string() + "\"",
                      dir.path() / "log.txt"),
                  0)
            << Read(dir.path() / "log.txt");
        ExpectReviewed(shot_path, name);
    }
    ASSERT_EQ(RunGametool("dialog 147 --progress 433 --dump", dir.path() / "dump.txt"), 0);
    const std::string dump = Read(dir.path() / "dump.txt");
    // 433 of 1000 is 43.3%, and 0.433 of 1.50MB, which is 1536KB, is 665KB after the fraction is
    // dropped. The doubled backslash means that the listing shows the line break as a backslash
    // and an n, which keeps each control on one line.
    EXPECT_NE(dump.find("  1301 label \"Downloading setup.exe (665KB/1.50MB)\\n43.3% Completed.\""),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("  1302 progress_bar \"\" visible enabled pos=433 range=0..1000"),
              std::string::npos)
        << dump;
    // The bar ends at 1000, so 1001 is the first value past it. It is refused with status 2, like
    // a tab that does not exist.
    EXPECT_EQ(RunGametool("dialog 147 --progress 1001", dir.path() / "log.txt"), 2);
}

TEST(DialogTool, TheSoundAndVoicePagesMatchTheirReviewedPictures) {
    testing_support::temp_dir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"131 --tab 0", "dialog_131_tab0.png"},
        {"131 --tab 0 --no-back-voices", "dialog_131_tab0_no_back_voices.png"},
        {"131 --tab 2 --volume-window", "dialog_131_tab2_volume.png"},
    };
    for (const auto& [arguments, name] : cases) {
        SCOPED_TRACE(name);
        const std::filesystem::path shot_path = dir.path() / name;
        ASSERT_EQ(RunGametool(
                      std::string("dialog ") + arguments + " --shot \"" + shot_path.string() + "\"",
                      dir.path() / "log.txt"),
                  0)
            << Read(dir.path() / "log.txt");
        ExpectReviewed(shot_path, name);
    }
    ASSERT_EQ(RunGametool("dialog 131 --tab 0 --no-back-voices --dump", dir.path() / "dump.txt"),
              0);
    const std::string dump = Read(dir.path() / "dump.txt");
    // The slider is hidden, not disabled or left out: it stays in the listing and keeps its
    // position of 100, which the picture cannot show.
    EXPECT_NE(dump.find("1252 slider \"\" hidden enabled pos=100"), std::string::npos) << dump;
    EXPECT_NE(dump.find("1241 edit \"95\" visible enabled"), std::string::npos) << dump;
}

TEST(DialogTool, TheMessagePageWithItsPreviewPartlyShownMatchesItsReviewedPicture) {
    testing_support::temp_dir dir;
    const std::filesystem::path shot_path = dir.path() / "dialog_131_tab1.png";
    ASSERT_EQ(RunGametool("dialog 131 --tab 1 --shot \"" + shot_path.string() + "\"",
                          dir.path() / "log.txt"),
              0)
        << Read(dir.path() / "log.txt");
    ExpectReviewed(shot_path, "dialog_131_tab1.png");
    ASSERT_EQ(RunGametool("dialog 131 --tab 1 --dump", dir.path() / "dump.txt"), 0);
    const std::string dump = Read(dir.path() / "dump.txt");
    // The closing quote belongs to the searched text, so a preview that has typed further than
    // "Sample" fails just like one that has not come so far.
    EXPECT_NE(dump.find("1255 edit \"This Is a Sample\""), std::string::npos)
        << "a quarter of a second at the default speed\n"
        << dump;
}

TEST(DialogTool, TheDumpsShowTheNoticesStates) {
    testing_support::temp_dir dir;
    ASSERT_EQ(RunGametool("dialog 134 --dump", dir.path() / "dump.txt"), 0);
    const std::string dump = Read(dir.path() / "dump.txt");
    EXPECT_NE(dump.find("  41028 button \"Display the &Manual\" hidden enabled "),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("  1267 edit \"\" visible enabled focused "), std::string::npos) << dump;
    // Each run overwrites dump.txt, so the first listing had to be in its string before this run.
    // The second one gets a string of its own.
    ASSERT_EQ(RunGametool("dialog 130 --mode 1 --dump", dir.path() / "dump.txt"), 0);
    const std::string window_mode = Read(dir.path() / "dump.txt");
    EXPECT_NE(window_mode.find("  1311 label \"Failed to switch to window mode.\""),
              std::string::npos)
        << window_mode;
    // Control 1312 must not be listed as a label at all. That is stricter than hidden, since a
    // hidden control such as 41028 above still has its line.
    EXPECT_EQ(window_mode.find("1312 label"), std::string::npos) << window_mode;
    ASSERT_EQ(RunGametool("dialog 129 --dump", dir.path() / "dump.txt"), 0);
    EXPECT_NE(Read(dir.path() / "dump.txt").find("  1202 list_view \"\" visible enabled"),
              std::string::npos);
}

TEST(DialogTool, TheDumpListsTheTabsAndTheCloseButton) {
    testing_support::temp_dir dir;
    ASSERT_EQ(RunGametool("dialog 131 --tab 3 --dump", dir.path() / "dump.txt"), 0);
    const std::string dump = Read(dir.path() / "dump.txt");
    EXPECT_NE(dump.find("131 dialog \"Settings\" visible enabled"), std::string::npos) << dump;
    // sel counts from 0 like --tab, so 3 is "Other Settings", the fourth of the five names. The
    // names are checked in their order.
    EXPECT_NE(dump.find("  1270 tab_control \"\" visible enabled tabs=5 sel=3 \"Sound\" "
                        "\"Message\" \"Voice\" \"Other Settings\" \"System Information\" "),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("  1432 button \"Close\" visible enabled "), std::string::npos) << dump;
}

TEST(DialogTool, TheStartupSettingsPageListsMatchTheirReviewedPictures) {
    testing_support::temp_dir dir;
    // Here the picture's name comes first and the options second, the other way round from the
    // tables in the tests above.
    const std::pair<const char*, const char*> views[] = {
        {"dialog_146_windowed.png", "--drop"},
        {"dialog_146_full_screen.png", "--full-screen --drop"},
    };
    for (const auto& [name, flags] : views) {
        const std::filesystem::path shot_path = dir.path() / name;
        ASSERT_EQ(RunGametool(
                      std::string("dialog 146 ") + flags + " --shot \"" + shot_path.string() + "\"",
                      dir.path() / "log.txt"),
                  0)
            << Read(dir.path() / "log.txt");
        ExpectReviewed(shot_path, name);
    }
    // The page's own store went with it: nothing reached the player's.
    ASSERT_EQ(RunGametool("dialog 146 --full-screen --dump", dir.path() / "dump.txt",
                          "XDG_CONFIG_HOME=\"" + (dir.path() / "config").string() + "\" "),
              0);
    // The test never creates this folder, so its mere existence would show that the tool had
    // written settings.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "config"));
    EXPECT_NE(Read(dir.path() / "dump.txt").find("items=10 sel=2 \"#1  1280 x  720 60Hz\""),
              std::string::npos)
        << Read(dir.path() / "dump.txt");
}

TEST(DialogTool, AnUnknownTemplateOrTabFails) {
    testing_support::temp_dir dir;
    // The two failures have different statuses: 1 for a template that does not exist, 2 for an
    // option value out of range. With five tabs counted from 0, 5 is the first number that is too
    // high.
    EXPECT_EQ(RunGametool("dialog 9999 --dump", dir.path() / "log.txt"), 1);
    EXPECT_EQ(RunGametool("dialog 131 --tab 5", dir.path() / "log.txt"), 2);
}

}  // namespace dialog_tool_test
