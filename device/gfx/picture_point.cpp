#include "device/gfx/picture_point.h"

#include "device/gfx/d3d_application.h"
#include "device/gfx/present_rules.h"
#include "platform/window.h"

namespace gfx {
namespace {

// A coordinate scaled from one size to another, rounded down (a point in a
// margin before the picture stays before it).
std::int32_t Scale(std::int32_t v, std::int32_t to, std::int32_t from) {
    if (from <= 0 || to <= 0 || to == from)
        return v;
    const std::int64_t q = static_cast<std::int64_t>(v) * to;
    return static_cast<std::int32_t>(q / from - (q % from < 0 ? 1 : 0));
}

// The same rounded up: the first pixel of the larger size that scales back
// to `v`, so that a point sent to the window and read back is the point it
// was (a glide of the pointer compares the two).
std::int32_t ScaleUp(std::int32_t v, std::int32_t to, std::int32_t from) {
    if (from <= 0 || to <= 0 || to == from)
        return v;
    const std::int64_t q = static_cast<std::int64_t>(v) * to;
    return static_cast<std::int32_t>(q / from + (q % from > 0 ? 1 : 0));
}

PictureSize ClientSizeOf(void* window, PictureSize picture) {
    if (!window)
        return picture;
    const platform::window::size s = platform::window::client_size(window);
    return PictureSize{s.width, s.height};
}

}  // namespace

POINT ClientToPicture(POINT client, PictureSize picture, PictureSize client_size) {
    const RECT shown =
        PresentRect(picture.width, picture.height, client_size.width, client_size.height);
    return POINT{Scale(client.x - shown.left, picture.width, shown.right - shown.left),
                 Scale(client.y - shown.top, picture.height, shown.bottom - shown.top)};
}

POINT PictureToClient(POINT picture, PictureSize picture_size, PictureSize client_size) {
    const RECT shown =
        PresentRect(picture_size.width, picture_size.height, client_size.width, client_size.height);
    return POINT{shown.left + ScaleUp(picture.x, shown.right - shown.left, picture_size.width),
                 shown.top + ScaleUp(picture.y, shown.bottom - shown.top, picture_size.height)};
}

PictureSize ShownPictureSize(PictureSize fallback) {
    if (g_D3DApplication && g_D3DApplication->present_parameters.BackBufferWidth != 0) {
        const D3DPRESENT_PARAMETERS& pp = g_D3DApplication->present_parameters;
        return PictureSize{static_cast<std::int32_t>(pp.BackBufferWidth),
                           static_cast<std::int32_t>(pp.BackBufferHeight)};
    }
    return fallback;
}

POINT WindowToPicture(void* window, POINT client, PictureSize fallback) {
    const PictureSize picture = ShownPictureSize(fallback);
    return ClientToPicture(client, picture, ClientSizeOf(window, picture));
}

POINT PictureToWindow(void* window, POINT picture, PictureSize fallback) {
    const PictureSize size = ShownPictureSize(fallback);
    return PictureToClient(picture, size, ClientSizeOf(window, size));
}

}  // namespace gfx
