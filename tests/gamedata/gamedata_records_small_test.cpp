// Passive, condition, capture, deviltry, race-number, expansion and shop
// records: their fields, the spoofer capture, the deviltry index, the
// expansion price and the shop listing.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/tables/small_records.h"
#include "gamedata_records_util.h"

namespace {

using namespace gamedata_records_test;

TEST_F(RecordsTest, PassiveAndConditionFields) {
    info::passiveinf_t p{};
    p.set_i32_at(0, info::passiveinf_t::common_carrier);
    p.set_i32_at(12, 145);
    p.set_i16_at(20, 5);
    p.set_i16_at(22, -1);  // the window's end: nothing below it after 5
    p.set_i32_at(28, info::passiveinf_t::disabled_player);
    p.set_f32_at(32, 1.5f);
    p.set_f32_at(36, -2.0f);
    // 0x06 sets bits 1 and 2 and leaves bit 0 clear. Of the three flag readers checked below, two
    // must be true and one false, so a reader that only asked whether the byte is nonzero would
    // fail.
    p.set_u8_at(44, 0x06);
    EXPECT_EQ(p.carrier_id(), 0x2C000001);
    EXPECT_EQ(p.kind(), 145);
    // The window's ends share their bytes with parameter 1: the low half is 5 and the high half
    // -1, which gives 0xFFFF0005, or -65531. Changing bytes 20 to 23 therefore changes both
    // readings.
    EXPECT_EQ(p.parameter(1), (-1 << 16) | 5);  // bytes 20-23 read as one word
    // Parameter 1 starts at offset 20 and parameter 3 two words later at 28, so this also pins the
    // number behind the constant stored there.
    EXPECT_EQ(p.parameter(3), 32767);
    EXPECT_EQ(p.value_1(), 1.5f);
    EXPECT_EQ(p.value_2(), -2.0f);
    EXPECT_FALSE(p.purged_with_conditions());
    EXPECT_TRUE(p.shared_when_worn());
    EXPECT_TRUE(p.needs_learned_skill());
    EXPECT_FALSE(p.party_window_holds(5));
    // With an end of 8 the window is half-open: 5 and 7 are inside, 4 and 8 are outside. The
    // earlier end of -1 shut out even the start value 5.
    p.set_i16_at(22, 8);
    EXPECT_FALSE(p.party_window_holds(4));
    EXPECT_TRUE(p.party_window_holds(5));
    EXPECT_TRUE(p.party_window_holds(7));
    EXPECT_FALSE(p.party_window_holds(8));

    info::conditioninf_t c{};
    // The flags are spread over three bytes: 0x62 sets bits 1, 5 and 6 of byte 50, 0x01 sets bit 0
    // of byte 51 and 0x04 sets bit 2 of byte 52.
    c.set_u8_at(50, 0x62);
    c.set_u8_at(51, 0x01);
    c.set_u8_at(52, 0x04);
    EXPECT_TRUE(c.kept_on_valet_placement());
    EXPECT_FALSE(c.held_back_from_transfer());
    EXPECT_TRUE(c.never_advances());
    EXPECT_TRUE(c.is_transferable());
    EXPECT_TRUE(c.is_harmful());
    EXPECT_TRUE(c.pauses());
}

TEST_F(RecordsTest, CarrierWithoutPassivesHasAnEmptyRange) {
    std::vector<info::passiveinf_t> rows(3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].set_i32_at(0, 0x22000005);
        rows[i].set_i32_at(12, 1);  // all of one kind
        // The row number goes into the second word, so a row can still be told apart when carrier
        // and kind are equal.
        rows[i].set_i32_at(4, static_cast<std::int32_t>(i));
    }
    write("btPassive", rows);
    const auto range = info::equal_range_passiveinf(0x22000005);
    ASSERT_EQ(range.size(), 3u);
    // Rows that tie on carrier and kind come back in the order written: the third one still
    // carries 2.
    EXPECT_EQ(range[2].word_1(), 2);
    EXPECT_TRUE(info::equal_range_passiveinf(0x22000006).empty());
}

