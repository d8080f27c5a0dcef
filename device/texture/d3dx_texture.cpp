// Image files into textures and surfaces: decode (platform/image.h), fit to
// the destination (platform/image_scale.h), convert to its format
// (device/pixel_format.h) and write through locks, using a system-memory
// copy for destinations in the default pool.

#include "device/texture/d3dx_texture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "device/common/d3d_log.h"
#include "device/gfx/gfx.h"
#include "device/gfx/pixel_format.h"
#include "platform/image.h"
#include "platform/image_scale.h"
#include "platform/image_writers.h"

namespace {

using platform::image;

// A view without a copy; the caller's buffer must outlive it.
std::span<const std::uint8_t> BytesOf(const void* data, std::uint32_t size) {
    return {static_cast<const std::uint8_t*>(data), size};
}

// The result serves twice: as the format reported in D3DXIMAGE_INFO, and as the comparison in
// CanCopyBlocks that lets compressed blocks go into a texture unconverted.
D3DFORMAT FormatOf(platform::image_pixel_kind kind) {
    using K = platform::image_pixel_kind;
    switch (kind) {
        case K::argb8:
            return D3DFMT_A8R8G8B8;
        case K::xrgb8:
            return D3DFMT_X8R8G8B8;
        case K::rgb8:
            return D3DFMT_R8G8B8;
        case K::r5g6b5:
            return D3DFMT_R5G6B5;
        case K::x1r5g5b5:
            return D3DFMT_X1R5G5B5;
        case K::a1r5g5b5:
            return D3DFMT_A1R5G5B5;
        case K::a4r4g4b4:
            return D3DFMT_A4R4G4B4;
        case K::x4r4g4b4:
            return D3DFMT_X4R4G4B4;
        case K::l8:
            return D3DFMT_L8;
        case K::a8:
            return D3DFMT_A8;
        case K::a8l8:
            return D3DFMT_A8L8;
        case K::p8:
            return D3DFMT_P8;
        case K::dxt1:
            return D3DFMT_DXT1;
        case K::dxt3:
            return D3DFMT_DXT3;
        case K::dxt5:
            return D3DFMT_DXT5;
    }
    return D3DFMT_UNKNOWN;
}

D3DXIMAGE_FILEFORMAT FileFormatOf(platform::image_file_kind kind) {
    using K = platform::image_file_kind;
    switch (kind) {
        case K::bmp:
            return D3DXIFF_BMP;
        case K::jpeg:
            return D3DXIFF_JPG;
        case K::tga:
            return D3DXIFF_TGA;
        case K::png:
            return D3DXIFF_PNG;
        case K::dds:
            return D3DXIFF_DDS;
        // Leaves the switch instead of returning, so this kind and a value outside the list share
        // the result below.
        case K::pixels:
            break;
    }
    return D3DXIFF_PIXELS;
}

// Logs the reason and returns the code, so that a failing caller can leave in one statement.
HRESULT InvalidData(const char16_t* operation, const std::string& why) {
    LogPrintfW(u"%s: %s", operation, why);
    return D3DXERR_INVALIDDATA;
}

// The file loaders call this before decoding, so null or empty data is refused here. `info` and
// `raw` are both optional; `raw` keeps the platform's own description, which the cube and
// block-copy checks need.
HRESULT ReadInfo(const char16_t* operation, const void* data, std::uint32_t size,
                 D3DXIMAGE_INFO* info, platform::image_info* raw) {
    if (!data || size == 0)
        return D3DERR_INVALIDCALL;
    std::string why;
    platform::image_info local;
    platform::image_info* out = raw ? raw : &local;
    if (!platform::read_image_info(BytesOf(data, size), out, &why))
        return InvalidData(operation, why);
    // The values follow the field order of D3DXIMAGE_INFO; the literal 1 is the depth.
    if (info) {
        *info = {out->width,
                 out->height,
                 1,
                 out->mip_levels,
                 FormatOf(out->pixels),
                 out->cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE,
                 FileFormatOf(out->kind)};
    }
    return D3D_OK;
}

// A format the device can hold for an image of `file` format: offered ones
// as they are, others as 32 bits with or without alpha.
D3DFORMAT StorableFormat(D3DFORMAT file) {
    if (gfx::IsOfferedFormat(file))
        return file;
    // Palette entries can carry alpha, so P8 moves to a format that has it. An R8G8B8 file whose
    // format is not offered becomes X8R8G8B8.
    return file == D3DFMT_P8 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

// Zero and the three special values all mean the image's own size. Anything else is taken as
// given, without rounding: 100 stays 100.
std::uint32_t SizeFrom(std::uint32_t requested, std::uint32_t image_size) {
    if (requested == 0 || requested == D3DX_DEFAULT || requested == D3DX_DEFAULT_NONPOW2 ||
        requested == D3DX_FROM_FILE)
        return image_size;
    return requested;
}

// The result is at least 1 and at most the full chain of the final size. With a chain of 9 levels,
// a request of 0 gives 9, 4 gives 4 and 20 is cut to 9.
std::uint32_t LevelsFrom(std::uint32_t requested, std::uint32_t width, std::uint32_t height,
                         std::uint32_t file_levels) {
    const std::uint32_t chain = gfx::FullChainLevels(width, height);
    // A file that reports 0 levels counts as having one. The file's count is cut too, as the
    // texture may be smaller than the image.
    if (requested == D3DX_FROM_FILE)
        return std::min(std::max(file_levels, 1u), chain);
    if (requested == 0 || requested == D3DX_DEFAULT)
        return chain;
    return std::min(requested, chain);
}

// `source` (the part `source_rect` of it) fitted into width x height by
// `filter`: D3DX_FILTER_NONE copies from the top left and leaves the rest
// transparent black; the others scale. Each pixel of the result is written
// once.
image Fit(const image& source, const RECT& source_rect, std::uint32_t width, std::uint32_t height,
          std::uint32_t filter) {
    // The rectangle must lie inside `source`, since nothing below checks it. LoadIntoSurface tests
    // it with RectInside, and FitWhole passes the whole image.
    const auto sw = static_cast<std::uint32_t>(source_rect.right - source_rect.left);
    const auto sh = static_cast<std::uint32_t>(source_rect.bottom - source_rect.top);
    // The low byte holds the filter kind; the mask drops modifier flags in the higher bits.
    // D3DX_DEFAULT is compared first because it is a special value and not a kind with flags.
    const std::uint32_t kind = filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : (filter & 0xFF);
    // Gives the first wanted pixel of row y. For a source 10 pixels wide and a rectangle at left
    // 2, top 1, row 3 starts at (1 + 3) * 10 + 2 = 42.
    const auto row = [&](std::uint32_t y) {
        return source.argb.begin() +
               static_cast<std::ptrdiff_t>(
                   std::size_t(source_rect.top + static_cast<std::int32_t>(y)) * source.width +
                   static_cast<std::size_t>(source_rect.left));
    };
    // Equal sizes need no filtering, so they take the plain copy whichever filter was asked for.
    if ((sw == width && sh == height) || kind == D3DX_FILTER_NONE) {
        image out;
        out.width = width;
        out.height = height;
        out.argb.reserve(std::size_t{width} * height);
        // A 3 x 3 source in a 5 x 4 result gives three rows of 3 pixels and 2 zeros, 15 entries in
        // all; the insert after the loop adds the 5 that are missing from 20.
        const std::uint32_t copy_width = std::min(width, sw);
        for (std::uint32_t y = 0; y < std::min(height, sh); ++y) {
            out.argb.insert(out.argb.end(), row(y), row(y) + copy_width);
            out.argb.insert(out.argb.end(), width - copy_width, 0u);
        }
        out.argb.insert(out.argb.end(), std::size_t{width} * height - out.argb.size(), 0u);
        return out;
    }
    // Kinds other than point and linear, the triangle filter among them, are scaled as box.
    const platform::scale_filter how = kind == D3DX_FILTER_POINT    ? platform::scale_filter::point
                                       : kind == D3DX_FILTER_LINEAR ? platform::scale_filter::linear
                                                                    : platform::scale_filter::box;
    // A rectangle inside the image with the image's full size must be the whole image, so it can
    // be scaled without cutting out a copy.
    if (sw == source.width && sh == source.height)
        return platform::scale_image(source, width, height, how);
    // Cuts the rectangle out first, so the filter cannot blend in pixels from beyond its edges.
    image part;
    part.width = sw;
    part.height = sh;
    part.argb.reserve(std::size_t{sw} * sh);
    for (std::uint32_t y = 0; y < sh; ++y)
        part.argb.insert(part.argb.end(), row(y), row(y) + sw);
    return platform::scale_image(part, width, height, how);
}

RECT WholeRect(std::uint32_t width, std::uint32_t height) {
    return {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

// A whole decoded image fitted into width x height: itself when it has that
// size already.
image FitWhole(image&& source, std::uint32_t width, std::uint32_t height, std::uint32_t filter) {
    // With equal sizes the pixel buffer is moved and not copied, so callers must not use their
    // image after this call.
    if (source.width == width && source.height == height)
        return std::move(source);
    return Fit(source, WholeRect(source.width, source.height), width, height, filter);
}

// Empty and inverted rectangles fail as well, so accepted ones are at least 1 x 1. The signed
// tests come first: once left >= 0 and left < right hold, `right` is positive and its cast to
// unsigned keeps its value.
bool RectInside(const RECT& r, std::uint32_t width, std::uint32_t height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<std::uint32_t>(r.right) <= width &&
           static_cast<std::uint32_t>(r.bottom) <= height;
}

// A key of 0 turns keying off. The comparison covers all 32 bits, alpha included: key 0xFFFF00FF
// clears opaque magenta but leaves 0x80FF00FF alone. Loaders call this on the fitted image before
// mip levels are made, so smaller levels derive from the keyed pixels.
void ApplyColorKey(image& pixels, D3DCOLOR key) {
    if (key == 0)
        return;
    for (std::uint32_t& px : pixels.argb) {
        if (px == key)
            px = 0;
    }
}

// The next mip level of `level` by `mip_filter`.
image NextLevel(const image& level, std::uint32_t mip_filter) {
    // Halves with rounding down but never below 1, so 5 x 1 is followed by 2 x 1 and then 1 x 1.
    const std::uint32_t w = std::max(level.width / 2, 1u);
    const std::uint32_t h = std::max(level.height / 2, 1u);
    const std::uint32_t kind = mip_filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : (mip_filter & 0xFF);
    if (kind == D3DX_FILTER_POINT)
        return platform::scale_image(level, w, h, platform::scale_filter::point);
    if (kind == D3DX_FILTER_LINEAR)
        return platform::scale_image(level, w, h, platform::scale_filter::linear);
    // Serves box and the remaining kinds. FillLevels stops before asking for a level with
    // D3DX_FILTER_NONE.
    return platform::half_image(level);
}

// Writes `pixels` (exactly the level's size) into a locked level.
HRESULT WriteLocked(D3DFORMAT format, const D3DLOCKED_RECT& locked, const image& pixels) {
    gfx::WritePixels(format, pixels.argb.data(), pixels.width, pixels.height,
                     static_cast<std::uint8_t*>(locked.pBits),
                     static_cast<std::uint32_t>(locked.Pitch));
    return D3D_OK;
}

// One face's levels: level 0 from `level`, which then makes way for each
// next level, made by `mip_filter`; with `copy_blocks`, the levels that the
// DDS file holds are copied as they are.
template <class LockFn, class UnlockFn>
HRESULT FillLevels(std::uint32_t levels, D3DFORMAT format, image level, std::uint32_t mip_filter,
                   std::span<const std::uint8_t> dds, std::uint32_t face, bool copy_blocks,
                   LockFn lock, UnlockFn unlock) {
    const bool make_mips = mip_filter == D3DX_DEFAULT || (mip_filter & 0xFF) != D3DX_FILTER_NONE;
    for (std::uint32_t k = 0; k < levels; ++k) {
        // Ends block copies too: with D3DX_FILTER_NONE only level 0 is filled, even if the file
        // holds more levels.
        if (k > 0 && !make_mips)
            break;  // further levels stay transparent black
        // Made even when blocks are copied, because `level` supplies the width and height for the
        // copy, and the pixels if the file has no blocks for this level.
        if (k > 0)
            level = NextLevel(level, mip_filter);
        D3DLOCKED_RECT locked{};
        HRESULT hr = lock(k, &locked);
        if (FAILED(hr))
            return hr;
        std::span<const std::uint8_t> blocks;
        // A level for which this returns false is converted from pixels in the other branch, so a
        // file with a short chain still fills the whole texture.
        if (copy_blocks && platform::dds_compressed_level(dds, face, k, &blocks, nullptr)) {
            // Rows here are rows of 4 x 4 blocks: a 16 x 16 level in DXT1 has 4 rows of 32 bytes.
            // They are copied one by one since the locked pitch can be larger than the packed row
            // of the file.
            const std::uint32_t rows = gfx::RowsOf(format, level.height);
            const std::uint32_t pitch = gfx::PitchOf(format, level.width);
            for (std::uint32_t row = 0; row < rows; ++row) {
                std::memcpy(static_cast<std::uint8_t*>(locked.pBits) +
                                std::size_t{row} * static_cast<std::uint32_t>(locked.Pitch),
                            blocks.data() + std::size_t{row} * pitch, pitch);
            }
        } else {
            WriteLocked(format, locked, level);
        }
        hr = unlock(k);
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

// Whether a DDS file's blocks can go into a texture as they are.
bool CanCopyBlocks(const platform::image_info& info, D3DFORMAT format, std::uint32_t width,
                   std::uint32_t height, D3DCOLOR color_key) {
    return info.kind == platform::image_file_kind::dds && gfx::IsBlockFormat(format) &&
           FormatOf(info.pixels) == format && info.width == width && info.height == height &&
           color_key == 0;
}

// Creates the texture in `pool`, or for a destination that cannot be locked
// a system-memory twin that `finish` copies over.
template <class Tex, class CreateFn>
HRESULT CreateWithStaging(std::uint32_t usage, D3DPOOL pool, CreateFn create, Tex** out,
                          Tex** staging) {
    HRESULT hr = create(usage, pool, out);
    if (FAILED(hr))
        return hr;
    *staging = nullptr;
    // A default-pool texture can be locked only when it is dynamic. The twin is created with usage
    // 0, as the caller's usage flags are meant for the real texture.
    if (pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC)) {
        hr = create(0u, D3DPOOL_SYSTEMMEM, staging);
        if (FAILED(hr)) {
            (*out)->Release();
            *out = nullptr;
            return hr;
        }
    }
    return D3D_OK;
}

// Reads a whole surface into ARGB pixels, through a system-memory copy when
// it cannot be locked.
HRESULT ReadSurface(gfx::Surface* surface, image* out) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    gfx::Surface* readable = surface;
    gfx::Surface* staging = nullptr;
    if (desc.Pool == D3DPOOL_DEFAULT && !(desc.Usage & D3DUSAGE_DYNAMIC)) {
        gfx::Device* device = nullptr;
        hr = surface->GetDevice(&device);
        if (FAILED(hr))
            return hr;
        // Takes size and format from the source because GetRenderTargetData requires both to
        // match.
        hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                 D3DPOOL_SYSTEMMEM, &staging);
        if (SUCCEEDED(hr))
            hr = device->GetRenderTargetData(surface, staging);
        // Released before the result is tested, so the failing and the successful path both give
        // the device reference back.
        device->Release();
        if (FAILED(hr)) {
            if (staging)
                staging->Release();
            return hr;
        }
        readable = staging;
    }
    D3DLOCKED_RECT locked{};
    hr = readable->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        out->width = desc.Width;
        out->height = desc.Height;
        out->argb.resize(std::size_t{desc.Width} * desc.Height);
        gfx::ReadPixels(desc.Format, static_cast<const std::uint8_t*>(locked.pBits),
                        static_cast<std::uint32_t>(locked.Pitch), desc.Width, desc.Height,
                        out->argb.data());
        // The unlock result becomes the return value, so a failure here is reported although `out`
        // is already filled.
        hr = readable->UnlockRect();
    }
    if (staging)
        staging->Release();
    return hr;
}

// Writes `pixels` (the rectangle's size) into `rect` of a surface. Block
// formats and default-pool surfaces go through the whole surface.
HRESULT WriteSurfaceRect(gfx::Surface* surface, const RECT& rect, const image& pixels) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    const bool lockable = desc.Pool != D3DPOOL_DEFAULT || (desc.Usage & D3DUSAGE_DYNAMIC);
    const bool whole = rect.left == 0 && rect.top == 0 &&
                       static_cast<std::uint32_t>(rect.right) == desc.Width &&
                       static_cast<std::uint32_t>(rect.bottom) == desc.Height;
    // A block format stores 4 x 4 pixels together, so a rectangle that cuts through a block cannot
    // be written without knowing its neighbors; it takes the merge below.
    if (lockable && !gfx::IsBlockFormat(desc.Format)) {
        D3DLOCKED_RECT locked{};
        hr = surface->LockRect(&locked, &rect, 0);
        if (FAILED(hr))
            return hr;
        WriteLocked(desc.Format, locked, pixels);
        return surface->UnlockRect();
    }
    // The whole surface: read it (unless all of it changes), merge, write.
    image all;
    // Nothing of the old content survives here, so the read, which can be slow for default-pool
    // surfaces, is skipped.
    if (whole) {
        all = pixels;
    } else {
        hr = ReadSurface(surface, &all);
        if (FAILED(hr))
            return hr;
        // Copies row by row over the old content. In a surface 8 pixels wide with the rectangle at
        // left 2, top 1, the first row lands at index 1 * 8 + 2 = 10.
        for (std::uint32_t y = 0; y < pixels.height; ++y) {
            std::memcpy(&all.argb[std::size_t(rect.top + static_cast<std::int32_t>(y)) * all.width +
                                  static_cast<std::size_t>(rect.left)],
                        &pixels.argb[std::size_t{y} * pixels.width], std::size_t{pixels.width} * 4);
        }
    }
    if (lockable) {
        D3DLOCKED_RECT locked{};
        hr = surface->LockRect(&locked, nullptr, 0);
        if (FAILED(hr))
            return hr;
        WriteLocked(desc.Format, locked, all);
        return surface->UnlockRect();
    }
    gfx::Device* device = nullptr;
    hr = surface->GetDevice(&device);
    if (FAILED(hr))
        return hr;
    // Has the destination's size and format, because UpdateSurface copies without converting or
    // scaling.
    gfx::Surface* staging = nullptr;
    hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                             D3DPOOL_SYSTEMMEM, &staging);
    if (SUCCEEDED(hr)) {
        D3DLOCKED_RECT locked{};
        hr = staging->LockRect(&locked, nullptr, 0);
        if (SUCCEEDED(hr)) {
            WriteLocked(desc.Format, locked, all);
            hr = staging->UnlockRect();
        }
        // Runs only after a successful lock and unlock, since a surface that is still locked
        // cannot be the source of a copy.
        if (SUCCEEDED(hr))
            hr = device->UpdateSurface(staging, nullptr, surface, nullptr);
        staging->Release();
    }
    device->Release();
    return hr;
}

