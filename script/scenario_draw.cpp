// The scenario's drawing of its message windows, the message layers of the
// current slot and the hand-over of the display to another mode.

#include <algorithm>
#include <cmath>

#include "app/settings.h"
#include "app/shell_state.h"
#include "base/clock.h"
#include "base/files/file_kinds.h"
#include "base/hresult.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "device/gfx/back_buffer.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/sprite/sprite.h"
#include "device/texture/d3d_plane.h"
#include "script/layers/scenario_layers.h"
#include "script/message/message_text.h"
#include "script/scenario_links.h"
#include "script/scenario_page.h"
#include "script/scenario_touch.h"
#include "script/stage/scenario_stands.h"
#include "script/state/click_wait_icon.h"
#include "script/state/history_port.h"
#include "script/state/layer_port.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"

namespace {

using tavrin::SaturatingTruncate;

std::int32_t Clamp255(std::int32_t v) {
    return std::clamp(v, 0, 255);
}

// The fraction runs towards invisible: callers use 1 - f as opacity, so 0 is fully shown and 1 is
// gone.
double FadeFraction(const ScenarioState& s, int n) {
    return SlotFadeFraction(s.display, n);
}

// Runs `work` with slot `n` as the current slot.
template <typename F>
auto WithSlot(int n, F&& work) {
    // For helpers that work on the current slot and take no slot number. `work` has to return a
    // value, since the result is held while the old slot is put back.
    ScenarioState& s = Scenario();
    const std::int32_t saved = s.display.current;
    s.display.current = n;
    auto result = work();
    s.display.current = saved;
    return result;
}

// Texture and diffuse colour are multiplied for both colour and alpha, which is what lets a
// plane's `color` fade its picture. Depth is tested but not written, so the windows do not hide
// one another through the depth buffer and the order of drawing decides.
void SetWindowStates(gfx::Device* d) {
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_FOGENABLE, 0);
    d->SetRenderState(D3DRS_LIGHTING, 0);
    d->SetRenderState(D3DRS_ZENABLE, 1);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
}

