#pragma once

// A sample of the standard menu skins in one picture, for the developer
// tool and the skin pictures' tests: vertical stripes, a framed box whose
// panel lies over the blurred stripes, a vertical and a horizontal scroll
// bar, the four arrow buttons and the cursor highlight over one cell. The
// skins take their pictures "frame0".."frame5" from the bitmap file kind, as
// in the game.

#include <cstdint>
#include <vector>

#include "platform/win32_types.h"

namespace gfx {
class Device;
}

namespace menu2 {

// Where everything lies in the sample, in back-buffer pixels.
struct SSkinPreviewLayout {
    static constexpr std::uint32_t width = 320;
    static constexpr std::uint32_t height = 240;
    // Stripes `stripe` pixels wide, starting at x = 0 with the first colour.
    static constexpr std::int32_t stripe = 8;
    static constexpr std::uint32_t stripeColours[2] = {0xFFE8B040u, 0xFF203870u};
    // The frame's content rectangle.
    static constexpr float frameX = 40.0f;
    static constexpr float frameY = 32.0f;
    static constexpr float frameWidth = 240.0f;
    static constexpr float frameHeight = 176.0f;
    // The arrow buttons' centres, by direction (up, left, down, right).
    static constexpr float arrowX[4] = {160.0f, 58.0f, 160.0f, 262.0f};
    static constexpr float arrowY[4] = {50.0f, 120.0f, 190.0f, 120.0f};
    // The vertical bar runs down from (x, y), the horizontal bar (turned)
    // right from (x, y); both 80 pixels long, ranges 0..100.
    static constexpr float verticalBarX = 226.0f;
    static constexpr float verticalBarY = 80.0f;
    static constexpr float horizontalBarX = 88.0f;
    static constexpr float horizontalBarY = 154.0f;
    static constexpr float barLength = 80.0f;
    static constexpr float verticalPage = 0.3f;
    static constexpr std::int32_t verticalPosition = 40;
    static constexpr float horizontalPage = 0.4f;
    static constexpr std::int32_t horizontalPosition = 75;
    // The cursor highlight's cell.
    static constexpr float cursorX = 80.0f;
    static constexpr float cursorY = 76.0f;
    static constexpr float cursorWidth = 120.0f;
    static constexpr float cursorHeight = 28.0f;
};

// The indices k of the pictures "frame<k>" (0..5) that cannot be loaded now.
std::vector<int> MissingSkinPictures();

// Draws the sample between BeginScene and EndScene on `device`, the device
// owner's device, whose back buffer should be SSkinPreviewLayout's size. The
// 2D state block is held while the skins draw; stage 0 is left modulating
// the texture by the vertex colour (colour and alpha). Skins whose pictures
// are missing draw nothing. Returns the first failure of the scene and the
// clears, else D3D_OK.
HRESULT DrawSkinPreview(gfx::Device* device);

}  // namespace menu2
