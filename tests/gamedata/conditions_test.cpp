/*
 * Checks how a table of timed conditions is counted down, erased from and transferred. The fixture
 * writes two data sets that the operations consult for each entry: condition records, whose flags
 * steer the behaviour, and passive rows, found by id and variant, which supply the kind. Tests
 * fill a table, run one operation and compare the remaining entries with the returned result. That
 * result reports a change only when entries leave a table, and then carries the sorted, unique
 * kinds from before the change.
 */
#include <cstring>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/items/passives.h"
#include "gamedata/unit_tables/conditions.h"
#include "passives_test_util.h"

namespace passives_test {
namespace {

using info::passive_kind;

// Each id with a row has its own kind, so a list of kinds shows which entries are present. The
// enum is unscoped so that its values pass as std::int32_t without casts.
enum : std::int32_t {
    plain = 0x24000001,      // no flags; row kind 10, flagged row variant 2 kind 11
    paused = 0x24000002,     // C2: paused, reported on expiry; row kind 12
    lasting = 0x24000003,    // A5: never advances; row kind 13
    unhalved = 0x24000004,   // not halved; row kind 14
    kept = 0x24000005,       // A1: kept on valet placement; row kind 15
    moving = 0x24000006,     // A6: transferable; row kind 16
    held_back = 0x24000007,  // A6 and A2; row kind 17
    no_record = 0x24000009,  // a row but no record; row kind 19
    modifier = 0x2C000099,   // modifier rows aimed at `plain`
};

class Conditions : public PassiveTest {
protected:
    // The framework calls only this override, so the base set-up has to be called explicitly.
    void SetUp() override {
        PassiveTest::SetUp();
        // The second argument holds the A flags by bit, 0x02 for A1, 0x20 for A5 and 0x44 for A6
        // with A2; the third holds the C flags. `unhalved` is written with the same flags as
        // `plain`, so flags are not what tells them apart. `no_record` must stay out of this list.
        write_conditions({
            condition(plain, 0),
            condition(paused, 0, 0x04),
            condition(lasting, 0x20),
            condition(unhalved, 0),
            condition(kept, 0x02),
            condition(moving, 0x40),
            condition(held_back, 0x44),
        });
        info::passiveinf_t m1 = row(modifier, 1, 90, 0, 0, plain);
        info::passiveinf_t m2 = row(modifier, 2, 90, 0, 0, plain);
        info::passiveinf_t m3 = row(modifier, 3, 90, 0, 0, paused);
        // The factor is written straight into the row's bytes at offset 32. This has to happen
        // before the list below, which copies the rows. 0.25 is exact in binary, so the expected
        // steps are exact too.
        for (info::passiveinf_t* m : {&m1, &m2, &m3}) {
            const float factor = 0.25f;
            std::memcpy(m->bytes + 32, &factor, 4);
        }
        write_passives({
            row(plain, 1, 10),
            row(plain, 2, 11, 0x01),
            row(paused, 1, 12),
            row(lasting, 1, 13),
            row(unhalved, 1, 14),
            row(kept, 1, 15),
            row(moving, 1, 16),
            row(held_back, 1, 17),
            row(no_record, 1, 19),
            m1,
            m2,
            m3,
        });
    }

