/*
 * Resamples a 0xAARRGGBB picture to a new size, one target pixel at a time. scale_image turns each
 * target position into source coordinates through the per-axis size ratio, picks source pixels as
 * the filter asks and stores the packed result. Linear and box gather four channel sums through
 * add and pack them with mix4, so those two helpers must agree on the channel order; point copies
 * a source pixel unchanged.
 */
#include "platform/image_scale.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

float channel(std::uint32_t px, int shift) {
    return static_cast<float>((px >> shift) & 0xFF);
}

// Adding 0.5 before the truncating cast rounds to nearest: 99.6 gives 100. Clamping first keeps
// the result within 255, so mix4 can shift it without touching the next channel.
std::uint32_t to_byte(float v) {
    const float clamped = std::clamp(v, 0.0f, 255.0f);
    return static_cast<std::uint32_t>(clamped + 0.5f);
}

// `weight` is the total of the weights given to add and must not be 0: 1 for linear, the pixel
// count for box.
std::uint32_t mix4(const float sum[4], float weight) {
    return (to_byte(sum[3] / weight) << 24) | (to_byte(sum[0] / weight) << 16) |
           (to_byte(sum[1] / weight) << 8) | to_byte(sum[2] / weight);
}

void add(float sum[4], std::uint32_t px, float w) {
    sum[0] += channel(px, 16) * w;
    sum[1] += channel(px, 8) * w;
    sum[2] += channel(px, 0) * w;
    sum[3] += channel(px, 24) * w;
}

// The whole number at or below `v`, within 0..size - 1.
std::uint32_t floor_index(float v, std::uint32_t size) {
    const float f = std::floor(v);
    // The limits are tested while the value is still a float, since casting a negative or too
    // large float to an unsigned type is undefined. `size` must be at least 1, or size - 1 wraps.
    if (f <= 0.0f)
        return 0;
    if (f >= static_cast<float>(size - 1))
        return size - 1;
    return static_cast<std::uint32_t>(f);
}

// The smallest whole number at or above `v`, within 0..size.
std::uint32_t ceil_index(float v, std::uint32_t size) {
    const float c = std::ceil(v);
    if (c <= 0.0f)
        return 0;
    if (c >= static_cast<float>(size))
        return size;
    return static_cast<std::uint32_t>(c);
}

}  // namespace

image scale_image(const image& source, std::uint32_t width, std::uint32_t height,
                  scale_filter filter) {
    image out;
    out.width = std::max(width, 1u);
    out.height = std::max(height, 1u);
    out.argb.assign(std::size_t{out.width} * out.height, 0u);
    if (source.width == 0 || source.height == 0)
        return out;
    const float sx = static_cast<float>(source.width) / static_cast<float>(out.width);
    const float sy = static_cast<float>(source.height) / static_cast<float>(out.height);
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            std::uint32_t px = 0;
            switch (filter) {
                case scale_filter::point: {
                    // Adding 0.5 samples at the target pixel's centre: from 4 pixels to 2, sx is 2
                    // and x = 0, 1 read u = 1, 3.
                    const std::uint32_t u =
                        floor_index((static_cast<float>(x) + 0.5f) * sx, source.width);
                    const std::uint32_t v =
                        floor_index((static_cast<float>(y) + 0.5f) * sy, source.height);
                    px = source.at(u, v);
                    break;
                }
                case scale_filter::linear: {
                    // Taking off 0.5 makes whole numbers fall on source pixel centres. From 2
                    // pixels to 4, x = 1 gives 1.5 * 0.5 - 0.5 = 0.25: three quarters of pixel 0
                    // and one quarter of pixel 1. x = 0 gives -0.25, which the clamp of tu turns
                    // into pixel 0 alone.
                    const float fu = (static_cast<float>(x) + 0.5f) * sx - 0.5f;
                    const float fv = (static_cast<float>(y) + 0.5f) * sy - 0.5f;
                    const std::uint32_t u0 = floor_index(fu, source.width);
                    const std::uint32_t v0 = floor_index(fv, source.height);
                    const std::uint32_t u1 = std::min(u0 + 1, source.width - 1);
                    const std::uint32_t v1 = std::min(v0 + 1, source.height - 1);
                    const float tu = std::clamp(fu - static_cast<float>(u0), 0.0f, 1.0f);
                    const float tv = std::clamp(fv - static_cast<float>(v0), 0.0f, 1.0f);
                    float sum[4] = {};
                    add(sum, source.at(u0, v0), (1 - tu) * (1 - tv));
                    add(sum, source.at(u1, v0), tu * (1 - tv));
                    add(sum, source.at(u0, v1), (1 - tu) * tv);
                    add(sum, source.at(u1, v1), tu * tv);
                    px = mix4(sum, 1.0f);
                    break;
                }
                case scale_filter::box: {
                    // The source span this pixel covers, at least one pixel.
                    const std::uint32_t u0 = floor_index(static_cast<float>(x) * sx, source.width);
                    const std::uint32_t v0 = floor_index(static_cast<float>(y) * sy, source.height);
                    const std::uint32_t u1 =
                        std::max(ceil_index(static_cast<float>(x + 1) * sx, source.width), u0 + 1);
                    const std::uint32_t v1 =
                        std::max(ceil_index(static_cast<float>(y + 1) * sy, source.height), v0 + 1);
                    float sum[4] = {};
                    for (std::uint32_t v = v0; v < v1; ++v) {
                        for (std::uint32_t u = u0; u < u1; ++u)
                            add(sum, source.at(u, v), 1.0f);
                    }
                    px = mix4(sum, static_cast<float>((u1 - u0) * (v1 - v0)));
                    break;
                }
            }
            out.argb[std::size_t{y} * out.width + x] = px;
        }
    }
    return out;
}

image half_image(const image& source) {
    return scale_image(source, std::max(source.width / 2, 1u), std::max(source.height / 2, 1u),
                       scale_filter::box);
}

}  // namespace platform
