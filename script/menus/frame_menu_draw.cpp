// Drawing the frame menus: one panel (CMenu::Draw) and all of them in depth
// order (DrawMenus). Every frame piece is a pre-transformed quad at the
// current 2D depth; the focused menu is nearest, newer menus nearer than
// older ones.

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/cursor.h"
#include "app/shell_state.h"
#include "base/lang/language_settings.h"
#include "base/log.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_guards.h"
#include "script/menus/frame_menu.h"

namespace {

using tavrin::graphic::render_state_guard_t;
using tavrin::graphic::sampler_state_guard_t;

// Truncates toward zero, as a plain cast does: a scale of 1.5 on 5 gives 7, not 8. Panel pieces
// that must meet have to share this rounding, or one-pixel gaps appear between them.
std::int32_t Scaled(float s, std::int32_t v) {
    return static_cast<std::int32_t>(s * static_cast<float>(v));
}

// Rounds to the nearest pixel, halves away from zero, so a scale of 1.5 on 5 gives 8 where Scaled
// gives 7. DrawScrollParts uses it for the thumb's offsets.
std::int32_t Rounded(float s, std::int32_t v) {
    return static_cast<std::int32_t>(std::lround(s * static_cast<float>(v)));
}

// The destination is given as position and size in screen pixels, the source as left, top, right
// and bottom edges in texels. A source edge past the image size relies on the sampler's address
// mode, which Draw sets.
void Piece(const D3DTexture* t, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
           float sl, float st, float sr, float sb, D3DCOLOR colour) {
    const float d[4] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                        static_cast<float>(y + h)};
    const float s[4] = {sl, st, sr, sb};
    D3DTexture::DrawRectF(t, d, s, colour, 0.0f);
}

// Zero for an empty frame slot, which lets DrawScrollParts work out its sizes before it tests the
// texture; the scroll parts then have no width.
std::int32_t TexW(const D3DTexture* t) {
    return t ? static_cast<std::int32_t>(t->image_width) : 0;
}

std::int32_t TexH(const D3DTexture* t) {
    return t ? static_cast<std::int32_t>(t->image_height) : 0;
}

// A fraction of the font height by which DrawRows moves row text down; 0 without locale data,
// which leaves the text where centring put it.
float MenuTextOffsetRatio() {
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    return info ? info->menu_y : 0.0f;
}

}  // namespace

// Fills the panel's outer rectangle, less the insets m[2] to m[5] for left, top, right and bottom.
// With content from x 100 to 400, a side width of 20, insets of 4 and scale 1, the fill runs from
// 84 to 416. The blur is drawn before the background texture, so the texture blends over it.
void CMenu::DrawBackground(float s) {
    FrameMenuState& g = FrameMenuGlobals();
    const std::array<std::int32_t, 16>& m = g.metrics;
    const std::int32_t width = content_rect.right - content_rect.left;
    const std::int32_t height = content_rect.bottom - content_rect.top;
    const std::int32_t left = content_rect.left - Scaled(s, side_width);
    const std::int32_t top = content_rect.top - Scaled(s, edge_height);
    const RECT dest{left + Scaled(s, m[2]), top + Scaled(s, m[3]),
                    left + width + 2 * Scaled(s, side_width) - Scaled(s, m[4]),
                    top + height + 2 * Scaled(s, edge_height) - Scaled(s, m[5])};
    if (flags & kMenuBokeh) {
        if (g.neighbours.draw_bokeh) {
            g.neighbours.draw_bokeh(bokeh, dest);
        } else if (!g.bokeh_absence_logged) {
            // Recorded in the shared state, so the message appears once for all menus and not on
            // every draw.
            g.bokeh_absence_logged = true;
            LogPrintfW(
                u"frame menus: no blurred background is installed; menus are drawn without it");
        }
        // Remembers that the effect was on. Whoever clears kMenuBokeh need not release anything:
        // the next draw finds this flag alone, drops the menu's hold on the effect and clears the
        // flag too.
        flags |= kMenuBokehActive;
    } else if (flags & kMenuBokehActive) {
        bokeh.instance.reset();
        flags &= ~kMenuBokehActive;
    }
    if (const D3DTexture* t = frame[0].get()) {
        // The source is measured in unscaled texels and may be larger than the image. The wrap
        // addressing set in Draw turns the excess into repeated tiles; under clamping the border
        // texels would be smeared across the panel instead.
        const float src[4] = {static_cast<float>(m[2]), static_cast<float>(m[3]),
                              static_cast<float>(width + 2 * side_width - m[4]),
                              static_cast<float>(height + 2 * edge_height - m[5])};
        const float d[4] = {static_cast<float>(dest.left), static_cast<float>(dest.top),
                            static_cast<float>(dest.right), static_cast<float>(dest.bottom)};
        D3DTexture::DrawRectF(t, d, src, frame_colour, 0.0f);
    }
}

