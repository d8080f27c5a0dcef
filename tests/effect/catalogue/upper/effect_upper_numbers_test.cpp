// The numbers of the pillars, thrusts, drains and motes: what each row
// makes, with its arguments.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/upper/upper.h"
#include "effect/catalogue/upper/upper_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_upper_numbers_test {

// Spawns requests by number and reads the effects, billboards and sounds they leave in the
// runtime. No test here steps the runtime, so the values checked are those set at the spawn
// itself, and a delayed piece shows as a negative time. The helpers collect every registered
// effect of a type, so a loop over rows has to clear the runtime before the next row is counted.
// The sound log is separate and is cleared by hand wherever the next check depends on it.
class UpperNumbers : public upper_testing::upper_test {
protected:
    std::vector<efEffect::CUpper*> pillars() const { return effects_of<efEffect::CUpper>(); }
    std::vector<efEffect::CHitThrust3*> thrusts() const {
        return effects_of<efEffect::CHitThrust3>();
    }
    std::vector<efEffect::CDrain*> orbs() const { return effects_of<efEffect::CDrain>(); }
};

// One pillar each: colour, category and sounds by row; the radius is the
// scale. 350-354 read no param1.
TEST_F(UpperNumbers, PillarRows) {
    struct row_t {
        std::int32_t number;
        std::uint32_t colour;
        std::int32_t layer;
    };
    const row_t rows[] = {
        {41, 0xC8C85032u, 5},  {42, 0xC8C83232u, 5},  {43, 0xC8643296u, 5},  {45, 0xC8FFFFFFu, 5},
        {148, 0xC8FFFFFFu, 5}, {350, 0xC8C83232u, 5}, {351, 0xC8C86432u, 5}, {352, 0xC8643296u, 5},
        {353, 0xC864F064u, 5}, {354, 0xC83232C8u, 5}, {660, 0xC832C832u, 5}, {661, 0xC8C83232u, 2},
    };
    for (const row_t& row : rows) {
        EffectRequest request = request_of(row.number, 1.5f);
        // Set on all rows, though some do not read it; with the value 1 a single expected height
        // scale serves both kinds.
        request.set_param1(1.0f);
        spawn(request);
        const std::vector<efEffect::CUpper*> made = pillars();
        // An assert, not an expect: made[0] below needs an element, and a second pillar would mean
        // the row's table entry no longer describes it.
        ASSERT_EQ(made.size(), 1u) << row.number;
        EXPECT_EQ(made[0]->colour, row.colour) << row.number;
        EXPECT_EQ(made[0]->drawLayer, row.layer) << row.number;
        EXPECT_EQ(made[0]->radius, 1.5f) << row.number;
        EXPECT_EQ(made[0]->heightScale, 1.0f) << row.number;
        EXPECT_EQ(made[0]->position[2], 6.0f) << row.number;
        // The whole log is compared, so an extra sound or another order fails as well as a missing
        // one.
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef064", u"ef109", u"ef802"}))
            << row.number;
        // Without this the next row would find two pillars, its own and this one.
        ClearAllEffects(runtime);
        sounds.clear();
    }
}

// 458: a silent red pillar, an orange one with sounds and two smoke puffs
// of twice the scale.
TEST_F(UpperNumbers, Number458TwoPillarsAndSmoke) {
    spawn(request_of(458, 2.0f));
    const std::vector<efEffect::CUpper*> made = pillars();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->colour, 0xC8C83232u);
    EXPECT_EQ(made[1]->colour, 0xC8C85032u);
    // A count of one for two pillars shows that only one of them sounded.
    EXPECT_EQ(heard(u"ef064"), 1);
    const std::vector<CBillboard*> smoke = keyed("smoke");
    ASSERT_EQ(smoke.size(), 2u);
    EXPECT_EQ(smoke[0]->lifetime, 0.4);
    EXPECT_EQ(smoke[0]->base.colour, 0xA0F0F0F0u);
    // The size is only bounded from below: 0.8 times the scale 2 is 1.6, less a little for
    // rounding.
    EXPECT_GE(smoke[0]->base.size[0], 0.8f * 2.0f - 1e-6f);
}

// Both numbers make six pillars and differ here in height scale, 1 for 460 and 0.3 for 729. The
// clear between them keeps the second count from reaching twelve.
TEST_F(UpperNumbers, TripleRows) {
    spawn(request_of(460));
    EXPECT_EQ(pillars().size(), 6u);
    EXPECT_EQ(pillars()[1]->heightScale, 1.0f);
    ClearAllEffects(runtime);
    spawn(request_of(729));
    ASSERT_EQ(pillars().size(), 6u);
    EXPECT_EQ(pillars()[0]->heightScale, 0.3f);
}

