// The menu widgets' tooltip balloons as the default balloon maker makes
// them.

#include <gtest/gtest.h>

#include "app/shell_state.h"
#include "device/owner_fixture.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/d3d_texture.h"
#include "menu/menu2/balloon_maker.h"
#include "menu/menu2/menu_ports.h"
#include "script/menus/balloon.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace {

// Makes tooltip balloons through the shell's port and through MakeTooltipBalloon, with one white
// 64 × 64 picture on disk, and reads the results from the global BalloonList. The pointer handed
// back owns its list entry, so a test must hold it while it looks at the list. Image cache, fonts
// and texture divisor are global too and are reset around the tests.
class BalloonMaker : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        D3D_ClearImageCache();
        ASSERT_TRUE(GDIPLUS::Initialize());
        const image_testing::Bytes bytes =
            image_testing::PngBytes(image_testing::Solid(64, 64, 0xFFFFFFFFu), true);
        tree_.Write("bmp/balloon.png", std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override {
        // One test leaves the divisor at 4, so it goes back to 1 here, with fonts and cached
        // images dropped before the base teardown.
        DestroyAllFonts();
        D3D_ClearImageCache();
        D3D_TextureSizeDivisor = 1;
        OwnerTest::TearDown();
    }
    file_testing::FileTree tree_{"en-US"};
};

TEST_F(BalloonMaker, TheShellsPortMakesSpeechBalloons) {
    menu2::ShellMenuPort shell;
    menu2::BalloonPtr made = shell.MakeBalloon(u"a/b", 300, 400, menu2::SBalloonStyle{7, 0, true});
    ASSERT_TRUE(made);
    ASSERT_EQ(BalloonList().size(), 1u);
    const CBalloon& balloon = *BalloonList().front();
    EXPECT_EQ(balloon.body, std::u16string(u"a\nb"));  // a slash breaks the line
    EXPECT_EQ(balloon.point_x, 300);
    EXPECT_EQ(balloon.font_height, 25);  // the standard text height at scale 1
    // Letting go of the returned pointer is what takes the balloon off the list.
    made.reset();
    EXPECT_TRUE(BalloonList().empty());
}

TEST_F(BalloonMaker, AlignmentFixesTheTailAndTheSlashCanStay) {
    struct Case {
        std::int32_t alignment;
        std::uint32_t tail;
    };
    // Each turn's balloon dies with the turn, so back() is the one just made. Alignment 0 sets
    // neither tail flag.
    for (const Case c : {Case{0, 0u}, Case{1, kBalloonTailUp}, Case{2, kBalloonTailDown}}) {
        menu2::BalloonPtr made =
            menu2::MakeTooltipBalloon(u"a/b", 10, 10, menu2::SBalloonStyle{1, c.alignment, false});
        ASSERT_TRUE(made);
        const CBalloon& balloon = *BalloonList().back();
        EXPECT_EQ(balloon.flags & (kBalloonTailUp | kBalloonTailDown), c.tail) << c.alignment;
        EXPECT_EQ(balloon.body, std::u16string(u"a/b"));
    }
}

TEST_F(BalloonMaker, TheDivisorIsOneWhileMakingAndComesBackAfterAFailure) {
    D3D_TextureSizeDivisor = 4;
    // The picture must leave both the disk and the cache, or the balloon could still be made.
    tree_.Remove("bmp/balloon.png");
    D3D_ClearImageCache();
    EXPECT_FALSE(menu2::MakeTooltipBalloon(u"x", 1, 1, menu2::SBalloonStyle{}));
    EXPECT_EQ(D3D_TextureSizeDivisor, 4);
}

TEST_F(BalloonMaker, TheContainersHiddenMarkKeepsTheListFromDrawingIt) {
    menu2::BalloonPtr made = menu2::MakeTooltipBalloon(u"x", 100, 300, menu2::SBalloonStyle{});
    ASSERT_TRUE(made);
    // The mark goes on the container's object; the listed balloon gets its own flag only through
    // Draw.
    made->flags |= menu2::kBalloonHidden;
    made->Draw();  // the container's draw carries its mark over
    const CBalloon& balloon = *BalloonList().back();
    EXPECT_TRUE(balloon.flags & kBalloonListHidden);
    EXPECT_TRUE(balloon.flags & kBalloonDrawn);
}

}  // namespace
