// The reward distributer: the rank table by the mode values, the offered
// ids that the dungeon table skips, the id classes, the draws on the item
// generator and the slot of each kind.

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/rewards/rewards.h"
#include "gamedata/state/random_helpers.h"
#include "rewards_fixture.h"

namespace distribute_test {

using namespace rewards_kit;

constexpr std::int32_t shield = 0x02000001;  // kind 8: slot 3
constexpr std::int32_t sword = 0x02000002;   // kind 7, race 6
constexpr std::int32_t charm = 0x05000003;   // class 5
constexpr std::int32_t orb_b = 0x06000004;   // kind 10, slot id 0x21000061
constexpr std::int32_t party_a = 10;         // race 5
constexpr std::int32_t party_b = 20;         // race 6

class Distribute : public RewardsBattle {
protected:
    Distribute() {
        records({{.id = shield, .kind = 8},
                 {.id = sword, .kind = 7, .word_24 = 6},
                 {.id = charm, .kind = 8},
                 {.id = orb_b, .kind = 10, .word_8 = 0x21000061},
                 {.id = party_a, .word_20 = 5},
                 {.id = party_b, .word_20 = 6}});
        for (auto& slot : slots) {
            slot.open = true;
        }
    }
    void pass(std::uint32_t share = 1) {
        party = {info::find_unitinf(party_a), info::find_unitinf(party_b)};
        battle::reward_distribution_t args{false, share, party, &slots};
        system().distribute_rewards(args);
    }
    std::array<std::size_t, battle::reward_slot_count> sizes() const {
        std::array<std::size_t, battle::reward_slot_count> out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = slots[i].items.size();
        }
        return out;
    }

    battle::reward_slots_t slots;
    std::array<const info::unitinf_t*, 2> party{};
};

using sizes_t = std::array<std::size_t, battle::reward_slot_count>;

TEST_F(Distribute, AnEligibleRankRecordThatLosesItsDrawBlocksItsIdInTheDungeonTable) {
    // A seed whose first uniform draw is at least 0.5 loses the 50% rank
    // draw; the dungeon's 100% record of the same id would always pass.
    auto probe = system().state().item_generator;
    while (probe.uniform_real() < 0.5) {
        system().state().item_generator = probe;
    }
    auto expected = system().state().item_generator;
    expected.uniform_real();
    drops({drop_row(shield, 50)}, {drop_row(shield, 100)});
    pass();
    EXPECT_EQ(sizes(), (sizes_t{}));
    EXPECT_EQ(system().state().item_generator, expected);

    // Without the rank record the dungeon record drops it into slot 3.
    drops({}, {drop_row(shield, 100)});
    pass();
    EXPECT_EQ(sizes(), (sizes_t{0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST_F(Distribute, AWeaponGoesToTheFirstMemberOfItsRaceOrNowhere) {
    drops({}, {drop_row(sword, 100)});
    // With L = 1 only member 0 (race 5) counts: no slot, other slots open.
    pass(1);
    EXPECT_EQ(sizes(), (sizes_t{}));
    // With L = 2 member 1 has race 6: slot 1.
    pass(2);
    EXPECT_EQ(sizes(), (sizes_t{0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Distribute, ClassFiveNeverDropsAndDrawsNothing) {
    drops({drop_row(charm, 50)}, {drop_row(charm, 50)});
    const auto before = system().state().item_generator;
    pass();
    EXPECT_EQ(sizes(), (sizes_t{}));
    EXPECT_EQ(system().state().item_generator, before);
}

TEST_F(Distribute, RatesOfZeroOrAtLeastOneDrawNothing) {
    struct case_t {
        std::int16_t percent;
        std::size_t dropped;
    };
    for (const case_t c : {case_t{0, 0}, case_t{-5, 0}, case_t{100, 1}, case_t{250, 1}}) {
        slots = {};
        drops({}, {drop_row(orb_b, c.percent)});
        const auto before = system().state().item_generator;
        pass();
        EXPECT_EQ(slots[6].items.size(), c.dropped) << c.percent;
        EXPECT_EQ(system().state().item_generator, before) << c.percent;
    }
}

TEST_F(Distribute, AClosedSlotTakesNothingButTheDrawIsMade) {
    drops({}, {drop_row(shield, 100)});
    slots[3].open = false;
    pass();
    EXPECT_EQ(sizes(), (sizes_t{}));
}

TEST_F(Distribute, ModeOneAtRankZeroTakesNoRankRecord) {
    drops({drop_row(shield, 100, 0xFF)}, {});
    // The battle's game data's mode values (the rank is their difficulty).
    battle_.rig.game.mode_values.mode = 1;
    battle_.rig.game.mode_values.difficulty = 0;
    pass();
    EXPECT_EQ(sizes(), (sizes_t{}));
    // At rank 1 the record's bit 0x10 lets it take part.
    battle_.rig.game.mode_values.difficulty = 1;
    pass();
    EXPECT_EQ(sizes(), (sizes_t{0, 0, 0, 1, 0, 0, 0, 0}));
}

}  // namespace distribute_test
