// The kind-58 standard act of the player character and the bogey unit: the
// choice by worn equipment, remembered once; the requests it fills; and the
// bogey's shared answers.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/unit/kinds/kinds_fixture.h"
#include "battle/rules/unit/kinds/standard_act.h"
#include "gamedata/state/item_entry.h"

namespace {

using namespace kinds_test;

// These tests follow one choice: which skill replaces the standard attack when kind-58 rows apply.
// The ids below name the two items a row can ask for and two carriers of rows. A test writes the
// rows, gives them to the player's table, puts items in the bag, and then asks a unit; the first
// question makes the choice and later ones reuse it. The player remembers it in the status record,
// the bogey in its own field.
constexpr std::int32_t sword = 0x3000010;
constexpr std::int32_t shield = 0x3000020;
constexpr std::int32_t rows_a = 0x7058;
constexpr std::int32_t rows_b = 0x7059;

class StandardAct : public Kinds {
protected:
    void SetUp() override {
        Kinds::SetUp();
        sword_row_ = battle_kit::unit_row({.id = sword, .kind = 7});
        shield_row_ = battle_kit::unit_row({.id = shield, .kind = 8});
    }
    // An item of `record` worn by the player's record.
    void wear(const info::unitinf_t& record) {
        tavrin::data::item_t item(&record, 2);
        // The owner ties the bag entry to its wearer, here the id 100 that the base SetUp gave the
        // player's row.
        item.owner = player_row_.id();
        rig_.game.bag_list.entries.push_back(item);
    }
    // Returned by reference so that a test can also write 0, which makes the unit choose again.
    std::int32_t& remembered() { return rig_.game.status_record.cached_passive_choice; }

