// The skill range table (battle/rules/range/range_table.h): a "btRange"
// document read into rows, then every row looked up by its key and a
// larger size with every companion count and an extension, and its offsets
// turned for every facing.

#include <cstdint>

#include "battle/rules/range/range_offsets.h"
#include "battle/rules/range/range_request.h"
#include "battle/rules/range/range_table.h"
#include "fuzz/fuzz_support.h"
#include "tlib/tdl_reader.h"

using namespace tavrin::battle::logic;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* cursor = data;
    const tavrin::tdl::node_t root = tavrin::tdl::parse_tree(cursor, data + size, false);
    range_table_t table = parse_range_table(root);
    tavrin::info::passiveinf_t extension{};
    extension.set_i32_at(16, 3);
    for (auto& [key, row] : table.rows) {
        if (row.offsets == nullptr)
            __builtin_trap();
        range_request_t request;
        request.range_id = row.id;
        for (std::size_t companions = 0; companions < 4; ++companions) {
            const std::int32_t size = static_cast<std::int32_t>(key.size);
            const rangeinf_t* found = find_range_in(table, request, size, companions);
            if (size >= 1 && found == nullptr)
                __builtin_trap();
            (void)find_range_in(table, request, size > 0 && size < 100 ? size + 1 : 2, companions);
        }
        request.extensions[&extension] = 2;
        (void)find_range_in(table, request, 1, 0);
        for (std::int32_t index = 0; index < 2; ++index) {
            offset_list_t out;
            for (std::int32_t facing = 0; facing <= 9; ++facing)
                area_offsets(out, &row, index, facing);
            (void)all_direction_offsets(&row, index);
        }
    }
    return 0;
}