// The thrusts along the angle: red (90, 189, 231, 259), blue (191, 232,
// 260), blue with a volt (233, 261).
TEST_F(UpperNumbers, ThrustRowsAlongTheAngle) {
    struct row_t {
        std::int32_t number;
        bool blue;
        std::size_t volts;
    };
    const row_t rows[] = {{90, false, 0},  {189, false, 0}, {231, false, 0},
                          {259, false, 0}, {191, true, 0},  {232, true, 0},
                          {260, true, 0},  {233, true, 1},  {261, true, 1}};
    for (const row_t& row : rows) {
        EffectRequest request = request_of(row.number, 2.0f);
        // A quarter turn in radians. It has to point the thrust along +x, while an angle of 0
        // points it along +z, as the test of 385 shows.
        request.rotation[0] = 1.5707964f;
        spawn(request);
        const std::vector<efEffect::CHitThrust3*> made = thrusts();
        ASSERT_EQ(made.size(), 1u) << row.number;
        EXPECT_EQ(made[0]->blue, row.blue) << row.number;
        // Half the request's scale of 2.
        EXPECT_EQ(made[0]->size, 1.0f) << row.number;
        EXPECT_FLOAT_EQ(made[0]->direction[0], 1.0f) << row.number;
        // Time 0 means no delay, unlike the staggered thrusts of 249.
        EXPECT_EQ(made[0]->time, 0.0) << row.number;
        EXPECT_EQ(effects_of<efEffect::CLightningVolt>().size(), row.volts) << row.number;
        ClearAllEffects(runtime);
        sounds.clear();
    }
}

// 249: ten red thrusts half a scale from the position along their own
// directions, 0.1 s apart.
TEST_F(UpperNumbers, Number249TenScatteredThrusts) {
    spawn(request_of(249, 2.0f));
    const std::vector<efEffect::CHitThrust3*> made = thrusts();
    ASSERT_EQ(made.size(), 10u);
    for (std::size_t i = 0; i < made.size(); ++i) {
        const efEffect::CHitThrust3& h = *made[i];
        // A negative time is a wait: the first thrust starts at once and the tenth, at -0.9,
        // starts 0.9 s later.
        EXPECT_DOUBLE_EQ(h.time, -0.1 * static_cast<double>(i));
        // The offset from the position that request_of gives each request, (4, 2, 6).
        const float d[3] = {h.point[0] - 4.0f, h.point[1] - 2.0f, h.point[2] - 6.0f};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(d[k], 1.0f * h.direction[k], 1e-5f);
        // Half the scale of 2 is 1, so the offset equals the direction itself, and its length of 1
        // also shows that the direction is a unit vector.
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0f, 1e-5f);
    }
}

// 385: two red glows and a white one along the angle, 48 streaks, a red
// thrust of half the scale, four sounds.
TEST_F(UpperNumbers, Number385RedBurstThrust) {
    EffectRequest request = request_of(385, 2.0f);
    request.rotation[0] = 0.0f;
    spawn(request);
    const std::vector<CBillboard*> rings = keyed("circle_11");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->base.colour, 0x64FF6446u);
    // The second ring waits 0.08 s.
    EXPECT_EQ(rings[1]->time, -0.08);
    const std::vector<CBillboard*> glow = keyed("circle_04");
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_EQ(glow[0]->base.colour, 0x64C86432u);
    const std::vector<CBillboard*> streaks = keyed("spark_ball");
    ASSERT_EQ(streaks.size(), 48u);
    // Index 24 opens the second half of the 48 streaks. The mask drops the alpha byte, so only the
    // red is compared.
    EXPECT_EQ(streaks[24]->base.colour & 0xFFFFFFu, 0xC83232u);
    const std::vector<efEffect::CHitThrust3*> made = thrusts();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FALSE(made[0]->blue);
    EXPECT_EQ(made[0]->size, 1.0f);
    EXPECT_EQ(made[0]->direction[2], 1.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef704", u"ef933", u"ef061", u"sb006"}));
}

