#pragma once

// The parameter record of a billboard and the colour helpers of its vertex
// writing.

#include <cstdint>

namespace tavrin::effect {

// Thirteen 32-bit fields, in order.
struct BillboardParam {
    // World position (for a C2DPlane that is not projected: screen x and y
    // in pixels and depth).
    float position[3] = {0.0f, 0.0f, 0.0f};
    // Half the quad's width and height (world units; pixels for C2DPlane).
    float size[2] = {0.0f, 0.0f};
    // Anchor in -1..1 on each axis: the quad spans -(pivot + 1) × half size
    // to (1 - pivot) × half size around the position; 0 centres it.
    float pivot[2] = {0.0f, 0.0f};
    // Radians, about the view axis (about the stored axis for world quads).
    float rotation = 0.0f;
    std::uint32_t colour = 0;  // ARGB
    // u0, v0, u1, v1 as fractions of the image.
    float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};
static_assert(sizeof(BillboardParam) == 13 * 4);

// Fills `out` with the given values and pivot (0, 0).
void InitBillboardParam(BillboardParam* out, const float position[3], const float halfSize[2],
                        std::uint32_t argb, const float uv[4], float rotation);

// Red, green, blue and alpha each × 255, truncated, packed as ARGB.
//
// Mended: a channel outside 0..1 (a curve overshooting) or NaN had no
// defined byte; channels saturate to 0..255 and NaN gives 0.
std::uint32_t PackColor4f(const float rgba[4]);

// A channel value × 255 as PackColor4f takes it: truncated, saturated to
// 0..255, NaN 0.
std::uint32_t ColourByte(float value);

// Red, green and blue × alpha / 255 (integer division); alpha kept.
std::uint32_t PremultiplyAlpha(std::uint32_t argb);

// The colour as four floats red, green, blue, alpha, each byte / 255.
void UnpackColor4f(std::uint32_t argb, float rgba[4]);

}  // namespace tavrin::effect