// Draws corners, then sides, then top and bottom. Destination sizes are scaled by `s` while source
// sizes stay in texels of the frame pictures. A missing texture or a zero size leaves out that
// group of pieces without affecting the others.
void CMenu::DrawEdges(float s) {
    const std::int32_t width = content_rect.right - content_rect.left;
    const std::int32_t height = content_rect.bottom - content_rect.top;
    const std::int32_t sw = Scaled(s, side_width);
    const std::int32_t eh = Scaled(s, edge_height);
    const std::int32_t cw = Scaled(s, corner_width);
    const std::int32_t ch = Scaled(s, corner_height);
    const std::int32_t cl = content_rect.left;
    const std::int32_t ct = content_rect.top;
    const std::int32_t cr = content_rect.right;
    const std::int32_t cb = content_rect.bottom;
    const D3DCOLOR c = frame_colour;
    if (const D3DTexture* t = frame[3].get(); t && corner_width && corner_height) {
        const auto tw = static_cast<float>(TexW(t));
        const auto th = static_cast<float>(TexH(t));
        const auto w = static_cast<float>(corner_width);
        const auto h = static_cast<float>(corner_height);
        // The four corners are cut from the four corners of one picture and set against the
        // panel's outer edge, so a corner larger than the side width reaches into the content
        // area.
        Piece(t, cl - sw, ct - eh, cw, ch, 0, 0, w, h, c);
        Piece(t, cr + sw - cw, ct - eh, cw, ch, tw - w, 0, tw, h, c);
        Piece(t, cl - sw, cb + eh - ch, cw, ch, 0, th - h, w, th, c);
        Piece(t, cr + sw - cw, cb + eh - ch, cw, ch, tw - w, th - h, tw, th, c);
    }
    if (const D3DTexture* t = frame[1].get(); t && side_width) {
        const auto tw = static_cast<float>(TexW(t));
        const auto w = static_cast<float>(side_width);
        // The source length follows the content height and not the picture's height, so a short
        // side picture repeats down a tall panel. Without top and bottom edges, the two corners'
        // height is taken off that length.
        const float bottom =
            static_cast<float>(height - (edge_height == 0 ? 2 * corner_height : 0));
        // Sides begin just below the top corner. When corner and edge heights are equal, this is
        // the content's top and the piece ends at the content's bottom.
        const std::int32_t y = ct - eh + ch;
        Piece(t, cl - sw, y, sw, height, 0, 0, w, bottom, c);
        Piece(t, cr + cw - sw, y, sw, height, tw - w, 0, tw, bottom, c);
    }
    if (const D3DTexture* t = frame[2].get(); t && edge_height) {
        const auto th = static_cast<float>(TexH(t));
        const auto h = static_cast<float>(edge_height);
        const float right = static_cast<float>(width - (side_width == 0 ? 2 * corner_width : 0));
        const std::int32_t x = cl - sw + cw;
        Piece(t, x, ct - eh, width, eh, 0, 0, right, h, c);
        Piece(t, x, cb + ch - eh, width, eh, 0, th - h, right, th, c);
    }
}

