#pragma once

// Display names and sizes of pixel formats, for the device reports.

#include <cstdint>

#include "device/gfx/d3d_constants.h"

// The D3DFMT_ name without its prefix ("X8R8G8B8") and, through `bits` when
// given, the bits per pixel (0 for block-compressed and packed formats);
// "Unknown" and 0 for any other format.
const char* D3D_FormatName(D3DFORMAT format, std::int32_t* bits);
