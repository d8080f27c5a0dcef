// Drawing text: the walk over segments, tags and line breaks, and the glyph
// quads.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "base/text/grapheme.h"
#include "device/common/d3d_log.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "device/text/d3d_font_local.h"
#include "device/text/d3d_font_segment.h"
#include "device/text/d3d_font_tags.h"
#include "device/texture/d3d_texture.h"

namespace {

// FVF D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1.
struct GlyphVertex {
    // The order follows the FVF layout of Direct3D: position with rhw, then diffuse colour, then
    // texture coordinates. Coordinates are already in screen pixels.
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
// Seven members of four bytes. The size is passed as the vertex stride, so padding would shift the
// fields the device reads.
static_assert(sizeof(GlyphVertex) == 28);
constexpr std::uint32_t kGlyphFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Stands in when the caller gives no offsets. It needs static lifetime because the draw state
// keeps a pointer to it.
const D3DXVECTOR2 kNoOffset{0.0f, 0.0f};

// The size of render target 0.
HRESULT RenderTargetSize(std::uint32_t* width, std::uint32_t* height) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return E_FAIL;
    gfx::Surface* target = nullptr;
    // GetRenderTarget adds a reference to the surface, so it is released before the description's
    // result is looked at. The outputs are written only on success.
    HRESULT hr = device->GetRenderTarget(0, &target);
    if (FAILED(hr))
        return hr;
    D3DSURFACE_DESC desc{};
    hr = target->GetDesc(&desc);
    target->Release();
    if (SUCCEEDED(hr)) {
        *width = desc.Width;
        *height = desc.Height;
    }
    return hr;
}

// Pen positions within one pixel of whole numbers: the corner truncated.
float TruncatePixel(float value) {
    return std::trunc(value);
}

// Half-up to whole pixels (floor of value + 0.5).
std::int32_t FloorHalfUp(float value) {
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, unlike RoundToInt. Icons
    // either side of the screen edge are thus rounded the same way.
    return TruncateToInt(std::floor(double{value} + 0.5));
}

// Saves a texture-stage or sampler value and sets another; restores on exit.
class SavedStageState {
public:
    // Works on stage 0. The device is not referenced, so it has to outlive the object.
    SavedStageState(gfx::Device* device, D3DTEXTURESTAGESTATETYPE type, std::uint32_t value)
        : device_(device), type_(type) {
        // The old value is written back only if it could be read; otherwise the destructor would
        // set a made-up 0.
        saved_ok_ = SUCCEEDED(device_->GetTextureStageState(0, type_, &saved_));
        device_->SetTextureStageState(0, type_, value);
    }
    ~SavedStageState() {
        if (saved_ok_)
            device_->SetTextureStageState(0, type_, saved_);
    }
    // A copy would restore the state a second time, perhaps after someone else had changed it.
    SavedStageState(const SavedStageState&) = delete;
    SavedStageState& operator=(const SavedStageState&) = delete;

private:
    gfx::Device* device_;
    D3DTEXTURESTAGESTATETYPE type_;
    std::uint32_t saved_ = 0;
    bool saved_ok_ = false;
};

class SavedSamplerState {
public:
    // The same save, set and restore for a state of sampler 0.
    SavedSamplerState(gfx::Device* device, D3DSAMPLERSTATETYPE type, std::uint32_t value)
        : device_(device), type_(type) {
        saved_ok_ = SUCCEEDED(device_->GetSamplerState(0, type_, &saved_));
        device_->SetSamplerState(0, type_, value);
    }
    ~SavedSamplerState() {
        if (saved_ok_)
            device_->SetSamplerState(0, type_, saved_);
    }
    SavedSamplerState(const SavedSamplerState&) = delete;
    SavedSamplerState& operator=(const SavedSamplerState&) = delete;

private:
    gfx::Device* device_;
    D3DSAMPLERSTATETYPE type_;
    std::uint32_t saved_ = 0;
    bool saved_ok_ = false;
};

// Corners of a quad, top-left, top-right, bottom-left, bottom-right, turned
// by `angle` about the quad's centre.
void TurnQuad(GlyphVertex (&corners)[4], float angle) {
    // Leaves unturned corners exactly as they are, without rounding from the arithmetic below.
    if (angle == 0.0f)
        return;
    // Corners 0 and 3 are opposite, so their midpoint is the centre.
    const float cx = (corners[0].x + corners[3].x) * 0.5f;
    const float cy = (corners[0].y + corners[3].y) * 0.5f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (GlyphVertex& v : corners) {
        const float dx = v.x - cx;
        const float dy = v.y - cy;
        // Screen y grows downward, so a positive angle turns clockwise: a corner 10 to the right
        // of the centre goes, at a quarter turn, to 10 below it.
        v.x = cx + dx * c - dy * s;
        v.y = cy + dx * s + dy * c;
    }
}

// The font's own icon sheet comes first, then the common default. The default is copied under the
// lock, and the returned pointer keeps the sheet alive while it is drawn.
D3DFontUserIconPtr SheetFor(const D3DFontDrawState& state) {
    if (state.icons && *state.icons)
        return *state.icons;
    D3DFontGlobals& g = FontGlobals();
    CCriticalSectionScope lock(g.font_lock);
    return g.default_icon;
}

}  // namespace

