/*
 * Builds a table file in memory, header first and the record bytes after it, refusing input that
 * its 32-bit size field could not describe.
 */
#include "tlib/fld_writer.h"

#include <algorithm>
#include <limits>

#include "tlib/fld_file.h"
#include "tlib/fld_record.h"

namespace tavrin::fld {

std::vector<std::uint8_t> write_table_file(file_version_t version,
                                           std::span<const std::uint8_t> records,
                                           std::uint32_t record_size) {
    const std::size_t header_size =
        version == file_version_t::fld0 ? fld0_header_size : fld1_header_size;
    // The header size is subtracted from the limit, not added to the input size, so the check
    // itself cannot overflow.
    if (record_size == 0 ||
        records.size() > std::numeric_limits<std::uint32_t>::max() - header_size) {
        return {};
    }
    std::vector<std::uint8_t> file(header_size + records.size());
    store_u32(file.data(), version == file_version_t::fld0 ? fld0_magic : fld1_magic);
    store_u32(file.data() + 4, static_cast<std::uint32_t>(file.size()));
    if (version == file_version_t::fld1) {
        store_u32(file.data() + 8, record_size);
        // Division rounds down: 10 bytes at size 4 count as 2 records, though all 10 are copied.
        store_u32(file.data() + 12, static_cast<std::uint32_t>(records.size() / record_size));
    }
    std::copy(records.begin(), records.end(),
              file.begin() + static_cast<std::ptrdiff_t>(header_size));
    return file;
}

}  // namespace tavrin::fld
