// The reward drop: the slots and the taking order, the generators it
// leaves as they were, the bonus items, the first room's centre as the
// default cell, and the kotodama or youkon result with the drop rolls.

#include <cmath>
#include <cstdint>
#include <map>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "battle/presentation/interface/values.h"
#include "battle/rules/rewards/rewards.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/bttext.h"
#include "rewards_fixture.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace drop_test {

using namespace rewards_kit;

constexpr std::int32_t shield = 0x02000001;  // kind 8: slot 3
constexpr std::int32_t bonus_a = 0x06300001;
constexpr std::int32_t unset = tavrin::Interface::kUnsetCoordinate;
constexpr std::int32_t family = 500;
// Family 500 at level 2: 0x08000000 | 500 | 2 << 20.
constexpr std::int32_t kotodama_500_2 = 0x082001F4;

class RewardDrop : public RewardsBattle {
protected:
    RewardDrop() {
        std::vector<record_spec_t> specs{{.id = shield, .kind = 8},
                                         {.id = family, .kind = 1},
                                         {.id = 503, .kind = 1},
                                         {.id = 600, .kind = 1, .flags_74 = 0x40}};
        for (std::int32_t i = 0; i < 8; ++i) {
            specs.push_back({.id = bonus_a + i, .kind = 6, .word_28 = 1});
        }
        records(specs);
    }
    ~RewardDrop() override {
        if (lua_ != nullptr) {
            lua_close(lua_);
        }
    }
    // The script answers BTL_GetOpenedKotodama with `answer`.
    void opened_kotodama(const char* answer) {
        lua_ = luaL_newstate();
        const std::string chunk =
            std::string("function BTL_GetOpenedKotodama(f) return ") + answer + " end";
        ASSERT_EQ(luaL_dostring(lua_, chunk.c_str()), 0);
        battle_.rig.lua = lua_;
    }
    void kotodama_text() {
        gamedata_test::write_data(battle_.tree, "btText",
                                  battle_kit::name_texts({{kotodama_500_2, "word"}}));
        tavrin::bttext::reset();
    }
    std::int32_t drop(float bonus_switch, std::int32_t defeated = 0,
                      tavrin::horizontal_t<std::int32_t> cell = {unset, unset}) {
        return battle::add_reward_item(system(), cell, 2, bonus_switch, defeated, false);
    }
    int placed() {
        int n = 0;
        for (const auto& [id, count] : object_counts()) {
            n += count;
        }
        return n;
    }

    lua_State* lua_ = nullptr;
};

TEST_F(RewardDrop, EmptySlotsLeaveOnlyTheBonusItemsAndTheGeneratorsAsTheyWere) {
    drops({}, {});
    difficulty.set_f32_at(124, 1.0f);
    const auto item = system().state().item_generator;
    const auto acquisition = system().state().acquisition_generators;
    // 1.0: floor(1.00015) = 1 bonus item, then p = 0: one discarded step.
    EXPECT_EQ(drop(1.0f), 0);
    EXPECT_EQ(placed(), 1);
    EXPECT_EQ(system().state().item_generator, item);
    EXPECT_EQ(system().state().acquisition_generators, acquisition);
}

TEST_F(RewardDrop, ASlotItemIsTakenOnceAndTheGeneratorsStay) {
    drops({}, {drop_row(shield, 100)});
    const auto item = system().state().item_generator;
    const auto acquisition = system().state().acquisition_generators;
    // The same shield each pass is one item of the set: slot 3 (limit 2
    // for one member) stays open for 100 passes; two taking entries of
    // slot 3 find one item.
    EXPECT_EQ(drop(0.0f), 0);
    EXPECT_EQ(object_counts(), (std::map<std::int32_t, int>{{shield, 1}}));
    EXPECT_EQ(system().state().item_generator, item);
    EXPECT_EQ(system().state().acquisition_generators, acquisition);
}

TEST_F(RewardDrop, ABonusChanceOf2Point3GivesTwoItemsAndAThirdByChance) {
    drops({}, {});
    difficulty.set_f32_at(124, 2.3f);
    // floor(2.3 + 0.00015) = 2 ids of 8, then the chance 2.3 - 2.
    auto copy = system().state().item_generator;
    copy.uniform_below(8);
    copy.uniform_below(8);
    const bool third = tavrin::chance(copy, static_cast<double>(2.3f) - 2.0);
    drop(1.0f);
    EXPECT_EQ(placed(), third ? 3 : 2);
}

TEST_F(RewardDrop, AnUnsetCellLandsInsideTheFirstRoom) {
    drops({}, {});
    difficulty.set_f32_at(124, 3.0f);
    drop(1.0f);
    ASSERT_EQ(placed(), 3);
    // Room 0 spans x 1..4, y 1..3; its centre is (2, 2).
    for (const auto& object : objects()) {
        EXPECT_GE(object->x, 1);
        EXPECT_LE(object->x, 4);
        EXPECT_GE(object->y, 1);
        EXPECT_LE(object->y, 3);
    }
}

TEST_F(RewardDrop, AnOpenedKotodamaOfLevelTwoIsTheResult) {
    drops({}, {});
    opened_kotodama("1");
    kotodama_text();
    EXPECT_EQ(drop(0.0f, 503), 2);
    // Without the kotodama bonus switch the youkon roll decides.
    system().drop_switches[1] = 0;
    floor.set_u8_at(85, 7);
    store_floor();
    EXPECT_EQ(drop(0.0f, 503), -7);
}

TEST_F(RewardDrop, AYoukonDropGivesMinusItsAmount) {
    drops({}, {});
    floor.set_u8_at(84, 4);
    floor.set_u8_at(85, 9);
    store_floor();
    // No script: no kotodama; the bonus youkon roll always succeeds.
    EXPECT_EQ(drop(0.0f, 503), -9);
    EXPECT_EQ(system().youkon_amount(1), 4);
    EXPECT_EQ(system().youkon_amount(0), 0);
    // Switched off: 0.
    system().drop_switches[3] = 0;
    EXPECT_EQ(drop(0.0f, 503), 0);
}

TEST_F(RewardDrop, AForbiddenKotodamaKeepsItsStream) {
    drops({}, {});
    opened_kotodama("0");
    gamedata_test::write_data(battle_.tree, "btText",
                              battle_kit::name_texts({{0x08100258, "word"}}));
    tavrin::bttext::reset();
    battle_.config({{43, 0.5}});
    // A seed whose first draw wins the 50% chance.
    std::uint32_t seed = 1;
    for (;; ++seed) {
        tavrin::Xorshift::xorshift_t<32> probe(seed);
        if (tavrin::chance(probe, 0.5)) {
            break;
        }
    }
    auto& dungeon = battle_.rig.game.dungeon_for_change();
    dungeon.generator(27) = seed;
    // Family 600 (level 1: 0x08100258) forbids its kotodama.
    EXPECT_EQ(system().roll_kotodama(603, false), 0);
    EXPECT_EQ(dungeon.generator(27), seed);
}

}  // namespace drop_test
