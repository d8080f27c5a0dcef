// The staff roll: its records, the layout of text and pictures on the roll
// clock, and the process's skip, fast-forward and closing fade over a fake
// music clock and fake input.

#include <cfloat>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/text/d3d_font.h"
#include "device/texture/d3d_image_cache.h"
#include "menu/menu_fixture.h"
#include "menu/title/staff_roll.h"
#include "platform/path.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"
#include "support/log_capture.h"
#include "support/source_tree.h"

namespace {

// Checks the staff roll from three sides: the byte format of its records, the timing and placing
// of entries, and the process that plays a roll. The record tests write records to bytes and read
// them back, or feed broken lengths. The layout tests hand records straight to LayoutStaffRoll
// with a fake environment, so each expected time and position can be worked out by hand. The
// process tests write roll files into a temporary tree, start them through the screen, and move
// two separate clocks: the music value, which the roll follows, and the seconds passed to Update,
// which drive the fade. A last test compares a committed roll file with the writer's present
// output.
StaffRecord Rec(std::int32_t type, std::int32_t value, std::string text = "", char align = 'C') {
    return StaffRecord{type, value, align, std::move(text)};
}

// A layout environment of fonts 10 pixels per character wide and a picture
// of 200 x 100 for every name but "missing".
StaffLayoutEnv FakeEnv() {
    // The numbers are round so that results can be checked by hand. The fake text width ignores
    // the font and the scale, so a test that changes the scale sees only the scaling done by the
    // layout itself.
    StaffLayoutEnv env;
    env.scale = 1.0;
    env.area = RECT{0, 0, 1280, 720};
    env.screen_height = 720;
    env.line_height = {60, 48, 28, 20, 16};
    env.text_width = [](std::int32_t, std::string_view text) {
        return static_cast<std::int32_t>(text.size() * 10);
    };
    env.picture_path = [](std::string_view name) {
        return u"bmp\\" + std::u16string(name.begin(), name.end());
    };
    // The size reported here is the unscaled one; the layout applies the scale, so at scale 2 this
    // picture becomes 400 x 200.
    env.load_picture = [](const std::u16string& path, StaffPictureEntry* e) {
        if (path == u"bmp\\missing")
            return false;
        e->width = 200;
        e->height = 100;
        return true;
    };
    return env;
}

// Record 3 carries 300 characters, more than its text field holds, so it comes back cut to one
// less than the field, which leaves room for the closing NUL. Record 1 has to survive unchanged,
// its 'L' alignment included.
TEST(StaffRecords, RoundTripAndBadLengths) {
    const std::vector<StaffRecord> records = {Rec(0, 0), Rec(10, 0, "Director", 'L'), Rec(101, 360),
                                              Rec(20, 7, std::string(300, 'a'))};
    const std::vector<std::uint8_t> file = WriteStaffRecords(records);
    ASSERT_EQ(file.size(), 4 * kStaffRecordSize);
    std::vector<StaffRecord> read;
    ASSERT_TRUE(ReadStaffRecords(file.data(), file.size(), &read));
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[1], records[1]);
    EXPECT_EQ(read[3].text.size(), kStaffTextSize - 1);

    // A text field without a NUL is bounded by its field.
    std::vector<std::uint8_t> full = WriteStaffRecords({Rec(10, 0)});
    // The text field begins at byte 9, after two 4-byte integers and the one alignment byte.
    // Filling it to the end of the record leaves no NUL, so the reader must stop at the field size
    // and return all of it.
    std::fill(full.begin() + 9, full.end(), 'x');
    ASSERT_TRUE(ReadStaffRecords(full.data(), full.size(), &read));
    EXPECT_EQ(read[0].text, std::string(kStaffTextSize, 'x'));

    struct Case {
        std::size_t size;
        const char* message;
    };
    // The size must be a non-zero multiple of the 265-byte record: 531 is two records and one
    // byte, 264 is one byte short, and an empty file is refused too.
    const Case cases[] = {{531, "SSRData load error(size:531 265)"},
                          {0, "SSRData load error(size:0 265)"},
                          {264, "SSRData load error(size:264 265)"}};
    for (const Case& c : cases) {
        testing_support::log_capture log;
        std::vector<std::uint8_t> bytes(c.size, 0);
        EXPECT_FALSE(ReadStaffRecords(bytes.data(), bytes.size(), &read)) << c.size;
        // The vector still holds the record read above when the first case runs, so this also
        // proves that a failed read clears the output instead of leaving old records in it.
        EXPECT_TRUE(read.empty());
        EXPECT_TRUE(log.has(c.message)) << log.text();
    }
}

