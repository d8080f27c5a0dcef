// The floor's initial traps: the count on the trap floor record, the
// guaranteed traps of the rank list, the weighted picks and the one unique
// trap per floor, the script traps and the marked-only filter.

#include <cstdint>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "battle/rules/rewards/rewards.h"
#include "battle/state/data/hooks.h"
#include "rewards_fixture.h"

namespace traps_test {

using namespace rewards_kit;

constexpr std::int32_t unique_a = 0x01000001;     // guaranteed, unique
constexpr std::int32_t unique_b = 0x01000002;     // guaranteed, unique
constexpr std::int32_t unique_c = 0x01000003;     // weighted, unique
constexpr std::int32_t plain = 0x01000004;        // weighted
constexpr std::int32_t script_trap = 0x01000005;  // kind 4, sub-kind 3
constexpr std::int32_t marked = 0x01000006;       // weighted, marked

class InitialTraps : public RewardsBattle {
protected:
    InitialTraps() {
        records({{.id = unique_a, .kind = 3, .flags_71 = 0x40},
                 {.id = unique_b, .kind = 3, .flags_71 = 0x40},
                 {.id = unique_c, .kind = 3, .flags_71 = 0x40},
                 {.id = plain, .kind = 3},
                 {.id = script_trap, .kind = 4, .word_20 = 3},
                 {.id = marked, .kind = 3, .flags_71 = 0x04}});
    }
    void counts(std::int8_t lo, std::int8_t hi) {
        floor.set_u8_at(70, static_cast<std::uint8_t>(lo));
        floor.set_u8_at(71, static_cast<std::uint8_t>(hi));
        store_floor();
    }
};

TEST_F(InitialTraps, AFixedCountDrawsNothingAndARangeDrawsOnce) {
    // An empty trap list: the trap generator moves only for the count.
    drops({}, {});
    counts(2, 2);
    auto expected = system().state().trap_generator;
    EXPECT_FALSE(system().roll_initial_traps(false, false));
    EXPECT_EQ(system().state().trap_generator, expected);

    counts(1, 3);
    expected.uniform_below(3);
    EXPECT_FALSE(system().roll_initial_traps(false, false));
    EXPECT_EQ(system().state().trap_generator, expected);
}

TEST_F(InitialTraps, AfterAUniqueTrapNoUniqueIsPickedButEveryGuaranteedOneIsTried) {
    drops({drop_row(unique_a, 0), drop_row(unique_b, 0), weighted_row(unique_c, 100),
           weighted_row(plain, 100)},
          {});
    counts(6, 6);
    EXPECT_TRUE(system().roll_initial_traps(false, false));
    // Both guaranteed traps, then six picks from the list without the
    // unique trap: all plain.
    EXPECT_EQ(object_counts(),
              (std::map<std::int32_t, int>{{unique_a, 1}, {unique_b, 1}, {plain, 6}}));
}

TEST_F(InitialTraps, NegativeCountsPlaceNone) {
    drops({}, {weighted_row(plain, 100)});
    EXPECT_EQ(system().add_initial_trap(nullptr, -4, false, false, false, nullptr), 0);
    EXPECT_TRUE(objects().empty());
    // The larger bound with use maximum; here both are negative.
    counts(-3, -1);
    EXPECT_FALSE(system().roll_initial_traps(true, false));
    EXPECT_TRUE(objects().empty());
}

TEST_F(InitialTraps, ScriptTrapsAreLeftOutWhenAskedOrOffKindZeroFloors) {
    drops({}, {weighted_row(script_trap, 100)});
    EXPECT_EQ(system().add_initial_trap(nullptr, 2, true, false, false, nullptr), 0);
    EXPECT_EQ(system().add_initial_trap(nullptr, 2, false, false, false, nullptr), 2);
}

TEST_F(InitialTraps, TheTurnEndsTrapsAreMarkedOnesUnderOneHold) {
    drops({drop_row(unique_a, 0)}, {weighted_row(plain, 100), weighted_row(marked, 100)});
    battle::battle_hooks_t hooks;
    battle::install_reward_hooks(hooks);
    const std::shared_ptr<void> hold = hooks.place_turn_traps(system(), 3);
    ASSERT_NE(hold, nullptr);
    // No guaranteed trap, only the marked one.
    EXPECT_EQ(object_counts(), (std::map<std::int32_t, int>{{marked, 3}}));
}

}  // namespace traps_test
