#pragma once

// Textures, cube textures and off-screen plain surfaces whose pixels both
// back ends keep in memory in the Direct3D layout of their format
// (device/pixel_format.h): locks hand out that memory, and the OpenGL back
// end uploads what changed before it draws. A render-target texture's level
// may be drawn by the back end: it is then marked `stale`, and the back end
// brings the memory up to date before anything reads it or writes part of
// it. The device-side operations on
// them (creation, colour fill, UpdateSurface, UpdateTexture,
// GetRenderTargetData) are here too, shared by both back ends.
//
// Resources reach their device through a link that the device clears when it
// goes; after that they keep their pixels, but GetDevice and the device
// operations refuse them.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/gfx/gfx.h"
#include "platform/fill_free_allocator.h"

namespace gfx {

class PixelStore;

// What a resource needs of the device that made it.
class ResourceHost {
public:
    virtual Device* HostDevice() = 0;
    // Called before a resource call that a test may make fail ("LockRect",
    // "UnlockRect"): its planned failure, or D3D_OK. The recorder records it.
    virtual HRESULT ResourceCall(const char* name, std::vector<std::uint32_t> args) = 0;
    // The store is going; the back end drops what it made for it.
    virtual void StoreDestroyed(PixelStore* store) = 0;
    // A stand-alone surface's buffer `name` is going.
    virtual void BufferDestroyed(std::uint32_t /*name*/) {}

protected:
    ~ResourceHost() = default;
};

struct HostLink {
    std::recursive_mutex mutex;
    ResourceHost* host = nullptr;  // null once the device is gone
};
using HostLinkPtr = std::shared_ptr<HostLink>;

// One mip level of one face.
struct PixelLevel {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pitch = 0;
    // RowsOf(height) rows of `pitch` bytes, all zero when made: from
    // calloc, so that fresh memory needs no pass of its own.
    platform::zeroed_buffer<std::uint8_t> bytes;
    bool locked = false;
    bool dirty = true;   // changed since the back end last uploaded it
    bool stale = false;  // the back end drew it since the memory was read back
};

// All pixels of one resource: faces x levels.
class PixelStore {
public:
    PixelStore(HostLinkPtr link, D3DRESOURCETYPE type, std::uint32_t faces, std::uint32_t width,
               std::uint32_t height, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
               D3DPOOL pool);
    ~PixelStore();
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(const PixelStore&) = delete;

    D3DRESOURCETYPE type() const { return type_; }
    std::uint32_t faces() const { return faces_; }
    std::uint32_t levels() const { return levels_; }
    std::uint32_t usage() const { return usage_; }
    D3DFORMAT format() const { return format_; }
    D3DPOOL pool() const { return pool_; }
    const HostLinkPtr& link() const { return link_; }
    bool Lockable() const { return pool_ != D3DPOOL_DEFAULT || (usage_ & D3DUSAGE_DYNAMIC); }
    bool IsRenderTarget() const { return (usage_ & D3DUSAGE_RENDERTARGET) != 0; }
    bool BelongsTo(const ResourceHost* host) const;

    // The description of a level as a surface; false for a bad level.
    bool Desc(std::uint32_t level, D3DSURFACE_DESC* desc) const;
    HRESULT Lock(std::uint32_t face, std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                 std::uint32_t flags);
    HRESULT Unlock(std::uint32_t face, std::uint32_t level);

    // Direct access for the device operations and the back ends; hold
    // mutex() while using a level.
    std::mutex& mutex() { return mutex_; }
    PixelLevel* Level(std::uint32_t face, std::uint32_t level);

    // What the next UpdateTexture from this store copies, in level-0
    // pixels; hold mutex(). `all_dirty` covers the whole store.
    void AddDirty(const RECT* rect);
    bool all_dirty() const { return all_dirty_; }
    const std::vector<RECT>& dirty_rects() const { return dirty_rects_; }
    void ClearDirty() {
        all_dirty_ = false;
        dirty_rects_.clear();
    }

