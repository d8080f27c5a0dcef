// The detection actions (detector, jamming, retreat) and the text naming
// the detected kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/logic/action/field_states/battle_rules_logic_action_field_states_install.h"
#include "battle/rules/logic/action/field_states/detection.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "field_board.h"

namespace battle_field_detection {

using namespace field_board;
using strings = std::vector<std::string>;

constexpr std::int32_t lasting = 0x7FFFFFFF;

// The kind names and the joining formats as visible stand-ins.
battle_kit::texts_t detection_texts() {
    return {{0,
             {{303, "%s+%s"},
              {304, "(%s,%s)"},
              {305, "[%s&%s]"},
              {306, "a"},
              {307, "b"},
              {308, "traps"},
              {309, "c"},
              {310, "d"},
              {311, "e"}}},
            {2, {{7, "all <d>seen"}, {292, "detected <str>"}}}};
}

// The texts here are ASCII.
std::string ascii(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

std::string text_of(const std::optional<std::u16string>& text) {
    return text.has_value() ? ascii(*text) : std::string("none");
}

class Detection : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        texts(detection_texts());
        hero_ = unit_at(0x20000001, sides(0x01, 0), 2, 2, hero_id);
    }
    tavrin::battle::floor_settings_t& settings() { return battle().floor_settings; }
    std::string marker(std::uint32_t combined, bool refresh_all) const {
        return "set_mode=1 request=" + std::to_string(combined) +
               " refresh_all=" + (refresh_all ? "1" : "0") + " delay=nan";
    }

    std::shared_ptr<battle_kit::test_unit_t> hero_;
};

TEST_F(Detection, ALastingDetectionGoesIntoTheSecondBaseWordWithoutAModifier) {
    EXPECT_TRUE(use(hero_, state_row(16, 0x02, lasting)));
    EXPECT_EQ(settings().base(2), 0x02u);
    EXPECT_TRUE(settings().modifiers.empty());
    EXPECT_EQ(settings().combined(), 0x02u);
    EXPECT_EQ(names(), (strings{"update_marker_t", "show_log_t<4>"}));
    EXPECT_EQ(fields_of("update_marker_t"), marker(0x02, false));
    EXPECT_EQ(logs(), strings{"detected a"});
}

// Any turns below the lasting value, zero and negatives included, make a
// timed modifier and leave the base words alone.
TEST_F(Detection, AnySmallerTurnsMakeATimedModifier) {
    for (const std::int32_t turns : {5, 1, 0, -5, lasting - 1}) {
        settings().modifiers.clear();
        settings().recompute_flags();
        EXPECT_TRUE(use(hero_, state_row(16, 0x24, turns)));
        ASSERT_EQ(settings().modifiers.size(), 1u) << turns;
        EXPECT_EQ(settings().modifiers[0], (tavrin::battle::floor_modifier_t{turns, 0x24u}));
        EXPECT_EQ(settings().base(2), 0u);
        EXPECT_EQ(settings().combined(), 0x24u);
    }
}

TEST_F(Detection, TheMarkerCarriesTheDungeonsMarkerDisplayBit) {
    battle_.rig.game.dungeon_record.floor_start_flags = 0x01;
    settings().base(1) = 0x40;
    EXPECT_TRUE(use(hero_, state_row(16, 0x02, 3)));
    EXPECT_EQ(fields_of("update_marker_t"), marker(0x42, true));
}

TEST_F(Detection, ANewSightRadiusDropsTheCachedRadiusAndMovesTheUser) {
    battle_.rig.game.status_record.cached_sight_radius = 9;
    const int changes = battle_.rig.game.status_changes;
    EXPECT_TRUE(use(hero_, state_row(16, 0x02, 3, 6)));
    EXPECT_EQ(settings().sight, 6);
    EXPECT_EQ(battle_.rig.game.status_record.cached_sight_radius, 0);
    EXPECT_EQ(battle_.rig.game.status_changes, changes + 1);
    const auto& moved = battle().globals->per_battle.moved_units;
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].lock(), hero_);
}

