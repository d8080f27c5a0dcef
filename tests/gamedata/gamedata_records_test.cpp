// The status, dungeon, second dungeon, result and drop records: defaults,
// the generators derived from the seed variables, claims, the documents and
// the condition table.

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"
#include "gamedata/unit_tables/condition_table.h"
#include "gamedata_test_util.h"
#include "saved_state_reset.h"
#include "support/file_tree.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace {

using namespace tavrin::data;
using bytes_t = std::vector<std::uint8_t>;
using tavrin::tdl::writer_t;

class Records : public ::testing::Test {
protected:
    // The saved state is shared by the whole process, so it is reset on both sides: before,
    // against what earlier tests left, and after, for the tests that follow.
    void SetUp() override { gamedata_test::ResetSavedState(); }
    void TearDown() override { gamedata_test::ResetSavedState(); }

    // Fills variables 8 to 11, from which a dungeon record derives its generators when it is made.
    // Call it before the first dungeon_state() or after a drop; otherwise the record at hand was
    // derived from older seeds.
    static void set_seeds(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w) {
        set_int_value(8, static_cast<std::int32_t>(x));
        set_int_value(9, static_cast<std::int32_t>(y));
        set_int_value(10, static_cast<std::int32_t>(z));
        set_int_value(11, static_cast<std::int32_t>(w));
    }
};

TEST(NextDerivedSeed, StepsAndReplacesZeroWords) {
    RandomState128 s{1, 2, 3, 4};
    // The returned value is also the first word of the new state, here and in the zero case below.
    EXPECT_EQ(next_derived_seed(s), 0x80000003u);
    EXPECT_EQ(s, (RandomState128{0x80000003u, 3, 2, 0x80000002u}));
    // Every word becomes 0: the fixed words fill in, each from the others.
    RandomState128 zero{1, 0xFFFFFFFFu, 1, 0xFFFFFFFFu};
    EXPECT_EQ(next_derived_seed(zero), 123456789u);
    EXPECT_EQ(zero, (RandomState128{123456789u, 123456789u, 521288629u, 521288629u}));
}

TEST_F(Records, DungeonGeneratorsFollowTheSeedVariables) {
    set_seeds(1, 2, 3, 4);
    dungeon_state_t& dungeon = dungeon_state();
    EXPECT_EQ(dungeon.generator(1), 0x80000003u);
    // Repeats the derivation on a local state: G1 to G30 are thirty successive results of one
    // chain, so adding or reordering a draw would change all the generators after it.
    RandomState128 s{1, 2, 3, 4};
    for (int n = 1; n <= 30; ++n) {
        EXPECT_EQ(dungeon.generator(n), next_derived_seed(s)) << "G" << n;
    }
    const auto first = dungeon.g;
    drop_dungeon_records();
    // The generators depend on the variables alone, so a record made again from the same seeds is
    // equal.
    EXPECT_EQ(dungeon_state().g, first);
    drop_dungeon_records();
    // Changing one of the four words is enough, but only because the record was dropped first.
    set_seeds(1, 2, 3, 5);
    EXPECT_NE(dungeon_state().g, first);
}

TEST_F(Records, DungeonDefaults) {
    const dungeon_state_t& d = dungeon_state();
    EXPECT_EQ(d.value_a, 0u);
    EXPECT_EQ(d.value_b, 4);
    EXPECT_TRUE(d.flag_a);
    // The lowest 32-bit integer is spelled as a subtraction because the literal 2147483648 does
    // not fit an int.
    EXPECT_EQ(d.value_g, -2147483647 - 1);
    EXPECT_EQ(d.value_h, -2147483647 - 1);
    EXPECT_TRUE(d.flag_b);
    EXPECT_FALSE(d.flag_c);
    EXPECT_EQ(d.extra, nullptr);
    EXPECT_EQ(d.real_value, 0.0);
    const dungeon2_state_t& d2 = dungeon2_state();
    EXPECT_EQ(d2.value_p, 2147483647);
    EXPECT_EQ(d2.value_q, 0xFFFFFFFFu);
    EXPECT_EQ(d2.value_r, -1);
    EXPECT_TRUE(d2.reservations.empty());
}

