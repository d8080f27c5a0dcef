// The save snapshot: its trigger, its state of every update, taking the
// picture on the recording device and answering the save code's requests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/common/game_view.h"
#include "device/texture/d3d_texture.h"
#include "script/layer_fixture.h"
#include "script/layers/save_snapshot.h"
#include "script/layers/scenario_layers.h"

namespace {

using layer_testing::LayerTest;

// Takes the save snapshot from its trigger to the answered requests. UpdateSnapshotState decides
// whether a snapshot is pending and due, and an animation, the title capture, a system window or a
// wait holds it back. DrawSnapshotOverlay or SnapshotForSave then takes picture and text and
// clears the due mark. Everything works on the one SaveSnapshots() state and the global
// GameViewRect, so each test starts from a reset state with a 1280 x 720 view and puts the old
// view back at its end.
class SaveSnapshotTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        ResetSaveSnapshotForTesting();
        saved_view_ = GameViewRect;
        GameViewRect = RECT{0, 0, 1280, 720};
    }
    void TearDown() override {
        GameViewRect = saved_view_;
        ResetSaveSnapshotForTesting();
        LayerTest::TearDown();
    }
    // An update that sees no request bits.
    static void FreshUpdate() {
        // An update that finds bits in this word clears it and makes nothing pending, as the first
        // one after a reset does. Zeroing it first lets a single update reach the decision a test
        // is after.
        SaveSnapshots().request = 0;
        UpdateSnapshotState();
    }
    RECT saved_view_{};
};

// The trigger holds back only if the flag is on now and was on at the trigger before, which
// last_save_point remembers. With the flag going off, on, on, on, off, off the results are due,
// due, held, held, due, due.
TEST_F(SaveSnapshotTest, TheTriggerHoldsBackAfterTheFirstOneUnderDisableSavePoint) {
    struct Step {
        bool disable_save_point;
        bool due;
    };
    // The first trigger after the flag goes on still makes a snapshot due.
    const Step steps[] = {{false, true}, {true, true},  {true, false},
                          {true, false}, {false, true}, {false, true}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        SetSystemFlag(kFlagDisableSavePoint, steps[i].disable_save_point);
        // Cleared in each round, so that a mark from the round before cannot pass for a result of
        // this one.
        SaveSnapshots().due = false;
        EXPECT_EQ(SaveSnapshotTrigger(), steps[i].due);
        EXPECT_EQ(SaveSnapshots().due, steps[i].due);
        EXPECT_EQ(SaveSnapshots().last_save_point, !steps[i].disable_save_point);
    }
}

TEST_F(SaveSnapshotTest, TheFirstUpdateSeesTheRequestWordAndMakesNothingPending) {
    UpdateSnapshotState();
    EXPECT_FALSE(SaveSnapshots().pending);
    EXPECT_FALSE(SaveSnapshots().due);
    EXPECT_EQ(SaveSnapshots().request, 0u);
    // The word is zero by now, so the same call with nothing else changed makes the snapshot
    // pending and due.
    UpdateSnapshotState();
    EXPECT_TRUE(SaveSnapshots().pending);
    EXPECT_TRUE(SaveSnapshots().due);
}

TEST_F(SaveSnapshotTest, AShortAnimationHoldsTheSnapshotBack) {
    struct Case {
        double duration;
        bool active;
        std::uint8_t entry_flags;
        bool animating;
    };
    // An active item of 2 or 3 seconds holds the snapshot back; one of 5 seconds does not, so a
    // long movement cannot block saving for its whole length. A duration of 0, an item that is not
    // active and an entry with flag 1 do not count either.
    const Case cases[] = {
        {2.0, true, 0, true},  {3.0, true, 0, true},   {5.0, true, 0, false},
        {0.0, true, 0, false}, {2.0, false, 0, false}, {2.0, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.duration << " " << c.active << " " << int(c.entry_flags));
        // Leaves the new layer as the only one, since any other animated layer would hold the
        // snapshot back as well.
        ScenarioLayers().entries.clear();
        CLayer* layer = AddLayer(u"BG", 0);
        LayerItem fade(4, 0, c.duration, 0.0f, 0.0f);
        if (!c.active)
            fade.state = 0;
        layer->items.push_back(fade);
        ScenarioLayers().entries.back().flags = c.entry_flags;
        SaveSnapshots().due = false;
        FreshUpdate();
        EXPECT_EQ(SaveSnapshots().animating, c.animating);
        EXPECT_EQ(SaveSnapshots().pending, !c.animating);
        EXPECT_EQ(SaveSnapshots().due, !c.animating);
    }
}