// The back picture and window frame of slot `n`; true when the
// slot's window frame was drawn.
bool DrawBackAndFrame(ScenarioState& s, int n) {
    MessageSlot& slot = s.slots[n];
    const double f = FadeFraction(s, n);
    // An empty name means the standard picture; a name starting with "*" means no back picture and
    // drops a plane loaded earlier.
    const std::u16string name = slot.back_name.empty() ? u"MsgBack.png" : slot.back_name;
    if (!name.empty() && name[0] == u'*') {
        slot.back_plane.reset();
    } else if (!slot.back_plane) {
        if (WithSlot(n, [] { return PrepareWindowFrame(); })) {
            // A picture that cannot be loaded leaves the plane without a
            // texture (and it is not tried again until the plane goes).
            const char16_t* path = CreateFileName(GetReadKindTable(), 5, name.c_str());
            D3D_CreatePlane(path ? path : u"", slot.back_plane.out(), true, 0, D3DFMT_UNKNOWN,
                            D3DPOOL_MANAGED);
        }
    }
    // Asked on each draw, not just when the picture is loaded. If the frame is not ready the back
    // picture may still be drawn, but the slot reports no frame.
    const bool ready = WithSlot(n, [] { return PrepareWindowFrame(); });
    if (D3DPlane* plane = slot.back_plane.get()) {
        const std::uint32_t colour = Settings.WndColor;
        // The fade scales the alpha of the configured window colour. With an alpha of 128 and f =
        // 0.25 this is 128 * (255 - 63) / 255 = 96.
        const std::uint32_t alpha =
            (colour >> 24) * static_cast<std::uint32_t>(255 - SaturatingTruncate(f * 255.0)) / 255;
        plane->color = (std::min<std::uint32_t>(alpha, 255) << 24) | (colour & 0xFFFFFFu);
        plane->flags |= D3DPlane::kColorChanged;
        const POINT at = slot.points[3];
        const float scale = static_cast<float>(Shell.ScreenScale);
        // One coordinate of 0 or more is enough to place the picture; only when both are negative
        // does it take its default place at the left edge of the content.
        if (at.x >= 0 || at.y >= 0) {
            plane->position[0] = static_cast<float>(at.x);
            plane->position[1] = static_cast<float>(at.y);
        } else {
            // `base` is the lower edge of the picture, from which its scaled height is taken: 720
            // with a height of 200 at scale 1.5 puts the top at 420.
            std::int32_t base = Shell.ContentRect.bottom;
            // Slot 1 is measured from the top of the content. `m` is negative for a positive font
            // height, so the subtractions move down: a height of 20 gives m = -22 and k = -31, and
            // the lower edge lies 194 below the content's top.
            if (n == 1) {
                const std::int32_t m = SaturatingTruncate(-1.1 * Shell.InterfaceFontHeight);
                const std::int32_t k = SaturatingTruncate(1.45 * m);
                base = Shell.ContentRect.top - 4 * k - k / 2 + m / 2 - 3 * m;
            }
            plane->position[0] = static_cast<float>(Shell.ContentRect.left);
            plane->position[1] = static_cast<float>(
                base - SaturatingTruncate(static_cast<double>(plane->height) * Shell.ScreenScale));
        }
        plane->scale[0] = plane->scale[1] = scale;
        // At scale 1 each texel falls on one pixel and needs no smoothing; any other scale is
        // filtered.
        plane->filter = Shell.ScreenScale == 1.0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
        plane->flags |= D3DPlane::kTransformChanged;
        // A picture that failed to load leaves a plane without a texture, which is skipped here.
        if ((slot.HoldsPage() || s.display.dual) && slot.layers.texture && plane->texture)
            plane->Draw(true);
    }
    if (!ready || !slot.frame)
        return false;
    const std::int32_t alpha = Clamp255(SaturatingTruncate((1.0 - f) * 255.0));
    // With both slots in use an invisible frame counts as not drawn, and DrawScenario then leaves
    // out that slot's text. With a single slot the text depends on its page instead, so the frame
    // may be drawn at alpha 0.
    if (alpha == 0 && s.display.dual)
        return false;
    slot.frame->color = (static_cast<std::uint32_t>(alpha) << 24) | 0xFFFFFFu;
    slot.frame->Draw(true);
    return true;
}

// The three text planes of slot `n`, then its page goes to the history.
void DrawTextPlanes(ScenarioState& s, int n, gfx::Device* d) {
    MessageSlot& slot = s.slots[n];
    const bool fading = s.display.fade_time != 0.0;
    const D3DTEXTUREFILTERTYPE filter = fading ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    D3DPlane* word = slot.layers.planes[2].get();
    // Kept because the dimming below changes the plane itself; without the restore at the end the
    // colour would be halved again on each draw.
    std::uint32_t saved_colour = word ? word->color : 0;
    if (word && n != (s.display.current & 1)) {
        const std::uint32_t c = word->color;
        // Halves the three colour channels and keeps the alpha. The mask removes the bit each
        // channel receives from its neighbour in the shift: 0xFF204060 becomes 0xFF102030.
        word->color = (c & 0xFF000000u) | ((c >> 1) & 0x7F7F7Fu);
        word->flags |= D3DPlane::kColorChanged;
    }
    // This value of `text_draw_x` means that no place was set, and the planes are drawn where they
    // are.
    if (s.text_draw_x != 0x7FFFFFFF) {
        const std::int32_t r = RubyHeightFor(SaturatingTruncate(1.1 * Shell.InterfaceFontHeight));
        const std::int32_t g = RubyMarginFor(r);
        // From content coordinates to screen pixels: x = 100 at scale 1.5 with the content's left
        // edge at 40 gives 190.
        const POINT p{
            SaturatingTruncate(s.text_draw_x * Shell.ScreenScale + Shell.ContentRect.left),
            SaturatingTruncate(s.text_draw_y * Shell.ScreenScale + Shell.ContentRect.top)};
        for (int i = 0; i < 3; ++i) {
            D3DPlane* plane = slot.layers.planes[i].get();
            if (!plane)
                continue;
            // The move is for this draw only. The callback runs after the change and again after
            // the restore, so that what it derives from the plane matches the position each time.
            const float saved[3] = {plane->position[0], plane->position[1], plane->position[2]};
            // The first plane lies 2 pixels right of and below the other two.
            const float extra = i == 0 ? 2.0f : 0.0f;
            plane->position[0] = static_cast<float>(p.x + r - g) + extra;
            plane->position[1] = static_cast<float>(p.y - g) + extra;
            plane->position[2] = 0.0f;
            plane->flags |= D3DPlane::kTransformChanged;
            plane->RunCallback(0.0);
            plane->Draw(true);
            std::copy(saved, saved + 3, plane->position);
            plane->flags |= D3DPlane::kTransformChanged;
            plane->RunCallback(0.0);
        }
    } else {
        for (const Ref<D3DPlane>& plane : slot.layers.planes)
            if (plane)
                plane->Draw(true);
    }
    if (word && n != (s.display.current & 1)) {
        word->color = saved_colour;
        word->flags |= D3DPlane::kColorChanged;
    }
    // Only a current slot that is shown commits its page, and not while the history window is open
    // or recording is switched off.
    if (s.display.state[n] == kDisplayShownCurrent && !History().BacklogShown() &&
        !GetSystemFlag(kFlagDisableRecord))
        History().CommitBacklogEntry();
}

}  // namespace

