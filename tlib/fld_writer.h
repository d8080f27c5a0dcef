#pragma once

// Writing table files (tlib/fld_file.h), for the tools that build game data
// and for tests.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavrin::fld {

enum class file_version_t { fld0, fld1 };

// The bytes of a table file: the header of `version`, then `records` as they
// are. An FLD1 header stores `record_size` and the number of whole records.
// Empty when the file would reach 4 GiB (its size field has 32 bits) or
// `record_size` is 0.
std::vector<std::uint8_t> write_table_file(file_version_t version,
                                           std::span<const std::uint8_t> records,
                                           std::uint32_t record_size);

// The same for an array of record types (tlib/fld_record.h).
template <class Record>
std::vector<std::uint8_t> write_table_file(file_version_t version,
                                           std::span<const Record> records) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(records.data());
    return write_table_file(version, std::span<const std::uint8_t>(bytes, records.size_bytes()),
                            static_cast<std::uint32_t>(sizeof(Record)));
}

}  // namespace tavrin::fld
