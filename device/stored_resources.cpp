/*
 * Keeps textures, cube textures and surfaces as byte arrays in ordinary memory, and carries out
 * their creation, locking, filling and copying. One PixelStore holds all faces and levels of a
 * resource, and the interface objects are thin fronts that pass calls on to it. The device
 * operations reach pixels through StoredResource, which names a store, a face and a level, so a
 * plain surface and a texture level are handled alike. The link's mutex guards the way back to the
 * host, and each store's own mutex guards its levels. Operations that write pixels refuse a locked
 * level and mark what they change as dirty.
 */
#include "device/stored_resources.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "device/pixel_format.h"

namespace gfx {
namespace {

// Largest pixel memory one resource may take.
constexpr std::uint64_t kMaxResourceBytes = std::uint64_t{1} << 30;

// Resources reach their device through the shared link and not by a pointer of their own, so a
// resource that outlives its host gets an error here instead of a dangling device.
HRESULT DeviceOf(const HostLinkPtr& link, Device** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Held until after AddRef, so the host read from the link is the one whose device gets the
    // reference.
    std::lock_guard<std::recursive_mutex> lock(link->mutex);
    if (!link->host)
        return D3DERR_INVALIDCALL;
    Device* device = link->host->HostDevice();
    // The caller receives a reference of its own and has to release it.
    device->AddRef();
    *out = device;
    return D3D_OK;
}

class StoredSurfaceObject;

// The store is a direct member and dies with the texture, so surfaces that point into it must hold
// a reference to the texture.
class StoredTextureObject final : public Texture, public StoredResource {
public:
    // Passes the arguments on so that the store is built in place; it contains a mutex and so
    // cannot be copied or moved in.
    template <class... A>
    explicit StoredTextureObject(A&&... a) : store_(std::forward<A>(a)...) {}

    PixelStore* Store() override { return &store_; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    std::uint32_t GetLevelCount() override { return store_.levels(); }
    HRESULT GetDevice(Device** out) override { return DeviceOf(store_.link(), out); }
    HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) override {
        // The null test comes first because Desc writes through the pointer unchecked.
        return desc && store_.Desc(level, desc) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT GetSurfaceLevel(std::uint32_t level, Surface** out) override;
    HRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                     std::uint32_t flags) override {
        // A plain texture has a single face, so its index is 0 throughout.
        return store_.Lock(0, level, locked, rect, flags);
    }
    HRESULT UnlockRect(std::uint32_t level) override { return store_.Unlock(0, level); }

private:
    PixelStore store_;
};

// Works like the texture object, but with six faces in one store; the face's enum value serves
// directly as the store's face index.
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
        // The store would refuse a bad face as well, but only after telling the host of the call;
        // this stops it earlier.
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
    // No container here: the surface alone keeps the store alive, and face and level stay 0.
    explicit StoredSurfaceObject(std::unique_ptr<PixelStore> own) : own_(std::move(own)) {
        store_ = own_.get();
    }
    // The store belongs to the container, so the reference taken here keeps the pixels alive even
    // after the caller has released the texture.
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
    // Releasing the container may destroy the texture and the store with it, so nothing may use
    // `store_` after this.
    ~StoredSurfaceObject() override {
        if (container_)
            container_->Release();
    }

    // Empty for a texture level, whose store belongs to the container.
    std::unique_ptr<PixelStore> own_;
    Unknown* container_ = nullptr;
    // Points either to `own_` or into the container's store; the other methods use it without
    // asking which.
    PixelStore* store_ = nullptr;
    std::uint32_t face_ = 0;
    std::uint32_t level_ = 0;
};

// Each call makes a new surface object, so two calls for one level give different pointers that
// share the same pixels and the same lock state.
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
    // Checked here because the surface's constructor takes face and level as they come.
    if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= store_.levels())
        return D3DERR_INVALIDCALL;
    *out = new StoredSurfaceObject(this, &store_, face, level);
    return D3D_OK;
}

