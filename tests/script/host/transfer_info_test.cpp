// The transfer-information tables: record counts, fields, optional bytes
// and texts that fill their fields.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/host/transfer_info.h"

namespace {

TEST(TransferInfo, ProductRecordsRoundTripThroughTheirLayout) {
    const std::vector<ProductTransferRecord> records = {
        {"CODE", "A product", 0xBEEF, {1, 0}, {2, 3}},
        {"", "", 0, {0, 0}, {0, 0}},
    };
    const std::vector<std::uint8_t> bytes = WriteProductTransfer(records);
    // Two records of 80 bytes each; the empty one still takes its full size.
    ASSERT_EQ(bytes.size(), 160u);
    // The number follows the 16-byte code and 58-byte name, so it starts at 74, low byte first.
    EXPECT_EQ(bytes[74], 0xEF);
    EXPECT_EQ(bytes[75], 0xBE);
    EXPECT_EQ(ParseProductTransfer(bytes), records);
}

TEST(TransferInfo, TextsThatFillTheirFieldsEndThere) {
    // Every text field full, no terminator: each stops at its field's end.
    std::vector<std::uint8_t> product(kProductRecordSize, 'p');
    const auto read_product = ParseProductTransfer(product);
    ASSERT_EQ(read_product.size(), 1u);
    EXPECT_EQ(read_product[0].code, std::string(16, 'p'));
    EXPECT_EQ(read_product[0].name, std::string(58, 'p'));

    std::vector<std::uint8_t> series(kSeriesRecordSize, 's');
    EXPECT_EQ(ParseSeriesTransfer(series), (std::vector<std::string>{std::string(32, 's')}));

    std::vector<std::uint8_t> edition(kEditionRecordSize, 'e');
    const auto read_edition = ParseEditionTransfer(edition);
    ASSERT_EQ(read_edition.size(), 1u);
    EXPECT_EQ(read_edition[0].code, std::string(16, 'e'));
    EXPECT_EQ(read_edition[0].name, std::string(44, 'e'));
    // The number is filled with the same byte, 0x65 four times.
    EXPECT_EQ(read_edition[0].number, 0x65656565);
}

TEST(TransferInfo, CountsWholeRecordsOnly) {
    // Leftover bytes are dropped. For 239 bytes: 239 / 80 gives 2 products, 239 / 32 gives 7
    // series and 239 / 64 gives 3 editions.
    const struct {
        std::size_t size;
        std::size_t products;
        std::size_t series;
        std::size_t editions;
    } cases[] = {{0, 0, 0, 0}, {31, 0, 0, 0}, {79, 0, 2, 1}, {80, 1, 2, 1}, {239, 2, 7, 3}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes(c.size, 0);
        EXPECT_EQ(ParseProductTransfer(bytes).size(), c.products) << c.size;
        EXPECT_EQ(ParseSeriesTransfer(bytes).size(), c.series) << c.size;
        EXPECT_EQ(ParseEditionTransfer(bytes).size(), c.editions) << c.size;
    }
}

TEST(TransferInfo, EditionNumbersAreSignedLittleEndian) {
    const std::vector<EditionTransferRecord> records = {{"E", "N", -2}, {"F", "M", 70000}};
    const std::vector<std::uint8_t> bytes = WriteEditionTransfer(records);
    // -2 is 0xFFFFFFFE: its low byte comes first at 60, after 16 + 44 bytes of text, and its high
    // byte last at 63.
    EXPECT_EQ(bytes[60], 0xFE);
    EXPECT_EQ(bytes[63], 0xFF);
    EXPECT_EQ(ParseEditionTransfer(bytes), records);
}

TEST(TransferInfo, FormatsRecordsAsTheScriptSeesThem) {
    // The output order differs from the record's: the second byte pair comes before the number,
    // the first after it. The zero in {1, 0} is not printed, and quotes are escaped.
    EXPECT_EQ(FormatProductTransfer({"C", "N \"q\"", 5, {1, 0}, {2, 3}}),
              "{\"C\", \"N \\\"q\\\"\", {2, 3}, 5, {1}}");
    // A newline is written as the decimal escape \10, which keeps the text on one line.
    EXPECT_EQ(FormatEditionTransfer({"E", "x\ny", -1}), "{\"E\", \"x\\10y\", -1}");
}

}  // namespace
