#pragma once

// The device pieces of the trail drawing: the sampler-state scope and the
// strip draw.

#include <span>

#include "device/gfx/d3d_constants.h"
#include "device/texture/graphic_guards.h"
#include "device/texture/graphic_vertex.h"

namespace gfx {
class Device;
}

namespace tavrin::puppet {

// One sampler state of one sampler set for a scope: read on construction,
// set only when the read succeeded, put back on destruction.
using sampler_state_scope_t = graphic::sampler_state_guard_t;

// A trail vertex: world position, ARGB colour, one texture coordinate pair
// (24 bytes).
using strip_vertex_t = graphic::textured_vertex_t<graphic::l_vertex_t>;

// Draws the vertices as one triangle strip of (count - 2) triangles straight
// from memory, 24 bytes apart, with the device's current vertex format and
// states. Fewer than three vertices make no triangle: nothing is drawn and
// the result is D3D_OK.
HRESULT draw_strip(gfx::Device& device, std::span<const strip_vertex_t> vertices);

}  // namespace tavrin::puppet
