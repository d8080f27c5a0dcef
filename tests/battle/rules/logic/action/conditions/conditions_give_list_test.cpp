// The condition row's giving step: the reaction code of a tested row, the
// bonus turns of the other unit's rows for the skill, the watch timer a
// watched condition starts on a computer-controlled unit, and the
// planner's test of a companion's sleep while the party has a live member
// to ask.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/emit/condition_grant.h"
#include "battle/rules/logic/action/conditions/condition_action.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "condition_board.h"

namespace condition_board {
namespace give_list_test {

constexpr std::int32_t plain = 0x24000001;
constexpr std::int32_t sleep = 0x24000002;
constexpr std::int32_t renewable = 0x24000003;
constexpr std::int32_t watched = 0x24000012;
constexpr std::int32_t bonus_carrier = 0x70000011;
constexpr std::int32_t big_bonus_carrier = 0x70000012;
constexpr std::int32_t other_skill = 0x22000101;
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();

class GiveList : public Board {
protected:
    GiveList() {
        Tables(
            {Condition({.id = plain, .lo = 3, .hi = 3}), Condition({.id = sleep, .lo = 3, .hi = 3}),
             Condition({.id = renewable, .lo = 3, .hi = 3, .flags_51 = 0x01}),
             Condition({.id = watched, .lo = 3, .hi = 3})},
            {// Two rows for this skill (3 + 4) and one for another skill.
             carrier_row(bonus_carrier, 111, skill_id, 3),
             carrier_row(bonus_carrier, 111, skill_id, 4),
             carrier_row(bonus_carrier, 111, other_skill, 100),
             carrier_row(big_bonus_carrier, 111, skill_id, int_max),
             carrier_row(big_bonus_carrier, 111, skill_id, int_max)});
    }

    // A certain kind-4 row of `condition` lasting `turns` for every class.
    info::skillinf_t Certain(std::int32_t condition, std::int32_t turns = 2,
                             std::uint8_t flags_85 = 0) {
        return effect({.kind = 4,
                       .word_32 = condition,
                       .word_36 = turns,
                       .word_40 = turns,
                       .word_44 = turns,
                       .real_52 = 100.0f,
                       .flags_85 = flags_85});
    }

