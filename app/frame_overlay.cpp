/*
 * Builds a short status text from the frame counters, the device's display mode and the pointer
 * position, and draws it twice at the corner of the content rectangle. The font is made on the
 * first draw that gets that far and then stays in a function-local static shared by the drawing
 * and release functions. After a release the slot is empty, so a further draw would make the font
 * again.
 */
#include "app/frame_overlay.h"

#include <algorithm>
#include <cmath>

#include "app/cursor.h"
#include "app/interface_text.h"
#include "app/screen_mode.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "base/ref.h"
#include "base/text/font_descriptions.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_format_name.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "platform/format.h"
#include "platform/input_events.h"

namespace {

Ref<D3DFont>& OverlayFont() {
    static Ref<D3DFont> font;
    return font;
}

// The screen width matters only while the slot is empty; a font already made keeps its height
// until the slot is reset.
D3DFont* GetOverlayFont() {
    return InterfaceFont(OverlayFont(), 2, FrameOverlayFontHeight(Shell.ScreenWidth));
}

}  // namespace

int FrameOverlayFontHeight(int width) {
    // Width 1920 gives sqrt(1.5) = 1.22, so 15.9 and a height of 15; width 1024 gives a root below
    // 1, which is raised to 1, so 13.
    return static_cast<int>(13.0 * std::max(1.0, std::sqrt(width / 1280.0)));
}

std::u16string FrameOverlayText() {
    // The counted second runs slightly over one second, so the count is divided by its real
    // length: 61 frames in 1.02 s show as 59.80. The floor of 0.01 keeps a zero length from
    // dividing.
    const double fps =
        Shell.Frame.frames_per_second / std::max(0.01, Shell.Frame.last_second_length);
    const char16_t* recording = platform::input::scroll_lock_on() ? u" REC" : u"";
    std::uint32_t refresh = 0;
    const char* display_format = "";
    const char* depth_format = "";
    if (D3DApplication* app = g_D3DApplication) {
        D3DDISPLAYMODE mode{};
        // Without a device object or when the query fails, the refresh rate stays 0 and the text
        // is still built.
        if (app->d3d && SUCCEEDED(app->d3d->GetAdapterDisplayMode(app->adapter, &mode)))
            refresh = mode.RefreshRate;
        std::int32_t bits = 0;
        display_format = D3D_FormatName(app->present_parameters.BackBufferFormat, &bits);
        depth_format = D3D_FormatName(app->present_parameters.AutoDepthStencilFormat, &bits);
    }
    POINT at{};
    GetPointerPosition(&at);
    return platform::format(
        u"FPS=%.02f%s\n%dx%d(%s:%dHz)\n%S(%S)\n(%ld,%ld)", fps, recording, Shell.ScreenWidth,
        Shell.ScreenHeight, DeviceIsExclusiveFullscreen() ? u"Full" : u"Win", refresh,
        display_format ? display_format : "", depth_format ? depth_format : "", at.x, at.y);
}

void DrawFrameOverlay() {
    if (Shell.OverlayFlag == 0)
        return;
    D3DApplication* app = g_D3DApplication;
    if (!app || !app->device)
        return;
    SetInterfaceTextStates(app->device);
    D3DFont* font = GetOverlayFont();
    if (!font)
        return;
    const std::u16string text = FrameOverlayText();
    const std::int32_t x = Shell.ContentRect.left;
    const std::int32_t y = Shell.ContentRect.top;
    // The black copy goes first, two pixels right and down, so the green one lies over it as text
    // over its shadow.
    DrawInterfaceText(font, x + 2, y + 2, text, 0xFF000000u);
    DrawInterfaceText(font, x, y, text, 0xFF00FF00u);
}

void ReleaseFrameOverlay() {
    OverlayFont().reset();
}
