/*
 * Keeps textures, cube textures and plain surfaces as pixel bytes in ordinary memory and carries
 * out the device's copy, fill and stretch operations on them. A creation function checks its
 * arguments, then builds an object around a PixelStore, which holds the bytes of each face and
 * level, their lock flags and a record of dirty areas. A surface taken from a texture is a view:
 * it refers to the texture's store by face and level and keeps the texture alive. Locks first ask
 * the host through the shared link and then work under the store's own mutex. The operations at
 * the end take already resolved StoredResource pointers, hold the store mutex while touching
 * pixels, and refuse levels that are locked.
 */
#include "device/gfx/stored_resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "device/gfx/pixel_format.h"

namespace gfx {
namespace {

// Largest pixel memory one resource may take.
constexpr std::uint64_t kMaxResourceBytes = std::uint64_t{1} << 30;

// Fetches the device through the link, which may outlive its host; with the host gone the call
// fails and leaves *out null.
HRESULT DeviceOf(const HostLinkPtr& link, Device** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> lock(link->mutex);
    if (!link->host)
        return D3DERR_INVALIDCALL;
    // The link's mutex stays held from the host check through AddRef, so code that clears the host
    // under that mutex cannot run in between. The caller receives a counted reference and must
    // release it.
    Device* device = link->host->HostDevice();
    device->AddRef();
    *out = device;
    return D3D_OK;
}

class StoredSurfaceObject;

// A texture with its store as a direct member, so the pixels live exactly as long as the texture
// object. Level surfaces point into this member and therefore have to hold a reference to the
// texture.
class StoredTextureObject final : public Texture, public StoredResource {
public:
    // Arguments pass straight to the PixelStore constructor, so their order at the creation call
    // must match that constructor's.
    template <class... A>
    explicit StoredTextureObject(A&&... a) : store_(std::forward<A>(a)...) {}

    PixelStore* Store() override { return &store_; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    std::uint32_t GetLevelCount() override { return store_.levels(); }
    HRESULT GetDevice(Device** out) override { return DeviceOf(store_.link(), out); }
    HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) override {
        return desc && store_.Desc(level, desc) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT GetSurfaceLevel(std::uint32_t level, Surface** out) override;
    HRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                     std::uint32_t flags) override {
        return store_.Lock(0, level, locked, rect, flags);
    }
    HRESULT UnlockRect(std::uint32_t level) override { return store_.Unlock(0, level); }
    HRESULT AddDirtyRect(const RECT* rect) override {
        // AddDirty changes the shared dirty record and takes no lock itself, so the store's mutex
        // is taken here.
        std::lock_guard<std::mutex> lock(store_.mutex());
        // Only negative, empty or inverted rectangles are refused. One that reaches past the right
        // or bottom edge is accepted, and AddDirty clips it or drops it if nothing remains.
        if (rect && (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
                     rect->top >= rect->bottom))
            return D3DERR_INVALIDCALL;
        store_.AddDirty(rect);
        return D3D_OK;
    }

private:
    PixelStore store_;
};

// The six-faced counterpart of the texture: one store holds the faces, and each face and level
// pair has its own lock flag.
class StoredCubeObject final : public CubeTexture, public StoredResource {
public:
    template <class... A>
    explicit StoredCubeObject(A&&... a) : store_(std::forward<A>(a)...) {}

    PixelStore* Store() override { return &store_; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    std::uint32_t GetLevelCount() override { return store_.levels(); }
    HRESULT GetDevice(Device** out) override { return DeviceOf(store_.link(), out); }
    HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) override {
        return desc && store_.Desc(level, desc) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level, Surface** out) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, std::uint32_t level, D3DLOCKED_RECT* locked,
                     const RECT* rect, std::uint32_t flags) override {
        // A face out of range is turned away before the store is called, so the host hears nothing
        // of it. A level out of range is found later, inside the store, after the host has been
        // asked.
        if (face > D3DCUBEMAP_FACE_NEGATIVE_Z)
            return D3DERR_INVALIDCALL;
        return store_.Lock(face, level, locked, rect, flags);
    }
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, std::uint32_t level) override {
        if (face > D3DCUBEMAP_FACE_NEGATIVE_Z)
            return D3DERR_INVALIDCALL;
        return store_.Unlock(face, level);
    }

private:
    PixelStore store_;
};

// A plain surface owns its store; a texture level holds its texture.
class StoredSurfaceObject final : public Surface, public StoredResource {
public:
    // A plain surface has no container; store_ is set to the owned store so that the other methods
    // need not tell the two kinds apart.
    explicit StoredSurfaceObject(std::unique_ptr<PixelStore> own) : own_(std::move(own)) {
        store_ = own_.get();
    }
    // The store is a member of the container, so the reference taken here is what keeps store_
    // valid for the life of this surface.
    StoredSurfaceObject(Unknown* container, PixelStore* store, std::uint32_t face,
                        std::uint32_t level)
        : container_(container), store_(store), face_(face), level_(level) {
        container_->AddRef();
    }

