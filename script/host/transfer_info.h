#pragma once

// The transfer-information tables of the data folder (read kind 4):
// "mainProduct" (80-byte records), "mainSeries" (32) and "mainEdition" (64).
// The record count is the file size divided by the record size, rounded
// down; a trailing partial record is ignored. Texts end at their first zero
// byte or at the end of their field, whichever comes first.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t kProductRecordSize = 80;
inline constexpr std::size_t kSeriesRecordSize = 32;
inline constexpr std::size_t kEditionRecordSize = 64;

struct ProductTransferRecord {
    std::string code;          // text at 0, 16 bytes
    std::string name;          // text at 16, 58 bytes
    std::uint16_t number = 0;  // at 74
    std::uint8_t first[2]{};   // bytes 76 and 77 (77: 0 for none)
    std::uint8_t second[2]{};  // bytes 78 and 79 (79: 0 for none)
    friend bool operator==(const ProductTransferRecord&, const ProductTransferRecord&) = default;
};

struct EditionTransferRecord {
    std::string code;         // text at 0, 16 bytes
    std::string name;         // text at 16, 44 bytes
    std::int32_t number = 0;  // at 60
    friend bool operator==(const EditionTransferRecord&, const EditionTransferRecord&) = default;
};

std::vector<ProductTransferRecord> ParseProductTransfer(std::span<const std::uint8_t> bytes);
std::vector<std::string> ParseSeriesTransfer(std::span<const std::uint8_t> bytes);
std::vector<EditionTransferRecord> ParseEditionTransfer(std::span<const std::uint8_t> bytes);

// The file layouts of the records: texts cut to their fields, the rest of a
// field zero (a text that fills its field has no terminator).
std::vector<std::uint8_t> WriteProductTransfer(const std::vector<ProductTransferRecord>& records);
std::vector<std::uint8_t> WriteSeriesTransfer(const std::vector<std::string>& names);
std::vector<std::uint8_t> WriteEditionTransfer(const std::vector<EditionTransferRecord>& records);

// The bytes of "<name>" of read kind 4 ("data\<name>.dat", language folder
// first); empty when the file is missing.
std::vector<std::uint8_t> LoadTransferFile(const char16_t* name);

// A record as the script functions give it, in Lua table syntax:
// {"code", "name", {78[, 79]}, 74, {76[, 77]}} and {"code", "name", 60}.
std::string FormatProductTransfer(const ProductTransferRecord& record);
std::string FormatEditionTransfer(const EditionTransferRecord& record);
// A Lua string literal of `text` (quotes, backslash and control bytes
// escaped).
std::string QuoteLuaString(const std::string& text);
