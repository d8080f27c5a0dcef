// The save and load window's drawing: the frame's lines, the overlay (title
// picture, guide line, bin, dragged cell), the page tabs, the operations
// items and the cells.

#include <algorithm>
#include <array>
#include <cmath>

#include "app/shell_state.h"
#include "device/common/shell_values.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_texture.h"
#include "menu/menu2/item_label.h"
#include "menu/menu2/menu_globals.h"
#include "menu/menu2/state_scopes.h"
#include "menu/system/save_load_window.h"

namespace menu2 {
namespace {

// One pixel towards each of the eight neighbours. Drawn with these offsets before the plain text,
// the string gets an edge on all sides.
constexpr D3DXVECTOR2 kEightOffsets[8] = {{-1, 0},  {1, 0},  {0, -1}, {0, 1},
                                          {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
// Two pixels out along the axes, with no diagonals; DrawShadowedLine lays these copies outside the
// one-pixel ring.
constexpr D3DXVECTOR2 kFourWideOffsets[4] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};

// Halves a fill colour for state 2, the state in which ItemColour picks the inactive colour, so a
// mark dims together with its label.
std::uint32_t StateColour(std::uint32_t colour, std::int32_t state) {
    return state == 2 ? HalfBrightness(colour) : colour;
}

std::uint32_t ItemColour(const CMenu2Item& item, std::int32_t state) {
    return state == 0 ? item.focusedColor : state == 1 ? item.unfocusedColor : item.inactiveColor;
}

// An untextured quad over the rectangle's inner pixels; additive unless
// `blend` (ordinary alpha blending). Every state is put back.
void Fill(float x, float y, float w, float h, std::uint32_t colour, bool blend) {
    // The half-pixel shift follows Direct3D 9, where pixel centres lie on whole coordinates. With
    // x = 10 and w = 20 the edges are 10.5 and 29.5, so columns 11 to 29 are filled and column 10
    // stays free.
    const float l = std::trunc(x + 1.0f) - 0.5f;
    const float t = std::trunc(y + 1.0f) - 0.5f;
    const float r = std::trunc(x + w) - 0.5f;
    const float b = std::trunc(y + h) - 0.5f;
    // Triangle strip order: top left, top right, bottom left, bottom right. Another order would
    // fold the two triangles over each other.
    const SColourVertex v[4] = {{l, t, 0.0f, 1.0f, colour},
                                {r, t, 0.0f, 1.0f, colour},
                                {l, b, 0.0f, 1.0f, colour},
                                {r, b, 0.0f, 1.0f, colour}};
    // The holders need names. An unnamed one would be destroyed at the end of its own statement,
    // before DrawStrip runs.
    const CTextureHolder texture;
    const CZWriteEnableHolder z_write;
    const CAlphaBlendEnableHolder blending;
    const CSrcBlendHolder source;
    // With ONE the picture underneath keeps its full value and the colour is added on top, so such
    // a fill can lighten but not darken.
    const CDestBlendHolder destination(blend ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
    D3DTexture::DrawStrip(nullptr, kCursorFVF, v, sizeof(SColourVertex));
}

// Stage 0 modulating the texture by the vertex colour, in colour and alpha,
// for one draw; every state is put back.
class ModulateScope {
public:
    ModulateScope() : device_(ScopeDevice()) {
        if (!device_)
            return;
        for (std::size_t i = 0; i < kStates.size(); ++i) {
            // Remembers whether the old value could be read, so that the destructor does not write
            // back the zero that saved_ started with.
            read_[i] = SUCCEEDED(device_->GetTextureStageState(0, kStates[i].type, &saved_[i]));
            device_->SetTextureStageState(0, kStates[i].type, kStates[i].value);
        }
    }
    ~ModulateScope() {
        if (!device_)
            return;
        for (std::size_t i = kStates.size(); i-- > 0;)
            if (read_[i])
                device_->SetTextureStageState(0, kStates[i].type, saved_[i]);
    }
    // A copy would write the saved states back a second time, at the end of its own lifetime.
    ModulateScope(const ModulateScope&) = delete;
    ModulateScope& operator=(const ModulateScope&) = delete;

private:
    struct State {
        D3DTEXTURESTAGESTATETYPE type;
        std::uint32_t value;
    };
    // saved_ and read_ are indexed in step with this table, so a state added here needs their
    // sizes raised from 6 as well.
    static constexpr std::array<State, 6> kStates{{{D3DTSS_COLOROP, D3DTOP_MODULATE},
                                                   {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                                   {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                                                   {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                                                   {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                                                   {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}}};
    // Kept from construction so that the restore goes to the device that was changed; this class
    // does not release it.
    gfx::Device* device_;
    std::array<std::uint32_t, 6> saved_{};
    std::array<bool, 6> read_{};
};

// A texture drawn whole into [x, x + w) x [y, y + h) with a vertex colour,
// clamped and alpha-blended.
void DrawImage(const D3DTexture* texture, float x, float y, float w, float h,
               std::uint32_t colour) {
    if (!texture || !texture->texture)
        return;
    // Both rectangles are given as left, top, right and bottom edges. The source spans the
    // picture's own size, so the draw stretches it to w by h.
    const float destination[4] = {x, y, x + w, y + h};
    const float source[4] = {0.0f, 0.0f, static_cast<float>(texture->image_width),
                             static_cast<float>(texture->image_height)};
    const CTextureHolder holder;
    const CAlphaBlendEnableHolder blending;
    const CSrcBlendHolder src;
    const CDestBlendHolder dest(D3DBLEND_INVSRCALPHA);
    // Without clamping, filtering at the border could blend in texels from the opposite edge.
    const CAddressUHolder u(D3DTADDRESS_CLAMP);
    const CAddressVHolder v(D3DTADDRESS_CLAMP);
    const ModulateScope modulate;
    D3DTexture::DrawRectF(texture, destination, source, colour, 0.0f);
}

// Packs a grey vertex colour that fades and dims a picture through ModulateScope. Alpha 0.5,
// brightness 0.4 and base 255 give 127, or 0x7F, and 102, or 0x66, so the result is 0x7F666666.
std::uint32_t ImageColour(float alpha, float brightness, float base) {
    const auto byte = [](float v) {
        // The clamp comes before the cast because converting a negative or too large float to an
        // unsigned integer is undefined.
        return static_cast<std::uint32_t>(std::clamp(std::trunc(v), 0.0f, 255.0f));
    };
    const std::uint32_t a = byte(255.0f * alpha);
    const std::uint32_t c = byte(base * brightness);
    return a << 24 | c << 16 | c << 8 | c;
}

// Callers pass an offset table for an outline or shadow pass, and nullptr with a count of 0 for
// the text itself. A missing font or an empty string draws nothing.
void DrawText(D3DFont* font, std::int32_t x, std::int32_t y, const std::u16string& text,
              const D3DXVECTOR2* offsets, std::uint32_t count, std::uint32_t colour) {
    if (!font || !font->shared || text.empty())
        return;
    // Both start from zero on each call, so nothing that Draw leaves in them reaches the next
    // string.
    D3DCOLOR pending = 0;
    D3DCOLOR current = 0;
    D3DFont::Draw(font->shared.get(), x, y, offsets, count, text.data(), text.data() + text.size(),
                  &font->scale, font->flags, colour, &pending, &current, &font->user_icon);
}

// One cell line in three passes: a wide faint shadow, the shadow, the text.
void DrawShadowedLine(D3DFont* font, std::int32_t x, std::int32_t y, const std::u16string& text,
                      std::uint32_t colour, std::uint32_t shadow) {
    // A shadow of 0 skips both shadow passes and leaves the plain text.
    if (shadow != 0) {
        // Keeps the shadow's colour and takes a third of its alpha: 0xC0000000 has alpha 192,
        // which becomes 64, giving 0x40000000. The widest pass goes first so that the stronger
        // ones cover it.
        const std::uint32_t faint = (shadow & 0x00FFFFFFu) | (((shadow >> 24) / 3) << 24);
        DrawText(font, x, y, text, kFourWideOffsets, 4, faint);
        DrawText(font, x, y, text, kEightOffsets, 8, shadow);
    }
    DrawText(font, x, y, text, nullptr, 0, colour);
}

}  // namespace

// Draws the standard frame first and then the segments in `lines` over it, carried through the
// same placement so that they follow the frame.
void save_load_menu_t::frame_appearance_t::Draw(const SPlacement& placement) {
    CStandardFrameAppearance::Draw(placement);
    // Written as a negated comparison so that a NaN alpha returns here too.
    if (lines.empty() || !(placement.alpha > 0.0f))
        return;
    gfx::Device* device = ScopeDevice();
    if (!device)
        return;
    // The vector is a member, so clearing it keeps its storage for the next frame.
    vertices.clear();
    const D3DXMATRIX* m = placement.GetMatrix();
    for (const segment_t& s : lines) {
        for (const D3DXVECTOR3 corner :
             {D3DXVECTOR3(s.x0, s.y0, 0.0f), D3DXVECTOR3(s.x1, s.y1, 0.0f)}) {
            D3DXVECTOR3 out;
            D3DXVec3TransformCoord(&out, &corner, m);
            vertices.push_back(SColourVertex{out.x, out.y, 0.0f, 1.0f, colour});
        }
    }
    const CTextureHolder texture;
    device->SetTexture(0, nullptr);
    device->SetFVF(kCursorFVF);
    // The count is in lines, not vertices. The loop pushed two vertices for each segment, so 3
    // segments mean 6 vertices and a count of 3.
    device->DrawPrimitiveUP(D3DPT_LINELIST, static_cast<std::uint32_t>(lines.size()),
                            vertices.data(), sizeof(SColourVertex));
}

void save_load_menu_t::DrawOverlay(const CMenu2&, bool stencilPass) {
    if (stencilPass)
        return;
    // The pictures have their natural size at a unit of 1.25; at a unit of 1.0 the factor is 0.8
    // and a picture 100 wide is drawn 80 wide. OverBin uses the same factor and must stay in step.
    const float k = layout_.unit / 1.25f;
    const CZEnableHolder z(0);
    const CZWriteEnableHolder z_write;
    // Together with the GREATER comparison against 0, this drops fully transparent pixels.
    const CAlphaTestEnableHolder alpha_test(1);
    const CAlphaFuncHolder alpha_func(D3DCMP_GREATER);
    const CAlphaRefHolder alpha_ref(0);
    {
        // The braces end this filter scope before the guide line is drawn.
        const CFilterScope filter(2);
        if (const SkinTexture& title = image("title"))
            DrawImage(title.get(), title_x_, title_y_, static_cast<float>(title->image_width) * k,
                      static_cast<float>(title->image_height) * k, 0xFFFFFFFFu);
    }
    D3DFont* font = guide_font_.get();
    if (!guide.empty() && font && font->shared) {
        std::int32_t w = 0;
        std::int32_t h = 0;
        // The width is needed to centre the line; the measured height is not used.
        D3DFont::GetTextExtent(font->shared.get(), guide.data(), guide.data() + guide.size(),
                               &font->scale, font->flags, &w, &h, nullptr);
        const float fh = static_cast<float>(layout_.Pixels(22.0f));
        // The gap above the frame grows at half the rate of the unit: 36 at a unit of 1, and 36 *
        // 1.125 = 40.5 at 1.25.
        guide_y_ = layout_.frame_top - fh - 36.0f * (1.0f + (layout_.unit - 1.0f) / 2.0f);
        const auto x = static_cast<std::int32_t>(0.55f * static_cast<float>(Shell.ScreenWidth) -
                                                 static_cast<float>(w) / 2.0f);
        const auto y = static_cast<std::int32_t>(guide_y_);
        DrawText(font, x, y, guide, kEightOffsets, 8, 0xFF000000u);
        DrawText(font, x, y, guide, nullptr, 0, kSaveLoadGuideColour);
    }
    {
        const CFilterScope filter(2);
        if (const SkinTexture& bin = image("bin"))
            DrawImage(bin.get(), bin_x_, bin_y_, static_cast<float>(bin->image_width) * k,
                      static_cast<float>(bin->image_height) * k, 0xFFFFFFFFu);
    }
    // Drawn last so that the dragged cell lies over the title, the guide line and the bin.
    if (frame_menu_)
        DrawDraggedCell(*frame_menu_, false);
}

void save_load_menu_t::DrawDraggedCell(const CMenu2& m, bool stencilPass) {
    if (stencilPass || !Dragging())
        return;
    // Every menu of the window asks; the top of the group draws.
    if (!m.IsTopOfGroup())
        return;
    // cells_ is emptied when the window rebuilds, so the dragged slot may have no record at this
    // moment.
    auto it = cells_.find(dragged_slot);
    if (it == cells_.end())
        return;
    std::int32_t px = 0;
    std::int32_t py = 0;
    if (!MenuShell().Pointer(&px, &py))
        return;
    // grab_x and grab_y lead from the pointer to the cell's corner. A cell at 100 grabbed at 130
    // gives -30, so with the pointer at 400 it is drawn at 370.
    const float x = static_cast<float>(px) + grab_x;
    const float y = static_cast<float>(py) + grab_y;
    DrawCellRecord(*it->second, x, y, static_cast<float>(layout_.cell_width),
                   static_cast<float>(layout_.cell_height), 0, 0xFFFFFFFFu, true);
}

void save_load_menu_t::DrawPageTab(const CMenu2&, const CMenu2Item::SDrawParam& p) {
    if (!p.item)
        return;
    std::int32_t page = -1;
    const std::uint32_t kind = p.item->userData.kind();
    // An item without a number leaves page at -1, which the source test below rejects.
    if (kind == any::CAny::kScalar1 || kind == any::CAny::kScalar2)
        page =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(p.item->userData.scalar_bits()));
    const bool source_here = source_slot >= 0 && page >= 0 &&
                             source_slot / kSaveLoadSlotsPerPage == page &&
                             source_slot < (page + 1) * kSaveLoadSlotsPerPage;
    // The source mark wins over the current page mark. Both fills are additive, so drawing both
    // would sum their colours.
    if (source_here)
        Fill(p.x, p.y, p.width, p.height, StateColour(kSaveLoadSourceFill, p.state), false);
    else if (page == current_page)
        Fill(p.x, p.y, p.width, p.height, StateColour(kSaveLoadCurrentFill, p.state), false);
    const std::uint32_t outline = page == current_page ? 0xFF000000u : p.item->outlineColor;
    DrawItemLabel(p, ItemColour(*p.item, p.state), outline, nullptr, p.item->text.c_str(),
                  static_cast<std::int32_t>(p.item->text.size()));
}

void save_load_menu_t::DrawOperationItem(const CMenu2&, const CMenu2Item::SDrawParam& p) {
    if (!p.item)
        return;
    std::int32_t value = -1;
    const std::uint32_t kind = p.item->userData.kind();
    if (kind == any::CAny::kScalar1 || kind == any::CAny::kScalar2)
        value =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(p.item->userData.scalar_bits()));
    // Modes 4 and 5 are the destination steps of copy, 1, and move, 2, so the item that began the
    // operation stays marked through both steps.
    const bool matches = value == operation_mode || (value == 1 && operation_mode == 4) ||
                         (value == 2 && operation_mode == 5);
    if (matches)
        Fill(p.x, p.y, p.width, p.height, StateColour(kSaveLoadCurrentFill, p.state), false);
    DrawItemLabel(p, ItemColour(*p.item, p.state), matches ? 0xFF000000u : 0u, nullptr,
                  p.item->text.c_str(), static_cast<std::int32_t>(p.item->text.size()));
}

void save_load_menu_t::DrawCellItem(const CMenu2&, const CMenu2Item::SDrawParam& p) {
    if (!p.item)
        return;
    const save_load_cell_ptr* held = p.item->userData.object<save_load_cell_ptr>();
    if (!held || !*held)
        return;
    save_load_cell_t& cell = **held;
    // Leaves the rectangle of the latest drawing in the cell. The dragged copy goes straight to
    // DrawCellRecord and so does not overwrite it.
    cell.last_x = p.x;
    cell.last_y = p.y;
    cell.last_width = p.width;
    cell.last_height = p.height;
    DrawCellRecord(cell, p.x, p.y, p.width, p.height, p.state, ItemColour(*p.item, p.state), false);
}

void save_load_menu_t::DrawCellRecord(const save_load_cell_t& cell, float x, float y, float w,
                                      float h, std::int32_t state, std::uint32_t item_colour,
                                      bool dragged) {
    if (cell.slot > kSaveLoadSuspendSlot)
        return;
    const float k = layout_.unit / 1.25f;
    // The background.
    if (dragged) {
        // At most one background is drawn, in this order of priority. The dragged cell is the one
        // that uses ordinary blending, since it moves over other content.
        Fill(x, y, w, h, StateColour(kSaveLoadDraggedFill, state), true);
    } else if (cell.slot == confirming_slot) {
        Fill(x, y, w, h, StateColour(kSaveLoadConfirmFill, state), false);
    } else if (cell.slot == source_slot || cell.slot == pending_load_slot) {
        Fill(x, y, w, h, StateColour(kSaveLoadSourceFill, state), false);
    }

    // The thumbnail.
    const bool dragging = Dragging();
    // Dims a cell that cannot be picked if it is enabled or a drag is running. A disabled cell
    // keeps full brightness as long as nothing is dragged.
    const float brightness = (!cell.pickable && !(!cell.enabled && !dragging)) ? 0.4f : 1.0f;
    const float alpha = dragged ? 0.5f : 1.0f;
    const float base = state == 2 ? 128.0f : 255.0f;
    if (cell.thumbnail) {
        const CMagFilterHolder mag;
        const CMinFilterHolder min;
        gfx::Device* device = ScopeDevice();
        std::uint32_t mip = 0;
        // A flagged thumbnail is sampled with point filtering and no mip levels; others are
        // smoothed, with mip levels if MipMap is set.
        if (cell.thumbnail_flag) {
            if (device) {
                device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
                device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            }
            mip = D3DTEXF_NONE;
        } else {
            if (device) {
                device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
                device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            }
            mip = MipMap ? D3DTEXF_POINT : D3DTEXF_NONE;
        }
        const CSamplerStateHolder mip_filter(D3DSAMP_MIPFILTER, mip);
        DrawImage(cell.thumbnail.get(), x + cell.thumb_x, y + cell.thumb_y,
                  static_cast<float>(layout_.thumb_width), static_cast<float>(layout_.thumb_height),
                  ImageColour(alpha, brightness, base));
    }

    // The lines.
    for (int i = 0; i < 5; ++i) {
        // The index ties each line to its font, text colour and shadow colour, so these arrays
        // must keep the same order.
        const save_load_cell_t::line_t& line = cell.lines[static_cast<std::size_t>(i)];
        if (line.text.empty())
            continue;
        std::uint32_t colour = text_colours_[static_cast<std::size_t>(i)];
        std::uint32_t shadow = shadow_colours_[static_cast<std::size_t>(i)];
        // White as the item colour means that the line keeps its own colour. Any other item colour
        // replaces it on a cell that is not dragged, and state 2 replaces the shadow too.
        if (state == 2) {
            colour = dragged ? HalfBrightness(0xFFFFFFFFu) : item_colour;
            shadow = kSaveLoadLowerShadow;
        } else if (!dragged && item_colour != 0xFFFFFFFFu) {
            colour = item_colour;
        }
        DrawShadowedLine(line_fonts_[static_cast<std::size_t>(i)].get(),
                         static_cast<std::int32_t>(x + line.x),
                         static_cast<std::int32_t>(y + line.y), line.text, colour, shadow);
    }

    // The badge.
    if (cell.badge) {
        const CFilterScope filter(2);
        // The badge ignores the dimming and the drag's transparency; only state 2 darkens it, to
        // 0xFF808080.
        DrawImage(cell.badge.get(), x + cell.badge_x, y + cell.badge_y,
                  static_cast<float>(cell.badge->image_width) * k,
                  static_cast<float>(cell.badge->image_height) * k, ImageColour(1.0f, 1.0f, base));
    }
}

}  // namespace menu2