    PixelStore* Store() override { return store_; }
    std::uint32_t StoreFace() override { return face_; }
    std::uint32_t StoreLevel() override { return level_; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
        return desc && store_->Desc(level_, desc) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT GetDevice(Device** out) override { return DeviceOf(store_->link(), out); }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags) override {
        return store_->Lock(face_, level_, locked, rect, flags);
    }
    HRESULT UnlockRect() override { return store_->Unlock(face_, level_); }

private:
    // Releasing the container can destroy the texture and its store, so nothing may use store_
    // after this call when the surface is a texture level.
    ~StoredSurfaceObject() override {
        if (container_)
            container_->Release();
    }

    // Set for a plain surface and null for a texture level, whose store belongs to the container.
    std::unique_ptr<PixelStore> own_;
    // A counted reference for a texture level, null for a plain surface.
    Unknown* container_ = nullptr;
    PixelStore* store_ = nullptr;
    std::uint32_t face_ = 0;
    std::uint32_t level_ = 0;
};

// Each successful call makes a new surface object. Two surfaces of the same level still share its
// bytes and its lock flag, because both live in the store.
HRESULT StoredTextureObject::GetSurfaceLevel(std::uint32_t level, Surface** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (level >= store_.levels())
        return D3DERR_INVALIDCALL;
    *out = new StoredSurfaceObject(this, &store_, 0, level);
    return D3D_OK;
}

HRESULT StoredCubeObject::GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level,
                                            Surface** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The level is checked here because the surface object keeps both numbers without checking
    // them again.
    if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= store_.levels())
        return D3DERR_INVALIDCALL;
    *out = new StoredSurfaceObject(this, &store_, face, level);
    return D3D_OK;
}

// The checks every creation shares; `levels` becomes the actual count.
HRESULT CheckCreation(std::uint32_t max_edge, std::uint32_t width, std::uint32_t height,
                      std::uint32_t faces, std::uint32_t* levels, std::uint32_t usage,
                      D3DFORMAT format, D3DPOOL pool) {
    // Zero edges are refused first, which keeps the level count and byte sums below on real sizes.
    if (width == 0 || height == 0 || width > max_edge || height > max_edge)
        return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_RENDERTARGET) {
        // Textures and cube textures of one level in the default pool only.
        if ((usage & ~D3DUSAGE_RENDERTARGET) || pool != D3DPOOL_DEFAULT || *levels > 1)
            return D3DERR_INVALIDCALL;
        // Single-channel float targets are allowed for one-faced resources and refused for cubes.
        // A level count of 0 or 1 then becomes 1, so a render target asked for with 0 levels does
        // not get a full chain.
        if (!IsRenderTargetFormat(format) && !(faces == 1 && IsFloatTargetFormat(format)))
            return D3DERR_NOTAVAILABLE;
        *levels = 1;
    }
    if (!IsOfferedFormat(format) || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    if (usage & ~(D3DUSAGE_DYNAMIC | D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    // Dynamic usage cannot be combined with the managed pool, a standard Direct3D 9 rule.
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    const std::uint32_t chain = FullChainLevels(width, height);
    // Zero asks for the full chain. The count is written back through the pointer because the
    // caller builds the store with it.
    if (*levels == 0)
        *levels = chain;
    if (*levels > chain)
        return D3DERR_INVALIDCALL;
    // Summed in 64 bits so that large sizes cannot wrap before the comparison. A total of exactly
    // 1 GiB passes; six faces of 200 MiB each make 1200 MiB and are refused.
    std::uint64_t bytes = 0;
    for (std::uint32_t level = 0; level < *levels; ++level)
        bytes += LevelBytes(format, LevelEdge(width, level), LevelEdge(height, level));
    // The error names the kind of memory the pool stands for: video memory for the default pool,
    // system memory for the others.
    if (bytes * faces > kMaxResourceBytes)
        return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    return D3D_OK;
}

// A rectangle inside a level, on block edges for block formats.
bool RectFits(const RECT& r, const PixelLevel& level, D3DFORMAT format) {
    // The sign tests come before the casts: a negative edge turned unsigned would become a huge
    // number. Empty and inverted rectangles fail here as well.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
        static_cast<std::uint32_t>(r.right) > level.width ||
        static_cast<std::uint32_t>(r.bottom) > level.height)
        return false;
    if (!IsBlockFormat(format))
        return true;
    // An edge must be a multiple of 4 or the end of the level. On a level 10 pixels wide, 8 and 10
    // are accepted and 6 is not; the second case lets small or odd-sized levels be addressed to
    // their last pixel.
    const auto edge_ok = [](std::int32_t v, std::uint32_t end) {
        return v % 4 == 0 || static_cast<std::uint32_t>(v) == end;
    };
    return edge_ok(r.left, level.width) && edge_ok(r.top, level.height) &&
           edge_ok(r.right, level.width) && edge_ok(r.bottom, level.height);
}

// Byte offset of the rectangle's first pixel (or block).
std::size_t OffsetOf(const RECT& r, const PixelLevel& level, D3DFORMAT format) {
    if (IsBlockFormat(format)) {
        // A 4 by 4 block takes 8 bytes in DXT1 and 16 in the other block formats. For DXT1 a
        // rectangle starting at (8, 4) lies one pitch plus 2 * 8 = 16 bytes in.
        const std::size_t block = format == D3DFMT_DXT1 ? 8 : 16;
        return std::size_t(r.top / 4) * level.pitch + std::size_t(r.left / 4) * block;
    }
    return std::size_t(r.top) * level.pitch + std::size_t(r.left) * PixelBytes(format);
}

// Bytes of one row (of pixels or blocks) of the rectangle.
std::size_t RowBytesOf(const RECT& r, D3DFORMAT format) {
    return PitchOf(format, static_cast<std::uint32_t>(r.right - r.left));
}

RECT WholeOf(const PixelLevel& level) {
    return {0, 0, static_cast<std::int32_t>(level.width), static_cast<std::int32_t>(level.height)};
}

}  // namespace

