#pragma once

// Resizing decoded pictures (platform/image.h) for textures: point and
// bilinear sampling, and the box filter that halves a picture for the next
// mip level.

#include <cstdint>

#include "platform/image.h"

namespace platform {

enum class scale_filter { point, linear, box };

// `source` resized to width x height (both at least 1). Point takes the
// nearest pixel; linear interpolates between the four nearest pixel centres
// (edges clamped); box averages the source pixels each target pixel covers.
image scale_image(const image& source, std::uint32_t width, std::uint32_t height,
                  scale_filter filter);

// The next mip level: half the size (at least 1), box-filtered.
image half_image(const image& source);

}  // namespace platform
