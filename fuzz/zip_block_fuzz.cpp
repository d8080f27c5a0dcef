// Zipped blocks (base/zip_block.h) as a save or data file holds them: the
// whole input is the block. It goes through the whole-buffer inflater and,
// when that refuses it, through zlib.

#include "base/store/zip_block.h"
#include "fuzz/fuzz_support.h"
#include "platform/local_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t out_size = 0;
    if (void* bytes = ZipToByte(data, size, &out_size))
        LocalFree(bytes);
    return 0;
}
