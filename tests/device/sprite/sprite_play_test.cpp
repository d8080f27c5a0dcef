// Sprite playback: frames over time, run ends and loops, moves, labels,
// callbacks and the global sprite list.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sprite/sprite.h"
#include "device/sprite_fixture.h"

namespace {

using sprite_testing::AnimationRecord;
using sprite_testing::SpriteFile;

using sprite_testing::SpritePtr;

class SpritePlay : public sprite_testing::SpriteTest {
protected:
    // A sprite of file `name` holding the animations.
    SpritePtr Make(std::vector<AnimationRecord> animations, const std::string& magic = "SPA2") {
        WriteImage("a.png");
        // A new file name on each call, because sprites of one name share a loaded copy and would
        // otherwise get the animations of an earlier call.
        const std::string name = "play" + std::to_string(++files_);
        WriteSprite(name, Simple(std::move(animations), magic));
        const std::u16string wide(name.begin(), name.end());
        return SpritePtr(ISprite::Create(wide.c_str(), 1));
    }
    // Starts at 0 for each test, since gtest builds a new fixture every time, so the first sprite
    // made is always "play1".
    int files_ = 0;
};

// Frames last 20 ms, so frame 3 covers 40 to 60 ms. Starting at 50 ms and advancing there by 30
// and 20 ms must give the same frame.
TEST_F(SpritePlay, FrameThreeShowsFiftyMillisecondsIntoFramesOneToFour) {
    SpritePtr s = Make({{"run", "p1-4"}});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->SetAnimation("run", ISprite::kPlaying, 0.05), 1);
    EXPECT_EQ(s->current_frame, 3);
    // The same time reached in steps.
    ASSERT_EQ(s->SetAnimation("run", ISprite::kPlaying, 0.0), 1);
    EXPECT_EQ(s->current_frame, 1);
    s->Advance(0.03);
    EXPECT_EQ(s->current_frame, 2);
    s->Advance(0.02);
    EXPECT_EQ(s->current_frame, 3);
}

// The run is 60 ms long. Passing its end clears kPlaying but leaves kShown, so the last frame
// stays on screen and further advances change nothing.
TEST_F(SpritePlay, ARunWithoutLoopingEndsOnItsLastFrame) {
    SpritePtr s = Make({{"once", "p1-3"}});
    ASSERT_NE(s, nullptr);
    s->SetAnimation("once", ISprite::kPlaying | ISprite::kShown, 0.0);
    // Advance returns 1 while the sprite still exists, here even though its run has ended.
    EXPECT_EQ(s->Advance(0.5), 1);
    EXPECT_EQ(s->current_frame, 3);
    EXPECT_EQ(s->flags & ISprite::kPlaying, 0u);
    EXPECT_NE(s->flags & ISprite::kShown, 0u);
    s->Advance(1.0);
    EXPECT_EQ(s->current_frame, 3);
}

TEST_F(SpritePlay, ALoopingRunRestartsWithTheTimeLeftOver) {
    SpritePtr s = Make({{"loop", "p1-2"}});
    ASSERT_NE(s, nullptr);
    s->SetAnimation("loop", ISprite::kPlaying | ISprite::kLooping, 0.0);
    s->Advance(0.05);  // frames at 0 and 20 ms, the restart at 40
    EXPECT_EQ(s->current_frame, 1);
    // 50 ms into a 40 ms loop leaves 10 ms, which carries over so that loops do not drift from the
    // clock.
    EXPECT_NEAR(s->animation_time, 0.01, 1e-9);
    s->Advance(0.02);
    EXPECT_EQ(s->current_frame, 2);
    EXPECT_NE(s->flags & ISprite::kPlaying, 0u);
}