TEST_F(Records, NewExpeditionMakesANewDungeonRecordOnTheNextRead) {
    set_seeds(1, 2, 3, 4);
    EXPECT_EQ(dungeon_state().generator(1), 0x80000003u);
    reset_expedition_seeds();
    // Checked before any call to dungeon_state(), since that call would create the record and hide
    // whether the reset had dropped it.
    EXPECT_EQ(saved_state().dungeon, nullptr);
    RandomState128 s{};
    for (std::size_t i = 0; i < 4; ++i) {
        // The new seeds cannot be known in advance, so they are read back from the variables and
        // G1 is derived from them.
        s[i] = static_cast<std::uint32_t>(get_int_value(static_cast<std::uint32_t>(8 + i)));
    }
    EXPECT_EQ(dungeon_state().generator(1), next_derived_seed(s));
}

TEST_F(Records, ClaimMarksOnceAndALoadedRepeatTouchesNothing) {
    dungeon_state_t& d = dungeon_state();
    d.ensure_loaded();
    (void)d.blob();
    (void)d.claim_map.blob();
    // Id 0 cannot be claimed: the call returns 0, stores nothing and leaves the cached document
    // valid.
    EXPECT_EQ(d.claim(0), 0);
    EXPECT_EQ(d.parts.blob_valid, 1u);
    EXPECT_EQ(d.claim(5), 1);
    EXPECT_EQ(d.parts.blob_valid, 0u);
    // A new claim has to invalidate two caches, the map's own section and the record that embeds
    // it. If only one were cleared, saving could reuse bytes without the claim.
    EXPECT_EQ(d.claim_map.parts().blob_valid, 0u);
    (void)d.blob();
    // Building the outer document also rebuilds the nested section, so both caches are valid again
    // before the repeated claim.
    ASSERT_EQ(d.claim_map.parts().blob_valid, 1u);
    EXPECT_EQ(d.claim(5), 0);
    EXPECT_EQ(d.parts.blob_valid, 1u);
    // A repeat changes nothing, so it must not force the document to be written again.
    EXPECT_EQ(d.claim_map.parts().blob_valid, 1u);
    EXPECT_EQ(d.claim_state(5), (claim_state_t{2, 1}));
    // Reading an unknown id gives a zero state instead of an error.
    EXPECT_EQ(d.claim_state(6), (claim_state_t{0, 0}));
    EXPECT_EQ(d.claim_state(0), (claim_state_t{0, 0}));
}

TEST_F(Records, ClaimOfAStoredStateOtherThanClaimedSetsIt) {
    dungeon_state_t& d = dungeon_state();
    d.ensure_loaded();
    writer_t w = writer_t::open_array();
    // The stored map is a flat array of id and state in turn.
    w.put_int(3);
    w.put_int(1);  // state 1, flag clear
    d.claim_map.set_blob(w.finish());
    EXPECT_EQ(d.claim_state(3), (claim_state_t{1, 0}));
    // Only state 2 counts as already claimed. State 1 is overwritten with state 2 and the flag,
    // and the call reports a new claim.
    EXPECT_EQ(d.claim(3), 1);
    EXPECT_EQ(d.claim_state(3), (claim_state_t{2, 1}));
}

TEST_F(Records, ClaimMapReadsBooleansAndSignedStates) {
    writer_t w = writer_t::open_array();
    w.put_int(3);
    w.put_bool(true);
    w.put_int(4);
    w.put_bool(false);
    w.put_int(5);
    w.put_int(-2);
    w.put_int(6);
    w.put_int(7);
    w.put_int(8);
    w.put_string("x");  // skipped
    lazy_section_t<claim_map_t> claims(u"dungeon", claim_map_codec);
    claims.set_blob(w.finish());
    // A negative number means that the flag is set, so -2 reads as state 2 with flag 1, while 7 is
    // state 7 without it. The booleans map to flagged states, true to 2 and false to 1. Id 8 is
    // missing because its value is a string.
    const claim_map_t expected{{3, {2, 1}}, {4, {1, 1}}, {5, {2, 1}}, {6, {7, 0}}};
    EXPECT_EQ(claims.get(), expected);
    (void)claims.get_for_change();
    writer_t back = writer_t::open_array();
    // Booleans are not written back as booleans: true becomes -2 and false becomes -1.
    for (const std::int32_t v : {3, -2, 4, -1, 5, -2, 6, 7}) {
        back.put_int(v);
    }
    EXPECT_EQ(claims.blob(), back.finish());
}