double GetScenarioClock() {
    return GetHighResolutionTime();
}

void ResetRenderTargetToBackBuffer() {
    gfx::Device* d = D3D_CurrentDevice();
    if (!d)
        return;
    gfx::BackBuffer back;
    // If the back buffer cannot be had, the render target stays as it is.
    if (SUCCEEDED(gfx::GrabBackBuffer(d, back)))
        d->SetRenderTarget(0, back.surface.get());
}

void RefreshMessagePlanes() {
    for (MessageSlot& slot : Scenario().slots) {
        D3DPlane* planes[4] = {slot.back_plane.get(), slot.layers.planes[0].get(),
                               slot.layers.planes[1].get(), slot.layers.planes[2].get()};
        for (D3DPlane* plane : planes) {
            if (!plane || !plane->callback)
                continue;
            // A failing callback is logged and the remaining planes are still refreshed.
            const HRESULT hr = plane->RunCallback(0.0);
            if (SUCCEEDED(hr))
                continue;
            const std::u16string name = plane->name ? *plane->name : std::u16string(u"no name");
            LogPrintfW(u"%S: %S \"%s\"", "RefreshMessagePlanes", GetHResultText(hr), name);
        }
    }
}

// Works on the current slot, so the caller has to select the slot first. The result is that of
// PrepareMessageLayers; a window frame that is not ready does not count as a failure.
bool PrepareCurrentLayers() {
    ScenarioState& s = Scenario();
    MessageSlot& slot = s.Current();
    PrepareWindowFrame();  // a window without frame still has its layers
    MessageLayerPlacement placement;
    placement.slot = s.display.current & 1;
    // The shell's size is the fallback; the real size of the back buffer replaces it when there is
    // a device to ask.
    placement.screen_width = Shell.ScreenWidth;
    placement.back_buffer_height = Shell.ScreenHeight;
    if (g_D3DApplication && g_D3DApplication->device) {
        gfx::BackBuffer back;
        if (SUCCEEDED(gfx::GrabBackBuffer(g_D3DApplication->device, back))) {
            placement.screen_width = static_cast<std::int32_t>(back.width);
            placement.back_buffer_height = static_cast<std::int32_t>(back.height);
        }
    }
    // The higher of the two points is the top, since y grows downwards: 560 and 600 give 560.
    placement.slot_top = std::min(slot.points[1].y, slot.points[2].y);
    placement.top_left = POINT{0, placement.slot_top};
    return PrepareMessageLayers(slot.layers, placement, &s.display);
}