// Draws the thumb and the two arrows and records their screen rectangles. The scroll picture is a
// two by two grid: thumb caps top left, thumb body top right, down arrow bottom left, up arrow
// bottom right. Half the picture's width and height is therefore the size of one part.
void CMenu::DrawScrollParts(float s) {
    const FrameMenuState& g = FrameMenuGlobals();
    const std::array<std::int32_t, 16>& m = g.metrics;
    const D3DTexture* t = frame[4].get();
    const std::int32_t width = content_rect.right - content_rect.left;
    const std::int32_t height = content_rect.bottom - content_rect.top;
    const std::int32_t qw = TexW(t) / 2;
    const std::int32_t qh = TexH(t) / 2;
    const std::int32_t sw = Scaled(s, qw);
    const std::int32_t sh = Scaled(s, qh);
    const auto fw = static_cast<float>(qw);
    const auto fh = static_cast<float>(qh);
    const D3DCOLOR white = 0xFFFFFFFFu;
    const std::int32_t rh = RowHeight();

    // Emptied before the test, as the arrow rectangles are below, so that a part not shown in this
    // draw leaves no rectangle from an earlier one.
    thumb_rect = RECT{};
    if (!(flags & (kMenuClosing | kMenuNoThumb | kMenuInactive)) && height < content_height) {
        std::int32_t thumb = sh;
        // The body is normally one grid cell high and shrinks when the panel is short for its
        // content. With height 40, content 400, rows of 20 and a cell of 32, the limit is 20 + 32
        // = 52, so the body becomes 40 * 40 / 400 = 4.
        if (height < content_height / rh + sh && content_height > 0) {
            const std::int64_t fitted = static_cast<std::int64_t>(height) * height / content_height;
            thumb = static_cast<std::int32_t>(std::min<std::int64_t>(sh, fitted));
        }
        const std::int32_t tx = content_rect.left + width + Rounded(s, m[6]);
        // Maps the scroll range onto the free travel of the body. Height 200, content 600, body 32
        // and scroll 100 give 168 * 100 / 400 = 42 pixels down; at the full scroll of 400 the body
        // ends at the content's bottom, before the m[7] offset. The 64-bit product keeps long
        // lists from overflowing.
        const std::int32_t ty =
            content_rect.top + Rounded(s, m[7]) +
            static_cast<std::int32_t>(static_cast<std::int64_t>(height - thumb) * scroll /
                                      std::max(1, content_height - height));
        if (t) {
            // The body's source omits the first and last texel row of its cell, because linear
            // filtering at the lower border would blend in the up arrow's cell.
            Piece(t, tx, ty, sw, thumb, fw, 1, 2 * fw, fh - 1, white);
            Piece(t, tx, ty - sh / 2, sw, sh / 2, 0, 0, fw, fh / 2, white);
            Piece(t, tx, ty + thumb, sw, sh / 2, 0, fh / 2, fw, fh, white);
        }
        // Includes both half-cell caps, so the rectangle is taller than the body and can reach
        // beyond the content's top and bottom.
        thumb_rect = RECT{tx, ty - sh / 2, tx + sw, ty + thumb + sh / 2};
    }
    const bool arrows = !(flags & (kMenuClosing | kMenuNoArrows | kMenuInactive));
    down_arrow_rect = RECT{};
    // Content below the view is not enough: the arrow also disappears once the last row is
    // selected. The up arrow mirrors this with the first row, even if the view is scrolled down.
    if (arrows && scroll + height < content_height && selected != ItemCount() - 1) {
        const std::int32_t ax =
            content_rect.left + width / 2 - sw / 2 + Scaled(s, m[10]) + down_arrow_x;
        const std::int32_t ay = content_rect.top + height + Scaled(s, m[11]) + down_arrow_y;
        if (t)
            Piece(t, ax, ay, sw, sh, 0, fh, fw, 2 * fh, white);
        down_arrow_rect = RECT{ax, ay, ax + sw, ay + sh};
    }
    up_arrow_rect = RECT{};
    if (arrows && scroll > 0 && selected > 0) {
        const std::int32_t ax =
            content_rect.left + width / 2 - sw / 2 + Scaled(s, m[8]) + up_arrow_x;
        const std::int32_t ay = content_rect.top - sh + Scaled(s, m[9]) + up_arrow_y;
        if (t)
            Piece(t, ax, ay, sw, sh, fw, fh, 2 * fw, 2 * fh, white);
        up_arrow_rect = RECT{ax, ay, ax + sw, ay + sh};
    }
}

