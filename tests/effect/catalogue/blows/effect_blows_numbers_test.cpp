// The blow numbers through the factory: which hand back their effect, what
// each row passes on, and the counts taken from request values.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/aliases.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/blows/blows_fixture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_thunder.h"

using namespace tavrin::effect;

namespace effect_blows_numbers_test {

class EffectBlowsNumbers : public blows_testing::blows_test {
protected:
    static EffectRequest request_of(std::int32_t number) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 1.0f;
        request.position[1] = 0.5f;
        request.position[2] = -2.0f;
        request.rotation[0] = 0.6f;
        request.scale[0] = 2.0f;
        request.set_param1(10.0f);
        return request;
    }
};

}  // namespace effect_blows_numbers_test

using namespace effect_blows_numbers_test;

// The upper hits and thrusts of 131, 133, 156, 137 and 138 and the
// builders of 130, 134 to 136 and 150 to 153 come back active; the wide
// slash burst of 132 (rings and streaks only), the waves, the bursts and
// the other hits nothing.
TEST_F(EffectBlowsNumbers, BlowNumbersHandBackTheirMainEffect) {
    struct row_t {
        std::int32_t number;
        bool returns;
    };
    const row_t rows[] = {{130, true},  {131, true},  {132, false}, {133, true},  {134, true},
                          {135, true},  {137, true},  {138, true},  {150, true},  {151, true},
                          {152, true},  {156, true},  {609, false}, {659, false}, {84, false},
                          {544, false}, {546, false}, {549, false}, {551, false}, {552, false},
                          {554, false}, {575, false}, {582, false}, {600, false}, {136, true},
                          {153, true},  {144, true}};
    for (const row_t& row : rows) {
        EXPECT_TRUE(HasEffectCase(row.number)) << row.number;
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number));
        EXPECT_EQ(static_cast<bool>(handle), row.returns) << row.number;
        if (handle) {
            EXPECT_FALSE(handle.owned()) << row.number;
            EXPECT_TRUE(alive(handle.get())) << row.number;
        }
        ClearAllEffects(runtime);
    }
}

// 131, 133 and 156: smoke and variant by number, the angle as the facing
// factor, the scale as the size.
TEST_F(EffectBlowsNumbers, UpperHitsTakeTheirSmokeAndVariant) {
    struct row_t {
        std::int32_t number;
        std::uint8_t smoke;
        std::uint8_t variant;
    };
    for (const row_t& row : {row_t{131, 1, 1}, row_t{133, 0, 1}, row_t{156, 0, 0}}) {
        EffectHandle h = SpawnEffect(runtime, request_of(row.number));
        auto* hit = dynamic_cast<efEffect::CUpperHitEx*>(h.get());
        ASSERT_NE(hit, nullptr) << row.number;
        EXPECT_EQ(hit->smoke, row.smoke);
        EXPECT_EQ(hit->variant, row.variant);
        EXPECT_FLOAT_EQ(hit->facing, 0.6f);
        EXPECT_FLOAT_EQ(hit->size, 2.0f);
        EXPECT_EQ(effects_of<efEffect::CSmoke>().size(), row.smoke);
        ClearAllEffects(runtime);
    }
}

// 609 and 659: two rings, a glow, the slash sparks, the impact rings and
// the larger hit of their variant.
TEST_F(EffectBlowsNumbers, LargerUpperHitsTakeTheirRingsAndVariant) {
    struct row_t {
        std::int32_t number;
        std::uint32_t ring;
        std::uint8_t variant;
    };
    for (const row_t& row : {row_t{609, 0x64C86432u, 0}, row_t{659, 0x646464C8u, 1}}) {
        EffectHandle none = SpawnEffect(runtime, request_of(row.number));
        const std::vector<efEffect::CUpperHitEx2*> hits = effects_of<efEffect::CUpperHitEx2>();
        ASSERT_EQ(hits.size(), 1u) << row.number;
        EXPECT_EQ(hits[0]->variant, row.variant);
        int rings = 0;
        for (CBillboard* b : keyed("circle_11")) {
            if (b->base.colour == row.ring) {
                EXPECT_EQ(b->lifetime, 0.4);
                EXPECT_NEAR(b->time, -0.08 * rings, 1e-12);
                ++rings;
            }
        }
        EXPECT_EQ(rings, 2) << row.number;
        ClearAllEffects(runtime);
    }
}