void ClearScenarioDisplay(bool clear_layers) {
    ScenarioState& s = Scenario();
    // Holds for one call: the request is used up here and overrules `clear_layers`, which also
    // keeps the steps and touch areas tested at the end.
    if (s.keep_layers_once) {
        s.keep_layers_once = false;
        clear_layers = false;
    }
    if (clear_layers)
        RemoveLayers(nullptr);
    ClearLinks();
    for (MessageSlot& slot : s.slots) {
        slot.Reset();
        slot.face_side = 0;
    }
    // Both slots were reset above, so the display goes back to a single hidden slot, number 0.
    s.display.dual = false;
    s.display.current = 0;
    s.display.state[0] = s.display.state[1] = kDisplayHidden;
    s.page.events.Clear();
    DestroyWindowButtons();
    ClearModeLatches();
    ReleaseClickWaitIcon();
    s.click_flags = 0;
    ClearFontCache();
    // Pending steps and touch areas share the fate of the layers: whoever keeps the layers keeps
    // these too.
    if (clear_layers) {
        s.steps.clear();
        ClearTouchAreas();
    }
}

// The order of the calls is the order of painting: layers, history window, back pictures and
// frames, faces, buttons, surface planes, texts and last the click-wait icon. Whatever comes later
// covers what came before.
void DrawScenario() {
    ScenarioState& s = Scenario();
    gfx::Device* d = D3D_CurrentDevice();
    // The layers over the mode below (or the background colour).
    ResetRenderTargetToBackBuffer();
    Layers().DrawScenarioLayers();
    // The periodic layer step, the history window, the buttons and the icon's mode.
    Layers().RunPeriodicLayerStep();
    History().DrawBacklog();
    RefreshButtonEnabled();
    FollowModeLatches();
    SyncModeIndicator();
    // Tested only here, so that the periodic layer step, the button states and the mode latches
    // are still served without a device. The window states are set after the layers because
    // drawing those may leave other states behind.
    if (!d)
        return;
    // The window pictures.
    SetWindowStates(d);
    const std::int32_t current = s.display.current & 1;
    // Back pictures and frames, the slot that is not current first.
    bool frame_drawn[2] = {false, false};
    // Where the two windows overlap, the current one ends up on top.
    for (int n : {1 - current, current})
        frame_drawn[n] = DrawBackAndFrame(s, n);
    DrawSlotFaces();
    // The buttons over the frames, then each drawn slot's text.
    bool drawn[2] = {false, false};
    // With both slots in use the text follows its frame, so a slot faded out fully loses both;
    // otherwise holding a page is enough, even without a frame.
    for (int n = 0; n < 2; ++n)
        drawn[n] = s.display.dual ? frame_drawn[n] : s.slots[n].HoldsPage();
    if (frame_drawn[0] || frame_drawn[1]) {
        const double f = FadeFraction(s, current);
        // The buttons fade with the current slot and take the mode opacity as well: f = 0.5 and
        // opacity 0.5 give 63.
        DrawWindowButtons(Clamp255(SaturatingTruncate((1.0 - f) * s.Modes().opacity * 255.0)));
    }
    for (int n = 0; n < 2; ++n) {
        MessageSlot& slot = s.slots[n];
        if (drawn[n] && slot.layers.texture && slot.surface_plane) {
            // The addressing modes are read first and put back after the draw, so the clamping
            // stays local to this plane.
            std::uint32_t u = 0, v = 0;
            d->GetSamplerState(0, D3DSAMP_ADDRESSU, &u);
            d->GetSamplerState(0, D3DSAMP_ADDRESSV, &v);
            d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
            slot.surface_plane->Draw(true);
            d->SetSamplerState(0, D3DSAMP_ADDRESSU, u);
            d->SetSamplerState(0, D3DSAMP_ADDRESSV, v);
        }
    }
    // A loop of its own, so that the surface planes of both slots lie beneath the texts of both.
    for (int n = 0; n < 2; ++n)
        if (drawn[n] && s.slots[n].layers.texture)
            DrawTextPlanes(s, n, d);
    // The blend back to its default, then the click-wait icon.
    s.display.current = current;
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawClickWaitIcon();
}
