// Puppet trails on the recording back end: sampling between the two points,
// growth and fade along their curves, texture coordinates, the alive rule,
// the strip draws with their states, the shared trail textures and the
// trail start's choice of points and texture.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/recording.h"
#include "device/model_fixture.h"
#include "device/render_container.h"
#include "device/texture/d3d_texture.h"
#include "platform/png_writer.h"
#include "point_holder.h"
#include "puppet/locus.h"
#include "puppet/system.h"
#include "puppet_fixture.h"

namespace trails_test {

using puppet_testing::FixedLocater;
using puppet_testing::PointHolder;
using puppet_testing::PuppetWorld;
using tavrin::basic_string_t;
using tavrin::puppet::implement_t;
using tavrin::puppet::locater_t;
using locus_t = implement_t::locus_t;
using param_t = implement_t::locus_param_t;

std::unique_ptr<locater_t> At(float x, float y, float z) {
    return std::make_unique<FixedLocater>(D3DXVECTOR3(x, y, z));
}

// Trails are built straight from two fixed points or, in the derived fixture, through a puppet.
// Drawing goes to a recorder, so the tests read strips and device calls instead of pixels.
class Trails : public model_testing::ModelTest {
protected:
    // A trail from (0, 0, 0) to (1, 0, 0) with `param`.
    std::shared_ptr<locus_t> Make(const param_t& param, implement_t::locus_texture_t texture = {},
                                  bool registered = false) {
        // Only a registered trail is given the scene, so the others stay out of its render
        // container. The parameters are copied, so a test can change its own set afterwards
        // without touching a trail already made.
        return tavrin::puppet::make_locus(registered ? &world_.scene : nullptr, At(0, 0, 0),
                                          At(1, 0, 0), std::make_shared<param_t>(param),
                                          std::move(texture));
    }

    // Draws `trail` in `layer` and gives back the calls it made.
    std::vector<gfx::RecordedCall> Draw(locus_t& trail, std::int32_t layer = 4, bool flag = false) {
        // Earlier calls are dropped first, so the result holds only what this one render did. The
        // default layer 4 without the flag is the combination in which trails draw.
        recorder_.ClearCalls();
        tavrin::render::context_t pass;
        pass.layer = layer;
        pass.flag = flag;
        trail.render(pass);
        return recorder_.Calls();
    }

    static std::vector<gfx::RecordedCall> Draws(const std::vector<gfx::RecordedCall>& calls) {
        std::vector<gfx::RecordedCall> draws;
        for (const gfx::RecordedCall& call : calls)
            if (call.name == "DrawPrimitiveUP")
                draws.push_back(call);
        return draws;
    }

    // The value the sampler state `type` of stage 0 had at the first draw.
    static std::uint32_t SamplerAtDraw(const std::vector<gfx::RecordedCall>& calls,
                                       std::uint32_t type) {
        // This value stays if the state was never set before the first draw, so a missing call
        // cannot pass for one of the expected modes.
        std::uint32_t value = 0xFFFFFFFFu;
        for (const gfx::RecordedCall& call : calls) {
            // Only what was set before the draw affects it; later calls, such as putting states
            // back, must not change the answer.
            if (call.name == "DrawPrimitiveUP")
                break;
            if (call.name == "SetSamplerState" && call.args.size() >= 3 && call.args[0] == 0 &&
                call.args[1] == type)
                value = call.args[2];
        }
        return value;
    }

