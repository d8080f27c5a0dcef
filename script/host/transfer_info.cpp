/*
 * Turns the fixed-size binary records of three data files into structs and hands them to Lua as
 * tables. Each script function loads its file with LoadTransferFile, parses it and fills one outer
 * table, so a missing file gives an empty table. The Write functions produce the same layouts in
 * the other direction, and the Format functions print a record in the field order of the Lua
 * tables. Offsets and field order are repeated in these places and must be changed together.
 */
#include "script/host/transfer_info.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "script/host/host_extensions.h"

namespace {

// The text of a field: up to its first zero byte, never past the field.
std::string FieldText(const std::uint8_t* record, std::size_t at, std::size_t size) {
    const char* begin = reinterpret_cast<const char*>(record + at);
    const void* zero = std::memchr(begin, 0, size);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin) : size;
    return std::string(begin, length);
}

// Relies on the caller's zero-filled buffer for the rest of the field. FieldText drops what
// follows a terminator, so a file with leftovers there does not come back byte for byte after
// parsing and writing.
void PutText(std::uint8_t* record, std::size_t at, std::size_t size, const std::string& text) {
    std::memcpy(record + at, text.data(), std::min(size, text.size()));
}

// `read` receives a pointer to one whole record and must stay within `size` bytes of it. With a
// size of 80, 170 bytes give two records.
template <class Record, class Read>
std::vector<Record> ParseRecords(std::span<const std::uint8_t> bytes, std::size_t size, Read read) {
    std::vector<Record> records;
    const std::size_t count = bytes.size() / size;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        records.push_back(read(bytes.data() + i * size));
    return records;
}

void PushText(lua_State* state, const std::string& text) {
    lua_pushlstring(state, text.data(), text.size());
}

// {first, second unless 0}.
void PushBytePair(lua_State* state, const std::uint8_t (&pair)[2]) {
    // The sizes only reserve room. With the number on top the table is at -2, and lua_rawseti pops
    // the number again. A zero second byte leaves a table of length 1, while a zero first byte is
    // stored as it is.
    lua_createtable(state, 2, 0);
    lua_pushinteger(state, pair[0]);
    lua_rawseti(state, -2, 1);
    if (pair[1] != 0) {
        lua_pushinteger(state, pair[1]);
        lua_rawseti(state, -2, 2);
    }
}

// The text form of PushBytePair: {5, 0} gives "{5}" and {5, 7} gives "{5, 7}".
std::string FormatBytePair(const std::uint8_t (&pair)[2]) {
    std::string text = "{" + std::to_string(pair[0]);
    if (pair[1] != 0)
        text += ", " + std::to_string(pair[1]);
    return text + "}";
}

}  // namespace

std::vector<ProductTransferRecord> ParseProductTransfer(std::span<const std::uint8_t> bytes) {
    return ParseRecords<ProductTransferRecord>(
        bytes, kProductRecordSize, [](const std::uint8_t* r) {
            ProductTransferRecord record;
            record.code = FieldText(r, 0, 16);
            record.name = FieldText(r, 16, 58);
            // Low byte first, whatever the machine's byte order: 0x34 at 74 and 0x12 at 75 give
            // 0x1234.
            record.number = static_cast<std::uint16_t>(r[74] | r[75] << 8);
            record.first[0] = r[76];
            record.first[1] = r[77];
            record.second[0] = r[78];
            record.second[1] = r[79];
            return record;
        });
}

std::vector<std::string> ParseSeriesTransfer(std::span<const std::uint8_t> bytes) {
    return ParseRecords<std::string>(bytes, kSeriesRecordSize,
                                     [](const std::uint8_t* r) { return FieldText(r, 0, 32); });
}

std::vector<EditionTransferRecord> ParseEditionTransfer(std::span<const std::uint8_t> bytes) {
    return ParseRecords<EditionTransferRecord>(
        bytes, kEditionRecordSize, [](const std::uint8_t* r) {
            EditionTransferRecord record;
            record.code = FieldText(r, 0, 16);
            record.name = FieldText(r, 16, 44);
            std::uint32_t number = 0;
            // Starts at byte 63 and works down to 60, so byte 60 ends up lowest: 78 56 34 12 gives
            // 0x12345678. Four FF bytes become -1 through the signed cast.
            for (int i = 3; i >= 0; --i)
                number = number << 8 | r[60 + i];
            record.number = static_cast<std::int32_t>(number);
            return record;
        });
}

std::vector<std::uint8_t> WriteProductTransfer(const std::vector<ProductTransferRecord>& records) {
    std::vector<std::uint8_t> bytes(records.size() * kProductRecordSize, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::uint8_t* r = bytes.data() + i * kProductRecordSize;
        PutText(r, 0, 16, records[i].code);
        PutText(r, 16, 58, records[i].name);
        r[74] = static_cast<std::uint8_t>(records[i].number);
        r[75] = static_cast<std::uint8_t>(records[i].number >> 8);
        r[76] = records[i].first[0];
        r[77] = records[i].first[1];
        r[78] = records[i].second[0];
        r[79] = records[i].second[1];
    }
    return bytes;
}

