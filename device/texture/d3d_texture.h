#pragma once

// The device layer's textures. Every texture of the program (images, sprite
// sheets, glyph pages, render targets, effect textures, cube maps) is one
// `D3DTexture`, listed in the texture set so that a device reset can save and
// restore the default-pool ones. A texture loaded from a file is also
// registered under its upper-cased path, which makes `D3D_LoadTexture` a
// get-or-load cache: a second load of the same file returns the first texture
// with one more reference.
//
// File bytes reach the loaders through `D3D_LoadTextureFile`, optionally
// through the image cache (device/d3d_image_cache.h): a byte-budgeted,
// least-recently-used store of decoded pixels, so that pictures drawn again
// after their textures were freed load without decompression.
//
// Registry changes and lookups hold D3DResourceLock; texture creation runs on
// the calling thread (the thread that owns the device).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "device/gfx/d3d_constants.h"
#include "device/gfx/d3d_format_name.h"  // D3D_FormatName, for the reports
#include "device/texture/d3d_surface.h"  // D3DPointerHash
#include "platform/fill_free_allocator.h"

namespace gfx {
class BaseTexture;
class Texture;
}  // namespace gfx

// Process-wide load settings read by the file loaders.
//
// Divisor of file textures' sizes (integer division), at least 1; effect code
// sets it around a load and back to 1.
extern std::int32_t D3D_TextureSizeDivisor;
// The texture scale setting: 1 by default; the field's render targets take
// max(1, int(scale^2)) as their size divisor.
extern float D3D_TextureScale;
// Mip levels of file textures: 1 at start, 0 for a full chain; callers set it
// around their loads and restore it.
extern std::int32_t D3D_TextureMipLevels;
// The "EnableImageCache" setting: on at start when the machine has at least
// 1 GiB of physical memory; the application shell applies the stored value.
extern bool D3D_EnableImageCache;
// Non-zero while the scenario's layer loading runs: loads then skip the image
// cache.
extern std::uint8_t D3D_ImageCacheBypass;

// The bytes of one image file as read for a loader: either owned bytes (a
// LocalAlloc block, freed with LocalFree) or a shared block of the image
// cache, which stays valid while this record holds it, even after the cache
// has evicted it.
struct D3DImageBytes {
    void* owned = nullptr;
    std::shared_ptr<const std::vector<std::uint8_t>> holder;
    std::uint32_t size = 0;
    const void* data = nullptr;  // owned bytes when present, else the holder's

    // Ends the record: drops the shared reference and frees owned bytes.
    // Safe to call again; the record is empty afterwards.
    void Release();
};

// An image queued by `D3DTexture::QueueFileAt` for a later `D3DTexture::Load`.
struct D3DPendingImage {
    D3DImageBytes bytes;
    std::uint32_t size = 0;
    RECT destination{};
};

// A picture decoded ahead into a texture's animation page list
// (D3DTexture::DecodeAnimationPage): its pixels, or, when decoding ahead
// failed, the file bytes to decode again when the page is shown; placed with
// its top-left corner at (x, y) of level 0.
struct D3DAnimationPage {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    platform::pixel_words argb;          // 0xAARRGGBB, rows from the top
    std::vector<std::uint8_t> fallback;  // file bytes; empty when decoded
};

class D3DTexture {
public:
    // Flag bits.
    static constexpr std::uint32_t kBlank = 0x1;  // made by Create, not from a file
    static constexpr std::uint32_t kCube = 0x2;

    // Count 1, nothing made; joins the texture set.
    D3DTexture();
    D3DTexture(const D3DTexture&) = delete;
    D3DTexture& operator=(const D3DTexture&) = delete;

    // Adds one reference; returns the new count.
    std::int32_t AddRef();
    // Drops one reference; at zero destroys the texture (releasing the
    // device texture and saved copy, leaving the registries, releasing the
    // pending images). Returns the count left.
    std::int32_t Release();