// Builds a 32-byte record with the unit at 0, the result at 4 and the chance at 28. Bytes 8 to 27
// get i * 3, from 24 up to 81, all different and nonzero, so a copy that loses or shifts a byte
// shows up.
info::captureinf_t capture(std::int32_t unit_id, std::int32_t result, float chance) {
    info::captureinf_t c{};
    c.set_i32_at(0, unit_id);
    c.set_i32_at(4, result);
    for (std::size_t i = 8; i < 28; ++i) {
        c.set_u8_at(i, static_cast<std::uint8_t>(i * 3));
    }
    c.set_f32_at(28, chance);
    return c;
}

info::unitinf_t spoofer(std::int32_t id, bool flag = true) {
    info::unitinf_t u = unit(id);
    // 0x0C and 0x04 differ only in bit 3, so that bit is the flag; bit 2 stays set in both so that
    // a nonzero byte alone does not pass.
    u.set_u8_at(74, flag ? 0x0C : 0x04);
    return u;
}

class SpooferCapture : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // Unit 1233 is the one complete case: its capture result 4561 becomes 4563 when the last
        // digit is set to 3, and 4563 is a flagged unit. The other captures each fail one
        // condition, such as 2233, whose result 5001 leads to the unflagged 5003.
        write("btUnit", std::vector<info::unitinf_t>{spoofer(1233), spoofer(4563), spoofer(1231),
                                                     spoofer(2233), spoofer(5003, false),
                                                     spoofer(3233, false), spoofer(6003)});
        write("btCapture",
              std::vector<info::captureinf_t>{capture(1233, 4561, 0.25f), capture(1231, 4561, 0.5f),
                                              capture(2233, 5001, 0.5f), capture(3233, 4561, 0.5f),
                                              capture(9993, 4561, 0.5f), capture(6003, 0, 0.5f)});
    }
};

TEST_F(SpooferCapture, GradeThreeSpooferYieldsTheGradeThreeResult) {
    const info::captureinf_t* variant = info::max_grade_variant(1233);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->unit_id(), 1233);
    // The table row says 4561; the variant replaces its last digit with 3.
    EXPECT_EQ(variant->result_id(), 4563);
    EXPECT_EQ(variant->chance(), 0.25f);
    const info::captureinf_t* original = info::find_captureinf(1233);
    EXPECT_NE(variant, original);
    // Compares the filler and the chance. Bytes 4 to 7 are left out because the result id is the
    // one field that has to differ.
    for (std::size_t i = 8; i < 32; ++i) {
        EXPECT_EQ(variant->bytes[i], original->bytes[i]) << i;
    }
    // The same copy on every call, refreshed from the table each time.
    EXPECT_EQ(info::max_grade_variant(1233), variant);
    for (info::captureinf_t& record : info::tables().capture.mutable_records()) {
        if (record.unit_id() == 1233) {
            record.set_f32_at(28, 0.75f);
        }
    }
    // The call itself brings the copy up to date, so it must come before the chance is read
    // through the old pointer, which held 0.25 until now.
    EXPECT_EQ(info::max_grade_variant(1233), variant);
    EXPECT_EQ(variant->chance(), 0.75f);
    // Repeated calls for one unit reuse a single stored variant instead of adding one per call.
    EXPECT_EQ(info::tables().capture_variants.size(), 1u);
}

