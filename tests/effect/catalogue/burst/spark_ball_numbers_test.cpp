// The numbers of the spark balls, knife hits and whirl blows, and the
// callers that reach the real spark ball instead of its former stand-in.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/arrow/arrow.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/burst/burst_fixture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_sound.h"

using namespace tavrin::effect;

namespace spark_ball_numbers_test {

const std::vector<std::int32_t> kNumbers = {
    321, 322, 323, 468, 612, 613, 252, 434, 199, 305, 200, 306, 201, 307, 248,
    268, 269, 270, 308, 309, 310, 733, 677, 678, 679, 157, 203, 250, 303, 435,
    65,  204, 251, 304, 724, 658, 727, 159, 243, 376, 398, 185, 205, 256, 257};

class BurstNumbers : public burst_testing::burst_test {};

// Every number has its case, and none falls back on a stand-in or the
// default mark.
TEST_F(BurstNumbers, EveryNumberIsWiredAndMakesNoStandIn) {
    for (const std::int32_t number : kNumbers) {
        EXPECT_TRUE(HasEffectCase(number)) << number;
        ClearAllEffects(runtime);
        spawn(request_of(number, 2.0f));
        EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty()) << number;
    }
    for (const std::string& line : Lines())
        EXPECT_EQ(line.find("pending: SpawnSparkBall"), std::string::npos) << line;
}

// The plain, medium and large balls take the angle from param1 and the
// mirror from the rotation; 468, 612 and 613 have no direction.
TEST_F(BurstNumbers, BallsTakeTheirAngleFromParamOne) {
    struct row_t {
        std::int32_t number;
        std::size_t streaks;
        std::size_t bolts;
        std::size_t rings;
        std::uint32_t flash;
    };
    for (const row_t& row : std::vector<row_t>{{321, 3, 0, 0, 0xC8A0A032u},
                                               {322, 3, 30, 0, 0xC8A0A032u},
                                               {323, 3, 30, 2, 0xC8A0A032u},
                                               {468, 0, 30, 2, 0xC8A0A032u},
                                               {612, 0, 0, 2, 0xC8A0A032u},
                                               {613, 0, 0, 2, 0xC832D732u}}) {
        ClearAllEffects(runtime);
        EffectRequest request = request_of(row.number);
        request.set_param1(-30.0f);
        request.rotation[0] = -1.0f;
        spawn(request);
        const std::vector<CBillboard*> streak = keyed("spark_ball");
        ASSERT_EQ(streak.size(), row.streaks) << row.number;
        if (!streak.empty()) {
            EXPECT_EQ(streak[0]->base.rotation, SparkBallAngle(-30.0f, -1.0f)) << row.number;
        }
        EXPECT_EQ(runs().size(), row.bolts) << row.number;
        EXPECT_EQ(keyed("circle_11").size(), row.rings) << row.number;
        EXPECT_EQ(keyed("hit1").at(0)->base.colour, row.flash) << row.number;
    }
}

// 248 and 268-270: the large red ball at 1.8 degrees without mirror.
TEST_F(BurstNumbers, LargeBallsOfFixedAngle) {
    for (const std::int32_t number : {248, 268, 269, 270}) {
        ClearAllEffects(runtime);
        spawn(request_of(number));
        const std::vector<CBillboard*> streak = keyed("spark_ball");
        ASSERT_EQ(streak.size(), 3u) << number;
        EXPECT_EQ(streak[0]->base.rotation, 1.8f * 0.017453292f) << number;
        EXPECT_EQ(streak[0]->base.colour, 0xC8DC4669u) << number;
    }
}

// 65: a blue strike of size 7 whatever the scale, and "sb022".
TEST_F(BurstNumbers, StrikeSixtyFiveIsOfSizeSeven) {
    spawn(request_of(65, 3.0f));
    const std::vector<efEffect::CKnifeSkill*> knife = effects_of<efEffect::CKnifeSkill>();
    ASSERT_EQ(knife.size(), 1u);
    EXPECT_EQ(knife[0]->length, 7.5f * 7.0f);
    EXPECT_EQ(knife[0]->rotation, 0.0f);
    EXPECT_EQ(heard(u"sb022"), 1);
}

