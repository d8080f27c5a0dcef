// The floor-state actions: the alert and the silence with their ends, the
// loss, the stopped world and the darkness, with the gates of uses that
// come from battle objects.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/logic/action/field_states/field_state_actions.h"
#include "battle/state/data/floor_settings.h"
#include "field_board.h"

namespace battle_field_states {

using namespace field_board;
using strings = std::vector<std::string>;

// Runs floor-state rows on a board with a friendly hero and an enemy slime, then compares the
// answer of use(), the state left in the floor settings, and the recorded suborders and log lines.
// What names(), logs() and fields_of() return belongs to the latest use, so a test with two uses
// reads the second one's records alone. The state itself lasts from use to use, which is how a
// start, an extension and an end are told apart. Where a case must begin with nothing running, its
// slot is reset first.
class FieldStates : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        // Table 1 gives the names that replace <unit>, table 2 the log texts. Key 400 belongs to
        // no state; it is there for rows that bring their own text.
        texts({{1, {{hero_id, "Hero"}, {monster_id, "Slime"}}},
               {2,
                {{148, "alert on"},
                 {147, "alert longer"},
                 {262, "silence on"},
                 {261, "silence longer"},
                 {201, "<unit> lost"},
                 {200, "<unit> lost more"},
                 {245, "<unit> stops the world"},
                 {244, "<unit> stops it longer"},
                 {400, "row text <unit>"}}}});
        hero_ = unit_at(0x20000001, sides(0x01, 0), 2, 2, hero_id);
        slime_ = unit_at(0x20000002, sides(0, 0x01), 3, 2);
    }
    tavrin::battle::floor_settings_t& settings() { return battle().floor_settings; }

    std::shared_ptr<battle_kit::test_unit_t> hero_;
    std::shared_ptr<battle_kit::test_unit_t> slime_;
    // Starts above the serials of hero_ and slime_, so units added by a test do not collide with
    // them.
    std::uint32_t next_serial_ = 0x20000010;
};

TEST_F(FieldStates, AnAlertStartsWithTheRowsValuesAndTheStartText) {
    // The row's turns land in `level`, its second number in `extra` and its real in `factor`: 5, 3
    // and 1.5 here.
    EXPECT_TRUE(use(slime_, state_row(31, 5, 3, unset, 1.5f)));
    ASSERT_NE(settings().alert, nullptr);
    EXPECT_EQ(settings().alert->level, 5);
    EXPECT_EQ(settings().alert->factor, 1.5f);
    EXPECT_EQ(settings().alert->extra, 3);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments; a
    // one-element list does without them.
    EXPECT_EQ(names(), (strings{"show_alert_so", "show_log_t<4>"}));
    EXPECT_EQ(fields_of("show_alert_so"), "on=1");
    EXPECT_EQ(logs(), strings{"alert on"});
    EXPECT_TRUE(act_->event_codes.empty());
}

// A running state keeps the larger turns and takes the new A and B; the
// extend text is logged. The silence's table is the same with its keys.
TEST_F(FieldStates, ASecondStartKeepsTheLargerTurnsAndTakesTheNewValues) {
    struct case_t {
        std::int32_t kind;
        std::int32_t first_turns;
        std::int32_t second_turns;
        std::int32_t kept_turns;
        const char* extend_text;
    };
    for (const case_t c :
         {case_t{31, 8, 3, 8, "alert longer"}, case_t{31, 3, 8, 8, "alert longer"},
          case_t{81, 8, 3, 8, "silence longer"}, case_t{81, 2, 6, 6, "silence longer"}}) {
        // Without the reset, the 8 turns left by the first case would satisfy the second one even
        // if its own second start were ignored.
        settings().alert.reset();
        settings().anacoustic.reset();
        ASSERT_TRUE(use(slime_, state_row(c.kind, c.first_turns, 1, unset, 0.5f)));
        ASSERT_TRUE(use(slime_, state_row(c.kind, c.second_turns, 7, unset, 2.25f)));
        // Binds to the slot in the floor settings itself, so one set of checks serves both states
        // and takes nothing out of the slot.
        const auto& state = c.kind == 31 ? settings().alert : settings().anacoustic;
        ASSERT_NE(state, nullptr);
        // The larger of the two turns wins in either order: 8 then 3 keeps 8, 2 then 6 gives 6.
        // Factor and extra come from the second row regardless.
        EXPECT_EQ(state->level, c.kept_turns) << c.kind;
        EXPECT_EQ(state->factor, 2.25f) << c.kind;
        EXPECT_EQ(state->extra, 7) << c.kind;
        EXPECT_EQ(logs(), strings{c.extend_text}) << c.kind;
    }
}