TEST_F(SpooferCapture, OtherUnitsGetTheirOwnCaptureRecord) {
    struct Case {
        const char* what;
        std::int32_t id;
    };
    const Case cases[] = {
        {"last digit not 3", 1231},
        {"result variant without the flag", 2233},
        {"unit without the flag", 3233},
        {"no unit record", 9993},
        {"result 0 stays 0 and has no unit", 6003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const info::captureinf_t* own = info::find_captureinf(c.id);
        ASSERT_NE(own, nullptr);
        // Pointer equality shows that the caller gets the table's own record and not an equal
        // copy.
        EXPECT_EQ(info::max_grade_variant(c.id), own);
    }
    EXPECT_EQ(info::max_grade_variant(4563), nullptr);  // a unit without a capture
    EXPECT_EQ(info::max_grade_variant(7), nullptr);
    // None of the lookups above may leave a variant behind, neither the fallbacks nor the two that
    // found no capture.
    EXPECT_TRUE(info::tables().capture_variants.empty());
}

// A deviltry record with its learn entry {entry_skill, 1, 50, 2.0}.
info::deviltryinf_t deviltry(std::int32_t id, std::uint16_t min_level, std::uint16_t threshold,
                             bool defaults, std::int32_t entry_skill) {
    info::deviltryinf_t d{};
    d.set_i32_at(0, id);
    d.set_u16_at(6, min_level);
    d.set_u16_at(10, threshold);
    d.set_i32_at(12, defaults ? 1 : 0);
    // Bytes 16 to 27 form the learn entry: skill, from, to and weight. Building an index
    // overwrites them when the flag at 12 is set, which is why some callers pass an entry skill of
    // 7 that should never appear in a list.
    d.set_i32_at(16, entry_skill);
    d.set_i16_at(20, 1);
    d.set_i16_at(22, 50);
    d.set_f32_at(24, 2.0f);
    return d;
}

// The cost goes to offset 6. Bit 0x20 of byte 80 sends the skill's record to the side list, as the
// results for skill 300 show.
info::skillinf_t devil_skill(std::int32_t id, std::int16_t dp, bool keeps = false) {
    info::skillinf_t s = skill(id);
    s.set_i16_at(6, dp);
    s.set_u8_at(80, keeps ? 0x20 : 0);
    return s;
}

class DeviltryIndex : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // File order gives the skill order: 200, 150, 100, 300, 400.
        write("btSkill", std::vector<info::skillinf_t>{
                             devil_skill(200, 20), devil_skill(150, 20), devil_skill(100, 10),
                             devil_skill(300, 5, true), devil_skill(400, 40)});
        write("btDeviltry", std::vector<info::deviltryinf_t>{
                                deviltry(500, 0, 0, true, 500),  // no skill row
                                deviltry(400, 50, 0, false, 400),
                                deviltry(300, 0, 0, true, 7),
                                deviltry(200, 0, 3, false, 200),
                                deviltry(150, 0, 0, false, 999),  // entry without a row
                                deviltry(100, 0, 0, true, 7),
                            });
    }

    // Collects the listed skill ids and checks on the way that each entry starts with value 0 and
    // flag 1. It uses EXPECT because the ASSERT macros need a function that returns void.
    static std::vector<std::int32_t> entry_skills(const info::deviltry_index_t& index) {
        std::vector<std::int32_t> ids;
        for (const info::skill_entry_t& e : index.entries()) {
            ids.push_back(e.entry.skill_id());
            EXPECT_EQ(e.value, 0);
            EXPECT_EQ(e.flag, 1);
        }
        return ids;
    }
};

TEST_F(DeviltryIndex, MainListSortedBySkillOrderThenTheSideList) {
    const info::deviltry_index_t index(10);
    EXPECT_EQ(index.level(), 10);
    // Record 500 has no skill row and 400 needs level 50, so both are missing. The sort goes by
    // the entry's skill: 999, from record 150, has no row and ends the main list. The side list
    // then adds 300.
    EXPECT_EQ(entry_skills(index), (std::vector<std::int32_t>{200, 100, 999, 300}));
    EXPECT_EQ(index.main_count(), 3u);
    EXPECT_EQ(index.maximum(), 20);
    // Costs {10 at r 1, 20 at r 2 then 3}.
    EXPECT_EQ(index.gauge(), (std::map<std::int32_t, float>{{10, 10.0f}, {20, 5.0f}}));
}

TEST_F(DeviltryIndex, HigherLevelTakesMoreRecords) {
    const info::deviltry_index_t index(50);
    // The minimum level is inclusive: record 400 asks for 50 and is taken at 50. It sorts before
    // 999, which has no skill row, and raises the maximum from 20 to 40.
    EXPECT_EQ(entry_skills(index), (std::vector<std::int32_t>{200, 100, 400, 999, 300}));
    EXPECT_EQ(index.maximum(), 40);
    EXPECT_EQ(index.gauge(), (std::map<std::int32_t, float>{{10, 10.0f}, {20, 5.0f}, {40, 20.0f}}));
}