// Picks the menu font unless per-row fitting is on and the text exceeds the content width or the
// visible row height. The result is borrowed from the menu, so it must not outlive the menu or a
// change to `row_fonts`.
D3DFont* CMenu::RowFont(std::size_t index, std::int32_t text_width, std::int32_t text_height,
                        std::int32_t clipped_height) {
    const std::int32_t content = content_rect.right - content_rect.left;
    if (per_row_fitting == 0 || (text_width <= content && text_height <= clipped_height))
        return font.get();
    // Found by row index alone; the text and panel size the font was made for are not compared
    // with the present ones.
    if (index < row_fonts.size() && row_fonts[index])
        return row_fonts[index].get();
    FontSpec fitted = font_description;
    std::int32_t& fw = fitted.logfont.lfWidth;
    std::int32_t& fh = fitted.logfont.lfHeight;
    // A zero lfWidth leaves nothing to scale, so half the height stands in for it. Height 24 gives
    // 12, and text 300 wide in a content width of 200 then gets 12 * 200 / 300 = 8.
    const std::int32_t base_width = fw != 0 ? fw : fh / 2;
    if (text_width > 0)
        fw = std::max(1, static_cast<std::int32_t>(static_cast<std::int64_t>(base_width) * content /
                                                   text_width));
    if (text_height > 0) {
        // Scaled without its sign, which is put back afterwards: in a LOGFONT a negative height
        // means character height and a positive one cell height. A height of -24 for text 60 high
        // in a row of 30 becomes -12.
        const std::int32_t magnitude =
            std::max(1, static_cast<std::int32_t>(static_cast<std::int64_t>(std::abs(fh)) *
                                                  RowHeight() / text_height));
        fh = fh < 0 ? -magnitude : magnitude;
    }
    Ref<D3DFont> made;
    // A failure is not stored, so the menu font serves for this draw and the next draw tries
    // again.
    if (FAILED(D3D_CreateFont(fitted, made.out(), 0)) || !made || !made->shared)
        return font.get();
    // Grows to the full item count at once, keeping the fonts parallel to the rows. `index` must
    // be a valid row, as it is when DrawRows calls.
    if (index >= row_fonts.size())
        row_fonts.resize(items.size());
    row_fonts[index] = std::move(made);
    return row_fonts[index].get();
}