TEST_F(Detection, AnEqualOrUnsetSightRadiusChangesNothing) {
    settings().sight = 6;
    for (const std::int32_t radius : {6, unset}) {
        battle_.rig.game.status_record.cached_sight_radius = 9;
        const int changes = battle_.rig.game.status_changes;
        EXPECT_TRUE(use(hero_, state_row(16, 0x02, 3, radius)));
        EXPECT_EQ(settings().sight, 6);
        EXPECT_EQ(battle_.rig.game.status_record.cached_sight_radius, 9);
        EXPECT_EQ(battle_.rig.game.status_changes, changes);
        EXPECT_TRUE(battle().globals->per_battle.moved_units.empty());
    }
}

// Of the hidden traps, in list order (by cell), only the first suborder
// carries first = 1; a visible trap gets none.
TEST_F(Detection, TheTrapFlagUncoversHiddenTrapsInListOrder) {
    auto later = trap_at(0x30000001, 6, 1, true);
    auto visible = trap_at(0x30000002, 2, 1, false);
    auto first = trap_at(0x30000003, 3, 1, true);
    EXPECT_TRUE(use(hero_, state_row(16, 0x08, 3)));
    EXPECT_FALSE(later->hidden);
    EXPECT_FALSE(first->hidden);
    EXPECT_EQ(names(),
              (strings{"update_marker_t", "ignite_actor_t", "ignite_actor_t", "show_log_t<4>"}));
    const strings lines = suborders();
    EXPECT_EQ(lines[1], "ignite_actor_t unit=805306371 first_flag=1 second_flag=1");
    EXPECT_EQ(lines[2], "ignite_actor_t unit=805306369 first_flag=1 second_flag=0");
    EXPECT_EQ(logs(), strings{"detected traps"});
}

// Bit 0 writes only the fixed line (markup removed); the flags, the
// modifier and the traps still take effect.
TEST_F(Detection, BitZeroWritesOnlyTheFixedLine) {
    auto trap = trap_at(0x30000001, 6, 1, true);
    EXPECT_TRUE(use(hero_, state_row(16, 0x0F, 2)));
    EXPECT_FALSE(trap->hidden);
    EXPECT_EQ(settings().combined(), 0x0Fu);
    EXPECT_EQ(logs(), strings{"all seen"});
}

TEST_F(Detection, NoNamedKindWritesNoLine) {
    EXPECT_TRUE(use(hero_, state_row(16, 0x80, lasting)));
    EXPECT_EQ(names(), strings{"update_marker_t"});
}

TEST_F(Detection, TheKindsAreNamedInTheirOrderAndJoinedByTheFormats) {
    struct case_t {
        std::uint32_t flags;
        const char* text;
    };
    for (const case_t c : {case_t{0x00, "none"}, case_t{0x01, "none"}, case_t{0x80, "none"},
                           case_t{0x02, "a"}, case_t{0x18, "traps"}, case_t{0x10, "c"},
                           case_t{0x12, "a+c"}, case_t{0x0A, "a+traps"}, case_t{0x16, "[(a,b)&c]"},
                           case_t{0x36, "[((a,b),c)&d]"}, case_t{0x7F, "[(((a,b),traps),d)&e]"}}) {
        EXPECT_EQ(text_of(logic::detected_kinds_text(c.flags)), c.text) << std::hex << c.flags;
    }
}

TEST_F(Detection, AKeyWithoutATextIsSkipped) {
    battle_kit::texts_t groups = detection_texts();
    groups[0].erase(307);
    texts(groups);
    EXPECT_EQ(text_of(logic::detected_kinds_text(0x06)), "a");
    EXPECT_EQ(text_of(logic::detected_kinds_text(0x04)), "none");
    EXPECT_EQ(text_of(logic::detected_kinds_text(0x16)), "a+c");
}