TEST_F(SaveSnapshotTest, TheTitleCaptureASystemWindowAndAWaitHoldItBackToo) {
    SaveSnapshots().title_capture_running = [] { return true; };
    FreshUpdate();
    // A running title capture is reported through the same mark as an animated layer.
    EXPECT_TRUE(SaveSnapshots().animating);
    EXPECT_FALSE(SaveSnapshots().pending);
    // Each cause is taken away before the next is set, so that every check has a single reason to
    // hold back.
    SaveSnapshots().title_capture_running = nullptr;

    neighbours_.system_window = true;
    FreshUpdate();
    EXPECT_FALSE(SaveSnapshots().pending);
    neighbours_.system_window = false;

    Scenario().page_text = u"line";
    WaitForSnapshot();
    EXPECT_TRUE(Scenario().page_text.empty());
    // FreshUpdate would zero the request word first; this check needs the word as the wait has
    // left it.
    UpdateSnapshotState();
    EXPECT_FALSE(SaveSnapshots().pending);
    EXPECT_FALSE(SaveSnapshots().due);
}

TEST_F(SaveSnapshotTest, UnderDisableSavePointAnUpdateMakesNothingDueAfterTheHeldTrigger) {
    SetSystemFlag(kFlagDisableSavePoint, true);
    SaveSnapshotTrigger();  // remembers the flag on
    // The first trigger under the flag still made a snapshot due, so that mark has to go before
    // the update is judged.
    SaveSnapshots().due = false;
    FreshUpdate();
    // Pending and due are separate: the update finds nothing in the way, but its trigger is the
    // second one under the flag and is held.
    EXPECT_TRUE(SaveSnapshots().pending);
    EXPECT_FALSE(SaveSnapshots().due);
}