// The row's own text stands for both texts, as written (no unit named).
TEST_F(FieldStates, ARowTextKeyOverridesTheStartAndTheExtendText) {
    // The first use of each kind starts the state and the second extends it. Nothing is reset
    // between the kinds, because the alert still running does not occupy the silence's slot.
    for (const std::int32_t kind : {31, 81}) {
        EXPECT_TRUE(use(slime_, state_row(kind, 4, 0, 400)));
        EXPECT_EQ(logs(), strings{"row text <unit>"}) << kind;
        EXPECT_TRUE(use(slime_, state_row(kind, 4, 0, 400)));
        EXPECT_EQ(logs(), strings{"row text <unit>"}) << kind;
    }
}

// An unset real (NaN) is stored as it is: the battle document keeps it.
TEST_F(FieldStates, AnUnsetValueAIsStoredAsItIs) {
    ASSERT_TRUE(use(slime_, state_row(31, 4, 0, unset, std::numeric_limits<float>::quiet_NaN())));
    // NaN compares unequal to itself, so an equality check would fail even on a correctly stored
    // value.
    EXPECT_TRUE(std::isnan(settings().alert->factor));
}

TEST_F(FieldStates, TheSilenceRefreshesEveryUnitsConditionsAfterItsLine) {
    EXPECT_TRUE(use(slime_, state_row(81, 4)));
    // One actor_condition_so for each of the two units on the board, after the log line. A test
    // that adds units has to expect more of them.
    EXPECT_EQ(names(), (strings{"show_anacoustic_so", "show_log_t<4>", "actor_condition_so",
                                "actor_condition_so"}));
    EXPECT_EQ(logs(), strings{"silence on"});
}

TEST_F(FieldStates, EndingARunningStateDeletesItAndShowsItOff) {
    ASSERT_TRUE(use(slime_, state_row(31, 4)));
    // The hero ends what the slime started: the end does not depend on who began the state. It
    // records the switch to off without a log line.
    EXPECT_TRUE(use(hero_, state_row(52, 0)));
    EXPECT_EQ(settings().alert, nullptr);
    EXPECT_EQ(names(), strings{"show_alert_so"});
    EXPECT_EQ(fields_of("show_alert_so"), "on=0");

    ASSERT_TRUE(use(slime_, state_row(81, 4)));
    EXPECT_TRUE(use(hero_, state_row(82, 0)));
    EXPECT_EQ(settings().anacoustic, nullptr);
    EXPECT_EQ(names(), (strings{"show_anacoustic_so", "actor_condition_so", "actor_condition_so"}));
}

// A false answer does not mean that nothing was recorded. Ending an absent alert leaves the list
// empty, while ending an absent silence still refreshes the conditions of both units.
TEST_F(FieldStates, EndingAStateThatIsNotRunningRecordsNothingButTheSilencesRefresh) {
    EXPECT_FALSE(use(hero_, state_row(52, 0)));
    EXPECT_TRUE(names().empty());
    // The other family's state is left alone.
    ASSERT_TRUE(use(slime_, state_row(31, 4)));
    EXPECT_FALSE(use(hero_, state_row(82, 0)));
    EXPECT_NE(settings().alert, nullptr);
    EXPECT_EQ(names(), (strings{"actor_condition_so", "actor_condition_so"}));
}

// The turns follow the larger value over three uses: 6, then 2 keeps 6, then 9 raises it to 9.
// Unlike the row text of the alert, the loss text has its <unit> replaced by the user's name.
TEST_F(FieldStates, TheLossNamesItsUserAndRaisesItsTurns) {
    EXPECT_TRUE(use(slime_, state_row(56, 6)));
    ASSERT_NE(settings().loss, nullptr);
    EXPECT_EQ(settings().loss->turns, 6);
    EXPECT_EQ(names(), (strings{"show_loss_so", "show_log_t<4>"}));
    EXPECT_EQ(fields_of("show_loss_so"), "on=1");
    EXPECT_EQ(logs(), strings{"[ff8000]Slime[] lost"});
    EXPECT_TRUE(use(slime_, state_row(56, 2)));
    EXPECT_EQ(settings().loss->turns, 6);
    EXPECT_EQ(logs(), strings{"[ff8000]Slime[] lost more"});
    EXPECT_TRUE(use(slime_, state_row(56, 9)));
    EXPECT_EQ(settings().loss->turns, 9);
}

// The stopped world keeps its effect in the battle's state: the show
// suborder holds that slot weakly, and it goes with the state.
TEST_F(FieldStates, TheStoppedWorldNamesItsUserAndHoldsItsEffectInTheState) {
    EXPECT_TRUE(use(hero_, state_row(76, 3)));
    ASSERT_NE(settings().world_stop, nullptr);
    EXPECT_EQ(settings().world_stop->turns, 3);
    EXPECT_EQ(settings().world_stop->second, 0);
    EXPECT_EQ(names(), (strings{"the_world_so", "show_log_t<4>"}));
    EXPECT_EQ(fields_of("the_world_so"), "holder=live");
    EXPECT_EQ(logs(), strings{"[80ffff]Hero[] stops the world"});
    EXPECT_TRUE(use(hero_, state_row(76, 1)));
    EXPECT_EQ(settings().world_stop->turns, 3);
    EXPECT_EQ(logs(), strings{"[80ffff]Hero[] stops it longer"});
    // Dropping the state frees the effect, and the suborder recorded earlier reports this when it
    // is read again. Had the suborder shared ownership, it would still say live.
    settings().world_stop.reset();
    EXPECT_EQ(fields_of("the_world_so"), "holder=gone");
}