    info::unitinf_t sword_row_{};
    info::unitinf_t shield_row_{};
};

TEST_F(StandardAct, WithoutKind58TheUnitsOwnRequestStands) {
    auto made = player();
    tavrin::battle::logic::range_request_t request;
    std::int32_t second = -1;
    made->basic_attack_request(request, second);
    // A search without a match is remembered too, as its own value.
    EXPECT_EQ(remembered(), unit::no_standard_skill);
    EXPECT_EQ(request.mark_b, 1) << "unit_t's request";
    EXPECT_EQ(request.range_id, 0x220000F1);
    EXPECT_FALSE(made->has_fixed_skill());
}

TEST_F(StandardAct, TheFirstMatchingRowIsChosenOnce) {
    // The first value of a row is its condition and the last its skill. A positive condition needs
    // that item worn, a negative one needs it not worn, and 0 holds in every case. Rows are tried
    // in order, so in the first case the sword row wins although the second row would match as
    // well.
    const struct {
        const char* what;
        std::vector<info::passiveinf_t> rows;
        bool wear_sword;
        std::int32_t chosen;
    } cases[] = {
        {"two matching rows: the first",
         {row4(rows_a, 58, sword, 0, 0, 0x22000101), row4(rows_a, 58, 0, 0, 0, 0x22000102)},
         true,
         0x22000101},
        {"no condition matches anything",
         {row4(rows_a, 58, shield, 0, 0, 0x22000101), row4(rows_a, 58, 0, 0, 0, 0x22000102)},
         false,
         0x22000102},
        {"a negative condition fails while worn",
         {row4(rows_a, 58, -sword, 0, 0, 0x22000101)},
         true,
         unit::no_standard_skill},
        {"a negative condition holds while not worn",
         {row4(rows_a, 58, -sword, 0, 0, 0x22000101)},
         false,
         0x22000101},
    };
    for (const auto& c : cases) {
        // The rows are written before give_player(), which looks them up by carrier. Table, bag
        // and remembered choice are emptied for each case, or the one before would decide the
        // result.
        write_passives(c.rows);
        rig_.game.player_table->clear();
        give_player(rows_a);
        rig_.game.bag_list.entries.clear();
        if (c.wear_sword) {
            wear(sword_row_);
        }
        remembered() = 0;
        auto made = player();
        tavrin::battle::logic::range_request_t request;
        std::int32_t second = 0;
        made->basic_attack_request(request, second);
        EXPECT_EQ(remembered(), c.chosen) << c.what;
        if (c.chosen != unit::no_standard_skill) {
            EXPECT_EQ(request.range_id, c.chosen) << c.what;
            EXPECT_EQ(second, unit::standard_skill_second) << c.what;
            // The marks are cleared for a chosen skill, whereas unit_t's own request sets mark_b
            // to 1.
            EXPECT_EQ(request.mark_b, 0) << c.what;
            EXPECT_EQ(request.mark_a, 0) << c.what;
            EXPECT_EQ(request.flag, 0) << c.what;
            EXPECT_TRUE(made->has_fixed_skill()) << c.what;
        }
        battle().units.clear();
    }
}

TEST_F(StandardAct, HasFixedSkillChoosesWhenNothingIsRemembered) {
    write_passives({row4(rows_a, 58, 0, 0, 0, 0x22000105)});
    give_player(rows_a);
    auto made = player();
    // No attack was requested before, so this question itself makes the choice and stores it.
    EXPECT_TRUE(made->has_fixed_skill());
    EXPECT_EQ(remembered(), 0x22000105);
}

TEST_F(StandardAct, AnEquipmentChangeResetsThePlayersChoiceButNotTheBogeys) {
    // With the sword worn the first carrier's row wins; without it only the unconditional row of
    // the second is left.
    write_passives(
        {row4(rows_a, 58, sword, 0, 0, 0x22000101), row4(rows_b, 58, 0, 0, 0, 0x22000102)});
    give_player(rows_a);
    give_player(rows_b);
    wear(sword_row_);
    auto made = player();
    auto double_unit = bogey();
    // Both units have to choose while the sword is still worn, or there would be no earlier choice
    // to keep or to lose.
    EXPECT_TRUE(made->has_fixed_skill());
    EXPECT_TRUE(double_unit->has_fixed_skill());
    EXPECT_EQ(double_unit->standard_skill, 0x22000101);
    rig_.game.bag_list.entries.clear();
    // Emptying the bag does not reset the choice by itself; this call does, and it reaches only
    // the player's record.
    rig_.game.equipment_changed();
    tavrin::battle::logic::range_request_t request;
    std::int32_t second = 0;
    made->basic_attack_request(request, second);
    EXPECT_EQ(request.range_id, 0x22000102) << "chosen again without the sword";
    double_unit->basic_attack_request(request, second);
    EXPECT_EQ(request.range_id, 0x22000101) << "the bogey keeps its choice";
}

TEST_F(StandardAct, TheBogeyIsAViewOfThePlayersRecords) {
    auto made = player();
    auto double_unit = bogey();
    rig_.game.status_record.hp = 42.0;
    rig_.game.level_record = {6, 9, 0};
    EXPECT_EQ(double_unit->raw_hp(), 42.0);
    // Both stores return false and leave the record at 42, so the bogey cannot change the player's
    // HP.
    EXPECT_FALSE(double_unit->set_hp(3.0, false));
    EXPECT_FALSE(double_unit->put_hp(3.0, false, 0.0));
    EXPECT_EQ(rig_.game.status_record.hp, 42.0) << "its HP stores are ignored";
    EXPECT_EQ(double_unit->level(), 6);
    EXPECT_EQ(double_unit->best_level(), 9);
    EXPECT_EQ(double_unit->add_exp(50), tavrin::info::level_result_t{});
    EXPECT_EQ(double_unit->set_level(2), tavrin::info::level_result_t{});
    EXPECT_TRUE(double_unit->kind32_values().empty());
    // Addresses are compared here: the bogey shares the player's conditions and passive table and
    // holds no copies.
    EXPECT_EQ(double_unit->passive_groups(), &rig_.game.status_record.conditions);
    EXPECT_EQ(double_unit->own_passives(), rig_.game.player_table);
    EXPECT_EQ(double_unit->visibility_check(true), 0);
    battle().floor_settings.sight = 4;
    EXPECT_EQ(double_unit->sight(), (unit::sight_t{4, false}));
    battle().floor_settings.sight = 7;
    EXPECT_EQ(double_unit->sight().radius, 4) << "computed once";
}

TEST_F(StandardAct, TheBogeysCreationRecordStandsAtTheOriginOnThePlayersSide) {
    unit::init_record_t record;
    std::uint32_t counter = 5;
    // The counter is taken by reference: the serial is made from 5, and the counter moves on to 6
    // for the next unit.
    unit::make_bogey_init_record(record, &battle(), counter, &player_row_, {1, 2, 3, 4});
    EXPECT_EQ(record.serial, unit::serial_of(5));
    EXPECT_EQ(counter, 6u);
    EXPECT_EQ(record.x, 0);
    EXPECT_EQ(record.y, 0);
    EXPECT_EQ(record.dir, 0);
    EXPECT_EQ(record.side.word(), unit::side_t::ally_bogey);
    // The seed depends on the finished serial and the four given words, so equal inputs give an
    // equal seed.
    EXPECT_EQ(record.seed, unit::make_unit_seed(record.serial, {1, 2, 3, 4}));
    EXPECT_EQ(record.ai, nullptr);
}

}  // namespace
