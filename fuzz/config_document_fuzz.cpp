// The battle configuration (gamedata/tables/config.h): a table loaded from
// "data\NAME.dat" as the game loads "btConfig", with its checker test, then
// every cell read every way.

#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "gamedata/tables/config.h"

namespace config = tavrin::config;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::WriteWorkFile("data/fuzz.dat", {data, size});
    config::table_t table(u"fuzz", config::btconfig_checkers);
    table.ensure_loaded();
    const auto count = static_cast<std::int32_t>(table.size());
    for (std::int32_t id = -1; id <= count; ++id) {
        const config::cell_t* cell = table.cell(id);
        if ((cell == nullptr) != (id < 0 || id >= count))
            __builtin_trap();
        if (cell == nullptr)
            continue;
        (void)cell->as_int(-1);
        (void)cell->as_float(-1.0f);
        (void)cell->as_double(-1.0);
        std::uint32_t checker = 0;
        (void)cell->to_checker_value(checker);
    }
    return 0;
}
