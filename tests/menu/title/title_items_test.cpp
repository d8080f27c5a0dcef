/*
 * Tests how title data files become items on the screen. Records are first checked alone, together
 * with the curves, file names and timing that work on them. Then the screen loads record files
 * between a begin and an end call, lays each record out in cells, filters them by page and by seen
 * gallery entries, scales them to the game area and attaches animations by id. The end call
 * decides whether the new items replace the old ones, so most tests go through a helper that makes
 * the three calls in order. Page counts and balloon texts come from files of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "menu/title/title_process.h"
#include "menu/title/title_records.h"
#include "menu/title/title_screen.h"
#include "title_fixture.h"

// Must stand in the global namespace, where POINT is declared: comparing two vectors looks the
// operator up from inside the standard library, which would not find it in the unnamed namespace
// below.
static bool operator==(const POINT& a, const POINT& b) {
    return a.x == b.x && a.y == b.y;
}

namespace {

using title_testing::Bytes;
using title_testing::TitleScreenTest;

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Takes the top left corners alone, so a layout can be compared as a short list of points; sizes
// are checked apart with Same.
std::vector<POINT> Corners(const std::vector<RECT>& rects) {
    std::vector<POINT> out;
    for (const RECT& r : rects)
        out.push_back(POINT{r.left, r.top});
    return out;
}

TEST(TitleRecords, ItemAndAnimationRecordsRoundTripAndBoundTheirTexts) {
    TitleItemRecord item;
    item.id = 3;
    item.images = {"a.png", "b.png", "*"};
    item.source_x = {1, 2, 3};
    item.source_y = {4, 5, 6};
    item.script = "scene";
    item.label = "go";
    item.page_condition = -2;
    Bytes bytes = WriteTitleItemRecords({item, item});
    ASSERT_EQ(bytes.size(), 2 * kTitleItemRecordSize);
    EXPECT_EQ(ReadTitleItemRecords(bytes.data(), bytes.size()),
              (std::vector<TitleItemRecord>{item, item}));
    // Fills the first image name, the 32 bytes after the 4-byte id. The reader has to stop at the
    // field's end and still find "b.png" in the next one. The single byte added after it is less
    // than a record and is dropped.
    std::fill(bytes.begin() + 4, bytes.begin() + 36, 'x');  // no NUL in the name
    bytes.push_back(1);
    const std::vector<TitleItemRecord> read = ReadTitleItemRecords(bytes.data(), bytes.size());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].images[0], std::string(32, 'x'));
    EXPECT_EQ(read[0].images[1], "b.png");

    TitleAnimRecord anim;
    anim.id = 3;
    anim.flags = 3;
    anim.delay = 0.5f;
    anim.duration = 2.0f;
    anim.type = kTitleAnimColour;
    anim.curve = 13;
    anim.p = {0.5f, 1.5f, 2.0f, 0.25f};
    const Bytes anims = WriteTitleAnimRecords({anim});
    ASSERT_EQ(anims.size(), kTitleAnimRecordSize);
    EXPECT_EQ(ReadTitleAnimRecords(anims.data(), anims.size() + 0),
              (std::vector<TitleAnimRecord>{anim}));
    EXPECT_TRUE(ReadTitleAnimRecords(anims.data(), 47).empty());

    EXPECT_EQ(ReadTitlePageRecords(WriteTitlePageRecords({3, -1}).data(), 11),
              (std::vector<std::int32_t>{3, -1}));
    // A text field is 64 bytes, 32 characters. The writer cuts 40 characters to 31 and so keeps
    // room for the terminator, while the reader also accepts a field with all 32 in use.
    const Bytes balloons = WriteTitleBalloonRecords({u"Hello", std::u16string(40, u'z')});
    const std::vector<std::u16string> texts = ReadTitleBalloonRecords(balloons.data(), 128);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Hello", std::u16string(31, u'z')}));
    Bytes full(64, 'a');  // 32 characters without a terminator
    EXPECT_EQ(ReadTitleBalloonRecords(full.data(), full.size())[0].size(), 32u);
}

// Curves 9, 10 and 11 at one half give 0.25, 0.125 and 0.0625, the square, cube and fourth power.
// Curve 12 gives 0.5 at both 0.25 and 0.75, so it comes back down. The unknown number 99 returns
// its input.
TEST(TitleRecords, CurvesMatchTheirFormulas) {
    struct Case {
        std::int32_t n;
        float u;
        float want;
    };
    const Case cases[] = {
        {0, 0.3f, 1.0f},    {1, 0.3f, 0.3f},     {2, 1.0f, 1.0f},      {3, 0.5f, 0.5f},
        {4, 0.25f, 0.5f},   {5, 0.0625f, 0.5f},  {8, 0.7f, 1.0f},      {9, 0.5f, 0.25f},
        {10, 0.5f, 0.125f}, {11, 0.5f, 0.0625f}, {12, 0.25f, 0.5f},    {12, 0.75f, 0.5f},
        {13, 0.5f, 1.0f},   {14, 0.5f, 1.0f},    {14, 0.0f, 0.0f},     {15, 0.125f, 0.5f},
        {19, 0.3f, 1.0f},   {20, 0.25f, 0.25f},  {22, 0.25f, 0.0625f}, {99, 0.4f, 0.4f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TitleCurve(c.n, c.u), c.want, 1e-5f) << c.n << " " << c.u;
}

// Only the first integer field is filled, with its zero padding if it has one. A second "%d", a
// "%s" and a lone percent sign stay as text, so a file name can't ask for an argument that isn't
// there.
TEST(TitleRecords, NamesTakeOneIntegerField) {
    struct Case {
        std::u16string name;
        std::u16string want;
    };
    const Case cases[] = {
        {u"item%d", u"item7"}, {u"item%03d", u"item007"}, {u"a%d_%d", u"a7_%d"},
        {u"100%", u"100%"},    {u"%s%d", u"%s7"},         {u"plain", u"plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTitleFileName(c.name, 7), c.want);
}

// With a delay of 0.5 and a duration of 2, time 1.5 gives (1.5 - 0.5) / 2 = 0.5. On reaching the
// end the duration is set to 0, which marks the animation as finished, and the progress then stays
// at 1.
TEST(TitleRecords, AnAnimationRunsAfterItsDelayAndFinishes) {
    TitleAnimRecord a;
    a.delay = 0.5f;
    a.duration = 2.0f;
    struct Step {
        double to;
        float u;
        bool finished;
    };
    const Step steps[] = {{0.25, 0.0f, false}, {0.5, 0.0f, false}, {1.5, 0.5f, false},
                          {2.4, 0.95f, false}, {2.5, 1.0f, true},  {3.0, 1.0f, true}};
    double now = 0.0;
    for (const Step& s : steps) {
        // The steps hold absolute times, but the function takes the time passed since the last
        // call, hence the difference.
        AdvanceTitleAnim(a, s.to - now);
        now = s.to;
        EXPECT_NEAR(TitleAnimProgress(a), s.u, 1e-5f) << s.to;
        EXPECT_EQ(a.duration == 0.0f, s.finished) << s.to;
    }
    // Reverse counts from the other end, so a finished animation reads 0 in place of 1.
    a.reverse = 1;
    EXPECT_EQ(TitleAnimProgress(a), 0.0f);
}

class TitleItemsTest : public TitleScreenTest {
protected:
    void SetUp() override {
        TitleScreenTest::SetUp();
        // The picture has to exist before items are added, since an item whose picture can't be
        // loaded fails. Its size, 512 x 256, is what source positions wrap around.
        WritePicture("cell.png", 512, 256, 0xFF20A040u);
        screen->InitTitle();
    }
    bool Add(const std::vector<TitleItemRecord>& records) {
        WriteItems("items", records);
        screen->BeginAddTitleItem();
        // The result is kept and returned after EndAddTitleItem, so the addition is closed even
        // when loading failed.
        const bool ok = screen->_AddTitleItem(u"items", -1, u"");
        screen->EndAddTitleItem();
        return ok;
    }
    // Add on a fresh title state: the items are those of `records` alone.
    bool AddAlone(const std::vector<TitleItemRecord>& records) {
        // EndAddTitleItem keeps the old items if an addition made none. Without a fresh state, a
        // case that expects no items would count those of the case before.
        screen->InitTitle();
        return Add(records);
    }
};

TEST_F(TitleItemsTest, CellsFollowTheOrderUpToTheMaximum) {
    ASSERT_TRUE(Add({Cells(3, 2, 4, 1)}));
    // Order 1 fills a row before the next one begins, so the fourth cell starts row two at y 60.
    // The maximum of 4 leaves out the last two of the six cells.
    EXPECT_EQ(Corners(Rects()), (std::vector<POINT>{{0, 0}, {110, 0}, {220, 0}, {0, 60}}));
    EXPECT_TRUE(Same(Rects()[3], RECT{0, 60, 100, 110}));
    std::vector<std::int32_t> results;
    for (const auto& item : State().items)
        results.push_back(item->left_result);
    EXPECT_EQ(results, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(State().items[1]->script, u"title");
    EXPECT_TRUE(State().items[1]->label.empty());
    EXPECT_EQ(State().items[1]->right_result, -1);
    // In the picture the cells lie side by side, 100 apart; the step of 110 applies to the screen
    // alone.
    EXPECT_TRUE(Same(State().items[1]->source[0], RECT{100, 0, 200, 50}));

    struct Case {
        std::int32_t order;
        std::vector<POINT> corners;
    };
    const Case cases[] = {
        {2, {{0, 0}, {0, 60}, {110, 0}, {110, 60}, {220, 0}}},
        {3, {{0, 0}, {110, 60}, {220, 120}, {110, 60}, {110, 60}}},
        {9, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        ASSERT_TRUE(Add({Cells(3, 2, 5, c.order)}));
        EXPECT_EQ(Corners(Rects()), c.corners);
    }
}

// A negative condition leaves the record out on that page, a positive one shows it on that page
// alone. Page 3 therefore has the 4 cells of the first record and the 1 of the second, and page 2
// has none.
TEST_F(TitleItemsTest, APageConditionSkipsItsPage) {
    TitleItemRecord r = Cells(3, 2, 4, 1);
    r.page_condition = -2;
    TitleItemRecord only = Cells(1, 1, 1, 1);
    only.page_condition = 3;
    screen->SetTitleMode(0);
    struct Case {
        std::int32_t page;
        std::size_t items;
    };
    for (const Case& c : {Case{1, 4}, Case{2, 0}, Case{3, 5}}) {
        screen->SetTitlePage(c.page);
        ASSERT_TRUE(AddAlone({r, only}));
        EXPECT_EQ(State().items.size(), c.items) << c.page;
    }
}

TEST_F(TitleItemsTest, GalleryConditionsFollowTheSeenEntries) {
    WriteData("names", title_testing::NameFile({"a.png+b.png", "c.png", "*", "d.png"}));
    WriteData("code", Bytes{1, 0, 0, 0});
    TitleGallery& g = screen->Gallery();
    ASSERT_TRUE(g.LoadTitleNames(u"names"));
    ASSERT_TRUE(g.LoadTitleScranbleData(u"code"));
    ASSERT_TRUE(g.LoadFlag(90));
    ASSERT_TRUE(g.SetMeFlag("b.png", false));
    ASSERT_TRUE(g.SetMeFlag("d.png", false));
    screen->SetTitleMode(1);
    screen->SetTitlePage(1);

    // Five cells ask for entries 0 to 4 of a table of four. Condition 2 keeps entries with a seen
    // name, here 0 (through b.png) and 3; the placeholder and the cell past the table match
    // neither condition.
    TitleItemRecord seen = Cells(5, 1, 5, 1);
    seen.gallery_condition = 2;
    seen.left_result = 0;
    seen.right_result = 10;
    ASSERT_TRUE(AddAlone({seen}));
    ASSERT_EQ(State().items.size(), 2u);
    EXPECT_EQ(State().items[0]->left_result, 0);
    EXPECT_EQ(State().items[1]->left_result, 3);
    // Results count on by the cell's index, not by the number of items made: entry 3 is the second
    // item, yet gives 0 + 3 and 10 + 3.
    EXPECT_EQ(State().items[1]->right_result, 13);
    EXPECT_EQ(State().items[1]->balloon, 3);

    TitleItemRecord unseen = seen;
    unseen.gallery_condition = 1;
    ASSERT_TRUE(AddAlone({unseen}));
    ASSERT_EQ(State().items.size(), 1u);
    // An unseen entry loses its result but keeps its balloon index, and its cell stays in its own
    // place, 110 from the left, though no item stands before it.
    EXPECT_EQ(State().items[0]->left_result, -1);
    EXPECT_EQ(State().items[0]->balloon, 1);
    EXPECT_EQ(State().items[0]->rect.left, 110);

    screen->SetTitlePage(0);  // no gallery index on page 0
    ASSERT_TRUE(AddAlone({seen}));
    EXPECT_TRUE(State().items.empty());
}

TEST_F(TitleItemsTest, ScaleLetterboxAndSourceWrap) {
    scale = 1.5;
    area = RECT{10, 20, 1930, 1100};
    TitleItemRecord r = Cells(2, 1, 2, 1);
    r.offset_x = 3;
    r.offset_y = 1;
    r.source_x = {450, 0, 0};
    r.source_y = {300, 0, 0};
    ASSERT_TRUE(Add({r}));
    ASSERT_EQ(State().items.size(), 2u);
    // Positions are scaled, moved by the area's corner and cut to whole pixels: x is 3 * 1.5 + 10
    // = 14.5, so 14, and the second cell is (3 + 110) * 1.5 + 10 = 179.5, so 179. The size 100 x
    // 50 becomes 150 x 75.
    EXPECT_TRUE(Same(State().items[0]->rect, RECT{14, 21, 164, 96}));
    EXPECT_TRUE(Same(State().items[1]->rect, RECT{179, 21, 329, 96}));
    // 450 and 300 wrap into 512 x 256; the second cell starts at 550 -> 38.
    EXPECT_TRUE(Same(State().items[0]->source[0], RECT{450, 44, 550, 94}));
    EXPECT_TRUE(Same(State().items[1]->source[0], RECT{38, 44, 138, 94}));
}

// A negative count or maximum makes no items and is not an error. A huge one stops at 4096, so a
// damaged record can't ask for a billion items. The images are "*", so no picture is needed.
TEST_F(TitleItemsTest, CellCountsAreClamped) {
    struct Case {
        std::int32_t cx, cy, max;
        std::size_t items;
    };
    for (const Case& c : {Case{-3, 2, 4, 0}, Case{2, 2, -1, 0}, Case{1 << 30, 1, 1 << 30, 4096}}) {
        TitleItemRecord r = Cells(c.cx, c.cy, c.max, 9);
        r.images = {"*", "*", "*"};
        r.left_result = -1;
        ASSERT_TRUE(Add({r}));
        EXPECT_EQ(State().items.size(), c.items);
    }
}

TEST_F(TitleItemsTest, FailuresLogAndKeepWhatWasMade) {
    TitleItemRecord good = Cells(2, 1, 2, 1);
    WriteItems("items3", {good});
    screen->BeginAddTitleItem();
    // The number 3 goes into both names, giving items3 and anim3. An animation file that is absent
    // is accepted, while one too short for a record, as below, makes the call fail.
    EXPECT_TRUE(screen->_AddTitleItem(u"items%d", 3, u"anim%d"));  // no animation file: fine
    EXPECT_EQ(State().items.size(), 2u);
    EXPECT_FALSE(screen->_AddTitleItem(u"missing", -1, u""));
    EXPECT_TRUE(Log().find("Title: AddItem error.") != std::string::npos);
    WriteData("empty_anim", Bytes(47, 0));
    EXPECT_FALSE(screen->_AddTitleItem(u"items3", -1, u"empty_anim"));
    TitleItemRecord broken = good;
    broken.images = {"cell.png", "nothing.png", "*"};
    WriteItems("broken", {good, broken});
    EXPECT_FALSE(screen->_AddTitleItem(u"broken", -1, u""));
    EXPECT_EQ(State().items.size(), 4u);  // the good ones stay
    screen->EndAddTitleItem();
}

// Of the three records two carry the items' id 7, and both are attached; the one with id 8 is
// passed over without an error.
TEST_F(TitleItemsTest, AnimationsGoToTheItemsOfTheirId) {
    TitleAnimRecord mine;
    mine.id = 7;
    mine.duration = 1.0f;
    TitleAnimRecord other = mine;
    other.id = 8;
    WriteData("anims", WriteTitleAnimRecords({mine, other, mine}));
    WriteItems("items", {Cells(2, 1, 2, 1)});
    screen->BeginAddTitleItem();
    ASSERT_TRUE(screen->_AddTitleItem(u"items", -1, u"anims"));
    EXPECT_EQ(State().items[0]->anims.size(), 2u);
}

TEST_F(TitleItemsTest, EndAddKeepsOnlyTheNewItems) {
    ASSERT_TRUE(Add({Cells(3, 1, 3, 1)}));
    ASSERT_TRUE(Add({Cells(1, 1, 1, 1)}));
    EXPECT_EQ(State().items.size(), 1u);
    // The cursor has its own list of the items, which must follow the change, and the hovered
    // index is cleared because it could point at an item that is gone.
    EXPECT_EQ(State().cursor.items.size(), 1u);
    EXPECT_EQ(State().hovered, -1);
    // An addition that made no item keeps the items there were.
    TitleItemRecord elsewhere = Cells(2, 1, 2, 1);
    elsewhere.page_condition = 9;
    ASSERT_TRUE(Add({elsewhere}));
    EXPECT_EQ(State().items.size(), 1u);
}

TEST_F(TitleItemsTest, PagesWrapBothWaysAndAFailedLoadKeepsThem) {
    // The file holds one page count per mode: 3 for mode 0 and 5 for mode 1. Pages are numbered
    // from 1, so the step after 5 is 1 and the step back from 1 is 5.
    WriteData("pages", WriteTitlePageRecords({3, 5}));
    WriteData("short", Bytes{1, 2, 3});
    screen->SetTitleMode(1);
    ASSERT_TRUE(screen->LoadTitlePageData(u"pages"));
    // A successful load sets mode and page to -1, so both have to be chosen again. The failed
    // loads further down leave mode, page and counts alone.
    EXPECT_EQ(screen->GetTitleMode(), -1);
    EXPECT_EQ(screen->GetTitlePage(), -1);
    screen->SetTitleMode(1);
    screen->SetTitlePage(5);
    screen->NextTitlePage();
    EXPECT_EQ(screen->GetTitlePage(), 1);
    screen->BackTitlePage();
    EXPECT_EQ(screen->GetTitlePage(), 5);
    screen->BackTitlePage();
    EXPECT_EQ(screen->GetTitlePage(), 4);

    EXPECT_FALSE(screen->LoadTitlePageData(u"short"));
    EXPECT_FALSE(screen->LoadTitlePageData(u"missing"));
    EXPECT_TRUE(Log().find("Title: LoadPage error.") != std::string::npos);
    EXPECT_EQ(screen->GetTitleMode(), 1);
    EXPECT_EQ(screen->GetTitlePage(), 4);
    EXPECT_EQ(screen->GetTitlePageMax(), 5);
}

// A balloon file that is absent counts as success, but one of 63 bytes, a byte short of a record,
// fails and leaves the earlier texts in place. An index past the texts shows no balloon.
TEST_F(TitleItemsTest, BalloonTexts) {
    EXPECT_TRUE(screen->LoadTitleBalloonData(u"missing"));
    WriteData("balloons", WriteTitleBalloonRecords({u"First", u"Second"}));
    ASSERT_TRUE(screen->LoadTitleBalloonData(u"balloons"));
    WriteData("short", Bytes(63, 'a'));
    EXPECT_FALSE(screen->LoadTitleBalloonData(u"short"));
    EXPECT_TRUE(Log().find("Title: LoadBalloon error.") != std::string::npos);
    EXPECT_EQ(screen->BalloonTexts(), (std::vector<std::u16string>{u"First", u"Second"}));
    TitleItem item;
    item.balloon = 5;  // past the texts
    screen->ShowItemBalloon(item);
    EXPECT_EQ(screen->HoverBalloon(), nullptr);
}

}  // namespace