// Draws one glyph rectangle of a page at the pen, cut to the render target, once for each offset.
// The pen is left alone; DrawSegment moves it.
HRESULT D3DFont::DrawGlyphQuad(D3DFontDrawState& state, const RECT& glyph,
                               const D3DTexture* texture) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device || !texture)
        return E_FAIL;
    const D3DXVECTOR2 scale = state.scale;
    // The source rectangle is in texels and the destination in pixels; the scale links the two.
    // The tag's shift is added here and not to the pen, so it does not build up along the line.
    float src[4] = {static_cast<float>(glyph.left), static_cast<float>(glyph.top),
                    static_cast<float>(glyph.right), static_cast<float>(glyph.bottom)};
    const float left = state.pen_x + state.transform.x;
    const float top = state.pen_y + state.transform.y;
    float dst[4] = {left, top, left + (src[2] - src[0]) * scale.x,
                    top + (src[3] - src[1]) * scale.y};
    const float clip[4] = {static_cast<float>(state.clip.left), static_cast<float>(state.clip.top),
                           static_cast<float>(state.clip.right),
                           static_cast<float>(state.clip.bottom)};
    // A glyph wholly outside is a success with nothing drawn. Touching an edge counts as outside.
    if (dst[2] <= clip[0] || dst[0] >= clip[2] || dst[3] <= clip[1] || dst[1] >= clip[3])
        return S_OK;
    // Cut to the clip rectangle, the texture rectangle in proportion.
    if (dst[0] < clip[0] && scale.x != 0.0f) {
        // At scale 2 a left edge at -6 is cut to 0, and the source moves in by 3 texels, so the
        // visible part keeps its place. The tests for scale 0 in these four cuts prevent a
        // division by zero.
        src[0] += (clip[0] - dst[0]) / scale.x;
        dst[0] = clip[0];
    }
    if (dst[1] < clip[1] && scale.y != 0.0f) {
        src[1] += (clip[1] - dst[1]) / scale.y;
        dst[1] = clip[1];
    }
    if (dst[2] > clip[2] && scale.x != 0.0f) {
        src[2] -= (dst[2] - clip[2]) / scale.x;
        dst[2] = clip[2];
    }
    if (dst[3] > clip[3] && scale.y != 0.0f) {
        src[3] -= (dst[3] - clip[3]) / scale.y;
        dst[3] = clip[3];
    }
    const bool unscaled = scale.x == 1.0f && scale.y == 1.0f;
    // At natural size the corners go to whole pixels, so the glyph is not blurred by lying between
    // them: 10.6 becomes 10. Scaled text keeps its fractions.
    if (unscaled) {
        for (float& d : dst)
            d = TruncatePixel(d);
    }

    // A8 glyphs have no colour of their own: stage 0 takes white from its
    // constant.
    std::optional<SavedStageState> colour_arg;
    // Optional because they are needed for one format only, yet must last until the function
    // returns, so that both ways of drawing below run with the states set.
    std::optional<SavedStageState> constant;
    if (GlyphPageFormat(texture) == D3DFMT_A8) {
        colour_arg.emplace(device, D3DTSS_COLORARG1, D3DTA_CONSTANT);
        constant.emplace(device, D3DTSS_CONSTANT, 0xFFFFFFFFu);
    }

    const bool single =
        state.offset_count == 1 && state.offsets[0].x == 0.0f && state.offsets[0].y == 0.0f;
    // Plain text takes the short way through the texture's own rectangle drawing. Any scale, tag
    // transform or set of offsets needs the vertices built below.
    if (single && state.transform.Empty() && unscaled)
        return texture->DrawRectF(dst, src, state.colour, 0.0f);

    // Scaled or turned glyphs do not match the pixel grid, so texels are blended. The caller's
    // filters come back on return.
    SavedSamplerState min_filter(device, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    SavedSamplerState mag_filter(device, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    float su = texture->texture_width ? 1.0f / static_cast<float>(texture->texture_width) : 0.0f;
    float sv = texture->texture_height ? 1.0f / static_cast<float>(texture->texture_height) : 0.0f;
    // Allows for an image stored at another size than its own. With a texture 256 wide, 200 of it
    // used for an image of 400, image x = 100 maps to 100 / 256 * 200 / 400, which is texel 50.
    if (texture->image_width && texture->image_height) {
        su *= static_cast<float>(texture->used_width) / static_cast<float>(texture->image_width);
        sv *= static_cast<float>(texture->used_height) / static_cast<float>(texture->image_height);
    }
    // One triangle list for all offsets; each quad's vertices in the order
    // of the indices 0, 1, 3, 3, 2, 0.
    std::vector<GlyphVertex> vertices;
    vertices.reserve(std::size_t{state.offset_count} * 6);
    for (std::uint32_t i = 0; i < state.offset_count; ++i) {
        // Direct3D 9 puts pixel centres at whole coordinates, so the half pixel shift lines texels
        // up with pixels.
        const float ox = state.offsets[i].x - 0.5f;
        const float oy = state.offsets[i].y - 0.5f;
        GlyphVertex q[4] = {
            {dst[0] + ox, dst[1] + oy, D3D_Depth2D, 1.0f, state.colour, src[0] * su, src[1] * sv},
            {dst[2] + ox, dst[1] + oy, D3D_Depth2D, 1.0f, state.colour, src[2] * su, src[1] * sv},
            {dst[0] + ox, dst[3] + oy, D3D_Depth2D, 1.0f, state.colour, src[0] * su, src[3] * sv},
            {dst[2] + ox, dst[3] + oy, D3D_Depth2D, 1.0f, state.colour, src[2] * su, src[3] * sv},
        };
        // Turned after the offset is added, so each copy turns about its own centre.
        TurnQuad(q, state.transform.angle);
        for (const int index : {0, 1, 3, 3, 2, 0})
            vertices.push_back(q[index]);
    }
    HRESULT hr = device->SetTexture(0, texture->texture);
    if (FAILED(hr))
        LogDeviceFailure(u"D3D_SetTexture", hr);
    hr = device->SetFVF(kGlyphFvf);
    if (SUCCEEDED(hr)) {
        // Two triangles for each offset: three offsets make 6 triangles from 18 vertices. They are
        // drawn in list order, so the last offset ends on top.
        hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, state.offset_count * 2, vertices.data(),
                                     sizeof(GlyphVertex));
    }
    return hr;
}

