/*
 * Holds two process-wide tables of named 8-byte values and a list of names, and turns a table into
 * its saved byte block and back. The reads share one lookup that leaves the table unchanged, while
 * the integer write creates a missing entry. Reals travel as raw bits split over the two integer
 * halves, so the block needs no type mark. The block functions work on the map they are given, so
 * the caller chooses which table is saved or replaced.
 */
#include "gamedata/common/script_variables.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kMagic[4] = {'S', 'C', 'R', ' '};

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t GetU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The map's transparent comparison lets a string_view be looked up without building a string. The
// pointer stays valid until its entry is erased or the table is cleared.
const ScriptVariableValue* Find(std::string_view name) {
    const ScriptVariableMap& table = GetScriptVariableTable();
    const auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

std::vector<std::string>& MemoryNames() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

// Both halves pass through uint32_t first, since widening a negative `first` directly would fill
// the upper 32 bits with ones. For 1.0, first is 0 and second is 0x3FF00000.
double ScriptVariableValue::AsReal() const {
    const std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(second))
                                   << 32 |
                               static_cast<std::uint32_t>(first);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

ScriptVariableValue ScriptVariableValue::FromReal(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    ScriptVariableValue result;
    result.first = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
    result.second = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
    return result;
}

ScriptVariableMap& GetScriptVariableTable() {
    static ScriptVariableMap table;
    return table;
}

ScriptVariableMap& GetGlobalVariableTable() {
    static ScriptVariableMap table;
    return table;
}

std::int32_t GetScriptVar(std::string_view name) {
    const ScriptVariableValue* value = Find(name);
    return value ? value->first : 0;
}

double GetScriptVarF(std::string_view name) {
    const ScriptVariableValue* value = Find(name);
    return value ? value->AsReal() : 0.0;
}

std::pair<std::int32_t, std::int32_t> GetScriptVarPair(std::string_view name) {
    const ScriptVariableValue* value = Find(name);
    return value ? std::make_pair(value->first, value->second) : std::make_pair(0, 0);
}

void SetScriptVar(std::string_view name, std::int32_t value) {
    ScriptVariableMap& table = GetScriptVariableTable();
    auto it = table.find(name);
    if (it == table.end())
        it = table.emplace(std::string(name), ScriptVariableValue{}).first;
    it->second.first = value;
    // Clears what an earlier real or pair left in the upper half, so the pair view reads {value,
    // 0}.
    it->second.second = 0;
}

std::vector<std::uint8_t> WriteScriptVariableBlock(const ScriptVariableMap& map) {
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    PutU32(out, kScriptVariableBlockVersion);
    PutU32(out, 0);  // the size, filled in below
    for (const auto& [name, value] : map) {
        // A name stops at its first zero byte, as the reader reads it.
        const std::size_t length = std::min(name.size(), name.find('\0'));
        // Without a zero byte find returns npos, the largest size, so the minimum is the whole
        // name.
        out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
        out.push_back(0);
        PutU32(out, static_cast<std::uint32_t>(value.first));
        PutU32(out, static_cast<std::uint32_t>(value.second));
    }
    // Known only once the records are written: a single variable "MazeID" gives 12 + 6 + 1 + 8 =
    // 27, stored over bytes 8 to 11.
    const std::uint32_t size = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return out;
}

bool LoadScriptVariableBlock(ScriptVariableMap& map, const std::uint8_t* block, std::size_t size) {
    // Cleared before the checks, so a refused block also leaves no old values behind.
    map.clear();
    if (!block || size < 4 || std::memcmp(block, kMagic, 4) != 0)
        return false;
    if (size < kScriptVariableBlockHeaderSize)
        return true;  // the magic alone: nothing to read
    // The stated size never reaches past the bytes that were handed over.
    const std::size_t end = std::min<std::size_t>(size, GetU32(block + 8));
    // A stated size of 12 or less skips the loop, which gives an empty map and still true.
    std::size_t at = kScriptVariableBlockHeaderSize;
    while (at < end) {
        const std::uint8_t* start = block + at;
        const void* zero = std::memchr(start, 0, end - at);
        if (!zero)
            break;
        const std::size_t length = static_cast<const std::uint8_t*>(zero) - start;
        // The zero byte lies before `end`, so the subtraction cannot wrap below zero. With 10
        // bytes left and the name "ab", 7 remain for the 8 value bytes, and the record is dropped.
        if (end - at - length - 1 < 8)
            break;
        const std::uint8_t* value = start + length + 1;
        // A name the block lists twice keeps its first value: emplace leaves
        // an entry that is already there untouched.
        map.emplace(std::string(reinterpret_cast<const char*>(start), length),
                    ScriptVariableValue{static_cast<std::int32_t>(GetU32(value)),
                                        static_cast<std::int32_t>(GetU32(value + 4))});
        at += length + 1 + 8;
    }
    return true;
}

const std::vector<std::string>& GetMemoryVariableNames() {
    return MemoryNames();
}

void AddMemoryVariableName(std::string_view name) {
    std::vector<std::string>& names = MemoryNames();
    // The linear search keeps the order of adding and makes repeated registration harmless.
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
}

void RegisterSystemMemoryVariables() {
    for (const char* name : {"SystemFlag", "CompleteFlag", "MazeClear", "MazeID"})
        AddMemoryVariableName(name);
}
