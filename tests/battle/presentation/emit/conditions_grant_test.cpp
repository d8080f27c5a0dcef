// The condition grant: the duration from the record (and the duration
// stream), the bonus, side turns, doubling and relief, the granter pairs,
// cures and erases, the hug's facing; the act form with its item levels,
// NPC fields and hug opening; the report's lines and reaction codes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/condition_acts.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "conditions_on_mode.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"

namespace conditions_testing {
namespace grant_test {

namespace act = tavrin::battle::act;
using strings = std::vector<std::string>;

// Exercises the granting of conditions to battle units, first by calling the grant rules directly,
// then through an act that also collects log lines, reaction codes and suborders. Each test loads
// its condition rows, makes units, grants, and reads the outcome back from the unit's group table
// or the act's dump. The random streams belong to the dungeon record, so a test seeds one, runs a
// private generator from the same seed, and compares both the result and the final state. The
// second fixture adds a player, an act and a logic action on top of the first; reactions and
// suborders pile up over the calls within one test, so later expectations include earlier grants.
class ConditionGrant : public ConditionsFixture {
protected:
    // The reference comes from dereferencing the lookup, so the id must be among the rows the test
    // has already loaded.
    const tavrin::info::conditioninf_t& Record(std::int32_t id) {
        const tavrin::info::conditioninf_t* record = tavrin::info::find_conditioninf(id);
        EXPECT_NE(record, nullptr);
        return *record;
    }
    // The remaining turns of the unit's entry of `group`; none without one.
    static std::optional<double> Turns(const bu::unit_t& unit, std::int32_t group) {
        // A unit may have no group table at all, which reads the same as a table without the
        // group. The optional keeps a missing entry apart from an entry whose value is 0.
        if (const tavrin::data::condition_table_t* table = unit.passive_groups()) {
            for (const tavrin::data::condition_entry_t& entry : *table) {
                if (entry.id == group) {
                    return entry.value;
                }
            }
        }
        return std::nullopt;
    }
    // Both streams are handed out by reference, so a test can seed the state before a grant and
    // read it afterwards. An unchanged state means that nothing was drawn.
    std::uint32_t& G5() { return game().dungeon_record.generator(5); }
    std::uint32_t& G6() { return game().dungeon_record.generator(6); }

    // The word at offset 0 of the shared skill record is set before the act is built from it; the
    // act form's use context and logic action take the same record later.
    std::unique_ptr<act::action_t> Act(const bu::unit_t& user) {
        skill_.set_i32_at(0, 0x22000001);
        return std::make_unique<act::action_t>(user, skill_, act::action_t::creation_t{});
    }
    // The dump's first line is dropped, leaving the lines of the suborders. The dump must hold at
    // least that one line for begin() + 1 to be valid.
    static strings Suborders(const act::action_t& action) {
        const battle_kit::order_dump_t dump = battle_kit::dump_act(action);
        return strings(dump.lines.begin() + 1, dump.lines.end());
    }

