/*
 * Keeps a message's text in an off-screen texture and shows it through planes whose callback
 * shifts and darkens them as the message window fades. PrepareMessageLayers must succeed before
 * text is drawn, since it makes the texture and leaves it bound as render target 0.
 * DrawMessageString then writes a string twice, once into each half. MessageEventQueue holds
 * strings with due times and passes them to DrawMessageString once the clock reaches them. The
 * planes reach their window state through static bindings, one per slot and plane.
 */
#include "script/message/message_layers.h"

#include <cmath>
#include <utility>

#include "base/log.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_plane.h"
#include "device/texture/d3d_texture.h"
#include "script/message/window_display.h"

namespace {

constexpr std::uint32_t kMaskColour = 0xFFC0C0C0u;
constexpr std::uint32_t kPageColour = 0xFF000000u;

// Static because a plane keeps a raw pointer to its entry as user_data. Two layer objects prepared
// for the same slot would share, and overwrite, the same entries.
MessagePlaneBinding g_bindings[2][3];

std::uint32_t PowerOfTwoAbove(std::uint32_t size) {
    std::uint32_t p = 1;
    // The second test stops p at the top bit: one more shift would make it 0, and for sizes of
    // 0x80000000 or more the loop would never end.
    while (p <= size && p < 0x80000000u)
        p <<= 1;
    return p;
}

std::int32_t TruncateToInt(double value) {
    return static_cast<std::int32_t>(std::trunc(value));
}

const char16_t* const kPlaneNames[2][3] = {
    {u"MSG SHADOW", u"MSG MASK", u"MSG WORD"},
    {u"UpperMSG SHADOW", u"UpperMSG MASK", u"UpperMSG WORD"},
};

}  // namespace

MessageTextureSize MessageTextureSizeFor(std::uint32_t width, std::uint32_t height,
                                         bool power_of_two, bool square) {
    MessageTextureSize size{width, height};
    if (power_of_two) {
        size.width = PowerOfTwoAbove(size.width);
        size.height = PowerOfTwoAbove(size.height);
    }
    // Runs after the rounding, so a wanted 1280 x 400 with both limits goes to 2048 x 512 and then
    // to 2048 x 2048.
    if (square && size.height < size.width)
        size.height = size.width;
    return size;
}

// The shadow (index 0) moves up and left while the other planes move down and right, so they drift
// apart as the fade fraction grows. A fraction of 0.25 gives offsets of -1 and +1 and a grey of
// 191 (191.25 truncated), colour 0xFFBFBFBF. The clamp keeps a fraction outside 0 to 1 from
// spilling into the neighbouring colour bytes.
MessagePlaneLook MessagePlaneLookFor(double fade_time, bool current_slot_shown, int index) {
    const double f = WindowFadeFraction(fade_time, current_slot_shown);
    const double v = 255.0 - 255.0 * f;
    const std::uint32_t grey =
        static_cast<std::uint32_t>(TruncateToInt(v < 0 ? 0 : (v > 255 ? 255 : v)));
    MessagePlaneLook look;
    look.offset = index == 0 ? -4.0 * f : 4.0 * f;
    look.colour = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
    return look;
}

MessageSlotLayers::MessageSlotLayers() = default;
MessageSlotLayers::~MessageSlotLayers() = default;

void MessageSlotLayers::Release() {
    for (Ref<D3DPlane>& plane : planes)
        plane.reset();
    texture.reset();
}

// Computes the position from the stored base each time instead of adding to the current one, so
// offsets don't pile up from call to call. A binding without a display is treated as a shown slot
// with fade time 0.
std::int32_t MessagePlaneCallback(D3DPlane* plane, double, void* data) {
    const auto* b = static_cast<const MessagePlaneBinding*>(data);
    if (!plane || !b)
        return 0;
    double fade = 0.0;
    bool shown = true;
    if (b->display) {
        fade = b->display->fade_time;
        shown = b->display->state[b->display->current] == kDisplayShownCurrent;
    }
    const MessagePlaneLook look = MessagePlaneLookFor(fade, shown, b->index);
    plane->position[0] = b->base_x + static_cast<float>(look.offset);
    plane->position[1] = b->base_y + static_cast<float>(look.offset);
    plane->color = look.colour;
    plane->flags |= D3DPlane::kTransformChanged | D3DPlane::kColorChanged;
    return 1;
}

