// The effect-result dispatcher: what each difference of two group lists
// reports, in order, and the rule consequences it carries out (the double,
// the transformation with its HP rules, the hug's release).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "conditions_on_mode.h"

namespace conditions_testing {
namespace dispatch_test {

using strings = std::vector<std::string>;

class ConditionDispatch : public ConditionsFixture {
protected:
    strings Dispatch(bu::unit_t& unit, const logic::group_list_t& old_groups,
                     const logic::group_list_t& new_groups,
                     const logic::excluded_groups_t& excluded = {}, bool release = false,
                     std::uint8_t key_offset = 0, std::int32_t ended_variant = 0) {
        recording_bundle_t bundle;
        bundle.release_answer = release;
        logic::dispatch_effect_result(unit, old_groups, new_groups, excluded, key_offset,
                                      ended_variant, bundle.handlers());
        return bundle.lines;
    }
};

TEST_F(ConditionDispatch, EqualListsReportNothing) {
    auto enemy = Unit(0, 1);
    const logic::group_list_t held = {0x24000001, 0x24000006, 0x24000007,
                                      0x24000028, 0x24000032, 0x24000037};
    EXPECT_EQ(Dispatch(*enemy, held, held), strings{});
    EXPECT_EQ(Dispatch(*enemy, {}, {}), strings{});
}

TEST_F(ConditionDispatch, ThePlayersCharacterGetsNoMessagesButEverythingElse) {
    const logic::group_list_t old_groups = {0x24000001, 0x24000006, 0x24000037};
    // The enemy: sight, the status line's end (key 23), then the ended
    // texts in ascending order (0x24000001 key 27, 0x24000006 key 42;
    // 0x24000037 has none).
    auto enemy = Unit(0, 1);
    EXPECT_EQ(Dispatch(*enemy, old_groups, {}),
              (strings{"sight 0", "message K23 [ff8000]Slime[]",
                       "ended K27 [ff8000]Slime[] t=0 f=0", "ended K42 [ff8000]Slime[] t=0 f=0"}));
    // The same change of a unit with friendly bit 0: no message.
    auto own = Unit(0x01, 0);
    EXPECT_EQ(Dispatch(*own, old_groups, {}),
              (strings{"sight 0", "ended K27 [80ffff]Slime[] t=0 f=0",
                       "ended K42 [80ffff]Slime[] t=0 f=0"}));
}

TEST_F(ConditionDispatch, StatusLinesPickTheirTextByTheChange) {
    auto enemy = Unit(0, 1);
    // Gained: key 84; lost with variant 1: key 21, else 23; the stop line
    // lost alone: 23.
    EXPECT_EQ(Dispatch(*enemy, {}, {0x24000037}), strings{"message K84 [ff8000]Slime[]"});
    EXPECT_EQ(Dispatch(*enemy, {0x24000037}, {}, {}, false, 0, 1),
              strings{"message K21 [ff8000]Slime[]"});
    EXPECT_EQ(Dispatch(*enemy, {0x2400002d}, {}), strings{"message K23 [ff8000]Slime[]"});
}

TEST_F(ConditionDispatch, AnOwnCharacterOfAnotherRecordDismissesTheDoubleAndGetsNone) {
    auto player = battle_.player(3, 2, 10);
    const auto spawned = system().spawn_bogey(20, {}, {}, 1);
    ASSERT_NE(spawned.bogey, nullptr);
    const std::uint32_t old_serial = spawned.bogey->serial;
    auto third = Unit(0x01, 0, 30);
    EXPECT_EQ(Dispatch(*third, {}, {0x24000032}),
              strings{"double new=0 token=0 old=" + std::to_string(old_serial)});
    EXPECT_EQ(system().bogey, nullptr);
}

TEST_F(ConditionDispatch, ThePlayerOfRecordTenSummonsTheOtherCharacterAsItsDouble) {
    auto player = battle_.player(3, 2, 10);
    const strings lines = Dispatch(*player, {}, {0x24000032});
    ASSERT_NE(system().bogey, nullptr);
    EXPECT_EQ(system().bogey->record->id(), 20);
    // Mode 2 queues a hide under a token of its own.
    EXPECT_EQ(lines,
              strings{"double new=" + std::to_string(system().bogey->serial) + " token=1 old=0"});
    // Losing it names the other character (record 20, "Ally").
    const std::uint32_t serial = system().bogey->serial;
    EXPECT_EQ(Dispatch(*player, {0x24000032}, {}),
              (strings{"double new=0 token=0 old=" + std::to_string(serial),
                       "ended K273 [80ffff]Ally[] t=0 f=0"}));
}

TEST_F(ConditionDispatch, AReleaseThatStopsSkipsToTheHugIconsAndTexts) {
    Conditions({{.id = 0x24000004, .word_flags = 1u << 22}});
    const logic::group_list_t old_groups = {0x24000004, 0x24000006, 0x24000007, 0x24000028,
                                            0x24000037};
    const strings tail_lines = {"passive 2 0", "ended K36 [ff8000]Slime[] t=0 f=1",
                                "ended K42 [ff8000]Slime[] t=0 f=0",
                                "ended K159 [ff8000]Slime[] t=0 f=0"};
    for (const bool stops : {true, false}) {
        SCOPED_TRACE(stops);
        auto enemy = Unit(0, 1, 100, 2, 2);
        auto partner = Unit(0x01, 0, 100, 3, 2);
        ASSERT_NE(bu::begin_hug(enemy, partner), nullptr);
        strings expected = {"release"};
        if (!stops) {
            expected.push_back("sight 0");
            expected.push_back("message K23 [ff8000]Slime[]");
        }
        expected.push_back("hug " + std::to_string(partner->serial) + " ended=1");
        expected.insert(expected.end(), tail_lines.begin(), tail_lines.end());
        EXPECT_EQ(Dispatch(*enemy, old_groups, {}, {}, stops), expected);
        EXPECT_EQ(enemy->hug, nullptr);
        EXPECT_EQ(partner->hugger(), nullptr);
    }
}

TEST_F(ConditionDispatch, AGainedHugReportsItsLivePartnerOnly) {
    auto enemy = Unit(0, 1, 100, 2, 2);
    auto partner = Unit(0x01, 0, 100, 3, 2);
    ASSERT_NE(bu::begin_hug(enemy, partner), nullptr);
    EXPECT_EQ(Dispatch(*enemy, {}, {0x24000007}),
              strings{"hug " + std::to_string(partner->serial) + " ended=0"});
    partner->raw_hp_value = 0.5;
    EXPECT_EQ(Dispatch(*enemy, {}, {0x24000007}), strings{});
}

TEST_F(ConditionDispatch, ADisguiseAloneUnderItsGuardIsAQuietChange) {
    // foe bit 3: always in the F form, so gaining 0x24000019 ends the F
    // form; the walk starts at F, whose guard 0x24800002 the new list
    // holds. The current record is 101 and the origin 100, so the switch
    // back to 100 changes the record: shape id = 100's appearance 101,
    // scales 1 (disguised), no form; footer {"", raw 50, max 99.6, 0}.
    for (const bool guarded : {true, false}) {
        SCOPED_TRACE(guarded);
        auto unit = Unit(0, 0x09, 100);
        unit->record = tavrin::info::find_unitinf(101);
        logic::group_list_t now = {0x24000019};
        if (guarded) {
            now.push_back(0x24800002);
        }
        EXPECT_EQ(Dispatch(*unit, {}, now),
                  (strings{"display 1",
                           std::string("shape 101 b=1 a=1 form=0 guarded=") +
                               (guarded ? "1" : "0") + " marker=0 footer={ 50 99.6 0}",
                           "aura 0"}));
    }
}

TEST_F(ConditionDispatch, ADisguisedEnemyTakesItsTargetQuietlyWithMarker3) {
    // The enemy's item pool names record 101 ("Mimic"): marker 3, its name
    // in the footer, and the change is quiet whatever the guards. Record
    // 101's appearance is 0x21ffffff, so the shape id is the record's own.
    auto enemy = battle_.enemy(2, 2, 100);
    logic::ai_t* ai = logic::ai_of(*enemy);
    ASSERT_NE(ai, nullptr);
    ai->step_memory = std::make_unique<logic::ai_t::step_memory_t>();
    ai->step_memory->value = 101;
    const strings lines = Dispatch(*enemy, {}, {0x24000019});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "display 1");
    EXPECT_EQ(lines[1].rfind("shape 101 b=1 a=1 form=0 guarded=1 marker=3 footer={Mimic ", 0), 0u)
        << lines[1];
    EXPECT_EQ(lines[2], "aura 0");
    EXPECT_EQ(enemy->record->id(), 101);
    // Back: the origin record again, loud (no guard), marker 0.
    const strings back = Dispatch(*enemy, {0x24000019}, {});
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], "display 0");
    EXPECT_EQ(back[1].rfind("shape 101 b=1 a=1 form=0 guarded=0 marker=0 footer={ ", 0), 0u)
        << back[1];
    EXPECT_EQ(enemy->record->id(), 100);
}

