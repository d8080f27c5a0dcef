// Skill rows: lookups and file order, the harmful-row and target tests, the
// count spec, the action classes, bag use, and the permission, cost and
// consumption rules.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/tables/skill_records.h"
#include "gamedata/tables/small_records.h"
#include "gamedata_records_util.h"

namespace {

using namespace gamedata_records_test;

// A row {id, kind} marked in its unnamed word at byte 8.
info::skillinf_t marked(std::int32_t id, std::int32_t mark, std::int32_t kind = 1) {
    // The mark has no part in the lookups, so it can tell apart rows that share an id.
    info::skillinf_t s = skill(id, kind);
    s.set_i32_at(8, mark);
    return s;
}

// A skill may own several rows, and a lookup must return them as one run in file order, because
// their sequence carries meaning. The ids are not ascending in the file, so a search that trusts
// the file's own order would miss 7.
TEST_F(RecordsTest, RowsOfASkillKeepFileOrderBesideSmallerIdsLater) {
    write("btSkill", std::vector<info::skillinf_t>{marked(50, 0), marked(50, 1, 2),
                                                   marked(50, 2, 4), marked(7, 3), marked(-2, 4)});
    const auto rows = info::skillinf_range(50);
    ASSERT_EQ(rows.size(), 3u);
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].i32_at(8), i);
        // The order field holds the row's position in the whole file, not within its skill, which
        // is why the row of skill 7 has order 3 below.
        EXPECT_EQ(rows[i].order(), i);
    }
    // Compares addresses: the single lookup gives the first row of the same run, not a copy. A
    // missing id gives a null pointer or an empty range.
    EXPECT_EQ(info::find_skillinf(50), &rows[0]);
    const std::int32_t id = 50;
    EXPECT_EQ(info::find_skillinf_by_ref(id), &rows[0]);
    EXPECT_EQ(info::find_skillinf(7)->order(), 3);
    EXPECT_EQ(info::find_skillinf(8), nullptr);
    EXPECT_TRUE(info::skillinf_range(8).empty());
    EXPECT_TRUE(info::skillinf_range(51).empty());
}

// Writes raw bytes and reads them through the accessors, which pins down offset, width and sign.
// Byte 0xFB must read as 251 - 256 = -5, and parameter n lies at byte 32 + 4n, so parameter 2 is
// at byte 40.
TEST_F(RecordsTest, SkillRowFieldsReadTheirWidths) {
    info::skillinf_t s = skill(0x22000010);
    s.set_u8_at(4, 0xFB);  // MP -5
    s.set_u8_at(5, 3);
    s.set_i16_at(6, -300);
    s.set_i32_at(12, info::skillinf_t::no_range);
    s.set_i32_at(32, 62);
    s.set_i32_at(40, -1);
    s.set_f32_at(52, 0.75f);
    // Sets the top two bits: 0x80 makes the signed flag byte negative, and 0x40 is the full hit
    // points condition.
    s.set_u8_at(82, 0xC0);
    EXPECT_EQ(s.mp_cost(), -5);
    EXPECT_EQ(s.fullness_cost(), 3);
    EXPECT_EQ(s.dp_cost(), -300);
    EXPECT_EQ(s.range_id(), 0x22FFFFFF);
    EXPECT_EQ(s.parameter(0), 62);
    EXPECT_EQ(s.parameter(2), -1);
    EXPECT_EQ(s.effect_float_1(), 0.75f);
    EXPECT_LT(s.flags_d(), 0);
    EXPECT_TRUE(s.needs_full_hp());
    EXPECT_FALSE(s.marked_in_camp());
}

// Bit 0 of byte 51 is what makes a condition harmful. The tests use 0x01 and its complement 0xFE
// to show that the other seven bits do not matter.
info::conditioninf_t condition(std::int32_t id, std::uint8_t flags_b) {
    info::conditioninf_t c{};
    c.set_i32_at(0, id);
    c.set_u8_at(51, flags_b);
    return c;
}