    // The OpenGL back end's texture name; 0 until it made one.
    std::uint32_t backend_name = 0;

private:
    HostLinkPtr link_;
    D3DRESOURCETYPE type_;
    std::uint32_t faces_;
    std::uint32_t levels_;
    std::uint32_t usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    std::mutex mutex_;
    std::vector<PixelLevel> pixels_;  // face-major
    bool all_dirty_ = true;
    std::vector<RECT> dirty_rects_;
};

// Implemented by every stored resource, so the devices can find the pixels
// behind a Surface or BaseTexture.
class StoredResource {
public:
    virtual PixelStore* Store() = 0;
    // Surfaces: the face and level they stand for (0, 0 for plain ones).
    virtual std::uint32_t StoreFace() { return 0; }
    virtual std::uint32_t StoreLevel() { return 0; }

protected:
    ~StoredResource() = default;
};

// The stored resource behind a surface or texture of `host`'s device; null
// for anything else (a back buffer, another device's resource).
StoredResource* OwnStored(Unknown* object, const ResourceHost* host);

// CheckDeviceFormat's rule: offered formats (device/pixel_format.h) for
// textures, cube textures and surfaces with usage 0 or D3DUSAGE_DYNAMIC;
// render-target formats (IsRenderTargetFormat) for textures, cube textures
// and surfaces with D3DUSAGE_RENDERTARGET, and the float target formats
// (IsFloatTargetFormat) for textures with it; depth-stencil formats for
// surfaces with D3DUSAGE_DEPTHSTENCIL.
HRESULT CheckFormatRule(std::uint32_t usage, D3DRESOURCETYPE type, D3DFORMAT format);
// The formats render targets (textures and surfaces) come in: A8R8G8B8,
// X8R8G8B8, R5G6B5, X1R5G5B5 and A4R4G4B4 (the radar's targets; OpenGL
// keeps it as RGBA8 with the same values).
bool IsRenderTargetFormat(D3DFORMAT format);
// The formats render-target textures (not cube textures, not surfaces) come
// in besides those: R16F and R32F, drawn by programs that write one float
// (a shadow map's depths).
bool IsFloatTargetFormat(D3DFORMAT format);
// The formats depth-stencil surfaces come in: D16, D24S8, D24X8 and D32.
bool IsDepthSurfaceFormat(D3DFORMAT format);
// CheckDepthStencilMatch and CheckDeviceMultiSampleType on a HAL adapter.
HRESULT CheckDepthStencilMatchRule(D3DFORMAT target_format, D3DFORMAT depth_format);
HRESULT CheckMultiSampleRule(D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                             std::uint32_t* quality_levels);
// CreateRenderTarget / CreateDepthStencilSurface (`usage` says which):
// D3DERR_NOTAVAILABLE for another format or a multisample type.
HRESULT CheckBufferSurfaceFormat(std::uint32_t usage, D3DFORMAT format,
                                 D3DMULTISAMPLE_TYPE multisample);

// Device operations on stored resources; arguments as in device/gfx.h.
// `max_edge` is the adapter's largest texture size.
HRESULT CreateStoredTexture(const HostLinkPtr& link, std::uint32_t max_edge, std::uint32_t width,
                            std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                            D3DFORMAT format, D3DPOOL pool, Texture** out);
HRESULT CreateStoredCubeTexture(const HostLinkPtr& link, std::uint32_t max_edge, std::uint32_t edge,
                                std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                                D3DPOOL pool, CubeTexture** out);
HRESULT CreateStoredSurface(const HostLinkPtr& link, std::uint32_t max_edge, std::uint32_t width,
                            std::uint32_t height, D3DFORMAT format, D3DPOOL pool, Surface** out);
HRESULT StoredColorFill(StoredResource* surface, const RECT* rect, D3DCOLOR color);
HRESULT StoredUpdateSurface(StoredResource* source, const RECT* source_rect,
                            StoredResource* destination, const POINT* destination_point);
// Copies the source's dirty rectangles (each level's share of them) and
// empties its record.
HRESULT StoredUpdateTexture(StoredResource* source, StoredResource* destination);
// Copies between stored surfaces of one size and format (GetRenderTargetData).
HRESULT StoredCopySurface(StoredResource* source, StoredResource* destination);
// Writes ARGB pixels (a back buffer read) into a system-memory stored surface
// of that size.
HRESULT StoredWriteArgb(StoredResource* destination, std::uint32_t width, std::uint32_t height,
                        const std::uint32_t* argb);
// Whether `surface` is the level of a render-target texture.
bool IsRenderTargetLevel(StoredResource* surface);
// StretchRect's checks, shared by both back ends: rectangles (null: whole)
// inside surfaces of `source` and `destination` size, not empty, not
// overlapping when both are one surface, and a known filter. Fills the
// rectangles in.
HRESULT CheckStretch(const D3DSURFACE_DESC& source, const RECT* source_rect,
                     const D3DSURFACE_DESC& destination, const RECT* destination_rect,
                     bool same_surface, D3DTEXTUREFILTERTYPE filter, RECT* source_out,
                     RECT* destination_out);
// Copies `source_rect` of one stored level into `destination_rect` of another
// (formats may differ), scaling with the nearest pixel or bilinearly;
// arguments as checked by CheckStretch. Neither level may be stale.
HRESULT StoredStretch(StoredResource* source, const RECT& source_rect, StoredResource* destination,
                      const RECT& destination_rect, D3DTEXTUREFILTERTYPE filter);

}  // namespace gfx