// --- PixelStore ------------------------------------------------------------

PixelStore::PixelStore(HostLinkPtr link, D3DRESOURCETYPE type, std::uint32_t faces,
                       std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                       std::uint32_t usage, D3DFORMAT format, D3DPOOL pool)
    : link_(std::move(link)),
      type_(type),
      faces_(faces),
      levels_(levels),
      usage_(usage),
      format_(format),
      pool_(pool) {
    // Levels are stored face by face: with 3 levels per face, face 2 level 1 is entry 2 * 3 + 1 =
    // 7. Level() uses the same formula, so the two must change together.
    pixels_.resize(std::size_t{faces} * levels);
    for (std::uint32_t face = 0; face < faces; ++face) {
        for (std::uint32_t level = 0; level < levels; ++level) {
            PixelLevel& p = pixels_[std::size_t{face} * levels + level];
            p.width = LevelEdge(width, level);
            p.height = LevelEdge(height, level);
            p.pitch = PitchOf(format, p.width);
            p.bytes = platform::zeroed_buffer<std::uint8_t>(
                LevelBytes(format, p.width, p.height));  // zeros
        }
    }
}

// Tells the host while the store's members still exist, since they are destroyed after this body.
// The link's mutex keeps the host from being cleared during the call by code that takes the same
// mutex.
PixelStore::~PixelStore() {
    std::lock_guard<std::recursive_mutex> lock(link_->mutex);
    if (link_->host)
        link_->host->StoreDestroyed(this);
}

// The null test matters: without it a store whose host is gone would match a null host and count
// as belonging to it.
bool PixelStore::BelongsTo(const ResourceHost* host) const {
    std::lock_guard<std::recursive_mutex> lock(link_->mutex);
    return host && link_->host == host;
}

bool PixelStore::Desc(std::uint32_t level, D3DSURFACE_DESC* desc) const {
    if (level >= levels_)
        return false;
    // Reads the entry of face 0, which serves for the other faces too because the constructor
    // gives each face the same level sizes.
    const PixelLevel& p = pixels_[level];
    *desc = {format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, p.width, p.height};
    return true;
}

// Records a changed area in level-0 coordinates, with null meaning the whole store. The caller
// must hold the store's mutex, and must have made sure that left and top are not negative, since
// only right and bottom are clipped.
void PixelStore::AddDirty(const RECT* rect) {
    // Past a handful of rectangles the whole store is copied.
    constexpr std::size_t kMostRects = 32;
    // Once everything is dirty, single rectangles add nothing until the record is cleared.
    if (all_dirty_)
        return;
    const PixelLevel& top = pixels_[0];
    // The list holds up to 32 rectangles; the 33rd drops the list and marks everything dirty, so
    // the list stays bounded at the price of a larger copy later.
    if (!rect || dirty_rects_.size() >= kMostRects) {
        all_dirty_ = true;
        dirty_rects_.clear();
        return;
    }
    RECT r = *rect;
    // Clipping is needed for scaled rectangles. In an 8 by 1 texture, (0, 0, 4, 1) at level 1
    // scales to (0, 0, 8, 2), and the bottom comes back to 1.
    r.right = std::min<std::int32_t>(r.right, static_cast<std::int32_t>(top.width));
    r.bottom = std::min<std::int32_t>(r.bottom, static_cast<std::int32_t>(top.height));
    if (r.left < r.right && r.top < r.bottom)
        dirty_rects_.push_back(r);
}

// Returns null for a face or level out of range, which callers use as their range check. The
// pointer leads into shared state, so it is to be used under the store's mutex.
PixelLevel* PixelStore::Level(std::uint32_t face, std::uint32_t level) {
    if (face >= faces_ || level >= levels_)
        return nullptr;
    return &pixels_[std::size_t{face} * levels_ + level];
}

