/*
 * Reads one archive's header, block and packed index from an open file, inflates the index and
 * checks its tree, so that a caller gets a parsed index or a reason for refusal. ReadPakFileIndex
 * goes through the file in that order, because each step takes its offset and sizes from the step
 * before and bounds them before using them. WalkPakIndex turns the flat index back into a tree for
 * any visitor; CheckPakIndex is the same walk with no visitor. PakEntryDataProblem judges a single
 * entry by its sizes alone and touches no file.
 */
#include "base/files/pak_file.h"

#include <zlib.h>

#include <cstring>

#include "base/store/cfile.h"
#include "base/store/inflate_whole.h"
#include "base/store/zip_block.h"
#include "platform/win32_types.h"

namespace {

// A raw deflate stream cannot expand by more than 1032 times (a 258-byte match
// coded in two bits): sizes beyond that are damage, not data.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Refuses the archive as damaged: ERROR_INVALID_DATA with `why`.
bool Invalid(_CFile& file, const char** reason, const char* why) {
    file.set_last_error(ERROR_INVALID_DATA);
    if (reason)
        *reason = why;
    return false;
}

// A failing file call keeps its own error.
bool Failed(const char** reason, const char* why) {
    if (reason)
        *reason = why;
    return false;
}

// Reads exactly `size` bytes at `offset`; a short read is damage.
bool ReadAt(_CFile& file, std::uint64_t offset, void* buffer, std::uint32_t size,
            const char** reason) {
    std::uint32_t got = 0;
    if (!file.seek(offset) || !file.read(buffer, size, &got))
        return Failed(reason, "the file cannot be read");
    // A read call that fails keeps the system's error, while one that succeeds with too few bytes
    // counts as bad content and becomes ERROR_INVALID_DATA.
    return got == size || Invalid(file, reason, "the file ends early");
}

// The whole stream in one call: it must end, and give exactly `size` bytes.
// zlib decides when the whole-buffer inflater refuses the stream.
bool InflateIndex(const std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>& index) {
    if (InflateWhole(packed, index.data(), index.size()))
        return true;
    _CZip zip(0);
    if (zip.BeginInflate() != Z_OK)
        return false;
    std::uint8_t none = 0;  // zlib refuses a null output even when nothing is wanted
    zip.SetInput(packed.data(), static_cast<std::uint32_t>(packed.size()));
    zip.SetOutput(index.empty() ? &none : index.data(), static_cast<std::uint32_t>(index.size()));
    std::uint32_t produced = 0;
    const int rc = zip.flush(Z_FINISH, &produced);
    // Both tests are needed: a stream that ends early reports Z_STREAM_END with too few bytes, and
    // one that holds more than the buffer takes never reaches Z_STREAM_END.
    return rc == Z_STREAM_END && produced == index.size();
}

}  // namespace

bool ReadPakFileIndex(_CFile& file, PakFileIndex* out, const char** reason) {
    if (!file.size(&out->file_size))
        return Failed(reason, "the file's size cannot be read");
    // One buffer serves both reads: the header's 16 bytes fit in the block's 24, and the header is
    // decoded before the block overwrites it.
    std::uint8_t raw[PAK_BLOCK_SIZE];
    if (out->file_size < PAK_HEADER_SIZE)
        return Invalid(file, reason, "the file is shorter than an archive's header");
    if (!ReadAt(file, 0, raw, PAK_HEADER_SIZE, reason))
        return false;
    out->header = ReadPakHeader(raw);
    if (!out->header.HasMagic())
        return Invalid(file, reason, "the file does not begin with \"PAK\" and a zero byte");
    if (out->header.must_be_zero != 0)
        return Invalid(file, reason, "the header's must-be-0 field is not 0");

    // Widened to 64 bits so that the sums below cannot wrap. With header size 16, index offset 24
    // and a packed size of 100, the index starts at 40 and the data area at 140.
    const std::uint64_t block_at = out->header.header_size;
    if (block_at + PAK_BLOCK_SIZE > out->file_size)
        return Invalid(file, reason, "the block lies past the end of the file");
    if (!ReadAt(file, block_at, raw, PAK_BLOCK_SIZE, reason))
        return false;
    out->block = ReadPakBlock(raw);

    const PakBlock& block = out->block;
    const std::uint64_t packed_at = block_at + block.index_offset;
    // These limits come before the two vectors are allocated, since the sizes are still unchecked
    // input. A packed size of 10 allows at most 10320 unpacked bytes, and a packed size of 0
    // allows none.
    if (block.packed_index_size > PAK_MAX_INDEX_SIZE ||
        block.unpacked_index_size > PAK_MAX_INDEX_SIZE ||
        block.unpacked_index_size > block.packed_index_size * kMaxInflateRatio) {
        return Invalid(file, reason, "the index sizes are beyond any archive's");
    }
    if (packed_at + block.packed_index_size > out->file_size)
        return Invalid(file, reason, "the packed index lies past the end of the file");
    // The check above keeps this at or below the file size, so DataAreaSize cannot go below zero.
    out->data_start = packed_at + block.packed_index_size;

    std::vector<std::uint8_t> packed(block.packed_index_size);
    if (!packed.empty() && !ReadAt(file, packed_at, packed.data(), block.packed_index_size, reason))
        return false;
    out->index.assign(block.unpacked_index_size, 0);
    if (!InflateIndex(packed, out->index))
        return Invalid(file, reason, "the index does not inflate to its unpacked size");
    // The walk supplies the text but sets no error code; Invalid adds the code and passes the text
    // on.
    const char* damage = nullptr;
    if (!CheckPakIndex(out->index, block.root_count, &damage))
        return Invalid(file, reason, damage);
    return true;
}