// The checks every creation shares; `levels` becomes the actual count.
HRESULT CheckCreation(std::uint32_t max_edge, std::uint32_t width, std::uint32_t height,
                      std::uint32_t faces, std::uint32_t* levels, std::uint32_t usage,
                      D3DFORMAT format, D3DPOOL pool) {
    if (width == 0 || height == 0 || width > max_edge || height > max_edge)
        return D3DERR_INVALIDCALL;
    if (!IsOfferedFormat(format) || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    // Dynamic is the one usage flag accepted; render targets, for example, are refused.
    if (usage & ~D3DUSAGE_DYNAMIC)
        return D3DERR_INVALIDCALL;
    // Direct3D 9 does not allow dynamic resources in the managed pool.
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    const std::uint32_t chain = FullChainLevels(width, height);
    // Zero asks for the full mip chain. The real count goes back through the pointer, because the
    // caller builds the store with it.
    if (*levels == 0)
        *levels = chain;
    if (*levels > chain)
        return D3DERR_INVALIDCALL;
    // Adds up one face in 64 bits; the face count is multiplied in at the comparison.
    std::uint64_t bytes = 0;
    for (std::uint32_t level = 0; level < *levels; ++level)
        bytes += LevelBytes(format, LevelEdge(width, level), LevelEdge(height, level));
    // A total equal to the limit still passes: 16384 by 16384 at 4 bytes a pixel is exactly 1 GiB,
    // so one level fits but its full chain does not. The error code depends on whether the pool
    // stands for video memory.
    if (bytes * faces > kMaxResourceBytes)
        return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    return D3D_OK;
}

// A rectangle inside a level, on block edges for block formats.
bool RectFits(const RECT& r, const PixelLevel& level, D3DFORMAT format) {
    // Empty and reversed rectangles fail too. The casts to unsigned come after the tests that
    // prove right and bottom positive.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
        static_cast<std::uint32_t>(r.right) > level.width ||
        static_cast<std::uint32_t>(r.bottom) > level.height)
        return false;
    if (!IsBlockFormat(format))
        return true;
    // An edge must be a multiple of 4 or the level's own end. In a level 10 wide, 8 and 10 are
    // accepted and 9 is not; this lets levels smaller than a block be used whole.
    const auto edge_ok = [](std::int32_t v, std::uint32_t end) {
        return v % 4 == 0 || static_cast<std::uint32_t>(v) == end;
    };
    return edge_ok(r.left, level.width) && edge_ok(r.top, level.height) &&
           edge_ok(r.right, level.width) && edge_ok(r.bottom, level.height);
}

// Byte offset of the rectangle's first pixel (or block).
std::size_t OffsetOf(const RECT& r, const PixelLevel& level, D3DFORMAT format) {
    if (IsBlockFormat(format)) {
        // A block covers 4 by 4 pixels and the pitch spans one row of blocks. In DXT1, left 8 and
        // top 4 give one pitch plus 2 * 8 bytes.
        const std::size_t block = format == D3DFMT_DXT1 ? 8 : 16;
        return std::size_t(r.top / 4) * level.pitch + std::size_t(r.left / 4) * block;
    }
    return std::size_t(r.top) * level.pitch + std::size_t(r.left) * PixelBytes(format);
}

// Bytes of one row (of pixels or blocks) of the rectangle.
std::size_t RowBytesOf(const RECT& r, D3DFORMAT format) {
    // Treats the rectangle as a level of its own width. It relies on PitchOf giving the tight byte
    // count, since padding would make CopyRect copy beyond the rectangle.
    return PitchOf(format, static_cast<std::uint32_t>(r.right - r.left));
}

// Stands in wherever a caller passes no rectangle.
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
    // One flat array, face by face, with the levels of a face side by side. In a cube with 4
    // levels, face 2 level 1 is entry 2 * 4 + 1 = 9; Level uses the same formula.
    pixels_.resize(std::size_t{faces} * levels);
    for (std::uint32_t face = 0; face < faces; ++face) {
        for (std::uint32_t level = 0; level < levels; ++level) {
            PixelLevel& p = pixels_[std::size_t{face} * levels + level];
            p.width = LevelEdge(width, level);
            p.height = LevelEdge(height, level);
            p.pitch = PitchOf(format, p.width);
            // Every byte starts at zero, so a new resource has defined content before its first
            // write.
            p.bytes.assign(LevelBytes(format, p.width, p.height), 0);
        }
    }
}

PixelStore::~PixelStore() {
    // The host is told under the link's mutex, and only if it is still there. It gets the address
    // of a store that is being destroyed.
    std::lock_guard<std::recursive_mutex> lock(link_->mutex);
    if (link_->host)
        link_->host->StoreDestroyed(this);
}

