// A unit's passive abilities: the three sources of every query, the common
// set of group 0x2400002F under the floor's setting, the kind-specific
// collectors, and the grants of passive groups with their strengths.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "battle/rules/unit/unit.h"
#include "gamedata/saves/reset.h"
#include "tools/battle_kit/state/game_seeder.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "unit_data_fixture.h"

namespace battle_passives_test {

namespace {

using namespace unit_data;
namespace unit = tavrin::battle::unit;
using unit::kind95_value_t;

constexpr std::int32_t common_group = 0x2400002F;
// Key of the rows that give_own hands to a unit. Tests needing several carriers count upward from
// it, so a new fixed carrier used beside them must not fall on a key in use: the turn state test
// takes 0x7001 to 0x7009.
constexpr std::int32_t own_carrier = 0x7000;
constexpr std::int32_t group = 0x24000010;

class UnitPassives : public UnitData {
protected:
    // The two records differ in id and in flags_70. They are fixture members because units are
    // made from their addresses, so they have to outlive the units of a test.
    const info::unitinf_t plain_ = battle_kit::unit_row({.id = 5});
    const info::unitinf_t flagged_ = battle_kit::unit_row({.id = 6, .flags_70 = 0x02});
};

TEST_F(UnitPassives, TheCommonSetFollowsTheFloorSetting) {
    write_passives({passive(common_group, 40, 1), passive(common_group, 41, 2)});
    state_.floor_settings.common_passives = true;
    auto u = make_unit(&plain_);
    EXPECT_TRUE(u->has_passive(40));
    EXPECT_TRUE(u->has_passive(41));
    EXPECT_FALSE(u->has_passive(42));
    EXPECT_EQ(u->common_passives()->size(), 2u);
    // A second unit shares the set while the first holds it.
    auto other = make_unit(&plain_);
    // This compares the pointers and not the contents: two equal sets gathered separately would
    // fail here.
    EXPECT_EQ(other->common_passives(), u->common_passives());

    // Dropped and rebuilt under a cleared setting: empty.
    unit::reset_common_passives(globals_);
    // The first unit is still alive and holds the filled set, so the setting change alone would
    // not prove a rebuild. The explicit reset has to come before the next unit asks for its set.
    state_.floor_settings.common_passives = false;
    auto later = make_unit(&plain_);
    EXPECT_FALSE(later->has_passive(40));
    EXPECT_TRUE(later->common_passives()->empty());
}

TEST_F(UnitPassives, AFlaggedRecordNeverSeesTheCommonGroup) {
    write_passives({passive(common_group, 40, 1)});
    state_.floor_settings.common_passives = true;
    auto u = make_unit(&flagged_);
    EXPECT_FALSE(u->has_passive(40));
    EXPECT_TRUE(u->passives_of(40).empty());
    EXPECT_TRUE(u->common_passives()->empty());
    // The shared set is not the flagged unit's empty one.
    auto other = make_unit(&plain_);
    // The order matters: the flagged unit has asked first, so if its empty set had been stored as
    // the shared one, this plain unit would be given it and kind 40 would be missing.
    EXPECT_TRUE(other->has_passive(40));
    EXPECT_NE(other->common_passives(), u->common_passives());
}

TEST_F(UnitPassives, QueriesCombineTheThreeSources) {
    // The three rows share kind 50 and differ in value, so a value names its source: 1 the unit's
    // own carrier, 2 the granted group, 3 the common group. The order of the values then shows the
    // order in which the sources are read.
    write_passives(
        {passive(own_carrier, 50, 1), passive(group, 50, 2), passive(common_group, 50, 3)});
    state_.floor_settings.common_passives = true;
    const info::conditioninf_t source = condition(group);
    auto u = make_unit(&plain_);
    give_own(*u, own_carrier);
    u->add_passive_group(&source, 1.0);
    const tavrin::data::passive_counts_t rows = u->passives_of(50);
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::int32_t> values;
    for (const auto& [row, count] : rows) {
        // The first parameter of a row is the value given as third argument to passive(). The
        // count is 1 because no source supplies the same row twice.
        values.push_back(row->parameter(0));
        EXPECT_EQ(count, 1u);
    }
    EXPECT_EQ(values, (std::vector<std::int32_t>{1, 2, 3}));
    std::int32_t sum = 0;
    // The callback returns false to go on to the next row, so the visit reaches the three sources
    // and the sum is 1 + 2 + 3 = 6. As no row was accepted, any_passive itself returns false.
    EXPECT_FALSE(u->any_passive(50, [&sum](const info::passiveinf_t& row) {
        sum += row.parameter(0);
        return false;
    }));
    EXPECT_EQ(sum, 6);
    // Without a group table the own table still answers.
    u->has_groups = false;
    EXPECT_TRUE(u->has_passive(50));
}

TEST_F(UnitPassives, TheTurnStatesOfKinds27And28) {
    struct case_t {
        std::vector<std::pair<std::int32_t, std::int32_t>> rows;  // {kind, value}
        std::int32_t state27;
        std::int32_t state28;
    };
    // Alone, a kind 27 row gives 1 for value 0 and -1 for another value, and kind 28 has the signs
    // the other way round. Together, a zero row of one kind silences the state of the other: with
    // {27, 0} and {28, 3} state 28 drops from 1 to 0 while state 27 stays 1. Two zero rows silence
    // each other, and two nonzero rows both count.
    const std::vector<case_t> cases = {
        {{}, 0, 0},
        {{{27, 0}}, 1, 0},
        {{{27, 1}}, -1, 0},
        {{{28, 0}}, 0, -1},
        {{{28, 5}}, 0, 1},
        {{{27, 0}, {28, 0}}, 0, 0},
        {{{27, 1}, {28, 0}}, 0, -1},
        {{{27, 0}, {28, 3}}, 1, 0},
        {{{27, 2}, {28, 3}}, -1, 1},
    };
    std::int32_t carrier = own_carrier;
    std::vector<info::passiveinf_t> rows;
    for (const case_t& c : cases) {
        // Case i owns carrier own_carrier + 1 + i, so one table serves the nine cases without
        // mixing their rows. Case 0 has no rows, which makes 0x7001 a carrier that the table does
        // not know.
        ++carrier;
        for (const auto& [kind, value] : c.rows) {
            rows.push_back(passive(carrier, kind, value));
        }
    }
    write_passives(rows);
    // The second loop must count the carriers exactly as the first did, starting again from the
    // base and stepping before use. Otherwise a case would be checked against the rows of its
    // neighbour.
    carrier = own_carrier;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ++carrier;
        auto u = make_unit(&plain_);
        give_own(*u, carrier);
        EXPECT_EQ(u->kind27_state(), cases[i].state27) << "case " << i;
        EXPECT_EQ(u->kind28_state(), cases[i].state28) << "case " << i;
    }
}

TEST_F(UnitPassives, Kind119MultipliersAreTheLargestFloats) {
    write_passives({passive(own_carrier, 119, 0, 0.5f, 0.7f),
                    passive(own_carrier + 1, 119, 0, 0.5f, 0.7f),
                    passive(own_carrier + 1, 119, 0, 0.25f, 0.9f)});
    auto alone = make_unit(&plain_);
    give_own(*alone, own_carrier);
    EXPECT_EQ(alone->kind119_multipliers(), (std::pair{0.5f, 0.7f}));
    auto two = make_unit(&plain_);
    give_own(*two, own_carrier + 1);
    // The maximum is taken for each float separately: 0.5 comes from the first row and 0.9 from
    // the second, a pair that no single row holds.
    EXPECT_EQ(two->kind119_multipliers(), (std::pair{0.5f, 0.9f}));
    auto none = make_unit(&plain_);
    // The pair of ones is the answer for a unit without such rows. It is not a lower bound for the
    // maximum, since the lone row above gives 0.5 and 0.7 unchanged.
    EXPECT_EQ(none->kind119_multipliers(), (std::pair{1.0f, 1.0f}));
}

TEST_F(UnitPassives, Kind32And95ValuesSkipZeros) {
    write_passives({passive(own_carrier, 32, 7, 0, 0, 3), passive(own_carrier, 32, 0, 0, 0, 7),
                    passive(own_carrier, 95, 4), passive(own_carrier, 95, 0),
                    passive(own_carrier, 119, 0, 2.0f, 3.0f)});
    auto u = make_unit(&plain_);
    give_own(*u, own_carrier);
    // A row offers its value and then its last integer, and zeros are left out: (7, 3) gives 7 and
    // 3, (0, 7) gives 7. The plain list keeps row order and duplicates, while the sorted one holds
    // 7 once.
    EXPECT_EQ(u->kind32_values(), (std::vector<std::int32_t>{7, 3, 7}));
    EXPECT_EQ(u->kind32_values_sorted(), (std::vector<std::int32_t>{3, 7}));
    // The row of value 0 is dropped. The floats 2 and 3 come from the unit's kind 119 row, as the
    // kind 95 rows are written without floats of their own.
    EXPECT_EQ(u->kind95_values(nullptr), (std::vector<kind95_value_t>{{4, 2.0f, 3.0f}}));
    auto none = make_unit(&plain_);
    EXPECT_TRUE(none->kind32_values().empty());
    EXPECT_TRUE(none->kind95_values(nullptr).empty());
}

TEST_F(UnitPassives, SkillPassivesNeedTheSkillFlag) {
    write_passives({passive(own_carrier, 86, 2)});
    auto u = make_unit(&plain_);
    give_own(*u, own_carrier);
    // The two skills differ in their id and in the 0x20 of the last argument, which decides
    // whether the kind 86 row applies. A null skill is accepted and gives an empty result.
    const info::skillinf_t flagged = skill(0x22000100, 0x22000001, 0, 0x20);
    const info::skillinf_t unflagged = skill(0x22000101, 0x22000001);
    EXPECT_EQ(u->skill_passives(&flagged).size(), 1u);
    EXPECT_TRUE(u->skill_passives(&unflagged).empty());
    EXPECT_TRUE(u->skill_passives(nullptr).empty());
}

// Adds a table of three groups to the unit fixture. The first group has two kinds, so one grant of
// it makes two entries, while the other two groups make one each.
class PassiveGrants : public UnitPassives {
protected:
    void SetUp() override {
        // GoogleTest calls just the most derived SetUp, so the base one has to be called here,
        // before the table is written.
        UnitPassives::SetUp();
        write_passives({passive(group, 60, 1), passive(group, 61, 1), passive(0x24000015, 62, 1),
                        passive(0x24000011, 63, 1)});
    }
    // Collects the strengths stored under one kind in table order, one for each entry. Several
    // sources of a kind therefore give several values, and an empty result means that the kind is
    // not granted.
    static std::vector<double> strengths(const tavrin::data::condition_table_t& table,
                                         std::int32_t kind) {
        std::vector<double> out;
        for (const tavrin::data::condition_entry_t& entry : table) {
            if (entry.key == kind) {
                out.push_back(entry.value);
            }
        }
        return out;
    }
};

TEST_F(PassiveGrants, TheGreatestStrengthOfASourceStays) {
    const info::conditioninf_t source = condition(group);
    auto u = make_unit(&plain_);
    const unit::grant_result_t first = u->add_passive_group(&source, 3.0);
    EXPECT_TRUE(first.changed);
    EXPECT_TRUE(first.keys_before.empty());
    const unit::grant_result_t second = u->add_passive_group(&source, 5.0);
    // The keys are those held before the call, so the first grant reported none and this one
    // reports the two kinds that the first grant brought.
    EXPECT_EQ(second.keys_before, (std::vector<std::int32_t>{60, 61}));
    u->add_passive_group(&source, 4.0);
    // Strengths 3, 5 and 4 were granted in turn. The 5 replaced the 3 and the later 4 did not
    // lower it, and no second entry was added for the same source.
    EXPECT_EQ(strengths(u->groups, 60), (std::vector<double>{5.0}));
    EXPECT_EQ(strengths(u->groups, 61), (std::vector<double>{5.0}));
    EXPECT_EQ(u->passive_group_list().size(), 2u);
    // Another source of the same group keeps its own entry.
    const info::conditioninf_t other = condition(group);
    // This condition is built with the same arguments as the first one, so what tells the two
    // sources apart is the address of the record and not its group number.
    u->add_passive_group(&other, 1.0);
    EXPECT_EQ(strengths(u->groups, 60).size(), 2u);
    // A group without rows grants nothing.
    const info::conditioninf_t empty = condition(0x24000099);
    EXPECT_FALSE(u->add_passive_group(&empty, 1.0).changed);
}

TEST_F(PassiveGrants, KeysBySourceAndTheFlaggedOnes) {
    const info::conditioninf_t flagged = condition(group, 0x01);
    const info::conditioninf_t plain = condition(0x24000011);
    auto u = make_unit(&plain_);
    u->add_passive_group(&flagged, 1.0);
    u->add_passive_group(&plain, 1.0);
    // The flagged source brought kinds 60 and 61. Kind 63 came from a condition without the 0x01
    // and stays out of the list, though the unit holds it too.
    EXPECT_EQ(u->flagged_granted_keys(), (std::vector<std::int32_t>{60, 61}));
    EXPECT_EQ(u->granted_keys_of(0x24000011), (std::vector<std::int32_t>{63}));
    const unit::grant_result_t cleared = u->clear_granted();
    EXPECT_TRUE(cleared.changed);
    EXPECT_EQ(cleared.keys_before, (std::vector<std::int32_t>{60, 61, 63}));
    EXPECT_TRUE(u->groups.empty());
    // Clearing an empty table reports no change, so the result tells a caller whether something
    // was really removed.
    EXPECT_FALSE(u->clear_granted().changed);
}

TEST_F(PassiveGrants, TheDecayingGroupLosesOneAndExpiresBelowMinusATenth) {
    const info::conditioninf_t decaying = condition(0x24000015);
    auto u = make_unit(&plain_);
    u->add_passive_group(&decaying, 1.0);
    // The step takes the strength from 1.0 to 0.0, which is still above -0.1, so the entry stays.
    // The result reports no change although the strength moved, since changed stands for a lost
    // entry here.
    EXPECT_FALSE(u->decay_group_24000015().changed);
    EXPECT_EQ(strengths(u->groups, 62), (std::vector<double>{0.0}));
    // The second step reaches -1.0, below the limit, and the entry goes. Its kind can still be
    // read from keys_before.
    const unit::grant_result_t gone = u->decay_group_24000015();
    EXPECT_TRUE(gone.changed);
    EXPECT_EQ(gone.keys_before, (std::vector<std::int32_t>{62}));
    EXPECT_TRUE(u->groups.empty());
}

TEST_F(PassiveGrants, InheritingTakesTheMarkedSourcesAndCopyingReplaces) {
    const info::conditioninf_t a = condition(group, 0, 0x20);
    const info::conditioninf_t b = condition(0x24000011, 0, 0x40);
    auto from = make_unit(&plain_);
    from->add_passive_group(&a, 2.0);
    from->add_passive_group(&b, 3.0);
    auto to = make_unit(&plain_);
    // The first switch admits sources marked 0x20, the second is for the other mark. With both off
    // nothing is taken over, even though the giver has three entries.
    EXPECT_TRUE(unit::inherit_passives(*to, *from, false, false).groups.empty());
    const unit::inherit_result_t only_a = unit::inherit_passives(*to, *from, true, false);
    // The list has one element for each inherited entry and not for each group: kinds 60 and 61
    // came from the same group, so its number appears twice.
    EXPECT_EQ(only_a.groups, (std::vector<std::int32_t>{group, group}));
    EXPECT_TRUE(only_a.keys_before.empty());
    EXPECT_EQ(strengths(to->groups, 60), (std::vector<double>{2.0}));
    EXPECT_TRUE(strengths(to->groups, 63).empty());

    auto copy = make_unit(&plain_);
    // The target starts with a stronger grant from the same source. Copying replaces the table
    // instead of merging it, so the 3.0 of the giver wins below, where the greatest strength rule
    // of a grant would have kept 9.0.
    copy->add_passive_group(&b, 9.0);
    unit::copy_passive_groups(*copy, *from);
    EXPECT_EQ(copy->groups.size(), 3u);
    EXPECT_EQ(strengths(copy->groups, 63), (std::vector<double>{3.0}));
    // Copying a unit onto itself must leave its three entries alone. An implementation that
    // emptied the target before reading the source would lose them here.
    unit::copy_passive_groups(*copy, *copy);
    EXPECT_EQ(copy->groups.size(), 3u);
}

TEST_F(UnitPassives, AResetOfTheGameDataDropsTheCachedRows) {
    // The battle learns of the reset through its game link.
    battle_kit::game_seeder_t game;
    state_.attach_game(&game);
    write_passives({passive(common_group, 40, 1)});
    state_.floor_settings.common_passives = true;
    auto u = make_unit(&plain_);
    EXPECT_TRUE(u->has_passive(40));
    // After the reset the rows behind this set are gone, so the test goes on to compare the
    // pointer and must not read through it.
    const unit::common_passive_ptr before = u->common_passives();
    // The reset frees the rows the set points into; the next query builds
    // it again from the reloaded table.
    tavrin::data::reset_all();
    // The new table has kind 41 in place of 40, and the unit is the same one as before. A set kept
    // across the reset would fail both checks that follow.
    write_passives({passive(common_group, 41, 1)});
    EXPECT_FALSE(u->has_passive(40));
    EXPECT_TRUE(u->has_passive(41));
    EXPECT_NE(u->common_passives(), before);
}

TEST_F(UnitPassives, TheCachedRowsFollowTheResetCountOfTheGameLink) {
    battle_kit::game_seeder_t game;
    state_.attach_game(&game);
    write_passives({passive(common_group, 40, 1)});
    state_.floor_settings.common_passives = true;
    auto u = make_unit(&plain_);
    const unit::common_passive_ptr before = u->common_passives();
    // Asking twice without a change gives the same set. Without this check the difference below
    // could come from a set that is rebuilt at each query.
    EXPECT_EQ(u->common_passives(), before);
    // The link's count moves with the process's own left alone: the set is
    // gathered again.
    ++game.generation;
    EXPECT_NE(u->common_passives(), before);
}

TEST_F(UnitPassives, TheItemPoolDrawsOnceFromACopyOverTheRecordsInItsRanges) {
    std::vector<info::unitinf_t> records;
    for (const std::int32_t id : {0x1010, 0x1011, 0x1013, 0x1020, 0x1030}) {
        records.push_back(battle_kit::unit_row({.id = id}));
    }
    gamedata_test::write_table(tree_, "btUnit", records);
    // The unit table was written directly to the tree, so tables already loaded have to be dropped
    // before the new records can be seen.
    info::invalidate_tables();
    // Its range runs over the whole signed 32-bit span. The width of that range does not fit into
    // a signed 32-bit number, and stepping through it id by id would take billions of steps.
    constexpr std::int32_t wide_carrier = 0x7084;
    // Ranges 0x1010..0x1013 (0x1012 has no record), 0x1020..0x1025 and one
    // with no record at all: four ids in row order.
    write_passives({passive(own_carrier, 84, 0x1010, 0, 0, 0x1013),
                    passive(own_carrier, 84, 0x1020, 0, 0, 0x1025),
                    passive(own_carrier, 84, 0x2000, 0, 0, 0x2FFF),
                    passive(wide_carrier, 84, INT32_MIN, 0, 0, INT32_MAX)});
    const struct {
        const char* what;
        std::int32_t carrier;
        // The expected pool, in the order in which a draw indexes it. Id 5 of the unit itself is
        // absent because that record is not in the table written above.
        std::vector<std::int32_t> ids;
    } cases[] = {
        {"no kind-84 row: id 0 and no draw", 0, {}},
        {"the listed records", own_carrier, {0x1010, 0x1011, 0x1013, 0x1020}},
        {"the widest range lists every record",
         wide_carrier,
         {0x1010, 0x1011, 0x1013, 0x1020, 0x1030}},
    };
    std::set<std::int32_t> drawn;
    for (const auto& c : cases) {
        for (const std::uint64_t seed : {0x0123456789ABCDEFull, 0x2Bull, 0xFEDCBA9876543210ull,
                                         0x0000000100000000ull, 0x5555AAAA5555AAAAull}) {
            auto u = make_unit(&plain_);
            if (c.carrier != 0) {
                give_own(*u, c.carrier);
            }
            u->seeds = tavrin::Xorshift::xorshift_t<64>(seed);
            const unit::unit_t::item_pool_t pool = u->item_pool();
            EXPECT_EQ(u->seeds.state(), seed) << c.what << ": the unit's own state stays";
            tavrin::Xorshift::xorshift_t<64> copy(seed);
            // With nothing to draw from, the returned state must equal the seed: a draw made
            // before the emptiness check would show as a moved state.
            if (c.ids.empty()) {
                EXPECT_EQ(pool.id, 0) << c.what;
                EXPECT_EQ(pool.state.state(), seed) << c.what;
                continue;
            }
            const std::uint32_t draw = copy.next();
            // The entry is the draw modulo the pool size: over the four listed records a draw of
            // 10 gives index 2, which is 0x1013. Changing the order of the pool changes the result
            // for a given seed.
            EXPECT_EQ(pool.id, c.ids[draw % c.ids.size()]) << c.what << " " << seed;
            EXPECT_EQ(pool.state.state(), copy.state()) << c.what << ": one draw";
            drawn.insert(pool.id);
        }
    }
    // Guards the checks above against a pool that gives the same entry for each seed.
    EXPECT_GT(drawn.size(), 2u) << "the seeds reach several entries";
}

}  // namespace

}  // namespace battle_passives_test