// The pending companion command lives in memory only: the document keeps
// element 31 null with or without one, a load leaves none, and the
// defaults clear it.
TEST_F(Records, ThePendingCompanionCommandIsNeverSaved) {
    set_seeds(9, 8, 7, 6);
    dungeon_state_t& d = dungeon_state_for_change();
    const bytes_t without = d.blob();
    d.companion_command = std::make_unique<tavrin::data::companion_command_record_t>();
    d.companion_command->x = 3;
    d.companion_command->call_id = 0x7123;
    // The command was assigned directly after a blob had been built, so the cache has to be
    // cleared by hand. Otherwise the comparison would only look at the same cached bytes twice.
    d.parts.blob_valid = 0;
    const bytes_t with = d.blob();
    EXPECT_EQ(with, without);
    const std::uint8_t* cursor = with.data();
    const tavrin::tdl::node_t root =
        tavrin::tdl::parse_tree(cursor, with.data() + with.size(), false);
    ASSERT_TRUE(root.is_array());
    ASSERT_EQ(root.array()->size(), 53u);
    EXPECT_TRUE((*root.array())[31].is_scalar());
    EXPECT_EQ(tavrin::tdl::type_of(*(*root.array())[31].value()), tavrin::tdl::type_t::null);

    drop_dungeon_records();
    dungeon_state_t& loaded = dungeon_state();
    loaded.parts.set_blob(with);
    loaded.ensure_loaded();
    EXPECT_EQ(loaded.companion_command, nullptr);
    // Puts a command back first, so that the null afterwards is the work of set_defaults() and not
    // left over from the load.
    loaded.companion_command = std::make_unique<tavrin::data::companion_command_record_t>();
    loaded.set_defaults();
    EXPECT_EQ(loaded.companion_command, nullptr);
}

TEST_F(Records, DungeonDocumentRoundTripsAndMovesG4AndG5ByTheClock) {
    set_seeds(9, 8, 7, 6);
    dungeon_state_t& d = dungeon_state_for_change();
    d.value_a = 11;
    d.value_b = -3;
    d.flag_a = false;
    // Above the signed 32-bit maximum, so reading it back as a signed number would show.
    d.value_d = 0x90000000u;
    d.pair_map[4] = {7, -8};
    // An all-default pair must keep its key in the document, hence the two entries expected after
    // loading.
    d.pair_map[2] = {};
    d.music_number = 12;
    d.extra = std::make_unique<std::array<std::int32_t, 8>>(
        std::array<std::int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8});
    d.real_value = 0.25;
    d.fullness_bonus = 30;
    d.floor_start_flags = 5;
    d.flag_b = false;  // not saved
    (void)d.claim(77);
    const bytes_t blob = d.blob();

    // The document: 53 elements with the marker at 44.
    const std::uint8_t* cursor = blob.data();
    const tavrin::tdl::node_t root =
        tavrin::tdl::parse_tree(cursor, blob.data() + blob.size(), false);
    ASSERT_TRUE(root.is_array());
    ASSERT_EQ(root.array()->size(), 53u);
    // Unsigned in 4 bytes (the close bit belongs to the array before it).
    EXPECT_EQ((*root.array())[44].value()[0] & 0x7F, 0x35);

    // Copied by value because the drop on the next line ends the record that d refers to.
    const auto generators = d.g;
    drop_dungeon_records();
    dungeon_state_t& loaded = dungeon_state();
    loaded.parts.set_blob(blob);
    loaded.ensure_loaded();
    EXPECT_EQ(loaded.value_a, 11u);
    EXPECT_EQ(loaded.value_b, -3);
    EXPECT_FALSE(loaded.flag_a);
    // The false set above is not in the document, so the new record keeps its default of true.
    EXPECT_TRUE(loaded.flag_b);
    EXPECT_EQ(loaded.value_d, 0x90000000u);
    EXPECT_EQ(loaded.pair_map.size(), 2u);
    EXPECT_EQ(loaded.pair_map[4], (pair_value_t{7, -8}));
    EXPECT_EQ(loaded.pair_map[2], (pair_value_t{}));
    EXPECT_EQ(loaded.music_number, 12);
    ASSERT_NE(loaded.extra, nullptr);
    EXPECT_EQ((*loaded.extra)[7], 8);
    EXPECT_EQ(loaded.real_value, 0.25);
    EXPECT_EQ(loaded.fullness_bonus, 30);
    EXPECT_EQ(loaded.floor_start_flags, 5u);
    EXPECT_EQ(loaded.claim_state(77), (claim_state_t{2, 1}));
    for (int n = 1; n <= 30; ++n) {
        // Loading moves G4 and G5 forward by an amount that depends on the clock, so these two are
        // checked separately; the other 28 must come back exactly.
        if (n == 4 || n == 5) {
            continue;
        }
        EXPECT_EQ(loaded.generator(n), generators[static_cast<std::size_t>(n - 1)]) << "G" << n;
    }
    const auto advanced = [](std::uint32_t state, int limit) {
        std::set<std::uint32_t> states;
        tavrin::Xorshift::xorshift_t<32> g(state);
        for (int k = 0; k < limit; ++k) {
            // The state is recorded before the step, so a limit of 7 covers 0 to 6 steps and no
            // movement at all is accepted too.
            states.insert(g.state());
            g.step();
        }
        return states;
    };
    // The array counts from 0: index 3 is G4, allowed up to 6 steps, and index 4 is G5, allowed up
    // to 12.
    EXPECT_TRUE(advanced(generators[3], 7).count(loaded.generator(4)));
    EXPECT_TRUE(advanced(generators[4], 13).count(loaded.generator(5)));
    // Saved unchanged while untouched.
    EXPECT_EQ(loaded.blob(), blob);
}

