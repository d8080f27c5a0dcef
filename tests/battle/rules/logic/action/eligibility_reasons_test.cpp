// Whether a unit may act, move, use skills and items, whether a skill is
// allowed and affordable, and whether it may be used now.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "action_board.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "tools/battle_kit/passive_rows.h"

namespace battle_eligibility_reasons {

namespace logic = tavrin::battle::logic;
namespace info = tavrin::info;
using action_board::side_of;

constexpr std::int32_t seal = 25;

info::skillinf_t skill(std::int32_t id, std::int32_t kind = 2) {
    info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(28, kind);
    return row;
}

class Eligibility : public action_board::Board {
protected:
    std::shared_ptr<battle_kit::test_unit_t> ally() { return unit_at(0x20000001, side_of(1, 0)); }

    battle_kit::passive_rows_t rows_;
};

TEST_F(Eligibility, SealOfSkillFlagsLeavesItemsMovesAndOtherSkills) {
    auto unit = ally();
    rows_.give(*unit, {{.kind = seal, .value = 0x38}});
    // 0x0F38 minus 0x38 leaves 0x0F00: skills stay usable as a class.
    EXPECT_TRUE(logic::can_use_skills(*unit));
    EXPECT_TRUE(logic::can_use_items(*unit));
    EXPECT_TRUE(logic::can_move(*unit));
    EXPECT_EQ(logic::action_block_reason(*unit), 0);
    info::skillinf_t attack = skill(0x22000100);
    attack.set_u8_at(84, 0x80);
    EXPECT_FALSE(logic::is_skill_allowed(*unit, attack));
    EXPECT_FALSE(logic::skill_not_sealed(attack, 0x38));
    EXPECT_TRUE(logic::is_skill_allowed(*unit, skill(0x22000101)));
    EXPECT_TRUE(logic::skill_not_sealed(attack, 0));
}

TEST_F(Eligibility, SealsOfEveryClassBlockCommandsAndSealBitsMoveAndItems) {
    auto unit = ally();
    rows_.give(*unit, {{.kind = seal, .value = 0x0F3A}});
    EXPECT_FALSE(logic::can_use_skills(*unit));
    EXPECT_FALSE(logic::can_move(*unit));
    EXPECT_FALSE(logic::can_use_items(*unit));
    EXPECT_EQ(logic::action_block_reason(*unit), 6);
    auto other = unit_at(0x20000002, side_of(1, 0), 1, 0);
    // Two rows together clear the whole mask.
    rows_.give(*other, {{.kind = seal, .value = 0x0F00}, {.kind = seal, .value = 0x3A}});
    EXPECT_EQ(logic::action_block_reason(*other), 6);
    EXPECT_FALSE(logic::can_use_skills(*other));
}

TEST_F(Eligibility, HaltedFoesAnswerSixBeforeKind54) {
    auto foe = unit_at(0x20000003, side_of(0, 1));
    rows_.give(*foe, {{.kind = 54}});
    EXPECT_EQ(logic::inaction_reason(*foe), 2);
    battle().floor_settings.world_stop = std::make_unique<tavrin::battle::world_stop_state_t>();
    EXPECT_EQ(logic::inaction_reason(*foe), 6);
    EXPECT_EQ(logic::action_block_reason(*foe), 6);
    EXPECT_FALSE(logic::can_use_skills(*foe));
    EXPECT_FALSE(logic::can_move(*foe));
    // An ally is not halted.
    auto friendly = ally();
    EXPECT_EQ(logic::inaction_reason(*friendly), 0);
}

TEST_F(Eligibility, Kind54ReasonsFollowTheTwoGroups) {
    const struct {
        bool group_4;
        bool group_2;
        std::int32_t reason;
    } cases[] = {{false, false, 2}, {true, false, 3}, {false, true, 4}, {true, true, 5}};
    std::uint32_t serial = 0x20000010;
    for (const auto& c : cases) {
        auto unit = unit_at(serial++, side_of(1, 0));
        rows_.give(*unit, {{.kind = 54}});
        if (c.group_4) {
            unit->grant_group(0x24000004);
        }
        if (c.group_2) {
            unit->grant_group(0x24000002);
        }
        EXPECT_EQ(logic::inaction_reason(*unit), c.reason) << c.group_4 << c.group_2;
        EXPECT_FALSE(logic::can_use_skills(*unit));
    }
}

TEST_F(Eligibility, MpCostsNeedTheirSizeUnlessMpIsFree) {
    auto unit = ally();
    auto& game = rig_.game;
    game.set_int_value(14, 100);
    info::skillinf_t costly = skill(0x22000100);
    costly.set_u8_at(4, static_cast<std::uint8_t>(-5));
    const struct {
        std::int32_t mp;
        bool pays;
    } cases[] = {{3, false}, {5, true}, {8, true}, {0, false}};
    for (const auto& c : cases) {
        game.status_record.mp = c.mp;
        EXPECT_EQ(logic::can_pay_skill(*unit, costly), c.pays) << c.mp;
    }
    game.status_record.mp = 3;
    info::difficultyinf_t free_mp{};
    free_mp.set_u8_at(192, info::difficulty_rule::free_mp);
    battle().difficulty = &free_mp;
    EXPECT_TRUE(logic::can_pay_skill(*unit, costly));
    battle().difficulty = nullptr;
}

TEST_F(Eligibility, FullHpSkillsAreRefusedBelowTheIntegerMaximum) {
    auto unit = ally();
    info::skillinf_t needs_full = skill(0x22000100);
    needs_full.set_u8_at(82, 0x40);
    unit->max_hp_value = 100.0;
    unit->raw_hp_value = 99.6;
    EXPECT_FALSE(logic::is_skill_allowed(*unit, needs_full));
    unit->raw_hp_value = 100.0;
    EXPECT_TRUE(logic::is_skill_allowed(*unit, needs_full));
    // 100.4 of 100.7: both integer parts are 100.
    unit->max_hp_value = 100.7;
    unit->raw_hp_value = 100.4;
    EXPECT_TRUE(logic::is_skill_allowed(*unit, needs_full));
}

TEST_F(Eligibility, Kind40PairDecidesBySetFlag) {
    auto unit = ally();
    info::skillinf_t needs_40 = skill(0x22000100);
    needs_40.set_u8_at(85, 0x80);
    info::skillinf_t refused_40 = skill(0x22000101);
    refused_40.set_u8_at(86, 0x01);
    EXPECT_FALSE(logic::is_skill_allowed(*unit, needs_40));
    EXPECT_TRUE(logic::is_skill_allowed(*unit, refused_40));
    rows_.give(*unit, {{.kind = 40}});
    EXPECT_TRUE(logic::is_skill_allowed(*unit, needs_40));
    EXPECT_FALSE(logic::is_skill_allowed(*unit, refused_40));
}

// One line per unit: inaction reason, command-block reason, then whether it
// may move, use skills and use items.
std::string reasons_line(const char* name, const tavrin::battle::unit::unit_t& unit) {
    const auto yes = [](bool b) { return b ? "yes" : "no"; };
    return std::string(name) + ": inaction " + std::to_string(logic::inaction_reason(unit)) +
           ", block " + std::to_string(logic::action_block_reason(unit)) + ", move " +
           yes(logic::can_move(unit)) + ", skills " + yes(logic::can_use_skills(unit)) +
           ", items " + yes(logic::can_use_items(unit)) + "\n";
}

TEST_F(Eligibility, ReasonsDumpOfOneBoard) {
    // Worked out from the rules before the run:
    // - plain: nothing applies.
    // - seal 0x38: 0x0F3A & ~0x38 = 0x0F02 and 0x0F38 & ~0x38 = 0x0F00 stay
    //   non-zero; neither bit 1 (moving) nor bit 8 (items) is sealed.
    // - seal 0x102: moving and items sealed; 0x0F3A & ~0x102 = 0x0E38, so no
    //   block, and skills keep 0x0E38.
    // - seal 0x0F3A: the block mask empties (6); 0x0F38 empties too; bits 1
    //   and 8 are among the sealed ones.
    // - kind 54 in group 0x24000002 only: reason 4, which the block answer
    //   repeats; moving and skills need reason 0; items only test bit 8.
    // - a foe with kind 54 while the enemies are halted: 6 comes first.
    auto plain = unit_at(0x20000001, side_of(1, 0), 0, 0);
    auto light = unit_at(0x20000002, side_of(1, 0), 1, 0);
    rows_.give(*light, {{.kind = seal, .value = 0x38}});
    auto moves_items = unit_at(0x20000003, side_of(1, 0), 2, 0);
    rows_.give(*moves_items, {{.kind = seal, .value = 0x102}});
    auto all = unit_at(0x20000004, side_of(1, 0), 3, 0);
    rows_.give(*all, {{.kind = seal, .value = 0x0F3A}});
    auto idle = unit_at(0x20000005, side_of(1, 0), 4, 0);
    rows_.give(*idle, {{.kind = 54}});
    idle->grant_group(0x24000002);
    auto foe = unit_at(0x20000006, side_of(0, 1), 5, 0);
    rows_.give(*foe, {{.kind = 54}});
    battle().floor_settings.world_stop = std::make_unique<tavrin::battle::world_stop_state_t>();

    const std::string dump =
        reasons_line("plain", *plain) + reasons_line("seal 0x38", *light) +
        reasons_line("seal 0x102", *moves_items) + reasons_line("seal 0x0F3A", *all) +
        reasons_line("kind 54, group 2", *idle) + reasons_line("halted foe", *foe);
    EXPECT_EQ(dump,
              "plain: inaction 0, block 0, move yes, skills yes, items yes\n"
              "seal 0x38: inaction 0, block 0, move yes, skills yes, items yes\n"
              "seal 0x102: inaction 0, block 0, move no, skills yes, items no\n"
              "seal 0x0F3A: inaction 0, block 6, move no, skills no, items no\n"
              "kind 54, group 2: inaction 4, block 4, move no, skills no, items yes\n"
              "halted foe: inaction 6, block 6, move no, skills no, items yes\n");
}

// A DP skill with two kind-71 rows on a board whose deviltry record allows
// 40 DP, and three companions: 50 and 51 of one flagged family, 60 plain.
class EligibilityNow : public Eligibility {
protected:
    static constexpr std::int32_t dp_skill = 0x22000900;

