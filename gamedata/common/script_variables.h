#pragma once

// Script variables: named 8-byte values that scripts and the game modes
// exchange, saved with the game as the "SCR " block. A value is read as its
// first 32-bit integer, as the pair of 32-bit integers, or as one double over
// all 8 bytes; writing through one view leaves the others reading the same
// bytes (SetScriptVar of 5 stores 5 and 0, whose real view is not 5.0).
//
// Beside them: the global-variable table of the script API (never cleared by
// the host) and the memory-variable names, whose values outlive a new game
// and a load. User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The 8 bytes of a variable, as two little-endian 32-bit halves.
struct ScriptVariableValue {
    std::int32_t first = 0;
    std::int32_t second = 0;

    double AsReal() const;
    static ScriptVariableValue FromReal(double value);
};

// Names ordered by byte-wise comparison.
using ScriptVariableMap = std::map<std::string, ScriptVariableValue, std::less<>>;

// The process-wide table; emptied by ShutdownScriptEngine and the scenario
// reset, replaced on load.
ScriptVariableMap& GetScriptVariableTable();
// The global-variable table of the script API.
ScriptVariableMap& GetGlobalVariableTable();

// Reads: 0, 0.0, or {0, 0} when the name is absent; an absent name is not
// created.
std::int32_t GetScriptVar(std::string_view name);
double GetScriptVarF(std::string_view name);
std::pair<std::int32_t, std::int32_t> GetScriptVarPair(std::string_view name);
// Creates the variable when absent; stores `value` and 0 as second integer.
void SetScriptVar(std::string_view name, std::int32_t value);

// The "SCR " block, little-endian: magic "SCR ", version 1, the size of the
// whole block (these 12 header bytes included), then records of the name with
// a terminating zero byte and the two 32-bit integers, in map order.
inline constexpr std::uint32_t kScriptVariableBlockVersion = 1;
inline constexpr std::size_t kScriptVariableBlockHeaderSize = 12;

std::vector<std::uint8_t> WriteScriptVariableBlock(const ScriptVariableMap& map);

// Empties `map`, then reads the block of `size` bytes at `block`. False (map
// left empty) unless the block begins with the magic. Reading stops at the
// block's stated size or at the end of the bytes given, whichever comes
// first; a record cut short by either end is dropped. A name listed twice
// keeps the value of its first record.
bool LoadScriptVariableBlock(ScriptVariableMap& map, const std::uint8_t* block, std::size_t size);

// Memory-variable names, in the order they were added, without duplicates.
const std::vector<std::string>& GetMemoryVariableNames();
void AddMemoryVariableName(std::string_view name);
// Adds "SystemFlag", "CompleteFlag", "MazeClear" and "MazeID", in this order.
void RegisterSystemMemoryVariables();