// `source` fitted into `destination_rect` (null: all) of `destination`.
HRESULT LoadIntoSurface(gfx::Surface* destination, const RECT* destination_rect,
                        const image& source, const RECT* source_rect, std::uint32_t filter,
                        D3DCOLOR color_key) {
    if (!destination)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    HRESULT hr = destination->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    const RECT dst = destination_rect ? *destination_rect : WholeRect(desc.Width, desc.Height);
    const RECT src = source_rect ? *source_rect : WholeRect(source.width, source.height);
    // Must come before Fit and the merge in WriteSurfaceRect, which index pixels by these
    // rectangles without checks. An image of zero width or height is refused here as well, since
    // its whole rectangle is empty.
    if (!RectInside(dst, desc.Width, desc.Height) || !RectInside(src, source.width, source.height))
        return D3DERR_INVALIDCALL;
    image fitted = Fit(source, src, static_cast<std::uint32_t>(dst.right - dst.left),
                       static_cast<std::uint32_t>(dst.bottom - dst.top), filter);
    ApplyColorKey(fitted, color_key);
    return WriteSurfaceRect(destination, dst, fitted);
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, std::uint32_t size,
                                         D3DXIMAGE_INFO* info) {
    // ReadInfo would accept a null `info`, but here it is the only result, so null is an error.
    if (!info)
        return D3DERR_INVALIDCALL;
    return ReadInfo(u"D3DXGetImageInfoFromFileInMemory", data, size, info, nullptr);
}