TEST_F(SaveSnapshotTest, ThePictureIsStretchedUnfilteredAtItsSize) {
    struct Case {
        bool mosaic;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The sizes go from large to small and back, so a picture kept from the round before cannot be
    // reused at the wrong size. The mosaic has an eighth of the width and height: 256 / 8 = 32 and
    // 144 / 8 = 18.
    for (const Case c : {Case{false, 256, 144}, Case{true, 32, 18}, Case{false, 256, 144}}) {
        SCOPED_TRACE(c.mosaic);
        SetSystemFlag(kFlagThumbnailMosaic, c.mosaic);
        recorder_.ClearCalls();
        ASSERT_TRUE(TakeSnapshotPicture());
        ASSERT_TRUE(SaveSnapshots().picture);
        EXPECT_EQ(SaveSnapshots().picture->texture_width, c.width);
        EXPECT_EQ(SaveSnapshots().picture->texture_height, c.height);
        EXPECT_EQ(SaveSnapshots().picture->format, D3DFMT_X1R5G5B5);
        EXPECT_EQ(SaveSnapshots().picture_mosaic, c.mosaic);
        const std::vector<gfx::RecordedCall> calls = recorder_.Calls("StretchRect");
        ASSERT_EQ(calls.size(), 1u);
        // The source rectangle is the whole view, the target rectangle the whole picture, and the
        // filter comes last.
        const std::vector<std::uint32_t> expected = {1, 0, 0,       1280,     720,         1,
                                                     0, 0, c.width, c.height, D3DTEXF_NONE};
        EXPECT_EQ(calls[0].args, expected);
    }
}

TEST_F(SaveSnapshotTest, ADeviceWithoutSixteenBitTargetsTakesItsOwnFormatQuietly) {
    recorder_.adapter().refused_formats = {D3DFMT_X1R5G5B5};
    // Drops what the set-up has logged, so that the count at the end covers the snapshot alone.
    std::filesystem::remove(log_path_);
    ASSERT_TRUE(TakeSnapshotPicture());
    ASSERT_TRUE(SaveSnapshots().picture);
    EXPECT_NE(SaveSnapshots().picture->format, D3DFMT_X1R5G5B5);
    for (const std::u16string& line : LogLines())
        EXPECT_EQ(line.find(u"INVALIDCALL"), std::u16string::npos);
    EXPECT_EQ(LogLines().size(), 0u) << "a refused format is not a failure to report";
}

TEST_F(SaveSnapshotTest, TheScreenAreaIsClampedToTheBackBuffer) {
    // The left edge -40 becomes 0 and the right edge 1400 becomes 1280; 20 and 700 lie inside the
    // back buffer and stay.
    GameViewRect = RECT{-40, 20, 1400, 700};
    recorder_.ClearCalls();
    ASSERT_TRUE(TakeSnapshotPicture());
    const std::vector<gfx::RecordedCall> calls = recorder_.Calls("StretchRect");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(std::vector<std::uint32_t>(calls[0].args.begin(), calls[0].args.begin() + 5),
              (std::vector<std::uint32_t>{1, 0, 20, 1280, 700}));
}

TEST_F(SaveSnapshotTest, AFailedCopyLeavesNoPicture) {
    // Makes a good picture first, so that the failure has something to drop: an old picture must
    // not pass for the new one.
    ASSERT_TRUE(TakeSnapshotPicture());
    recorder_.FailCall("StretchRect", D3DERR_INVALIDCALL);
    EXPECT_FALSE(TakeSnapshotPicture());
    EXPECT_FALSE(SaveSnapshots().picture);
    recorder_.ClearFailures();
    // With the device failures cleared, the empty area is the only cause left for this one to
    // fail.
    GameViewRect = RECT{0, 0, 0, 0};
    EXPECT_FALSE(TakeSnapshotPicture());
    EXPECT_FALSE(SaveSnapshots().picture);
}

TEST_F(SaveSnapshotTest, TheRequestsAreAnsweredNewestFirstWithTextAndFlag) {
    struct Answer {
        std::int32_t slot;
        bool has_picture;
        bool mosaic;
        std::u16string text;
    };
    std::vector<Answer> answers;
    // Notes only whether there was a picture and does not keep the pointer, which belongs to the
    // snapshot state.
    SaveSnapshots().answer = [&](std::int32_t slot, D3DTexture* picture, bool mosaic,
                                 const std::u16string& text) {
        answers.push_back({slot, picture != nullptr, mosaic, text});
    };
    SetSystemFlag(kFlagThumbnailMosaic, true);
    QueueSnapshotRequest(100);
    QueueSnapshotRequest(101);
    Scenario().page_text = u"Hello there.";
    FreshUpdate();
    ASSERT_TRUE(SaveSnapshots().due);
    // The update merely marks the snapshot as due; the picture is taken, the text stored and the
    // requests answered in this call.
    DrawSnapshotOverlay();
    EXPECT_FALSE(SaveSnapshots().due);
    EXPECT_FALSE(SaveSnapshots().pending);
    EXPECT_TRUE(Scenario().page_text_reset);
    EXPECT_EQ(SaveSnapshots().text, u"Hello there.");
    ASSERT_EQ(answers.size(), 2u);
    // 100 was queued before 101, and the answers come in reverse.
    EXPECT_EQ(answers[0].slot, 101);
    EXPECT_EQ(answers[1].slot, 100);
    for (const Answer& a : answers) {
        EXPECT_TRUE(a.has_picture);
        EXPECT_TRUE(a.mosaic);
        EXPECT_EQ(a.text, u"Hello there.");
    }
    EXPECT_TRUE(SaveSnapshots().requests.empty());
}

TEST_F(SaveSnapshotTest, ASnapshotThatWasNotPendingKeepsTheRequests) {
    QueueSnapshotRequest(100);
    // Set by hand without an update, so due is on while pending is off. The requests then wait for
    // a later snapshot.
    SaveSnapshots().due = true;
    UpdateSaveSnapshot();
    EXPECT_EQ(SaveSnapshots().requests, std::vector<std::int32_t>{100});
}

TEST_F(SaveSnapshotTest, SnapshotForSaveTakesOneAtOnceAndRestoresTheFlag) {
    for (const bool disabled : {true, false}) {
        SCOPED_TRACE(disabled);
        SetSystemFlag(kFlagDisableSavePoint, disabled);
        // Without this the picture of the first round would satisfy the check in the second.
        SaveSnapshots().picture.reset();
        Scenario().page_text = u"now";
        SaveSnapshots().request = 0;
        SnapshotForSave(true);
        // The flag must return to either value, not just be switched off, since the caller's
        // setting still applies after the save.
        EXPECT_EQ(GetSystemFlag(kFlagDisableSavePoint), disabled);
        EXPECT_TRUE(SaveSnapshots().picture);
        EXPECT_EQ(SaveSnapshots().text, u"now");
        EXPECT_FALSE(SaveSnapshots().due);
    }
}

TEST_F(SaveSnapshotTest, SnapshotForSaveWithoutNowTakesOnlyADueOne) {
    SnapshotForSave(false);
    EXPECT_FALSE(SaveSnapshots().picture);
    // The due mark alone is enough here; no update has made the snapshot pending.
    SaveSnapshots().due = true;
    SnapshotForSave(false);
    EXPECT_TRUE(SaveSnapshots().picture);
}

TEST_F(SaveSnapshotTest, ARequestForSaveForcesOrTriggers) {
    SetSystemFlag(kFlagDisableSavePoint, true);
    // Together with the flag this is the state after a held trigger, so the plain request makes
    // nothing due. The forced one gets past it and sets last_save_point again.
    SaveSnapshots().last_save_point = false;
    RequestSnapshotForSave(false);
    EXPECT_FALSE(SaveSnapshots().due);
    RequestSnapshotForSave(true);
    EXPECT_TRUE(SaveSnapshots().due);
    EXPECT_TRUE(SaveSnapshots().last_save_point);
}

TEST_F(SaveSnapshotTest, ClearingDropsPicturesTextsAndRequests) {
    ASSERT_TRUE(TakeSnapshotPicture());
    SaveSnapshots().text = u"t";
    // The text of the page being built is dropped along with the stored one, so a later snapshot
    // cannot pick up lines from before the clearing.
    Scenario().page_text = u"p";
    QueueSnapshotRequest(100);
    ClearSaveSnapshot();
    EXPECT_FALSE(SaveSnapshots().picture);
    EXPECT_FALSE(SaveSnapshots().work);
    EXPECT_TRUE(SaveSnapshots().text.empty());
    EXPECT_TRUE(Scenario().page_text.empty());
    EXPECT_TRUE(SaveSnapshots().requests.empty());
}

}  // namespace
