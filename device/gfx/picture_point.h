#pragma once

// Window pixels and picture pixels. The device shows its back buffer (the
// picture) in the client area of its window through gfx::PresentRect:
// scaled with its aspect kept and centred between black margins. The game
// lays out, draws and hit-tests in picture pixels, while the window system
// reports and moves the pointer in client pixels. These functions are the
// one conversion between the two, both ways; every reader and mover of the
// pointer goes through them, so that a window, a menu, a question and the
// message window's bar pick what is drawn under the pointer at any scale.

#include <cstdint>

#include "device/gfx/d3d_records.h"

namespace gfx {

struct PictureSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A point of a client area of `client` to the picture of `picture` shown in
// it (coordinates scale down), and back (to the first client pixel
// that shows the picture pixel, so that a picture point sent to the window
// reads back as itself wherever the picture is shown at a scale of 1 or
// more). A point in a margin maps outside the picture (below 0 or at or
// past its size). Sizes of 0 or below map a point to itself.
POINT ClientToPicture(POINT client, PictureSize picture, PictureSize client_size);
POINT PictureToClient(POINT picture, PictureSize picture_size, PictureSize client_size);

// The picture of the device (the back buffer of its present parameters, or
// `fallback` while there is no device) in the client area of `window` (a
// native window of the window layer; null: a client of the picture's size).
PictureSize ShownPictureSize(PictureSize fallback = {});
POINT WindowToPicture(void* window, POINT client, PictureSize fallback = {});
POINT PictureToWindow(void* window, POINT picture, PictureSize fallback = {});

}  // namespace gfx
