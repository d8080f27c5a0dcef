// The OpenGL device's memory figures, from the drivers' memory-information
// extensions, and the stand-alone target surfaces it does not offer.

#include <epoxy/gl.h>

#include "device/gfx/gl_device.h"

namespace gfx {
namespace {

// GL_NVX_gpu_memory_info, in KiB.
constexpr GLenum kDedicatedVidmemNvx = 0x9047;
constexpr GLenum kTotalAvailableMemoryNvx = 0x9048;
constexpr GLenum kCurrentAvailableVidmemNvx = 0x9049;
// GL_ATI_meminfo: four KiB figures, the first the total free memory of the
// pool, the third the free memory outside the card.
constexpr GLenum kTextureFreeMemoryAti = 0x87FC;

std::uint64_t KiB(GLint value) {
    return value > 0 ? static_cast<std::uint64_t>(value) * 1024u : 0u;
}

}  // namespace

HRESULT GlDevice::GetAvailableTextureMem(std::uint64_t* bytes) {
    if (!bytes)
        return D3DERR_INVALIDCALL;
    *bytes = 0;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const HRESULT hr = EnterGl();
    if (FAILED(hr))
        return hr;
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
        GLint free = 0;
        glGetIntegerv(kCurrentAvailableVidmemNvx, &free);
        *bytes = KiB(free);
        return D3D_OK;
    }
    if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
        GLint figures[4] = {};
        glGetIntegerv(kTextureFreeMemoryAti, figures);
        *bytes = KiB(figures[0]);
        return D3D_OK;
    }
    return D3DERR_NOTAVAILABLE;
}

HRESULT GlDevice::GetAvailableVidMem(std::uint32_t caps, std::uint64_t* total,
                                     std::uint64_t* free) {
    if (!total || !free)
        return D3DERR_INVALIDCALL;
    *total = 0;
    *free = 0;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const HRESULT hr = EnterGl();
    if (FAILED(hr))
        return hr;
    // Only the NVX figures give totals; the local memory is the dedicated
    // memory.
    if (!epoxy_has_gl_extension("GL_NVX_gpu_memory_info"))
        return D3DERR_NOTAVAILABLE;
    GLint dedicated = 0;
    GLint all = 0;
    GLint available = 0;
    glGetIntegerv(kDedicatedVidmemNvx, &dedicated);
    glGetIntegerv(kTotalAvailableMemoryNvx, &all);
    glGetIntegerv(kCurrentAvailableVidmemNvx, &available);
    // Memory outside the card has no free figure.
    if (caps & DDSCAPS_NONLOCALVIDMEM)
        return D3DERR_NOTAVAILABLE;
    if (caps & DDSCAPS_LOCALVIDMEM) {
        *total = KiB(dedicated);
        *free = KiB(available);
        return D3D_OK;
    }
    *total = KiB(all);
    *free = KiB(available);
    return D3D_OK;
}

}  // namespace gfx