    void WriteImage(const std::string& relative) {
        std::vector<std::uint8_t> bytes;
        // Sixteen white pixels fill the 4 x 4 picture; the tests need a file that loads, not what
        // it shows.
        const std::vector<std::uint32_t> pixels(16, 0xFFFFFFFFu);
        ASSERT_TRUE(platform::encode_png(4, 4, pixels, true, &bytes));
        tree_.Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    void TearDown() override {
        // The texture table is emptied while the base fixture is still up, before its teardown
        // runs.
        world_.system.trail_textures.clear();
        ModelTest::TearDown();
    }

    PuppetWorld world_;
};

TEST_F(Trails, AZeroFadeTimeLeavesEveryVertexTransparentAfterTheFirstAge) {
    param_t param;
    param.fade_time = 0.0;
    param.colour = 0xFF336699u;
    auto trail = Make(param);
    // The first sample is taken even for a step of zero, while the second call adds nothing. One
    // sample is two vertices, base and tip, hence the strip size of 2.
    trail->sample(0.0);
    trail->sample(0.0);
    ASSERT_EQ(trail->colour_strip.size(), 2u) << "after the first sample a zero step takes none";
    EXPECT_EQ(trail->colour_strip[0].colour, 0xFF336699u);
    trail->sample(0.1);  // not yet aged: a second sample
    // The trail still counts as alive although no vertex can be seen. With a fade time of 0 the
    // fade cannot be a share of that time, so the vertices have to go straight to transparent.
    EXPECT_TRUE(trail->age(0.1));
    for (const auto& v : trail->colour_strip)
        EXPECT_EQ(v.colour, 0u);
    for (const auto& v : trail->glow_strip)
        EXPECT_EQ(v.colour, 0u);
}

TEST_F(Trails, TheTipGrowsAlongTheCurveToTheWidthFactor) {
    param_t param;
    param.width = 2.0f;
    param.grow_time = 0.5;
    param.grow_curve = 0;  // linear
    auto trail = Make(param);
    trail->sample(0.0);
    // The sampled length is the distance between the two points, 1; the width factor acts only as
    // the sample ages.
    ASSERT_EQ(trail->samples.size(), 1u);
    EXPECT_FLOAT_EQ(trail->samples[0].length, 1.0f);
    trail->age(0.25);
    // Vertex 1 is the tip of the first sample. Half the grow time has passed, so on the linear
    // curve it stands at 1 + (2 - 1) x 0.5 = 1.5.
    EXPECT_FLOAT_EQ(trail->colour_strip[1].x, 1.5f);
    EXPECT_FLOAT_EQ(trail->glow_strip[1].x, 1.5f);
    trail->age(0.25);
    EXPECT_FLOAT_EQ(trail->colour_strip[1].x, 2.0f);
    trail->age(0.25);
    EXPECT_FLOAT_EQ(trail->colour_strip[1].x, 2.0f) << "grown for good";

    param.width = 1.0f;
    auto kept = Make(param);
    kept->sample(0.0);
    kept->age(0.25);
    EXPECT_FLOAT_EQ(kept->colour_strip[1].x, 1.0f) << "width factor 1 keeps the sampled width";
}

TEST_F(Trails, OnePointGivesZeroLengthSamplesAndNoPointNone) {
    auto param = std::make_shared<param_t>();
    // With the base missing, the tip serves for both ends, so the two vertices fall on the same
    // place.
    auto tip_only = tavrin::puppet::make_locus(nullptr, nullptr, At(2, 3, 4), param, {});
    tip_only->sample(0.0);
    ASSERT_EQ(tip_only->samples.size(), 1u);
    EXPECT_EQ(tip_only->samples[0].length, 0.0f);
    EXPECT_EQ(tip_only->colour_strip[0].x, 2.0f);
    EXPECT_EQ(tip_only->colour_strip[1].x, 2.0f);
    tip_only->age(0.1);
    EXPECT_EQ(tip_only->colour_strip[1].y, 3.0f);
    // With a length of 0 there is no direction to grow in, and normalising one would divide by
    // zero and spread NaN into the vertices.
    EXPECT_FALSE(std::isnan(tip_only->colour_strip[1].z));

    auto none = tavrin::puppet::make_locus(nullptr, nullptr, nullptr, param, {});
    none->sample(0.0);
    // With neither point there is no place to sample, and the list stays empty instead of gaining
    // a sample at the origin.
    EXPECT_TRUE(none->samples.empty());
}

TEST_F(Trails, TextureCoordinatesRunAlongTheTrailByMode) {
    struct case_t {
        std::uint32_t mode;
        float a[2];
        float b[2];
    };
    // Two samples at 0 and 0.1 s, factor 2: the older one e = 0, the newer
    // one e = 2.
    const case_t cases[] = {
        {0, {0.0f, 2.0f}, {1.0f, 2.0f}},
        {1, {2.0f, 0.0f}, {2.0f, 1.0f}},
        {2, {1.0f, -1.0f}, {0.0f, -1.0f}},
        {3, {-1.0f, 1.0f}, {-1.0f, 0.0f}},
    };
    for (const case_t& c : cases) {
        param_t param;
        // The extra bit 4 lies outside the two bits that choose the mode, so it must have no
        // effect.
        auto trail = Make(param, {nullptr, c.mode | 4u, 2.0f});
        EXPECT_EQ(trail->mode, c.mode) << "only the low two bits count";
        trail->sample(0.0);
        trail->age(0.1);
        // Mended: the first sub-step's ratio 0/0 is taken as 0.
        EXPECT_FALSE(std::isnan(trail->colour_strip[0].u));
        trail->sample(0.1);
        trail->age(0.1);
        // Vertices 2 and 3 are the base and tip of the newer sample. Modes 0 and 1 put e = 2 in v
        // or u; modes 2 and 3 put 1 - e = -1 there. The other coordinate runs across the trail,
        // from 0 to 1 or back.
        EXPECT_FLOAT_EQ(trail->colour_strip[2].u, c.a[0]) << c.mode;
        EXPECT_FLOAT_EQ(trail->colour_strip[2].v, c.a[1]) << c.mode;
        EXPECT_FLOAT_EQ(trail->colour_strip[3].u, c.b[0]) << c.mode;
        // Read from the glow strip on purpose: it must carry the same coordinates as the colour
        // strip.
        EXPECT_FLOAT_EQ(trail->glow_strip[3].v, c.b[1]) << c.mode;
    }
}

TEST_F(Trails, FadedSamplesLeaveTheDrawnRangeAndTheTrailDiesWhenNothingFades) {
    param_t param;
    param.duration = 0.2;
    param.fade_time = 0.25;
    param.fade_curve = 0;
    param.colour = 0x80FFFFFFu;
    auto trail = Make(param);
    trail->sample(0.0);
    EXPECT_TRUE(trail->age(0.1));
    // After 0.1 of 0.25 s the fade is at 1 - 0.4 = 0.6, applied to the alpha of 0x80, which is
    // 128.
    EXPECT_EQ(trail->colour_strip[0].colour >> 24, 77u) << "trunc(0.6 x 128 + 0.5)";
    EXPECT_EQ(trail->glow_strip[0].colour, 0x4DFFFFFFu);
    trail->sample(0.1);
    EXPECT_TRUE(trail->age(0.1));
    // Ageing has brought the trail to its duration of 0.2 s, so this call adds nothing, although
    // its step is not zero.
    trail->sample(0.1);
    EXPECT_EQ(trail->samples.size(), 2u) << "no samples once the duration is over";
    // The first sample is now 0.3 s old, past the fade time of 0.25, while the second is only 0.2
    // s old and keeps the trail alive. One more step takes that one out too, and age returns
    // false.
    EXPECT_TRUE(trail->age(0.1));
    EXPECT_EQ(trail->first_live, 1) << "the first sample faded out";
    EXPECT_EQ(trail->colour_strip[0].colour, 0u);
    EXPECT_FALSE(trail->age(0.1));
}

TEST_F(Trails, TheTrailRegistersInTheScenesRenderContainer) {
    auto trail = Make(param_t(), {}, true);
    EXPECT_EQ(world_.render.size(), 1u);
    // The trail must be owned by a shared_ptr for this call to work, so make_locus cannot hand out
    // a bare object.
    EXPECT_EQ(trail->shared_from_this(), trail);
    EXPECT_FLOAT_EQ(trail->order, 1.0f);
}

TEST_F(Trails, AddressingClampsAndWrapsAlongTheTrailAboveFactorOne) {
    struct case_t {
        float factor;
        std::uint32_t mode;
        std::uint32_t u;
        std::uint32_t v;
    };
    // Only above factor 1 does the texture repeat, and only in the coordinate that runs along the
    // trail: u in modes 1 and 3, v in modes 0 and 2. The one across always clamps.
    const case_t cases[] = {
        {1.0f, 1, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
        {0.5f, 0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
        {2.0f, 1, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP},
        {2.0f, 3, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP},
        {2.0f, 0, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP},
        {2.0f, 2, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP},
    };
    for (const case_t& c : cases) {
        auto trail = Make(param_t(), {nullptr, c.mode, c.factor});
        // Two samples are the least that make a strip with an area: four vertices, two triangles.
        trail->sample(0.0);
        trail->sample(0.1);
        const auto calls = Draw(*trail);
        ASSERT_EQ(Draws(calls).size(), 1u);
        EXPECT_EQ(SamplerAtDraw(calls, D3DSAMP_ADDRESSU), c.u) << c.factor << " " << c.mode;
        EXPECT_EQ(SamplerAtDraw(calls, D3DSAMP_ADDRESSV), c.v) << c.factor << " " << c.mode;
    }
}

TEST_F(Trails, ATexturedTrailDrawsTwoColourAndTwoGlowStripsFromTheFirstLiveSample) {
    param_t param;
    param.fade_time = 0.25;
    param.fade_curve = 0;
    param.colour = 0xFF00FF00u;
    // The texture is reference counted, so the shared_ptr gives back its reference with Release
    // and does not delete the object.
    auto texture = std::shared_ptr<D3DTexture>(new D3DTexture, [](D3DTexture* t) { t->Release(); });
    auto trail = Make(param, {texture, 0, 1.0f});
    trail->sample(0.0);
    trail->age(0.1);
    // Two more rounds bring the first sample to 0.3 s, past the fade time of 0.25, while the later
    // two are 0.2 and 0.1 s old.
    for (int i = 0; i < 2; ++i) {
        trail->sample(0.1);
        trail->age(0.1);
    }
    ASSERT_EQ(trail->first_live, 1);
    const auto calls = Draw(*trail);
    const auto draws = Draws(calls);
    ASSERT_EQ(draws.size(), 4u);
    for (std::size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].fvf, 0x142u);
        EXPECT_EQ(draws[i].stride, 24u);
        // Three samples make six vertices. The faded first one is skipped with its two, so the
        // strip starts at vertex 2, and four vertices give two triangles.
        EXPECT_EQ(draws[i].VertexCount(), 4u) << "vertices 2 to 5";
        EXPECT_EQ(draws[i].args[1], 2u) << "triangles";
        const auto first = draws[i].Vertex(0);
        // Alpha is masked out because it depends on the fade. The colour strips come first, in the
        // trail's own green, and the white glow strips follow.
        EXPECT_EQ(first.diffuse & 0x00FFFFFFu, i < 2 ? 0x00FF00u : 0xFFFFFFu);
    }
}

TEST_F(Trails, AnUntexturedTrailDrawsOneAdditiveStrip) {
    auto trail = Make(param_t());
    trail->sample(0.0);
    trail->sample(0.1);
    trail->age(0.1);
    // This newest sample has not been aged yet, but it still belongs to the strip.
    trail->sample(0.1);
    const auto draws = Draws(Draw(*trail));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].fvf, 0x42u);
    EXPECT_EQ(draws[0].args[1], 4u) << "three samples: six vertices, four triangles";
}