// Heights become times by their share of the total: 360 of 720 pixels over 10000 ms puts the
// picture's start at 5000 ms. The picture adds nothing to the total, which is the two gaps alone.
TEST(StaffLayoutTest, PictureTimesEndTimeAndScrollPosition) {
    const std::vector<StaffRecord> records = {Rec(0, 0), Rec(1, 10000), Rec(100, 360),
                                              Rec(20, 0, "pic"), Rec(101, 360)};
    const StaffLayout layout = LayoutStaffRoll(records, 0.0, FakeEnv());
    EXPECT_DOUBLE_EQ(layout.total, 720.0);
    ASSERT_EQ(layout.pictures.size(), 1u);
    EXPECT_DOUBLE_EQ(layout.pictures[0].start, 5000.0);
    // A scrolling picture travels two screen heights, from 720 down to -720. At 720 pixels per
    // 10000 ms those 1440 pixels take 20000 ms, so it leaves at 25000 ms, long after the roll
    // itself has ended.
    EXPECT_DOUBLE_EQ(layout.pictures[0].end, 25000.0);
    EXPECT_EQ(layout.pictures[0].x, (1280 - 200) / 2);
    EXPECT_DOUBLE_EQ(layout.end_time, 10000.0);
    // At the end time the picture has scrolled to the middle of the screen.
    EXPECT_DOUBLE_EQ(StaffScrollY(layout.end_time, 5000.0, 25000.0, 720), 360.0);
    EXPECT_DOUBLE_EQ(StaffScrollY(5000.0, 5000.0, 25000.0, 720), 720.0);
    EXPECT_DOUBLE_EQ(StaffScrollY(25000.0, 5000.0, 25000.0, 720), -720.0);
}

// The second argument is the music position at which the roll is laid out. A start at 0 with the
// music at 3000 is 3000 ms late: the start is held at 0 and the lost time comes off the duration,
// 10000 - 3000 = 7000.
TEST(StaffLayoutTest, AStartBeforeTheMusicShortensTheRoll) {
    const std::vector<StaffRecord> records = {Rec(0, 0), Rec(1, 10000), Rec(10, 0, "a"),
                                              Rec(101, 60)};
    const StaffLayout layout = LayoutStaffRoll(records, 3000.0, FakeEnv());
    EXPECT_DOUBLE_EQ(layout.start, 0.0);
    EXPECT_DOUBLE_EQ(layout.duration, 7000.0);
    EXPECT_DOUBLE_EQ(layout.end_time, 7000.0);
    // A start after the music position waits.
    const StaffLayout later =
        LayoutStaffRoll({Rec(0, 5000), Rec(1, 1000), Rec(101, 10)}, 3000.0, FakeEnv());
    // 5000 - 3000 leaves 2000 ms to wait, and the duration of 1000 is kept whole, which ends the
    // roll at 3000.
    EXPECT_DOUBLE_EQ(later.start, 2000.0);
    EXPECT_DOUBLE_EQ(later.end_time, 3000.0);
}

