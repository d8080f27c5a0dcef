#include "base/files/pak_file.h"

#include <zlib.h>

#include <cstring>

#include "base/store/cfile.h"
#include "base/store/zip_block.h"
#include "platform/win32_types.h"

namespace {

// A raw deflate stream cannot expand by more than 1032 times (a 258-byte match
// coded in two bits): sizes beyond that are damage, not data.
constexpr std::uint64_t kMaxInflateRatio = 1032;

bool Invalid(_CFile& file) {
    file.set_last_error(ERROR_INVALID_DATA);
    return false;
}

// Reads exactly `size` bytes at `offset`; a short read is damage.
bool ReadAt(_CFile& file, std::uint64_t offset, void* buffer, std::uint32_t size) {
    std::uint32_t got = 0;
    if (!file.seek(offset) || !file.read(buffer, size, &got))
        return false;
    return got == size || Invalid(file);
}

// The whole stream in one call: it must end, and give exactly `size` bytes.
bool InflateIndex(const std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>& index) {
    _CZip zip(0);
    if (zip.BeginInflate() != Z_OK)
        return false;
    std::uint8_t none = 0;  // zlib refuses a null output even when nothing is wanted
    zip.SetInput(packed.data(), static_cast<std::uint32_t>(packed.size()));
    zip.SetOutput(index.empty() ? &none : index.data(), static_cast<std::uint32_t>(index.size()));
    std::uint32_t produced = 0;
    const int rc = zip.flush(Z_FINISH, &produced);
    return rc == Z_STREAM_END && produced == index.size();
}

}  // namespace

bool ReadPakFileIndex(_CFile& file, PakFileIndex* out) {
    if (!file.size(&out->file_size))
        return false;
    std::uint8_t raw[PAK_BLOCK_SIZE];
    if (out->file_size < PAK_HEADER_SIZE)
        return Invalid(file);
    if (!ReadAt(file, 0, raw, PAK_HEADER_SIZE))
        return false;
    out->header = ReadPakHeader(raw);
    if (!out->header.HasMagic() || out->header.must_be_zero != 0)
        return Invalid(file);

    const std::uint64_t block_at = out->header.header_size;
    if (block_at + PAK_BLOCK_SIZE > out->file_size)
        return Invalid(file);
    if (!ReadAt(file, block_at, raw, PAK_BLOCK_SIZE))
        return false;
    out->block = ReadPakBlock(raw);

    const PakBlock& block = out->block;
    const std::uint64_t packed_at = block_at + block.index_offset;
    if (block.packed_index_size > PAK_MAX_INDEX_SIZE ||
        block.unpacked_index_size > PAK_MAX_INDEX_SIZE ||
        block.unpacked_index_size > block.packed_index_size * kMaxInflateRatio ||
        packed_at + block.packed_index_size > out->file_size) {
        return Invalid(file);
    }
    out->data_start = packed_at + block.packed_index_size;

    std::vector<std::uint8_t> packed(block.packed_index_size);
    if (!packed.empty() && !ReadAt(file, packed_at, packed.data(), block.packed_index_size))
        return false;
    out->index.assign(block.unpacked_index_size, 0);
    if (!InflateIndex(packed, out->index))
        return Invalid(file);
    if (!CheckPakIndex(out->index, block.root_count, out->DataAreaSize()))
        return Invalid(file);
    return true;
}

bool WalkPakIndex(std::span<const std::uint8_t> index, std::uint32_t root_count,
                  std::uint64_t data_area_size,
                  const std::function<void(const PakIndexItem&)>& visit) {
    // Entries still to come at each open level.
    std::vector<std::uint32_t> remaining{root_count};
    std::size_t pos = 0;
    while (!remaining.empty()) {
        if (remaining.back() == 0) {
            remaining.pop_back();
            continue;
        }
        --remaining.back();
        if (index.size() - pos < PAK_ENTRY_SIZE)
            return false;
        PakIndexItem item;
        item.entry = ReadPakEntryRecord(index.data() + pos);
        pos += PAK_ENTRY_SIZE;
        const auto* name = reinterpret_cast<const char*>(index.data() + pos);
        const void* end = std::memchr(name, 0, index.size() - pos);
        if (!end)
            return false;
        item.name = std::string_view(name, static_cast<const char*>(end) - name);
        pos += item.name.size() + 1;
        item.depth = static_cast<std::uint32_t>(remaining.size() - 1);

        const PakEntry& e = item.entry;
        if (!e.IsFolder()) {
            if (e.data_offset > data_area_size || e.packed_size > data_area_size - e.data_offset)
                return false;
            if (e.size > e.packed_size * kMaxInflateRatio)
                return false;
        }
        if (e.IsFolder() && item.depth >= PAK_MAX_DEPTH)
            return false;
        if (visit)
            visit(item);
        if (e.IsFolder())
            remaining.push_back(e.ChildCount());
    }
    return true;
}

bool CheckPakIndex(std::span<const std::uint8_t> index, std::uint32_t root_count,
                   std::uint64_t data_area_size) {
    return WalkPakIndex(index, root_count, data_area_size, nullptr);
}