    void SetUp() override {
        Eligibility::SetUp();
        std::vector<info::unitinf_t> units = records_;
        units.push_back(battle_kit::unit_row({.id = 50, .flags_74 = 0x08}));
        units.push_back(battle_kit::unit_row({.id = 51, .flags_74 = 0x08}));
        units.push_back(battle_kit::unit_row({.id = 60}));
        gamedata_test::write_table(tree_, "btUnit", units);
        info::deviltryinf_t devil{};
        devil.set_i32_at(0, dp_skill);
        gamedata_test::write_table(tree_, "btDeviltry", std::vector<info::deviltryinf_t>{devil});
        info::invalidate_tables();
        for (const std::int32_t id : {50, 51, 60}) {
            rig_.game.valet_records[id].unit_id = id;
        }
        rig_.game.status_record.dp = 100.0f;
    }

    // The skill's main row (DP cost 40) and kind-71 rows needing `needs`.
    void write_rows(const std::vector<std::int32_t>& needs) {
        std::vector<info::skillinf_t> rows;
        info::skillinf_t main = skill(dp_skill);
        main.set_i16_at(6, 40);
        rows.push_back(main);
        for (const std::int32_t need : needs) {
            info::skillinf_t row = skill(dp_skill, 71);
            row.set_i32_at(32, need);
            rows.push_back(row);
        }
        write_skills(rows);
        main_ = *info::find_skillinf(dp_skill);
    }