HRESULT D3DXCreateTexture(gfx::Device* device, std::uint32_t width, std::uint32_t height,
                          std::uint32_t levels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          gfx::Texture** out) {
    // Cleared before the other checks, so a caller who passed a valid pointer finds null after any
    // failure.
    if (out)
        *out = nullptr;
    if (!device || !out)
        return D3DERR_INVALIDCALL;
    // A size of 0 is raised to 1, the smallest texture there is.
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    // CreateTexture takes 0 levels as a request for the full mip chain.
    if (levels == D3DX_DEFAULT)
        levels = 0;
    return device->CreateTexture(width, height, levels, usage, format, pool, out);
}

HRESULT D3DXCreateCubeTexture(gfx::Device* device, std::uint32_t edge, std::uint32_t levels,
                              std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              gfx::CubeTexture** out) {
    if (out)
        *out = nullptr;
    if (!device || !out)
        return D3DERR_INVALIDCALL;
    if (levels == D3DX_DEFAULT)
        levels = 0;
    return device->CreateCubeTexture(std::max(edge, 1u), levels, usage, format, pool, out);
}

namespace {

// Runs in this order: read the header, decode, settle size, levels and format, fit and key the
// pixels, create the texture, fill its levels, and copy from the twin if there is one. Its pixel
// buffers can throw on allocation, so it is called through Guarded.
HRESULT D3DXCreateTextureFromFileInMemoryExBody(gfx::Device* device, const void* data,
                                                std::uint32_t size, std::uint32_t width,
                                                std::uint32_t height, std::uint32_t levels,
                                                std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                                std::uint32_t filter, std::uint32_t mip_filter,
                                                D3DCOLOR color_key, D3DXIMAGE_INFO* info,
                                                gfx::Texture** out) {
    if (out)
        *out = nullptr;
    if (!device || !out)
        return D3DERR_INVALIDCALL;
    D3DXIMAGE_INFO file{};
    platform::image_info raw;
    const char16_t* operation = u"D3DXCreateTextureFromFileInMemoryEx";
    HRESULT hr = ReadInfo(operation, data, size, &file, &raw);
    if (FAILED(hr))
        return hr;
    // Filled before decoding, so the caller gets the file's description even when a later step
    // fails.
    if (info)
        *info = file;
    image top;
    std::string why;
    if (!platform::decode_image(BytesOf(data, size), &top, &why))
        return InvalidData(operation, why);

    // Size comes before levels, because the chain length depends on the final width and height and
    // not on the file's.
    width = SizeFrom(width, file.Width);
    height = SizeFrom(height, file.Height);
    levels = LevelsFrom(levels, width, height, file.MipLevels);
    if (format == D3DFMT_UNKNOWN || static_cast<std::uint32_t>(format) == D3DX_FROM_FILE)
        format = StorableFormat(file.Format);
    image fitted = FitWhole(std::move(top), width, height, filter);
    ApplyColorKey(fitted, color_key);

    gfx::Texture* texture = nullptr;
    gfx::Texture* staging = nullptr;
    // Captures the settled size, level count and format, so the texture and its twin match in all
    // of them, as UpdateTexture requires.
    const auto create = [&](std::uint32_t u, D3DPOOL p, gfx::Texture** t) {
        return device->CreateTexture(width, height, levels, u, format, p, t);
    };
    hr = CreateWithStaging(usage, pool, create, &texture, &staging);
    if (FAILED(hr))
        return hr;
    // All locking goes to the twin when there is one; `texture` itself is then written only by
    // UpdateTexture.
    gfx::Texture* target = staging ? staging : texture;
    const bool copy = CanCopyBlocks(raw, format, width, height, color_key);
    hr = FillLevels(
        levels, format, std::move(fitted), mip_filter, BytesOf(data, size), 0, copy,
        [&](std::uint32_t k, D3DLOCKED_RECT* locked) {
            return target->LockRect(k, locked, nullptr, 0);
        },
        [&](std::uint32_t k) { return target->UnlockRect(k); });
    // Transfers the levels in one call, and only if all of them were filled without an error.
    if (SUCCEEDED(hr) && staging)
        hr = device->UpdateTexture(staging, texture);
    if (staging)
        staging->Release();
    // `*out` is still null at this point, so the caller never sees a partly filled texture.
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    *out = texture;
    return D3D_OK;
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryExBody(
    gfx::Device* device, const void* data, std::uint32_t size, std::uint32_t edge,
    std::uint32_t levels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
    std::uint32_t mip_filter, D3DCOLOR color_key, D3DXIMAGE_INFO* info, gfx::CubeTexture** out) {
    if (out)
        *out = nullptr;
    if (!device || !out)
        return D3DERR_INVALIDCALL;
    D3DXIMAGE_INFO file{};
    platform::image_info raw;
    const char16_t* operation = u"D3DXCreateCubeTextureFromFileInMemoryEx";
    HRESULT hr = ReadInfo(operation, data, size, &file, &raw);
    if (FAILED(hr))
        return hr;
    if (info)
        *info = file;
    // A flat image would leave five faces without content, so it is refused before anything is
    // decoded.
    if (!raw.cube)
        return InvalidData(operation, "not a cube map");
    std::array<image, 6> faces;
    std::string why;
    if (!platform::decode_cube_image(BytesOf(data, size), &faces, &why))
        return InvalidData(operation, why);

    // Cube faces are square, so the file's width alone gives the edge.
    edge = SizeFrom(edge, file.Width);
    levels = LevelsFrom(levels, edge, edge, file.MipLevels);
    if (format == D3DFMT_UNKNOWN || static_cast<std::uint32_t>(format) == D3DX_FROM_FILE)
        format = StorableFormat(file.Format);

    gfx::CubeTexture* texture = nullptr;
    gfx::CubeTexture* staging = nullptr;
    const auto create = [&](std::uint32_t u, D3DPOOL p, gfx::CubeTexture** t) {
        return device->CreateCubeTexture(edge, levels, u, format, p, t);
    };
    hr = CreateWithStaging(usage, pool, create, &texture, &staging);
    if (FAILED(hr))
        return hr;
    gfx::CubeTexture* target = staging ? staging : texture;
    // Decided once, since the faces share one size and format.
    const bool copy = CanCopyBlocks(raw, format, edge, edge, color_key);
    // `hr` is a success code on entry, so the loop runs until a face fails, and that code reaches
    // the checks below.
    for (std::uint32_t face = 0; face < 6 && SUCCEEDED(hr); ++face) {
        // Each face is used once, so its buffer can be moved out of the array.
        image fitted = FitWhole(std::move(faces[face]), edge, edge, filter);
        ApplyColorKey(fitted, color_key);
        // One number picks the decoded face, the file's blocks and the D3DCUBEMAP_FACES value,
        // which runs from 0 for +X to 5 for -Z.
        const auto f = static_cast<D3DCUBEMAP_FACES>(face);
        hr = FillLevels(
            levels, format, std::move(fitted), mip_filter, BytesOf(data, size), face, copy,
            [&](std::uint32_t k, D3DLOCKED_RECT* locked) {
                return target->LockRect(f, k, locked, nullptr, 0);
            },
            [&](std::uint32_t k) { return target->UnlockRect(f, k); });
    }
    // Waits until the six faces are filled, as the call copies the whole cube.
    if (SUCCEEDED(hr) && staging)
        hr = device->UpdateTexture(staging, texture);
    if (staging)
        staging->Release();
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    *out = texture;
    return D3D_OK;
}

// The palette argument is ignored. Surfaces take the pixel route even for compressed files: the
// image is decoded, then converted to the destination's format.
HRESULT D3DXLoadSurfaceFromFileInMemoryBody(gfx::Surface* destination, const PALETTEENTRY*,
                                            const RECT* destination_rect, const void* data,
                                            std::uint32_t size, const RECT* source_rect,
                                            std::uint32_t filter, D3DCOLOR color_key,
                                            D3DXIMAGE_INFO* info) {
    if (!destination)
        return D3DERR_INVALIDCALL;
    const char16_t* operation = u"D3DXLoadSurfaceFromFileInMemory";
    D3DXIMAGE_INFO file{};
    HRESULT hr = ReadInfo(operation, data, size, &file, nullptr);
    if (FAILED(hr))
        return hr;
    if (info)
        *info = file;
    image source;
    std::string why;
    if (!platform::decode_image(BytesOf(data, size), &source, &why))
        return InvalidData(operation, why);
    return LoadIntoSurface(destination, destination_rect, source, source_rect, filter, color_key);
}

// The source is copied out and unlocked before the destination is written, so both may be the same
// surface. Both palette arguments are ignored.
HRESULT D3DXLoadSurfaceFromSurfaceBody(gfx::Surface* destination, const PALETTEENTRY*,
                                       const RECT* destination_rect, gfx::Surface* source,
                                       const PALETTEENTRY*, const RECT* source_rect,
                                       std::uint32_t filter, D3DCOLOR color_key) {
    if (!destination || !source)
        return D3DERR_INVALIDCALL;
    image pixels;
    const HRESULT hr = ReadSurface(source, &pixels);
    if (FAILED(hr))
        return hr;
    return LoadIntoSurface(destination, destination_rect, pixels, source_rect, filter, color_key);
}

// Allocation failures become E_OUTOFMEMORY: these helpers never throw.
template <class Body>
HRESULT Guarded(Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(gfx::Device* device, const void* data,
                                            std::uint32_t size, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t levels,
                                            std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                            std::uint32_t filter, std::uint32_t mip_filter,
                                            D3DCOLOR color_key, D3DXIMAGE_INFO* info,
                                            gfx::Texture** out) {
    return Guarded([&] {
        return D3DXCreateTextureFromFileInMemoryExBody(device, data, size, width, height, levels,
                                                       usage, format, pool, filter, mip_filter,
                                                       color_key, info, out);
    });
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(
    gfx::Device* device, const void* data, std::uint32_t size, std::uint32_t edge,
    std::uint32_t levels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
    std::uint32_t mip_filter, D3DCOLOR color_key, D3DXIMAGE_INFO* info, gfx::CubeTexture** out) {
    return Guarded([&] {
        return D3DXCreateCubeTextureFromFileInMemoryExBody(device, data, size, edge, levels, usage,
                                                           format, pool, filter, mip_filter,
                                                           color_key, info, out);
    });
}

HRESULT D3DXLoadSurfaceFromFileInMemory(gfx::Surface* destination,
                                        const PALETTEENTRY* destination_palette,
                                        const RECT* destination_rect, const void* data,
                                        std::uint32_t size, const RECT* source_rect,
                                        std::uint32_t filter, D3DCOLOR color_key,
                                        D3DXIMAGE_INFO* info) {
    return Guarded([&] {
        return D3DXLoadSurfaceFromFileInMemoryBody(destination, destination_palette,
                                                   destination_rect, data, size, source_rect,
                                                   filter, color_key, info);
    });
}

HRESULT D3DXLoadSurfaceFromArgb(gfx::Surface* destination, const RECT* destination_rect,
                                const std::uint32_t* argb, std::uint32_t width,
                                std::uint32_t height, const RECT* source_rect,
                                std::uint32_t filter) {
    if (!argb && width * height != 0)
        return D3DERR_INVALIDCALL;
    return Guarded([&] {
        image pixels;
        pixels.width = width;
        pixels.height = height;
        // Expects tightly packed rows: row y starts at y * width, with no pitch. The product is
        // computed in size_t.
        pixels.argb.assign(argb, argb + std::size_t{width} * height);
        // The final 0 switches color keying off, so pixels are kept as given.
        return LoadIntoSurface(destination, destination_rect, pixels, source_rect, filter, 0);
    });
}

HRESULT D3DXLoadSurfaceFromSurface(gfx::Surface* destination,
                                   const PALETTEENTRY* destination_palette,
                                   const RECT* destination_rect, gfx::Surface* source,
                                   const PALETTEENTRY* source_palette, const RECT* source_rect,
                                   std::uint32_t filter, D3DCOLOR color_key) {
    return Guarded([&] {
        return D3DXLoadSurfaceFromSurfaceBody(destination, destination_palette, destination_rect,
                                              source, source_palette, source_rect, filter,
                                              color_key);
    });
}

HRESULT D3DXSaveTextureToFileInMemory(std::vector<std::uint8_t>* out, D3DXIMAGE_FILEFORMAT format,
                                      gfx::BaseTexture* texture, const PALETTEENTRY*) {
    constexpr const char16_t* kOperation = u"D3DXSaveTextureToFileInMemory";
    // The type test also guards the static_cast below, which is valid only for a plain 2D texture.
    if (!out || !texture || texture->GetType() != D3DRTYPE_TEXTURE) {
        LogDeviceFailure(kOperation, D3DERR_INVALIDCALL);
        return D3DERR_INVALIDCALL;
    }
    if (format != D3DXIFF_BMP) {
        LogDeviceFailure(kOperation, E_NOTIMPL);
        return E_NOTIMPL;
    }
    // Saves level 0 only: its surface is read into ARGB pixels, whatever the texture's format, and
    // these are encoded.
    return Guarded([&]() -> HRESULT {
        gfx::Surface* level = nullptr;
        HRESULT hr = static_cast<gfx::Texture*>(texture)->GetSurfaceLevel(0, &level);
        image pixels;
        if (SUCCEEDED(hr)) {
            hr = ReadSurface(level, &pixels);
            // Given back whether or not the read worked; the pixels are a separate copy, so
            // encoding does not need the surface.
            level->Release();
        }
        if (FAILED(hr)) {
            LogDeviceFailure(kOperation, hr);
            return hr;
        }
        std::string why;
        // The encoder explains a failure in text and has no HRESULT, so the text is logged and a
        // fixed code returned.
        if (!platform::encode_bmp(pixels.width, pixels.height, pixels.argb, true, out, &why)) {
            LogPrintfW(u"%s: %s", kOperation, why);
            return D3DERR_INVALIDCALL;
        }
        return D3D_OK;
    });
}
