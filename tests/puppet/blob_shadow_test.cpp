// Puppet blob shadows: the shared round batch, the darkness and its
// stacking, following the puppet or its frames, and appending to the batch
// once per generation (recording back end).

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/shadow.h"
#include "device/owner_fixture.h"
#include "device/texture/file_texture.h"
#include "device/texture/view_snapshot.h"
#include "point_holder.h"
#include "puppet/common/locater.h"
#include "puppet/implement.h"
#include "puppet/shadow.h"
#include "puppet_fixture.h"

namespace blob_shadow_test {

using puppet_testing::PointHolder;
using puppet_testing::PuppetWorld;
using puppet_testing::RecordingHolder;
using tavrin::puppet::locater_t;
using tavrin::puppet::puppet_t;
using shadow_t = tavrin::puppet::implement_t::shadow_t;

// Builds puppets in a PuppetWorld, gives them a blob shadow through set_shadow, and checks the
// four corners of its quad and what reaches the shared batch. Some tests call set_alpha and place
// on the shadow directly; others go through the puppet's prepare, which does both from the
// puppet's own state. The fixture connects the scene to list_, where new batches are listed, and
// makes model holders that look up frame points in points_. A test that needs frame points fills
// points_ before calling Make. Clearing the batch takes a render call, which also starts the next
// generation.
class BlobShadow : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        world_.scene.shadows = &list_;
        // The lambda reads points_ when a holder is made, not here, so a test can still fill the
        // map after SetUp.
        world_.system.holder_makers.model = [this](const tavrin::puppet::model_holder_request_t&) {
            return std::make_unique<PointHolder>(world_.log, world_.lengths, points_);
        };
    }

    // A model puppet whose definition names `names` and casts its shadow
    // from the frames `frames`.
    std::shared_ptr<puppet_t> Make(const std::vector<std::string>& names,
                                   const std::vector<std::uint32_t>& frames) {
        // This is a reference into the world's own definition, so the edits below are what
        // world_.Make('M') then builds from. Several tests call Make more than once, so names is
        // cleared first and the frame list is replaced, which keeps entries of an earlier puppet
        // out of the next one.
        tavrin::puppet::definition_t& definition = world_.Definition('M', u"p");
        definition.names.clear();
        for (const std::string& name : names)
            definition.names.emplace_back(name.c_str());
        definition.shadow_frames = frames;
        return world_.Make('M');
    }

    // With this offset a shadow stays centred on its placement and lies 0.2 above the ground.
    static constexpr float kNoOffset[3] = {0.0f, 0.0f, 0.0f};

    // Frame name to position; a name missing here gives no point. This map and list_ are declared
    // before world_, so they are destroyed after it: world_ keeps a pointer to list_ and a maker
    // that reads points_.
    std::map<std::string, D3DXVECTOR3> points_;
    tavrin::core::SHADOW::shadow_list_t list_;
    PuppetWorld world_;
};

// The zero and the negative size each follow a valid call, so they show that an existing shadow is
// taken away. The NaN size and the missing scene start from no shadow and show that none is made.
TEST_F(BlobShadow, SizeZeroOrBelowOrNoSceneLeavesNoShadow) {
    auto puppet = Make({}, {});
    tavrin::puppet::implement_t& implement = puppet->implement();
    implement.set_shadow(1.0f, 100.0f, kNoOffset);
    ASSERT_NE(implement.shadow, nullptr);
    implement.set_shadow(0.0f, 100.0f, kNoOffset);
    EXPECT_EQ(implement.shadow, nullptr);
    implement.set_shadow(1.0f, 100.0f, kNoOffset);
    implement.set_shadow(-2.0f, 100.0f, kNoOffset);
    EXPECT_EQ(implement.shadow, nullptr);
    implement.set_shadow(std::numeric_limits<float>::quiet_NaN(), 100.0f, kNoOffset);
    EXPECT_EQ(implement.shadow, nullptr);
    implement.scene = nullptr;
    implement.set_shadow(1.0f, 100.0f, kNoOffset);
    EXPECT_EQ(implement.shadow, nullptr);
}