// A loop restarts until its time is used up, which would never happen if a pass takes no time. The
// three scripts have frames of zero length, no frames and discarded code; Advance must return for
// each of them.
TEST_F(SpritePlay, CodeThatTakesNoTimeCannotSpinALoopingRun) {
    SpritePtr s = Make({{"zero", "s0p1-3"}, {"empty", "s10"}, {"gone", "p1!"}});
    ASSERT_NE(s, nullptr);
    for (const char* name : {"zero", "empty", "gone"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(s->SetAnimation(name, ISprite::kPlaying | ISprite::kLooping, 0.0), 1);
        EXPECT_EQ(s->Advance(1.0), 1);
        EXPECT_EQ(s->Advance(1.0), 1);
    }
    s->SetAnimation("zero", ISprite::kPlaying | ISprite::kLooping, 0.0);
    s->Advance(0.5);
    // Without a restart the run goes straight through its frames and rests on the last one.
    EXPECT_EQ(s->current_frame, 3);
}

// The move belongs to the whole list of four frames, so each frame adds a quarter of it, (2, -1),
// when it begins.
TEST_F(SpritePlay, ScreenMovesSpreadOverTheFramesAndMirror) {
    SpritePtr s = Make({{"walk", "p1-4m8,-4"}});
    ASSERT_NE(s, nullptr);
    s->position = D3DXVECTOR3(100.0f, 50.0f, 0.0f);
    s->SetAnimation("walk", ISprite::kPlaying, 0.05);
    // At 50 ms three frames have begun: 100 + 3 × 2 = 106 and 50 - 3 × 1 = 47.
    EXPECT_EQ(s->position.x, 106.0f);
    EXPECT_EQ(s->position.y, 47.0f);
    s->Advance(1.0);
    EXPECT_EQ(s->position.x, 108.0f);
    EXPECT_EQ(s->position.y, 46.0f);
    // Mirrored horizontally the move goes left; the run does not reset the
    // position.
    s->SetAnimation("walk", ISprite::kPlaying | ISprite::kMirrorX, 1.0);
    // A start time of 1 s plays the whole run at once. Mirroring turns 8 into -8, so x goes from
    // 108 to 100, while y still falls by 4 to 42.
    EXPECT_EQ(s->position.x, 100.0f);
    EXPECT_EQ(s->position.y, 42.0f);
    EXPECT_EQ(s->offset.x, 0.0f);
}

// In a world sprite the move is collected in the offset and the position stays as the owner set
// it. Half of 2.5 is there as soon as the first of the two frames shows.
TEST_F(SpritePlay, WorldMovesAccumulateTheOffset) {
    SpritePtr s = Make({{"fly", "p1-2m1,2.5,-3"}}, "SPX0");
    ASSERT_NE(s, nullptr);
    s->SetAnimation("fly", ISprite::kPlaying, 0.0);
    EXPECT_FLOAT_EQ(s->offset.y, 1.25f);
    s->Advance(1.0);
    EXPECT_FLOAT_EQ(s->offset.x, 1.0f);
    EXPECT_FLOAT_EQ(s->offset.y, 2.5f);
    EXPECT_FLOAT_EQ(s->offset.z, -3.0f);
    EXPECT_EQ(s->position.x, 0.0f);
}

// What the callbacks below record. The initial -1 of `stop_at` matches no label, since labels are
// masked to 0 to 255, and the -1 of `end_left` shows that the end has not been reported.
struct Heard {
    std::vector<std::int32_t> labels;
    std::int32_t stop_at = -1;
    double end_left = -1.0;
    int advances = 0;
};

// Returning 0 tells the sprite to delete itself, 1 to carry on.
std::int32_t OnLabel(ISprite*, std::int32_t label, void* user) {
    auto* heard = static_cast<Heard*>(user);
    heard->labels.push_back(label & 0xFF);
    return (label & 0xFF) == heard->stop_at ? 0 : 1;
}

std::int32_t OnEnd(ISprite*, double left, void* user) {
    static_cast<Heard*>(user)->end_left = left;
    return 1;
}

std::int32_t OnAdvance(ISprite*, double, void* user) {
    ++static_cast<Heard*>(user)->advances;
    return 1;
}

// Labels are passed in script order as playback reaches them: a before frame 1, b when frame 2
// begins at 20 ms, and c after frame 2, when the run ends at 40 ms.
TEST_F(SpritePlay, LabelsAndTheEndCallBackTheOwner) {
    SpritePtr s = Make({{"act", "pa1b2c"}});
    ASSERT_NE(s, nullptr);
    Heard heard;
    s->label_callback = OnLabel;
    s->label_user = &heard;
    s->end_callback = OnEnd;
    s->end_user = &heard;
    s->advance_callback = OnAdvance;
    s->advance_user = &heard;
    // The callbacks are already in place because starting the run passes label a at once.
    s->SetAnimation("act", ISprite::kPlaying, 0.0);
    EXPECT_EQ(heard.labels, (std::vector<std::int32_t>{0}));
    s->Advance(0.025);
    EXPECT_EQ(heard.labels, (std::vector<std::int32_t>{0, 1}));
    s->Advance(0.025);
    EXPECT_EQ(heard.labels, (std::vector<std::int32_t>{0, 1, 2}));
    // The step ended at 50 ms, so the end callback is told of the 10 ms beyond the end.
    EXPECT_NEAR(heard.end_left, 0.01, 1e-9);
    // The advance that ended the run stopped before its advance callback.
    EXPECT_EQ(heard.advances, 1);
}

TEST_F(SpritePlay, ALabelCallbackThatReturnsZeroDeletesTheSprite) {
    SpritePtr s = Make({{"act", "p1b2c3"}});
    ASSERT_NE(s, nullptr);
    Heard heard;
    // Label b has number 1 and is reached at 20 ms, inside the 30 ms step below.
    heard.stop_at = 1;
    s->label_callback = OnLabel;
    s->label_user = &heard;
    s->SetAnimation("act", ISprite::kPlaying, 0.0);
    // Ownership is given up first: the sprite deletes itself inside Advance, and the smart pointer
    // would delete it a second time.
    ISprite* raw = s.release();
    // A return of 0 means the sprite is gone, so `raw` must not be used after this.
    EXPECT_EQ(raw->Advance(0.03), 0);
    EXPECT_TRUE(ISprite::List().empty());
}

TEST_F(SpritePlay, SpeedScalesEveryStep) {
    SpritePtr s = Make({{"run", "p1-4"}});
    ASSERT_NE(s, nullptr);
    s->SetAnimation("run", ISprite::kPlaying, 0.0);
    s->speed = 2.0f;
    // 25 ms at double speed count as 50 ms, which falls in frame 3.
    s->Advance(0.025);
    EXPECT_EQ(s->current_frame, 3);
}

TEST_F(SpritePlay, UpdateAllSkipsOwnerDrivenSpritesAndZeroStepsClearDrawnFlags) {
    SpritePtr a = Make({{"run", "p1-4"}});
    SpritePtr b = Make({{"run", "p1-4"}});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->serial, a->serial + 1);
    a->SetAnimation("run", ISprite::kPlaying, 0.0);
    b->SetAnimation("run", ISprite::kPlaying, 0.0);
    // From now on only the owner advances b; UpdateAll passes it over when stepping but still
    // clears its drawn flag.
    b->owner_driven = 1;
    a->drawn = b->drawn = 1;
    // A step of zero clears the drawn flags of both sprites and moves neither run.
    ISprite::UpdateAll(0.0);
    EXPECT_EQ(a->drawn, 0u);
    EXPECT_EQ(b->drawn, 0u);
    EXPECT_EQ(a->current_frame, 1);
    ISprite::UpdateAll(0.05);
    EXPECT_EQ(a->current_frame, 3);
    EXPECT_EQ(b->current_frame, 1);
}

