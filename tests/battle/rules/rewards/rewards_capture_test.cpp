// The capture roll: the records that can never be captured, the youriki
// cap, the ordinary chance of the capture floor record and the special
// capture of bosses and rare families.

#include <cstdint>
#include <set>

#include <gtest/gtest.h>

#include "battle/rules/rewards/rewards.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "rewards_fixture.h"

namespace capture_test {

using namespace rewards_kit;

constexpr std::int32_t wolf = 700;      // family 700, the family rule (0x20)
constexpr std::int32_t wolf_b = 703;    // family 700
constexpr std::int32_t crow = 800;      // no family rule
constexpr std::int32_t golem = 900;     // never captured (byte 73 bit 2)
constexpr std::uint8_t stacked = 0x02;  // the enemy-side stack bit
constexpr std::uint8_t boss = 0x04;

class Capture : public RewardsBattle {
protected:
    Capture() {
        records({{.id = wolf, .kind = 1, .flags_71 = 0x20, .hp = 10.0f},
                 {.id = wolf_b, .kind = 1, .flags_71 = 0x20, .hp = 10.0f},
                 {.id = crow, .kind = 1, .hp = 10.0f},
                 {.id = golem, .kind = 1, .flags_73 = 0x04, .hp = 10.0f}});
        // One youriki rank whose threshold is 50: the cap.
        battle_.config({{198, 1}, {199, 50}});
        floor.set_f32_at(76, 100.0f);
        floor.set_f32_at(80, 0.0f);
        drops({}, {});
    }
};

TEST_F(Capture, AnOrdinaryCaptureFollowsTheFloorsChancePair) {
    const auto crow_unit = battle_.enemy(2, 2, crow);
    EXPECT_EQ(system().roll_capture(crow, *crow_unit, false), 1);
    EXPECT_EQ(system().roll_capture(crow, *crow_unit, true), 0);
    system().drop_switches[4] = 0;
    EXPECT_EQ(system().roll_capture(crow, *crow_unit, false), 0);
}

TEST_F(Capture, SomeUnitsAreNeverCaptured) {
    const auto golem_unit = battle_.enemy(2, 2, golem);
    EXPECT_EQ(system().roll_capture(golem, *golem_unit, false), 0);
    EXPECT_EQ(system().roll_capture(0, *golem_unit, false), 0);
    EXPECT_EQ(system().roll_capture(12345, *golem_unit, false), 0);
}

TEST_F(Capture, ABossIsASpecialCaptureAtFullChance) {
    const auto boss_unit = battle_.enemy(2, 2, crow, boss);
    // The alternative chance is 0, but a special capture is certain.
    EXPECT_EQ(system().roll_capture(crow, *boss_unit, true), 2);
    system().drop_switches[5] = 0;
    EXPECT_EQ(system().roll_capture(crow, *boss_unit, true), 0);
}

TEST_F(Capture, ARareFamilyIsClaimedOnceAndNotWhileAnotherOfItLives) {
    const auto first = battle_.enemy(2, 2, wolf, stacked);
    const auto plain_crow = battle_.enemy(3, 2, crow, stacked);
    const auto lone = battle_.enemy(4, 2, wolf, 0);
    std::set<std::int32_t> families;
    // Not stacked: never.
    EXPECT_FALSE(system().claim_rare_family(families, *lone));
    // Without the family rule: always, and nothing is entered.
    EXPECT_TRUE(system().claim_rare_family(families, *plain_crow));
    EXPECT_TRUE(families.empty());
    // Another live wolf (the lone one) stands on the floor.
    EXPECT_FALSE(system().claim_rare_family(families, *first));
    system().units.erase(lone->serial);
    EXPECT_TRUE(system().claim_rare_family(families, *first));
    EXPECT_EQ(families, (std::set<std::int32_t>{700}));
    EXPECT_FALSE(system().claim_rare_family(families, *first));
}

}  // namespace capture_test