// Some kinds are harmful whatever their parameters. Kind 8 is harmful once one of its three
// parameters is negative, and kind 4 takes its answer from the condition named in parameter 0. A
// condition id without a row counts as harmless.
TEST_F(RecordsTest, HarmfulRowsByKind) {
    write("btCondition", std::vector<info::conditioninf_t>{condition(0x24000001, 0x01),
                                                           condition(0x24000002, 0xFE)});
    struct Case {
        std::int32_t kind;
        std::array<std::int32_t, 3> parameters;
        bool harmful;
    };
    const Case cases[] = {
        {2, {0, 0, 0}, true},           {9, {0, 0, 0}, true},
        {11, {0, 0, 0}, true},          {18, {0, 0, 0}, true},
        {34, {0, 0, 0}, true},          {3, {-1, -1, -1}, false},
        {1, {0, 0, 0}, false},          {8, {1, 0, -1}, true},
        {8, {1, 0, 0}, false},          {8, {-1, 0, 0}, true},
        {8, {0, -7, 0}, true},          {4, {0x24000001, 0, 0}, true},
        {4, {0x24000002, 0, 0}, false}, {4, {0x24000003, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " parameter " << c.parameters[0]);
        info::skillinf_t row = skill(1, c.kind);
        for (std::size_t i = 0; i < 3; ++i) {
            row.set_i32_at(32 + 4 * i, c.parameters[i]);
        }
        EXPECT_EQ(info::is_flagged_kind(row), c.harmful);
    }
}

// Bits 1 to 5 each select a property of the target, read from d0 or d1, and bit 0 sets the sense:
// when set, the target needs at least one selected property; when clear, it may have none of them.
// So 0x03 accepts d0 = 1 and 0x02 rejects it. A mask that selects nothing matches every target,
// whatever bit 0 says. Bit 5 covers three flags: 0x04 in either byte, or 0x08 in d0.
TEST_F(RecordsTest, TargetMaskSelectsPropertiesOfTheTarget) {
    struct Case {
        std::uint32_t mask;
        std::uint8_t d0;
        std::uint8_t d1;
        bool matches;
    };
    const Case cases[] = {
        {0x01, 0xFF, 0xFF, true},                             // bit 0 alone: every target
        {0x00, 0xFF, 0xFF, true}, {0xFFFFFF01u, 0, 0, true},  // only the low byte counts
        {0xC1, 0, 0, true},                                   // bits 6 and 7 select nothing
        {0x03, 0x01, 0, true},    {0x03, 0x02, 0, false},    {0x02, 0x01, 0, false},
        {0x02, 0x02, 0, true},    {0x05, 0x02, 0, true},     {0x09, 0, 0x01, true},
        {0x11, 0, 0x02, true},    {0x11, 0, 0x01, false},    {0x21, 0, 0x04, true},
        {0x21, 0x04, 0, true},    {0x21, 0x08, 0, true},     {0x21, 0x03, 0x03, false},
        {0x20, 0x08, 0, false},   {0x20, 0x03, 0x03, true},  {0x3F, 0, 0x02, true},
        {0x3E, 0, 0x02, false},   {0x3E, 0x10, 0xF8, true},
    };
    for (const Case& c : cases) {
        // The plus signs in the message turn the bytes into integers, which would otherwise print
        // as characters.
        EXPECT_EQ(info::target_mask_matches(c.mask, c.d0, c.d1), c.matches)
            << std::hex << "mask " << c.mask << " d0 " << +c.d0 << " d1 " << +c.d1;
    }
}

// Mode 0 takes the fixed count and mode 1 the value times the factor, rounded up; both give at
// least 1. Any other mode tried here gives 0. For example, 3 x 0.5 = 1.5 becomes 2, and the fixed
// count of 9 beside it is ignored.
TEST_F(RecordsTest, CountSpecResolvesFixedAndScaledCounts) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        info::count_spec_t spec;
        double value;
        std::int32_t count;
    };
    // The unusual factors guard the conversion to an integer, which is undefined for NaN and for
    // values out of range: NaN ends at 1, while infinity and 1e60 end at the largest integer. The
    // 0.1f case also needs the product in double, since in float it would round to exactly 1 and
    // give 1 instead of 2.
    const Case cases[] = {
        {{0, 0, 0.0f}, 9, 1},
        {{0, 5, 0.0f}, 9, 5},
        {{0, -5, 2.0f}, 9, 1},
        {{1, 9, 0.5f}, 3, 2},
        {{1, 0, 0.5f}, 4, 2},
        {{1, 0, nan}, 3, 1},
        {{1, 0, -2.0f}, 3, 1},
        {{1, 0, inf}, 3, std::numeric_limits<std::int32_t>::max()},
        {{1, 0, 1e30f}, 1e30, std::numeric_limits<std::int32_t>::max()},
        {{1, 0, 0.1f}, 10, 2},  // 10 x 0.1f is just above 1
        {{2, 9, 1.0f}, 3, 0},
        {{-1, 9, 1.0f}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.spec.mode << " fixed " << c.spec.fixed
                                        << " factor " << c.spec.factor << " value " << c.value);
        EXPECT_EQ(info::count_spec_resolve(c.spec, c.value), c.count);
    }
    // The row keeps its mode and fixed count in parameters 0 and 1, and its factor in the float at
    // byte 52.
    info::skillinf_t row = skill(1, info::skill_kind::take);
    row.set_i32_at(32, 1);
    row.set_i32_at(36, 4);
    row.set_f32_at(52, 0.5f);
    const info::count_spec_t spec = row.count_spec();
    EXPECT_EQ(spec.mode, 1);
    EXPECT_EQ(spec.fixed, 4);
    EXPECT_EQ(spec.factor, 0.5f);
}