TEST_F(ConditionDispatch, AGrowingMaximumAddsItsWholePoints) {
    // Record 100 (99.6) -> 290 (100.2) under 0x24000011: floor 100 - floor
    // 99 = 1 point, HP 50 -> 51. Shape 291 (290's appearance), loud (no
    // 0x24800001), pinch 0 (51 / 100.2 above 0.2).
    auto unit = Unit(0, 0, 100);
    EXPECT_EQ(
        Dispatch(*unit, {}, {0x24000011}),
        (strings{"shape 291 b=1 a=1 form=0 guarded=0 marker=0 footer={ 51 100.2 0}", "aura 0"}));
    EXPECT_EQ(unit->raw_hp_value, 51.0);
    EXPECT_EQ(unit->record->id(), 290);
    // Back to 100: a shrinking maximum leaves the HP.
    Dispatch(*unit, {0x24000011}, {});
    EXPECT_EQ(unit->raw_hp_value, 51.0);
    EXPECT_EQ(unit->record->id(), 100);
}

TEST_F(ConditionDispatch, TheTransformGroupPicksItsFormBySideAndInitialRecord) {
    // 290 unless a grade-2 enemy or (undisguised) in the F form; then 291,
    // 292 or 293 by the initial record's value at +16 (below 2, 2, 3 or
    // more).
    struct row_t {
        const char* name;
        std::uint8_t ally;
        std::uint8_t foe;
        std::int32_t origin;
        std::int32_t form;
    };
    const std::vector<row_t> rows = {
        {"plain enemy", 0, 0x01, 100, 290},
        {"grade 2, +16 = 1", 0, 0x03, 100, 291},
        {"grade 2, +16 = 2", 0, 0x03, 302, 292},
        {"grade 2, +16 = 3", 0, 0x03, 303, 293},
        {"companion in the F form", 0x0A, 0, 100, 291},
        {"enemy in the F form", 0, 0x05, 302, 292},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto unit = Unit(row.ally, row.foe, row.origin, 9, 1);
        Dispatch(*unit, {}, {0x24000011});
        ASSERT_NE(unit->record, nullptr);
        EXPECT_EQ(unit->record->id(), row.form);
    }
}