// Mended: the formats come from data and were run with printf into fixed
// halves. A conversion without its argument writes the formatter's marker,
// one of another kind its marker too, "%%" stays a percent sign, and a
// result longer than the limit is cut.
TEST_F(Detection, FormatsFromDataNeverReadAMissingArgumentAndResultsAreCut) {
    battle_kit::texts_t groups = detection_texts();
    groups[0][303] = "%s %d %s%% %n";
    texts(groups);
    EXPECT_EQ(text_of(logic::detected_kinds_text(0x06)), "a <bad argument> <missing>% <missing>");
    const std::string long_name(10000, 'x');
    groups[0][303] = "%s%s";
    groups[0][310] = long_name;
    groups[0][311] = long_name;
    texts(groups);
    const std::optional<std::u16string> cut = logic::detected_kinds_text(0x60);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->size(), logic::detected_kinds_limit);
}

// Jamming clears flags from the second base word and every timed modifier;
// an emptied modifier goes at once (the next one is examined in its
// place), a partial one keeps its turns; the floor's other base words stay.
TEST_F(Detection, JammingClearsTheSecondBaseWordAndTheModifiers) {
    settings().base(1) = 0x02;
    settings().base(2) = 0x06;
    settings().modifiers = {{3, 0x02}, {4, 0x0A}, {5, 0x02}, {6, 0x04}};
    settings().recompute_flags();
    EXPECT_TRUE(use(hero_, state_row(67, 0x02)));
    EXPECT_EQ(settings().base(1), 0x02u);
    EXPECT_EQ(settings().base(2), 0x04u);
    EXPECT_EQ(settings().modifiers,
              (std::vector<tavrin::battle::floor_modifier_t>{{4, 0x08}, {6, 0x04}}));
    EXPECT_EQ(settings().combined(), 0x0Eu);
    EXPECT_EQ(names(), strings{"update_marker_t"});
    EXPECT_EQ(fields_of("update_marker_t"), marker(0x0E, false));
}

TEST_F(Detection, ARetreatSetsTheResultOnceAndHoldsItsOwnHandleEachTime) {
    battle_.rig.game.latest_result.result = -1;
    const std::size_t life = battle().life.entries.size();
    EXPECT_TRUE(use(hero_, state_row(17, 0)));
    EXPECT_EQ(battle_.rig.game.latest_result.result, 1);
    EXPECT_EQ(suborders(), strings{"discard_object_t<7> moment=7 object=live"});
    ASSERT_EQ(battle().life.entries.size(), life + 1);
    EXPECT_FALSE(battle().life.entries.back().expired());
    const std::unique_ptr<act::action_t> first_act = std::move(act_);
    EXPECT_TRUE(use(hero_, state_row(17, 0)));
    EXPECT_EQ(battle_.rig.game.latest_result.result, 1);
    EXPECT_EQ(battle().life.entries.size(), life + 2);
    EXPECT_EQ(suborders(), strings{"discard_object_t<7> moment=7 object=live"});
    // The life list holds the handles only weakly.
    act_.reset();
    EXPECT_TRUE(battle().life.entries.back().expired());
}

TEST_F(Detection, ARetreatLeavesAnEarlierResult) {
    battle_.rig.game.latest_result.result = 3;
    EXPECT_TRUE(use(hero_, state_row(17, 0)));
    EXPECT_EQ(battle_.rig.game.latest_result.result, 3);
}

TEST_F(Detection, TheInstalledSlotNamesTheEndedKinds) {
    tavrin::battle::battle_hooks_t hooks;
    logic::install_field_state_hooks(hooks);
    ASSERT_TRUE(hooks.detected_kinds_text);
    EXPECT_EQ(ascii(hooks.detected_kinds_text(battle(), 0x12)), "a+c");
    EXPECT_EQ(hooks.detected_kinds_text(battle(), 0x01), u"");
}

}  // namespace battle_field_detection
