#pragma once

// The rules both back ends apply to display formats, back-buffer formats,
// depth formats and presentation parameters, so that a check that passes on
// the recorder passes on the real device too.

#include <cstdint>

#include "device/gfx/d3d_records.h"

namespace gfx {

// Formats a display (the desktop or a full-screen mode) can run in.
bool IsDisplayFormat(D3DFORMAT format, bool windowed);
// A back buffer of `back_buffer` on a display of `display`: the same format,
// or its alpha variant (A8R8G8B8 on X8R8G8B8, A1R5G5B5 on X1R5G5B5).
bool IsBackBufferFormatFor(D3DFORMAT display, D3DFORMAT back_buffer);
bool IsDepthStencilFormat(D3DFORMAT format);
// Bits of stencil in a depth-stencil format (0 for none).
std::uint32_t StencilBitsOf(D3DFORMAT format);

// CheckDeviceType's answer for an adapter whose desktop is in `desktop`:
// D3D_OK or D3DERR_NOTAVAILABLE. In a window the display format must be the
// desktop's and D3DFMT_UNKNOWN stands for it as back-buffer format.
HRESULT CheckDeviceTypeRule(D3DFORMAT desktop, D3DFORMAT display, D3DFORMAT back_buffer,
                            bool windowed);

// The parameters of a windowed device of `width` x `height`: one X8R8G8B8
// back buffer, discarded on present, a D24S8 depth buffer, presented at once
// (no wait for the vertical blank).
D3DPRESENT_PARAMETERS WindowedPresentParameters(std::uint32_t width, std::uint32_t height);

// Checks `params` and fills in what Direct3D fills in: a back-buffer size of
// 0 in a window becomes `window_width` x `window_height`, an unknown
// back-buffer format in a window the desktop format, a back-buffer count of
// 0 one. D3DERR_INVALIDCALL for null, for sizes left 0 in full screen, for
// formats the display cannot take, for more than three back buffers, for an
// unknown swap effect, for multisampling (not offered) or for an unknown
// depth format; D3DERR_NOTAVAILABLE for sizes above `max_size`.
HRESULT CompletePresentParameters(D3DPRESENT_PARAMETERS* params, D3DFORMAT desktop,
                                  std::uint32_t window_width, std::uint32_t window_height,
                                  std::uint32_t max_size);

// Where a back buffer of `back_width` x `back_height` is shown in a window
// drawable of `width` x `height`: scaled by the smaller of the two ratios so
// that it keeps its aspect, its size the whole pixels of the scaled size, and
// centred (the halves of the margins rounded toward zero); the margins stay
// black. The whole drawable for a size of 0.
RECT PresentRect(std::int32_t back_width, std::int32_t back_height, std::int32_t width,
                 std::int32_t height);

// Device creation's behaviour flags: exactly one kind of vertex processing,
// and hardware or mixed processing only with hardware transform and
// lighting. D3D_OK or D3DERR_INVALIDCALL.
HRESULT CheckBehaviorFlags(std::uint32_t flags, const D3DCAPS9& caps);

}  // namespace gfx