    tavrin::info::skillinf_t skill_{};
};

TEST_F(ConditionGrant, AnEqualPairDrawsNothingARangeDrawsOnceFromTheDurationStream) {
    Conditions({{.id = 0x24000002, .lo = 3, .hi = 3}, {.id = 0x24000003, .lo = 3, .hi = 5}});
    G5() = 0x1234567u;
    auto enemy = Unit(0, 1);
    // With no granter, unset turns and a bonus of 0, the record's pair decides the duration: {3,
    // 3} gives 3.
    logic::grant_condition(nullptr, *enemy, Record(0x24000002), 0, logic::unset_turns, 0);
    EXPECT_EQ(Turns(*enemy, 0x24000002), 3.0);
    EXPECT_EQ(G5(), 0x1234567u);
    // {3, 5}: 3 + one unbiased draw below 3 from G5 (the first 31-bit output
    // passes the test unless it falls in the top remainder).
    tavrin::Xorshift::xorshift_t<32> copy(0x1234567u);
    const std::int32_t expected = 3 + static_cast<std::int32_t>(copy.uniform_below(3));
    logic::grant_condition(nullptr, *enemy, Record(0x24000003), 0, logic::unset_turns, 0);
    EXPECT_EQ(Turns(*enemy, 0x24000003), static_cast<double>(expected));
    // Equal states show that the grant used exactly the outputs one uniform_below(3) uses,
    // including a rejected one. The next check rules out that both generators simply stayed at the
    // seed.
    EXPECT_EQ(G5(), copy.state());
    EXPECT_NE(G5(), 0x1234567u);
}

TEST_F(ConditionGrant, ThePartysApplicationGrantsTheGivenTurnsWithoutADraw) {
    // The settling's form: no granting unit, strength 0, the turns given
    // instead of the record's pair {3, 5}, so G5 stays; a condition without
    // a record is refused.
    Conditions({{.id = 0x24000003, .lo = 3, .hi = 5}});
    G5() = 0x1234567u;
    auto enemy = Unit(0, 1);
    EXPECT_TRUE(logic::apply_condition(*enemy, 0x24000003, 7));
    EXPECT_EQ(Turns(*enemy, 0x24000003), 7.0);
    EXPECT_EQ(G5(), 0x1234567u);
    EXPECT_FALSE(logic::apply_condition(*enemy, 0x24000077, 7));
    // The refusal leaves no entry behind: the lookup gives no value, which differs from an entry
    // with 0 turns.
    EXPECT_EQ(Turns(*enemy, 0x24000077), std::nullopt);
}

TEST_F(ConditionGrant, APairWhoseMinimumExceedsItsMaximumGivesTheMinimumWithoutADraw) {
    Conditions({{.id = 0x24000002, .lo = 5, .hi = 3}});
    G5() = 99u;
    auto enemy = Unit(0, 1);
    // For {5, 3} the width would be 3 - 5 + 1 = -1, which is no usable bound for a draw. The
    // result has to be 5, with the seed 99 left alone.
    logic::grant_condition(nullptr, *enemy, Record(0x24000002), 1, logic::unset_turns, 0);
    EXPECT_EQ(Turns(*enemy, 0x24000002), 5.0);
    EXPECT_EQ(G5(), 99u);
}

TEST_F(ConditionGrant, BonusSideTurnsAndTheFixedFlag) {
    // The two rows differ only in bit 0x20 of flags_50, so the different outcome of the last case
    // below comes from that flag alone.
    Conditions(
        {{.id = 0x24000002, .lo = 3, .hi = 3, .same_side = 2, .other_side = -1},
         {.id = 0x24000003, .lo = 3, .hi = 3, .same_side = 2, .other_side = -1, .flags_50 = 0x20}});
    // The granter and the receiver each get an ally byte and a foe byte, passed straight to Unit;
    // the sides are judged from these.
    struct row_t {
        const char* name;
        std::int32_t condition;
        std::uint8_t granter_ally;
        std::uint8_t granter_foe;
        std::uint8_t ally;
        std::uint8_t foe;
        std::int32_t bonus;
        double expected;
    };
    const std::vector<row_t> rows = {
        // 3 + 4 = 7, then the same side (both ally bit 0): + 2.
        {"same side", 0x24000002, 0x01, 0, 0x01, 0, 4, 9.0},
        // A companion granting to the player: other side, - 1.
        {"other side", 0x24000002, 0x02, 0, 0x01, 0, 0, 2.0},
        // An enemy granting to an enemy: same side.
        {"enemies", 0x24000002, 0, 1, 0, 1, 0, 5.0},
        // 3 - 10 floors at 1, then + 2.
        {"bonus floor", 0x24000002, 0x01, 0, 0x01, 0, -10, 3.0},
        // Fixed: neither bonus nor side turns.
        {"fixed", 0x24000003, 0x01, 0, 0x01, 0, -10, 3.0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        // Both units are made anew for each row, so a condition left from an earlier row can't
        // turn the grant into a renewal.
        auto granter = Unit(row.granter_ally, row.granter_foe);
        auto unit = Unit(row.ally, row.foe);
        logic::grant_condition(granter.get(), *unit, Record(row.condition), 0, logic::unset_turns,
                               row.bonus);
        EXPECT_EQ(Turns(*unit, row.condition), row.expected);
    }
    // Without a granter: the other side's turns.
    auto unit = Unit(0x01, 0);
    // The receiver is an ally here, yet a null granter still counts as the other side: 3 - 1 = 2,
    // not 3 + 2 = 5.
    logic::grant_condition(nullptr, *unit, Record(0x24000002), 0, logic::unset_turns, 0);
    EXPECT_EQ(Turns(*unit, 0x24000002), 2.0);
}

TEST_F(ConditionGrant, HasteLastsTwiceAsLongExceptOnThePlayersCharacter) {
    Conditions({{.id = 0x24000008, .lo = 3, .hi = 3}});
    struct row_t {
        std::uint8_t ally;
        std::uint8_t foe;
        double expected;
    };
    // The doubling depends on the receiver: an enemy and a companion (ally 0x02) go from 3 to 6,
    // while ally bit 0 keeps 3.
    for (const row_t& row : {row_t{0, 1, 6.0}, row_t{0x02, 0, 6.0}, row_t{0x01, 0, 3.0}}) {
        SCOPED_TRACE(static_cast<int>(row.ally));
        auto unit = Unit(row.ally, row.foe);
        logic::grant_condition(nullptr, *unit, Record(0x24000008), 0, logic::unset_turns, 0);
        EXPECT_EQ(Turns(*unit, 0x24000008), row.expected);
    }
}

TEST_F(ConditionGrant, APermanentDurationStaysPermanent) {
    // 32767 reads as 0x7FFFFFFF; bonus, side turns and doubling would
    // overflow it.
    Conditions({{.id = 0x24000008, .lo = 32767, .hi = 32767, .same_side = 3, .other_side = 3}});
    auto unit = Unit(0, 1);
    // This grant would take side turns, a bonus of 5 and, on an enemy, the doubling. None of them
    // may touch the permanent value.
    logic::grant_condition(nullptr, *unit, Record(0x24000008), 0, logic::unset_turns, 5);
    EXPECT_EQ(Turns(*unit, 0x24000008), 2147483647.0);
    // A finite duration doubled past the limit stays below it.
    auto other = Unit(0, 1);
    // Doubling 0x40000000 = 1073741824 alone gives 2147483648, one more than a signed 32-bit value
    // can hold. The cap is 2147483646, one below the permanent value, so a long finite duration
    // can't be mistaken for a permanent one.
    logic::grant_condition(nullptr, *other, Record(0x24000008), 0, 0x40000000, 0);
    EXPECT_EQ(Turns(*other, 0x24000008), 2147483646.0);
}

TEST_F(ConditionGrant, TheHoldAndHugRememberTheirGranterOnThePlayerOnly) {
    Conditions({{.id = 0x24000001}, {.id = 0x24000007}});
    auto player = battle_.player(3, 2, 10);
    auto enemy = Unit(0, 1, 104);
    logic::grant_condition(enemy.get(), *player, Record(0x24000001), 0, logic::unset_turns, 0);
    // The first half of the pair is 104, the number the enemy was made with.
    EXPECT_EQ(tavrin::data::hold_granter(game().dungeon_record),
              (tavrin::data::granter_pair_t{104, 0x0100}));
    // A grant without a granter stores the default pair for the hug instead of skipping the store.
    logic::grant_condition(nullptr, *player, Record(0x24000007), 0, logic::unset_turns, 0);
    EXPECT_EQ(tavrin::data::hug_granter(game().dungeon_record), (tavrin::data::granter_pair_t{}));
    // Not the player: nothing remembered.
    game().dungeon_record.value_c = 7;
    auto other = Unit(0, 1);
    logic::grant_condition(enemy.get(), *other, Record(0x24000001), 0, logic::unset_turns, 0);
    // The 7 was put there as a marker: a store for a receiver other than the player would have
    // replaced it.
    EXPECT_EQ(game().dungeon_record.value_c, 7);
}

TEST_F(ConditionGrant, CuresAndTheDisguiseAreErased) {
    // The cured field names the group that a grant removes: 0x24000002 takes away 0x24000003. Bit
    // 0x04 of flags_51 on 0x24000004 is what removes 0x24000019 in the last step.
    Conditions({{.id = 0x24000002, .cured = 0x24000003},
                {.id = 0x24000003},
                {.id = 0x24000004, .flags_51 = 0x04},
                {.id = 0x24000019}});
    auto unit = Unit(0, 1);
    for (const std::int32_t id : {0x24000003, 0x24000019}) {
        logic::grant_condition(nullptr, *unit, Record(id), 0, logic::unset_turns, 0);
    }
    EXPECT_EQ(logic::group_list_of(*unit), (logic::group_list_t{0x24000003, 0x24000019}));
    const logic::grant_result cured =
        logic::grant_condition(nullptr, *unit, Record(0x24000002), 0, logic::unset_turns, 0);
    EXPECT_TRUE(cured.changed);
    // The result carries the groups as they were before the grant, so a caller can still tell
    // which one the cure ended.
    EXPECT_EQ(cured.old_groups, (logic::group_list_t{0x24000003, 0x24000019}));
    // 0x24000002 stands first although it was granted last, so this list must not be read as the
    // order of the grants.
    EXPECT_EQ(logic::group_list_of(*unit), (logic::group_list_t{0x24000002, 0x24000019}));
    logic::grant_condition(nullptr, *unit, Record(0x24000004), 0, logic::unset_turns, 0);
    // 0x24000019 survived the cure above and goes only now, while 0x24000002 stays because
    // 0x24000004 has no cured group.
    EXPECT_EQ(logic::group_list_of(*unit), (logic::group_list_t{0x24000002, 0x24000004}));
}

TEST_F(ConditionGrant, AHugAlreadyHeldTurnsNoOne) {
    Conditions({{.id = 0x24000007}});
    auto holder = Unit(0, 1, 100, 2, 2);
    auto held = Unit(0x01, 0, 100, 3, 2);
    // The direction from (2, 2) to (3, 2) is 2 (east); the granter faces
    // back, (2 + 4) mod 8 = 6.
    ASSERT_NE(bu::begin_hug(holder, held), nullptr);
    // The first grant finds the hug under way but the condition not yet on the holder, so it
    // returns a facing for the granter.
    EXPECT_EQ(
        logic::grant_condition(held.get(), *holder, Record(0x24000007), 0, logic::unset_turns, 0)
            .facing,
        6);
    // The same call again now finds the condition already held, and -1 means that no one is to
    // turn. A caller must check for it before using the value as a direction.
    EXPECT_EQ(
        logic::grant_condition(held.get(), *holder, Record(0x24000007), 0, logic::unset_turns, 0)
            .facing,
        -1);
}

TEST_F(ConditionGrant, ConditionLinesByRenewalAndAnnounce) {
    Conditions({{.id = 0x24000001}, {.id = 0x24000005}, {.id = 0x24000032}, {.id = 0x24000040}});
    auto enemy = Unit(0, 1);
    struct row_t {
        std::int32_t condition;
        bool announce;
        bool holds_now;
        bool held_before;
        std::string line;
        std::int32_t code;
    };
    // Key 26 is for a condition newly held and key 25 for one renewed. A renewal gives code 18
    // only when announced, and a condition not held afterwards gives neither text nor code. A line
    // doesn't imply a code: 0x24000005 has text with code 0.
    const std::vector<row_t> rows = {
        {0x24000001, true, true, false, "K26 [ff8000]Slime[]", 18},
        {0x24000001, false, true, true, "K25 [ff8000]Slime[]", 0},
        {0x24000001, true, true, true, "K25 [ff8000]Slime[]", 18},
        {0x24000001, true, false, false, "", 0},
        {0x24000005, true, true, false, "K38 [ff8000]Slime[]", 0},
        // The double's line names the partner: for record 100 its own name,
        // in the unit colour (only 10, 20 and 30 take the party's).
        {0x24000032, true, true, false, "K272 [ff8000]Slime[]", 0},
        {0x24000040, true, true, false, "", 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.condition);
        // The enemy is never granted anything here. The two held flags are passed in, so the line
        // is chosen from them and not from the unit's table.
        const logic::condition_line_t m = logic::condition_line(
            *enemy, Record(row.condition), row.announce, row.holds_now, row.held_before);
        EXPECT_EQ(narrow(m.line), row.line);
        EXPECT_EQ(m.code, row.code);
    }
}

// The act form on a logic action of the player's act.
class ConditionGive : public ConditionGrant {
protected:
    // The order matters: the act needs the player, and the logic action comes last because it is
    // built from the dereferenced act, user target and use context.
    void SetUp() override {
        // The tables load before any unit takes its records.
        Conditions({{.id = 0x24000001, .lo = 3, .hi = 3},
                    {.id = 0x24000006, .lo = 3, .hi = 3},
                    {.id = 0x24000007},
                    {.id = 0x24000009, .lo = 3, .hi = 3},
                    {.id = 0x24000014}});
        player_ = battle_.player(3, 2, 10);
        act_ = Act(*player_);
        user_ = std::make_unique<logic::target_t>(player_);
        use_ =
            std::make_unique<logic::use_context_t>(skill_, 0, std::weak_ptr<bu::object_t>{}, false);
        action_ =
            std::make_unique<logic::action_t>(*act_, *user_, identified_, *use_, skill_, nullptr);
    }
    // Members are destroyed in reverse order of declaration, so the logic action goes before the
    // objects it was built from. Keep it last when adding fields.
    std::shared_ptr<bu::player_unit_t> player_;
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_;
    logic::identified_set_t identified_;
    std::unique_ptr<logic::use_context_t> use_;
    std::unique_ptr<logic::action_t> action_;
};

TEST_F(ConditionGive, ItemLevelsDropForThePlayerOnly) {
    // Worn kind-7 entries of record 10 at levels 3 and -99 (the floor is
    // -(cell 10, default 99)), one of record 20, and a herb.
    const auto* blade = tavrin::info::find_unitinf(0x03000010);
    const auto* herb = tavrin::info::find_unitinf(0x03000020);
    auto& entries = game().bag_list.entries;
    // Owner 10 is the number the player was made with in SetUp, so the entry of owner 20 must keep
    // its level.
    for (const auto& [owner, level] : {std::pair{10, 3}, std::pair{10, -99}, std::pair{20, 5}}) {
        tavrin::data::item_t entry(blade, 2);
        entry.owner = owner;
        entry.level = level;
        entries.push_back(entry);
    }
    entries.emplace_back(herb, 2);
    ASSERT_TRUE(entries[0].is_unique());
    act::subject_t subject(*player_);
    logic::target_t receiver(player_);
    const auto given = action_->give_condition(subject, receiver, Record(0x24000014), 0,
                                               logic::unset_turns, 0, true, nullptr, nullptr);
    EXPECT_TRUE(given.done);
    EXPECT_TRUE(given.changed);
    // One grant lowers a level by one: 3 becomes 2. The entry already at the floor stays at -99,
    // and the other owner's stays at 5.
    EXPECT_EQ(entries[0].level, 2);
    EXPECT_EQ(entries[1].level, -99);
    EXPECT_EQ(entries[2].level, 5);
    const strings lines = Suborders(*act_);
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests for a prefix only, so the rest of the text after key 85 is left
    // open.
    EXPECT_EQ(lines[0].rfind("  show_log_t<4> moment=4 act=41 text=\"K85 ", 0), 0u) << lines[0];
    EXPECT_EQ(receiver.condition_added, 1);
    // On an enemy: nothing, and still done.
    auto enemy = Unit(0, 1);
    act::subject_t enemy_subject(*enemy);
    logic::target_t enemy_target(enemy);
    const auto none = action_->give_condition(enemy_subject, enemy_target, Record(0x24000014), 0,
                                              logic::unset_turns, 0, true, nullptr, nullptr);
    // Done means that the grant was dealt with, not that it had an effect; changed tells the two
    // apart.
    EXPECT_TRUE(none.done);
    EXPECT_FALSE(none.changed);
    // The act is shared by both grants, so a count of 1 is the player's line alone and the enemy's
    // grant added nothing.
    EXPECT_EQ(act_->suborders.size(), 1u);
    EXPECT_EQ(enemy_target.condition_added, 0);
}

TEST_F(ConditionGive, ARenewalWithoutAnnounceGivesItsLineButNoCode) {
    // Record 104 wants result codes (byte 70 bit 5).
    auto enemy = Unit(0, 1, 104);
    logic::target_t receiver(enemy);
    act::subject_t subject(*enemy);
    action_->give_condition(subject, receiver, Record(0x24000001), 0, logic::unset_turns, 0, false,
                            nullptr, nullptr);
    // A new condition gives its code even without announce; only the silent renewal that follows
    // adds none. The list grows over the calls, so the announced renewal ends with two entries.
    EXPECT_EQ(subject.reactions, std::vector<std::int32_t>{18});
    action_->give_condition(subject, receiver, Record(0x24000001), 0, logic::unset_turns, 0, false,
                            nullptr, nullptr);
    EXPECT_EQ(subject.reactions, std::vector<std::int32_t>{18});
    action_->give_condition(subject, receiver, Record(0x24000001), 0, logic::unset_turns, 0, true,
                            nullptr, nullptr);
    EXPECT_EQ(subject.reactions, (std::vector<std::int32_t>{18, 18}));
    // New: key 26; renewed: key 25 (twice); then the display was flagged.
    const strings lines = Suborders(*act_);
    const std::string tail = " suppress=null log_owner=gone";
    EXPECT_EQ(lines,
              (strings{"  show_log_t<4> moment=4 act=41 text=\"K26 [ff8000]Wisp[]\"" + tail,
                       "  show_log_t<4> moment=4 act=41 text=\"K25 [ff8000]Wisp[]\"" + tail,
                       "  show_log_t<4> moment=4 act=41 text=\"K25 [ff8000]Wisp[]\"" + tail}));
    // Three grants leave one flag, and the exact list above holds no display order: the update is
    // put off until the flush.
    EXPECT_EQ(receiver.conditions_changed, 1);
    // The flush turns the flag into a single suborder at the end of the act and clears it.
    logic::flush_condition_display(*act_, receiver);
    EXPECT_EQ(receiver.conditions_changed, 0);
    EXPECT_EQ(act_->suborders.back() != nullptr &&
                  dynamic_cast<act::actor_condition_so*>(act_->suborders.back().get()) != nullptr,
              true);
}

TEST_F(ConditionGive, AFlaggedConditionOnTheUsersSideCodes39) {
    // A companion of record 104 (codes wanted) beside the player's act.
    auto valet = Unit(0x02, 0, 104);
    logic::target_t receiver(valet);
    act::subject_t subject(*valet);
    action_->give_condition(subject, receiver, Record(0x24000009), 0, logic::unset_turns, 0, true,
                            nullptr, nullptr);
    // The list holds 39 alone, so this code takes the place of the usual 18 and isn't added beside
    // it.
    EXPECT_EQ(subject.reactions, std::vector<std::int32_t>{39});
}

TEST_F(ConditionGive, AHugOpensOnceTurningTheUser) {
    // The enemy at (2, 2) holds the player at (3, 2): the hug's direction
    // from the holder to the held is 2 (east), so the player turns back to
    // the enemy, (2 + 4) mod 8 = 6.
    auto enemy = Unit(0, 1, 100, 2, 2);
    // The hug has to exist before the grant, because the direction is taken from the pair it
    // links.
    ASSERT_NE(bu::begin_hug(enemy, player_), nullptr);
    logic::target_t receiver(enemy);
    act::subject_t subject(*enemy);
    const auto first = action_->give_condition(subject, receiver, Record(0x24000007), 0,
                                               logic::unset_turns, 0, true, nullptr, nullptr);
    EXPECT_TRUE(first.changed);
    EXPECT_EQ(player_->dir, 6);
    // The opening is noted on the user's target and on the act, not only in the player's
    // direction.
    EXPECT_EQ(user_->hug_started, 1);
    EXPECT_EQ(act_->facing_changed, 1);
    std::size_t hugs = 0;
    for (const std::string& line : Suborders(*act_)) {
        // Each comparison adds 0 or 1, so the sum counts the lines that start with this exact pair
        // of serials and gentle=0.
        hugs += line.rfind("  begin_hug_so unit=" + std::to_string(player_->serial) +
                               " partner=" + std::to_string(enemy->serial) + " gentle=0",
                           0) == 0;
    }
    EXPECT_EQ(hugs, 1u);
    // Held already: no turn, no second opening.
    player_->dir = 1;
    // The direction was set to 1 because it differs from 6, so a second turn would show.
    action_->give_condition(subject, receiver, Record(0x24000007), 0, logic::unset_turns, 0, true,
                            nullptr, nullptr);
    EXPECT_EQ(player_->dir, 1);
    // The count starts again over the whole act, so the expected 1 is the opening from the first
    // grant.
    hugs = 0;
    for (const std::string& line : Suborders(*act_)) {
        hugs += line.rfind("  begin_hug_so", 0) == 0;
    }
    EXPECT_EQ(hugs, 1u);
}

TEST_F(ConditionGive, TheSightGroupTurnsTheUnitByTheFacingStream) {
    auto enemy = Unit(0, 1, 100);
    enemy->dir = 0;
    logic::target_t receiver(enemy);
    act::subject_t subject(*enemy);
    // One unbiased draw below 7 from G6; a draw equal to the own facing
    // (0) becomes 7.
    G6() = 0xABCDEFu;
    tavrin::Xorshift::xorshift_t<32> copy(0xABCDEFu);
    std::int32_t expected = static_cast<std::int32_t>(copy.uniform_below(7));
    // A draw below 7 gives 0 to 6. Replacing the unit's own facing by 7 makes the other seven
    // directions equally likely and rules out a turn that changes nothing: a draw of 4 stays 4, a
    // draw of 0 becomes 7.
    if (expected == 0) {
        expected = 7;
    }
    action_->give_condition(subject, receiver, Record(0x24000006), 0, logic::unset_turns, 0, true,
                            nullptr, nullptr);
    EXPECT_EQ(enemy->dir, expected);
    EXPECT_EQ(subject.after_direction, expected);
    EXPECT_EQ(G6(), copy.state());
    // The unit now awaits the follow-up.
    ASSERT_FALSE(system().globals->per_battle.moved_units.empty());
    // The list holds weak pointers, so the entry is locked before it is compared with the unit.
    // The assertion before it keeps back() from being called on an empty list.
    EXPECT_EQ(system().globals->per_battle.moved_units.back().lock(), enemy);
}

TEST_F(ConditionGive, ATargetsReportFlagsItsDisplayForTheEndOfTheAct) {
    auto enemy = Unit(0, 1);
    logic::target_t target(enemy);
    // 0x24000001's ended text (timing 0) takes the default -1: channel 3.
    logic::report_target_effect_suborders(*act_, target, {0x24000001}, {}, {}, -1);
    // The report only flags the display; the exact list below has the text line and no display
    // order.
    EXPECT_EQ(target.conditions_changed, 1);
    EXPECT_EQ(Suborders(*act_),
              strings{"  show_log_t<3> moment=3 act=41 text=\"K27 [ff8000]Slime[]\" "
                      "suppress=null log_owner=gone"});
}

}  // namespace grant_test
}  // namespace conditions_testing
