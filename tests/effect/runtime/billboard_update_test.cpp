/*
 * Drives billboards through the effect runtime in chosen time steps and checks what an update
 * leaves behind: their time, flags, current position, colour and texture rectangle, and the slots
 * of their manager. A billboard is registered first, which puts it in its category's manager;
 * stepping then updates it through that manager. The first update of a manager runs with dt 0, so
 * the tests either spend it with step(0.0) or count one step more. A billboard with kKeep set is
 * only unregistered when it ends, and the test then deletes it. Frame choice, colour packing and
 * the screen rectangle are checked by direct calls, without stepping.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"
#include "effect/runtime/vertex_mgr.h"

using namespace tavrin::effect;

namespace billboard_update_test {

class BillboardUpdate : public effect_testing::billboard_test {};

}  // namespace billboard_update_test

using namespace billboard_update_test;

TEST_F(BillboardUpdate, ABillboardWithoutRunningTracksIsDeadAtTheFirstUpdateAtItsLifetime) {
    CBillboard* const b = add(1.0);
    b->flags |= CBillboard::kKeep;  // kept, so the test can look at it afterwards
    step(0.25);                     // the manager's and the billboard's first update: dt 0
    EXPECT_EQ(b->time, 0.0);
    // Steps of 0.25 add up exactly in binary, so the times can be compared with EXPECT_EQ and the
    // fourth step lands on the lifetime itself, not just beside it.
    for (const double expected : {0.25, 0.5, 0.75}) {
        step(0.25);
        EXPECT_EQ(b->time, expected);
        EXPECT_NE(b->flags & CBillboard::kRegistered, 0u) << "alive at " << expected;
    }
    step(0.25);
    EXPECT_EQ(b->time, 1.0);
    EXPECT_EQ(b->flags & CBillboard::kRegistered, 0u) << "dead at time 1";
    EXPECT_NE(b->flags & CBillboard::kUpdated, 0u);
    EXPECT_EQ(manager(), nullptr) << "the empty manager was deleted with its table entry";
    EXPECT_EQ(runtime.EffectLiveCount[5], 0);
    delete b;
}

TEST_F(BillboardUpdate, ARunningArcKeepsItAliveUntilItsHeightIsNoLongerAboveZero) {
    CBillboard* const b = add(1.0);
    b->base.position[1] = 1.0f;
    b->position_track.function = TrackArcThroughMid;
    b->position_track.first = {4.0f, 1.0f, 0.0f};   // far point
    b->position_track.second = {0.0f, 1.0f, 0.0f};  // lift: the second half is y = 2 - u²
    b->running = CBillboard::kRunPosition;
    b->flags |= CBillboard::kKeep;
    // The first step has dt 0, so five steps reach time 1.0. There u is 1 and the height 2 - 1 =
    // 1, still above zero, so the running position track holds the billboard past its lifetime.
    for (int i = 0; i < 5; ++i)
        step(0.25);
    EXPECT_EQ(b->time, 1.0);
    EXPECT_NE(b->flags & CBillboard::kRegistered, 0u) << "past its life, at height 1";
    EXPECT_FLOAT_EQ(b->current.position[1], 1.0f);
    step(0.25);  // u = 1.5: y = -0.25
    EXPECT_EQ(b->flags & CBillboard::kRegistered, 0u);
    EXPECT_EQ(b->running, 0u);
    delete b;
}

TEST_F(BillboardUpdate, ADelayRunsDownAtTheBillboardsSpeed) {
    // This long-lived billboard is here for its manager: the update with dt 0 is used up before
    // the delayed one joins, so the delay runs from the very next step.
    add(10.0);
    step(0.0);  // the manager has had its first update
    CBillboard* const b = add(1.0);
    // A negative time is a delay still to wait. At speed 2 a step of 0.075 takes 0.15 off it:
    // -0.3, -0.15, 0. These are 0.075 times powers of two, so the doubles match exactly.
    b->time = -0.3;
    b->speed = 2.0;
    step(0.075);
    EXPECT_EQ(b->time, -0.15);
    EXPECT_EQ(b->flags & CBillboard::kUpdated, 0u) << "still waiting";
    step(0.075);  // 0.15 s of frame time
    EXPECT_EQ(b->time, 0.0);
    EXPECT_NE(b->flags & CBillboard::kUpdated, 0u) << "started, first with dt 0";
    step(0.075);
    EXPECT_EQ(b->time, 0.15);
}

TEST_F(BillboardUpdate, APausedBillboardsDelayRunsDownButItsTimeStandsStill) {
    add(10.0);
    step(0.0);
    // The scope counts at the moment of adding: 1 puts the billboard in group 2, and setting it
    // back to 0 keeps the group to this one billboard.
    runtime.spawn_scope = 1;
    CBillboard* const b = add(1.0);
    runtime.spawn_scope = 0;
    ASSERT_EQ(b->update_group, 2u);
    b->time = -0.1;
    // Groups are bits of the mask. 0xFFFFFFFD lacks only the bit of value 2, so the first
    // billboard, added under scope 0, is not what is paused here.
    runtime.run_mask = 0xFFFFFFFDu;  // group 2 paused
    step(0.05);
    step(0.05);
    EXPECT_EQ(b->time, 0.0) << "the delay ran out while paused";
    EXPECT_NE(b->flags & CBillboard::kUpdated, 0u);
    step(0.05);
    EXPECT_EQ(b->time, 0.0) << "paused: step dt 0";
    runtime.run_mask = 0xFFFFFFFFu;
    step(0.05);
    EXPECT_EQ(b->time, 0.05);
}

TEST_F(BillboardUpdate, OneLongStepMakesOneAfterImageAtTheSourcesPosition) {
    const BillboardParam param = effect_testing::billboard_param();
    auto* const source = new CBBAfter(runtime, param, 5, 1.0);
    // Moving at 2 units a second along x, the source is at 0.7 after 0.35 s and at 0.8 after 0.4
    // s. The after-image takes over the position but no running track, so it stays at 0.7.
    source->position_track.function = TrackRate3;
    source->position_track.argument = curve_t(CurveLinear);
    source->position_track.first = {2.0f, 0.0f, 0.0f};
    source->after_lifetime = 0.5;
    CBillboard::Register(source);
    step(0.0);
    ASSERT_EQ(manager()->live(), 1);
    step(0.35);
    ASSERT_EQ(manager()->live(), 2) << "0.35 s crosses three intervals: one after-image";
    CBillboard* const copy = manager()->billboards[1];
    EXPECT_EQ(copy->lifetime, 0.5);
    EXPECT_EQ(copy->position_track.function, TrackDefault);
    EXPECT_EQ(copy->running, 0u);
    EXPECT_FLOAT_EQ(copy->current.position[0], 0.7f) << "where the source was";
    step(0.05);
    EXPECT_FLOAT_EQ(copy->current.position[0], 0.7f) << "it stays there";
    EXPECT_FLOAT_EQ(source->current.position[0], 0.8f);
}

TEST_F(BillboardUpdate, AfterImagesComeAboutTenASecond) {
    auto* const source = new CBBAfter(runtime, effect_testing::billboard_param(), 5, 2.0);
    // The after-images live longer than the second of stepping below, so none has died when they
    // are counted and the live count is the source plus all it has made.
    source->after_lifetime = 2.0;
    CBillboard::Register(source);
    step(0.0);
    for (int i = 0; i < 60; ++i)
        step(1.0 / 60.0);
    // The source counts as one. The margin of one either way allows for 60 steps of 1/60 s not
    // adding up to exactly one second.
    EXPECT_GE(manager()->live(), 1 + 9);
    EXPECT_LE(manager()->live(), 1 + 11);
}

TEST_F(BillboardUpdate, TheSpriteFrameFollowsItsModeAndProgress) {
    SpriteAnimParam sprite;
    sprite.count = 8;
    sprite.first = 5;
    struct frame_case_t {
        std::int32_t mode;
        float u;
        std::uint32_t frame;
    };
    // Up to u 1, mode 1 multiplies by count + 1 = 9 and caps the result at 7, so the last frame is
    // reached before the end. Beyond 1 it takes the fraction of u times 7.5: 1.99999 gives 7.49,
    // frame 7. At u 1.5 mode 2 holds the last frame and mode 3 shows the first. The offset of 5 is
    // added after the choice.
    const frame_case_t cases[] = {
        {1, 1.5f, 5 + 3},  // 0.5 × 7.5 = 3.75
        {2, 1.5f, 5 + 7},
        {3, 1.5f, 5 + 0},
        {1, 0.5f, 5 + 4},  // min(trunc(9 × 0.5), 7)
        {1, 1.0f, 5 + 7},  // min(9, 7)
        {1, 0.0f, 5 + 0},
        {1, 1.99999f, 5 + 7},
        // Mended: NaN progress (a duration of 0) shows the first frame.
        {1, std::numeric_limits<float>::quiet_NaN(), 5 + 0},
        {1, -2.0f, 5 + 0},  // a curve below 0 saturates to frame 0
    };
    for (const frame_case_t& c : cases) {
        sprite.mode = c.mode;
        EXPECT_EQ(SpriteFrameIndex(sprite, c.u), c.frame) << "mode " << c.mode << " u " << c.u;
    }
    // Cells: index 5 of 4 columns is column 1, row 1.
    sprite.columns = 4;
    sprite.frame_width = 0.25f;
    sprite.frame_height = 0.5f;
    // The order is left, top, right, bottom. The cell is a fraction of the given rectangle, not of
    // the whole texture: this one is 0.5 high, so a row is 0.25 and row 1 starts at 0.5 + 0.25 =
    // 0.75.
    float uv[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    NarrowToFrame(sprite, 5, uv);
    EXPECT_EQ(uv[0], 0.25f);
    EXPECT_EQ(uv[1], 0.75f);
    EXPECT_EQ(uv[2], 0.5f);
    EXPECT_EQ(uv[3], 1.0f);
}

TEST_F(BillboardUpdate, ASpriteBillboardNarrowsItsRectangleEachUpdate) {
    auto* const b = new CBBSprite(runtime, effect_testing::billboard_param(), 5, 4.0);
    // Progress is taken over the sprite's own duration of 1.0, not the billboard's lifetime of 4:
    // time 0.5 is u 0.5.
    b->sprite = SpriteAnimParam{1, 1.0, 0.5f, 0.5f, 2, 2, 4, 0, curve_t(CurveLinear)};
    CBillboard::Register(b);
    step(0.0);
    EXPECT_EQ(b->current.uv[0], 0.0f);
    EXPECT_EQ(b->current.uv[2], 0.5f) << "frame 0";
    step(0.5);  // u 0.5: min(trunc(5 × 0.5), 3) = 2: column 0, row 1
    EXPECT_EQ(b->current.uv[0], 0.0f);
    EXPECT_EQ(b->current.uv[1], 0.5f);
    EXPECT_EQ(b->current.uv[3], 1.0f);
    // Mended: a duration of 0 (NaN progress) shows frame 0 instead of an
    // undefined index.
    b->sprite.duration = 0.0;
    // Narrowing starts from the full rectangle again each time. If it went on from the last
    // result, the top would stay at 0.5 and the cell would shrink with every update.
    step(0.5);
    EXPECT_EQ(b->current.uv[0], 0.0f);
    EXPECT_EQ(b->current.uv[1], 0.0f);
    EXPECT_EQ(b->current.uv[2], 0.5f);
}

TEST_F(BillboardUpdate, ColourAndAlphaTracksWriteTheCurrentColour) {
    CBillboard* const b = add(1.0, 5, 0xFF000000u);
    b->colour_track.function = TrackLerpColor;
    b->colour_track.argument = curve_t(CurveLinear);
    b->colour_track.first = {1.0f, 0.5f, 0.0f, 1.0f};
    b->alpha_track.function = TrackLerpScalar;
    b->alpha_track.argument = curve_t(CurveLinear);
    // The track's value is where the alpha ends. Half way from the base alpha 1 to 0 it is 0.5, or
    // 127 of 255, the 0x7F in the top byte.
    b->alpha_track.first = {0.0f};
    step(0.0);
    step(0.5);
    // red 0.5 × 255 = 127.5 and green 0.25 × 255 = 63.75, truncated; the
    // alpha track, after the colour's, halves the base alpha.
    EXPECT_EQ(b->current.colour, 0x7F7F3F00u);
    // Without colour or alpha tracks the colour is left as it is.
    CBillboard* const plain = add(1.0, 5, 0x80112233u);
    // This differs from the colour the billboard was made with, so an update that copied the base
    // colour back would show.
    plain->current.colour = 0x12345678u;
    step(0.1);
    EXPECT_EQ(plain->current.colour, 0x12345678u);
}

TEST_F(BillboardUpdate, PackingAndPremultiplyingColours) {
    const float rgba[4] = {1.0f, 0.5f, 0.0f, 0.999f};
    // Floats come in as red, green, blue, alpha and are packed with alpha on top. Truncation shows
    // in the alpha: 0.999 × 255 = 254.7 becomes 0xFE.
    EXPECT_EQ(PackColor4f(rgba), 0xFEFF7F00u);
    // Mended: channels outside 0..1 and NaN saturate.
    const float wild[4] = {1.5f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 2.0f};
    EXPECT_EQ(PackColor4f(wild), 0xFFFF0000u);
    // Each colour channel becomes channel × alpha / 255, here 255 × 128 / 255 = 128, and alpha
    // itself stays. Full alpha changes nothing and zero alpha clears the colour.
    EXPECT_EQ(PremultiplyAlpha(0x80FF0000u), 0x80800000u);
    EXPECT_EQ(PremultiplyAlpha(0xFF123456u), 0xFF123456u);
    EXPECT_EQ(PremultiplyAlpha(0x00FFFFFFu), 0x00000000u);
}

TEST_F(BillboardUpdate, KeptBillboardsOutliveTheirManagerAndDeletedOnesFreeTheirSlot) {
    CBillboard* const a = add(5.0);
    CBillboard* const kept = add(5.0);
    CBillboard* const c = add(5.0);
    kept->flags |= CBillboard::kKeep;
    delete a;  // an owner deleting a registered billboard: its slot is freed
    EXPECT_EQ(manager()->live(), 2);
    CBillboard* const d = add(5.0);
    EXPECT_EQ(d->slot, 0) << "the freed slot is taken again";
    (void)c;
    // Only the kept billboard is deleted by hand below. The others belong to the manager and go
    // with it, so deleting them here as well would free them twice.
    ClearAllEffects(runtime);
    EXPECT_EQ(manager(), nullptr);
    EXPECT_EQ(kept->flags & CBillboard::kRegistered, 0u) << "let go, not deleted";
    delete kept;
}

TEST_F(BillboardUpdate, ABillboardOfACategoryWithoutAManagerIsRefused) {
    EXPECT_EQ(CBillboard::Register(nullptr), nullptr);
    EXPECT_EQ(add(1.0, 16), nullptr);
    EXPECT_EQ(add(1.0, -1), nullptr);
    // A refused billboard must not leave a manager behind, so the whole table is still empty.
    for (CVertexMgr* m : runtime.vertex_managers)
        EXPECT_EQ(m, nullptr);
}

TEST_F(BillboardUpdate, TheScreenRectangleAppliesPivotAndHalfSize) {
    CBillboard* const b = add(1.0);
    b->current.position[0] = 10.0f;
    b->current.position[1] = 20.0f;
    b->current.size[0] = 4.0f;
    b->current.size[1] = 2.0f;
    b->current.pivot[0] = -1.0f;
    b->current.pivot[1] = 0.5f;
    // Sizes are half sizes and the pivot is in units of them. In x the edges are 10 + (-1 + 1) × 4
    // = 10 and 10 + (1 + 1) × 4 = 18. Y points up, so the top is the larger value: 20 + (1 + 0.5)
    // × 2 = 23, and the bottom 20 + (-1 + 0.5) × 2 = 19.
    float rect[4];
    b->GetScreenRect(rect);
    EXPECT_EQ(rect[0], 10.0f);
    EXPECT_EQ(rect[1], 23.0f);
    EXPECT_EQ(rect[2], 18.0f);
    EXPECT_EQ(rect[3], 19.0f);
}