TEST_F(Records, SecondDungeonRecordReadsItsInlineArray) {
    writer_t w = writer_t::open_array();
    {
        // The returned object keeps the array open until its scope ends, so the braces here decide
        // the nesting of the document.
        auto record = w.begin_array();
        w.put_int(17);
        {
            auto ids = w.begin_array();
            w.put_int(2);
            for (const std::int64_t v :
                 std::initializer_list<std::int64_t>{5, 50, 0, 60, 6, 0xFFFFFFFF, 7, 70, 8}) {
                w.put_int64(v);
            }
        }
        w.put_bool(true);
        w.put_int(3);
        w.put_uint(9);
        w.put_int(-4);
        {
            auto queue = w.begin_array();
            w.put_uint(1);
            // 0xFFFFFFFF stands for no entry and is left out of the queue, which reads as 1, 2.
            w.put_uint(0xFFFFFFFFu);
            w.put_uint(2);
        }
        w.put_int(6);
        {
            auto steps = w.begin_array();
            {
                auto entry = w.begin_array();
                // An entry with id 0 is skipped even though it is complete; the next one has only
                // its id, 12, and is kept with a default pair.
                w.put_int(0);
                w.put_uint(1);
                w.put_int(1);
            }
            {
                auto entry = w.begin_array();
                w.put_int(12);
            }
        }
        w.put_null();
    }
    const bytes_t doc = w.finish();
    const std::uint8_t* cursor = doc.data();
    const tavrin::tdl::node_t root =
        tavrin::tdl::parse_tree(cursor, doc.data() + doc.size(), false);
    dungeon2_state_t d2;
    // The record is one element inside an outer array, so the reader gets that element and not the
    // root.
    read_dungeon2(d2, (*root.array())[0]);
    EXPECT_EQ(d2.value_p, 17);
    using iv = dungeon2_state_t::id_value_t;
    EXPECT_EQ(d2.id_list, (std::vector<iv>{{5, 50}, {7, 70}}));
    EXPECT_TRUE(d2.step_flag);
    EXPECT_EQ(d2.step_counter_a, 3);
    EXPECT_EQ(d2.value_q, 9u);
    EXPECT_EQ(d2.value_r, -4);
    EXPECT_EQ(d2.queue, (std::deque<std::uint32_t>{1, 2}));
    EXPECT_EQ(d2.step_counter_b, 6);
    EXPECT_EQ(d2.step_map.size(), 1u);
    EXPECT_EQ(d2.step_map[12], (pair_value_t{}));

    // Written back and read again: the same record.
    writer_t out = writer_t::open_array();
    write_dungeon2(d2, out);
    const bytes_t again = out.finish();
    cursor = again.data();
    const tavrin::tdl::node_t reread =
        tavrin::tdl::parse_tree(cursor, again.data() + again.size(), false);
    dungeon2_state_t copy;
    read_dungeon2(copy, (*reread.array())[0]);
    EXPECT_EQ(copy.id_list, d2.id_list);
    EXPECT_EQ(copy.queue, d2.queue);
    EXPECT_EQ(copy.step_map, d2.step_map);
    EXPECT_EQ(copy.value_q, d2.value_q);
    // An empty record's defaults survive a short array.
    dungeon2_state_t fresh;
    read_dungeon2(fresh, tavrin::tdl::node_t::make_array(nullptr));
    EXPECT_EQ(fresh.value_p, 2147483647);
    EXPECT_EQ(fresh.value_q, 0xFFFFFFFFu);
}