// Walks the visible rows from top to bottom: highlight first, then the row callback, then the
// default text, so the text lies over the highlight. The result is true even when a callback
// destroyed the menu; Draw finds that out through its own handle.
bool CMenu::DrawRows() {
    FrameMenuState& g = FrameMenuGlobals();
    const MenuHandle self(this);
    // DrawMenus rejects pixels with alpha below 96, which would eat the soft edges of glyphs. Rows
    // therefore lower the limit to 1.
    const render_state_guard_t alpha_ref(D3DRS_ALPHAREF, 1);
    const std::int32_t rh = RowHeight();
    // Without free scrolling the offset is cut to whole rows: scroll 50 with rows of 20 draws from
    // 40, so the first visible row is not cut at the top.
    const std::int32_t draw_scroll = (flags & kMenuFreeScroll) ? scroll : scroll - scroll % rh;
    const std::int32_t content = content_rect.right - content_rect.left;
    const float ratio = MenuTextOffsetRatio();
    std::int32_t top = content_rect.top - draw_scroll;
    for (std::size_t i = 0; i < items.size(); ++i, top += rh) {
        if (top >= content_rect.bottom)
            break;
        if (top + rh <= content_rect.top)
            continue;
        const RECT clip{content_rect.left, std::max(top, content_rect.top), content_rect.right,
                        std::min(top + rh, content_rect.bottom)};
        MenuItem& item = *items[i];
        MenuRowDraw record;
        record.index = static_cast<std::int32_t>(i);
        record.x = content_rect.left;
        record.y = top;
        record.width = item.extent.right - item.extent.left;
        record.height = rh;
        record.item = &item;
        record.clipped = item;
        // Relative to the row's own top. A row of 30 starting 10 pixels above the content gets a
        // clipped top of 10, while `record.y` still holds the unclipped position.
        record.clipped.extent.top = std::max(item.extent.top, clip.top - top);
        record.clipped.extent.bottom = std::min(item.extent.bottom, clip.bottom - top);

        if (g.focused == this && !(flags & (kMenuInactive | kMenuClosing)) &&
            static_cast<std::int32_t>(i) == selected && !(item.flags & kItemNoHighlight)) {
            // Pulses between 255 and 0: full at time 0, dark at about 0.785 (a quarter of pi),
            // full again at half of pi.
            const auto alpha =
                static_cast<std::uint32_t>(255.0 * std::fabs(std::cos(2.0 * g.highlight_time)));
            {
                // The fill is added to the picture beneath and leaves no depth behind. The alpha
                // test must be off, or the dim part of the pulse would be cut away instead of
                // fading.
                const render_state_guard_t z(D3DRS_ZENABLE, 0);
                const render_state_guard_t z_write(D3DRS_ZWRITEENABLE, 0);
                const render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 0);
                const render_state_guard_t blend(D3DRS_ALPHABLENDENABLE, 1);
                const render_state_guard_t source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                const render_state_guard_t destination(D3DRS_DESTBLEND, D3DBLEND_ONE);
                const RECT fill{clip.left, clip.top, clip.left + content, clip.bottom};
                D3D_ColorFillRect(&fill, (alpha << 24) | 0xA0u);
            }
            if (flags & kMenuPlacePointer) {
                const std::int32_t middle = (clip.top + clip.bottom) / 2;
                // After a key move, or when the pointer is to follow, the pointer jumps to the
                // row's right end, unless a scroll part is held by the mouse. Any running glide is
                // cancelled so that it cannot pull the pointer away again.
                if ((flags & (kMenuPointerFollows | kMenuMovedByKeys)) && g.mouse_down_area == 0) {
                    SetPointerPosition(POINT{clip.right - 1, middle});
                    CancelCursorGlide();
                    flags &= ~kMenuMovedByKeys;
                } else {
                    const POINT p = MenuPointer();
                    const std::int32_t low = clip.left + 8;
                    // std::clamp needs its low bound not above the high one, which a row narrower
                    // than 16 pixels would break. While the main window is inactive MenuPointer
                    // gives INT_MIN, and the clamp turns that into the left bound.
                    const std::int32_t high = std::max(low, clip.right - 8);
                    StartCursorGlide(POINT{std::clamp(p.x, low, high), middle});
                }
            }
        }
        const std::int32_t handled = Notify(kMenuDrawRow, reinterpret_cast<std::intptr_t>(&record));
        // The row callback may have deleted this menu, so no member, nor `item`, may be touched
        // before this test.
        if (!IsLiveMenu(self))
            return true;
        if (handled != 0 || item.text.empty() || !font)
            continue;
        const std::int32_t text_width = item.extent.right - item.extent.left;
        const std::int32_t text_height = item.extent.bottom - item.extent.top;
        D3DFont* row_font = RowFont(i, text_width, text_height, clip.bottom - clip.top);
        if (!row_font || !row_font->shared)
            continue;
        const std::int32_t line = row_font->shared->line_height;
        // Centres the block of `lines_per_row` lines in the visible height: one line of 24 in a
        // full row of 30 starts 3 pixels down.
        std::int32_t ty = top + (clip.bottom - clip.top - line * lines_per_row) / 2;
        if (ratio != 0.0f) {
            const std::int32_t font_height = std::abs(font_description.logfont.lfHeight);
            ty += static_cast<std::int32_t>(ratio * static_cast<float>(font_height));
        }
        std::int32_t tx = content_rect.left;
        if (item.flags & kItemCentred)
            tx += (content - text_width) / 2;
        else if (item.flags & kItemRightAligned)
            tx += content - text_width;
        D3DCOLOR pending = 0;
        D3DCOLOR current = item.colour;
        const char16_t* begin = item.text.data();
        D3DFont::Draw(row_font->shared.get(), tx, ty, nullptr, 0, begin, begin + item.text.size(),
                      &row_font->scale, row_font->flags, item.colour, &pending, &current,
                      &row_font->user_icon);
    }
    return true;
}

