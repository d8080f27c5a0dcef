#pragma once

// The screen-space ribbons of bolts and beams: points projected through the
// runtime's view as billboards project theirs, and triangle strips of
// pre-transformed vertices (FVF 0x1C4) drawn one at a time.

#include <cstdint>
#include <vector>

#include "effect/runtime/billboard.h"

namespace gfx {
class Device;
}

namespace tavrin::effect {

class CEffectView;

// A point on the screen: x, y and depth in pixels and depth-buffer units,
// rhw = 1 / w; behind the camera when its projected z is below 0.
struct strip_point_t {
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
    float rhw = 0.0f;
    float w = 0.0f;
    bool behind = false;
};

strip_point_t ProjectStripPoint(const CEffectView& view, const float point[3]);

// The screen direction from `from` to `to`, normalised; (0, 0) when they
// coincide (or are not finite), so that a strip across them has no width
// instead of dividing by zero.
void StripDirection(const strip_point_t& from, const strip_point_t& to, float& dx, float& dy);

// The two vertices across a point: the first at (x - w d.y, y + w d.x)
// with v = v0, the second at (x + w d.y, y - w d.x) with v = v1.
void StripPair(const strip_point_t& p, float dx, float dy, float half_width, std::uint32_t colour,
               std::uint32_t specular, float u, float v0, float v1, screen_vertex_t out[2]);

// Gathers the vertex pairs of one strip after another; each strip of two
// or more points is drawn as D3DPT_TRIANGLESTRIP with 2 × points - 2
// primitives, stride 32. Nothing is drawn without a device.
class strip_batch_t {
public:
    explicit strip_batch_t(gfx::Device* device) : device_(device) {}
    ~strip_batch_t() { end_strip(); }
    strip_batch_t(const strip_batch_t&) = delete;
    strip_batch_t& operator=(const strip_batch_t&) = delete;

    void add(const screen_vertex_t pair[2]);
    // Draws the strip gathered so far when it holds two points or more, and
    // starts a new one.
    void end_strip();

private:
    gfx::Device* device_;
    std::vector<screen_vertex_t> vertices_;
};

}  // namespace tavrin::effect
