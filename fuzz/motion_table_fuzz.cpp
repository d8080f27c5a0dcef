// The battle motion definitions (battle/presentation/motion/motion.h): a "btMotion"
// document read into the motion table, every motion looked up under its
// own key and another variant, and the table dumped (every part's fields
// read back).

#include <cstdint>
#include <limits>
#include <span>

#include "battle/presentation/motion/dump.h"
#include "battle/presentation/motion/motion.h"
#include "fuzz/fuzz_support.h"

using namespace tavrin::battle::act;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    motion_table_t table;
    load_motion_table(table, std::span<const std::uint8_t>(data, size));
    for (const auto& [key, motion] : table.motions) {
        if (find_motion(table, key.id, key.variant) != &motion)
            __builtin_trap();
        const int other =
            key.variant == std::numeric_limits<int>::max() ? key.variant - 1 : key.variant + 1;
        (void)find_motion(table, key.id, other);
    }
    (void)dump_motion_table(table);
    return 0;
}
