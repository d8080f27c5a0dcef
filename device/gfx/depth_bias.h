#pragma once

// Direct3D's depth bias as an OpenGL polygon offset.
//
// D3DRS_DEPTHBIAS holds a float in units of the depth range (0..1) added to
// every depth, D3DRS_SLOPESCALEDEPTHBIAS a float times the polygon's depth
// slope; both push away from the viewer when positive. A bias whose bits
// read as a small whole number (below 2^23, so that the float they spell is
// zero or denormal) is taken as that many steps of the depth buffer toward
// the viewer: the field's materials write their "@zbias" (0 to 16) into the
// state as an integer, meaning the nearer-wins bias of older devices.

#include <cstdint>

namespace gfx {

struct DepthOffset {
    float factor = 0.0f;  // glPolygonOffset's factor (slope scale)
    float units = 0.0f;   // glPolygonOffset's units (depth buffer steps)

    bool operator==(const DepthOffset&) const = default;
};

// The offset of the two states' bits for a depth buffer of `depth_bits`
// bits. Non-finite floats count as 0.
DepthOffset DepthOffsetOf(std::uint32_t depth_bias, std::uint32_t slope_scale,
                          std::uint32_t depth_bits);

}  // namespace gfx