TEST_F(DeviltryIndex, DefaultsAreWrittenOnceAndBuildsAgree) {
    // Building an index changes the loaded table: a record with the default flag gets its own
    // skill as entry, the range 0 to 0x7FFF and weight 1.0, and the flag is cleared.
    const info::deviltry_index_t first(10);
    const info::deviltryinf_t* hundred = nullptr;
    for (const info::deviltryinf_t& d : info::tables().deviltry) {
        if (d.skill_id() == 100) {
            hundred = &d;
        }
    }
    ASSERT_NE(hundred, nullptr);
    EXPECT_EQ(hundred->default_flag(), 0);
    EXPECT_EQ(hundred->entry().skill_id(), 100);
    EXPECT_EQ(hundred->entry().from(), 0);
    EXPECT_EQ(hundred->entry().to(), 0x7FFF);
    EXPECT_EQ(hundred->entry().weight(), 1.0f);
    // A record without the flag keeps its entry.
    for (const info::deviltryinf_t& d : info::tables().deviltry) {
        if (d.skill_id() == 200) {
            EXPECT_EQ(d.entry().from(), 1);
            EXPECT_EQ(d.entry().to(), 50);
            EXPECT_EQ(d.entry().weight(), 2.0f);
        }
    }

    const info::deviltry_index_t second(10);
    EXPECT_EQ(second.entries(), first.entries());
    EXPECT_EQ(second.gauge(), first.gauge());
    EXPECT_EQ(second.maximum(), first.maximum());

    // Written once: a later change of the entry survives the next build.
    for (info::deviltryinf_t& d : info::tables().deviltry.mutable_records()) {
        if (d.skill_id() == 100) {
            d.set_f32_at(24, 4.0f);
        }
    }
    // The flag of record 100 is already 0, so this build has no reason to write the defaults again
    // and the 4.0 stays.
    const info::deviltry_index_t third(10);
    EXPECT_EQ(hundred->entry().weight(), 4.0f);
    // Until the table is loaded again.
    info::invalidate_tables();
    const info::deviltry_index_t fourth(10);
    // The reloaded rows have their flags and entry skill 7 back. Seeing 100 and 300 here proves
    // that the defaults were written a second time.
    EXPECT_EQ(entry_skills(fourth), (std::vector<std::int32_t>{200, 100, 999, 300}));
}

TEST_F(RecordsTest, DeviltryIndexOfAnEmptyTableIsEmpty) {
    const info::deviltry_index_t index(99);
    EXPECT_TRUE(index.entries().empty());
    EXPECT_EQ(index.maximum(), 0);
    EXPECT_TRUE(index.gauge().empty());
}

TEST_F(RecordsTest, RaceNumberNeedsTheCurrentVersion) {
    std::vector<info::racenoinf_t> rows(3);
    // Each row is version, lookup key and race number. Only the 0x40002 row is found: key 7 exists
    // under 0x40003 alone and yields 0, just like the absent key 6, while key 5 must give 52 and
    // not 51.
    const std::uint32_t fields[3][3] = {{0x40003, 7, 71}, {0x40002, 5, 52}, {0x40001, 5, 51}};
    for (std::size_t i = 0; i < 3; ++i) {
        rows[i].set_u32_at(0, fields[i][0]);
        rows[i].set_u32_at(4, fields[i][1]);
        rows[i].set_u32_at(8, fields[i][2]);
    }
    write("btRaceNo", rows);
    EXPECT_EQ(info::find_racenoinf(5), 52);
    EXPECT_EQ(info::find_racenoinf(7), 0);
    EXPECT_EQ(info::find_racenoinf(6), 0);
    // The 0x40001 row was written last but comes first, so loading sorts the rows by version.
    EXPECT_EQ(info::raceno_table.begin()->version(), 0x40001u);
    EXPECT_EQ(info::raceno_table.begin()->race_number(), 51);
}

class Expansion : public RecordsTest {
protected:
    // Writes count rows priced 100, 200, 300 and so on, so a price names its row.
    void rows(std::size_t count) {
        std::vector<info::expansioninf_t> prices(count);
        for (std::size_t i = 0; i < count; ++i) {
            prices[i].set_i32_at(0, 100 * static_cast<std::int32_t>(i + 1));
        }
        write("btExpansion", prices);
        // Makes the next lookup read the new file; without it a second call in the same test could
        // still see the earlier rows.
        info::tables().expansion.invalidate();
    }
};