TEST_F(Trails, NothingIsDrawnOutsidePassFourWithTheFlagOrWithoutLiveSamples) {
    auto trail = Make(param_t());
    EXPECT_TRUE(Draws(Draw(*trail)).empty()) << "no samples";
    trail->sample(0.0);
    trail->sample(0.1);
    trail->age(0.1);
    trail->sample(0.1);
    // The trail has live samples now, so the layer alone is what keeps these passes empty.
    for (const std::int32_t layer : {0, 1, 3, 5, 7})
        EXPECT_TRUE(Draws(Draw(*trail, layer)).empty()) << layer;
    EXPECT_TRUE(Draws(Draw(*trail, 4, true)).empty());
    EXPECT_EQ(Draws(Draw(*trail, 4)).size(), 1u);
}

TEST_F(Trails, TrailTexturesAreSharedWhileAliveAndLoadAgainAfter) {
    WriteImage("bmp/glow.png");
    // Values are set so that a change left behind by loading would show in the check below.
    world_.mip_map = 1;
    world_.mip_levels = 9;
    const basic_string_t<char16_t> name(u"glow");
    auto a = tavrin::puppet::trail_texture(world_.system, name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(world_.mip_levels, 9) << "the device layer's setting comes back";
    // While someone holds the texture, asking again by name gives the same object and not a second
    // load.
    EXPECT_EQ(tavrin::puppet::trail_texture(world_.system, name), a);
    EXPECT_EQ(tavrin::puppet::trail_texture(world_.system, basic_string_t<char16_t>(u"none")),
              nullptr);
    const D3DTexture* first = a.get();
    a.reset();
    // The table holds only a weak reference: the entry stays under its name, but it does not keep
    // the texture loaded.
    EXPECT_TRUE(world_.system.trail_textures.at(u"glow").expired());
    auto b = tavrin::puppet::trail_texture(world_.system, name);
    ASSERT_NE(b, nullptr);
    // The old address is not compared with the new one, since the allocator may well hand out the
    // same place again.
    static_cast<void>(first);
}

// --- The trail start -------------------------------------------------------------------------

class TrailStart : public Trails {
protected:
    void SetUp() override {
        Trails::SetUp();
        WriteImage("bmp/def.png");
        WriteImage("bmp/event.png");
        // The maker must be replaced before the puppet is made, so that the puppet gets a holder
        // with the two named points.
        world_.system.holder_makers.model = [this](const tavrin::puppet::model_holder_request_t&) {
            return std::make_unique<PointHolder>(
                world_.log, world_.lengths,
                std::map<std::string, D3DXVECTOR3>{{"HILT", D3DXVECTOR3(0, 1, 0)},
                                                   {"TIP", D3DXVECTOR3(0, 3, 0)}});
        };
        tavrin::puppet::definition_t& definition = world_.Definition('M', u"p");
        // The trail definition refers to its points by index into this list: 0 is HILT at height
        // 1, and 1 is TIP at height 3.
        definition.names = {basic_string_t<char>("HILT"), basic_string_t<char>("TIP")};
        definition.locus = std::make_unique<implement_t::locus_def_t>();
        definition.locus->texture = basic_string_t<char16_t>(u"def");
        definition.locus->mode = 2;
        definition.locus->factor = 3.0f;
        definition.locus->first = 0;
        definition.locus->second = 1;
        // The length has to be there before the play starts. The play must be running, since a
        // trail begins only on a puppet with a player.
        world_.lengths["SWING"] = 1.0;
        puppet_ = world_.Make('M');
        ASSERT_TRUE(puppet_->play(basic_string_t<char>("SWING"), {}, true, 0.0).started);
    }
    void TearDown() override {
        // The puppet and the trails it holds go first, before the texture table is cleared and the
        // base fixture is taken down.
        puppet_.reset();
        Trails::TearDown();
    }

    std::shared_ptr<locus_t> Begin(const param_t& param, std::int32_t slot = -1) {
        implement_t& implement = puppet_->implement();
        implement.begin_locus(slot, std::make_shared<param_t>(param));
        // The list is created only when a trail begins, so a null or empty list means that nothing
        // started. The newest trail is at the back.
        if (implement.trails == nullptr || implement.trails->trails.empty())
            return {};
        return implement.trails->trails.back();
    }

    std::shared_ptr<tavrin::puppet::puppet_t> puppet_;
};

TEST_F(TrailStart, TheBodysPointsAndTheDefinitionsTextureWithFactorOneAreCached) {
    // The container may already hold the puppet's own nodes, so the trail is counted as a
    // difference.
    const std::size_t nodes = world_.render.size();
    auto trail = Begin(param_t());
    ASSERT_NE(trail, nullptr);
    // The running play knows its trail only through a weak pointer; the list in the puppet is what
    // owns it.
    EXPECT_EQ(puppet_->implement().player->scope->trail.lock(), trail);
    ASSERT_NE(trail->base, nullptr);
    ASSERT_NE(trail->tip, nullptr);
    EXPECT_EQ(trail->base->position()->y, 1.0f);
    EXPECT_EQ(trail->tip->position()->y, 3.0f);
    EXPECT_NE(trail->texture, nullptr);
    EXPECT_EQ(trail->mode, 2u);
    EXPECT_EQ(trail->factor, 1.0f) << "the definition's factor is not read";
    ASSERT_TRUE(puppet_->implement().trails->cached);
    EXPECT_EQ(puppet_->implement().trails->cache.texture, trail->texture);
    EXPECT_EQ(world_.render.size(), nodes + 1) << "the trail draws in the scene";

    // The cache answers next; the event's own mode and factor replace its.
    puppet_->implement().entry->locus->texture = basic_string_t<char16_t>();
    param_t own;
    own.mode = 1;
    own.factor = 4.0f;
    auto second = Begin(own);
    EXPECT_EQ(second->texture, trail->texture);
    EXPECT_EQ(second->mode, 1u);
    EXPECT_EQ(second->factor, 4.0f);
    EXPECT_EQ(puppet_->implement().trails->trails.size(), 2u);
}

TEST_F(TrailStart, AnEventTextureIsTakenAndNotCached) {
    param_t param;
    param.texture = basic_string_t<char16_t>(u"event");
    auto trail = Begin(param);
    ASSERT_NE(trail, nullptr);
    EXPECT_NE(trail->texture, nullptr);
    // The mode goes with the texture: the event brought its own, so its default of 0 applies and
    // not the definition's 2.
    EXPECT_EQ(trail->mode, 0u);
    EXPECT_FALSE(puppet_->implement().trails->cached);
}

TEST_F(TrailStart, ADefinitionWithoutTextureGivesAnUntexturedTrailAndCachesNothing) {
    puppet_->implement().entry->locus->texture = basic_string_t<char16_t>();
    auto trail = Begin(param_t());
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->texture, nullptr);
    // The definition says mode 2, but without a texture from it the mode is not taken over either.
    EXPECT_EQ(trail->mode, 0u);
    EXPECT_FALSE(puppet_->implement().trails->cached);
}