// The area starts at x 100 and the scale is 2, so a position that forgets the area's left edge or
// the scaling of the margin shows up as a wrong number.
TEST(StaffLayoutTest, AlignmentsAndPicturePlaces) {
    StaffLayoutEnv env = FakeEnv();
    env.scale = 2.0;
    env.area = RECT{100, 0, 1380, 720};
    testing_support::log_capture log;
    const std::vector<StaffRecord> records = {Rec(1, 1000),
                                              Rec(12, 0, "abcd", 'C'),
                                              Rec(12, 0, "abcd", 'L'),
                                              Rec(12, 0, "abcd", 'R'),
                                              Rec(12, 0, "abcd", 'X'),
                                              Rec(20, 0, "p"),
                                              Rec(21, 0, "p"),
                                              Rec(22, 0, "p"),
                                              Rec(23, 0, "p"),
                                              Rec(24, 0, "p"),
                                              Rec(25, 0, "p"),
                                              Rec(20, 0, "missing"),
                                              Rec(101, 10)};
    const StaffLayout layout = LayoutStaffRoll(records, 0.0, env);
    ASSERT_EQ(layout.texts.size(), 4u);
    EXPECT_EQ(layout.texts[0].x, 100 + (1280 - 40) / 2);
    // The left and right margins are 10 pixels times the scale, here 20: the left line starts at
    // 100 + 20, and the right one ends 20 before 1380.
    EXPECT_EQ(layout.texts[1].x, 120);
    EXPECT_EQ(layout.texts[2].x, 1380 - 40 - 20);
    // An unknown alignment is logged, but the line stays in the roll at x 0 and still takes up its
    // height.
    EXPECT_EQ(layout.texts[3].x, 0);
    EXPECT_TRUE(log.has("font pos err(X)"));
    ASSERT_EQ(layout.pictures.size(), 6u);
    // Types 20 to 22 scroll and 23 to 25 stand still, each in the order centre, left, right. The
    // scrolling ones keep the 20-pixel margin, while the fixed ones touch the edges of the area:
    // 100 on the left and 1380 - 400 = 980 on the right.
    const std::int32_t xs[] = {100 + (1280 - 400) / 2, 120, 1380 - 400 - 20,
                               100 + (1280 - 400) / 2, 100, 1380 - 400};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(layout.pictures[i].x, xs[i]) << i;
        EXPECT_EQ(layout.pictures[i].width, 400) << i;
        EXPECT_EQ(layout.pictures[i].height, 200) << i;
    }
    EXPECT_TRUE(log.has("staffroll visual load error(missing)"));
    // The text lines advance by their font's line height.
    EXPECT_DOUBLE_EQ(layout.total, 4 * 28 + 20.0);
    EXPECT_DOUBLE_EQ(layout.texts[1].start - layout.texts[0].start, 1000.0 * 28 / layout.total);
}

// A fixed picture stays until a type 26 record names it, and the names match without regard to
// case. The total is 100 pixels over 1000 ms, so the 50-pixel gap before that record places the
// logo's end at 500 ms.
TEST(StaffLayoutTest, FixedPicturesFadeAndEndByName) {
    const std::vector<StaffRecord> records = {
        Rec(1, 1000),        Rec(23, 200, "Logo"), Rec(100, 50), Rec(26, 300, "LOGO"),
        Rec(24, 0, "other"), Rec(100, 50),         Rec(101, 0)};
    const StaffLayout layout = LayoutStaffRoll(records, 0.0, FakeEnv());
    ASSERT_EQ(layout.pictures.size(), 2u);
    const StaffPictureEntry& logo = layout.pictures[0];
    EXPECT_DOUBLE_EQ(logo.start, 0.0);
    EXPECT_DOUBLE_EQ(logo.fade_in, 200.0);
    EXPECT_DOUBLE_EQ(logo.end, 500.0);
    // The value of the closing record is the length of the fade out, and that fade finishes at the
    // picture's end rather than starting there: here it runs from 200 to 500 ms.
    EXPECT_DOUBLE_EQ(logo.fade_out, 300.0);
    struct Case {
        double t;
        std::uint32_t alpha;
    };
    // Half-way through either fade the alpha is 127.5, cut down to 127: 100 of 200 ms on the way
    // in, and 150 of 300 ms left at 350 on the way out.
    for (const Case c : {Case{0, 0}, Case{100, 127}, Case{200, 255}, Case{350, 127}, Case{500, 0}})
        EXPECT_EQ(StaffPictureAlpha(logo, c.t), c.alpha) << c.t;
    // Nothing ends "other": it closes at the end time.
    EXPECT_DOUBLE_EQ(layout.pictures[1].end, layout.end_time);
    EXPECT_DOUBLE_EQ(layout.end_time, 1000.0);
    // A fade of 0 is instant.
    StaffPictureEntry instant;
    instant.start = 10;
    instant.end = 20;
    // With no fade lengths set the alpha is full at both ends, so a zero length must not be used
    // as a divisor.
    EXPECT_EQ(StaffPictureAlpha(instant, 10), 255u);
    EXPECT_EQ(StaffPictureAlpha(instant, 20), 255u);
}