    // A blank texture of one level. Format 0 is the back buffer's format;
    // D3DPOOL_MANAGED becomes D3DPOOL_DEFAULT; out of memory in the default
    // pool retries in D3DPOOL_SYSTEMMEM. E_FAIL without a device.
    HRESULT Create(std::uint32_t width, std::uint32_t height, std::uint32_t usage, D3DFORMAT format,
                   D3DPOOL pool);
    // A texture from an image file held in memory (PNG, JPEG, BMP, TGA, DDS),
    // sized by D3D_TextureSizeDivisor with D3D_TextureMipLevels levels.
    // Format 0 takes the image's format; a format the device does not offer
    // steps down (A8R8G8B8 to A4R4G4B4, others to X8R8G8B8, X8R8G8B8 to
    // R5G6B5). `name` (may be null) is for the failure line only.
    HRESULT CreateFromFileInMemory(const void* data, std::uint32_t size, std::uint32_t usage,
                                   D3DFORMAT format, D3DPOOL pool, const char16_t* name);
    // A cube texture from a cube DDS file held in memory.
    HRESULT CreateCubeFromFileInMemory(const void* data, std::uint32_t size);

    // Loads an image file held in memory into level 0, into `destination`
    // (null: the whole level), without filtering.
    HRESULT Load(const void* data, std::uint32_t size, const RECT* destination);
    // Reads `path` (D3D_LoadTextureFile) and pastes it at (x, y) in its own
    // size, clipped to level 0: the part outside is left out (S_FALSE when
    // nothing is inside). E_FAIL when the file cannot be read.
    HRESULT LoadFileAt(const char16_t* path, std::int32_t x, std::int32_t y);
    // Reads `path` and decodes it as a new animation page placed at (x, y);
    // a picture that reads but does not decode keeps its bytes as the page's
    // fallback. E_FAIL (no page) when the file cannot be read.
    HRESULT DecodeAnimationPage(const char16_t* path, std::int32_t x, std::int32_t y);
    // Pastes animation page `index` into level 0 at its placement, clipped
    // as LoadFileAt. E_INVALIDARG for an index outside the page list.
    HRESULT ApplyAnimationPage(std::size_t index);
    // Reads and measures `path` the same way and queues it as a pending
    // image for a later Load. E_FAIL when the file cannot be read.
    HRESULT QueueFileAt(const char16_t* path, std::int32_t x, std::int32_t y);

    // Reset protocol: Save keeps a system-memory copy of level 0 (each face
    // for cubes), made once; Restore re-creates a missing device texture and
    // copies the saved copy back, or fills level 0 with opaque black.
    HRESULT Save();
    HRESULT Restore();
    // Keeps a system-memory copy of the texture's current contents (Save,
    // under the name its painters use).
    HRESULT KeepCopy() { return Save(); }

    // Stores a copy of `path` and registers the texture under its key (an
    // empty key: not registered). False when no path is stored (null path).
    bool SetPath(const char16_t* path);
    // E_OUTOFMEMORY for a null name.
    HRESULT SetName(const char16_t* name);
    // Leaves the name registry; the key becomes empty.
    void Unregister();

    // The earliest registered texture under `path`'s key that is not
    // excluded: options bit 0 excludes blank textures, a non-zero format
    // excludes textures of another format. No reference is added.
    static D3DTexture* Find(const char16_t* path, std::uint32_t options, D3DFORMAT format);