bool PrepareMessageLayers(MessageSlotLayers& layers, const MessageLayerPlacement& placement,
                          const MessageWindowDisplay* display) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return false;
    const std::int32_t slot = placement.slot == 1 ? 1 : 0;
    // An existing texture is reused as it is: a changed placement or display has no effect until
    // Release has been called.
    if (!layers.texture) {
        // The half reaches from the slot's top to the bottom of the back buffer. With a height of
        // 720 and a top at 520 it is 200, so the texture must hold 400 rows.
        const std::int32_t half = placement.back_buffer_height - placement.slot_top;
        if (half <= 0 || placement.screen_width <= 0)
            return false;
        const D3DCAPS9& caps = g_D3DApplication->caps;
        const MessageTextureSize size = MessageTextureSizeFor(
            static_cast<std::uint32_t>(placement.screen_width),
            static_cast<std::uint32_t>(2 * half), (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0,
            (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0);
        Ref<D3DTexture> texture;
        HRESULT hr = D3D_CreateTexture(size.width, texture.out(), size.height,
                                       D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT);
        // Second try, for devices that refuse a 16-bit render target: the format is left open.
        if (FAILED(hr))
            hr = D3D_CreateTexture(size.width, texture.out(), size.height, D3DUSAGE_RENDERTARGET,
                                   D3DFMT_UNKNOWN, D3DPOOL_DEFAULT);
        if (FAILED(hr) || !texture)
            return false;
        texture->SetName(slot == 0 ? u"MSG" : u"UpperMSG");
        texture->ColorFill(nullptr, kPageColour);
        layers.texture = std::move(texture);
        layers.half_height = half;
        layers.top_left = placement.top_left;
        const std::int32_t w = placement.screen_width;
        // Shadow and mask both show the upper half; the word plane shows the lower half. The
        // rectangles use the wanted size, not the rounded one, so the spare texels stay off the
        // screen.
        const RECT sources[3] = {RECT{0, 0, w, half}, RECT{0, 0, w, half},
                                 RECT{0, half, w, 2 * half}};
        for (int i = 0; i < 3; ++i) {
            Ref<D3DPlane>& plane = layers.planes[i];
            if (FAILED(
                    D3D_CreatePlaneFromTexture(layers.texture.get(), plane.out(), &sources[i])) ||
                !plane) {
                // Drops the texture as well; otherwise the next call would find it, skip this
                // block and run with missing planes.
                layers.Release();
                return false;
            }
            plane->name = std::u16string(kPlaneNames[slot][i]);
            // The shadow rests two pixels right of and below the text, even when no fade offset
            // applies.
            const float shift = i == 0 ? 2.0f : 0.0f;
            MessagePlaneBinding& b = g_bindings[slot][i];
            b = MessagePlaneBinding{display, slot, i,
                                    static_cast<float>(placement.top_left.x) + shift,
                                    static_cast<float>(placement.top_left.y) + shift};
            plane->position[0] = b.base_x;
            plane->position[1] = b.base_y;
            // Shadow and mask darken: the screen is multiplied by one minus the source colour. The
            // word plane then adds its colour on top. Black leaves the screen unchanged under both
            // blends, which is why an empty page is filled with black.
            plane->source_blend = i == 2 ? D3DBLEND_ONE : D3DBLEND_ZERO;
            plane->destination_blend = i == 2 ? D3DBLEND_ONE : D3DBLEND_INVSRCCOLOR;
            plane->callback = &MessagePlaneCallback;
            plane->user_data = &b;
            plane->flags |= D3DPlane::kTransformChanged;
        }
    }
    gfx::Texture* texture2d = layers.texture->texture2d();
    Ref<gfx::Surface> surface;
    if (!texture2d || FAILED(texture2d->GetSurfaceLevel(0, surface.out())) || !surface)
        return false;
    // The former render target is neither saved nor restored here, so the caller must bind its own
    // again after drawing text.
    if (FAILED(device->SetRenderTarget(0, surface.get())))
        return false;
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    return true;
}

void ClearMessageTexture(MessageSlotLayers& layers) {
    if (layers.texture)
        layers.texture->ColorFill(nullptr, kPageColour);
}

// Needs the message texture bound as the render target. Returns without moving the pen when there
// is no font or no text.
void DrawMessageString(D3DFont* font, std::uint32_t colour, POINT& pen, std::u16string_view text,
                       std::int32_t mode, std::int32_t half_height) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!font || !font->shared || text.empty())
        return;
    std::uint32_t saved_reference = 0;
    if (device) {
        device->GetRenderState(D3DRS_ALPHAREF, &saved_reference);
        device->SetRenderState(D3DRS_ALPHAREF, 1);
    }
    const char16_t* begin = text.data();
    const char16_t* end = begin + text.size();
    // The mask never takes the text's colour tags.
    const std::uint32_t plain = font->flags | kFontIgnoreColourTags;
    D3DCOLOR pending = 0;
    D3DCOLOR current = kMaskColour;
    D3DFont::Draw(font->shared.get(), pen.x, pen.y, nullptr, 0, begin, end, &font->scale, plain,
                  kMaskColour, &pending, &current, &font->user_icon);
    // Both colour variables are set anew, so nothing the mask pass left in them reaches the word
    // pass.
    pending = 0;
    current = colour;
    D3DFont::Draw(font->shared.get(), pen.x, pen.y + half_height, nullptr, 0, begin, end,
                  &font->scale, mode == 1 ? plain : font->flags, colour, &pending, &current,
                  &font->user_icon);
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The pen moves only when measuring succeeds, and only in x; line breaks are up to the caller.
    if (SUCCEEDED(D3DFont::GetTextExtent(font->shared.get(), begin, end, &font->scale, font->flags,
                                         &width, &height, nullptr)))
        pen.x += width;
    if (device)
        device->SetRenderState(D3DRS_ALPHAREF, saved_reference);
}