// The user pointer leads to the test's own sprite pointer, which is set to null so that the test
// can see the deletion and a repeated call would delete nothing. It returns 1 because the sprite
// calling it stays alive.
std::int32_t DeleteOther(ISprite*, std::int32_t, void* user) {
    auto* other = static_cast<ISprite**>(user);
    delete *other;
    *other = nullptr;
    return 1;
}

// Deleting a sprite changes the global list while UpdateAll is walking it. The walk must neither
// touch the deleted sprite nor lose its place.
TEST_F(SpritePlay, ASpriteDeletedDuringUpdateAllIsNotAdvanced) {
    SpritePtr a = Make({{"run", "p1a2"}});
    ASSERT_NE(a, nullptr);
    // "play1" is the file that Make has just written, so both sprites share one loaded copy, and a
    // still needs it after b is gone.
    ISprite* b = ISprite::Create(u"play1", 1);
    ASSERT_NE(b, nullptr);
    b->SetAnimation("run", ISprite::kPlaying, 0.0);
    a->SetAnimation("run", ISprite::kPlaying, 0.0);
    // a's label, passed at its next frame, deletes b before b's turn.
    a->label_callback = DeleteOther;
    a->label_user = &b;
    ISprite::UpdateAll(0.0);
    ISprite::UpdateAll(0.03);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(ISprite::List().size(), 1u);
}

// Each property is put back before the next one is changed, so every check depends on one cause
// alone.
TEST_F(SpritePlay, NeedsFilteringWhenTurnedScaledOrBetweenPixels) {
    SpritePtr s = Make({{"run", "p1"}});
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->NeedsFiltering());
    s->position.x = 3.5f;
    EXPECT_TRUE(s->NeedsFiltering());
    s->position.x = 3.0f;
    s->scale.y = 2.0f;
    EXPECT_TRUE(s->NeedsFiltering());
    s->scale.y = 1.0f;
    s->angle = 0.1f;
    EXPECT_TRUE(s->NeedsFiltering());
}

}  // namespace
