#pragma once

// The texture and surface helpers that the device layer loads images with:
// image files held in memory (PNG, JPEG, BMP, TGA, DDS and the image cache's
// pixel blocks, platform/image.h) into textures and surfaces of the drawing
// device, with format conversion, resizing and mip levels. They keep the
// names and arguments of the D3DX 9 helpers they stand in for, so that the
// device layer's code reads as it always has; they never throw.
//
// A default-pool destination that cannot be locked is filled through a
// system-memory copy and UpdateSurface / UpdateTexture, so these helpers work
// on any pool.

#include <cstdint>
#include <vector>

#include "device/gfx/d3d_records.h"

namespace gfx {
class BaseTexture;
class CubeTexture;
class Device;
class Surface;
class Texture;
}  // namespace gfx

// Failure of a file that does not decode.
inline constexpr HRESULT D3DXERR_INVALIDDATA = MakeHResult(0x88760B59);

// "Take it from the file" / "the default" for sizes, levels and filters.
inline constexpr std::uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
inline constexpr std::uint32_t D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
inline constexpr std::uint32_t D3DX_FROM_FILE = 0xFFFFFFFDu;

// Filters: the low bits choose how an image is resized.
inline constexpr std::uint32_t D3DX_FILTER_NONE = 1;  // no resize: cut or leave the rest
inline constexpr std::uint32_t D3DX_FILTER_POINT = 2;
inline constexpr std::uint32_t D3DX_FILTER_LINEAR = 3;
inline constexpr std::uint32_t D3DX_FILTER_TRIANGLE = 4;
inline constexpr std::uint32_t D3DX_FILTER_BOX = 5;

enum D3DXIMAGE_FILEFORMAT : std::uint32_t {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    // A pixel block of the image cache (platform/image.h); no file has it.
    D3DXIFF_PIXELS = 100,
};

struct D3DXIMAGE_INFO {
    std::uint32_t Width;
    std::uint32_t Height;
    std::uint32_t Depth;
    std::uint32_t MipLevels;  // levels stored in the file (1 for most)
    // The file's pixel format: A8R8G8B8, X8R8G8B8, R8G8B8, R5G6B5,
    // X1R5G5B5, A1R5G5B5, A4R4G4B4, L8, A8, A8L8, P8, DXT1, DXT3 or DXT5.
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;  // D3DRTYPE_TEXTURE or D3DRTYPE_CUBETEXTURE
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// A palette entry (palettes are accepted and ignored: no paletted surfaces).
struct PALETTEENTRY {
    std::uint8_t peRed;
    std::uint8_t peGreen;
    std::uint8_t peBlue;
    std::uint8_t peFlags;
};

// The size, format and kind of an image file; D3DXERR_INVALIDDATA for bytes
// that are not a readable image (the reason is logged as "%s: %s" with
// "D3DXGetImageInfoFromFileInMemory").
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, std::uint32_t size,
                                         D3DXIMAGE_INFO* info);

// A texture of `levels` levels (0 or D3DX_DEFAULT: the whole chain). Sizes
// of 0 become 1; a format the device does not offer is refused.
HRESULT D3DXCreateTexture(gfx::Device* device, std::uint32_t width, std::uint32_t height,
                          std::uint32_t levels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          gfx::Texture** out);
HRESULT D3DXCreateCubeTexture(gfx::Device* device, std::uint32_t edge, std::uint32_t levels,
                              std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              gfx::CubeTexture** out);

// A texture from an image file. `width`, `height`: 0 or D3DX_DEFAULT take
// the image's size; D3DX_DEFAULT_NONPOW2 too. `levels`: 0 or D3DX_DEFAULT
// the whole chain. `format`: D3DFMT_UNKNOWN (or D3DX_FROM_FILE) the image's.
// `filter` resizes level 0: D3DX_FILTER_NONE copies the image into the top
// left and leaves the rest transparent black (cutting what does not fit);
// point, linear, triangle and box scale it. `mip_filter` makes the further
// levels (D3DX_DEFAULT: box). A non-zero `color_key` turns pixels of that
// colour (0xAARRGGBB) into transparent black. `info` (may be null) receives
// the file's information.
HRESULT D3DXCreateTextureFromFileInMemoryEx(gfx::Device* device, const void* data,
                                            std::uint32_t size, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t levels,
                                            std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                            std::uint32_t filter, std::uint32_t mip_filter,
                                            D3DCOLOR color_key, D3DXIMAGE_INFO* info,
                                            gfx::Texture** out);
// The same for a cube DDS file; `edge` as width above. A file that is not a
// cube is D3DXERR_INVALIDDATA.
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(
    gfx::Device* device, const void* data, std::uint32_t size, std::uint32_t edge,
    std::uint32_t levels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
    std::uint32_t mip_filter, D3DCOLOR color_key, D3DXIMAGE_INFO* info, gfx::CubeTexture** out);

// Loads `source_rect` (null: all) of an image file into `destination_rect`
// (null: all) of a surface, resized by `filter` (D3DX_FILTER_NONE: copied
// from the top left, cut to the smaller of the two). Palettes may be null.
HRESULT D3DXLoadSurfaceFromFileInMemory(gfx::Surface* destination,
                                        const PALETTEENTRY* destination_palette,
                                        const RECT* destination_rect, const void* data,
                                        std::uint32_t size, const RECT* source_rect,
                                        std::uint32_t filter, D3DCOLOR color_key,
                                        D3DXIMAGE_INFO* info);
// Loads `source_rect` (null: all) of decoded pixels (0xAARRGGBB, `width` x
// `height`, rows from the top) into `destination_rect` (null: all) of a
// surface, resized by `filter`.
HRESULT D3DXLoadSurfaceFromArgb(gfx::Surface* destination, const RECT* destination_rect,
                                const std::uint32_t* argb, std::uint32_t width,
                                std::uint32_t height, const RECT* source_rect,
                                std::uint32_t filter);
// Copies `source_rect` of one surface into `destination_rect` of another,
// converting the format and resizing by `filter`. Either surface may sit in
// the default pool.
HRESULT D3DXLoadSurfaceFromSurface(gfx::Surface* destination,
                                   const PALETTEENTRY* destination_palette,
                                   const RECT* destination_rect, gfx::Surface* source,
                                   const PALETTEENTRY* source_palette, const RECT* source_rect,
                                   std::uint32_t filter, D3DCOLOR color_key);

// Writes level 0 of a 2D texture as an image file into `out` (replaced). Only
// D3DXIFF_BMP is written: a 24-bit bottom-up bitmap with the 54-byte head
// (file and info header, no palette) and the pixel rows right after it;
// alpha is dropped. A default-pool level is read through a system-memory
// copy. E_NOTIMPL for another file format, D3DERR_INVALIDCALL for a null
// output or texture and for a cube texture; the failure is logged as "%s: %s"
// with "D3DXSaveTextureToFileInMemory". The palette is ignored.
HRESULT D3DXSaveTextureToFileInMemory(std::vector<std::uint8_t>* out, D3DXIMAGE_FILEFORMAT format,
                                      gfx::BaseTexture* texture, const PALETTEENTRY* palette);