// Draws the panel from back to front at the current depth, with callbacks before, during and
// after. A hidden menu is left without kMenuDrawn, and a closing one is marked but draws nothing
// and sends no events.
bool CMenu::Draw() {
    if (flags & kMenuHidden)
        return true;
    // Set before any callback runs; DrawMenus passes over menus that carry it, so one already
    // drawn is not drawn twice.
    flags |= kMenuDrawn;
    if (flags & kMenuClosing) {
        flags &= ~kMenuPlacePointer;
        return true;
    }
    const MenuHandle self(this);
    // Leaving here keeps kMenuPlacePointer set, so a pointer placement that was asked for waits
    // for a draw that reaches the end.
    if (Notify(kMenuBeforeDraw, 0) != 0 || !IsLiveMenu(self))
        return true;

    // The frame pictures count as drawn for rows of 30: a row height of 45 gives 1.5, and a side
    // width of 20 becomes 30 pixels.
    const float s = static_cast<float>(row_height) / 30.0f;
    const D3DTEXTUREFILTERTYPE filter =
        (Shell.ScreenScale != 1.0 || s != 1.0f) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    bool font_ok = true;
    {
        const sampler_state_guard_t address_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        const sampler_state_guard_t address_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        const sampler_state_guard_t min_filter(0, D3DSAMP_MINFILTER, filter);
        const sampler_state_guard_t mag_filter(0, D3DSAMP_MAGFILTER, filter);
        const render_state_guard_t blend(D3DRS_ALPHABLENDENABLE, 1);
        const render_state_guard_t source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        const render_state_guard_t destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        if (!(flags & kMenuNoBackground)) {
            // The background tiles, and so do the frame pieces after it.
            if (gfx::Device* device = D3D_CurrentDevice()) {
                device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
                device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
            }
            DrawBackground(s);
        }
        if (!(flags & kMenuNoEdges))
            DrawEdges(s);
        if (ItemCount() >= 2) {
            DrawScrollParts(s);
        } else {
            // DrawScrollParts is skipped for fewer than two rows, so its rectangles have to be
            // emptied here.
            thumb_rect = up_arrow_rect = down_arrow_rect = RECT{};
        }
        font_ok = EnsureFont();
        if (font_ok) {
            DrawRows();
            if (!IsLiveMenu(self))
                return true;
        }
    }
    // A pointer placement is asked for once and spent by this draw; left set, it would take hold
    // of the pointer again on the next one. A missing font does not stop this or event 18, only
    // the rows.
    flags &= ~kMenuPlacePointer;
    Notify(kMenuAfterDraw, 0);
    return font_ok;
}