// A roll that can't be played must still get a finite end time, because the process waits for that
// time before it fades out.
TEST(StaffLayoutTest, FaultyDataIsLoggedAndStillEnds) {
    struct Case {
        std::vector<StaffRecord> records;
        double end;
        std::size_t texts;
        const char* message;
    };
    const Case cases[] = {
        // No height: empty, ends at its start.
        {{Rec(0, 500), Rec(1, 1000)}, 500.0, 0, "nothing to roll"},
        // No duration.
        {{Rec(0, 500), Rec(10, 0, "a"), Rec(101, 10)}, 500.0, 0, "nothing to roll"},
        // A negative start that eats the whole duration.
        {{Rec(0, -2000), Rec(1, 1000), Rec(10, 0, "a"), Rec(101, 10)}, 0.0, 0, "nothing to roll"},
        // No final gap: ends after the duration.
        {{Rec(1, 1000), Rec(10, 0, "a")}, 1000.0, 1, "no final gap"},
        {{Rec(1, 1000), Rec(10, 0, "a"), Rec(7, 0), Rec(101, 60)}, 1000.0, 1, "EndingData Error!"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        testing_support::log_capture log;
        const StaffLayout layout = LayoutStaffRoll(cases[i].records, 0.0, FakeEnv());
        EXPECT_DOUBLE_EQ(layout.end_time, cases[i].end) << i;
        EXPECT_EQ(layout.texts.size(), cases[i].texts) << i;
        EXPECT_TRUE(log.has(cases[i].message)) << i << log.text();
    }
    StaffLayoutEnv env = FakeEnv();
    // A font that could not be made leaves its lines out of the roll.
    env.line_height[0] = 0;
    const StaffLayout missing =
        LayoutStaffRoll({Rec(1, 1000), Rec(10, 0, "a"), Rec(13, 0, "b"), Rec(101, 20)}, 0.0, env);
    ASSERT_EQ(missing.texts.size(), 1u);
    EXPECT_EQ(missing.texts[0].font, 3);
    EXPECT_DOUBLE_EQ(missing.total, 40.0);
}

// --- The process ---------------------------------------------------------------

class StaffProcessTest : public menu_testing::MenuTest {
protected:
    // The ports replace the music, the input and the stored skip value with members of the
    // fixture, so a test steers the process by assigning to them between calls.
    void SetUp() override {
        MenuTest::SetUp();
        D3D_ClearImageCache();
        log_.emplace();
        StaffRollPorts p;
        p.music_ms = [this] { return music; };
        p.read_input = [this] { return input; };
        p.screen_scale = [] { return 1.0; };
        p.game_area = [] { return RECT{0, 0, 1280, 720}; };
        p.screen_rect = [] { return RECT{0, 0, 1280, 720}; };
        // An empty optional stands for a value that was never stored: the read fails, which is how
        // the process learns that this is the first roll.
        p.read_skip = [this](std::uint32_t* v) {
            if (!skip)
                return false;
            *v = *skip;
            return true;
        };
        p.write_skip = [this](std::uint32_t v) {
            skip = v;
            ++skip_writes;
        };
        p.capture_background = [this] { ++captures; };
        screen.emplace(std::move(p));
    }
    // The screen goes first, since its ports point into this fixture and its rolls may still use
    // pictures and fonts that the next two calls destroy.
    void TearDown() override {
        screen.reset();
        D3D_ClearImageCache();
        DestroyAllFonts();
        log_.reset();
        MenuTest::TearDown();
    }
    void WriteRoll(const std::string& name, const std::vector<StaffRecord>& records) {
        const std::vector<std::uint8_t> bytes = WriteStaffRecords(records);
        files_.Write("data/" + name + ".dat", std::string(bytes.begin(), bytes.end()));
        // The path cache has to be dropped after each write, or a lookup could answer from before
        // the file existed.
        platform::invalidate_path_cache();
    }
    void WritePicture(const std::string& name) {
        const image_testing::Bytes bytes =
            image_testing::PngBytes(image_testing::Solid(40, 20, 0xFF00FF00u), true);
        files_.Write("bmp/" + name, std::string(bytes.begin(), bytes.end()));
        platform::invalidate_path_cache();
    }
    // Steps the process `count` times by `seconds`, drawing after each;
    // the seconds stepped until it released itself (-1 when it did not).
    double Run(int count, double seconds) {
        for (int i = 0; i < count; ++i) {
            // The step on which the process releases itself is counted but not drawn. The result
            // can therefore be up to one step longer than the true fade, which is why the callers
            // allow slightly more than one step.
            if (!screen->Update(seconds))
                return (i + 1) * seconds;
            screen->Draw();
        }
        return -1.0;
    }
    std::string Log() const { return log_->text(); }

    file_testing::FileTree files_{"en-US"};
    std::optional<testing_support::log_capture> log_;
    std::optional<StaffRollScreen> screen;
    double music = 0.0;
    StaffInput input;
    std::optional<std::uint32_t> skip;
    int skip_writes = 0;
    int captures = 0;
};

// Starting the first roll stores the value 1 at once but leaves the permission of that roll at 0.
// The next start finds the 1, gets the permission and writes nothing more.
TEST_F(StaffProcessTest, TheFirstRollCannotBeSkippedTheNextOneCan) {
    WriteRoll("ending", {Rec(0, 0), Rec(1, 100000), Rec(10, 0, "Staff"), Rec(101, 720)});
    ASSERT_TRUE(screen->_BeginStaffroll(u"ending", true));
    ASSERT_NE(screen->Process(), nullptr);
    EXPECT_TRUE(CProcess::IsTop("Staffroll"));
    EXPECT_EQ(skip, 1u);
    EXPECT_EQ(skip_writes, 1);
    EXPECT_EQ(screen->SkipPermission(), 0u);
    ASSERT_EQ(screen->Rolls().size(), 1u);
    // Escape and Ctrl do nothing on the first roll.
    input.escape = input.ctrl = true;
    music = 1000;
    EXPECT_EQ(Run(100, 0.1), -1.0);
    EXPECT_EQ(screen->FadeTimer(), kStaffNotFading);
    // The roll time equals the music position although Ctrl was held for ten seconds of updates,
    // so the fast-forward is locked along with the skip.
    EXPECT_DOUBLE_EQ(screen->Rolls()[0]->RollTime(), 1000.0);

    // The second roll: Escape fades out in 4 seconds.
    input = StaffInput{};
    ASSERT_TRUE(screen->_BeginStaffroll(u"ending", false));
    EXPECT_EQ(skip_writes, 1);
    EXPECT_EQ(screen->SkipPermission(), 1u);
    input.escape = true;
    EXPECT_NEAR(Run(100, 0.1), 4.0, 0.11);
    EXPECT_EQ(screen->Process(), nullptr);
    EXPECT_FALSE(CProcess::IsTop("Staffroll"));
    // The background is captured once per fade, not on each of its steps; the first roll never
    // faded and so added none.
    EXPECT_EQ(captures, 1);

    // With Ctrl held the fade takes 0.4 seconds and the roll runs 10 times
    // faster.
    ASSERT_TRUE(screen->_BeginStaffroll(u"ending", true));
    input.escape = false;
    input.ctrl = true;
    screen->Update(0.5);
    // The music stands still here, so the whole advance comes from the update: 0.5 s x 10 = 5000
    // ms.
    EXPECT_DOUBLE_EQ(screen->Rolls()[0]->RollTime(), 5000.0);
    input.escape = true;
    EXPECT_NEAR(Run(100, 0.01), 0.4, 0.011);
}

TEST_F(StaffProcessTest, AFinishedRollFadesOutAndIsGoneAfterFourSeconds) {
    WriteRoll("short", {Rec(0, 0), Rec(1, 2000), Rec(10, 0, "a"), Rec(101, 660)});
    skip = 1;
    ASSERT_TRUE(screen->_BeginStaffroll(u"short", true));
    EXPECT_EQ(skip_writes, 0);
    screen->Draw();
    EXPECT_FALSE(screen->Finished());
    // A second of updates leaves the roll running, because without Ctrl only the music moves its
    // clock.
    EXPECT_EQ(Run(10, 0.1), -1.0);
    music = 2000;  // the end time
    screen->Draw();
    EXPECT_TRUE(screen->Finished());
    EXPECT_NEAR(Run(100, 0.1), 4.0, 0.11);
    EXPECT_EQ(screen->Process(), nullptr);
    EXPECT_TRUE(screen->Rolls().empty());
    EXPECT_EQ(captures, 1);
}

TEST_F(StaffProcessTest, ABadFileFailsAndTheProcessFadesOut) {
    std::vector<std::uint8_t> bytes(531, 0);
    files_.Write("data/bad.dat", std::string(bytes.begin(), bytes.end()));
    platform::invalidate_path_cache();
    // The start reports failure, yet the process exists with no rolls in it. It has to cope with
    // being drawn like that, and it fades out without any input.
    EXPECT_FALSE(screen->_BeginStaffroll(u"bad", true));
    EXPECT_NE(Log().find("SSRData load error(size:531 265)"), std::string::npos) << Log();
    EXPECT_NE(Log().find("staffroll begin error(new CStaffRoll)"), std::string::npos);
    ASSERT_NE(screen->Process(), nullptr);
    EXPECT_TRUE(screen->Rolls().empty());
    screen->Draw();
    EXPECT_NEAR(Run(100, 0.1), 4.0, 0.11);
    EXPECT_EQ(screen->Process(), nullptr);
    // A missing file fails the same way.
    EXPECT_FALSE(screen->_BeginStaffroll(u"absent", true));
    EXPECT_NE(Log().find("SSRData load error(size:0 265)"), std::string::npos);
}

// The height of the real font isn't fixed, so the second moment is read from the layout instead of
// being written as a number.
TEST_F(StaffProcessTest, EntriesComeOnScreenAtTheirTimes) {
    WritePicture("logo.png");
    WriteRoll("pics",
              {Rec(0, 0), Rec(1, 10000), Rec(23, 1000, "logo.png"), Rec(100, 360),
               Rec(20, 0, "logo.png"), Rec(26, 0, "logo.png"), Rec(10, 0, "Cast"), Rec(101, 300)});
    ASSERT_TRUE(screen->_BeginStaffroll(u"pics", true));
    const CStaffRoll& roll = *screen->Rolls()[0];
    ASSERT_EQ(roll.Layout().pictures.size(), 2u);
    EXPECT_EQ(roll.Layout().pictures[0].width, 40);
    music = 500;
    screen->Draw();
    ASSERT_EQ(roll.ShownPictures().size(), 1u);
    EXPECT_EQ(StaffPictureAlpha(roll.ShownPictures()[0], roll.RollTime()), 127u);
    EXPECT_TRUE(roll.ShownTexts().empty());
    music = roll.Layout().pictures[1].start;
    screen->Draw();
    // The fixed picture ended where the scrolling one starts.
    ASSERT_EQ(roll.ShownPictures().size(), 1u);
    EXPECT_EQ(roll.ShownPictures()[0].type, 20);
    // Pictures take no height, so the text record after the scrolling picture has the same start
    // and appears in the same draw.
    ASSERT_EQ(roll.ShownTexts().size(), 1u);
    EXPECT_EQ(roll.ShownTexts()[0].text, "Cast");
    // The clock never runs past the end time.
    music = 1e9;
    EXPECT_DOUBLE_EQ(roll.RollTime(), roll.EndTime());
}

}  // namespace

namespace {

// The roll file the developer tool's test reads (tests/menu/fixtures), made
// by the roll writer; with MENU_WRITE_FIXTURES set the test writes it first.
TEST(StaffRollFixtures, CommittedRollIsWhatTheWriterWrites) {
    const std::vector<std::uint8_t> roll = WriteStaffRecords(
        {Rec(0, 0), Rec(1, 10000), Rec(100, 360), Rec(10, 0, "Staff", 'L'), Rec(101, 300)});
    // The writer's bytes are compared with the file in the source tree, so a change to the record
    // format fails here until the fixture is written anew.
    testing_support::check_committed_file(
        testing_support::test_source_dir() / "menu" / "fixtures" / "staff_roll.dat", roll,
        "MENU_WRITE_FIXTURES");
}

}  // namespace
