// Speech balloons: text normalisation, sizes and placement, the balloon
// list and custom balloons.

#include "script/frame_menu_fixture.h"

namespace {

using namespace frame_menu_testing;

// Checks speech balloons from raw text to drawn pieces: how text becomes lines, how the rectangle
// follows from font and point, which events a callback gets and where the tail goes. Text tests
// run without a fixture, while the others rely on the picture written here. The returned owner
// keeps its balloon in the shared list, and resetting the owner takes it out. Drawing marks a
// balloon, so a second pass through the list draws it again only after ClearBalloonMarks.
class BalloonTest : public FrameMenuTest {
protected:
    void SetUp() override {
        FrameMenuTest::SetUp();
        WritePicture("bmp/balloon.png", 64, 64, 0xFFFFFFFFu);  // cells of 16 x 16
    }
};

TEST(BalloonText, ASlashBreaksTheLineUnlessTheFlagKeepsIt) {
    EXPECT_EQ(NormalizeBalloonText(u"left/right", 0), u"left\nright");
    EXPECT_EQ(NormalizeBalloonText(u"left/right", kBalloonKeepSlash), u"left/right");
    // A CR LF pair and a lone LF both count as one break, and the slash flag does not change that.
    EXPECT_EQ(NormalizeBalloonText(u"a\r\nb\nc", kBalloonKeepSlash), u"a\nb\nc");
    EXPECT_EQ(NormalizeBalloonText(u"a\r\n\r\nb", 0), u"a\n\nb");
    // Empty text gives no value at all, so callers have to test the result before using it.
    EXPECT_FALSE(NormalizeBalloonText(u"", 0));
}

TEST(BalloonText, ALongTextIsBrokenWithoutRunningOutOfStack) {
    std::u16string text;
    for (int i = 0; i < 200000; ++i)
        text += u"ab/\r\n";
    const auto body = NormalizeBalloonText(text, 0);
    ASSERT_TRUE(body);
    // Five characters go in and four come out per repetition: the slash gives one break and the CR
    // LF pair another.
    EXPECT_EQ(body->size(), 200000u * 4);
    EXPECT_EQ(body->substr(0, 8), u"ab\n\nab\n\n");
}

TEST_F(BalloonTest, WithoutThePictureNoBalloonIsMade) {
    tree_.Remove("bmp/balloon.png");
    // Clearing the cache as well keeps a picture loaded earlier from standing in for the removed
    // file.
    D3D_ClearImageCache();
    EXPECT_EQ(CreateBalloon(100, 100, u"x", nullptr, 0), nullptr);
    EXPECT_TRUE(BalloonList().empty());
}

TEST_F(BalloonTest, ABalloonIsSizedByItsTextAndStandsAboveItsPoint) {
    BalloonOwner one = CreateBalloon(640, 400, u"Hello", nullptr, 0);
    ASSERT_TRUE(one);
    BalloonOwner two = CreateBalloon(640, 400, u"Hello/again", nullptr, 0);
    ASSERT_TRUE(two);
    const std::int32_t h = one->font_height;
    // The arithmetic is on integers: a font height of 16 gives 16 * 120 / 100 = 19.
    EXPECT_EQ(one->line_height, h * 120 / 100);
    const std::int32_t one_h = one->rect.bottom - one->rect.top;
    // The last line drops its spacing, and a cell is added above and below. With a font height of
    // 16 that is 19 - 3 + 32 = 48.
    EXPECT_EQ(one_h, one->line_height - h * 20 / 100 + 2 * 16);
    // A further line adds the whole line height, so 48 becomes 67 in the same example.
    EXPECT_EQ(two->rect.bottom - two->rect.top, one_h + one->line_height);
    EXPECT_GT(one->rect.right - one->rect.left, 2 * 16);
    // Above the point, with a tail: the bottom one cell above it.
    EXPECT_EQ(one->rect.bottom, 400 - 16);
    // An odd width cannot be centred exactly and the spare pixel goes to the right: a width of 83
    // gives 599 and 682, whose sum is 1281.
    EXPECT_EQ(one->rect.left + one->rect.right, 2 * 640 + ((one->rect.right - one->rect.left) % 2));
    EXPECT_EQ(BalloonList().size(), 2u);
    two.reset();
    EXPECT_EQ(BalloonList().size(), 1u);
}

TEST_F(BalloonTest, NearTheTopTheBalloonHangsBelowItsPoint) {
    BalloonOwner b = CreateBalloon(300, 10, u"Tip", nullptr, 0);
    ASSERT_TRUE(b);
    // With a line height of 19 the top is at 29; without a tail, below, it moves down by two cells
    // to 61.
    EXPECT_EQ(b->rect.top, 10 + 16 + b->line_height - 16);
    b->no_tail = 1;
    b->PlaceAtPoint();
    EXPECT_EQ(b->rect.top, 10 + 16 + b->line_height + 16);
    b->flags |= kBalloonCentred;
    b->PlaceAtPoint();
    // Centring ignores the screen edge here: a height of 48 puts the top at 10 - 24 = -14.
    EXPECT_EQ(b->rect.top, 10 - (b->rect.bottom - b->rect.top) / 2);
}

TEST_F(BalloonTest, ACustomBalloonCanRefuseAndOtherwiseGetsItsMargins) {
    int created = 0;
    BalloonOwner refused = CreateCustomBalloon(
        100, 400, 50, 20,
        [&created](CBalloon&, std::int32_t event, const POINT*, void*) {
            // The callback answers 1 to whatever event it gets, so the count shows that creation
            // was asked once before the refusal.
            created += event == kBalloonEventCreate;
            return 1;
        },
        nullptr, 0);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(BalloonList().empty());
    BalloonOwner b = CreateCustomBalloon(
        100, 400, 50, 20, [](CBalloon&, std::int32_t, const POINT*, void*) { return 0; }, nullptr,
        0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->rect.right - b->rect.left, 50 + 32);
    // An uncentred balloon gets three cells of height beyond its content, the centred one below
    // only two.
    EXPECT_EQ(b->rect.bottom - b->rect.top, 20 + 48);
    BalloonOwner centred = CreateCustomBalloon(100, 400, 50, 20, nullptr, nullptr, kBalloonCentred);
    ASSERT_TRUE(centred);
    EXPECT_EQ(centred->rect.bottom - centred->rect.top, 20 + 32);
}

TEST_F(BalloonTest, ABalloonItsOwnerDrewIsNotDrawnAgainByTheList) {
    int before_draw = 0;
    POINT origin{};
    BalloonOwner b = CreateCustomBalloon(
        200, 400, 50, 20,
        [&](CBalloon&, std::int32_t event, const POINT* at, void*) {
            if (event == kBalloonEventBeforeDraw)
                ++before_draw;
            if (event == kBalloonEventAfterDraw)
                origin = *at;
            return 0;
        },
        nullptr, 0);
    ASSERT_TRUE(b);
    // Drawing by hand sets the mark that makes the following DrawBalloons pass this balloon over.
    b->Draw();
    DrawBalloons();
    EXPECT_EQ(before_draw, 1);
    // The after-draw event carries the content's corner, one cell inside the rectangle.
    EXPECT_EQ(origin.x, b->rect.left + 16);
    EXPECT_EQ(origin.y, b->rect.top + 16);
    ClearBalloonMarks();
    DrawBalloons();
    EXPECT_EQ(before_draw, 2);
    b->flags |= kBalloonListHidden;
    ClearBalloonMarks();
    DrawBalloons();
    EXPECT_EQ(before_draw, 2);
}

TEST_F(BalloonTest, DrawingKeepsTheBalloonInsideTheContentRectOnlyForThatDraw) {
    Shell.ContentRect = RECT{100, 50, 1180, 670};
    RECT drawn{};
    BalloonOwner b = CreateCustomBalloon(
        90, 400, 50, 20,
        [&](CBalloon& self, std::int32_t event, const POINT*, void*) {
            if (event == kBalloonEventAfterDraw)
                drawn = self.rect;
            return 0;
        },
        nullptr, 0);
    ASSERT_TRUE(b);
    const RECT placed = b->rect;
    b->Draw();
    // The width is 50 + 32 = 82, so the placed left edge is 90 - 41 = 49 and the draw shifts it to
    // 100. The callback sees the shifted rectangle; afterwards the placed one is back.
    EXPECT_EQ(drawn.left, 100);
    EXPECT_EQ(b->rect.left, placed.left);
    b->flags |= kBalloonUnclamped;
    b->Draw();
    EXPECT_EQ(drawn.left, placed.left);
}

TEST_F(BalloonTest, TheTailPointsUpOrDownAsThePointAndFlagsSay) {
    BalloonOwner b = CreateCustomBalloon(300, 10, 40, 20, nullptr, nullptr, 0);
    ASSERT_TRUE(b);
    ASSERT_GT(b->rect.top, 10);  // below its point
    auto tail = [this, &b]() {
        recorder_.ClearCalls();
        b->Draw();
        // The tail is the tenth piece; its first vertex tells the direction
        // by its texture coordinate.
        const auto draws = recorder_.Calls("DrawPrimitiveUP");
        // This has to be an EXPECT, because an ASSERT cannot be used in a lambda that returns a
        // value. The size test on the return keeps the index in range.
        EXPECT_EQ(draws.size(), 10u);
        return draws.size() >= 10 ? draws[9].Vertex(0) : gfx::VertexFields{};
    };
    gfx::VertexFields v = tail();
    EXPECT_FLOAT_EQ(v.v, 0.5f);  // flipped: the top edge takes the lower row
    // The half pixel is Direct3D 9's offset between pixel and texel centres.
    EXPECT_FLOAT_EQ(v.y, static_cast<float>(b->rect.top - 16 - 1) - 0.5f);
    // The flag turns the tail although the balloon still hangs below its point.
    b->flags |= kBalloonTailDown;
    v = tail();
    EXPECT_FLOAT_EQ(v.v, 0.0f);
    EXPECT_FLOAT_EQ(v.y, static_cast<float>(b->rect.bottom - 16) - 0.5f);
}

TEST(BalloonText, TwoCarriageReturnLineFeedPairsGiveTwoDrawnLines) {
    const auto body = NormalizeBalloonText(u"first\r\n\r\nsecond", 0);
    ASSERT_TRUE(body);
    // The lines are views, so the body must outlive them. The empty line between the two breaks is
    // left out.
    const std::vector<std::u16string_view> lines = BalloonBodyLines(*body);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"first");
    EXPECT_EQ(lines[1], u"second");
    EXPECT_TRUE(BalloonBodyLines(u"\n\n").empty());
    EXPECT_EQ(BalloonBodyLines(u"one").size(), 1u);
}

}  // namespace