HRESULT D3DFont::DrawSegment(D3DFontDrawState& state, const char16_t* text, std::uint32_t length) {
    SSharedObject& s = *state.shared;
    // The plan decides where the segment's picture comes from, the prepared ASCII page or the cell
    // cache, and how far the pen moves. A segment with neither source just advances.
    const D3DFontSegmentPlan plan = PlanFontSegment(s, text, length);
    HRESULT hr = S_OK;
    float advance = plan.advance;
    if (plan.source == D3DFontSegmentPlan::Source::ascii) {
        hr = DrawGlyphQuad(state, *plan.ascii_rect, s.ascii_texture);
    } else if (plan.source == D3DFontSegmentPlan::Source::cache) {
        float cell_advance = 0.0f;
        hr = s.DrawCachedGlyph(state, text, length, &cell_advance);
        // The cell knows its measured width only after it is found or rasterised, so in this case
        // it replaces the planned advance.
        if (plan.cell_advance)
            advance = cell_advance;
    }
    // The pen moves even when drawing failed, so the text after it keeps its place.
    if (advance > 0.0f)
        state.pen_x += advance * state.scale.x;
    return hr;
}

// Acts on a tag named by its closing character: `]` sets the colour, `>` the turn and shift, `}`
// places an icon. Changes to colour and transform stay in the state for the segments that follow.
void D3DFont::HandleTag(D3DFontDrawState& state, int code, const char16_t* text,
                        std::uint32_t length) {
    const std::u16string_view content(text, length);
    SSharedObject& s = *state.shared;
    if (code == u']') {
        state.colour = ApplyColourTag(content, state.flags, state.base_colour);
        // Reports the colour through the caller's pointer, so it remains known after the draw has
        // ended.
        if (state.current_colour)
            *state.current_colour = state.colour;
        // Icons keep their own colours and take only the text's alpha: 0x80FF0000 becomes
        // 0x80FFFFFF. The grey flag tints them with the grey of the text instead.
        state.icon_colour = (state.flags & kFontGreyIcons) ? ToGrayColour(state.colour)
                                                           : (state.colour | 0x00FFFFFFu);
        return;
    }
    if (code == u'>') {
        // An empty tag ends the turn and shift.
        if (content.empty()) {
            state.transform = D3DFontTransform{};
        } else {
            const D3DFontRotation r =
                ParseRotationTag(content, std::abs(s.description.logfont.lfHeight));
            state.transform = D3DFontTransform{r.angle, r.x, r.y};
        }
        return;
    }
    if (code != u'}')
        return;
    const D3DFontUserIconPtr sheet = SheetFor(state);
    // Without a sheet the tag takes no room at all, unlike a hidden icon, which still moves the
    // pen below.
    if (!sheet || !sheet->texture)
        return;
    if (!(state.flags & kFontHideIcons)) {
        const std::uint32_t index = ParseTagHex(content);
        // The icon is the largest square that fits the default advance and the line, centred in
        // both. With advance 24 and line height 20 the side is 20, with 2 pixels left free on
        // either side.
        const float side = static_cast<float>(std::min(s.line_height, s.default_advance));
        const float inset_x = (static_cast<float>(s.default_advance) - side) * 0.5f * state.scale.x;
        const float inset_y = (static_cast<float>(s.line_height) - side) * 0.5f * state.scale.y;
        auto draw_at = [&](float ox, float oy) {
            const float x = state.pen_x + ox + inset_x;
            const float y = state.pen_y + oy + inset_y;
            const RECT box{FloorHalfUp(x), FloorHalfUp(y), FloorHalfUp(x + side * state.scale.x),
                           FloorHalfUp(y + side * state.scale.y)};
            sheet->Draw(box, index, state.icon_colour);
        };
        // Text drawn with several offsets, as for an outline, normally gets a single icon at the
        // pen; this flag repeats it at each offset.
        if (state.flags & kFontIconsPerOffset) {
            for (std::uint32_t i = 0; i < state.offset_count; ++i)
                draw_at(state.offsets[i].x, state.offsets[i].y);
        } else {
            draw_at(0.0f, 0.0f);
        }
    }
    state.pen_x += static_cast<float>(s.default_advance) * state.scale.x;
}