TEST_F(Records, FreshStatusRecordIsFullAndHungerIsClamped) {
    status_state_t& s = status_state();
    s.ensure_loaded();
    // A fresh record stores the largest value of the type for hp and mp rather than an actual
    // maximum.
    EXPECT_EQ(s.hp, DBL_MAX);
    EXPECT_EQ(s.mp, 2147483647);
    EXPECT_EQ(s.dp, 0.0f);
    // Without a configuration cell 3 the maximum counts as 1.
    EXPECT_EQ(s.hunger(), 1);
    s.fullness = -5;
    EXPECT_EQ(s.hunger(), 0);
}

// A "btConfig" of 248 cells, every checker holding its mark, cell 3 = `cell3`.
bytes_t config_with_cell3(std::int32_t cell3) {
    writer_t w = writer_t::open_array();
    // Writes the cells in order. The checker test comes first, so cell3 is written only if cell 3
    // is not itself a checker.
    for (std::int32_t i = 0; i < 248; ++i) {
        bool checker = false;
        for (const std::int32_t id : tavrin::config::btconfig_checkers) {
            checker = checker || id == i;
        }
        if (checker) {
            w.put_uint(0xfeebbeefu);
        } else {
            w.put_int(i == 3 ? cell3 : 0);
        }
    }
    return w.finish();
}

TEST_F(Records, HungerIsClampedToTheConfiguredMaximum) {
    file_testing::FileTree tree;
    struct case_t {
        std::int32_t cell3;
        std::int32_t fullness;
        std::int32_t hunger;
    };
    // The last case shows which bound wins: with a maximum of -5 the hunger is 0, not -5, so the
    // lower limit applies after the upper one.
    const case_t cases[] = {{100, 2147483647, 100}, {100, 40, 40}, {100, -3, 0}, {-5, 40, 0}};
    for (const case_t& c : cases) {
        // The configuration is cached, so it is reset before each new file; otherwise later cases
        // would keep the first maximum.
        tavrin::config::reset();
        gamedata_test::write_data(tree, "btConfig", config_with_cell3(c.cell3));
        status_state_t& s = status_state();
        s.ensure_loaded();
        s.fullness = c.fullness;
        EXPECT_EQ(s.hunger(), c.hunger) << c.cell3 << " " << c.fullness;
    }
    // Forgets the last configuration, so that a later test expecting none does not meet a maximum
    // of -5.
    tavrin::config::reset();
}