// The builders: slash rings and streaks (130, 150 with smoke, 132 without),
// debris (134), smoke lines (135, 152), lightning (151).
TEST_F(EffectBlowsNumbers, BuildersMakeTheirPieces) {
    struct row_t {
        std::int32_t number;
        std::size_t smokes;
        std::size_t streaks;
        std::size_t stones;
        std::size_t rings;
        std::size_t bolts;
    };
    const row_t rows[] = {{130, 1, 12, 0, 2, 0}, {150, 1, 12, 0, 2, 0}, {132, 0, 12, 0, 2, 0},
                          {134, 1, 0, 12, 0, 0}, {135, 4, 12, 0, 0, 0}, {152, 4, 12, 0, 0, 0},
                          {151, 1, 12, 0, 2, 11}};
    for (const row_t& row : rows) {
        EffectHandle none = SpawnEffect(runtime, request_of(row.number));
        EXPECT_EQ(effects_of<efEffect::CSmoke>().size(), row.smokes) << row.number;
        EXPECT_EQ(keyed("spark_ball").size(), row.streaks) << row.number;
        EXPECT_EQ(keyed("stone_01").size(), row.stones) << row.number;
        EXPECT_EQ(models_of("effect06").size(), row.rings) << row.number;
        EXPECT_EQ(effects_of<CLightningRun>().size(), row.bolts) << row.number;
        for (CEffectModel* m : models_of("effect06")) {
            EXPECT_EQ(m->base.first_colour, 0x506464C8u);
            EXPECT_FLOAT_EQ(m->scale_track.first[0], 6.0f);
        }
        ClearAllEffects(runtime);
    }
}

// What the builders hand back: a slash burst (151's own too) and the
// debris burst their smoke, a smoke line its first cloud, a twinkle line
// its volt; each registered.
TEST_F(EffectBlowsNumbers, BuildersHandBackTheirMainEffect) {
    for (const std::int32_t number : {130, 150, 151, 134, 135, 152}) {
        EffectHandle handle = SpawnEffect(runtime, request_of(number));
        auto* const smoke = dynamic_cast<efEffect::CSmoke*>(handle.get());
        ASSERT_NE(smoke, nullptr) << number;
        EXPECT_EQ(smoke, effects_of<efEffect::CSmoke>().at(0)) << number;
        EXPECT_TRUE(alive(smoke)) << number;
        ClearAllEffects(runtime);
    }
    for (const std::int32_t number : {136, 153}) {
        EffectHandle handle = SpawnEffect(runtime, request_of(number));
        auto* const volt = dynamic_cast<efEffect::CLightningVolt*>(handle.get());
        ASSERT_NE(volt, nullptr) << number;
        EXPECT_TRUE(alive(volt)) << number;
        EXPECT_FALSE(handle.owned()) << number;
        ClearAllEffects(runtime);
    }
}