MessageEventQueue::MessageEventQueue() = default;
MessageEventQueue::~MessageEventQueue() = default;

// A negative `due` marks a fired event, so an event added with one would never be drawn.
void MessageEventQueue::Add(double due, std::int32_t x, std::int32_t y, D3DFont* font,
                            std::uint32_t colour, std::u16string text) {
    events_.push_back(
        MessageEvent{due, x, y, Ref<D3DFont>::share(font), colour, std::move(text), 0});
}

std::size_t MessageEventQueue::Fire(double clock, bool layers_ready, std::int32_t half_height) {
    if (!layers_ready)
        return 0;
    std::size_t fired = 0;
    // The whole list is scanned, so events need not be sorted by time; those due together are
    // drawn in the order they were added. With dues 0.0, 0.5 and 1.0, a clock of 0.5 fires the
    // first two and returns 2.
    for (MessageEvent& e : events_) {
        if (e.due < 0.0 || e.due > clock)
            continue;
        POINT pen{e.x, e.y};
        DrawMessageString(e.font.get(), e.colour, pen, e.text, 0, half_height);
        // Fired events stay in the list, marked, until Clear.
        e.due = -1.0;
        ++fired;
    }
    return fired;
}

// The clock must not be negative, or the pending events would count as fired without being drawn.
void MessageEventQueue::MakeDue(double clock) {
    for (MessageEvent& e : events_)
        if (e.due >= 0.0 && e.due > clock)
            e.due = clock;
}

// An empty queue counts as done.
bool MessageEventQueue::AllMessageEventsDone() const {
    for (const MessageEvent& e : events_)
        if (e.due >= 0.0)
            return false;
    return true;
}

// Also drops events that haven't fired, without drawing them.
void MessageEventQueue::Clear() {
    events_.clear();
}
