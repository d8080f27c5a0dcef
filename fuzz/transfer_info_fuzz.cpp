// The transfer-information tables (script/host/transfer_info.h): any bytes read
// as each of the three record layouts, every text bounded by its field.

#include <string>

#include "fuzz/fuzz_support.h"
#include "script/host/transfer_info.h"

// Reads the input as product, series and edition records in turn. In each pass the count must
// equal the size divided by the record size, so a partial last record adds nothing, and no text
// may be longer than its field. Each table is then written and parsed again and must compare
// equal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const std::vector<ProductTransferRecord> products = ParseProductTransfer(file);
    if (products.size() != size / kProductRecordSize)
        __builtin_trap();
    for (const ProductTransferRecord& r : products) {
        if (r.code.size() > 16 || r.name.size() > 58)
            __builtin_trap();
        static_cast<void>(FormatProductTransfer(r));
    }
    // The comparison is between records, not bytes, so a dropped tail may be missing from the
    // written form without a trap.
    if (ParseProductTransfer(WriteProductTransfer(products)) != products)
        __builtin_trap();

    const std::vector<std::string> series = ParseSeriesTransfer(file);
    if (series.size() != size / kSeriesRecordSize)
        __builtin_trap();
    for (const std::string& name : series) {
        if (name.size() > 32)
            __builtin_trap();
    }
    if (ParseSeriesTransfer(WriteSeriesTransfer(series)) != series)
        __builtin_trap();

    const std::vector<EditionTransferRecord> editions = ParseEditionTransfer(file);
    if (editions.size() != size / kEditionRecordSize)
        __builtin_trap();
    for (const EditionTransferRecord& r : editions) {
        if (r.code.size() > 16 || r.name.size() > 44)
            __builtin_trap();
        static_cast<void>(FormatEditionTransfer(r));
    }
    if (ParseEditionTransfer(WriteEditionTransfer(editions)) != editions)
        __builtin_trap();
    return 0;
}