// A kind without a class gives an empty name, not an error, and this holds for negative and very
// large kinds too.
TEST_F(RecordsTest, ActionClassOfEachKind) {
    EXPECT_EQ(info::action_class_of(2), "attack_t");
    EXPECT_EQ(info::action_class_of(9), "curse_t");
    EXPECT_EQ(info::action_class_of(15), "append_t");
    EXPECT_EQ(info::action_class_of(62), "take_t");
    EXPECT_EQ(info::action_class_of(88), "reserve_t<2>");
    EXPECT_EQ(info::action_class_of(93), "scatter_foot_t");
    // The total catches a kind that gains or loses a class without being named in this test. The
    // loop tries 102 kinds, of which 75 have a class and 27 have none; 21 of those 27 are listed
    // below.
    std::size_t with_class = 0;
    for (std::int32_t kind = -2; kind < 100; ++kind) {
        with_class += info::action_class_of(kind).empty() ? 0 : 1;
    }
    EXPECT_EQ(with_class, 75u);
    for (const std::int32_t none :
         {-1, 0, 1, 10, 33, 39, 40, 43, 44, 46, 48, 50, 53, 54, 57, 60, 64, 74, 85, 92, 94, 1000}) {
        EXPECT_TRUE(info::action_class_of(none).empty()) << none;
    }
}

// The item's id doubles as the id of its skill row. Use kind 3 accepts the row of kind 15 but not
// the one of kind 14, while use kind 4 accepts both and refuses kind 2. Both need the row to
// exist. Use kind 2 is allowed even for an item with no row, and use kind 0 is refused even with
// one.
TEST_F(RecordsTest, ItemsUseTheirOwnSkillRowFromTheBag) {
    write("btSkill", std::vector<info::skillinf_t>{skill(0x02000001, 15), skill(0x02000002, 14),
                                                   skill(0x02000003, 2)});
    struct Case {
        std::int32_t item;
        std::int32_t use_kind;
        bool usable;
    };
    const Case cases[] = {
        {0x02000001, 3, true},  {0x02000002, 3, false}, {0x02000001, 4, true},
        {0x02000002, 4, true},  {0x02000003, 4, false}, {0x02000009, 3, false},
        {0x02000009, 4, false}, {0x02000009, 2, true},  {0x02000003, 0, false},
    };
    for (const Case& c : cases) {
        info::unitinf_t item = unit(c.item, 6);
        // Byte 32 of the unit record holds the use kind.
        item.set_i32_at(32, c.use_kind);
        EXPECT_EQ(info::usable_from_bag(item), c.usable) << std::hex << c.item << " " << c.use_kind;
    }
}

// Builds a row with just the cost fields and the two flags that switch them: 0x40 in byte 78 makes
// the fullness cost count at all, and 0x20 in byte 80 keeps the DP from being spent. The signed
// costs are stored as raw bytes, so -5 goes in as 0xFB.
info::skillinf_t base_row(std::int8_t mp, std::int8_t fullness, bool fullness_applies,
                          std::int16_t dp = 0, bool keeps_dp = false) {
    info::skillinf_t s = skill(0x22000100);
    s.set_u8_at(4, static_cast<std::uint8_t>(mp));
    s.set_u8_at(5, static_cast<std::uint8_t>(fullness));
    s.set_i16_at(6, dp);
    s.set_u8_at(78, fullness_applies ? 0x40 : 0);
    s.set_u8_at(80, keeps_dp ? 0x20 : 0);
    return s;
}

