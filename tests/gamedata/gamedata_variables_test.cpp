// The script variables: the set rules, the script operations with their
// number and text checks, the notifications, and the random states derived
// from the seed variables.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "gamedata/state/variables.h"
#include "gamedata_test_util.h"
#include "platform/codepage.h"
#include "saved_state_reset.h"
#include "support/file_tree.h"
#include "tlib/game_values.h"
#include "tlib/tdl_writer.h"

namespace {

using namespace tavrin::data;
using bytes_t = std::vector<std::uint8_t>;
using file_testing::LogLines;
using gamedata_test::lines_with;
using tavrin::tdl::writer_t;

// Raised by the hook that SetUp registers. The expected counts of exactly 1 hold only while one
// copy of that hook is registered.
int g_notifications = 0;

// A UTF-8 string as bytes, for readable comparisons.
std::string bytes_of(const tavrin::basic_string_t<char8_t>& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

class Variables : public ::testing::Test {
protected:
    void SetUp() override {
        // The string tests count bytes and need letters outside the code page, so the page is
        // fixed here instead of being left to the machine's setting.
        platform::set_ansi_code_page(1252);
        gamedata_test::ResetSavedState();
        g_notifications = 0;
        // Registered after the reset, so changes made by the reset itself cannot reach the counter
        // through this copy of the hook.
        add_equipment_change_hook([] { ++g_notifications; });
        // A clean start: the reset leaves every section dirty.
        (void)saved_state().ivalue.blob();
        (void)saved_state().fvalue.blob();
        (void)saved_state().svalue.blob();
    }
    void TearDown() override {
        gamedata_test::ResetSavedState();
        platform::set_ansi_code_page(1252);
    }
    // The flag is 1 once blob() has serialised the section and 0 after a stored change. Tests use
    // it to tell a set call that changed something from one that did not, even when the values
    // look the same.
    static std::uint32_t ivalue_valid() { return saved_state().ivalue.parts().blob_valid; }
};

TEST_F(Variables, SettingBeyondTheEndExtendsAndZeroTrimsAgain) {
    // Writing index 100 into an empty vector makes it 101 long, with indexes 0 to 99 filled with
    // zeros.
    set_int_value(100, 5);
    ASSERT_EQ(int_values().size(), 101u);
    for (std::uint32_t n = 0; n < 100; ++n) {
        EXPECT_EQ(int_values()[n], 0) << n;
    }
    EXPECT_EQ(get_int_value(100), 5);
    // Reading past the end answers 0, so an absent variable and one holding 0 look alike to
    // callers. This is what makes trimming harmless.
    EXPECT_EQ(get_int_value(5000), 0);
    // Clearing the last element also drops the zeros that now end the vector, so it becomes empty
    // and does not keep 100 fillers.
    set_int_value(100, 0);
    EXPECT_TRUE(int_values().empty());
}

TEST_F(Variables, ZeroInsideTheVectorStaysInPlace) {
    set_int_value(4, 40);
    set_int_value(5, 50);
    set_int_value(3, 7);
    // Index 3 is not the last element. Its zero has to stay, or 40 and 50 would move to other
    // variable numbers.
    set_int_value(3, 0);
    EXPECT_EQ(int_values(), (std::vector<std::int32_t>{0, 0, 0, 0, 40, 50}));
    // Trimming removes the zeros before the last element too.
    set_int_value(5, 0);
    // With index 5 gone, 40 is the last element. Clearing it lets the trim run through the four
    // leading zeros as well.
    set_int_value(4, 0);
    EXPECT_TRUE(int_values().empty());
    // Zero beyond the end stores nothing and leaves the blob valid.
    (void)saved_state().ivalue.blob();
    set_int_value(9, 0);
    EXPECT_TRUE(int_values().empty());
    EXPECT_EQ(ivalue_valid(), 1u);
}

TEST_F(Variables, EqualValueKeepsTheBlobValid) {
    set_int_value(2, 8);
    (void)saved_state().ivalue.blob();
    ASSERT_EQ(ivalue_valid(), 1u);
    // The value is compared before it is stored. Writing 8 over 8 leaves the serialised blob
    // usable, while 9 clears the flag and forces a rebuild.
    set_int_value(2, 8);
    EXPECT_EQ(ivalue_valid(), 1u);
    set_int_value(2, 9);
    EXPECT_EQ(ivalue_valid(), 0u);
}

TEST_F(Variables, TheIntegerSectionWrapsTheSharedVector) {
    writer_t w = writer_t::open_array();
    // Null is the stored form of a zero, so [null, 5] reads as {0, 5} and is written back as the
    // same bytes.
    w.put_null();
    w.put_int(5);
    const bytes_t stored = w.finish();
    saved_state().ivalue.set_blob(stored);
    // The foundation's readers see the stored value through the first-use
    // load.
    EXPECT_EQ(int_value_partner(1), 0);
    EXPECT_EQ(int_values(), (std::vector<std::int32_t>{0, 5}));
    EXPECT_EQ(saved_state().ivalue.blob(), stored);
    // The write goes to the vector that first_int_value reads, and it also outdates the blob set
    // above. The next blob() is therefore rebuilt as [10, 5].
    set_int_value(0, 10);
    EXPECT_EQ(first_int_value(), 10);
    writer_t again = writer_t::open_array();
    again.put_int(10);
    again.put_int(5);
    EXPECT_EQ(saved_state().ivalue.blob(), again.finish());
}

TEST_F(Variables, ChangesOfTheEquipmentVariablesNotifyOnce) {
    struct case_t {
        std::uint32_t n;
        std::int32_t v;
        int notified;
    };
    // The cases run in order on one state, so each depends on the values left by those before it:
    // the second {0, 10} is silent because 10 is already there. Variables 0, 15 and 16 notify on a
    // change, while 1 and 14 change without notifying.
    const case_t cases[] = {{0, 10, 1}, {0, 10, 0}, {0, 20, 1}, {15, 3, 1},
                            {16, 4, 1}, {16, 4, 0}, {1, 5, 0},  {14, 9, 0}};
    for (const case_t& c : cases) {
        g_notifications = 0;
        set_int_value(c.n, c.v);
        EXPECT_EQ(g_notifications, c.notified) << c.n << " := " << c.v;
    }
}

TEST_F(Variables, RealsCompareAsDoublesAndNaNIsAlwaysStored) {
    // As doubles -0.0 equals 0.0, so it counts as zero and nothing is stored. A comparison of bits
    // would have kept it.
    set_real_value(2, -0.0);
    EXPECT_TRUE(real_values().empty());
    set_real_value(1, 0.5);
    (void)saved_state().fvalue.blob();
    set_real_value(1, 0.5);
    EXPECT_EQ(saved_state().fvalue.parts().blob_valid, 1u);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    set_real_value(1, nan);
    EXPECT_TRUE(std::isnan(get_real_value(1)));
    (void)saved_state().fvalue.blob();
    // NaN is unequal even to itself, so storing it again still counts as a change and the blob is
    // marked stale.
    set_real_value(1, nan);
    EXPECT_EQ(saved_state().fvalue.parts().blob_valid, 0u);
    // A real 0.0 does replace the NaN, and the trim then removes index 0 too.
    set_real_value(1, 0.0);
    EXPECT_TRUE(real_values().empty());
}

TEST_F(Variables, RealDocumentWritesZeroAsNullAndRealsByTheirRule) {
    set_real_value(1, 0.5);
    set_real_value(2, 3.0);
    set_real_value(3, 0.1);
    // Each real takes the smallest form that keeps its value: 0.5 is exact as a float, 3.0 is
    // whole and becomes an integer, and 0.1 would lose digits as a float, so it stays a double.
    // The untouched index 0 is null.
    writer_t w = writer_t::open_array();
    w.put_null();
    w.put_float(0.5f);
    w.put_int(3);
    w.put_double(0.1);
    EXPECT_EQ(saved_state().fvalue.blob(), w.finish());
}

TEST_F(Variables, ScriptOperationsConvertNumbers) {
    DAT_SetSigned(7, -1);
    // Both readers look at the same 32 bits. With all bits set the signed one gives -1 and the
    // unsigned one 4294967295.
    EXPECT_EQ(DAT_GetSigned(7), -1);
    EXPECT_EQ(DAT_GetUnsigned(7), 4294967295.0);
    DAT_SetUnsigned(8, 4294967295.0);
    EXPECT_EQ(get_int_value(8), -1);
    // The fraction is cut off towards zero, not rounded, so 2.9 becomes 2.
    DAT_SetSigned(9, 2.9);
    EXPECT_EQ(get_int_value(9), 2);
    DAT_SetSigned(10, std::numeric_limits<double>::quiet_NaN());
    // NaN and values beyond the signed range end as the smallest 32-bit integer. It is spelled as
    // a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(get_int_value(10), -2147483647 - 1);
    DAT_SetSigned(11, 1e30);
    EXPECT_EQ(get_int_value(11), -2147483647 - 1);
    DAT_SetUnsigned(12, -5);
    // A negative number is not wrapped: -5 gives all bits set, read here as -1, and not -5. NaN
    // ends the same way, but -0.5 is cut to 0 first and so is in range.
    EXPECT_EQ(get_int_value(12), -1);
    DAT_SetUnsigned(13, -0.5);
    EXPECT_EQ(get_int_value(13), 0);
    DAT_SetUnsigned(14, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(get_int_value(14), -1);
    DAT_SetReal(3, 1.25);
    EXPECT_EQ(DAT_GetReal(3), 1.25);
    EXPECT_EQ(DAT_GetReal(4), 0.0);
}

TEST_F(Variables, NumbersOutOfRangeAreRefusedWithOneLineAndReadAsZero) {
    // The bad numbers differ in kind: just past the signed range, within that range but past the
    // variable limit, negative, far too large, and not a number.
    const double numbers[] = {2147483648.0, 1048576.0, -1.0, 1e300,
                              std::numeric_limits<double>::quiet_NaN()};
    for (const double n : numbers) {
        // A new log for each pass, so the single line counted belongs to this set call alone.
        LogLines log;
        DAT_SetSigned(n, 5);
        EXPECT_EQ(lines_with(log, "variable number out of range").size(), 1u) << n;
        EXPECT_EQ(DAT_GetSigned(n), 0.0) << n;
    }
    LogLines log;
    DAT_SetUnsigned(4294967296.0, 1);
    DAT_SetReal(2147483648.0, 1.5);
    DAT_SetString(2147483648.0, u8"x");
    EXPECT_EQ(lines_with(log, "variable number out of range").size(), 3u);
    // The limit is a count, so it is itself the first refused index. The last accepted one,
    // max_variable_count - 1, grows the vector to exactly the limit.
    EXPECT_FALSE(set_int_value(max_variable_count, 1));
    EXPECT_TRUE(set_int_value(max_variable_count - 1, 1));
    EXPECT_EQ(int_values().size(), max_variable_count);
}

TEST_F(Variables, StringsCompareByBytesAndEmptyClears) {
    DAT_SetString(2, u8"caf\u00e9");
    EXPECT_EQ(string_values().size(), 3u);
    // The store keeps code page bytes and the script operation converts: the accented letter is
    // one byte in the store but two in UTF-8, so the lengths are 4 and 5.
    EXPECT_EQ(bytes_of(DAT_GetString(2)), "caf\xc3\xa9");
    EXPECT_EQ(get_string_value(2).size(), 4u);  // one byte per character in 1252
    (void)saved_state().svalue.blob();
    DAT_SetString(2, u8"caf\u00e9");
    EXPECT_EQ(saved_state().svalue.parts().blob_valid, 1u);
    // An empty string past the end acts like a zero number: the vector keeps its 3 elements and
    // the blob stays valid.
    DAT_SetString(5, u8"");
    EXPECT_EQ(saved_state().svalue.parts().blob_valid, 1u);
    EXPECT_EQ(string_values().size(), 3u);
    DAT_SetString(2, u8"");
    EXPECT_TRUE(string_values().empty());
}

TEST_F(Variables, TextOutsideTheCodePageIsLoggedAndKeepsTheOldValue) {
    DAT_SetString(1, u8"old");
    (void)saved_state().svalue.blob();
    LogLines log;
    // Thai letters have no place in code page 1252. The conversion fails before anything is
    // stored, which the old text and the still valid blob show below.
    DAT_SetString(1, u8"\u0e01\u0e02");
    const std::vector<std::string> lines = lines_with(log, "DAT_SetString");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("does not fit the code page"), std::string::npos) << lines[0];
    EXPECT_EQ(bytes_of(DAT_GetString(1)), "old");
    EXPECT_EQ(saved_state().svalue.parts().blob_valid, 1u);
}

TEST_F(Variables, StringDocumentIsUtf8AndReadsBackToTheCodePage) {
    set_string_value(1, tavrin::basic_string_t<char>("\xe9t\xe9"));
    const bytes_t blob = saved_state().svalue.blob();
    writer_t w = writer_t::open_array();
    // Unlike the number sections, a gap here is written as an empty string and not as null.
    w.put_string(u8"");
    w.put_string(u8"\u00e9t\u00e9");
    EXPECT_EQ(blob, w.finish());
    // Loading the blob back makes the next read convert UTF-8 to code page bytes again, so the
    // round trip is tested in both directions.
    saved_state().svalue.set_blob(blob);
    EXPECT_EQ(get_string_value(1), tavrin::basic_string_t<char>("\xe9t\xe9"));
    EXPECT_TRUE(get_string_value(0).empty());
}

TEST_F(Variables, CachedSeedPairTakesVariables11And10UntilForgotten) {
    // Variables 10 and 11 are still 0 here, so the fixed words are given. This call also fills the
    // cache that the next checks rely on.
    EXPECT_EQ(cached_seed_pair(),
              (std::pair<std::uint32_t, std::uint32_t>{362436069u, 123456789u}));
    set_int_value(10, 5);
    set_int_value(11, 6);
    EXPECT_EQ(cached_seed_pair().first, 362436069u);
    // New seeds have no effect until the cache is dropped. Afterwards first comes from variable 11
    // (6) and second from variable 10 (5).
    forget_random_streams();
    EXPECT_EQ(cached_seed_pair(), (std::pair<std::uint32_t, std::uint32_t>{6u, 5u}));
}

TEST_F(Variables, RandomStreamsStartFromTheSeedsAndAreMadeOnce) {
    set_int_value(10, 0x1000);
    set_int_value(11, 0x00FF);
    auto [stream, inserted] = random_stream_for(7, 0x0F0F);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(stream->count, 0);
    // The low word is the given seed xor variable 11, here 0x0F0F ^ 0x00FF = 0x0FF0. The high word
    // is variable 10 unchanged.
    EXPECT_EQ(stream->generator.low_word(), 0x0F0Fu ^ 0x00FFu);
    EXPECT_EQ(stream->generator.high_word(), 0x1000u);
    stream->count = 3;
    // Key 7 already has a stream, so the new seed 99 is ignored and the same entry comes back with
    // its count.
    auto [again, made] = random_stream_for(7, 99);
    EXPECT_FALSE(made);
    EXPECT_EQ(again, stream);
    EXPECT_EQ(again->count, 3);
    // A generator that would be all zero takes the fixed words.
    set_int_value(10, 0);
    // The seed equals variable 11, so the xor gives 0, and variable 10 is 0 too. An xorshift
    // generator that is all zero would give only zeros, so the fixed words stand in for the two
    // variables.
    auto [fixed, new_one] = random_stream_for(8, 0x00FF);
    EXPECT_TRUE(new_one);
    EXPECT_EQ(fixed->generator.low_word(), 0x00FFu ^ 362436069u);
    EXPECT_EQ(fixed->generator.high_word(), 123456789u);
}

TEST_F(Variables, ExpeditionSeedsComeFromTheOwnStreamAndDropTheDungeonRecords) {
    unit_random_states()[1] = 2;
    (void)dungeon_state();
    // A value other than the one a new record starts with, so that a dropped record can be told
    // from a kept one.
    dungeon2_state().value_p = 5;
    reset_expedition_seeds();
    const RandomState128 first{static_cast<std::uint32_t>(get_int_value(8)),
                               static_cast<std::uint32_t>(get_int_value(9)),
                               static_cast<std::uint32_t>(get_int_value(10)),
                               static_cast<std::uint32_t>(get_int_value(11))};
    EXPECT_NE(first, (RandomState128{0, 0, 0, 0}));
    EXPECT_TRUE(unit_random_states().empty());
    // The pointers are checked before dungeon2_state() is called again, because that call makes a
    // new record on demand.
    EXPECT_EQ(saved_state().dungeon, nullptr);
    EXPECT_EQ(saved_state().dungeon2, nullptr);
    EXPECT_EQ(dungeon2_state().value_p, 2147483647);
    // The next expedition continues the same stream: replaying it from the
    // state before gives the same words.
    RandomState128 replay = saved_state().expedition_state;
    // The replay copy has to be taken before this call, which advances the stored state. The loop
    // then draws four words from the copy, in the order of variables 8 to 11.
    reset_expedition_seeds();
    for (std::uint32_t n = 8; n <= 11; ++n) {
        EXPECT_EQ(static_cast<std::uint32_t>(get_int_value(n)), XorShift128Next(replay)) << n;
    }
}

}  // namespace
