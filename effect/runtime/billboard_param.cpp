/*
 * Fills billboard records and converts colours between four floats and one packed ARGB word. The
 * float arrays run red, green, blue, alpha, while the word holds alpha in its top byte, so the
 * packing and unpacking code reorders the channels. The functions share no state.
 */
#include "effect/runtime/billboard_param.h"

#include <cmath>

namespace tavrin::effect {

void InitBillboardParam(BillboardParam* out, const float position[3], const float halfSize[2],
                        std::uint32_t argb, const float uv[4], float rotation) {
    for (int i = 0; i < 3; ++i)
        out->position[i] = position[i];
    out->size[0] = halfSize[0];
    out->size[1] = halfSize[1];
    out->pivot[0] = 0.0f;
    out->pivot[1] = 0.0f;
    out->rotation = rotation;
    out->colour = argb;
    for (int i = 0; i < 4; ++i)
        out->uv[i] = uv[i];
}

std::uint32_t ColourByte(float value) {
    const float scaled = value * 255.0f;
    // Written as a negated comparison because every comparison with NaN is false: NaN lands here
    // and never reaches the cast.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<std::uint32_t>(scaled);
}

std::uint32_t PackColor4f(const float rgba[4]) {
    return ColourByte(rgba[3]) << 24 | ColourByte(rgba[0]) << 16 | ColourByte(rgba[1]) << 8 |
           ColourByte(rgba[2]);
}

std::uint32_t PremultiplyAlpha(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    // With alpha 128 a full channel of 255 becomes 255 * 128 / 255 = 128.
    const std::uint32_t r = (argb >> 16 & 0xFFu) * a / 255u;
    const std::uint32_t g = (argb >> 8 & 0xFFu) * a / 255u;
    const std::uint32_t b = (argb & 0xFFu) * a / 255u;
    return a << 24 | r << 16 | g << 8 | b;
}

void UnpackColor4f(std::uint32_t argb, float rgba[4]) {
    rgba[0] = static_cast<float>(argb >> 16 & 0xFFu) / 255.0f;
    rgba[1] = static_cast<float>(argb >> 8 & 0xFFu) / 255.0f;
    rgba[2] = static_cast<float>(argb & 0xFFu) / 255.0f;
    rgba[3] = static_cast<float>(argb >> 24) / 255.0f;
}

}  // namespace tavrin::effect
