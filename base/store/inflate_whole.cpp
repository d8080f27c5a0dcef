#include "base/store/inflate_whole.h"

#include <libdeflate.h>

#include <memory>

namespace {

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// This thread's decompressor, made on first use; null when it could not be
// made (then the callers' zlib path does the work).
libdeflate_decompressor* ThreadDecompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

}  // namespace

bool InflateWhole(std::span<const std::uint8_t> packed, void* out, std::size_t size) {
    libdeflate_decompressor* d = ThreadDecompressor();
    if (!d)
        return false;
    std::uint8_t none = 0;  // somewhere to point when nothing is wanted
    std::size_t produced = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress(d, packed.empty() ? &none : packed.data(), packed.size(),
                                      size == 0 ? &none : out, size, &produced);
    return result == LIBDEFLATE_SUCCESS && produced == size;
}
