// The appraisal's and the equipment family's own hit tests: their gates,
// the bag scans, the hit cache and the shared roll.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "battle/rules/logic/action/item_changes/appraise.h"
#include "battle/rules/logic/action/item_loss/item_loss_actions.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "vitals_board.h"

namespace battle_items_hits {

using namespace vitals_board;

// The first two ids get records of the same kind 6 that differ only in bit 0 of byte 68, so a
// differing appraisal answer for equal item flags comes from that bit. The third is the kind 7
// piece of equipment.
constexpr std::int32_t scroll_id = 0x02000011;
constexpr std::int32_t known_id = 0x02000012;
constexpr std::int32_t blade_id = 0x02000013;
// The first hit selection's generator.
constexpr std::size_t hit_generator = 19;

// Adds three item records to the vitals board and fills the hero's bag directly. Each test then
// builds an action over a row and asks it about a target through is_hit or hit_code, without
// running compute.
class ItemHits : public VitalsBoard {
protected:
    void SetUp() override {
        VitalsBoard::SetUp();
        // The new records go after the board's five, so the rec_ indices stay valid. They must be
        // added before player() is called, because it hands out a pointer into records_ that a
        // growing vector could leave dangling.
        records_.push_back(battle_kit::unit_row({.id = scroll_id, .kind = 6}));
        records_.push_back(battle_kit::unit_row({.id = known_id, .kind = 6, .flags_68 = 0x01}));
        records_.push_back(battle_kit::unit_row({.id = blade_id, .kind = 7}));
        // The base set-up has already written this table without the item records; it is written
        // again and the loaded tables dropped so that find_unitinf can find the new ids.
        gamedata_test::write_table(tree_, "btUnit", records_);
        info::invalidate_tables();
    }
    tavrin::data::item_list_t& bag() { return rig_.game.bag_list; }
    static tavrin::data::item_t item(std::int32_t id, std::uint32_t flags) {
        tavrin::data::item_t made;
        made.id = id;
        made.info = info::find_unitinf(id);
        made.flags = flags;
        made.stack = 1;
        return made;
    }
    // Owner 10 is the hero's record id, which marks the blade as worn by the hero. The slot is not
    // set here, and the equipment test relies on the default being slot 0.
    static tavrin::data::item_t worn_blade() {
        tavrin::data::item_t made;
        made.id = blade_id;
        made.info = info::find_unitinf(blade_id);
        made.flags = tavrin::data::item_unique | tavrin::data::item_identified;
        made.owner = 10;
        return made;
    }
};

// The rate of 0.5 forces a real roll. The test compares the two answers with each other instead of
// expecting a hit or a miss, so it holds for either outcome of the draw.
TEST_F(ItemHits, TwoQuestionsAboutOneTargetDrawOnce) {
    auto hero = player();
    bag().entries = {item(scroll_id, 0)};
    auto& appraise = make<logic::appraise_t>(hero, vital_row(36, 0, 0, 0, 0.5f));
    logic::target_t& target = target_of(hero);
    const std::uint32_t before = dungeon().g[hit_generator];
    const bool first = appraise.is_hit(target);
    const std::uint32_t after = dungeon().g[hit_generator];
    EXPECT_NE(after, before);
    EXPECT_EQ(appraise.is_hit(target), first);
    EXPECT_EQ(dungeon().g[hit_generator], after);
    EXPECT_EQ(appraise.hit_memo.size(), 1u);
}

TEST_F(ItemHits, ANaNRateLandsWithoutTouchingTheBagOrTheRecord) {
    auto hero = player();
    auto& appraise = make<logic::appraise_t>(
        hero, vital_row(36, 0, 0, 0, std::numeric_limits<float>::quiet_NaN()));
    // Taken after the hero and the action are built, so changes made by the set-up are not
    // counted.
    const int changes = rig_.game.dungeon_changes;
    const std::uint32_t before = dungeon().g[hit_generator];
    EXPECT_TRUE(appraise.is_hit(target_of(hero)));  // an empty bag: no scan
    EXPECT_EQ(rig_.game.dungeon_changes, changes);
    EXPECT_EQ(dungeon().g[hit_generator], before);
    // A rate of 1.0 lands without a draw but loads the record for change.
    bag().entries = {item(scroll_id, 0)};
    // The memo belongs to the action, so a new one is built to have the question answered afresh
    // at the new rate.
    auto& sure = make<logic::appraise_t>(hero, vital_row(36, 0, 0, 0, 1.0f));
    EXPECT_TRUE(sure.is_hit(target_of(hero)));
    EXPECT_GT(rig_.game.dungeon_changes, changes);
    EXPECT_EQ(dungeon().g[hit_generator], before);
}

// With a rate of 1.0 the roll cannot miss, so the bag's content alone decides each case.
TEST_F(ItemHits, TheAppraisalScanStopsAtWhatCanBeAppraised) {
    struct case_t {
        std::int32_t id;
        std::uint32_t flags;
        bool hit;
    };
    const std::uint32_t forced = tavrin::data::item_unidentified;
    const std::uint32_t known = tavrin::data::item_identified;
    const case_t cases[] = {
        {scroll_id, 0, true},       // unidentified, record not known by default
        {known_id, forced, true},   // forced unidentified, even when known
        {known_id, 0, false},       // known by default: passed over
        {scroll_id, known, false},  // identified: passed over
    };
    auto hero = player();
    for (const case_t& c : cases) {
        bag().entries = {item(c.id, c.flags)};
        // A new action for each case keeps a remembered answer from hiding the effect of the
        // replaced bag.
        auto& appraise = make<logic::appraise_t>(hero, vital_row(36, 0, 0, 0, 1.0f));
        EXPECT_EQ(appraise.is_hit(target_of(hero)), c.hit) << std::hex << c.id << " " << c.flags;
    }
    // A fallen unit is never appraised.
    bag().entries = {item(scroll_id, 0)};
    auto& appraise = make<logic::appraise_t>(hero, vital_row(36, 0, 0, 0, 1.0f));
    tavrin::battle::unit::set_player_hp(*hero, 0.0);
    // Code 0 is a hit and any other code a miss. The bag holds an item that can be appraised and
    // the rate is 1.0, so only the lost HP can give the 1.
    EXPECT_EQ(appraise.hit_code(target_of(hero)), 1);
    EXPECT_TRUE(appraise.hit_memo.empty()) << "gate answers are not cached";
}

// The row's first parameter names the slots: 1 asks for slot 0 and 2 for slot 1. The rate stays at
// 1.0 throughout, so no miss here comes from the roll.
TEST_F(ItemHits, TheEquipmentTestAsksTheNamedSlots) {
    auto hero = player();
    bag().entries = {worn_blade()};
    // Parameter 0 names no slot.
    auto& none = make<logic::unequip_t>(hero, vital_row(70, 0, 0, 0, 1.0f));
    EXPECT_EQ(none.hit_code(target_of(hero)), 1);
    // Slot 0 holds the worn blade.
    auto& weapon = make<logic::unequip_t>(hero, vital_row(70, 1, 0, 0, 1.0f));
    EXPECT_EQ(weapon.hit_code(target_of(hero)), 0);
    auto& drop = make<logic::drop_equip_t>(hero, vital_row(68, 1, 0, 0, 1.0f));
    EXPECT_TRUE(drop.is_hit(target_of(hero)));
    // Slot 1 holds nothing.
    auto& shield = make<logic::unequip_t>(hero, vital_row(70, 2, 0, 0, 1.0f));
    EXPECT_FALSE(shield.is_hit(target_of(hero)));
    // An enemy is never asked.
    auto slime = plain(0x20000020, side_of(0, 1), rec_enemy);
    // The hero is still the user and the blade is still in the bag; only the target changes to the
    // enemy.
    auto& enemy_test = make<logic::unequip_t>(hero, vital_row(70, 7, 0, 0, 1.0f));
    EXPECT_EQ(enemy_test.hit_code(target_of(slime)), 1);
}

}  // namespace battle_items_hits