TEST_F(TrailStart, NothingBeginsWithoutPlayerSceneParametersOrTrailDefinition) {
    implement_t& implement = puppet_->implement();
    // Without parameters the call returns before it creates the list, so the pointer stays null.
    implement.begin_locus(-1, nullptr);
    EXPECT_EQ(implement.trails, nullptr);
    auto scene = implement.scene;
    implement.scene = nullptr;
    EXPECT_EQ(Begin(param_t()), nullptr);
    // Each part is put back before the next is removed, so every call lacks exactly one thing. The
    // player comes last because it is not restored.
    implement.scene = scene;
    auto locus = std::move(implement.entry->locus);
    EXPECT_EQ(Begin(param_t()), nullptr);
    implement.entry->locus = std::move(locus);
    implement.player.reset();
    EXPECT_EQ(Begin(param_t()), nullptr);
}

TEST_F(TrailStart, AnAccessorySlotWithoutAnAccessoryGivesATrailWithoutPoints) {
    auto trail = Begin(param_t(), 0);
    // An empty slot does not fall back to the body's points. The trail begins all the same, and
    // without points it has nowhere to sample.
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->base, nullptr);
    EXPECT_EQ(trail->tip, nullptr);
}

TEST_F(TrailStart, TheRunningPlaySamplesItsTrailAndTheListDropsDeadTrails) {
    param_t param;
    param.duration = 0.1;
    param.fade_time = 0.1;
    auto trail = Begin(param);
    ASSERT_NE(trail, nullptr);
    // The trail is never sampled by hand here, so any sample has to come from the puppet's own
    // step.
    PuppetWorld::Step(*puppet_, 1.0 / 60.0);
    EXPECT_GE(trail->samples.size(), 1u);
    // Thirty steps are 0.5 s, well past the duration and fade of 0.1 s each, while the play of 1 s
    // is still running. So the trail leaves the list because it died, not because the play ended.
    for (int i = 0; i < 30; ++i)
        PuppetWorld::Step(*puppet_, 1.0 / 60.0);
    EXPECT_TRUE(puppet_->implement().trails->trails.empty());
}

}  // namespace trails_test