    // The argument order differs from make_condition_entry: here the turns come before the
    // variant, so that the variant can default to 1.
    static data::condition_entry_t entry(std::int32_t id, double turns, std::int32_t variant = 1) {
        return data::make_condition_entry(id, variant, turns);
    }
    // The ids come in the table's own iteration order, so compare them only for a single entry or
    // for the same table before and after.
    static std::vector<std::int32_t> ids(const data::condition_table_t& table) {
        std::vector<std::int32_t> out;
        for (const data::condition_entry_t& e : table) {
            out.push_back(e.id);
        }
        return out;
    }
    // Returns the first match, so it suits only ids that occur once in the table. A missing id
    // fails the test but does not stop it, as the fatal assertions cannot be used in a function
    // that returns a value.
    static double value_of(const data::condition_table_t& table, std::int32_t id) {
        for (const data::condition_entry_t& e : table) {
            if (e.id == id) {
                return e.value;
            }
        }
        ADD_FAILURE() << "no entry " << id;
        return 0.0;
    }
    // The number of advances until the entry is gone (at most 10).
    static int advances_to_expire(std::int32_t id, double turns, bool halve) {
        // An answer of 0 means that the entry outlived all ten advances, which is how a condition
        // that never expires is recognised.
        data::condition_table_t table;
        table.insert(entry(id, turns));
        for (int n = 1; n <= 10; ++n) {
            data::advance_conditions(table, {}, halve, false, nullptr);
            if (table.empty()) {
                return n;
            }
        }
        return 0;
    }
};

TEST_F(Conditions, AdvanceExpiresBelowMinusOneTenth) {
    struct case_t {
        std::int32_t id;
        double turns;
        bool halve;
        int advances;
    };
    const std::vector<case_t> cases = {
        {plain, 1.0, false, 2},                              // 0, then -1
        {plain, 0.0, false, 1},    {plain, 0.95, false, 2},  // -0.05 stays
        {plain, 1.0, true, 3},                               // 0.5, 0, -0.5
        {unhalved, 1.0, true, 2},  {unhalved, 1.0, false, 2},
        {no_record, 1.0, true, 2},  // without a record: 1 a turn, never halved
        {lasting, 0.0, false, 0},   // never
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(advances_to_expire(c.id, c.turns, c.halve), c.advances)
            << std::hex << c.id << " " << c.turns << " " << c.halve;
    }
}

TEST_F(Conditions, ModifiersAimedAtTheConditionAddCountTimesFactor) {
    const std::span<const info::passiveinf_t> mods = info::equal_range_passiveinf(modifier);
    // Fatal on purpose: the lines below index three rows and keep pointers to them.
    ASSERT_EQ(mods.size(), 3u);
    // Two rows of count 2 and factor 0.25 aimed at `plain`: step 2.
    const data::passive_counts_t modifiers = {{&mods[0], 2}, {&mods[1], 2}, {&mods[2], 5}};
    data::condition_table_t table;
    table.insert(entry(plain, 5.0));
    table.insert(entry(unhalved, 5.0));
    // The step for `plain` is 1 + 2 * 0.25 + 2 * 0.25 = 2, which takes 5 to 3. The third modifier
    // aims at `paused`, so its count of 5 adds nothing here and `unhalved` loses just 1.
    data::advance_conditions(table, modifiers, false, false, nullptr);
    EXPECT_DOUBLE_EQ(value_of(table, plain), 3.0);
    EXPECT_DOUBLE_EQ(value_of(table, unhalved), 4.0);
    // Halved: the whole step.
    data::advance_conditions(table, modifiers, true, false, nullptr);
    // Halving applies after the modifiers are added: 2 / 2 = 1 takes 3 to 2, where halving only
    // the basic 1 would give 1.5. `unhalved` still loses a full 1.
    EXPECT_DOUBLE_EQ(value_of(table, plain), 2.0);
    EXPECT_DOUBLE_EQ(value_of(table, unhalved), 3.0);
}

TEST_F(Conditions, PausedEntriesWaitAndAreReportedOnExpiry) {
    data::condition_table_t table;
    table.insert(entry(paused, 0.0));
    table.insert(entry(plain, 0.0));
    table.insert(entry(lasting, 0.0));
    std::vector<std::int32_t> expired;
    // The fourth argument is the pause. `paused` keeps its 0.0 while it is set and falls to -1 in
    // the next call, which runs without it. `lasting` stays at 0.0 through both.
    auto result = data::advance_conditions(table, {}, false, true, &expired);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(ids(table).size(), 2u);
    EXPECT_DOUBLE_EQ(value_of(table, paused), 0.0);
    EXPECT_TRUE(expired.empty());  // `plain` went but is not reported
    result = data::advance_conditions(table, {}, false, false, &expired);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(expired, (std::vector<std::int32_t>{paused}));
    EXPECT_EQ(ids(table), (std::vector<std::int32_t>{lasting}));
    EXPECT_DOUBLE_EQ(value_of(table, lasting), 0.0);
    // Nothing to erase: unchanged, no kinds; no expired list is fine.
    result = data::advance_conditions(table, {}, false, false, nullptr);
    // `lasting` is still in the table, yet no kinds are returned, because they accompany an
    // erasure only.
    EXPECT_FALSE(result.changed);
    EXPECT_TRUE(result.kinds_before.empty());
}

TEST_F(Conditions, KindsBeforeDescribeTheTableBeforeTheChange) {
    data::condition_table_t table;
    table.insert(entry(lasting, 1.0));
    table.insert(entry(plain, 0.0));
    table.insert(entry(kept, 4.0));
    table.insert(entry(plain, 0.0, 7));  // no row: key 0
    const auto result = data::advance_conditions(table, {}, false, false, nullptr);
    EXPECT_TRUE(result.changed);
    // The entries went in as 13, 10, 15 and 0, so the list is sorted and not in insertion order.
    // Variant 7 finds no row but shares the record of `plain`, so it counts down and expires like
    // the others.
    EXPECT_EQ(result.kinds_before, (std::vector<std::int32_t>{0, 10, 13, 15}));
    EXPECT_EQ(data::sorted_unique_keys(table), (std::vector<std::int32_t>{13, 15}));
}

TEST_F(Conditions, EraseRules) {
    auto fill = [](data::condition_table_t& table) {
        table.insert(entry(plain, 3.0));      // kind 10
        table.insert(entry(plain, 3.0, 2));   // kind 11, row flag bit 0
        table.insert(entry(kept, 3.0));       // kind 15, A1
        table.insert(entry(no_record, 3.0));  // kind 19, no record
        table.insert(entry(plain, 3.0, 7));   // no row
    };
    struct case_t {
        const char* name;
        // Lambdas without captures convert to this pointer type, which gives the three operations
        // one signature although the first also needs an id.
        data::advance_conditions_result_t (*erase)(data::condition_table_t&);
        std::vector<std::int32_t> kinds_left;
    };
    // Erasing by id ignores the variant and takes all three `plain` entries. Erasing the flagged
    // ones takes kind 11 and also the entry without a row, as key 0 is gone afterwards, but spares
    // `no_record`, which has an unflagged row. Erasing the unkept ones leaves only the entry whose
    // record has A1, so a missing record counts as not kept.
    const std::vector<case_t> cases = {
        {"by id",
         [](data::condition_table_t& t) { return data::erase_conditions_by_id(t, plain); },
         {15, 19}},
        {"flagged",
         [](data::condition_table_t& t) { return data::erase_flagged_conditions(t); },
         {10, 15, 19}},
        {"unkept",
         [](data::condition_table_t& t) { return data::erase_unkept_conditions(t); },
         {15}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        data::condition_table_t table;
        fill(table);
        const auto result = c.erase(table);
        EXPECT_TRUE(result.changed);
        EXPECT_EQ(result.kinds_before, (std::vector<std::int32_t>{0, 10, 11, 15, 19}));
        EXPECT_EQ(data::sorted_unique_keys(table), c.kinds_left);
        // Nothing more to erase.
        const auto again = c.erase(table);
        EXPECT_FALSE(again.changed);
        EXPECT_TRUE(again.kinds_before.empty());
    }
    data::condition_table_t empty;
    EXPECT_FALSE(data::erase_unkept_conditions(empty).changed);
}

// Counting down by id ignores flag A5: `lasting` goes from 1 to 0 and then to -1, where it is
// erased. Other ids keep their value. The first call reports no change although the value moved,
// since only an erasure counts.
TEST_F(Conditions, CountDownOfOneCondition) {
    data::condition_table_t table;
    table.insert(entry(lasting, 1.0));
    table.insert(entry(plain, 1.0));
    auto result = data::advance_conditions_by_id(table, lasting);
    EXPECT_FALSE(result.changed);
    EXPECT_DOUBLE_EQ(value_of(table, lasting), 0.0);
    EXPECT_DOUBLE_EQ(value_of(table, plain), 1.0);
    result = data::advance_conditions_by_id(table, lasting);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.kinds_before, (std::vector<std::int32_t>{10, 13}));
    EXPECT_EQ(ids(table), (std::vector<std::int32_t>{plain}));
    // An entry without a record goes, whatever the id.
    table.insert(entry(no_record, 5.0));
    // No `lasting` entry is left at this point, and `no_record` has five turns to go, yet it is
    // erased.
    result = data::advance_conditions_by_id(table, lasting);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(ids(table), (std::vector<std::int32_t>{plain}));
}

TEST_F(Conditions, TransferMovesTransferableEntries) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        data::condition_table_t source;
        data::condition_table_t destination;
        source.insert(entry(moving, 2.5));
        source.insert(entry(held_back, 3.0));
        source.insert(entry(plain, 1.0));
        source.insert(entry(no_record, 1.0));
        destination.insert(entry(kept, 1.0));
        // The destination comes first. With `keep` set, flag A2 holds an entry back even though A6
        // would let it move; without it, A6 alone decides. Entries lacking A6 or a record stay in
        // the source. Both lists of kinds are taken before anything moves.
        const auto result = data::transfer_conditions(destination, source, keep);
        EXPECT_TRUE(result.changed);
        EXPECT_EQ(result.source_kinds_before, (std::vector<std::int32_t>{10, 16, 17, 19}));
        EXPECT_EQ(result.destination_kinds_before, (std::vector<std::int32_t>{15}));
        if (keep) {
            EXPECT_EQ(data::sorted_unique_keys(source), (std::vector<std::int32_t>{10, 17, 19}));
            EXPECT_EQ(data::sorted_unique_keys(destination), (std::vector<std::int32_t>{15, 16}));
        } else {
            EXPECT_EQ(data::sorted_unique_keys(source), (std::vector<std::int32_t>{10, 19}));
            EXPECT_EQ(data::sorted_unique_keys(destination),
                      (std::vector<std::int32_t>{15, 16, 17}));
        }
        EXPECT_DOUBLE_EQ(value_of(destination, moving), 2.5);
    }
}