// 185: hit sparks and the ring hit of 0.15 s with its two sounds.
TEST_F(BurstNumbers, RingHitOneEightyFive) {
    spawn(request_of(185, 2.0f));
    const std::vector<efEffect::CSkillHit1*> hit = effects_of<efEffect::CSkillHit1>();
    ASSERT_EQ(hit.size(), 1u);
    EXPECT_EQ(hit[0]->size, 7.0f * (2.0f * 0.15f));
    EXPECT_EQ(keyed("hit2").size(), 12u);
    EXPECT_EQ(heard(u"ef044"), 1);
    EXPECT_EQ(heard(u"ef073"), 1);
}

// 658: three bursts 0.15 s apart, each with its four sounds.
TEST_F(BurstNumbers, SplashesComeThreeTimes) {
    spawn(request_of(658));
    EXPECT_TRUE(effects_of<efEffect::CKnifeSkill>().empty());
    EXPECT_EQ(keyed("circle_30").size(), 9u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef909", u"ef933", u"ef044", u"ef703"}));
    std::vector<double> delays;
    for (CSoundEffect* e : effects_of<CSoundEffect>())
        delays.push_back(-e->time);
    EXPECT_EQ(delays, (std::vector<double>{0.15, 0.15, 0.15, 0.15, 0.3, 0.3, 0.3, 0.3}));
}

// 435: four pairs of rings, two white ones and two bursts at -π/2.
TEST_F(BurstNumbers, KnifeBurstPair) {
    spawn(request_of(435));
    const std::vector<efEffect::CKnifeSkill*> knife = effects_of<efEffect::CKnifeSkill>();
    ASSERT_EQ(knife.size(), 2u);
    EXPECT_EQ(knife[0]->rotation, -1.5707964f);
    EXPECT_EQ(knife[0]->length, 7.5f);
    std::size_t grey = 0;
    for (CBillboard* b : billboards(6))
        grey += texture_key(*b) == "circle_02" ? 1 : 0;
    EXPECT_EQ(grey, 4u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef908", u"ef909", u"ef933", u"ef044"}));
}

// 398: the double strike with a grey flash and dark streaks drawn in.
TEST_F(BurstNumbers, DoubleStrikeWithConcentrate) {
    spawn(request_of(398, 2.0f));
    const std::vector<efEffect::CConcentrate*> lines = effects_of<efEffect::CConcentrate>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->length, 16.0f);
    EXPECT_EQ(lines[0]->width, 0.2f);
    EXPECT_EQ(lines[0]->category_of_streaks, 2);
    EXPECT_EQ(lines[0]->lifetime, 0.15);
    EXPECT_EQ(lines[0]->period, 0.005);
    EXPECT_EQ(effects_of<efEffect::CKnifeSkill>().size(), 2u);
}

// 679: yellow hit sparks 0.1 s late and a lightning burst whose bolts start
// within 0.3 s.
TEST_F(BurstNumbers, LightningBurstNumber) {
    spawn(request_of(679));
    EXPECT_EQ(runs().size(), 30u);
    for (CBillboard* b : keyed("hit2")) {
        EXPECT_EQ(b->base.colour, 0xC8FFD700u);
        EXPECT_LE(b->time, -0.1);
    }
}

// 678: two shard bursts, the second 0.1 s later.
TEST_F(BurstNumbers, IceShardNumber) {
    spawn(request_of(678));
    EXPECT_EQ(keyed("ice_01").size(), 24u);
}

// An arrow that arrives with its burst flag bursts the real spark ball:
// two flashes, thirty bolts, rings; no stand-in.
TEST_F(BurstNumbers, ArrowArrivalBurstsTheRealSparkBall) {
    const float from[3] = {0.0f, 0.0f, 0.0f};
    const float mid[3] = {1.0f, 1.0f, 0.0f};
    const float to[3] = {2.0f, 0.0f, 0.0f};
    auto* const arrow =
        new efEffect::CArrow(runtime, from, mid, to, 1.0f, 0.0f, 0.0f, 0, 0, 0, 0.2);
    arrow->arrivalBurst = 1;
    step(0.0);
    step(0.1);
    step(0.1);
    EXPECT_EQ(arrow->arrived, 1);
    EXPECT_EQ(keyed("hit1").size(), 2u);
    EXPECT_EQ(runs().size(), 30u);
    EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty());
    for (const std::string& line : Lines())
        EXPECT_EQ(line.find("pending:"), std::string::npos) << line;
}

}  // namespace spark_ball_numbers_test
