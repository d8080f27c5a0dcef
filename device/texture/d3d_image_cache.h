#pragma once

// The image cache: decoded pixels of image files (PNG, JPEG, BMP, TGA) kept
// in memory under a byte budget, least recently used first out, so that an
// image drawn again after its texture was freed loads without decompression.
// A cached block is a pixel block of platform/image.h, which every image
// loader reads like a file. DDS files are handed on as read: their
// compressed data and cube faces are worth more as they are.
//
// Everything here holds D3DResourceLock.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct D3DImageBytes;

using D3DImageBlock = std::shared_ptr<const std::vector<std::uint8_t>>;

struct D3DImageCacheEntry {
    D3DImageBlock block;
    double last_use = 0.0;  // GetHighResolutionTime seconds
};

// FNV-1a over the key's UTF-16 bytes.
struct D3DWideKeyHash {
    std::size_t operator()(const std::u16string& key) const;
};

struct D3DImageCache {
    std::int32_t bytes_in_use = 0;
    std::int32_t budget = 0;  // set once at start-up (D3D_ImageCacheBudgetFor)
    std::unordered_map<std::u16string, D3DImageCacheEntry, D3DWideKeyHash>
        entries;  // lower-cased path
    std::int32_t hits = 0;
    std::int32_t lookups = 0;
};

// The process's cache; read and change it only under D3DResourceLock.
D3DImageCache& D3D_GetImageCache();

// The start-up budget: 256 MiB, or 512 MiB with a virtual address space of
// at least 0xA0000000 bytes; then at most an eighth of the physical memory;
// then at least 128 MiB.
std::int32_t D3D_ImageCacheBudgetFor(std::uint64_t virtual_bytes, std::uint64_t physical_bytes);

// Reads `path` (already resolved) through the cache: a hit hands out the
// cached block; a miss reads the file, decodes it and inserts the pixels,
// evicting the least recently used entries while the budget would be
// exceeded (an image larger than the whole budget empties the cache and is
// still inserted). A file that does not decode is handed on as read and not
// cached. Size 0 and an empty record when the file cannot be read.
void D3D_ReadImageFileCached(D3DImageBytes& bytes, const std::u16string& path, std::uint32_t& size);

// The pixel block of an image file, or null when it does not decode (or the
// decoders are switched off). The first call that finds the decoders
// unavailable logs "Warning: WIC cannot initialized. %s" once.
D3DImageBlock D3D_DecodeImageWIC(const void* data, std::uint32_t size);

// Empties the cache and zeroes its counters.
void D3D_ClearImageCache();

// The device teardown's release of the image decoders: the next decode
// tries them again, unless they had failed, which stays remembered.
void D3D_ReleaseImageDecoders();

// Tests: switches the image decoders of the cache off (as when the system
// decoder cannot be created) or on again; switching on forgets the warning.
void D3D_SetImageDecoderAvailableForTesting(bool available);