// 151's bolts: eight side bolts of trunc(3 h) segments without the depth
// test, three vertical ones of trunc(H) / 2 segments up to H, all p2
// seconds late. Counts from wild values are held (NaN 0, huge 1000 before
// the bolts' own limit of 32).
TEST_F(EffectBlowsNumbers, LightningBurstBoltsTakeTheirCounts) {
    EffectRequest request = request_of(151);
    request.scale[0] = 4.0f;  // h = 2
    request.set_param1(21.0f);
    request.param2 = 0.25f;
    EffectHandle none = SpawnEffect(runtime, request);
    const std::vector<CLightningRun*> bolts = effects_of<CLightningRun>();
    ASSERT_EQ(bolts.size(), 11u);
    for (std::size_t i = 0; i < bolts.size(); ++i) {
        const CLightningRun& b = *bolts[i];
        EXPECT_EQ(b.time, -0.25) << i;
        EXPECT_EQ(b.pointed_ends, 1) << i;
        if (i < 8) {
            EXPECT_EQ(b.segments, 6) << i;
            EXPECT_EQ(b.depth_test, 0) << i;
            EXPECT_FLOAT_EQ(b.width, 0.4f) << i;
            EXPECT_FLOAT_EQ(b.run_length, 1.4f) << i;
            EXPECT_EQ(b.lifetime, 0.3) << i;
            EXPECT_EQ(b.end[0] < b.start[0], (i % 2) == 0) << i;
        } else {
            EXPECT_EQ(b.segments, 10) << i;
            EXPECT_EQ(b.depth_test, 1) << i;
            EXPECT_FLOAT_EQ(b.width, i == 8 ? 0.7f : 0.3f) << i;
            EXPECT_FLOAT_EQ(b.end[1], 0.5f + 21.0f) << i;
            EXPECT_NEAR(b.lifetime, 0.42, 1e-6) << i;
        }
    }
    for (const float wild : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -5.0f}) {
        ClearAllEffects(runtime);
        request.set_param1(wild);
        EffectHandle again = SpawnEffect(runtime, request);
        for (CLightningRun* b : effects_of<CLightningRun>()) {
            EXPECT_GE(b->segments, 1) << wild;
            EXPECT_LE(b->segments, 32) << wild;
        }
    }
}

// 575 along the normalised (sin a, 0, cos a) at the full scale; 137 along
// (a, 0, 0) at half the scale with 24 streaks; 138 blue with ice shards.
TEST_F(EffectBlowsNumbers, ThrustsTakeTheirDirections) {
    EffectHandle none = SpawnEffect(runtime, request_of(575));
    std::vector<efEffect::CHitThrust2*> thrusts = effects_of<efEffect::CHitThrust2>();
    ASSERT_EQ(thrusts.size(), 1u);
    EXPECT_FLOAT_EQ(thrusts[0]->direction[0], std::sin(0.6f));
    EXPECT_FLOAT_EQ(thrusts[0]->direction[2], std::cos(0.6f));
    EXPECT_FLOAT_EQ(thrusts[0]->size, 2.0f);
    EXPECT_EQ(thrusts[0]->blue, 0);
    ClearAllEffects(runtime);

    EffectHandle poison = SpawnEffect(runtime, request_of(137));
    auto* thrust = dynamic_cast<efEffect::CHitThrust2*>(poison.get());
    ASSERT_NE(thrust, nullptr);
    EXPECT_FLOAT_EQ(thrust->direction[0], 0.6f);
    EXPECT_EQ(thrust->direction[2], 0.0f);
    EXPECT_FLOAT_EQ(thrust->size, 1.0f);
    EXPECT_EQ(thrust->blue, 0);
    EXPECT_EQ(keyed("spark_ball").size(), 24u);
    ClearAllEffects(runtime);

    EffectHandle ice = SpawnEffect(runtime, request_of(138));
    thrust = dynamic_cast<efEffect::CHitThrust2*>(ice.get());
    ASSERT_NE(thrust, nullptr);
    EXPECT_EQ(thrust->blue, 1);
    EXPECT_EQ(keyed("ice_01").size(), 12u);
}

// 144: the spiral of spark balls (its streak's three quads beside the
// spray's 24), the poison streaks, a thrust of half the scale along (a, 0,
// 0), and the marker of 0.6 s from the request's time, facing a, of the
// scale, handed back; no stand-in marks the spot.
TEST_F(EffectBlowsNumbers, TheMarkedThrustHandsBackItsMarker) {
    EffectRequest request = request_of(144);
    request.time = -0.25;
    EffectHandle handle = SpawnEffect(runtime, request);
    auto* flare = dynamic_cast<efEffect::CFlareBurst*>(handle.get());
    ASSERT_NE(flare, nullptr);
    ASSERT_NE(flare->holder, nullptr);
    EXPECT_EQ(flare->holder->lifetime, 0.6);
    EXPECT_EQ(flare->holder->time, -0.25);
    EXPECT_FLOAT_EQ(flare->holder->base.size[0], 2.8f);
    EXPECT_FLOAT_EQ(flare->holder->base.pivot[0], -0.6f * 0.6f);
    EXPECT_EQ(effects_of<efEffect::CSmokeTest>().size(), 0u);
    EXPECT_EQ(keyed("spark_ball").size(), 24u + 3u);
    const std::vector<efEffect::CHitThrust2*> thrusts = effects_of<efEffect::CHitThrust2>();
    ASSERT_EQ(thrusts.size(), 1u);
    EXPECT_FLOAT_EQ(thrusts[0]->direction[0], 0.6f);
    EXPECT_FLOAT_EQ(thrusts[0]->size, 1.0f);
}