std::vector<std::uint8_t> WriteSeriesTransfer(const std::vector<std::string>& names) {
    std::vector<std::uint8_t> bytes(names.size() * kSeriesRecordSize, 0);
    for (std::size_t i = 0; i < names.size(); ++i)
        PutText(bytes.data() + i * kSeriesRecordSize, 0, 32, names[i]);
    return bytes;
}

std::vector<std::uint8_t> WriteEditionTransfer(const std::vector<EditionTransferRecord>& records) {
    std::vector<std::uint8_t> bytes(records.size() * kEditionRecordSize, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::uint8_t* r = bytes.data() + i * kEditionRecordSize;
        PutText(r, 0, 16, records[i].code);
        PutText(r, 16, 44, records[i].name);
        // Shifted as unsigned so that a negative number keeps its bit pattern: -2 becomes FE FF FF
        // FF.
        const std::uint32_t number = static_cast<std::uint32_t>(records[i].number);
        for (int b = 0; b < 4; ++b)
            r[60 + b] = static_cast<std::uint8_t>(number >> (8 * b));
    }
    return bytes;
}

std::vector<std::uint8_t> LoadTransferFile(const char16_t* name) {
    const char16_t* path = CreateFileName(GetReadKindTable(), 4, name);
    // An empty path, a missing file and a failed load all give the same empty result as an empty
    // file, so callers cannot tell them apart.
    if (!path || !*path || !FileExists(path, nullptr, nullptr))
        return {};
    const platform::local_buffer block = LoadLocalizedFileOwned(path);
    if (!block)
        return {};
    const auto* data = reinterpret_cast<const std::uint8_t*>(block.data());
    return std::vector<std::uint8_t>(data, data + block.size());
}

std::string QuoteLuaString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and fall into the
        // control-byte branch; the unsigned value lets them through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            quoted += '\\' + std::to_string(byte);
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// `second` comes before `number` and `first`, as in HostGetProductsInfoForTransfer: number 7,
// first {1, 0} and second {2, 3} end the text with "{2, 3}, 7, {1}}".
std::string FormatProductTransfer(const ProductTransferRecord& record) {
    return "{" + QuoteLuaString(record.code) + ", " + QuoteLuaString(record.name) + ", " +
           FormatBytePair(record.second) + ", " + std::to_string(record.number) + ", " +
           FormatBytePair(record.first) + "}";
}

std::string FormatEditionTransfer(const EditionTransferRecord& record) {
    return "{" + QuoteLuaString(record.code) + ", " + QuoteLuaString(record.name) + ", " +
           std::to_string(record.number) + "}";
}

int HostGetProductsInfoForTransfer(lua_State* state) {
    // Drops the script's arguments, so the stack holds only what is built here.
    lua_settop(state, 0);
    const std::vector<ProductTransferRecord> records =
        ParseProductTransfer(LoadTransferFile(u"mainProduct"));
    lua_createtable(state, static_cast<int>(records.size()), 0);
    int key = 1;
    for (const ProductTransferRecord& record : records) {
        // Each field is pushed above the row and stored with the row at -2. After the fifth, the
        // row itself is on top and the outer table at -2, so the same call stores the row; keys
        // count from 1.
        lua_createtable(state, 5, 0);
        PushText(state, record.code);
        lua_rawseti(state, -2, 1);
        PushText(state, record.name);
        lua_rawseti(state, -2, 2);
        PushBytePair(state, record.second);
        lua_rawseti(state, -2, 3);
        lua_pushinteger(state, record.number);
        lua_rawseti(state, -2, 4);
        PushBytePair(state, record.first);
        lua_rawseti(state, -2, 5);
        lua_rawseti(state, -2, key++);
    }
    return 1;
}

int HostGetSeriesInfoForTransfer(lua_State* state) {
    lua_settop(state, 0);
    const std::vector<std::string> names = ParseSeriesTransfer(LoadTransferFile(u"mainSeries"));
    lua_createtable(state, static_cast<int>(names.size()), 0);
    int key = 1;
    // The series table is flat: an element is the name itself, not a row.
    for (const std::string& name : names) {
        PushText(state, name);
        lua_rawseti(state, -2, key++);
    }
    return 1;
}

int HostGetEditionsInfoForTransfer(lua_State* state) {
    lua_settop(state, 0);
    const std::vector<EditionTransferRecord> records =
        ParseEditionTransfer(LoadTransferFile(u"mainEdition"));
    lua_createtable(state, static_cast<int>(records.size()), 0);
    int key = 1;
    for (const EditionTransferRecord& record : records) {
        // Same stack pattern as for the products, with three fields in the order
        // FormatEditionTransfer prints.
        lua_createtable(state, 3, 0);
        PushText(state, record.code);
        lua_rawseti(state, -2, 1);
        PushText(state, record.name);
        lua_rawseti(state, -2, 2);
        lua_pushinteger(state, record.number);
        lua_rawseti(state, -2, 3);
        lua_rawseti(state, -2, key++);
    }
    return 1;
}