void DrawMenus() {
    FrameMenuState& g = FrameMenuGlobals();
    gfx::Device* device = D3D_CurrentDevice();
    if (g.menus.empty() || !device)
        return;
    // Clears depth alone and keeps the picture, so earlier 2D drawing cannot hide a menu.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    const D3DTEXTUREFILTERTYPE filter = Shell.ScreenScale == 1.0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    const float saved_depth = D3D_Depth2D;
    {
        const render_state_guard_t z(D3DRS_ZENABLE, 1);
        const render_state_guard_t z_write(D3DRS_ZWRITEENABLE, 1);
        // Nearer menus are mostly drawn first, and their depth then rejects the pixels of those
        // behind. Equal depth must pass, because all pieces of one menu share a depth and cover
        // each other in drawing order.
        const render_state_guard_t z_func(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        const render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 1);
        const render_state_guard_t alpha_func(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        // Pixels fainter than this write neither colour nor depth, so menus drawn later at a
        // greater depth still show through there.
        const render_state_guard_t alpha_ref(D3DRS_ALPHAREF, 96);
        const sampler_state_guard_t min_filter(0, D3DSAMP_MINFILTER, filter);
        const sampler_state_guard_t mag_filter(0, D3DSAMP_MAGFILTER, filter);

        float depth = 0.01f;
        D3D_Depth2D = depth;
        // Draws the focused menu, and the new focus when drawing moved it.
        auto draw_focused = [&g] {
            CMenu* focused = g.focused;
            if (!focused)
                return;
            focused->Draw();
            // Drawing can move the focus or destroy the old holder, so `focused` is only compared
            // here and not dereferenced. The new holder is drawn at the same near depth.
            if (g.focused && g.focused != focused && IsLiveMenu(g.focused))
                g.focused->Draw();
        };
        bool focused_drawn = false;
        if (g.focused && g.focused->draw_group == 0) {
            draw_focused();
            focused_drawn = true;
        }
        // Newest first; a callback may destroy menus, so walk handles.
        std::vector<MenuHandle> order;
        for (auto it = g.menus.rbegin(); it != g.menus.rend(); ++it)
            order.emplace_back(*it);
        bool first = true;
        std::int32_t previous_group = 0;
        for (const MenuHandle& h : order) {
            // The liveness test has to come first, since the later conditions read through the
            // pointer.
            if (!IsLiveMenu(h) || h.menu == g.focused ||
                (h.menu->flags & (kMenuDrawn | kMenuHidden)))
                continue;
            const std::int32_t group = h.menu->draw_group;
            // Neighbours in the order with the same group of 1 or more share a depth. Groups 0, 2,
            // 2, 0 get 0.02, 0.03, 0.03 and 0.04; the two at 0.03 overlap in drawing order, the
            // older on top.
            if (first || group < 1 || group != previous_group)
                depth += 0.01f;
            first = false;
            previous_group = group;
            D3D_Depth2D = depth;
            h.menu->Draw();
        }
        // A focused menu in a non-zero group comes last but at the nearest depth, so its
        // translucent parts blend over the menus already drawn.
        if (!focused_drawn) {
            D3D_Depth2D = 0.01f;
            draw_focused();
        }
    }
    {
        const render_state_guard_t z_write(D3DRS_ZWRITEENABLE, 0);
        const render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 0);
        const render_state_guard_t alpha_ref(D3DRS_ALPHAREF, 96);
        // Built afresh because callbacks during the drawing may have created or destroyed menus.
        // Hidden menus get no overlay event, while closing ones still do.
        std::vector<MenuHandle> order;
        for (auto it = g.menus.rbegin(); it != g.menus.rend(); ++it)
            order.emplace_back(*it);
        for (const MenuHandle& h : order) {
            if (IsLiveMenu(h) && !(h.menu->flags & kMenuHidden))
                h.menu->Notify(kMenuOverlay, 0);
        }
    }
    D3D_Depth2D = saved_depth;
}
