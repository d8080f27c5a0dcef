/*
 * Lays out the save and load command ids as two tables and inverts each into a map built once and
 * shared by reference; slot to id reads the table, id to slot the map.
 */
#include "base/slot_commands.h"

#include <utility>

namespace {

// Wraps the array because a function cannot return a bare one.
struct SlotCommandTable {
    std::int32_t ids[kSlotCommandCount];
};

constexpr SlotCommandTable ConsecutiveFrom(std::int32_t first) {
    SlotCommandTable table{};
    for (std::int32_t i = 0; i < kSlotCommandCount; ++i)
        table.ids[i] = first + i;
    return table;
}

// Constant-initialised, so the maps built during static initialisation find it filled.
constexpr SlotCommandTable kSaveCommands = ConsecutiveFrom(kSaveSlotCommandFirst);
constexpr SlotCommandTable kLoadCommands = ConsecutiveFrom(kLoadSlotCommandFirst);

SlotCommandMap Built(const SlotCommandTable& table) {
    SlotCommandMap map;
    BuildSlotCommandMap(map, table.ids);
    return map;
}

// Built during static initialisation, before the menus exist.
[[maybe_unused]] const SlotCommandMap& save_map_at_start = SaveSlotCommandMap();
[[maybe_unused]] const SlotCommandMap& load_map_at_start = LoadSlotCommandMap();

}  // namespace

void BuildSlotCommandMap(SlotCommandMap& out, const std::int32_t (&table)[kSlotCommandCount]) {
    SlotCommandMap map;
    // If an id occurs twice, emplace keeps the first slot.
    for (std::int32_t i = 0; i < kSlotCommandCount; ++i)
        map.emplace(table[i], i);
    out = std::move(map);
}

const SlotCommandMap& SaveSlotCommandMap() {
    static const SlotCommandMap map = Built(kSaveCommands);
    return map;
}

const SlotCommandMap& LoadSlotCommandMap() {
    static const SlotCommandMap map = Built(kLoadCommands);
    return map;
}

std::int32_t SaveSlotCommandId(std::int32_t slot) {
    return slot >= 0 && slot < kSlotCommandCount ? kSaveCommands.ids[slot] : 0;
}

// Slot 110 gives 40310; -1 and 111 give 0 without touching the table.
std::int32_t LoadSlotCommandId(std::int32_t slot) {
    return slot >= 0 && slot < kSlotCommandCount ? kLoadCommands.ids[slot] : 0;
}
