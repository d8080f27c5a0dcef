/*
 * Ties each surface object to one shared set, which construction joins and the last Release
 * leaves, with count and set changed under the same lock.
 */
#include "device/texture/d3d_surface.h"

#include <cstring>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"

std::size_t D3DPointerHash::operator()(const void* p) const {
    unsigned char bytes[sizeof(p)];
    std::memcpy(bytes, &p, sizeof(p));
    std::uint32_t hash = 0x811C9DC5u;
    for (unsigned char b : bytes) {
        hash ^= b;
        hash *= 16777619u;
    }
    return hash;
}

D3DSurfaceSet& D3D_SurfaceSet() {
    static D3DSurfaceSet set;
    return set;
}

D3DSurface::D3DSurface() {
    CCriticalSectionScope lock(D3DResourceLock);
    D3D_SurfaceSet().insert(this);
}

D3DSurface::~D3DSurface() = default;

std::int32_t D3DSurface::AddRef() {
    CCriticalSectionScope lock(D3DResourceLock);
    return ++reference_count;
}

std::int32_t D3DSurface::Release() {
    CCriticalSectionScope lock(D3DResourceLock);
    const std::int32_t left = --reference_count;
    if (left == 0) {
        // All three steps run under the lock, so a walk of the set that holds it cannot meet a
        // half-released entry.
        surface.reset();
        D3D_SurfaceSet().erase(this);
        delete this;
    }
    return left;
}
