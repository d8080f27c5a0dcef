/*
 * Holds the rules by which device settings are accepted or refused, and the geometry for showing
 * the back buffer in a window. CheckDeviceTypeRule and CompletePresentParameters both build on the
 * same display and back buffer format tests, so the two agree on which formats pair up. The
 * functions work from their arguments alone and report refusals as Direct3D result codes;
 * CompletePresentParameters is the one that changes its input.
 */
#include "device/gfx/present_rules.h"

#include <algorithm>

namespace gfx {

bool IsDisplayFormat(D3DFORMAT format, bool windowed) {
    switch (format) {
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
            return true;
        case D3DFMT_A2R10G10B10:  // a full-screen-only display format
            return !windowed;
        default:
            return false;
    }
}

// Besides an exact match, only the alpha twin of the same layout is accepted, so R5G6B5 pairs with
// nothing but itself. Whether `display` is a display format at all is not tested here.
bool IsBackBufferFormatFor(D3DFORMAT display, D3DFORMAT back_buffer) {
    if (back_buffer == display)
        return true;
    return (display == D3DFMT_X8R8G8B8 && back_buffer == D3DFMT_A8R8G8B8) ||
           (display == D3DFMT_X1R5G5B5 && back_buffer == D3DFMT_A1R5G5B5);
}

bool IsDepthStencilFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D32:
        case D3DFMT_D15S1:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D16:
        case D3DFMT_D32F_LOCKABLE:
        case D3DFMT_D24FS8:
            return true;
        default:
            return false;
    }
}

// 0 covers both depth-only formats and formats that are no depth format; IsDepthStencilFormat
// tells them apart.
std::uint32_t StencilBitsOf(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D15S1:
            return 1;
        case D3DFMT_D24X4S4:
            return 4;
        case D3DFMT_D24S8:
        case D3DFMT_D24FS8:
            return 8;
        default:
            return 0;
    }
}

HRESULT CheckDeviceTypeRule(D3DFORMAT desktop, D3DFORMAT display, D3DFORMAT back_buffer,
                            bool windowed) {
    if (!IsDisplayFormat(display, windowed))
        return D3DERR_NOTAVAILABLE;
    if (windowed) {
        // A window shares the desktop's mode: R5G6B5 on an X8R8G8B8 desktop is refused here but
        // passes full screen.
        if (display != desktop)
            return D3DERR_NOTAVAILABLE;
        // An unknown back buffer format means the display's own, which is allowed only in a
        // window.
        if (back_buffer == D3DFMT_UNKNOWN)
            return D3D_OK;
    }
    return IsBackBufferFormatFor(display, back_buffer) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Fills in defaults and checks the result. The work is done on local copies and stored after the
// last test, so a refused call leaves `*p` as it was.
HRESULT CompletePresentParameters(D3DPRESENT_PARAMETERS* p, D3DFORMAT desktop,
                                  std::uint32_t window_width, std::uint32_t window_height,
                                  std::uint32_t max_size) {
    if (!p)
        return D3DERR_INVALIDCALL;
    const bool windowed = p->Windowed != 0;
    std::uint32_t width = p->BackBufferWidth;
    std::uint32_t height = p->BackBufferHeight;
    D3DFORMAT format = p->BackBufferFormat;
    if (windowed) {
        if (width == 0)
            width = window_width;
        if (height == 0)
            height = window_height;
        if (format == D3DFMT_UNKNOWN)
            format = desktop;
        if (!IsBackBufferFormatFor(desktop, format))
            return D3DERR_INVALIDCALL;
    } else if (!IsDisplayFormat(format, false) && !IsBackBufferFormatFor(D3DFMT_X8R8G8B8, format) &&
               !IsBackBufferFormatFor(D3DFMT_X1R5G5B5, format)) {
        // Full screen has no desktop format to fall back on, so D3DFMT_UNKNOWN ends here.
        return D3DERR_INVALIDCALL;
    }
    // Reached with 0 by a full-screen request without a size, or by a window whose own size is 0.
    if (width == 0 || height == 0)
        return D3DERR_INVALIDCALL;
    if (width > max_size || height > max_size)
        return D3DERR_NOTAVAILABLE;
    if (p->BackBufferCount > 3)
        return D3DERR_INVALIDCALL;
    if (p->SwapEffect < D3DSWAPEFFECT_DISCARD || p->SwapEffect > D3DSWAPEFFECT_FLIPEX)
        return D3DERR_INVALIDCALL;
    if (p->MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    if (p->EnableAutoDepthStencil && !IsDepthStencilFormat(p->AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;
    p->BackBufferWidth = width;
    p->BackBufferHeight = height;
    p->BackBufferFormat = format;
    // A count of 0 is a request for one buffer, so callers read back 1 to 3.
    if (p->BackBufferCount == 0)
        p->BackBufferCount = 1;
    return D3D_OK;
}

RECT PresentRect(std::int32_t back_width, std::int32_t back_height, std::int32_t width,
                 std::int32_t height) {
    // Equal sizes need no scaling, and sizes of 0 or below must not reach the divisions; negative
    // client sizes become an empty rectangle.
    if (back_width <= 0 || back_height <= 0 || width <= 0 || height <= 0 ||
        (back_width == width && back_height == height)) {
        return RECT{0, 0, std::max(0, width), std::max(0, height)};
    }
    // The smaller ratio lets the whole picture fit: 800x600 in 2000x1200 gives min(2.5, 2) = 2, so
    // it is shown as 1600x1200 at left 200, right 1800.
    const double scale = std::min(static_cast<double>(width) / back_width,
                                  static_cast<double>(height) / back_height);
    // The cap guards against the product rounding past the client. Truncation can bring a very
    // thin picture to 0 pixels on one axis.
    const auto shown_width =
        std::min(width, static_cast<std::int32_t>(static_cast<double>(back_width) * scale));
    const auto shown_height =
        std::min(height, static_cast<std::int32_t>(static_cast<double>(back_height) * scale));
    // An odd leftover pixel goes to the right or bottom margin.
    const std::int32_t left = (width - shown_width) / 2;
    const std::int32_t top = (height - shown_height) / 2;
    return RECT{left, top, left + shown_width, top + shown_height};
}

HRESULT CheckBehaviorFlags(std::uint32_t flags, const D3DCAPS9& caps) {
    const std::uint32_t vp =
        flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                 D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one of the three flags must be set: none, or two together, match no case. Other
    // behavior flags are ignored.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // Mixed processing needs the hardware capability too, as it can switch to it.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        !(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Fields not set here stay zero, which means no multisampling. CompletePresentParameters accepts
// the X8R8G8B8 buffer in a window only when the desktop has that format.
D3DPRESENT_PARAMETERS WindowedPresentParameters(std::uint32_t width, std::uint32_t height) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = 1;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

}  // namespace gfx