// Each side has its own value, and a new use overwrites that side's value instead of keeping the
// larger one. The shown level is the larger of the two sides: 0.3 and 0.6 show 0.6, and once the
// slime's use puts 0.1 in place of 0.6, the hero's 0.3 is shown.
TEST_F(FieldStates, ADarknessIsStoredForTheUsersSideAndTheLargerSideIsShown) {
    EXPECT_TRUE(use(hero_, state_row(72, 0, 0, unset, 0.3f)));
    ASSERT_NE(settings().darkness, nullptr);
    EXPECT_EQ(settings().darkness->friendly_side, 0.3f);
    EXPECT_EQ(settings().darkness->hostile_side, 0.0f);
    EXPECT_EQ(names(), strings{"show_dark_so"});
    // An enemy-side user leaves the friendly side's value alone.
    EXPECT_TRUE(use(slime_, state_row(72, 0, 0, unset, 0.6f)));
    EXPECT_EQ(settings().darkness->friendly_side, 0.3f);
    EXPECT_EQ(settings().darkness->hostile_side, 0.6f);
    // The expected text is made from the float 0.6f, because widening it to double gives a
    // slightly different number than the literal 0.6.
    EXPECT_EQ(fields_of("show_dark_so"), "level=" + battle_kit::dump_double(0.6f) + " mode=1");
    EXPECT_TRUE(use(slime_, state_row(72, 0, 0, unset, 0.1f)));
    EXPECT_EQ(fields_of("show_dark_so"), "level=" + battle_kit::dump_double(0.3f) + " mode=1");
    EXPECT_TRUE(logs().empty());
}

// Uses from battle objects (a trap): the alert, the silence and the loss
// only with hit tests, never the stopped world or the darkness.
TEST_F(FieldStates, UsesFromBattleObjectsPassTheGateOnlyWhereItAllows) {
    struct case_t {
        std::int32_t kind;
        bool hit_roll;
        bool done;
    };
    for (const case_t c :
         {case_t{31, false, false}, case_t{31, true, true}, case_t{81, false, false},
          case_t{81, true, true}, case_t{56, false, false}, case_t{56, true, true},
          case_t{76, false, false}, case_t{76, true, false}, case_t{72, false, false},
          case_t{72, true, false}, case_t{52, false, false}}) {
        settings().alert.reset();
        settings().anacoustic.reset();
        settings().loss.reset();
        // The last two arguments make the use come from a battle object and say whether the row
        // has a hit test.
        EXPECT_EQ(use(slime_, state_row(c.kind, 4, 0, unset, 0.5f), true, c.hit_roll), c.done)
            << c.kind << " " << c.hit_roll;
        // A refused silence is not held to an empty suborder list; the other refused kinds must
        // leave no trace.
        if (!c.done && c.kind != 81) {
            EXPECT_TRUE(names().empty()) << c.kind;
        }
    }
    // The loop does not reset these two slots, so finding them empty here covers all the cases at
    // once.
    EXPECT_EQ(settings().world_stop, nullptr);
    EXPECT_EQ(settings().darkness, nullptr);
}

// Event code 13 marks a battle object's state on the player's character.
TEST_F(FieldStates, AnObjectsStateOnThePlayersCharacterRecordsEventCode13) {
    struct case_t {
        std::int32_t kind;
        bool object;
        std::uint8_t ally;
        std::vector<std::int32_t> codes;
    };
    // The cases vary one condition at a time: code 13 needs both an object as the source and ally
    // bit 0x01 on the user. Without the object, or with ally 0x02 or 0x00, the state still starts
    // but no code is recorded.
    for (const case_t& c :
         {case_t{31, true, 0x01, {13}}, case_t{81, true, 0x01, {13}}, case_t{56, true, 0x01, {13}},
          case_t{31, false, 0x01, {}}, case_t{31, true, 0x02, {}}, case_t{56, true, 0x00, {}}}) {
        settings().alert.reset();
        auto user = unit_at(next_serial_++, sides(c.ally, 0), 6, 1, hero_id);
        ASSERT_TRUE(use(user, state_row(c.kind, 4), c.object, true));
        // The cast prints the side bits as a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(act_->event_codes, c.codes) << c.kind << " " << c.object << " " << int(c.ally);
    }
}

}  // namespace battle_field_states