TEST_F(Expansion, PriceOfTheNextPurchaseByTheBitsFrom12) {
    rows(4);
    struct Case {
        std::uint32_t bits;
        std::int32_t bought;
        std::int32_t row;
        std::int32_t price;
    };
    // The number bought is the length of the unbroken run of set bits that starts at bit 12. For
    // example, 0xB000 sets bits 12, 13 and 15, so the run stops at 2 and row 2 costs 300. Four
    // purchases use up the four rows, which gives row -1 and price 0.
    const Case cases[] = {
        {0, 0, 0, 100},           {0xFFF, 0, 0, 100},  // bits below 12 do not count
        {0x6000, 0, 0, 100},                           // 13 and 14 without 12
        {0x1000, 1, 1, 200},      {0x7000, 3, 3, 400},      {0x7FFF, 3, 3, 400}, {0xF000, 4, -1, 0},
        {0xB000, 2, 2, 300},      {0xFFFFF000u, 19, -1, 0},  // bit 31 is not looked at
        {0x7FFFF000u, 19, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bits);
        // The patterns are kept unsigned because 0xFFFFF000 does not fit a signed 32-bit
        // initializer; the cast hands over the same bits as a negative number.
        const auto bits = static_cast<std::int32_t>(c.bits);
        EXPECT_EQ(info::expansions_bought(bits), c.bought);
        EXPECT_EQ(info::expansion_row(bits), c.row);
        EXPECT_EQ(info::expansion_price(bits), c.price);
    }
}

TEST_F(Expansion, ThreeRowsPriceThreePurchases) {
    rows(3);
    EXPECT_EQ(info::expansion_price(0x3000), 300);
    EXPECT_EQ(info::expansion_row(0x7000), -1);
    EXPECT_EQ(info::expansion_price(0x7000), 0);
    // With no rows at all, even the first purchase has price 0.
    rows(0);
    EXPECT_EQ(info::expansion_price(0), 0);
}

info::shopinf_t shop_row(std::int32_t shop, std::array<std::int32_t, 4> items) {
    info::shopinf_t s{};
    s.set_i32_at(0, shop);
    for (std::size_t i = 0; i < 4; ++i) {
        // The four item slots follow the shop id at offsets 4, 8, 12 and 16; a 0 marks an empty
        // slot.
        s.set_i32_at(4 + 4 * i, items[i]);
    }
    return s;
}

TEST_F(RecordsTest, ShopListingIsTheStockInUnitTableOrderOnce) {
    write("btUnit",
          std::vector<info::unitinf_t>{unit(30, 6), unit(10, 7), unit(40, 6), unit(20, 8)});
    write("btShop",
          std::vector<info::shopinf_t>{shop_row(5, {30, 10, 0, 30}), shop_row(6, {40, 0, 0, 0}),
                                       shop_row(5, {99, 20, 10, 0})});
    write("btExchange", std::vector<info::shopinf_t>{shop_row(5, {40, 40, 0, 0})});
    const auto ids = [](const std::vector<const info::unitinf_t*>& units) {
        std::vector<std::int32_t> out;
        for (const info::unitinf_t* u : units) {
            out.push_back(u->id());
        }
        return out;
    };
    // Shop 5 has two rows, which are merged: 30 and 10 appear twice but are listed once, the zeros
    // are skipped and 99 drops out because it has no unit. The result follows ascending unit id,
    // not the order of the stock or of the written units.
    EXPECT_EQ(ids(info::shop_listing(info::shop_selector::shop, 5)),
              (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_EQ(ids(info::shop_listing(info::shop_selector::shop, 6)),
              (std::vector<std::int32_t>{40}));
    EXPECT_EQ(ids(info::shop_listing(info::shop_selector::exchange, 5)),
              (std::vector<std::int32_t>{40}));
    // Both exchange selectors read the same exchange rows.
    EXPECT_EQ(ids(info::shop_listing(info::shop_selector::exchange_2, 5)),
              (std::vector<std::int32_t>{40}));
    // A selector outside the named ones gives an empty listing, even though shop 5 has stock.
    EXPECT_TRUE(info::shop_listing(3, 5).empty());
    EXPECT_TRUE(info::shop_listing(-1, 5).empty());
    EXPECT_TRUE(info::shop_listing(info::shop_selector::shop, 7).empty());
}

}  // namespace
