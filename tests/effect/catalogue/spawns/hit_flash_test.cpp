// The hit bursts: what each makes (flash, streaks, sparks, rings), at scale
// 0 too, and their numbers 13 to 17, 84, 610 and 611.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/hit_bursts.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/catalogue/spawns/spawns_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace hit_flash_test {

class HitFlash : public spawns_testing::spawns_test {
protected:
    // How many registered billboards of each key.
    std::size_t count(const std::string& key) const { return keyed(key).size(); }
};

using burst_t = void (*)(runtime_t&, const float*, float, float);

void spark_hit_rings(runtime_t& runtime, const float* p, float s, float) {
    SpawnSparkHitRings(runtime, p, s);
}

}  // namespace hit_flash_test

using namespace hit_flash_test;

// Each burst's pieces: "ball_03" streaks (4 blue, 8 orange, 8 with the
// blue sparks), twelve "hit2" sparks for the burst forms, and one "circle_11"
// and one "circle_30" ring per ring; at scale 0 as at scale 1.
TEST_F(HitFlash, EachBurstMakesItsPiecesAtAnyScale) {
    struct row_t {
        const char* name;
        burst_t burst;
        std::uint32_t ringColour;  // the rings' colour, alpha halved
        std::size_t rings;
    };
    const row_t rows[] = {
        {"blue flash", SpawnBlueHitFlash, 0x645A5AE6u, 1},
        {"blue burst", SpawnBlueHitBurstRings, 0x645A5AE6u, 2},
        {"orange flash", SpawnOrangeHitFlash, 0x6EC85032u, 1},
        {"orange burst", SpawnOrangeHitBurstRings, 0x6EC85032u, 2},
        {"spark rings", spark_hit_rings, 0x78C85032u, 1},
    };
    for (const row_t& row : rows) {
        std::size_t at_one = 0;
        for (const float s : {1.0f, 0.0f}) {
            ClearAllEffects(runtime);
            row.burst(runtime, kOrigin, s, 0.5f);
            const auto rings = keyed("circle_30");
            ASSERT_EQ(rings.size(), row.rings) << row.name << " " << s;
            EXPECT_EQ(count("circle_11"), row.rings) << row.name;
            for (const CBillboard* b : rings)
                EXPECT_EQ(b->base.colour, row.ringColour) << row.name;
            const std::size_t all = all_billboards().size();
            if (s == 1.0f)
                at_one = all;
            else
                EXPECT_EQ(all, at_one) << row.name << ": every piece at scale 0";
            EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty()) << row.name;
        }
    }
}

// The numbers: 13 to 16 turned by p1, 17 without; 611 the orange burst
// with a downward blow; none hands anything back.
TEST_F(HitFlash, NumbersReachTheirBursts) {
    struct row_t {
        std::int32_t number;
        std::size_t rings;
    };
    for (const row_t& row : {row_t{13, 1}, row_t{14, 2}, row_t{15, 1}, row_t{16, 2}, row_t{17, 1},
                             row_t{610, 1}, row_t{611, 2}}) {
        ClearAllEffects(runtime);
        EffectRequest request = request_of(row.number, 2.0f);
        request.set_param1(0.5f);
        EXPECT_TRUE(HasEffectCase(row.number)) << row.number;
        EXPECT_FALSE(SpawnEffect(runtime, request)) << row.number;
        EXPECT_EQ(count("circle_30"), row.rings) << row.number;
        EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty()) << row.number;
    }
}

// 84: eight blue hit flashes round the rotating hit, each with its ring.
TEST_F(HitFlash, NumberEightyFourMakesEightBlueFlashes) {
    EXPECT_FALSE(SpawnEffect(runtime, request_of(84, 1.0f)));
    EXPECT_EQ(count("circle_30"), 8u);
    EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty());
}