    info::skillinf_t main_{};
};

TEST_F(EligibilityNow, OneFlaggedFamilyCountsOnceAcrossRows) {
    auto unit = ally();
    battle().register_in_party_chain(unit);
    // Row 1 counts family 5 (once) and 60: 2. Row 2 counts only 60: 1.
    write_rows({2, 1});
    EXPECT_TRUE(logic::can_use_skill_now(false, *unit, main_));
    write_rows({2, 2});
    EXPECT_FALSE(logic::can_use_skill_now(false, *unit, main_));
    // Skipped, the rows are not asked.
    EXPECT_TRUE(logic::can_use_skill_now(true, *unit, main_));
    write_rows({3});
    EXPECT_FALSE(logic::can_use_skill_now(false, *unit, main_));
}

TEST_F(EligibilityNow, DpBelowTheCostRefusesEvenWhenSkipped) {
    auto unit = ally();
    write_rows({});
    rig_.game.status_record.dp = 39.5f;
    EXPECT_FALSE(logic::can_use_skill_now(true, *unit, main_));
    rig_.game.status_record.dp = 40.0f;
    EXPECT_TRUE(logic::can_use_skill_now(true, *unit, main_));
}

TEST_F(EligibilityNow, ListenersMustLiveAndMayForbid) {
    auto unit = ally();
    write_rows({});
    // No live party chain member: refused unless skipped.
    EXPECT_FALSE(logic::can_use_skill_now(false, *unit, main_));
    EXPECT_TRUE(logic::can_use_skill_now(true, *unit, main_));
    battle().register_in_party_chain(unit);
    EXPECT_TRUE(logic::can_use_skill_now(false, *unit, main_));
    rig_.root.hooks.query_listeners_dp.Clear();
    rig_.root.hooks.query_listeners_dp.Set([](tavrin::battle::state_t&, float) { return true; });
    EXPECT_FALSE(logic::can_use_skill_now(false, *unit, main_));
    EXPECT_TRUE(logic::can_use_skill_now(true, *unit, main_));
    unit->raw_hp_value = 0.5;
    rig_.root.hooks.query_listeners_dp.Clear();
    rig_.root.hooks.query_listeners_dp.Set([](tavrin::battle::state_t&, float) { return false; });
    EXPECT_FALSE(logic::can_use_skill_now(false, *unit, main_));
}

}  // namespace battle_eligibility_reasons