// 667 and 668 take the request's whole rotation as the direction.
TEST_F(UpperNumbers, Rows667And668TakeTheWholeRotation) {
    EffectRequest request = request_of(667, 2.0f);
    request.rotation[0] = 0.0f;
    // Straight up. Read as an angle, rotation[0] = 0 would give +z instead, so a direction of 1 in
    // y can only come from the whole vector.
    request.rotation[1] = 1.0f;
    request.rotation[2] = 0.0f;
    spawn(request);
    ASSERT_EQ(thrusts().size(), 1u);
    EXPECT_TRUE(thrusts()[0]->blue);
    EXPECT_EQ(thrusts()[0]->direction[1], 1.0f);
    EXPECT_EQ(thrusts()[0]->size, 1.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef704", u"ef044"}));
    ClearAllEffects(runtime);
    sounds.clear();
    // Only the number changes; scale and rotation carry over from 667.
    request.number = 668;
    spawn(request);
    ASSERT_EQ(thrusts().size(), 1u);
    EXPECT_EQ(thrusts()[0]->direction[1], 1.0f);
    EXPECT_EQ(keyed("spark_ball").size(), 24u);
}

// The drains from the position onto the target.
TEST_F(UpperNumbers, DrainRows) {
    struct row_t {
        std::int32_t number;
        std::size_t orbs;
        float size;  // of each orb, at scale 3
        std::uint32_t beam;
        const char16_t* closing;
    };
    const row_t rows[] = {
        {72, 3, 0.9f, 0xC8B428B4u, u"ef104"},  {81, 3, 0.9f, 0xC82828B4u, u"ef098"},
        {82, 3, 0.9f, 0xC8B428B4u, u"ef098"},  {311, 3, 0.3f, 0xC82828B4u, u"ef098"},
        {313, 3, 0.3f, 0xC8B428B4u, u"ef098"}, {315, 3, 0.3f, 0xC82828B4u, u"ef104"},
        {316, 3, 0.3f, 0xC8B428B4u, u"ef104"}, {567, 3, 0.9f, 0xC828B428u, u"ef098"},
    };
    for (const row_t& row : rows) {
        EffectRequest request = request_of(row.number, 3.0f);
        // Opposite in sign to the position's x of 4, so exchanging the two ends would fail the
        // checks below.
        request.target[0] = -4.0f;
        spawn(request);
        const std::vector<efEffect::CDrain*> made = orbs();
        ASSERT_EQ(made.size(), row.orbs) << row.number;
        EXPECT_EQ(made[0]->position[0], 4.0f) << row.number;
        EXPECT_EQ(made[0]->target[0], -4.0f) << row.number;
        // The sizes are 0.3 or 0.1 of the scale 3; the product is rounded, hence the float
        // comparison.
        EXPECT_FLOAT_EQ(made[0]->size, row.size) << row.number;
        EXPECT_EQ(made[0]->beamColour, row.beam) << row.number;
        // Only the closing sound is counted, so a row may play others too.
        EXPECT_EQ(heard(row.closing), 1) << row.number;
        ClearAllEffects(runtime);
        sounds.clear();
    }
    EffectRequest request = request_of(155, 2.0f);
    request.set_param1(2.0f);
    request.param2 = 3.0f;
    spawn(request);
    // Twice the three orbs of a table row. The height of 5 below is the request's 2 plus the 3
    // given as param2.
    EXPECT_EQ(orbs().size(), 6u);
    EXPECT_EQ(orbs()[0]->position[1], 5.0f);
}

// The motes: colour and size by row; 453 with "ef098".
TEST_F(UpperNumbers, MoteRows) {
    struct row_t {
        std::int32_t number;
        std::uint32_t colour;  // the mote's, alpha 93
        float radius;          // at scale 1
    };
    const row_t rows[] = {{83, 0x5D643296u, 1.0f},
                          {312, 0x5D3232C8u, 2.0f},
                          {314, 0x5D643296u, 2.0f},
                          {403, 0x5D969632u, 1.0f},
                          {453, 0x5DC83232u, 1.0f}};
    for (const row_t& row : rows) {
        spawn(request_of(row.number));
        // The motes are found by category alone, so any other billboard in category 5 would upset
        // the count of 120.
        const std::vector<CBillboard*> motes = billboards(5);
        ASSERT_EQ(motes.size(), 120u) << row.number;
        float far = 0.0f;
        for (CBillboard* m : motes) {
            EXPECT_EQ(m->base.colour, row.colour) << row.number;
            // Distance is measured in the horizontal plane only; a mote's height does not count
            // against the radius.
            const float dx = m->base.position[0] - 4.0f;
            const float dz = m->base.position[2] - 6.0f;
            far = std::fmax(far, std::sqrt(dx * dx + dz * dz));
        }
        EXPECT_LE(far, row.radius + 1e-5f) << row.number;
        // The lower bound catches a radius that is too small, which the upper one would let
        // through: at radius 2 the farthest mote must lie between 1.6 and 2.
        EXPECT_GT(far, 0.8f * row.radius) << row.number;
        EXPECT_EQ(heard(u"ef098"), row.number == 453 ? 1 : 0) << row.number;
        ClearAllEffects(runtime);
        sounds.clear();
    }
}

}  // namespace effect_upper_numbers_test