HRESULT PixelStore::Lock(std::uint32_t face, std::uint32_t level, D3DLOCKED_RECT* locked,
                         const RECT* rect, std::uint32_t flags) {
    {
        // The host is asked first, and its failure is returned before any state changes. Its mutex
        // is released before mutex_ is taken, so the two are not held together here. A call
        // refused further down has still reached the host.
        std::lock_guard<std::recursive_mutex> lock(link_->mutex);
        if (link_->host) {
            const HRESULT planned = link_->host->ResourceCall("LockRect", {face, level, flags});
            if (FAILED(planned))
                return planned;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    PixelLevel* p = Level(face, level);
    // A level can be locked once at a time, even when the rectangles would not overlap.
    if (!locked || !p || !Lockable() || p->locked)
        return D3DERR_INVALIDCALL;
    const RECT r = rect ? *rect : WholeOf(*p);
    if (!RectFits(r, *p, format_))
        return D3DERR_INVALIDCALL;
    p->locked = true;
    // The level's flag stays set once it is set; a read-only lock neither sets nor clears it. It
    // is also set under D3DLOCK_NO_DIRTY_UPDATE, which holds back just the dirty rectangles below.
    p->dirty = p->dirty || !(flags & D3DLOCK_READONLY);
    if (!(flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE))) {
        // A lower level's rectangle stands for its level-0 area.
        const RECT top = {r.left << level, r.top << level, r.right << level, r.bottom << level};
        // At level 2 a rectangle (4, 0, 8, 4) is recorded as (16, 0, 32, 16). A lock without a
        // rectangle marks the whole store dirty, whichever level was locked.
        AddDirty(rect ? &top : nullptr);
    }
    locked->Pitch = static_cast<std::int32_t>(p->pitch);
    // The caller writes through this pointer after mutex_ is released. The locked flag is what
    // protects the bytes meanwhile: the copy, fill and stretch operations refuse a locked level.
    locked->pBits = p->bytes.data() + OffsetOf(r, *p, format_);
    return D3D_OK;
}

HRESULT PixelStore::Unlock(std::uint32_t face, std::uint32_t level) {
    {
        std::lock_guard<std::recursive_mutex> lock(link_->mutex);
        if (link_->host) {
            const HRESULT planned = link_->host->ResourceCall("UnlockRect", {face, level});
            if (FAILED(planned))
                return planned;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    PixelLevel* p = Level(face, level);
    // Unlocking a level that is not locked is an error, so each successful lock pairs with one
    // unlock.
    if (!p || !p->locked)
        return D3DERR_INVALIDCALL;
    p->locked = false;
    return D3D_OK;
}

// --- Device operations -----------------------------------------------------

bool IsRenderTargetFormat(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_X1R5G5B5 || format == D3DFMT_A4R4G4B4;
}

bool IsFloatTargetFormat(D3DFORMAT format) {
    return format == D3DFMT_R16F || format == D3DFMT_R32F;
}

bool IsDepthSurfaceFormat(D3DFORMAT format) {
    return format == D3DFMT_D16 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8 ||
           format == D3DFMT_D32;
}

HRESULT CheckBufferSurfaceFormat(std::uint32_t usage, D3DFORMAT format,
                                 D3DMULTISAMPLE_TYPE multisample) {
    // Any usage other than exactly D3DUSAGE_DEPTHSTENCIL is judged as a render target.
    const bool offered = usage == D3DUSAGE_DEPTHSTENCIL ? IsDepthSurfaceFormat(format)
                                                        : IsRenderTargetFormat(format);
    return offered && multisample == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CheckDepthStencilMatchRule(D3DFORMAT target_format, D3DFORMAT depth_format) {
    // Accepts two target formats, A1R5G5B5 and A2R10G10B10, that IsRenderTargetFormat does not.
    const bool target = IsRenderTargetFormat(target_format) || target_format == D3DFMT_A1R5G5B5 ||
                        target_format == D3DFMT_A2R10G10B10;
    return target && IsDepthSurfaceFormat(depth_format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CheckMultiSampleRule(D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                             std::uint32_t* quality_levels) {
    // Cleared first, so a refused query leaves 0 behind; a successful one reports a single quality
    // level.
    if (quality_levels)
        *quality_levels = 0;
    const bool known = IsOfferedFormat(format) || IsRenderTargetFormat(format) ||
                       IsDepthSurfaceFormat(format) || format == D3DFMT_A2R10G10B10;
    if (!known || multisample != D3DMULTISAMPLE_NONE)
        return D3DERR_NOTAVAILABLE;
    if (quality_levels)
        *quality_levels = 1;
    return D3D_OK;
}

bool IsRenderTargetLevel(StoredResource* surface) {
    return surface && surface->Store()->IsRenderTarget();
}

HRESULT CheckFormatRule(std::uint32_t usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    // The usage is compared as a whole, not bit by bit. Render target combined with dynamic skips
    // this branch and is refused by the last check, where the render target bit remains after
    // masking.
    if (usage == D3DUSAGE_RENDERTARGET) {
        const bool offered = ((type == D3DRTYPE_TEXTURE || type == D3DRTYPE_CUBETEXTURE ||
                               type == D3DRTYPE_SURFACE) &&
                              IsRenderTargetFormat(format)) ||
                             (type == D3DRTYPE_TEXTURE && IsFloatTargetFormat(format));
        return offered ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (usage == D3DUSAGE_DEPTHSTENCIL)
        return type == D3DRTYPE_SURFACE && IsDepthSurfaceFormat(format) ? D3D_OK
                                                                        : D3DERR_NOTAVAILABLE;
    if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_CUBETEXTURE && type != D3DRTYPE_SURFACE)
        return D3DERR_NOTAVAILABLE;
    if ((usage & ~D3DUSAGE_DYNAMIC) || !IsOfferedFormat(format))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

// The cast gives null for a null object and for one that is not a StoredResource; the host test
// then turns away resources of another device. The result carries no new reference, so it is good
// only while the caller's object lives.
StoredResource* OwnStored(Unknown* object, const ResourceHost* host) {
    auto* stored = dynamic_cast<StoredResource*>(object);
    return stored && stored->Store()->BelongsTo(host) ? stored : nullptr;
}

HRESULT CreateStoredTexture(const HostLinkPtr& link, std::uint32_t max_edge, std::uint32_t width,
                            std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                            D3DFORMAT format, D3DPOOL pool, Texture** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Checked with one face; `levels` comes back as the actual count, which the store needs
    // because it would take 0 literally.
    const HRESULT hr = CheckCreation(max_edge, width, height, 1, &levels, usage, format, pool);
    if (FAILED(hr))
        return hr;
    *out = new (std::nothrow)
        StoredTextureObject(link, D3DRTYPE_TEXTURE, 1u, width, height, levels, usage, format, pool);
    return *out ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT CreateStoredCubeTexture(const HostLinkPtr& link, std::uint32_t max_edge, std::uint32_t edge,
                                std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                                D3DPOOL pool, CubeTexture** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Six faces count towards the memory limit, and a face count other than 1 also rules out the
    // float target formats.
    const HRESULT hr = CheckCreation(max_edge, edge, edge, 6, &levels, usage, format, pool);
    if (FAILED(hr))
        return hr;
    *out = new (std::nothrow)
        StoredCubeObject(link, D3DRTYPE_CUBETEXTURE, 6u, edge, edge, levels, usage, format, pool);
    return *out ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT CreateStoredSurface(const HostLinkPtr& link, std::uint32_t max_edge, std::uint32_t width,
                            std::uint32_t height, D3DFORMAT format, D3DPOOL pool, Surface** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    std::uint32_t levels = 1;
    // The shared checks would let the managed pool through, so it is refused here for plain
    // surfaces.
    if (pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = CheckCreation(max_edge, width, height, 1, &levels, 0, format, pool);
    if (FAILED(hr))
        return hr;
    // The store is built first and then moved into the surface, which becomes its sole owner.
    auto store = std::make_unique<PixelStore>(link, D3DRTYPE_SURFACE, 1u, width, height, 1u, 0u,
                                              format, pool);
    *out = new StoredSurfaceObject(std::move(store));
    return D3D_OK;
}

HRESULT StoredColorFill(StoredResource* surface, const RECT* rect, D3DCOLOR color) {
    PixelStore* store = surface->Store();
    if (store->pool() != D3DPOOL_DEFAULT || IsBlockFormat(store->format()))
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(store->mutex());
    PixelLevel* p = store->Level(surface->StoreFace(), surface->StoreLevel());
    if (!p || p->locked)
        return D3DERR_INVALIDCALL;
    const RECT r = rect ? *rect : WholeOf(*p);
    // This has to come before RectFits, which refuses empty rectangles. Both sides must be empty:
    // a rectangle of zero width but some height still fails.
    if (rect && r.left == r.right && r.top == r.bottom && r.left >= 0 && r.top >= 0)
        return D3D_OK;  // an empty rectangle fills nothing
    if (!RectFits(r, *p, store->format()))
        return D3DERR_INVALIDCALL;
    const std::uint32_t n = PixelBytes(store->format());
    // The colour is encoded once and written low byte first: a 16-bit value 0xF800 is stored as
    // the bytes 00 F8.
    const std::uint32_t value = EncodePixel(store->format(), color);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        std::uint8_t* row = p->bytes.data() + std::size_t(y) * p->pitch;
        for (std::int32_t x = r.left; x < r.right; ++x) {
            for (std::uint32_t k = 0; k < n; ++k)
                row[std::size_t(x) * n + k] = static_cast<std::uint8_t>(value >> (8 * k));
        }
    }
    // Only the level's flag is set. The dirty rectangles matter for sources of
    // StoredUpdateTexture, which must be in system memory, while a filled surface is in the
    // default pool.
    p->dirty = true;
    return D3D_OK;
}

namespace {

// Copies `r` of `from` to (x, y) of `to`; both levels of `format`.
void CopyRect(const PixelLevel& from, const RECT& r, PixelLevel& to, std::int32_t x, std::int32_t y,
              D3DFORMAT format) {
    // Used just to find the first destination byte. The callers must have made sure that both
    // rectangles fit, and must hold both stores' mutexes.
    const RECT target = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    const std::size_t row_bytes = RowBytesOf(r, format);
    const std::uint32_t rows = RowsOf(format, static_cast<std::uint32_t>(r.bottom - r.top));
    const std::uint8_t* src = from.bytes.data() + OffsetOf(r, from, format);
    std::uint8_t* dst = to.bytes.data() + OffsetOf(target, to, format);
    // Goes row by row because the two levels can differ in width and so in pitch; for block
    // formats a row is a row of blocks.
    for (std::uint32_t row = 0; row < rows; ++row)
        std::memcpy(dst + std::size_t{row} * to.pitch, src + std::size_t{row} * from.pitch,
                    row_bytes);
    to.dirty = true;
}

}  // namespace

HRESULT StoredUpdateSurface(StoredResource* source, const RECT* source_rect,
                            StoredResource* destination, const POINT* destination_point) {
    PixelStore* from = source->Store();
    PixelStore* to = destination->Store();
    // The test for the same store must come before the locking below, which would otherwise take
    // one mutex twice.
    if (from == to || from->pool() != D3DPOOL_SYSTEMMEM || to->pool() != D3DPOOL_DEFAULT ||
        from->format() != to->format())
        return D3DERR_INVALIDCALL;
    // Takes both mutexes with deadlock avoidance, so two threads naming the same stores in
    // opposite order cannot block each other.
    std::scoped_lock lock(from->mutex(), to->mutex());
    PixelLevel* src = from->Level(source->StoreFace(), source->StoreLevel());
    PixelLevel* dst = to->Level(destination->StoreFace(), destination->StoreLevel());
    if (!src || !dst || src->locked || dst->locked)
        return D3DERR_INVALIDCALL;
    const RECT r = source_rect ? *source_rect : WholeOf(*src);
    if (!RectFits(r, *src, from->format()))
        return D3DERR_INVALIDCALL;
    // Without a destination point the pixels land at the coordinates they had in the source, not
    // at (0, 0).
    const std::int32_t x = destination_point ? destination_point->x : r.left;
    const std::int32_t y = destination_point ? destination_point->y : r.top;
    const RECT target = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    // The target must keep to block edges of its own level. A whole source 10 pixels wide ends on
    // its level's edge, but at x = 0 in a 16-pixel level its right edge of 10 is neither a
    // multiple of 4 nor the end, so the copy is refused.
    if (!RectFits(target, *dst, to->format()))
        return D3DERR_INVALIDCALL;
    CopyRect(*src, r, *dst, x, y, from->format());
    return D3D_OK;
}

HRESULT StoredUpdateTexture(StoredResource* source, StoredResource* destination) {
    PixelStore* from = source->Store();
    PixelStore* to = destination->Store();
    // Equal types give equal face counts, and the source has at least as many levels as the
    // destination. The loops below rely on both when they use Level() without a null test.
    if (from == to || from->type() == D3DRTYPE_SURFACE || from->type() != to->type() ||
        from->pool() != D3DPOOL_SYSTEMMEM || to->pool() != D3DPOOL_DEFAULT ||
        from->format() != to->format() || from->levels() < to->levels())
        return D3DERR_INVALIDCALL;
    std::scoped_lock lock(from->mutex(), to->mutex());
    const PixelLevel* src0 = from->Level(0, 0);
    const PixelLevel* dst0 = to->Level(0, 0);
    // Comparing level 0 is enough: lower levels derive their sizes from it by the same rule in
    // both stores, which also makes the whole-buffer assignment below fit.
    if (src0->width != dst0->width || src0->height != dst0->height)
        return D3DERR_INVALIDCALL;
    // Locks are checked across the destination's faces and levels before the first copy, so a
    // refusal leaves the destination unchanged.
    for (std::uint32_t face = 0; face < to->faces(); ++face) {
        for (std::uint32_t level = 0; level < to->levels(); ++level) {
            if (from->Level(face, level)->locked || to->Level(face, level)->locked)
                return D3DERR_INVALIDCALL;
        }
    }
    // Cube textures and a wholly dirty source copy whole levels; otherwise
    // each level takes its share of the dirty rectangles, widened to whole
    // blocks for block formats.
    const bool whole = from->all_dirty() || to->faces() != 1;
    for (std::uint32_t face = 0; face < to->faces(); ++face) {
        for (std::uint32_t level = 0; level < to->levels(); ++level) {
            PixelLevel* src = from->Level(face, level);
            PixelLevel* dst = to->Level(face, level);
            if (whole) {
                dst->bytes = src->bytes;
                dst->dirty = true;
                continue;
            }
            // With no dirty rectangles nothing is copied and the call still succeeds.
            for (const RECT& d : from->dirty_rects()) {
                // Left and top round down, right and bottom round up, so a partly covered pixel is
                // included. At level 2, columns 5 to 9 become 5 >> 2 = 1 to (9 + 3) >> 2 = 3.
                RECT r = {d.left >> level, d.top >> level, (d.right + (1 << level) - 1) >> level,
                          (d.bottom + (1 << level) - 1) >> level};
                if (IsBlockFormat(from->format())) {
                    // Widens outwards to multiples of 4: columns 1 to 3 become 0 to 4.
                    r.left &= ~3;
                    r.top &= ~3;
                    r.right = (r.right + 3) & ~3;
                    r.bottom = (r.bottom + 3) & ~3;
                }
                // Clipping follows the widening, since rounding up can pass the end of a small
                // level: 4 becomes 2 on a level 2 pixels wide.
                r.right = std::min<std::int32_t>(r.right, static_cast<std::int32_t>(src->width));
                r.bottom = std::min<std::int32_t>(r.bottom, static_cast<std::int32_t>(src->height));
                // A rectangle can vanish at a lower level. Column 4 of a 5-pixel texture gives 2
                // to 3 at level 1, which is clipped to 2 to 2 on a level 2 pixels wide.
                if (r.left < r.right && r.top < r.bottom)
                    CopyRect(*src, r, *dst, r.left, r.top, from->format());
            }
        }
    }
    // The dirty record belongs to the source, not to a pair of textures. For plain textures, a
    // second destination updated afterwards receives only areas marked dirty since this call.
    from->ClearDirty();
    return D3D_OK;
}

HRESULT StoredCopySurface(StoredResource* source, StoredResource* destination) {
    PixelStore* from = source->Store();
    PixelStore* to = destination->Store();
    // The opposite direction to StoredUpdateSurface: from the default pool back to system memory,
    // whole levels of equal size only.
    if (from == to || from->pool() != D3DPOOL_DEFAULT || to->pool() != D3DPOOL_SYSTEMMEM ||
        from->format() != to->format())
        return D3DERR_INVALIDCALL;
    std::scoped_lock lock(from->mutex(), to->mutex());
    PixelLevel* src = from->Level(source->StoreFace(), source->StoreLevel());
    PixelLevel* dst = to->Level(destination->StoreFace(), destination->StoreLevel());
    if (!src || !dst || src->locked || dst->locked || src->width != dst->width ||
        src->height != dst->height)
        return D3DERR_INVALIDCALL;
    CopyRect(*src, WholeOf(*src), *dst, 0, 0, from->format());
    // Marks the whole destination store dirty, so a later StoredUpdateTexture from it carries the
    // copied pixels along.
    to->AddDirty(nullptr);
    return D3D_OK;
}

HRESULT StoredWriteArgb(StoredResource* destination, std::uint32_t width, std::uint32_t height,
                        const std::uint32_t* argb) {
    PixelStore* to = destination->Store();
    if (to->pool() != D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(to->mutex());
    PixelLevel* dst = to->Level(destination->StoreFace(), destination->StoreLevel());
    // The sizes must match exactly; `argb` has to hold width * height values, row after row.
    if (!dst || dst->locked || dst->width != width || dst->height != height)
        return D3DERR_INVALIDCALL;
    WritePixels(to->format(), argb, width, height, dst->bytes.data(), dst->pitch);
    dst->dirty = true;
    to->AddDirty(nullptr);
    return D3D_OK;
}

HRESULT CheckStretch(const D3DSURFACE_DESC& source, const RECT* source_rect,
                     const D3DSURFACE_DESC& destination, const RECT* destination_rect,
                     bool same_surface, D3DTEXTUREFILTERTYPE filter, RECT* source_out,
                     RECT* destination_out) {
    // Accepts no filter, point or linear. The output rectangles are written only on success, with
    // null inputs replaced by the whole surface.
    if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    const auto inside = [](const RECT& r, const D3DSURFACE_DESC& d) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
               static_cast<std::uint32_t>(r.right) <= d.Width &&
               static_cast<std::uint32_t>(r.bottom) <= d.Height;
    };
    const auto whole = [](const D3DSURFACE_DESC& d) {
        return RECT{0, 0, static_cast<std::int32_t>(d.Width), static_cast<std::int32_t>(d.Height)};
    };
    const RECT s = source_rect ? *source_rect : whole(source);
    const RECT t = destination_rect ? *destination_rect : whole(destination);
    if (!inside(s, source) || !inside(t, destination))
        return D3DERR_INVALIDCALL;
    // Within one surface the rectangles may touch but not overlap. Columns 0 to 4 and 4 to 8 pass,
    // because t.left < s.right is 4 < 4 and fails.
    if (same_surface && s.left < t.right && t.left < s.right && s.top < t.bottom &&
        t.top < s.bottom)
        return D3DERR_INVALIDCALL;
    *source_out = s;
    *destination_out = t;
    return D3D_OK;
}

namespace {

// Source coordinates lie within the surface's size, far inside int range.
std::int32_t FloorToInt(double value) {
    // Rounds down where a plain cast would round towards zero: -0.25 must give -1, so that the
    // linear weights in StoredStretch stay between 0 and 1.
    return static_cast<std::int32_t>(std::floor(value));
}

// A mixed channel, 0 to 255.
std::uint32_t RoundToChannel(double value) {
    // The clamp keeps a channel within its 8 bits, so it cannot spill into its neighbour when
    // shifted into place.
    return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

// Reads the source into an ARGB copy, scales that, then writes the result to the destination. The
// rectangles must already be resolved and checked, as CheckStretch does: their sizes are divisors
// and their edges are used as indices.
HRESULT StoredStretch(StoredResource* source, const RECT& source_rect, StoredResource* destination,
                      const RECT& destination_rect, D3DTEXTUREFILTERTYPE filter) {
    PixelStore* from = source->Store();
    PixelStore* to = destination->Store();
    if (IsBlockFormat(from->format()) || IsBlockFormat(to->format()))
        return D3DERR_INVALIDCALL;
    std::vector<std::uint32_t> argb;
    std::uint32_t sw = 0;
    std::uint32_t sh = 0;
    {
        // The source's mutex is released before the destination's is taken. Both can be the same
        // store, as when stretching within one surface, and a std::mutex must not be locked twice
        // by one thread.
        std::lock_guard<std::mutex> lock(from->mutex());
        const PixelLevel* src = from->Level(source->StoreFace(), source->StoreLevel());
        if (!src || src->locked)
            return D3DERR_INVALIDCALL;
        sw = src->width;
        sh = src->height;
        argb.resize(std::size_t{sw} * sh);
        ReadPixels(from->format(), src->bytes.data(), src->pitch, sw, sh, argb.data());
    }
    const std::int32_t tw = destination_rect.right - destination_rect.left;
    const std::int32_t th = destination_rect.bottom - destination_rect.top;
    // Source pixels per target pixel: 4 pixels stretched over 8 give 0.5.
    const double sx = static_cast<double>(source_rect.right - source_rect.left) / tw;
    const double sy = static_cast<double>(source_rect.bottom - source_rect.top) / th;
    // Clamps to the source rectangle, not the surface, so linear filtering at the border repeats
    // the edge pixel and does not pull in pixels from outside the rectangle.
    const auto at = [&](std::int32_t x, std::int32_t y) {
        x = std::clamp(x, source_rect.left, source_rect.right - 1);
        y = std::clamp(y, source_rect.top, source_rect.bottom - 1);
        return argb[std::size_t(y) * sw + std::size_t(x)];
    };
    std::vector<std::uint32_t> out(std::size_t(tw) * std::size_t(th));
    for (std::int32_t y = 0; y < th; ++y) {
        // The source point under the centre of target pixel (x, y).
        const double v = source_rect.top + (y + 0.5) * sy;
        for (std::int32_t x = 0; x < tw; ++x) {
            const double u = source_rect.left + (x + 0.5) * sx;
            if (filter != D3DTEXF_LINEAR) {
                // Takes the pixel containing the point: with a step of 0.5 from column 0, target
                // column 3 has u = 3.5 * 0.5 = 1.75 and reads source column 1.
                out[std::size_t(y) * tw + x] = at(FloorToInt(u), FloorToInt(v));
                continue;
            }
            // Pixel centres lie at halves, so subtracting 0.5 makes whole numbers fall on centres.
            // With a step of 0.5 from column 0, target column 2 has u = 1.25 and fu = 0.75, which
            // mixes a quarter of column 0 with three quarters of column 1.
            const double fu = u - 0.5;
            const double fv = v - 0.5;
            const std::int32_t x0 = FloorToInt(fu);
            const std::int32_t y0 = FloorToInt(fv);
            const double ax = fu - x0;
            const double ay = fv - y0;
            std::uint32_t mixed = 0;
            // Each 8-bit channel, alpha included, is mixed on its own; mixing the packed value
            // would carry between channels.
            for (int shift = 0; shift < 32; shift += 8) {
                const auto c = [&](std::int32_t px, std::int32_t py) {
                    return static_cast<double>((at(px, py) >> shift) & 0xFF);
                };
                const double top = c(x0, y0) * (1 - ax) + c(x0 + 1, y0) * ax;
                const double bottom = c(x0, y0 + 1) * (1 - ax) + c(x0 + 1, y0 + 1) * ax;
                const double value = top * (1 - ay) + bottom * ay;
                mixed |= RoundToChannel(value) << shift;
            }
            out[std::size_t(y) * tw + x] = mixed;
        }
    }
    std::lock_guard<std::mutex> lock(to->mutex());
    PixelLevel* dst = to->Level(destination->StoreFace(), destination->StoreLevel());
    // The destination is looked up after the scaling, so a locked one is refused only here, with
    // its pixels unchanged.
    if (!dst || dst->locked)
        return D3DERR_INVALIDCALL;
    // Counts in whole pixels, which works because block formats were refused at the start.
    const std::size_t offset = std::size_t(destination_rect.top) * dst->pitch +
                               std::size_t(destination_rect.left) * PixelBytes(to->format());
    WritePixels(to->format(), out.data(), static_cast<std::uint32_t>(tw),
                static_cast<std::uint32_t>(th), dst->bytes.data() + offset, dst->pitch);
    dst->dirty = true;
    return D3D_OK;
}

}  // namespace gfx