TEST_F(Records, StatusDocumentRoundTripsWithLazyValetStates) {
    status_state_t& s = status_state();
    s.ensure_loaded();
    s.hp = 12.5;
    s.mp = 7;
    s.fullness = 80;
    s.dp = 1.5f;
    s.conditions.insert(make_condition_entry(0x24000001, 2, 3.0));
    valet_state_t& valet = s.valets[1005];
    // Marks the new valet as loaded, so that the fields set directly below count as its current
    // state.
    valet.parts.loaded = 1;
    valet.hp = 44.0;
    valet.value = 9;
    valet.conditions.insert(make_condition_entry(0x24000002, 0, 1.5));
    s.parts.blob_valid = 0;
    const bytes_t blob = s.blob();

    drop_status_record();
    status_state_t& loaded = status_state();
    loaded.parts.set_blob(blob);
    loaded.ensure_loaded();
    EXPECT_EQ(loaded.hp, 12.5);
    EXPECT_EQ(loaded.mp, 7);
    EXPECT_EQ(loaded.fullness, 80);
    EXPECT_EQ(loaded.dp, 1.5f);
    ASSERT_EQ(loaded.conditions.size(), 1u);
    EXPECT_EQ(loaded.conditions.begin()->id, 0x24000001);
    EXPECT_EQ(loaded.conditions.begin()->variant, 2);
    EXPECT_EQ(loaded.conditions.begin()->value, 3.0);
    ASSERT_EQ(loaded.valets.size(), 1u);
    valet_state_t& v = loaded.valets.at(1005);
    // Loading the status record leaves each valet's part undecoded; its fields mean nothing until
    // ensure_loaded() is called on the valet itself.
    EXPECT_EQ(v.parts.loaded, 0u);
    v.ensure_loaded();
    EXPECT_EQ(v.hp, 44.0);
    EXPECT_EQ(v.value, 9);
    ASSERT_EQ(v.conditions.size(), 1u);
    EXPECT_EQ(v.conditions.begin()->value, 1.5);
    // Decoding the valet is not a change, so the status document stays byte for byte the same.
    EXPECT_EQ(loaded.blob(), blob);
}

TEST_F(Records, EquipmentChangeResetsTheCachesAndKeepsAStoredRecord) {
    status_state_t& s = status_state();
    s.ensure_loaded();
    s.mp = 33;
    s.parts.blob_valid = 0;
    const bytes_t blob = s.blob();
    drop_status_record();
    status_state_t& stored = status_state();
    stored.parts.set_blob(blob);
    stored.cached_sight_radius = 4;
    stored.cached_passive_mask = 3;
    stored.cached_passive_choice = 2;
    // The record has stored bytes but has not been loaded yet. The call must load it before
    // marking the bytes as stale, or the next save would write defaults and lose the mp of 33.
    on_equipment_changed();
    EXPECT_EQ(stored.cached_sight_radius, 0);
    // The mask's empty value is -1 while the other two caches use 0.
    EXPECT_EQ(stored.cached_passive_mask, -1);
    EXPECT_EQ(stored.cached_passive_choice, 0);
    EXPECT_EQ(stored.parts.blob_valid, 0u);
    EXPECT_EQ(stored.parts.loaded, 1u);
    EXPECT_EQ(stored.mp, 33);
    // Without a status record nothing is made.
    drop_status_record();
    on_equipment_changed();
    EXPECT_EQ(saved_state().status, nullptr);
}

// The hook is a lambda without captures, so its counter has to live outside the test body.
int g_hook_calls = 0;

TEST_F(Records, LatestResultResetAndLoad) {
    add_equipment_change_hook([] { ++g_hook_calls; });
    g_hook_calls = 0;
    latest_result_for_change() = {3, 4, 0x200, true};
    reset_latest_result();
    // A reset leaves result -1, which differs from the 0 that an empty stored array gives below.
    // It also marks the section as changed and runs the equipment hooks once.
    EXPECT_EQ(latest_result(), (latest_result_t{-1, 0, 0, false}));
    EXPECT_EQ(saved_state().result.parts().blob_valid, 0u);
    EXPECT_EQ(g_hook_calls, 1);
    // An empty stored array reads as result 0.
    saved_state().result.set_blob(writer_t::open_array().finish());
    EXPECT_EQ(latest_result().result, 0);
    latest_result_for_change() = {2, -7, 0x80000000u, true};
    const bytes_t blob = saved_state().result.blob();
    saved_state().result.set_blob(blob);
    EXPECT_EQ(latest_result(), (latest_result_t{2, -7, 0x80000000u, true}));
    // The boss flag reads only from a boolean-compatible value.
    writer_t w = writer_t::open_array();
    w.put_int(1);
    w.put_int(1);
    w.put_int(1);
    w.put_string("true");
    saved_state().result.set_blob(w.finish());
    // The text "true" is not accepted as a boolean, so the flag falls back to false.
    EXPECT_FALSE(latest_result().boss_alive);
}