// Keeps a stack of counts instead of recursing. For two root entries, a folder with one child and
// then a file, the stack goes {2}, {1,1}, {1,0}, {1}, {0} and empty. An inflated child count costs
// one stack element, and the walk then fails where the index runs out.
bool WalkPakIndex(std::span<const std::uint8_t> index, std::uint32_t root_count,
                  const std::function<void(const PakIndexItem&)>& visit, const char** reason) {
    // Entries still to come at each open level.
    std::vector<std::uint32_t> remaining{root_count};
    std::size_t pos = 0;
    while (!remaining.empty()) {
        if (remaining.back() == 0) {
            remaining.pop_back();
            continue;
        }
        --remaining.back();
        // `pos` never passes the end, because each name's terminator was found inside the index,
        // so the subtraction cannot wrap.
        if (index.size() - pos < PAK_ENTRY_SIZE)
            return Failed(reason, "the index ends inside an entry's record");
        PakIndexItem item;
        item.entry = ReadPakEntryRecord(index.data() + pos);
        pos += PAK_ENTRY_SIZE;
        const auto* name = reinterpret_cast<const char*>(index.data() + pos);
        // The search is bounded by the bytes left; when none are left it finds nothing and the
        // entry is refused.
        const void* end = std::memchr(name, 0, index.size() - pos);
        if (!end)
            return Failed(reason, "the index ends inside an entry's name");
        item.name = std::string_view(name, static_cast<const char*>(end) - name);
        pos += item.name.size() + 1;
        // The level being read is the top of the stack, so root entries, with one level open, get
        // depth 0.
        item.depth = static_cast<std::uint32_t>(remaining.size() - 1);

        const PakEntry& e = item.entry;
        // Tested before the visit, so a visitor never sees such a folder. A folder at depth 256 is
        // refused even when empty, while a file at that depth passes.
        if (e.IsFolder() && item.depth >= PAK_MAX_DEPTH)
            return Failed(reason, "the index's folders nest too deep");
        if (visit)
            visit(item);
        if (e.IsFolder())
            remaining.push_back(e.ChildCount());
    }
    return true;
}

bool CheckPakIndex(std::span<const std::uint8_t> index, std::uint32_t root_count,
                   const char** reason) {
    return WalkPakIndex(index, root_count, nullptr, reason);
}

const char* PakEntryDataProblem(const PakEntry& e, std::uint64_t data_area_size) {
    // Subtracting instead of adding keeps an offset near the 64-bit limit from wrapping past the
    // test. In an area of 100 bytes, offset 90 with a packed size of 20 fails, as 20 is more than
    // the 10 left.
    if (e.data_offset > data_area_size || e.packed_size > data_area_size - e.data_offset)
        return "its data lies past the end of the archive";
    if (e.size > e.packed_size * kMaxInflateRatio)
        return "its size is more than its packed size can inflate to";
    return nullptr;
}
