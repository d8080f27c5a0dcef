// The level-up presentation: its lines, the sparkles on the learners and
// the act and top-level forms.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/vitals/levelup.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/tables/unit_records.h"
#include "tools/battle_kit/state/order_dump.h"
#include "vitals_board.h"

namespace battle_vitals_levelup {

using namespace vitals_board;

// Checks what a level change shows: its text lines and learners are gathered in a bundle, and they
// are sent out either as suborders of a running act or as orders in a top-level list. Skills come
// from a small master table written by SetUp, in which both players learn from level 3. A test
// sets the unit's level before the texts are built, because the builder is handed the old level
// and takes the new one from the unit.
constexpr std::int32_t flare = 0x22000500;   // the hero's skill from level 3
constexpr std::int32_t gust = 0x22000501;    // the aide's skill from level 3
constexpr std::int32_t hidden = 0x13000001;  // a kind-0x13 entry of the hero

// A master record of `unit_id` with learn entries {skill, from, to}.
info::masterinf_t master(std::int32_t unit_id,
                         const std::vector<std::array<std::int32_t, 3>>& entries) {
    info::masterinf_t row{};
    row.set_i32_at(0, unit_id);
    // Entries start at byte 8 and take 12 bytes each: the skill in the first four, then two 16-bit
    // levels. The second entry therefore begins at byte 20, and the last four bytes of each stay 0
    // from the clearing above.
    std::size_t at = 8;
    for (const auto& [skill, from, to] : entries) {
        row.set_i32_at(at, skill);
        row.set_i16_at(at + 4, static_cast<std::int16_t>(from));
        row.set_i16_at(at + 6, static_cast<std::int16_t>(to));
        at += 12;
    }
    return row;
}

// Cuts each 16-bit unit to a char, which is exact for the ASCII names and colour marks used here
// but would garble other text.
std::string text_of(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

strings texts_of(const logic::levelup_bundle_t& bundle) {
    strings out;
    for (const std::u16string& text : bundle.texts) {
        out.push_back(text_of(text));
    }
    return out;
}

class Levelup : public VitalsBoard {
protected:
    void SetUp() override {
        VitalsBoard::SetUp();
        gamedata_test::write_table(
            tree_, "btMaster",
            std::vector<info::masterinf_t>{master(10, {{flare, 3, 100}, {hidden, 3, 100}}),
                                           master(20, {{gust, 3, 100}})});
        // Has to follow the write, so that no lookup goes on using rows read before it.
        info::invalidate_tables();
    }
};

TEST_F(Levelup, ALevelLossGivesOneLineAndNoSparkle) {
    auto enemy = plain(0x20000002, side_of(0, 0x01), rec_enemy, 2, 2);
    const logic::levelup_bundle_t bundle =
        logic::levelup_texts({-1, 0, 0}, *enemy, 3, logic::learned_passives_t{});
    EXPECT_EQ(texts_of(bundle), strings{"[ff8000]Slime[] down"});
    EXPECT_TRUE(bundle.learners.empty());
}

TEST_F(Levelup, ACompanionWithNothingNewGivesTheLevelLineOnly) {
    auto aide = plain(0x20000002, side_of(0x02, 0), rec_second, 2, 2);
    aide->level_value = 2;  // level 1 -> 2: the aide learns from level 3
    const logic::levelup_bundle_t bundle =
        logic::levelup_texts({1, 0, 0}, *aide, 1, logic::learned_passives_t{});
    EXPECT_EQ(texts_of(bundle), strings{"[80ffff]Aide[] up"});
    EXPECT_TRUE(bundle.learners.empty());
    // At level 3 it learns Gust and sparkles.
    aide->level_value = 3;
    const logic::levelup_bundle_t learned =
        logic::levelup_texts({1, 0, 0}, *aide, 2, logic::learned_passives_t{});
    EXPECT_EQ(texts_of(learned),
              (strings{"[80ffff]Aide[] up", "[80ffff]Aide[] learns [ff80ff]Gust[]"}));
    EXPECT_EQ(learned.learners.count(aide->serial), 1u);
}

TEST_F(Levelup, ANewBestLevelAlsoListsTheOtherPlayersSkills) {
    // Best 2 -> 3: the hero learns Flare (the kind-0x13 entry is only
    // remembered), then the aide's (player 20) Gust of the same levels.
    auto hero = plain(0x20000001, side_of(0x01, 0), rec_hero, 1, 1);
    hero->level_value = 3;
    const logic::levelup_bundle_t bundle =
        logic::levelup_texts({2, 2, 3}, *hero, 2, logic::learned_passives_t{});
    EXPECT_EQ(texts_of(bundle),
              (strings{"[80ffff]Hero[] up", "[80ffff]Hero[] learns [ff80ff]Flare[]",
                       "[80ffff]Aide[] learns [ff80ff]Gust[]"}));
    EXPECT_EQ(bundle.remembered, std::set<std::int32_t>{hidden});
    // The aide's skill is listed by name, but one learner alone is marked, as the aide has no unit
    // on the board.
    EXPECT_EQ(bundle.learners.size(), 1u);
    // A rise without a new best adds nothing but the level line.
    const logic::levelup_bundle_t plain_rise =
        logic::levelup_texts({1, 3, 3}, *hero, 2, logic::learned_passives_t{});
    // The level again went from 2 to 3, but the best was already 3. For the hero the listed skills
    // follow a rise of the best level, where the companion above learned from a plain rise of kind
    // 1.
    EXPECT_EQ(texts_of(plain_rise), strings{"[80ffff]Hero[] up"});
}

// Learners are keyed by serial, so the sparkles come in serial order, 3 before 5, and not in the
// order of marking.
TEST_F(Levelup, SeveralLearnersSparkleOnceEachInSerialOrder) {
    auto first = plain(0x20000005, side_of(0x02, 0), rec_second, 3, 3);
    auto second = plain(0x20000003, side_of(0x02, 0), rec_second, 1, 1);
    logic::levelup_bundle_t bundle;
    logic::mark_learner(bundle, *first);
    logic::mark_learner(bundle, *second);
    // Moved by one cell before the second marking: a replaced entry would show x0 as 4.
    first->footprint = {4, 3, 5, 4};
    logic::mark_learner(bundle, *first);
    ASSERT_EQ(bundle.learners.size(), 2u);
    EXPECT_EQ(bundle.learners.begin()->first, second->serial);
    // The first footprint is kept.
    EXPECT_EQ(bundle.learners.at(first->serial).x0, 3);
}

TEST_F(Levelup, TheActFormShowsTheLevelTheLinesAndTheSparkles) {
    auto aide = plain(0x20000002, side_of(0x02, 0), rec_second, 2, 2);
    aide->level_value = 3;
    start_act(aide, rows_kept_.emplace_back(vital_row(2, 0, 0, 0, 0.0f)));
    logic::emit_levelup_suborders(*act_, *aide, {1, 0, 0}, {}, true, 2);
    const strings shown = suborders();
    // The level display, two lines and one sparkle make four, and they must come in that order.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[0].find("show_levelup_t"), std::string::npos);
    EXPECT_NE(shown[0].find("result_kind=1"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find("show_log_t<8>"), std::string::npos);
    EXPECT_NE(shown[3].find("singly_so"), std::string::npos);
    EXPECT_NE(shown[3].find("singly_id=345"), std::string::npos) << shown[3];
    // Kind 0: nothing.
    logic::emit_levelup_suborders(*act_, *aide, {0, 0, 0}, {}, true, 2);
    EXPECT_EQ(suborders().size(), 4u);
}

TEST_F(Levelup, TheTopLevelFormKeysToTheUnitAndTheSource) {
    auto aide = plain(0x20000002, side_of(0x02, 0), rec_second, 2, 2);
    auto enemy = plain(0x20000003, side_of(0, 0x01), rec_enemy, 3, 3);
    aide->level_value = 3;
    act::order_list_t orders;
    logic::emit_levelup_orders(orders, *aide, {1, 0, 0}, enemy.get(), {}, 2);
    const strings lines = battle_kit::dump_orders(orders).lines;
    ASSERT_EQ(orders.size(), 4u);
    EXPECT_NE(lines[0].find("change_lv_t"), std::string::npos);
    EXPECT_NE(lines[3].find("singly_od"), std::string::npos);
    // The keys belong to the base type, so the order is cast before they are read. The unit whose
    // level changed comes first and the source of the change second.
    const auto* level = dynamic_cast<const act::toppable_t*>(orders[0].get());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->keys, (std::vector<gameid::UNIT_ID>{0x20000002u, 0x20000003u}));
}

}  // namespace battle_vitals_levelup
