// Packed archives (base/pak_archive.h) past their packed index: the input
// gives the root count, the unpacked index and the data area, and the target
// deflates the index and frames a well-formed header and block around them,
// so mutations reach the tree walk, the merge and the entry reads rather than
// stopping at the index's inflate.
//
// Input: u8 names flag, u32 root count, u16 index size N, N index bytes, the
// data area.

#include <vector>

#include <zlib.h>

#include "base/files/pak_format.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/pak_reading.h"

namespace {

std::vector<std::uint8_t> RawDeflate(std::span<const std::uint8_t> data) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    const std::uint8_t names_flag = input.Byte() & 1;
    const std::uint32_t root_count = input.U32();
    const std::size_t index_size = input.Byte() | (std::size_t{input.Byte()} << 8);
    const std::span<const std::uint8_t> index = input.Take(index_size);
    const std::span<const std::uint8_t> data_area = input.Rest();

    const std::vector<std::uint8_t> packed = RawDeflate(index);
    std::vector<std::uint8_t> archive(PAK_HEADER_SIZE + PAK_BLOCK_SIZE);
    PakHeader header;
    header.names_flag = names_flag;
    WritePakHeader(header, archive.data());
    PakBlock block;
    block.root_count = root_count;
    block.unpacked_index_size = static_cast<std::uint32_t>(index.size());
    block.packed_index_size = static_cast<std::uint32_t>(packed.size());
    WritePakBlock(block, archive.data() + PAK_HEADER_SIZE);
    archive.insert(archive.end(), packed.begin(), packed.end());
    archive.insert(archive.end(), data_area.begin(), data_area.end());
    fuzz_support::MountAndReadArchive(archive);
    return 0;
}
