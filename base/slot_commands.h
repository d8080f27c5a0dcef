#pragma once

// Save slots named by the main window's menu commands: 40200 + slot loads a
// slot and 40400 + slot saves one, for slots 0 to 110. The maps turn a
// command identifier back into its slot number.

#include <cstdint>
#include <map>

using SlotCommandMap = std::map<std::int32_t, std::int32_t>;

constexpr std::int32_t kSlotCommandCount = 111;
constexpr std::int32_t kLoadSlotCommandFirst = 40200;
constexpr std::int32_t kSaveSlotCommandFirst = 40400;

// Replaces `out` with table[i] -> i for i = 0..110.
void BuildSlotCommandMap(SlotCommandMap& out, const std::int32_t (&table)[kSlotCommandCount]);

// 40400 + n -> n.
const SlotCommandMap& SaveSlotCommandMap();
// 40200 + n -> n.
const SlotCommandMap& LoadSlotCommandMap();

// The command id of a slot in the two tables; 0 (no slot) outside 0..110.
std::int32_t SaveSlotCommandId(std::int32_t slot);
std::int32_t LoadSlotCommandId(std::int32_t slot);