// The rotating hits: 549 of size 9; 546 of size 15, blue; 84 of the scale,
// blue, with eight blue hit flashes (a ring each, no stand-in's mark); 551
// with two dash cones along (sin a, 0, cos a) 0.05 s late; 554 with four.
TEST_F(EffectBlowsNumbers, RotatingHitsTakeTheirSizesAndCones) {
    struct row_t {
        std::int32_t number;
        float size;
        std::uint32_t colour;
        std::size_t cones;
        std::size_t marks;
    };
    const row_t rows[] = {{549, 9.0f, 0xC8C83232u, 0, 0},
                          {546, 15.0f, 0xC86464C8u, 0, 0},
                          {84, 2.0f, 0xC86464C8u, 0, 0},
                          {551, 9.0f, 0xC8C83232u, 2, 0},
                          {554, 12.0f, 0xC8C83232u, 4, 0}};
    for (const row_t& row : rows) {
        EffectHandle none = SpawnEffect(runtime, request_of(row.number));
        const std::vector<efEffect::CRotateHit*> hits = effects_of<efEffect::CRotateHit>();
        ASSERT_EQ(hits.size(), 1u) << row.number;
        EXPECT_EQ(hits[0]->size, row.size) << row.number;
        EXPECT_EQ(hits[0]->colour, row.colour) << row.number;
        EXPECT_EQ(hits[0]->lifetime, 0.3) << row.number;
        EXPECT_EQ(models_of("effect06").size(), row.cones) << row.number;
        EXPECT_EQ(effects_of<efEffect::CSmokeTest>().size(), row.marks) << row.number;
        if (row.number == 84) {
            EXPECT_EQ(keyed("circle_30").size(), 8u);
        }
        if (row.number == 551) {
            for (CEffectModel* c : models_of("effect06")) {
                EXPECT_FLOAT_EQ(c->axis[0], std::sin(0.6f));
                EXPECT_FLOAT_EQ(c->axis[2], std::cos(0.6f));
                EXPECT_LE(c->time, -0.05);
            }
        }
        ClearAllEffects(runtime);
    }
}

// 544 and 600 the bursts, blue and orange; 582 thirty-two orange columns
// twice round the 20 × 20 square, 0.04 + 0.016 i s late, then the burst.
TEST_F(EffectBlowsNumbers, BurstsOfFlameColumns) {
    for (const auto& [number, colour] :
         {std::pair{544, 0xC86464C8u}, std::pair{600, 0xC8C86432u}}) {
        EffectHandle none = SpawnEffect(runtime, request_of(number));
        ASSERT_EQ(effects_of<efEffect::CRotateHit>().size(), 1u);
        EXPECT_EQ(effects_of<efEffect::CRotateHit>()[0]->colour, colour);
        EXPECT_EQ(keyed("ball_05").size(), 16u);
        ClearAllEffects(runtime);
    }
    EffectHandle none = SpawnEffect(runtime, request_of(582));
    std::vector<double> square;
    for (CBillboard* f : keyed("ball_05")) {
        const float dx = f->base.position[0] - 1.0f;
        const float dz = f->base.position[2] + 2.0f;
        if (std::fabs(dx) == 10.0f || std::fabs(dz) == 10.0f) {
            square.push_back(-f->time);
            EXPECT_EQ(f->base.colour, 0x64C86432u);
            EXPECT_FLOAT_EQ(f->base.size[0], 6.0f);
        }
    }
    ASSERT_EQ(square.size(), 32u);
    std::sort(square.begin(), square.end());
    for (std::size_t i = 0; i < square.size(); ++i)
        EXPECT_NEAR(square[i], 0.04 + 0.016 * static_cast<double>(i), 1e-9) << i;
    EXPECT_EQ(keyed("ball_05").size(), 48u);
}