// Sets up the state for one string and lets GRAPHEME::SegmentText walk it, calling back for
// segments, line breaks and tags. The state borrows the caller's pointers, so these must stay
// valid until the return.
HRESULT D3DFont::Draw(SSharedObject* shared, std::int32_t x, std::int32_t y,
                      const D3DXVECTOR2* offsets, std::uint32_t offsetCount, const char16_t* begin,
                      const char16_t* end, const D3DXVECTOR2* scale, std::uint32_t flags,
                      D3DCOLOR baseColour, D3DCOLOR* pendingColour, D3DCOLOR* currentColour,
                      const D3DFontUserIconPtr* icons) {
    // A pending colour replaces the base colour for one call and is then cleared, even if the
    // string turns out empty. 0 means none is pending.
    if (pendingColour && *pendingColour != 0) {
        baseColour = *pendingColour;
        *pendingColour = 0;
    }
    if (currentColour)
        *currentColour = baseColour;
    if (!shared || !begin || !end || !(begin < end))
        return S_OK;

    // Looked up at the first draw and kept with the glyph set. If the font cannot be had the value
    // stays unknown, the text is drawn without correction, and the next draw asks again.
    if (shared->baseline == SSharedObject::kBaselineUnknown) {
        const D3DFontGdiFont gdi = GetGdiFont(shared->description.logfont);
        if (gdi.font)
            shared->baseline = gdi.baseline;
    }
    const std::int32_t correction =
        shared->baseline == SSharedObject::kBaselineUnknown ? 0 : shared->baseline;
    // Summed in 64 bits, since a y near the 32-bit limit would overflow.
    const std::int64_t top = std::int64_t{y} + correction;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const HRESULT target = RenderTargetSize(&width, &height);
    if (FAILED(target)) {
        LogDeviceFailure(u"D3DFont::Draw", target);
        return target;
    }
    // Text starting beyond the right or bottom edge is skipped whole. A start left of or above the
    // target is not, because later glyphs may still reach into view.
    if (std::int64_t{x} > std::int64_t{width} || top > std::int64_t{height})
        return S_OK;

    D3DFontDrawState state;
    state.shared = shared;
    state.start_x = static_cast<float>(x);
    state.pen_x = state.start_x;
    state.pen_y = static_cast<float>(top);
    if (offsets && offsetCount > 0) {
        state.offsets = offsets;
        state.offset_count = offsetCount;
    } else {
        state.offsets = &kNoOffset;
        state.offset_count = 1;
    }
    // Without a given scale the state keeps its own default.
    if (scale)
        state.scale = *scale;
    state.flags = flags;
    state.base_colour = baseColour;
    state.colour = baseColour;
    state.current_colour = currentColour;
    state.icon_colour =
        (flags & kFontGreyIcons) ? ToGrayColour(baseColour) : (baseColour | 0x00FFFFFFu);
    state.clip = RECT{0, 0, static_cast<std::int32_t>(std::min<std::uint32_t>(width, INT32_MAX)),
                      static_cast<std::int32_t>(std::min<std::uint32_t>(height, INT32_MAX))};
    state.icons = icons;

    const std::ptrdiff_t span = end - begin;
    const int length = static_cast<int>(std::min<std::ptrdiff_t>(span, INT32_MAX));
    // The height of the first ASCII cell serves as the line step, whatever the glyphs in the line.
    const RECT& blank = shared->ascii[0];
    const float line_step = static_cast<float>(blank.bottom - blank.top);
    GRAPHEME::SegmentText(
        begin, length,
        [&](const GRAPHEME::SSEGMENT& seg) {
            // Each segment overwrites the result, so the value returned at the end is that of the
            // last segment drawn.
            state.last_result = DrawSegment(state, begin + seg.begin,
                                            static_cast<std::uint32_t>(seg.end - seg.begin));
            return true;
        },
        [&](const GRAPHEME::SSEGMENT&) {
            // A line break returns to the starting column. Colour and transform set by tags carry
            // on into the next line.
            state.pen_x = state.start_x;
            state.pen_y += line_step * state.scale.y;
            return true;
        },
        D3DFont_QualifySelector(flags),
        [&](int code, const GRAPHEME::SSEGMENT& content) {
            // Segment positions count from the start of the string, so they are added to `begin`.
            HandleTag(state, code, begin + content.begin,
                      static_cast<std::uint32_t>(content.end - content.begin));
            return true;
        });
    if (FAILED(state.last_result)) {
        LogDeviceFailure(u"D3DFont::Draw", state.last_result);
        return state.last_result;
    }
    return S_OK;
}

// Draws with the settings stored in the font, at a single position without offsets. The pending
// colour is used up and the current colour updated in the font itself. The font must stay alive
// during the call, since only a plain pointer to its glyph set is passed on.
HRESULT DrawFontString(D3DFont* font, std::int32_t x, std::int32_t y, const char16_t* begin,
                       const char16_t* end) {
    if (!font || !font->shared)
        return E_POINTER;
    return D3DFont::Draw(font->shared.get(), x, y, nullptr, 0, begin, end, &font->scale,
                         font->flags, font->colour, &font->pending_colour, &font->current_colour,
                         &font->user_icon);
}