// All 20 entries are transferable, so a real move would insert into and erase from the very table
// being walked. The call has to leave them alone and report no change. The size check also shows
// that entries with the same id and variant are kept side by side.
TEST_F(Conditions, TransferIntoItselfChangesNothing) {
    data::condition_table_t table;
    for (int i = 0; i < 20; ++i) {
        table.insert(entry(moving, i));
    }
    const std::vector<std::int32_t> before = ids(table);
    const auto result = data::transfer_conditions(table, table, false);
    EXPECT_FALSE(result.changed);
    EXPECT_TRUE(result.source_kinds_before.empty());
    EXPECT_TRUE(result.destination_kinds_before.empty());
    EXPECT_EQ(ids(table), before);
    EXPECT_EQ(table.size(), 20u);
    // Nothing transferable: unchanged.
    data::condition_table_t other;
    data::condition_table_t plain_source;
    plain_source.insert(entry(plain, 1.0));
    EXPECT_FALSE(data::transfer_conditions(other, plain_source, false).changed);
}

TEST_F(Conditions, EraseWhileWalkingVisitsEveryEntryOnce) {
    // Enough entries to grow the table: every expired entry goes, every
    // other one is advanced exactly once.
    data::condition_table_t table;
    for (int i = 0; i < 300; ++i) {
        table.insert(entry(i % 2 == 0 ? plain : kept, i % 2 == 0 ? 0.0 : 5.0));
    }
    data::advance_conditions(table, {}, false, false, nullptr);
    EXPECT_EQ(table.size(), 150u);
    // A kept entry starts at 5.0, so 3.0 here would mean that it was visited twice and 5.0 that it
    // was skipped.
    for (const data::condition_entry_t& e : table) {
        EXPECT_EQ(e.id, kept);
        EXPECT_DOUBLE_EQ(e.value, 4.0);
    }
}

}  // namespace
}  // namespace passives_test