TEST_F(BlobShadow, EveryShadowSharesTheLiveBatchWhichTheSceneListsWeaklyOnce) {
    auto a = Make({}, {});
    auto b = Make({}, {});
    a->implement().set_shadow(1.0f, 100.0f, kNoOffset);
    b->implement().set_shadow(2.0f, 50.0f, kNoOffset);
    // A strong reference of the test's own, which keeps the batch alive after both shadows are
    // gone and has to be reset before the batch can expire.
    std::shared_ptr<tavrin::core::ROUND_SHADOW::shadow_t> batch = a->implement().shadow->batch;
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(b->implement().shadow->batch, batch);
    // The system's and the scene's references are weak, so neither adds to the use count checked
    // below.
    EXPECT_EQ(world_.system.round_shadow.lock(), batch);
    EXPECT_EQ(batch->texture()->path(), u"battle\\shadow");
    ASSERT_EQ(list_.size(), 1u);
    EXPECT_EQ(list_[0].lock(), batch);
    EXPECT_EQ(batch.use_count(), 3);  // the two shadows and this test

    // Only the shadows hold the batch: once they are gone a new one is made
    // and listed.
    std::weak_ptr<tavrin::core::ROUND_SHADOW::shadow_t> first = batch;
    a->implement().set_shadow(0.0f, 100.0f, kNoOffset);
    b->implement().set_shadow(0.0f, 100.0f, kNoOffset);
    // Both shadows have let go, and the test's own reference is the last one.
    EXPECT_EQ(batch.use_count(), 1);
    batch.reset();
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(world_.system.round_shadow.expired());
    a->implement().set_shadow(1.0f, 100.0f, kNoOffset);
    // The expired entry of the first batch stays in the list and the new batch is added behind it,
    // so code walking the list must cope with entries that no longer lock.
    ASSERT_EQ(list_.size(), 2u);
    EXPECT_TRUE(list_[0].expired());
    EXPECT_EQ(list_[1].lock(), a->implement().shadow->batch);
}

// One input pair for set_alpha and its result: how many copies are drawn, and the colour of one
// copy with its alpha in the top byte.
struct AlphaCase {
    std::int32_t alpha;
    float factor;
    std::int32_t draw_count;
    std::uint32_t colour;
};

class BlobShadowAlpha : public BlobShadow, public ::testing::WithParamInterface<AlphaCase> {};

// The product of alpha and factor is cut to a whole number p, drawn as p / 255 + 1 copies of alpha
// p / copies, both whole divisions. 200 × 2 = 400 gives 400 / 255 + 1 = 2 copies of 200 (0xC8),
// while 254 gives one copy of 254. A product below zero gives one copy of alpha 0.
TEST_P(BlobShadowAlpha, StacksWhatOneQuadCannotCarry) {
    const AlphaCase c = GetParam();
    auto puppet = Make({}, {});
    puppet->implement().set_shadow(1.0f, 100.0f, kNoOffset);
    shadow_t& shadow = *puppet->implement().shadow;
    // Set before set_alpha, which multiplies by it. The test does not place the shadow, because
    // place works out a factor of its own from size, scale and opacity.
    shadow.alpha_factor = c.factor;
    shadow.set_alpha(c.alpha);
    // The alpha is stored as passed, even -5; the limit at zero shows up in the colour alone.
    EXPECT_EQ(shadow.alpha, c.alpha);
    EXPECT_EQ(shadow.draw_count, c.draw_count);
    EXPECT_EQ(shadow.colour, c.colour);
    for (const shadow_t::vertex_t& vertex : shadow.quad)
        EXPECT_EQ(vertex.colour, c.colour);
}

// 255 × 1.2 = 306: two copies of 153; 255 itself is two copies of 127. A NaN or huge factor
// converts saturating (NaN as 0): 2147483647 / 255 + 1 = 8421505 copies of 2147483647 / 8421505 =
// 254.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlobShadowAlpha,
    ::testing::Values(AlphaCase{255, 1.2f, 2, 0x99FFFFFFu}, AlphaCase{255, 1.0f, 2, 0x7FFFFFFFu},
                      AlphaCase{254, 1.0f, 1, 0xFEFFFFFFu}, AlphaCase{128, 1.0f, 1, 0x80FFFFFFu},
                      AlphaCase{200, 2.0f, 2, 0xC8FFFFFFu}, AlphaCase{0, 1.0f, 1, 0x00FFFFFFu},
                      AlphaCase{-5, 1.0f, 1, 0x00FFFFFFu},
                      AlphaCase{200, std::numeric_limits<float>::quiet_NaN(), 1, 0x00FFFFFFu},
                      AlphaCase{255, 1e30f, 8421505, 0xFEFFFFFFu}));