TEST_F(Records, DropRandomStateRoundTripsAndReseedsOnReset) {
    drop_random_state_t& drop = drop_random_state_for_change();
    drop.a.generator.set_state(0x1122334455667788ull);
    drop.a.flag = true;
    drop.a.count = 3;
    drop.b.generator.set_state(5);
    const bytes_t blob = saved_state().rdrp.blob();
    saved_state().rdrp.set_blob(blob);
    // The 64-bit state must survive whole; reading both halves would reveal a lost or swapped
    // word.
    EXPECT_EQ(drop_random_state().a.generator.low_word(), 0x55667788u);
    EXPECT_EQ(drop_random_state().a.generator.high_word(), 0x11223344u);
    EXPECT_TRUE(drop_random_state().a.flag);
    EXPECT_EQ(drop_random_state().a.count, 3);
    EXPECT_EQ(drop_random_state().b.generator.state(), 5u);
    EXPECT_FALSE(drop_random_state().b.flag);
    saved_state().rdrp.reset();
    // The new seed cannot be predicted, so the test only asks that it is neither the old state nor
    // 0, a value xorshift could not leave.
    EXPECT_NE(drop_random_state().a.generator.state(), 0x1122334455667788ull);
    EXPECT_NE(drop_random_state().a.generator.state(), 0u);
    EXPECT_FALSE(drop_random_state().a.flag);
}

TEST_F(Records, NotImportSetIsCarriedUnchangedThroughLoadsAndSaves) {
    writer_t w = writer_t::open_array();
    w.put_number(tavrin::tdl::type_t::signed_int, 3, 0);  // a 0, kept in the bytes
    w.put_int(44);
    const bytes_t stored = w.finish();
    for (int cycle = 0; cycle < 3; ++cycle) {
        saved_state().notimport.set_blob(stored);
        EXPECT_EQ(saved_state().notimport.blob(), stored);
    }
    // The decoded set omits the stored 0, yet the bytes still contain it. Reading must therefore
    // not trigger a rewrite, which would drop the 0; the last check repeats the comparison after
    // the read for that reason.
    EXPECT_EQ(saved_state().notimport.get(), (id_set_t{44}));
    EXPECT_EQ(saved_state().notimport.blob(), stored);
}

TEST_F(Records, PlayerRecordAndShortcutsWriteTheirDocuments) {
    EXPECT_EQ(player_record(), (player_record_t{1, 1, 0}));
    writer_t w = writer_t::open_array();
    // The document has four elements although the record above is compared by three values; the
    // fourth is 0.
    for (const std::int32_t v : {1, 1, 0, 0}) {
        w.put_int(v);
    }
    EXPECT_EQ(saved_state().pc.blob(), w.finish());
    saved_state().shortcut.get_for_change()[0][1] = {7, -1};
    const bytes_t blob = saved_state().shortcut.blob();
    saved_state().shortcut.set_blob(blob);
    EXPECT_EQ(shortcuts()[0][1], (shortcut_entry_t{7, -1}));
    EXPECT_EQ(shortcuts()[1][9], (shortcut_entry_t{}));
}

// ---- the condition table

condition_entry_t entry(std::int32_t id, std::int32_t key) {
    condition_entry_t e;
    e.id = id;
    e.key = key;
    return e;
}

std::vector<std::int32_t> ids(const condition_table_t& table) {
    std::vector<std::int32_t> out;
    for (const condition_entry_t& e : table) {
        out.push_back(e.id);
    }
    return out;
}

TEST(ConditionTable, FnvHashesTheKeyBytesLowestFirst) {
    // FNV-1a folds in one byte at a time, so the byte order matters: 1 and 0x01000000 have the
    // same four bytes in opposite order and must hash differently.
    EXPECT_EQ(fnv1a_32(0), 0x4B95F515u);
    EXPECT_EQ(fnv1a_32(1), 0xFB69B604u);
    EXPECT_NE(fnv1a_32(1), fnv1a_32(0x01000000u));
}