    // Draws a two-triangle strip from the caller's vertices (FVF `fvf`,
    // `stride` bytes apart) with this texture on stage 0. The static forms
    // accept a null texture, which draws untextured.
    HRESULT DrawStrip(std::uint32_t fvf, const void* vertices, std::uint32_t stride) const;
    static HRESULT DrawStrip(const D3DTexture* texture, std::uint32_t fvf, const void* vertices,
                             std::uint32_t stride);
    // Draws the quad `destination` (left, top, right, bottom in pixels) with
    // `source` (same order, image pixels; null: the whole texture), `color`
    // as vertex colour, turned by `angle` radians about the destination's
    // centre.
    HRESULT DrawRectF(const float* destination, const float* source, D3DCOLOR color,
                      float angle) const;
    static HRESULT DrawRectF(const D3DTexture* texture, const float* destination,
                             const float* source, D3DCOLOR color, float angle);
    // The same with integer rectangles; no source means the used area.
    HRESULT DrawRect(const RECT& destination, const RECT* source, D3DCOLOR color,
                     float angle) const;
    // Fills `rectangle` of level 0 (clamped to the texture; null: all of it).
    HRESULT ColorFill(const RECT* rectangle, D3DCOLOR color);

    // The texture's name for failure lines: the name, or `fallback`.
    std::u16string DisplayName(const char16_t* fallback) const;

    std::int32_t reference_count = 1;
    std::uint32_t flags = 0;
    std::optional<std::u16string> path;   // nullopt: none stored
    std::optional<std::u16string> name;   // nullopt: none
    std::u16string key;                   // non-empty only while registered
    gfx::BaseTexture* texture = nullptr;  // gfx::Texture or gfx::CubeTexture; may be null
    Ref<gfx::BaseTexture> saved;          // system-memory copy made by Save
    std::uint32_t usage = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    std::uint32_t filter = 0;  // D3DX filter of the file load (1 none, 3 linear)
    std::vector<D3DPendingImage> pending_images;
    std::vector<D3DAnimationPage> animation_pages;
    std::uint32_t texture_width = 0;  // level 0 as allocated (cube: edge)
    std::uint32_t texture_height = 0;
    std::uint32_t used_width = 0;  // part of level 0 the image covers
    std::uint32_t used_height = 0;
    std::uint32_t image_width = 0;  // the source image (blank: as requested)
    std::uint32_t image_height = 0;

    // The device texture as a 2D texture; null for none or a cube.
    gfx::Texture* texture2d() const;

private:
    ~D3DTexture();
};

// The live textures; read and change it only under D3DResourceLock.
using D3DTextureSet = std::unordered_set<D3DTexture*, D3DPointerHash>;
D3DTextureSet& D3D_TextureSet();

// The upper-cased copy of `path` (ASCII a-z); empty for null or "".
std::u16string D3D_MakeTextureKey(const char16_t* path);

// A new blank texture (not registered by path); released on failure.
HRESULT D3D_CreateTexture(std::uint32_t width, D3DTexture** texture, std::uint32_t height,
                          std::uint32_t usage, D3DFORMAT format, D3DPOOL pool);
// Get-or-load. Unless flags bit 0 is set, a registered non-blank texture of
// `path` (and of `format` when non-zero) is returned with one more reference.
// A file that cannot be read gives E_FAIL and no texture. A file that reads
// but does not decode still gives S_OK with a registered texture that has no
// device texture (the failure is logged; it draws untextured): callers rely
// on getting a texture object back.
HRESULT D3D_LoadTexture(const char16_t* path, D3DTexture** texture, std::uint32_t flags,
                        std::uint32_t usage, D3DFORMAT format, D3DPOOL pool);
HRESULT D3D_LoadCubeTexture(const char16_t* path, D3DTexture** texture);
// A texture from file bytes in memory (usage 0, default pool, no path).
HRESULT D3D_CreateTextureFromMemory(const void* data, std::uint32_t size, D3DTexture** texture,
                                    D3DFORMAT format);

// Reads an image file for a loader: the language placeholder of `path` is
// resolved; with `useCache` through D3D_ReadImageFileCached, else as a whole
// file. Returns &bytes; size 0 and an empty record when unreadable.
D3DImageBytes* D3D_LoadTextureFile(D3DImageBytes& bytes, const char16_t* path, bool useCache,
                                   std::uint32_t& size);
