// The laser: its beam lives exactly the duration; a long step makes several
// ring and cylinder pairs, none beyond 0.9 of the duration; a beam of
// scale 0 has no texture height; number 220.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/strike/strike.h"
#include "effect/catalogue/strike/strike_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace effect_laser_test {

// Builds the laser directly for its timing and geometry, and once through the factory for what
// number 220 supplies. The beam exists as soon as the constructor returns, while rings and
// cylinders come only from later steps, so the tests read the beam first and then step.
class EffectLaser : public strike_testing::strike_test {
protected:
    static constexpr float kSource[3] = {1.0f, 2.0f, 3.0f};

    // Returns the rings made since the last call and expects the cylinder total to have grown by
    // the same number. The total is remembered between calls, so calls must follow the steps in
    // order, and a cylinder missing from the list would fail the check too.
    std::size_t pairs() {
        const std::size_t rings = fresh("circle_02").size();
        EXPECT_EQ(models_of(0.3).size(), flames_seen_ + rings) << "a ring without its cylinder";
        flames_seen_ = models_of(0.3).size();
        return rings;
    }

private:
    std::size_t flames_seen_ = 0;
};

TEST_F(EffectLaser, TheBeamLivesTheDurationAndPairsStopAtTheCutOff) {
    mix_seed();
    auto* laser = new efEffect::CLaser(runtime, kSource, 1.0f, 0, 1.25, 0.5f, 40.0f);
    const auto beams = primitives("beam_02");
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0]->lifetime, 1.25);
    EXPECT_EQ(beams[0]->base.size[1], 40.0f);
    EXPECT_EQ(beams[0]->base.pivot[1], 1.0f);
    EXPECT_EQ(beams[0]->base.uv[3], 10.0f);  // 40 / 1 × 0.25
    EXPECT_EQ(beams[0]->face_camera, 1);
    EXPECT_EQ(beams[0]->size_track.first[0], 0.5f);
    EXPECT_EQ(beams[0]->uv_track.first[1], -5.0f);
    // The angle turns the beam about the vertical, with 0 pointing along +z: the x part is its
    // sine and the z part its cosine.
    EXPECT_EQ(beams[0]->axis[0], std::sin(0.5f));
    EXPECT_EQ(beams[0]->axis[2], std::cos(0.5f));
    step(0.0);
    EXPECT_EQ(pairs(), 0u);
    // 0.225 s at once: the marks 0.05 ... 0.2, four pairs.
    step(0.225);
    EXPECT_EQ(pairs(), 4u);
    // 0.225 .. 1.0: 16 more, then one step over the cut-off 1.125: the
    // pairs at 1.0, 1.05 and 1.1 only.
    step(0.775);
    EXPECT_EQ(pairs(), 16u);
    step(0.25);
    EXPECT_EQ(pairs(), 3u);
    // The effect ends at its duration, with its beam.
    EXPECT_FALSE(alive(laser));
    // The beam is looked for one small step after the laser has gone, when its own lifetime of
    // 1.25 s is past.
    step(1.0 / 64.0);
    EXPECT_TRUE(primitives("beam_02").empty());
}

TEST_F(EffectLaser, RingAndCylinderOfAPair) {
    mix_seed();
    new efEffect::CLaser(runtime, kSource, 2.0f, 0, 1.0, 0.0f, 10.0f);
    step(0.0);
    // Copied after the empty step, so the next draw is the one the first cylinder takes for its
    // angle.
    RandomState128 replay = runtime.random;
    // Crosses the mark at 0.05 but not the one at 0.1, which leaves a single pair to examine.
    step(0.06);
    const auto rings = primitives("circle_02");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->base.colour, 0x78C86432u);
    EXPECT_EQ(rings[0]->lifetime, 0.3);
    EXPECT_EQ(rings[0]->size_track.first[0], 1.1f * 1.6f);
    EXPECT_EQ(rings[0]->face_camera, 1);
    const auto flames = models_of(0.3);
    ASSERT_EQ(flames.size(), 1u);
    const float theta = draw_u(replay) * 6.2831855f;
    EXPECT_EQ(flames[0]->base.angle, theta);
    // The cylinder turns by a further 0.157 radians, about 9 degrees, from wherever the draw put
    // it.
    EXPECT_EQ(flames[0]->angle_track.first[0], theta + 0.15707964f);
    // The two colours differ only in alpha: 0 in the first and 0x64 in the last.
    EXPECT_EQ(flames[0]->base.first_colour, 0x00C86432u);
    EXPECT_EQ(flames[0]->base.last_colour, 0x64C86432u);
    // The height starts at 6.4 and its track leads to 0, so the cylinder flattens as it lives.
    EXPECT_EQ(flames[0]->base.scale[1], 4.0f * 1.6f);
    EXPECT_EQ(flames[0]->scale_track.first[1], 0.0f);
    EXPECT_EQ(flames[0]->axis[2], 1.0f);
    EXPECT_EQ(flames[0]->turn_to_axis, 1);
    EXPECT_EQ(texture_key(flames[0]->texture.get()), "effect09");
}

// Mended: length / scale × 0.25 was infinite at scale 0.
TEST_F(EffectLaser, ABeamOfNoScaleHasNoTextureHeight) {
    // 200 / 0 is infinite in floats, so the 0 expected below needs scale 0 to be handled apart.
    new efEffect::CLaser(runtime, kSource, 0.0f, 0, 1.0, 0.0f, 200.0f);
    const auto beams = primitives("beam_02");
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0]->base.uv[3], 0.0f);
    step(0.0);
    step(0.5);
    // The base value alone would not show what the moving texture track makes of it, so the
    // current one is read after a step.
    EXPECT_TRUE(std::isfinite(beams[0]->current.uv[3]));
}

TEST_F(EffectLaser, Number220FiresALaserOf200ForTwoSeconds) {
    EffectRequest request;
    request.number = 220;
    for (int i = 0; i < 3; ++i)
        request.position[i] = kSource[i];
    request.scale[0] = 2.0f;
    request.rotation[0] = 1.0f;
    EXPECT_FALSE(static_cast<bool>(SpawnEffect(runtime, request)));
    const std::vector<std::u16string> expected{u"ef925b", u"ef077c", u"ef048", u"ef082", u"ef810"};
    EXPECT_EQ(sounds, expected);
    const auto lasers = effects_of<efEffect::CLaser>();
    ASSERT_EQ(lasers.size(), 1u);
    // The length is not in the request; it comes with the number, while scale and angle are
    // carried over.
    EXPECT_EQ(lasers[0]->length, 200.0f);
    EXPECT_EQ(lasers[0]->duration, 2.0);
    EXPECT_EQ(lasers[0]->scale, 2.0f);
    EXPECT_EQ(lasers[0]->direction[0], std::sin(1.0f));
    EXPECT_EQ(keyed("shine_00").size(), 2u);
    // 200 / 2 × 0.25 = 25, by the same rule as the directly built beam.
    EXPECT_EQ(primitives("beam_02")[0]->base.uv[3], 25.0f);
}

}  // namespace effect_laser_test
