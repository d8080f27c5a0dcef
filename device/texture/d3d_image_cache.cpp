/*
 * Serves image files as memory blocks, keeping the decoded pixels of recently used ones under a
 * byte budget. A read looks up the lower-cased path first; on a miss it loads the file, decodes
 * it, evicts old entries until the new block fits, and stores it. Files that do not decode bypass
 * the cache and are returned as raw bytes. The cache and the decoder state are shared by the whole
 * process and are touched under D3DResourceLock, except for the cache's one-time construction.
 */
#include "device/texture/d3d_image_cache.h"

#include <limits>
#include <span>

#include "base/clock.h"
#include "base/files/file_access.h"
#include "base/hresult.h"
#include "base/log.h"
#include "base/system/memory_status.h"
#include "device/gfx/d3d_application.h"
#include "device/texture/d3d_texture.h"
#include "platform/image.h"
#include "platform/local_memory.h"

namespace {

// The decoders' state: 0 untried, 1 available, -1 failed (warning logged).
int decoder_state = 0;
bool decoder_available = true;

// Folds ASCII letters only, so two spellings that differ in the case of an accented letter get
// separate entries.
std::u16string LowerCase(const std::u16string& path) {
    std::u16string key = path;
    for (char16_t& c : key) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
    }
    return key;
}

std::uint64_t VirtualAddressSpace() {
    // A 64-bit process has far more than the 2.5 GiB the rule asks about.
    return sizeof(void*) >= 8 ? std::numeric_limits<std::uint64_t>::max() : 0x80000000ull;
}

}  // namespace

std::size_t D3DWideKeyHash::operator()(const std::u16string& key) const {
    std::uint32_t hash = 0x811C9DC5u;
    for (char16_t c : key) {
        // The low byte goes in before the high byte by shifting, so the result does not depend on
        // the machine's byte order.
        hash ^= static_cast<std::uint8_t>(c & 0xFF);
        hash *= 16777619u;
        hash ^= static_cast<std::uint8_t>(c >> 8);
        hash *= 16777619u;
    }
    return hash;
}

std::int32_t D3D_ImageCacheBudgetFor(std::uint64_t virtual_bytes, std::uint64_t physical_bytes) {
    std::uint64_t budget = virtual_bytes >= 0xA0000000ull ? 0x20000000ull : 0x10000000ull;
    budget = std::min(budget, physical_bytes / 8);
    // The floor is applied last and so beats the share of physical memory: 512 MiB of memory gives
    // an eighth of 64 MiB, which is raised to 128 MiB. The largest result is 0x20000000, which
    // fits the signed return type.
    budget = std::max<std::uint64_t>(budget, 0x8000000ull);
    return static_cast<std::int32_t>(budget);
}

D3DImageCache& D3D_GetImageCache() {
    static D3DImageCache cache = [] {
        D3DImageCache c;
        c.budget = D3D_ImageCacheBudgetFor(VirtualAddressSpace(), GetMemoryStatus());
        return c;
    }();
    return cache;
}

D3DImageBlock D3D_DecodeImageWIC(const void* data, std::uint32_t size) {
    CCriticalSectionScope lock(D3DResourceLock);
    // Only the step out of state 0 can log, which keeps the warning from repeating on each decode.
    if (decoder_state == 0) {
        if (decoder_available) {
            decoder_state = 1;
        } else {
            decoder_state = -1;
            LogPrintfW(u"Warning: WIC cannot initialized. %s", GetHResultText(E_FAIL));
        }
    }
    if (decoder_state != 1 || !data || size == 0)
        return nullptr;
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data), size);
    platform::image_info info;
    if (!platform::read_image_info(bytes, &info, nullptr))
        return nullptr;
    // DDS files keep their compressed levels and cube faces as they are.
    if (info.kind == platform::image_file_kind::dds)
        return nullptr;
    platform::image pixels;
    if (!platform::decode_image(bytes, &pixels, nullptr))
        return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(
        platform::encode_pixel_block(pixels, info.pixels));
}

void D3D_ReadImageFileCached(D3DImageBytes& bytes, const std::u16string& path,
                             std::uint32_t& size) {
    CCriticalSectionScope lock(D3DResourceLock);
    bytes = {};
    size = 0;
    D3DImageCache& cache = D3D_GetImageCache();
    const std::u16string key = LowerCase(path);
    ++cache.lookups;
    // A hit does not look at the file again, so a changed image keeps its old pixels until it is
    // evicted or the cache is cleared. The caller's record shares the block, so a later eviction
    // does not free memory still in use.
    if (const auto it = cache.entries.find(key); it != cache.entries.end()) {
        ++cache.hits;
        it->second.last_use = GetHighResolutionTime();
        bytes.holder = it->second.block;
        bytes.data = bytes.holder->data();
        bytes.size = static_cast<std::uint32_t>(bytes.holder->size());
        size = bytes.size;
        return;
    }
    std::uint32_t read = 0;
    void* file = ReadWholeFile(path.c_str(), &read, 0);
    if (!file || read == 0) {
        if (file)
            LocalFree(file);
        return;
    }
    D3DImageBlock block = D3D_DecodeImageWIC(file, read);
    if (!block) {
        // Ownership of the file's memory moves to the record here, so it must not be freed on this
        // path.
        bytes.owned = file;
        bytes.data = file;
        bytes.size = read;
        size = read;
        return;
    }
    const auto need = static_cast<std::int64_t>(block->size());
    // The sum is taken in 64 bits so that a large image cannot overflow it. With a budget of 128
    // MiB, 120 in use and 20 needed, entries go until at most 108 MiB remain. A block above the
    // whole budget is still stored, and the next miss evicts it.
    while (std::int64_t{cache.bytes_in_use} + need > cache.budget) {
        if (cache.entries.empty()) {
            cache.bytes_in_use = 0;
            break;
        }
        // The least recently used entry; the first in the map's order on a tie.
        auto oldest = cache.entries.begin();
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
            if (it->second.last_use < oldest->second.last_use)
                oldest = it;
        }
        cache.bytes_in_use -= static_cast<std::int32_t>(oldest->second.block->size());
        cache.entries.erase(oldest);
    }
    // The key cannot be present already: the lookup missed and the lock has been held since.
    cache.entries.emplace(key, D3DImageCacheEntry{block, GetHighResolutionTime()});
    LocalFree(file);
    cache.bytes_in_use += static_cast<std::int32_t>(need);
    bytes.holder = std::move(block);
    bytes.data = bytes.holder->data();
    bytes.size = static_cast<std::uint32_t>(bytes.holder->size());
    size = bytes.size;
}

void D3D_ClearImageCache() {
    CCriticalSectionScope lock(D3DResourceLock);
    D3DImageCache& cache = D3D_GetImageCache();
    cache.hits = 0;
    cache.lookups = 0;
    // Blocks still shared by a caller's record outlive this; the budget stays as it was.
    cache.entries.clear();
    cache.bytes_in_use = 0;
}

void D3D_ReleaseImageDecoders() {
    CCriticalSectionScope lock(D3DResourceLock);
    // A failed state of -1 is left alone, so the warning is not logged again after a teardown.
    if (decoder_state == 1)
        decoder_state = 0;
}

void D3D_SetImageDecoderAvailableForTesting(bool available) {
    CCriticalSectionScope lock(D3DResourceLock);
    decoder_available = available;
    decoder_state = 0;
}