bool PixelStore::BelongsTo(const ResourceHost* host) const {
    std::lock_guard<std::recursive_mutex> lock(link_->mutex);
    // A null host matches nothing, not even a store whose link has lost its host.
    return host && link_->host == host;
}

bool PixelStore::Desc(std::uint32_t level, D3DSURFACE_DESC* desc) const {
    if (level >= levels_)
        return false;
    // Reads face 0 for any face, as all faces have the same level sizes. The type says surface
    // because a single level is described, not the whole resource.
    const PixelLevel& p = pixels_[level];
    *desc = {format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, p.width, p.height};
    return true;
}

// Takes no lock itself, so callers hold the store's mutex while they use the result. An index out
// of range gives null.
PixelLevel* PixelStore::Level(std::uint32_t face, std::uint32_t level) {
    if (face >= faces_ || level >= levels_)
        return nullptr;
    return &pixels_[std::size_t{face} * levels_ + level];
}

HRESULT PixelStore::Lock(std::uint32_t face, std::uint32_t level, D3DLOCKED_RECT* locked,
                         const RECT* rect, std::uint32_t flags) {
    {
        std::lock_guard<std::recursive_mutex> lock(link_->mutex);
        if (link_->host) {
            // The host hears of the call before any argument is checked and can make it fail; the
            // level is then left as it was.
            const HRESULT planned = link_->host->ResourceCall("LockRect", {face, level, flags});
            if (FAILED(planned))
                return planned;
        }
    }
    // The inner block has already released the link's mutex, so the two mutexes are not held
    // together here.
    std::lock_guard<std::mutex> lock(mutex_);
    PixelLevel* p = Level(face, level);
    // A level can be locked only once at a time, while other levels of the same store stay free to
    // be locked.
    if (!locked || !p || !Lockable() || p->locked)
        return D3DERR_INVALIDCALL;
    const RECT r = rect ? *rect : WholeOf(*p);
    if (!RectFits(r, *p, format_))
        return D3DERR_INVALIDCALL;
    p->locked = true;
    // Marked at lock time because the caller's later writes through the pointer cannot be seen. A
    // read-only lock keeps an earlier dirty mark.
    p->dirty = p->dirty || !(flags & D3DLOCK_READONLY);
    locked->Pitch = static_cast<std::int32_t>(p->pitch);
    // The caller writes straight into the level's bytes after the mutex has been released. Until
    // Unlock, it is the locked flag that keeps fills and copies away from them.
    locked->pBits = p->bytes.data() + OffsetOf(r, *p, format_);
    return D3D_OK;
}

