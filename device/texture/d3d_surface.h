#pragma once

// Render-target, depth-stencil and off-screen surfaces that survive device
// resets: each one is listed in the surface set, which the reset walks to
// release and re-create the device surfaces of the default pool. The creator
// makes the device surface itself and copies its description in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "base/ref.h"
#include "device/gfx/d3d_records.h"

namespace gfx {
class Surface;
}

class D3DSurface {
public:
    // Count 1, no name, no device surface, lockable and discard -1; joins
    // the surface set under D3DResourceLock.
    D3DSurface();
    D3DSurface(const D3DSurface&) = delete;
    D3DSurface& operator=(const D3DSurface&) = delete;

    // Adds one reference; returns the new count.
    std::int32_t AddRef();
    // Drops one reference; at zero, under the lock, releases the device
    // surface, leaves the set and frees the object. Returns the count left.
    std::int32_t Release();

    std::int32_t reference_count = 1;
    std::u16string name;  // empty: none
    Ref<gfx::Surface> surface;
    D3DSURFACE_DESC description{};
    // -1 unless a render target: the Lockable argument of its creation.
    std::int32_t lockable = -1;
    // -1 unless a depth-stencil surface: the Discard argument of its creation.
    std::int32_t discard = -1;

private:
    ~D3DSurface();
};

// Pointers hashed with 32-bit FNV-1a over their bytes.
struct D3DPointerHash {
    std::size_t operator()(const void* p) const;
};

using D3DSurfaceSet = std::unordered_set<D3DSurface*, D3DPointerHash>;

// The live surfaces; read and change it only while holding D3DResourceLock.
D3DSurfaceSet& D3D_SurfaceSet();
