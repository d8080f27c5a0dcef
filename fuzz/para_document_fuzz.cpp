// The parameter document (gamedata/tables/params.h): a table loaded as the game
// loads "btParam", with the input as "data\btParam.dat", then every entry
// read every way: each of its keys as a number and at several indexes, and
// its deliverable and drop candidates at several indexes with and without
// division.

#include <cmath>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "gamedata/tables/params.h"

namespace info = tavrin::info;

namespace {

// The candidates' weights are positive and finite and add up to the total.
void Check(const info::weighted_ids_t& list) {
    double sum = 0.0;
    for (const info::weighted_id_t& entry : list.entries) {
        if (!(entry.weight > 0.0) || !std::isfinite(entry.weight) || entry.id == 0)
            __builtin_trap();
        sum += entry.weight;
    }
    if (sum != list.total)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::WriteWorkFile("data/btParam.dat", {data, size});
    info::para_table_t table;
    for (const auto& [id, entry] : table.entries()) {
        if (id == 0 || !entry->is_object() || &table.find(id) != entry)
            __builtin_trap();
        for (const auto& member : *entry->object()) {
            const std::string_view key = member.first.view();
            (void)info::para_number(*entry, key, -1.0);
            for (const std::int32_t index : {-1, 0, 1, 2, 1000}) {
                (void)info::para_number_at(*entry, key, index, -1.0);
            }
        }
        for (const std::int32_t index : {-1, 0, 1, 2, 1000}) {
            Check(info::para_deliverable(*entry, index, false));
            Check(info::para_deliverable(*entry, index, true));
            (void)info::drop_candidates(*entry, index);
        }
    }
    if (!table.find(0).is_empty())
        __builtin_trap();
    return 0;
}