TEST(ConditionTable, EntriesOfOneKeyStayTogetherInInsertionOrder) {
    condition_table_t table;
    table.insert(entry(1, 5));
    table.insert(entry(2, 9));
    table.insert(entry(3, 5));
    // Keys 5 and 9 are inserted in turn, so grouping needs real work: key 5 must yield ids 1 and 3
    // in that order.
    table.insert(entry(4, 9));
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(table.count(5), 2u);
    auto [first, last] = table.equal_range(5);
    std::vector<std::int32_t> of_five;
    for (auto it = first; it != last; ++it) {
        of_five.push_back(it->id);
    }
    EXPECT_EQ(of_five, (std::vector<std::int32_t>{1, 3}));
    auto none = table.equal_range(77);
    EXPECT_TRUE(none.first == none.second);
    // Two tables filled the same way iterate the same way.
    condition_table_t other;
    for (const condition_entry_t& e : table) {
        // The entries arrive in the first table's iteration order, not in the order 1 to 4, so a
        // copy made by walking a table must iterate like its source.
        other.insert(e);
    }
    EXPECT_EQ(ids(other), ids(table));
}

TEST(ConditionTable, GrowsAndKeepsEveryEntry) {
    condition_table_t table;
    for (std::int32_t i = 0; i < 100; ++i) {
        table.insert(entry(i, i % 13));
    }
    EXPECT_EQ(table.size(), 100u);
    EXPECT_EQ(table.bucket_count(), 512u);
    std::vector<std::int32_t> all = ids(table);
    std::sort(all.begin(), all.end());
    for (std::int32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(all[static_cast<std::size_t>(i)], i);
    }
    // Among 0 to 99 the remainder 3 occurs for 3, 16, 29, 42, 55, 68, 81 and 94, which makes
    // eight.
    EXPECT_EQ(table.count(3), 8u);
    // Erasing while walking visits every entry once.
    std::size_t visited = 0;
    for (auto it = table.begin(); it != table.end();) {
        ++visited;
        // erase() returns the following entry, so the iterator moves on by exactly one of the two
        // branches. Advancing after an erase as well would skip entries and lower the count of
        // 100.
        it = it->id % 2 == 0 ? table.erase(it) : ++it;
    }
    EXPECT_EQ(visited, 100u);
    EXPECT_EQ(table.size(), 50u);
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(table.begin() == table.end());
}

TEST(ConditionEntry, LooksUpThePassiveRowOfTheVariantAndItsKind) {
    file_testing::FileTree tree;
    std::vector<tavrin::info::passiveinf_t> rows(3);
    const std::int32_t values[3][3] = {
        {0x24000001, 0, 16}, {0x24000001, 2, 58}, {0x24000003, 2, 7}};
    for (std::size_t i = 0; i < 3; ++i) {
        rows[i].set_i32_at(0, values[i][0]);
        rows[i].set_i32_at(4, values[i][1]);
        rows[i].set_i32_at(12, values[i][2]);
    }
    gamedata_test::write_table(tree, "btPassive", rows);
    // Loaded tables are kept between tests, so they are dropped here to make the lookup read the
    // new file.
    tavrin::info::invalidate_tables();
    const condition_entry_t e = make_condition_entry(0x24000001, 2, 4.0);
    ASSERT_NE(e.passive, nullptr);
    EXPECT_EQ(e.passive->i32_at(12), 58);
    EXPECT_EQ(e.key, 58);
    EXPECT_EQ(e.value, 4.0);
    EXPECT_EQ(e.condition, nullptr);
    // Variant 5 has no row, which leaves the passive null and the key 0 instead of taking another
    // variant of the same carrier.
    const condition_entry_t none = make_condition_entry(0x24000001, 5, 1.0);
    EXPECT_EQ(none.passive, nullptr);
    EXPECT_EQ(none.key, 0);
    // Drops the rows read from the temporary tree, so that later tests do not find them.
    tavrin::info::invalidate_tables();
}

}  // namespace