HRESULT PixelStore::Unlock(std::uint32_t face, std::uint32_t level) {
    {
        std::lock_guard<std::recursive_mutex> lock(link_->mutex);
        if (link_->host) {
            // When the host makes this fail, the level stays locked and Unlock has to be called
            // again.
            const HRESULT planned = link_->host->ResourceCall("UnlockRect", {face, level});
            if (FAILED(planned))
                return planned;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    PixelLevel* p = Level(face, level);
    // Unlocking a level that is not locked is an error and not a silent success.
    if (!p || !p->locked)
        return D3DERR_INVALIDCALL;
    p->locked = false;
    return D3D_OK;
}

// --- Device operations -----------------------------------------------------

HRESULT CheckFormatRule(std::uint32_t usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    // Only the kinds of resource that can be created here are offered; volume textures, for
    // example, are not.
    if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_CUBETEXTURE && type != D3DRTYPE_SURFACE)
        return D3DERR_NOTAVAILABLE;
    // The same usage and format tests as in CheckCreation, so keep the two in step. No pool is
    // given here, so the rule on dynamic managed resources cannot be applied.
    if ((usage & ~D3DUSAGE_DYNAMIC) || !IsOfferedFormat(format))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

StoredResource* OwnStored(Unknown* object, const ResourceHost* host) {
    // A cast sideways between two unrelated bases of the object, which needs the run-time type.
    // Null, or an object of another kind, gives null.
    auto* stored = dynamic_cast<StoredResource*>(object);
    return stored && stored->Store()->BelongsTo(host) ? stored : nullptr;
}

HRESULT CreateStoredTexture(const HostLinkPtr& link, std::uint32_t max_edge, std::uint32_t width,
                            std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                            D3DFORMAT format, D3DPOOL pool, Texture** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Passes the address of `levels`, so a requested 0 has become the real count by the time the
    // store is built.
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
    // The single edge serves as width and height, and the size limit is applied to all six faces
    // together.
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
    // Direct3D 9 has no managed pool for plain surfaces; the shared checks would let it through,
    // so it is refused here.
    if (pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = CheckCreation(max_edge, width, height, 1, &levels, 0, format, pool);
    if (FAILED(hr))
        return hr;
    // Allocated apart from the surface, which takes ownership; textures contain their store
    // instead.
    auto store = std::make_unique<PixelStore>(link, D3DRTYPE_SURFACE, 1u, width, height, 1u, 0u,
                                              format, pool);
    *out = new StoredSurfaceObject(std::move(store));
    return D3D_OK;
}

HRESULT StoredColorFill(StoredResource* surface, const RECT* rect, D3DCOLOR color) {
    PixelStore* store = surface->Store();
    // Block formats are refused because their pixels are not stored one by one and cannot be
    // written singly.
    if (store->pool() != D3DPOOL_DEFAULT || IsBlockFormat(store->format()))
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(store->mutex());
    PixelLevel* p = store->Level(surface->StoreFace(), surface->StoreLevel());
    if (!p || p->locked)
        return D3DERR_INVALIDCALL;
    const RECT r = rect ? *rect : WholeOf(*p);
    // Needed because RectFits refuses every empty rectangle. Both sides must be empty: zero width
    // with some height still fails below.
    if (rect && r.left == r.right && r.top == r.bottom && r.left >= 0 && r.top >= 0)
        return D3D_OK;  // an empty rectangle fills nothing
    if (!RectFits(r, *p, store->format()))
        return D3DERR_INVALIDCALL;
    const std::uint32_t n = PixelBytes(store->format());
    // The color is converted once and its bytes are repeated for each pixel.
    const std::uint32_t value = EncodePixel(store->format(), color);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        std::uint8_t* row = p->bytes.data() + std::size_t(y) * p->pitch;
        for (std::int32_t x = r.left; x < r.right; ++x) {
            // Low byte first: a two-byte value 0xF800 is stored as 00 F8.
            for (std::uint32_t k = 0; k < n; ++k)
                row[std::size_t(x) * n + k] = static_cast<std::uint8_t>(value >> (8 * k));
        }
    }
    p->dirty = true;
    return D3D_OK;
}

namespace {

// Copies `r` of `from` to (x, y) of `to`; both levels of `format`.
void CopyRect(const PixelLevel& from, const RECT& r, PixelLevel& to, std::int32_t x, std::int32_t y,
              D3DFORMAT format) {
    // Only the target's corner is given, so its size is taken from the source. Callers have
    // checked both rectangles and hold both mutexes.
    const RECT target = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    const std::size_t row_bytes = RowBytesOf(r, format);
    // In block formats this counts rows of blocks, so a rectangle 8 pixels high has two.
    const std::uint32_t rows = RowsOf(format, static_cast<std::uint32_t>(r.bottom - r.top));
    const std::uint8_t* src = from.bytes.data() + OffsetOf(r, from, format);
    std::uint8_t* dst = to.bytes.data() + OffsetOf(target, to, format);
    // Copied row by row because the two levels may differ in pitch. The memory must not overlap,
    // which holds because each caller refuses a copy within one store.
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
    // The copy goes from system memory to the default pool only. Refusing equal stores also
    // matters for the lock below, which must not take one mutex twice.
    if (from == to || from->pool() != D3DPOOL_SYSTEMMEM || to->pool() != D3DPOOL_DEFAULT ||
        from->format() != to->format())
        return D3DERR_INVALIDCALL;
    // Takes both mutexes without risk of deadlock, even while StoredCopySurface locks the same
    // pair in the opposite order.
    std::scoped_lock lock(from->mutex(), to->mutex());
    PixelLevel* src = from->Level(source->StoreFace(), source->StoreLevel());
    PixelLevel* dst = to->Level(destination->StoreFace(), destination->StoreLevel());
    if (!src || !dst || src->locked || dst->locked)
        return D3DERR_INVALIDCALL;
    const RECT r = source_rect ? *source_rect : WholeOf(*src);
    if (!RectFits(r, *src, from->format()))
        return D3DERR_INVALIDCALL;
    // Without a point the pixels keep their position: a source rectangle at (16, 8) lands at (16,
    // 8), not at the origin.
    const std::int32_t x = destination_point ? destination_point->x : r.left;
    const std::int32_t y = destination_point ? destination_point->y : r.top;
    const RECT target = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    // The block rule is applied again to the target: a source level 2 pixels wide does not fit at
    // 0 in one 8 wide, as its right edge would cut a block.
    if (!RectFits(target, *dst, to->format()))
        return D3DERR_INVALIDCALL;
    CopyRect(*src, r, *dst, x, y, from->format());
    return D3D_OK;
}

HRESULT StoredUpdateTexture(StoredResource* source, StoredResource* destination) {
    PixelStore* from = source->Store();
    PixelStore* to = destination->Store();
    // The source may have more levels than the destination; the extra ones are ignored.
    if (from == to || from->type() == D3DRTYPE_SURFACE || from->type() != to->type() ||
        from->pool() != D3DPOOL_SYSTEMMEM || to->pool() != D3DPOOL_DEFAULT ||
        from->format() != to->format() || from->levels() < to->levels())
        return D3DERR_INVALIDCALL;
    std::scoped_lock lock(from->mutex(), to->mutex());
    const PixelLevel* src0 = from->Level(0, 0);
    const PixelLevel* dst0 = to->Level(0, 0);
    // With equal format and equal top level, all lower levels match in size and pitch, so their
    // bytes can be copied whole.
    if (src0->width != dst0->width || src0->height != dst0->height)
        return D3DERR_INVALIDCALL;
    // All levels are tested before the first is copied, so a locked one leaves the destination
    // untouched and not half updated.
    for (std::uint32_t face = 0; face < to->faces(); ++face) {
        for (std::uint32_t level = 0; level < to->levels(); ++level) {
            if (from->Level(face, level)->locked || to->Level(face, level)->locked)
                return D3DERR_INVALIDCALL;
        }
    }
    for (std::uint32_t face = 0; face < to->faces(); ++face) {
        for (std::uint32_t level = 0; level < to->levels(); ++level) {
            PixelLevel* dst = to->Level(face, level);
            dst->bytes = from->Level(face, level)->bytes;
            dst->dirty = true;
        }
    }
    return D3D_OK;
}

HRESULT StoredCopySurface(StoredResource* source, StoredResource* destination) {
    PixelStore* from = source->Store();
    PixelStore* to = destination->Store();
    // The way back: from the default pool to system memory only.
    if (from == to || from->pool() != D3DPOOL_DEFAULT || to->pool() != D3DPOOL_SYSTEMMEM ||
        from->format() != to->format())
        return D3DERR_INVALIDCALL;
    std::scoped_lock lock(from->mutex(), to->mutex());
    PixelLevel* src = from->Level(source->StoreFace(), source->StoreLevel());
    PixelLevel* dst = to->Level(destination->StoreFace(), destination->StoreLevel());
    if (!src || !dst || src->locked || dst->locked || src->width != dst->width ||
        src->height != dst->height)
        return D3DERR_INVALIDCALL;
    // Needs no RectFits, as a whole level lies on its own edges and both sizes were found equal.
    CopyRect(*src, WholeOf(*src), *dst, 0, 0, from->format());
    return D3D_OK;
}

HRESULT StoredWriteArgb(StoredResource* destination, std::uint32_t width, std::uint32_t height,
                        const std::uint32_t* argb) {
    PixelStore* to = destination->Store();
    if (to->pool() != D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(to->mutex());
    PixelLevel* dst = to->Level(destination->StoreFace(), destination->StoreLevel());
    // There is no scaling or partial write: the given size must be exactly that of the level.
    if (!dst || dst->locked || dst->width != width || dst->height != height)
        return D3DERR_INVALIDCALL;
    // Converts from ARGB to the store's format while writing, so block formats need no separate
    // path here.
    WritePixels(to->format(), argb, width, height, dst->bytes.data(), dst->pitch);
    dst->dirty = true;
    return D3D_OK;
}

}  // namespace gfx
