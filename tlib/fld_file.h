#pragma once

// Table files: the container of the game-data tables.
//
// A table file is a short header and an array of fixed-size little-endian
// records, read from the data kind ("data\NAME.dat", the language folder
// first):
//
//   FLD0, header of 8 bytes      FLD1, header of 16 bytes
//    0  u32 magic "FLD0"          0  u32 magic "FLD1"
//    4  u32 file size             4  u32 file size
//    8  the records               8  u32 record size as written
//                                12  u32 record count as written
//                                16  the records
//
// The file size counts the header. The number of records always comes from
// the bytes present: (file size - header size) / the record size the reader
// expects, rounded down; a trailing partial record is ignored.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/local_buffer.h"

namespace tavrin::fld {

inline constexpr std::uint32_t fld0_magic = 0x30444C46;  // "FLD0"
inline constexpr std::uint32_t fld1_magic = 0x31444C46;  // "FLD1"
inline constexpr std::size_t fld0_header_size = 8;
inline constexpr std::size_t fld1_header_size = 16;

// The records a header check found: the first record (null when the file is
// rejected) and their number.
struct checked_records_t {
    std::byte* records = nullptr;
    std::size_t count = 0;
};

// Checks the header of the file image [buffer, end) for records of
// `record_size` bytes. Each rejection and the count warning is one log line
// "tlib/tdlFLD(LINE): error: MESSAGE NAME" (or "warning:"), numbers in
// decimal:
//  - fewer than 8 bytes: "unknown file format. NAME"; no records;
//  - stored file size not the bytes present: "file size. read size:N wrote
//    size:M NAME"; no records;
//  - FLD0: the records follow the 8-byte header;
//  - a magic other than FLD0 and FLD1: "unknown file version. NAME"; no
//    records;
//  - FLD1 shorter than 16 bytes: "header size. read size:N header size:16
//    NAME"; no records;
//  - FLD1 whose stored record size is not `record_size` while the count is not
//    0: "element size. request size:N recorded size:M NAME"; records null,
//    the count kept;
//  - FLD1 whose stored count differs from the count present: the warning
//    "element count. read count:N recorded count:M NAME"; the smaller of the
//    two counts (as unsigned numbers) is kept with the records.
// A record size of 0 gives no records without a log line.
checked_records_t check_header(std::byte* buffer, const std::byte* end, std::u16string_view name,
                               std::size_t record_size);

// A loaded table file: the whole-file image and the half-open range of its
// records inside it; begin and end are both null when no record was found.
struct loaded_file_t {
    platform::local_buffer buffer;
    std::byte* begin = nullptr;
    std::byte* end = nullptr;
};

// Reads the table file `name` (without folder and extension) through the data
// kind and finds its records: the whole image taken as records when
// `has_header` is false, else through check_header. A missing file is logged
// by the file layer; an empty one gives no records without a log line.
loaded_file_t load_file(std::u16string_view name, bool has_header, std::size_t record_size);

}  // namespace tavrin::fld