    static double TurnsOf(const bu::unit_t& unit, std::int32_t condition) {
        for (const auto& entry : *unit.passive_groups()) {
            if (entry.id == condition) {
                return entry.value;
            }
        }
        return -1.0;
    }
};

// Code 12 asks for a reaction of a unit that reacts to hits; every
// condition of the rule is needed.
TEST_F(GiveList, ATestedRowOfARenewableConditionGivesTheReactionCode) {
    struct case_t {
        const char* name;
        std::uint8_t flags_85;
        bool source;
        std::int32_t condition;
        std::uint8_t byte_81;
        std::int32_t subject_record;
        std::uint8_t options;
        bool coded;
    };
    const case_t cases[] = {
        {"every condition", 0x10, false, renewable, 0x00, 104, 0x01, true},
        {"a source record instead of the hit test", 0x00, true, renewable, 0x00, 104, 0x01, true},
        {"neither hit test nor source", 0x00, false, renewable, 0x00, 104, 0x01, false},
        {"a condition without byte 51 bit 0", 0x10, false, plain, 0x00, 104, 0x01, false},
        {"row byte 81 bit 5", 0x10, false, renewable, 0x20, 104, 0x01, false},
        {"a unit that does not react to hits", 0x10, false, renewable, 0x00, 100, 0x01, false},
        {"the act's option bit 0 clear", 0x10, false, renewable, 0x00, 104, 0x00, false},
    };
    auto user = Unit(0, 1, 100, 2, 2);
    Start(user);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = Unit(0x04, 0, c.subject_record, 3, 2);
        info::skillinf_t row = Certain(c.condition, 2, c.flags_85);
        row.set_u8_at(81, c.byte_81);
        logic::condition_t& action = Make<logic::condition_t>(row);
        use_->source_record = c.source ? info::find_unitinf(100) : nullptr;
        act_->options = c.options;
        act::subject_t& subject = Subject(*target);
        EXPECT_TRUE(action.give_list(subject, Target(target), *user_, {&Record(c.condition)},
                                     nullptr, nullptr));
        EXPECT_EQ(subject.result_codes,
                  c.coded ? std::vector<std::int32_t>{12} : std::vector<std::int32_t>{});
        EXPECT_TRUE(target->has_group(c.condition));
        system().units.erase(target->serial);
    }
}

// The other unit (the user when nothing is reflected) lengthens the
// condition by its rows for this skill; the sum saturates.
TEST_F(GiveList, TheOtherUnitsRowsForTheSkillAddBonusTurns) {
    struct case_t {
        const char* name;
        std::int32_t carrier;
        std::int32_t turns;
        double expected;
    };
    const case_t cases[] = {
        {"no rows", 0, 2, 2.0},
        // 2 + 3 + 4; the row of the other skill does not count.
        {"two rows for the skill", bonus_carrier, 2, 9.0},
        // 0x7FFFFFFF twice saturates at 0x7FFFFFFF instead of wrapping to -2;
        // the grant holds a finite duration below the permanent one.
        {"two rows of the largest bonus", big_bonus_carrier, 2, int_max - 1.0},
        // The record's duration table (3) takes the bonus in the grant.
        {"table turns", bonus_carrier, logic::unset_turns, 10.0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto user = Unit(0, 1, 100, 2, 2);
        if (c.carrier != 0) {
            Give(*user, c.carrier);
        }
        Start(user);
        auto target = Unit(0x04, 0, 100, 3, 2);
        logic::condition_t& action = Make<logic::condition_t>(Certain(plain, c.turns));
        EXPECT_TRUE(action.compute(Subject(*target), Target(target)));
        EXPECT_EQ(TurnsOf(*target, plain), c.expected);
        actions_.clear();
        system().units.erase(target->serial);
        system().units.erase(user->serial);
    }
}

// The watched condition starts the watch timer of the other unit when it
// is computer-controlled: configuration cell 180, default 12.
TEST_F(GiveList, TheWatchedConditionStartsTheTimerOfAComputerControlledUser) {
    struct case_t {
        const char* name;
        std::int32_t condition;
        bool cell;
        std::int32_t expected;
    };
    const case_t cases[] = {
        {"default cell", watched, false, 12},
        {"cell 180 at 7", watched, true, 7},
        {"another condition", plain, true, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        battle_.config(c.cell ? gamedata_test::cells_t{{180, 7}} : gamedata_test::cells_t{});
        auto user = battle_.enemy(2, 2, 100);
        Start(user);
        auto target = Unit(0x04, 0, 100, 3, 2);
        logic::condition_t& action = Make<logic::condition_t>(Certain(c.condition));
        EXPECT_TRUE(action.compute(Subject(*target), Target(target)));
        EXPECT_TRUE(target->has_group(c.condition));
        logic::ai_t* ai = logic::ai_of(*user);
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->condition_timer, c.expected);
        actions_.clear();
        system().units.erase(target->serial);
        system().units.erase(user->serial);
    }
}

TEST_F(GiveList, TheReceiverOfTheWatchedConditionKeepsItsTimer) {
    // The user is a plain unit: no timer anywhere, the receiving enemy's
    // stays 0.
    auto user = Unit(0x04, 0, 100, 2, 2);
    Start(user);
    auto target = battle_.enemy(3, 2, 100);
    logic::condition_t& action = Make<logic::condition_t>(Certain(watched));
    EXPECT_TRUE(action.compute(Subject(*target), Target(target)));
    EXPECT_TRUE(target->has_group(watched));
    logic::ai_t* ai = logic::ai_of(*target);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->condition_timer, 0);
}

// A companion-side user leaves putting an enemy to sleep to a live party
// member it would ask: the player asks the first live member, a companion
// the next one after it.
TEST_F(GiveList, ACompanionsSleepIsLeftToALiveMemberOfTheParty) {
    auto enemy = Unit(0, 1, 100, 4, 2);
    auto ally = Unit(0x04, 0, 100, 4, 3);
    const info::skillinf_t sleep_row = effect({.kind = 4, .word_32 = sleep});
    const info::skillinf_t plain_row = effect({.kind = 4, .word_32 = plain});

    // A player with the companion bit, not yet in the party: nobody to ask.
    auto player = battle_.player(2, 2);
    bu::set_player_hp(*player, 50.0);
    player->side.ally |= bu::side_t::ally_valet;
    EXPECT_EQ(logic::condition_usefulness(*player, *enemy, sleep_row, 0), 0);
    // In the party and alive: it is the first live member.
    system().register_in_party_chain(player);
    EXPECT_EQ(logic::condition_usefulness(*player, *enemy, sleep_row, 0), 2);
    // Another condition, or a target that is no enemy: the rule is silent.
    EXPECT_EQ(logic::condition_usefulness(*player, *enemy, plain_row, 0), 0);
    EXPECT_EQ(logic::condition_usefulness(*player, *ally, sleep_row, 0), 0);
    // Without the companion bit the player never defers.
    player->side.ally = bu::side_t::ally_player;
    EXPECT_EQ(logic::condition_usefulness(*player, *enemy, sleep_row, 0), 0);

    // Companions: the member after the asking one.
    const auto valet = [this](std::int32_t x) {
        bu::init_record_t init;
        init.system = &system();
        init.serial = system().take_serial();
        init.record = info::find_unitinf(20);
        init.side.ally = bu::side_t::ally_valet;
        init.x = x;
        init.y = 4;
        auto made = std::make_shared<battle_kit::test_valet_t>(init);
        system().add_unit(made);
        system().register_in_party_chain(made);
        return made;
    };
    auto first = valet(2);
    auto second = valet(3);
    // The first companion has the second after it; the second has nobody
    // (the player sits before both).
    EXPECT_EQ(logic::condition_usefulness(*first, *enemy, sleep_row, 0), 2);
    EXPECT_EQ(logic::condition_usefulness(*second, *enemy, sleep_row, 0), 0);
    // A fallen member is not asked.
    second->raw_hp_value = 0.0;
    EXPECT_EQ(logic::condition_usefulness(*first, *enemy, sleep_row, 0), 0);
    // The party leaves before the fixture drops the unit records the
    // battle's end would read.
    system().chain_map.clear();
}

}  // namespace give_list_test
}  // namespace condition_board