TEST_F(ConditionDispatch, AnEndingFFormClampsTheHpIntoOneToTheNewMaximum) {
    struct row_t {
        std::int32_t origin;
        double raw;
        double expected;
    };
    // Origin 100 (99.6): 150 -> 99.6. Origin 102 (0.5): the range 1.0 to
    // 0.5 is empty; the HP becomes 1.0.
    for (const row_t& row : {row_t{100, 150.0, static_cast<double>(99.6f)}, row_t{102, 0.3, 1.0}}) {
        SCOPED_TRACE(row.origin);
        auto unit = Unit(0, 0x01, row.origin);
        unit->record = tavrin::info::find_unitinf(101);
        unit->raw_hp_value = row.raw;
        Dispatch(*unit, {0x24000012}, {});
        EXPECT_EQ(unit->raw_hp_value, row.expected);
    }
}

TEST_F(ConditionDispatch, AnExcludedGroupLogsNothing) {
    auto enemy = Unit(0, 1);
    EXPECT_EQ(Dispatch(*enemy, {0x24000001, 0x24000002}, {}, {0x24000001}),
              strings{"ended K30 [ff8000]Slime[] t=0 f=0"});
}

TEST_F(ConditionDispatch, EndedTextsFollowTheirTable) {
    auto enemy = Unit(0, 1);
    struct row_t {
        std::int32_t group;
        std::uint8_t offset;
        std::string text;
        std::int32_t timing;
        bool flag;
    };
    const std::vector<row_t> rows = {
        {0x24000004, 0, "K36 [ff8000]Slime[]", 0, true},
        {0x24000007, 2, "K161 [ff8000]Slime[]", 0, false},
        {0x24000015, 0, "K50 [ff8000]Slime[]", 2, false},
        {0x24000009, 0, "K45 [ff8000]Slime[]", 0, false},
        {0x24000028, 0, "", 0, false},
        {0x24000037, 0, "", 0, false},
        {0x25000001, 0, "", 0, false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.group);
        const logic::ended_text_t ended = logic::ended_group_text(*enemy, row.group, row.offset);
        EXPECT_EQ(narrow(ended.text), row.text);
        EXPECT_EQ(ended.timing, row.timing);
        EXPECT_EQ(ended.flag, row.flag);
    }
}

TEST_F(ConditionDispatch, IconsFollowTheFlagWordsOfTheHeldGroups) {
    Conditions(
        {{.id = 0x24000002, .word_flags = 1u << 23}, {.id = 0x24000004, .word_flags = 1u << 22}});
    auto unit = Unit(0, 1);
    // Without record byte 75 bit 0 only 0x24000004 counts.
    EXPECT_EQ(logic::passive_icon_changes(*unit, {}, {0x24000002, 0x24000004}),
              (std::vector<logic::icon_change_t>{{2, true}}));
    // With it (record 106) every group's word counts.
    auto every = Unit(0, 1, 106);
    EXPECT_EQ(logic::passive_icon_changes(*every, {0x24000004}, {0x24000002}),
              (std::vector<logic::icon_change_t>{{2, false}, {4, true}}));
}

TEST_F(ConditionDispatch, AnEmptySlotIsAMistakeCaughtInDebugBuildsAndSkippedOtherwise) {
    auto enemy = Unit(0, 1);
    const logic::effect_handlers_t empty;
    EXPECT_DEBUG_DEATH(
        logic::dispatch_effect_result(*enemy, {0x24000001, 0x24000028}, {}, {}, 0, 0, empty), "");
}

}  // namespace dispatch_test
}  // namespace conditions_testing
