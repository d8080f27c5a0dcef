#include "device/device_globals.h"

#include <cstdlib>
#include <cstring>

#include "base/lock.h"
#include "base/work_buffer.h"
#include "device/gfx/d3d_application.h"
#include "device/input/input_devices.h"
#include "device/model/d3d_object.h"
#include "device/model/d3d_skinning.h"
#include "device/sound/sound_by_name.h"
#include "device/text/d3d_font.h"
#include "device/text/d3d_font_local.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/d3d_plane.h"
#include "device/texture/d3d_surface.h"
#include "device/texture/d3d_texture.h"

namespace {

bool exit_step_registered = false;

void ReleaseGlobalsAtExit() {
    D3D_ReleaseGlobals();
}

// Before main: the objects exist, in order, when anything else starts.
[[maybe_unused]] const bool globals_built = [] {
    D3D_InitGlobals();
    return true;
}();

}  // namespace

void D3D_InitGlobals() {
    GetBattleTextLock();
    FontGlobals();
    // D3DResourceLock is a constant-initialised global.
    D3D_EffectSet();
    D3D_SurfaceSet();
    D3D_PlaneList();
    D3D_TextureSet();
    // The name registry is built by its first lookup.
    D3DTexture::Find(nullptr, 0, D3DFMT_UNKNOWN);
    // So is the device-callback list, by its first removal.
    D3D_RemoveDeviceCallback(nullptr, nullptr);
    D3D_GetImageCache();
    D3D_ModelLock();
    D3D_SkinningLock();
    InputLock();
    tavrin::sound::detail::cache_lock();
    // Registered after every object above was built, so it runs before any
    // of them is destroyed.
    if (!exit_step_registered) {
        exit_step_registered = true;
        std::atexit(ReleaseGlobalsAtExit);
    }
}

void D3D_ReleaseGlobals() {
    D3D_ClearImageCache();
    D3D_ReleaseImageDecoders();
    ClearDefaultUserIcon();
    GDIPLUS::Shutdown();
}

const char* D3D_FormatCounterBytes(const void* counter) {
    std::uint32_t bytes = 0;
    if (counter)
        std::memcpy(&bytes, counter, sizeof(bytes));
    return FormatByteSizeUnsigned(bytes);
}