// The corners of the placed quad: the template square scaled by `side` in x
// and z around (x, z), lying at `y`.
void ExpectQuad(const shadow_t& shadow, float x, float y, float z, float side) {
    // Half the side, taken both ways from the centre: x = 1 and side = 3 give corners at -0.5 and
    // 2.5.
    const float h = side / 2.0f;
    // The corner order is part of the check, with x changing fastest and the low z row first. The
    // batch's indices 0, 2, 1 and 3, 1, 2, counted from the quad's first vertex, rely on it to
    // form two triangles.
    const float corners[4][2] = {{x - h, z - h}, {x + h, z - h}, {x - h, z + h}, {x + h, z + h}};
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(shadow.quad[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(shadow.quad[i].y, y);
        EXPECT_FLOAT_EQ(shadow.quad[i].z, corners[i][1]);
        // Texture coordinates are compared exactly, since placing and scaling must leave them as
        // they are.
        EXPECT_EQ(shadow.quad[i].u, uv[i][0]);
        EXPECT_EQ(shadow.quad[i].v, uv[i][1]);
    }
}

TEST_F(BlobShadow, FramesOutsideTheNameListFollowThePuppet) {
    points_ = {{"hand", D3DXVECTOR3(10.0f, 0.0f, 10.0f)}};
    // The only name has index 0, so frames 1 and 7 both point past the list. Had "hand" been
    // followed, the quad would lie around (10, 10).
    auto puppet = Make({"hand"}, {1, 7});
    puppet->implement().set_shadow(2.0f, 100.0f, kNoOffset);
    shadow_t& shadow = *puppet->implement().shadow;
    EXPECT_EQ(shadow.frame_points, nullptr);
    shadow.set_alpha(255);
    // The side is size 2 × scale 1.5 = 3. The height 5 passed here has no effect: the quad lies
    // 0.2 above the floor at 0.
    shadow.place({1.0f, 5.0f, 3.0f}, 1.5f);
    ExpectQuad(shadow, 1.0f, 0.2f, 3.0f, 3.0f);
}

TEST_F(BlobShadow, FramePointsPlaceItAtTheirMiddleAndNamesWithoutAPointAreSkipped) {
    // The heights differ on purpose: the quad is expected at 0.2 in each case, so the points' y
    // must not leak into it.
    points_ = {{"a", D3DXVECTOR3(0.0f, 5.0f, 0.0f)},
               {"b", D3DXVECTOR3(4.0f, 7.0f, 2.0f)},
               {"c", D3DXVECTOR3(2.0f, 0.0f, 6.0f)}};
    struct Case {
        std::vector<std::uint32_t> frames;
        std::size_t points;
        float x, z;
    };
    // Three points: the bounding sphere's centre, the average.
    const Case cases[] = {{{0}, 1, 0.0f, 0.0f},
                          {{0, 1}, 2, 2.0f, 1.0f},
                          {{0, 3, 1}, 2, 2.0f, 1.0f},
                          {{0, 1, 2}, 3, 2.0f, 8.0f / 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // Frame 3 is a valid index whose name has no entry in points_, unlike the out-of-range
        // frames of the test above. It is dropped, so {0, 3, 1} gives the same middle as {0, 1}.
        auto puppet = Make({"a", "b", "c", "nowhere"}, c.frames);
        puppet->implement().set_shadow(1.0f, 100.0f, kNoOffset);
        shadow_t& shadow = *puppet->implement().shadow;
        ASSERT_NE(shadow.frame_points, nullptr);
        EXPECT_EQ(shadow.frame_points->locaters.size(), c.points);
        // Far from all the points, so a shadow that wrongly followed the puppet would stand out.
        shadow.place({100.0f, 0.0f, 100.0f}, 1.0f);
        ExpectQuad(shadow, c.x, 0.2f, c.z, 1.0f);
        // The remembered position is the middle of the points, not the position passed to place.
        EXPECT_EQ(shadow.last_position[0], c.x);
        EXPECT_EQ(shadow.last_position[2], c.z);
    }
}

TEST_F(BlobShadow, AnOffsetMovesItInXAndZAndRaisesItsHeight) {
    auto puppet = Make({}, {});
    const float offset[3] = {1.0f, 0.5f, -1.0f};
    puppet->implement().set_shadow(2.0f, 100.0f, offset);
    shadow_t& shadow = *puppet->implement().shadow;
    EXPECT_TRUE(shadow.has_offset);
    shadow.place({3.0f, 9.0f, 3.0f}, 1.0f);
    // x is 3 + 1 = 4, z is 3 - 1 = 2 and the height is 0.2 + 0.5 = 0.7; the side stays 2 at scale
    // 1.
    ExpectQuad(shadow, 4.0f, 0.7f, 2.0f, 2.0f);
}

TEST_F(BlobShadow, ANaNOffsetMovesNothingAndCanBeSetOnALiveShadow) {
    auto puppet = Make({}, {});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With x and z NaN the offset is dropped as a whole: the valid 0.5 in y does not raise the
    // quad either.
    const float none[3] = {nan, 0.5f, nan};
    puppet->implement().set_shadow(2.0f, 100.0f, none);
    shadow_t& shadow = *puppet->implement().shadow;
    EXPECT_FALSE(shadow.has_offset);
    shadow.place({3.0f, 9.0f, 3.0f}, 1.0f);
    ExpectQuad(shadow, 3.0f, 0.2f, 3.0f, 2.0f);
    // Set on the live shadow, an offset moves it at the next placing at
    // the same spot, and a NaN one takes it away again.
    const float offset[3] = {1.0f, 0.5f, -1.0f};
    puppet->implement().set_shadow_offset(offset);
    EXPECT_TRUE(shadow.has_offset);
    // Position and scale equal those of the placing before, so unchanged arguments alone must not
    // make place keep the old quad.
    shadow.place({3.0f, 9.0f, 3.0f}, 1.0f);
    ExpectQuad(shadow, 4.0f, 0.7f, 2.0f, 2.0f);
    const float all_nan[3] = {nan, nan, nan};
    puppet->implement().set_shadow_offset(all_nan);
    shadow.place({3.0f, 9.0f, 3.0f}, 1.0f);
    ExpectQuad(shadow, 3.0f, 0.2f, 3.0f, 2.0f);
}

TEST_F(BlobShadow, ItLiesOnTheLargestLiveGroundLevelElseOnTheFloor) {
    auto puppet = Make({}, {});
    tavrin::puppet::implement_t& implement = puppet->implement();
    implement.set_shadow(1.0f, 100.0f, kNoOffset);
    const tavrin::graphic::view_t view;
    // With no levels added this is the lowest float, a starting value for taking a maximum. It
    // stands for "no level", and prepare then uses the floor at 0 instead.
    EXPECT_EQ(implement.shadow_ground_level(), -std::numeric_limits<float>::max());
    // The returned handle keeps the level alive; resetting it withdraws the level.
    auto sunk = implement.add_shadow_ground_level(-5.0f);
    auto raised = implement.add_shadow_ground_level(1.5f);
    implement.prepare(view);
    // The larger level wins: 1.5 + 0.2 = 1.7.
    ExpectQuad(*implement.shadow, 0.0f, 1.7f, 0.0f, 1.0f);
    raised.reset();
    implement.prepare(view);
    // The remaining level is used although it lies below the floor: -5 + 0.2 = -4.8. The floor is
    // a fallback, not a lower limit.
    ExpectQuad(*implement.shadow, 0.0f, -4.8f, 0.0f, 1.0f);
    // The withdrawn level has left the container by the time prepare returns, so dead entries do
    // not pile up.
    EXPECT_EQ(implement.shadow_ground_levels.size(), 1u);
    sunk.reset();
    implement.prepare(view);
    ExpectQuad(*implement.shadow, 0.0f, 0.2f, 0.0f, 1.0f);
    EXPECT_TRUE(implement.shadow_ground_levels.empty());
}

TEST_F(BlobShadow, BiggerPuppetsAreDarkerUpToOneAndAHalf) {
    struct Case {
        float size, scale, opacity, factor;
    };
    // cube root of scale × size, at most 1.5, times the opacity percent.
    const Case cases[] = {{8.0f, 1.0f, 80.0f, 1.2f},
                          {1.0f, 1.0f, 100.0f, 1.0f},
                          {0.125f, 1.0f, 100.0f, 0.5f},
                          {1.0f, 64.0f, 50.0f, 0.75f}};
    for (const Case& c : cases) {
        auto puppet = Make({}, {});
        puppet->implement().set_shadow(c.size, c.opacity, kNoOffset);
        shadow_t& shadow = *puppet->implement().shadow;
        // The alpha is set before the factor is known, so place has to work the colour out again
        // once it has the scale.
        shadow.set_alpha(255);
        shadow.place({0.0f, 0.0f, 0.0f}, c.scale);
        EXPECT_FLOAT_EQ(shadow.alpha_factor, c.factor);
        // The top byte is the alpha of one copy. Factor 1.2 gives 306 over 2 copies = 153; factor
        // 0.5 gives 127.5, cut to 127, in one copy.
        EXPECT_EQ(shadow.colour >> 24,
                  static_cast<std::uint32_t>(static_cast<std::int32_t>(255 * c.factor) /
                                             shadow.draw_count));
    }
}

TEST_F(BlobShadow, AppendsItsQuadOncePerGenerationWhileItsAlphaIsAboveEight) {
    auto puppet = Make({}, {});
    puppet->implement().set_shadow(8.0f, 80.0f, kNoOffset);  // factor 1.2
    shadow_t& shadow = *puppet->implement().shadow;
    auto& batch = *shadow.batch;

    // 8 × 1.2 = 9.6 gives 9; 7 × 1.2 = 8.4 gives 8: nothing appended.
    shadow.set_alpha(7);
    shadow.place({0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_TRUE(batch.vertices.empty());
    EXPECT_TRUE(batch.indices.empty());

    // 255 × 1.2 = 306: two copies of 153 over one set of vertices.
    batch.vertices.resize(2);  // another caster's
    shadow.set_alpha(255);
    // Still the same generation as the faint placing above. A placing that appended nothing must
    // not count as this generation's turn, or the shadow would be missing here.
    shadow.place({0.0f, 0.0f, 0.0f}, 1.0f);
    ASSERT_EQ(batch.vertices.size(), 6u);
    // Six indices make the quad's two triangles, starting at vertex 2. The second copy repeats the
    // indices and not the vertices, so stacking costs no vertex space.
    EXPECT_EQ(batch.indices, (std::vector<std::uint16_t>{2, 4, 3, 5, 3, 4, 2, 4, 3, 5, 3, 4}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(batch.vertices[2 + i].colour, 0x99FFFFFFu);
    // The shadow remembers the batch's generation, which is how the next placing knows that its
    // quad is already in.
    EXPECT_EQ(shadow.generation_seen, batch.generation());

    // Placed again in the same generation: nothing more.
    shadow.place({5.0f, 0.0f, 5.0f}, 1.0f);
    EXPECT_EQ(batch.vertices.size(), 6u);
    EXPECT_EQ(batch.indices.size(), 12u);

    // The batch drawn: a new generation takes the quad again.
    batch.render(tavrin::render::context_t{nullptr, 0, 1, false, false});
    ASSERT_TRUE(batch.vertices.empty());
    shadow.place({5.0f, 0.0f, 5.0f}, 1.0f);
    ASSERT_EQ(batch.vertices.size(), 4u);
    // The left edge is the centre 5 less half the side 8, so the new generation gets the quad at
    // its latest place.
    EXPECT_FLOAT_EQ(batch.vertices[0].x, 5.0f - 4.0f);  // size 8
    EXPECT_EQ(batch.indices.size(), 12u);
}

TEST_F(BlobShadow, AFullBatchTakesNoMoreQuadsUntilItsNextGenerationAndSaysSoOnce) {
    auto a = Make({}, {});
    auto b = Make({}, {});
    a->implement().set_shadow(1.0f, 100.0f, kNoOffset);
    b->implement().set_shadow(1.0f, 100.0f, kNoOffset);
    auto& batch = *a->implement().shadow->batch;
    // Leaves room for exactly one quad of four vertices.
    batch.vertices.resize(shadow_t::max_batch_vertices - 4);
    for (auto& p : {a, b})
        p->implement().shadow->set_alpha(255);

    // The last quad that fits fills the batch; the next is left out.
    a->implement().shadow->place({0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(batch.vertices.size(), shadow_t::max_batch_vertices);
    // The last vertex has index 65535, the largest a 16-bit index can hold. One more vertex would
    // wrap round and point at the start of the batch.
    EXPECT_EQ(*std::max_element(batch.indices.begin(), batch.indices.end()), 65535);
    b->implement().shadow->place({0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(batch.vertices.size(), shadow_t::max_batch_vertices);
    EXPECT_EQ(batch.indices.size(), 12u);  // alpha 255: two copies

    // Full again in the next generation: one more line.
    batch.render(tavrin::render::context_t{nullptr, 0, 1, false, false});
    // Room for two vertices, half a quad: a quad goes in whole or not at all, so the size must not
    // change.
    batch.vertices.resize(shadow_t::max_batch_vertices - 2);
    a->implement().shadow->place({0.0f, 0.0f, 0.0f}, 1.0f);
    // Both shadows are turned away in this generation, yet they add one log line between them.
    b->implement().shadow->place({0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(batch.vertices.size(), shadow_t::max_batch_vertices - 2);
    EXPECT_TRUE(batch.indices.empty());

    int lines = 0;
    for (const std::u16string& line : LogLines())
        lines += line.find(u"the shadow batch is full") != std::u16string::npos ? 1 : 0;
    // One line from the first generation, where b was left out, and one from the second, where a
    // and b both were.
    EXPECT_EQ(lines, 2);
}

TEST_F(BlobShadow, PrepareSetsTheAlphaAndPlacesItAtTheUnpulledPosition) {
    auto puppet = Make({}, {});
    tavrin::puppet::implement_t& implement = puppet->implement();
    implement.set_shadow(1.0f, 100.0f, kNoOffset);
    implement.position[0] = 2.0f;
    implement.position[2] = 3.0f;
    implement.origin[0] = 1.0f;
    // The position is scaled before the origin is added: x = 1 + 2 × 2 = 5 and z = 0 + 3 × 2 = 6.
    // The same scale takes the side from 1 to 2.
    implement.hscale = 2.0f;
    const tavrin::graphic::view_t view;
    implement.prepare(view);
    shadow_t& shadow = *implement.shadow;
    EXPECT_EQ(implement.alpha_byte, 255);
    EXPECT_EQ(shadow.alpha, 255);
    EXPECT_EQ(shadow.placement_scale, 2.0f);
    EXPECT_EQ(shadow.placement_position[0], 5.0f);
    ExpectQuad(shadow, 5.0f, 0.2f, 6.0f, 2.0f);
    EXPECT_EQ(shadow.batch->vertices.size(), 4u);

    // A hidden puppet sets alpha 0 and is not placed.
    implement.alpha = 0.0f;
    implement.position[0] = 50.0f;
    implement.prepare(view);
    EXPECT_EQ(shadow.alpha, 0);
    EXPECT_EQ(shadow.colour, 0x00FFFFFFu);
    // The new position 50 would have put it at x = 101; the old 5 shows that place was not
    // reached.
    EXPECT_EQ(shadow.last_position[0], 5.0f);
}

TEST_F(BlobShadow, ACloneGetsAShadowLikeItsSources) {
    points_ = {{"a", D3DXVECTOR3(4.0f, 0.0f, 2.0f)}};
    auto puppet = Make({"a"}, {0});
    const float offset[3] = {0.0f, 1.0f, 0.0f};
    puppet->implement().set_shadow(3.0f, 60.0f, offset);
    // The clone has a shadow object of its own with the same size, opacity and offset, but joins
    // the source's batch, so both are drawn together.
    auto copy = puppet->clone();
    ASSERT_NE(copy, nullptr);
    const shadow_t* shadow = copy->implement().shadow.get();
    ASSERT_NE(shadow, nullptr);
    EXPECT_NE(shadow, puppet->implement().shadow.get());
    EXPECT_EQ(shadow->size, 3.0f);
    EXPECT_EQ(shadow->opacity_percent, 60.0f);
    EXPECT_EQ(shadow->offset[1], 1.0f);
    EXPECT_EQ(shadow->batch, puppet->implement().shadow->batch);
    ASSERT_NE(shadow->frame_points, nullptr);
    // The frame points are found for the clone as well, so its shadow follows its frames and not
    // just the puppet.
    EXPECT_EQ(shadow->frame_points->locaters.size(), 1u);

    // A source without a shadow must not gain one by cloning.
    auto plain = Make({}, {});
    auto plain_copy = plain->clone();
    ASSERT_NE(plain_copy, nullptr);
    EXPECT_EQ(plain_copy->implement().shadow, nullptr);
}

}  // namespace blob_shadow_test