// A negative cost is a requirement without a payment: MP -5 needs 5 MP and takes none, while MP 3
// needs 3 and takes 3. The magnitude of -128 is 128, which does not fit in a signed byte, so it
// has to be taken in a wider type. Each free rule lifts only its own cost, and neither lifts DP,
// which is paid when positive but has no part in the affordability test.
TEST_F(RecordsTest, CostsAreCheckedByMagnitudeAndPaidWhenPositive) {
    using info::difficulty_rule::free_fullness;
    using info::difficulty_rule::free_mp;
    struct Case {
        const char* what;
        info::skillinf_t row;
        double mp;
        double fullness;
        std::uint32_t rules;
        bool affordable;
        info::skill_payment_t paid;
    };
    const Case cases[] = {
        {"MP -5 with 4", base_row(-5, 0, false), 4, 0, 0, false, {0, 0, 0}},
        {"MP -5 with 5", base_row(-5, 0, false), 5, 0, 0, true, {0, 0, 0}},
        {"MP 3 with 2", base_row(3, 0, false), 2, 0, 0, false, {3, 0, 0}},
        {"MP 3 with 3", base_row(3, 0, false), 3, 0, 0, true, {3, 0, 0}},
        {"MP 3 free", base_row(3, 0, false), 0, 0, free_mp, true, {0, 0, 0}},
        {"MP -128 with 127.5", base_row(-128, 0, false), 127.5, 0, 0, false, {0, 0, 0}},
        {"fullness ignored", base_row(0, 9, false), 0, 0, 0, true, {0, 0, 0}},
        {"fullness 9 with 8", base_row(0, 9, true), 0, 8, 0, false, {0, 9, 0}},
        {"fullness 9 with 8, MP free", base_row(0, 9, true), 0, 8, free_mp, false, {0, 9, 0}},
        {"fullness -9 with 9", base_row(0, -9, true), 0, 9, 0, true, {0, 0, 0}},
        {"fullness free", base_row(2, 9, true), 2, 9, free_fullness, true, {2, 0, 0}},
        {"DP paid", base_row(0, 0, false, 30), 0, 0, free_mp | free_fullness, true, {0, 0, 30}},
        {"DP kept", base_row(0, 0, false, 30, true), 0, 0, 0, true, {0, 0, 0}},
        {"DP negative", base_row(0, 0, false, -30), 0, 0, 0, true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two functions are independent: consumption reports the full price even when the row
        // is not affordable, as with MP 3 and only 2 at hand. A caller therefore has to ask about
        // affordability before taking the payment.
        EXPECT_EQ(info::skill_affordable(c.row, c.mp, c.fullness, c.rules), c.affordable);
        const info::skill_payment_t paid = info::skill_consumption(c.row, c.rules);
        EXPECT_EQ(paid.mp, c.paid.mp);
        EXPECT_EQ(paid.fullness, c.paid.fullness);
        EXPECT_EQ(paid.dp, c.paid.dp);
    }
}

// A row is refused by a restriction bit on the user that applies to it, or by a demand of its own
// that the user's facts fail. Most cases come in pairs, one that trips a rule and one that differs
// just enough not to, so a rule that is too broad fails as well as one that is missing.
TEST_F(RecordsTest, PermissionRulesRefuseRows) {
    write("btCondition", std::vector<info::conditioninf_t>{condition(0x24000001, 0x01)});
    // The id at byte 8 of the item record decides which restriction bit blocks its use: 0x21000060
    // answers to bit 9, 0x21000061 to bit 10, and 0x21000063 to bit 11. The last also depends on
    // the item's kind: 7 is blocked and 11 is not.
    info::unitinf_t seal_60 = unit(0x02000010, 6);
    seal_60.set_i32_at(8, 0x21000060);
    info::unitinf_t seal_61 = unit(0x02000011, 10);
    seal_61.set_i32_at(8, 0x21000061);
    info::unitinf_t seal_63_weapon = unit(0x03000001, 7);
    seal_63_weapon.set_i32_at(8, 0x21000063);
    info::unitinf_t seal_63_other = unit(0x03000002, 11);
    seal_63_other.set_i32_at(8, 0x21000063);

    struct Case {
        const char* what;
        std::int32_t kind;
        std::size_t flag_byte;  // 0: none
        std::uint8_t flag;
        // Filled by position in the cases: the restriction bits, whether the user has kind 40,
        // whether it is linked, whether it is hurt, and the record of the item in use. What is
        // left out is zero, false or null, and a null item record means that no item rule can
        // refuse the row.
        info::skill_user_facts_t user;
        bool refused;
    };
    // Turns bit numbers into a mask, so bits({4, 5}) is 0x30.
    const auto bits = [](std::initializer_list<unsigned> ns) {
        std::uint32_t b = 0;
        for (unsigned n : ns) {
            b |= 1u << n;
        }
        return b;
    };
    const Case cases[] = {
        {"nothing", 2, 0, 0, {}, false},
        {"attack sealed", 2, 84, 0x80, {bits({3})}, true},
        {"attack without restriction", 2, 84, 0x80, {bits({4, 5})}, false},
        {"F0 sealed", 3, 85, 0x01, {bits({4})}, true},
        {"F3 sealed", 3, 85, 0x08, {bits({5})}, true},
        {"F3 with bit 4", 3, 85, 0x08, {bits({4})}, false},
        {"item 60 sealed", 3, 85, 0x04, {bits({9}), false, false, false, &seal_60}, true},
        {"item 61 sealed", 3, 85, 0x04, {bits({10}), false, false, false, &seal_61}, true},
        {"item 61 by the wrong bit",
         3,
         85,
         0x04,
         {bits({9, 11}), false, false, false, &seal_61},
         false},
        {"item 63 of kind 7",
         3,
         85,
         0x04,
         {bits({11}), false, false, false, &seal_63_weapon},
         true},
        {"item 63 of kind 11",
         3,
         85,
         0x04,
         {bits({11}), false, false, false, &seal_63_other},
         false},
        {"not an item use", 3, 0, 0, {bits({9}), false, false, false, &seal_60}, false},
        {"item use without a record", 3, 85, 0x04, {bits({9, 10, 11})}, false},
        {"harmful sealed", 2, 0, 0, {bits({7})}, true},
        {"harmless with bit 7", 3, 0, 0, {bits({7})}, false},
        {"base row sealed", 1, 0, 0, {bits({8})}, true},
        {"effect row with bit 8", 3, 0, 0, {bits({8})}, false},
        {"needs kind 40, has none", 3, 85, 0x80, {}, true},
        {"needs kind 40, has one", 3, 85, 0x80, {0, true}, false},
        {"refused with kind 40", 3, 86, 0x01, {0, true}, true},
        {"refused with kind 40, has none", 3, 86, 0x01, {}, false},
        {"linked", 3, 87, 0x04, {0, false, true}, true},
        {"not linked", 3, 87, 0x04, {}, false},
        {"hurt", 3, 82, 0x40, {0, false, false, true}, true},
        {"at full hit points", 3, 82, 0x40, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info::skillinf_t row = skill(0x22000200, c.kind);
        // Byte 0 holds the row's id, so it can stand for no flag; writing there would damage the
        // id.
        if (c.flag_byte != 0) {
            row.set_u8_at(c.flag_byte, c.flag);
        }
        EXPECT_EQ(info::skill_refused(row, c.user), c.refused);
    }
    // Kind 4 is harmful by its condition.
    info::skillinf_t inflict = skill(0x22000201, info::skill_kind::condition);
    // The condition's row has the harmful bit, so restriction bit 7 now blocks this row as it
    // blocks the attack of kind 2 above.
    inflict.set_i32_at(32, 0x24000001);
    EXPECT_TRUE(info::skill_refused(inflict, {bits({7})}));
    // This condition has no row in btCondition, so the row counts as harmless and bit 7 lets it
    // pass.
    inflict.set_i32_at(32, 0x24000009);
    EXPECT_FALSE(info::skill_refused(inflict, {bits({7})}));
}

}  // namespace
