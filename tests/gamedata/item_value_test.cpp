// Sell values, buy prices and the next storage extension.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game_io_test_util.h"
#include "gamedata/items/item_value.h"
#include "gamedata/party/buildup.h"

namespace {

using namespace game_io_test;
using data::item_buy_price;
using data::item_sell_value;
using data::next_storage_extension;

const tavrin::info::unitinf_t* record_of(std::int32_t id) {
    return tavrin::info::find_unitinf(id);
}

// The value starts at ten times the record's price, gains the cost of the piece's level, drops to
// a multiple of ten, and is then multiplied by cell 16 once for each append.
TEST_F(GameIoTest, SellValueOfAnEquipmentEntry) {
    set_cells({{16, 1.5}});
    item_t piece = entry(great_sword, 1, 0, 3);
    piece.appends = {1, 3};
    // The extra-append flag counts as one more append beside the two filled slots, so cell 16
    // applies three times, a factor of 3.375.
    piece.flags |= data::item_extra_append;
    ASSERT_EQ(piece.append_count_with_extra(), 3);
    // The integer division drops the units before the factors apply. Rounding after them would
    // give other results: one append on 1230 is 1845, which is no multiple of ten.
    const std::int64_t with_cost = (10 * great_sword_price + data::buildup_level_cost(3)) / 10 * 10;
    const auto expected =
        static_cast<std::int32_t>(std::trunc(static_cast<double>(with_cost) * 1.5 * 1.5 * 1.5));
    EXPECT_EQ(item_sell_value(record_of(great_sword), &piece), expected);

    struct value_case_t {
        const char* what;
        item_t piece;
        std::int32_t value;
    };
    item_t appended = entry(great_sword);
    appended.appends = {4, 0};
    item_t levelled = entry(great_sword, 1, 0, 2);
    const std::vector<value_case_t> cases{
        {"no level, no appends", entry(great_sword), 1230},
        {"one append", appended, 1845},
        {"level 2", levelled,
         static_cast<std::int32_t>((1230 + data::buildup_level_cost(2)) / 10 * 10)},
    };
    for (const value_case_t& c : cases) {
        EXPECT_EQ(item_sell_value(record_of(great_sword), &c.piece), c.value) << c.what;
    }
    // Without an entry there is no level or append to add, so the plain 1230 comes back.
    EXPECT_EQ(item_sell_value(record_of(great_sword), nullptr), 1230);
    // Accessories keep the plain value whatever the entry holds.
    item_t ring_piece = entry(ring, 1, 0, 5);
    // Cell 16 is still 1.5, so an append counted as on equipment would lift the ring's 800 to at
    // least 1200.
    ring_piece.appends = {1, 0};
    EXPECT_EQ(item_sell_value(record_of(ring), &ring_piece), 800);
}

TEST_F(GameIoTest, SellValueByKind) {
    write_expansions(3);
    // Bit 12 stands for extension 0, so with three records the pouch is priced from extension 1.
    data::set_int_value(data::unlock_bits_var, 1 << 12);
    EXPECT_EQ(item_sell_value(record_of(salve), nullptr), 70);
    EXPECT_EQ(item_sell_value(record_of(pouch), nullptr), 2000);  // the next extension's price
    EXPECT_EQ(item_sell_value(record_of(hero), nullptr), 0);      // not an item
    EXPECT_EQ(item_sell_value(nullptr, nullptr), 0);
    data::set_int_value(data::unlock_bits_var, 7 << 12);
    EXPECT_EQ(item_sell_value(record_of(pouch), nullptr), 0);  // none left
}

TEST_F(GameIoTest, PriceBaseIsSigned21Bit) {
    // All 21 bits set read as -1, and ten times that is -10.
    write_items({{great_sword, 0x1FFFFF}, {salve, 0x1FFFFF}});
    set_cells({{16, 2.0}});
    item_t piece = entry(great_sword, 1, 0, 3);
    piece.appends = {1, 0};
    EXPECT_EQ(item_sell_value(record_of(salve), nullptr), -10);
    EXPECT_EQ(item_buy_price(record_of(salve), nullptr), 0);
    // Neither the level cost nor the factor of 2.0 touches a negative base, so the upgraded sword
    // stays at -10.
    EXPECT_EQ(item_sell_value(record_of(great_sword), &piece), -10);
    // The minimum price of 1 does not apply here: a negative sell value gives a buy price of 0.
    EXPECT_EQ(item_buy_price(record_of(great_sword), &piece), 0);
}

TEST_F(GameIoTest, BuyPriceByFactorAtLeastOne) {
    struct buy_case_t {
        std::int32_t id;
        double equipment_factor;
        double other_factor;
        std::int32_t price;
    };
    // Cell 14 scales equipment and cell 15 the rest: 1230 * 0.5 is 615 for the sword, 70 * 1.5 is
    // 105 for the salve, and 70 * 0.001 falls below 1.
    const std::vector<buy_case_t> cases{
        {great_sword, 0.5, 3.0, 615}, {mail, 2.0, 3.0, 1200},
        {ring, 2.0, 0.25, 200},                                // type 9 takes the other factor
        {salve, 2.0, 1.5, 105},       {salve, 2.0, 0.001, 1},  // raised to 1
    };
    for (const buy_case_t& c : cases) {
        set_cells({{14, c.equipment_factor}, {15, c.other_factor}});
        EXPECT_EQ(item_buy_price(record_of(c.id), nullptr), c.price) << c.id;
    }
    // With no cells set the factor counts as 1, so the mail costs its sell value of 600.
    set_cells({});
    EXPECT_EQ(item_buy_price(record_of(mail), nullptr), 600);
    EXPECT_EQ(item_buy_price(record_of(hero), nullptr), 0);
}

TEST_F(GameIoTest, NextStorageExtensionIsTheLowestClearBit) {
    struct extension_case_t {
        std::uint32_t bits;
        std::size_t records;
        std::int32_t next;
    };
    const std::uint32_t all = 0x7FFFF000u;  // bits 12 to 30
    // The result is the bit's index counted from bit 12, or -1 once it reaches the record count.
    // Bits 12, 13 and 15 leave 14 clear, giving 2; all 19 bits set give 19, which is valid with 20
    // records but not with 19.
    const std::vector<extension_case_t> cases{
        {0, 5, 0},        {(1u << 12) | (1u << 13) | (1u << 15), 5, 2},
        {1u << 13, 5, 0}, {all, 20, 19},
        {all, 19, -1},    {all | 0x80000000u, 20, 19},  // bit 31 is not an extension
        {0, 0, -1},       {(1u << 12) | (1u << 13), 2, -1},
    };
    for (const extension_case_t& c : cases) {
        write_expansions(c.records);
        data::set_int_value(data::unlock_bits_var, static_cast<std::int32_t>(c.bits));
        // The hex format stays on for the rest of the message, so a record count of 20 prints as
        // 14.
        EXPECT_EQ(next_storage_extension(), c.next) << std::hex << c.bits << " " << c.records;
    }
}

}  // namespace
