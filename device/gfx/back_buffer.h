#pragma once

// The back buffer of the device's swap chain 0 with its size: the one way
// the drawing code reaches it.

#include <cstdint>

#include "base/ref.h"
#include "platform/win32_types.h"

namespace gfx {

class Device;
class Surface;

struct BackBuffer {
    Ref<Surface> surface;     // empty when the device gave none
    std::uint32_t width = 0;  // of its description; 0 when that was not read
    std::uint32_t height = 0;
};

// Takes the back buffer of swap chain 0 into `out` and reads its size. S_OK,
// or the code of the call that failed (D3DERR_INVALIDCALL for a null device
// or a surface that did not come); `out.surface` keeps what was taken.
HRESULT GrabBackBuffer(Device* device, BackBuffer& out);

}  // namespace gfx
