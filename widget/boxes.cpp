/*
 * Builds and draws box and line widgets. Boxes work in two steps: prepare refreshes the geometry
 * when geometry_revision has moved on, then draw uses it with the box's opacity multiplied by the
 * context's alpha, so prepare has to come first. Solid and gradation boxes keep corners in their
 * own coordinates, while frame and balloon boxes go through place, which yields whole screen
 * pixels. line_segment_t caches no geometry: each draw transforms its two ends and passes them to
 * draw_lines, which builds the triangles.
 */
#include "widget/boxes.h"

#include <algorithm>
#include <cmath>

#include "base/math/math_helpers.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/graphic_guards.h"
#include "device/texture/graphic_scene.h"
#include "menu/menu2/bokeh.h"
#include "menu/menu2/frame_appearance.h"
#include "menu/menu2/state_scopes.h"

namespace tavrin::widget {

namespace detail {

// The corners run around the rectangle from the top left, the order a triangle fan needs; swapping
// two of them would fold the shape.
void solid_box_t<void>::set_corners(const readable_rect_t& r) {
    corners[0] = D3DXVECTOR3(r.left, r.top, 0.0f);
    corners[1] = D3DXVECTOR3(r.right, r.top, 0.0f);
    corners[2] = D3DXVECTOR3(r.right, r.bottom, 0.0f);
    corners[3] = D3DXVECTOR3(r.left, r.bottom, 0.0f);
}

void solid_box_t<void>::draw_solid(const draw::context_t& context, std::uint32_t colour) const {
    const std::uint32_t colours[4] = {colour, colour, colour, colour};
    draw_fan(context, corners.data(), colours, 4);
}

// Lays out six fan corners: the first four bound the part in the first colour, the last two lie on
// the edge the direction names, in the second colour. `w` is the length of the blend between them.
// NaN blends over the whole box, and a length beyond the box is cut to its size.
void gradation_box_t<void>::set_corners(const readable_rect_t& r, directional_t direction,
                                        float w) {
    const float L = r.left;
    const float T = r.top;
    const float R = r.right;
    const float B = r.bottom;
    const bool whole = std::isnan(w);
    auto at = [](float x, float y) { return D3DXVECTOR3(x, y, 0.0f); };
    switch (direction) {
        case dir_up: {
            // With top 0, bottom 100 and w 30, y is 30: the box is plain from 30 to 100 and blends
            // to the second colour at 0. With NaN, y is the bottom and the plain part has no
            // height.
            const float y = whole ? B : std::min(B, T + w);
            corners = {at(R, y), at(R, B), at(L, B), at(L, y), at(L, T), at(R, T)};
            break;
        }
        case dir_right: {
            const float x = whole ? L : std::max(L, R - w);
            corners = {at(x, B), at(L, B), at(L, T), at(x, T), at(R, T), at(R, B)};
            break;
        }
        case dir_down: {
            const float y = whole ? T : std::max(T, B - w);
            corners = {at(L, y), at(L, T), at(R, T), at(R, y), at(R, B), at(L, B)};
            break;
        }
        // Any value that is not one of the other directions is treated as left.
        case dir_left:
        default: {
            const float x = whole ? R : std::min(R, L + w);
            corners = {at(x, T), at(R, T), at(R, B), at(x, B), at(L, B), at(L, T)};
            break;
        }
    }
}

// Returns true when the screen rectangle was computed anew, so that the caller redoes its own
// layout only then. Either a new revision or a changed scale or translation causes it; a change of
// rotation does not.
bool frame_box_t<void>::place(const draw::context_t& context, const readable_rect_t& r,
                              std::uint32_t geometry_revision) {
    D3DXVECTOR3 scale;
    D3DXVECTOR3 translation;
    D3DXQUATERNION rotation;
    const std::shared_ptr<const D3DXMATRIXA16> matrix =
        context.matrix ? context.matrix : graphic::identity_matrix();
    // When the matrix cannot be decomposed, the last scale and translation stay in use.
    if (graphic::decompose(matrix, &scale, &rotation, &translation)) {
        const bool same = scale.x == cached_scale.x && scale.y == cached_scale.y &&
                          scale.z == cached_scale.z && translation.x == cached_translation.x &&
                          translation.y == cached_translation.y &&
                          translation.z == cached_translation.z;
        if (!same) {
            cached_scale = scale;
            cached_translation = translation;
            // Forces a mismatch in the comparison below, so that a moved matrix takes the same
            // path as changed geometry.
            cached_geometry_revision = geometry_revision - 1;
        }
    }
    if (cached_geometry_revision == geometry_revision)
        return false;
    cached_geometry_revision = geometry_revision;
    const double sx = cached_scale.x;
    const double sy = cached_scale.y;
    // Size and position are rounded separately, so moving a box does not change its size. With
    // left 10, right 110, scale 1.5 and translation 20, the width is 150 and x is 35.
    screen.width = round_even_int((static_cast<double>(r.right) - r.left) * sx);
    screen.height = round_even_int((static_cast<double>(r.bottom) - r.top) * sy);
    screen.x = round_even_int(sx * r.left + cached_translation.x);
    screen.y = round_even_int(sy * r.top + cached_translation.y);
    return true;
}

}  // namespace detail

// --- solid_box_t ------------------------------------------------------------------------

solid_box_t::solid_box_t(const readable_rect_t& rect, std::uint32_t c, double a)
    : draw::node_t(0, 0.0f) {
    // Assigns only the rectangle part of the object; the other members are left alone.
    static_cast<readable_rect_t&>(*this) = rect;
    colour = c;
    opacity = a;
    // One behind the current revision, so that the first prepare finds a difference and builds the
    // corners.
    cached_geometry_revision = geometry_revision - 1;
}

void solid_box_t::prepare(const draw::context_t&) {
    // The context plays no part: the corners depend on the rectangle alone. Code that changes the
    // rectangle later has to raise geometry_revision, or the old corners stay.
    if (cached_geometry_revision == geometry_revision)
        return;
    cached_geometry_revision = geometry_revision;
    set_corners(*this);
}

void solid_box_t::draw(const draw::context_t& context) {
    // Colour and alpha are combined at each draw, so changing them needs no new revision.
    draw_solid(context, multiply_alpha(context.alpha, opacity, colour));
}

// --- gradation_box_t --------------------------------------------------------------------

gradation_box_t::gradation_box_t(const readable_rect_t& rect, directional_t d, std::uint32_t a,
                                 std::uint32_t b, double o, float w)
    : draw::node_t(0, 0.0f), colour_a(a), colour_b(b), opacity(o), length(w) {
    static_cast<readable_rect_t&>(*this) = rect;
    direction = d;
    cached_geometry_revision = geometry_revision - 1;
}

void gradation_box_t::prepare(const draw::context_t&) {
    if (cached_geometry_revision == geometry_revision)
        return;
    cached_geometry_revision = geometry_revision;
    set_corners(*this, direction, length);
}

void gradation_box_t::draw(const draw::context_t& context) {
    const std::uint32_t a = multiply_alpha(context.alpha, opacity, colour_a);
    const std::uint32_t b = multiply_alpha(context.alpha, opacity, colour_b);
    // Matches the corner order of set_corners: four corners in the first colour, then the two on
    // the far edge in the second.
    const std::uint32_t colours[6] = {a, a, a, a, b, b};
    draw_fan(context, corners.data(), colours, 6);
}

// --- frame_box_t ------------------------------------------------------------------------

frame_box_t::frame_box_t(const readable_rect_t& rect, double a, bool in_game_style)
    : draw::node_t(0, 0.0f),
      appearance(std::make_shared<menu2::CStandardFrameAppearance>(0.0f, 0.0f)) {
    static_cast<readable_rect_t&>(*this) = rect;
    opacity = a;
    if (in_game_style)
        appearance->blurredBackground = true;
    cached_geometry_revision = geometry_revision - 1;
}

frame_box_t::~frame_box_t() = default;

void frame_box_t::prepare(const draw::context_t& context) {
    // place comes first in the condition so that the screen rectangle is kept up to date even
    // without an appearance.
    if (place(context, *this, geometry_revision) && appearance)
        appearance->SetSize(static_cast<float>(screen.width), static_cast<float>(screen.height));
}

void frame_box_t::draw(const draw::context_t& context) {
    const double f = std::min(opacity * context.alpha, 1.0);
    // Written as a negation so that NaN also ends the draw.
    if (!(f > 0.0) || !appearance)
        return;
    appearance->SetAlpha(static_cast<float>(f));
    const menu2::CStateScope2D scope(false);
    menu2::SPlacement placement;
    placement.x = static_cast<float>(screen.x);
    placement.y = static_cast<float>(screen.y);
    // The matrix's scale is already in the size that prepare passed on; any other scale here would
    // apply on top of it.
    placement.scale = 1.0f;
    if (appearance->changed)
        appearance->Layout();
    appearance->Draw(placement);
}

// --- balloon_box_t ----------------------------------------------------------------------

balloon_box_t::balloon_box_t(const readable_rect_t& rect, double a, bool bg)
    : draw::node_t(0, 0.0f),
      balloon(CreateCustomBalloon(0, 0, 0, 0, nullptr, nullptr, balloon_flags)),
      background(bg) {
    static_cast<readable_rect_t&>(*this) = rect;
    opacity = a;
    cached_geometry_revision = geometry_revision - 1;
}

balloon_box_t::~balloon_box_t() = default;

balloon_box_t& balloon_box_t::set_background(bool on) {
    if (on != background) {
        background = on;
        // background_rect is computed only while the background is on, so switching it on needs
        // another pass through prepare.
        ++geometry_revision;
        if (!on)
            bokeh.reset();
    }
    return *this;
}

void balloon_box_t::prepare(const draw::context_t& context) {
    if (!place(context, *this, geometry_revision) || !balloon)
        return;
    const std::int32_t cx = round_even_int(screen.width * 0.5 + screen.x);
    const std::int32_t cy = round_even_int(screen.height * 0.5 + screen.y);
    const std::int32_t qw = balloon->CellWidth();
    const std::int32_t qh = balloon->CellHeight();
    // The balloon is larger than its content: one cell more on the left and on the right, and two
    // or three cells more in height. Content of 200 by 60 with cells of 16 gives 232 by 92 when
    // centred, otherwise 232 by 108.
    const std::int32_t k = (balloon->flags & kBalloonCentred) ? 2 : 3;
    balloon->rect = RECT{0, 0, screen.width + 2 * qw, k * qh + screen.height};
    balloon->point_x = cx;
    balloon->point_y = cy;
    // Comes after the size and the point, which must both be up to date by then.
    balloon->PlaceAtPoint();
    if (background) {
        // The background reaches 12 pixels beyond the content on each side: a width of 200 centred
        // on 300 gives 188 to 412.
        const double hw = screen.width * 0.5 + 12.0;
        const double hh = screen.height * 0.5 + 12.0;
        background_rect = RECT{SaturatingTruncate(cx - hw), SaturatingTruncate(cy - hh),
                               SaturatingTruncate(cx + hw), SaturatingTruncate(cy + hh)};
    }
}

void balloon_box_t::draw(const draw::context_t& context) {
    const double f = std::min(opacity * context.alpha, 1.0);
    if (!(f > 0.0) || !balloon)
        return;
    // Drawn before the balloon so that it lies behind it.
    if (background)
        menu2::DrawBokeh(bokeh, background_rect, 1.0f);
    // Truncated, not rounded: 0.5 gives 127. The alpha goes into the top byte over white, so the
    // frame colour only fades.
    const auto alpha =
        static_cast<std::uint32_t>(std::clamp(SaturatingTruncate(f * 255.0), 0, 255));
    balloon->frame_colour = (alpha << 24) | 0x00FFFFFFu;
    // Cleared just for this Draw and set again right after it; a return added in between would
    // leave the flag cleared.
    balloon->flags &= ~kBalloonListHidden;
    balloon->Draw();
    balloon->flags |= kBalloonListHidden;
}

// --- aa_line_drawer_t -------------------------------------------------------------------

aa_line_drawer_t::aa_line_drawer_t() {
    // Registers the object's own address, so it must stay in place until the destructor removes
    // the same pair.
    D3D_AddDeviceCallback(&aa_line_drawer_t::on_device, this);
}

aa_line_drawer_t::~aa_line_drawer_t() {
    D3D_RemoveDeviceCallback(&aa_line_drawer_t::on_device, this);
}

void aa_line_drawer_t::on_device(int phase, int, void* data) {
    // Phase 0 marks the device as lost and any other phase clears the mark; until then draw_lines
    // refuses to draw.
    static_cast<aa_line_drawer_t*>(data)->lost_ = phase == 0;
}

// Draws the points as a chain of separate segments, without filling the joints, and uses them as
// given, with no matrix applied. Returns false when there was nothing to draw or the device
// refused the call.
bool aa_line_drawer_t::draw_lines(const D3DXVECTOR2* points, std::uint32_t count,
                                  std::uint32_t colour) {
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (lost_ || !device || count < 2 || (colour >> 24) == 0 || !(line_width_ > 0.0f) ||
        !std::isfinite(line_width_))
        return false;
    const float core = line_width_ * 0.5f;
    // Offsets across the line and their colours: a feathered edge of one
    // pixel on each side when antialiased.
    const std::uint32_t clear = colour & 0x00FFFFFFu;
    float offsets[4] = {};
    std::uint32_t colours[4] = {};
    int bands = 1;
    if (antialias_) {
        // A width of 3 gives the offsets -2, -1, 1, 2. At a width of 1 or less the inner offsets
        // meet at 0, leaving just the two fading edges. The outer colour keeps its red, green and
        // blue and loses only alpha, so the edge does not darken.
        const float inner = std::max(core - 0.5f, 0.0f);
        const float outer = core + 0.5f;
        const float o[4] = {-outer, -inner, inner, outer};
        const std::uint32_t c[4] = {clear, colour, colour, clear};
        std::copy(o, o + 4, offsets);
        std::copy(c, c + 4, colours);
        bands = 3;
    } else {
        offsets[0] = -core;
        offsets[1] = core;
        colours[0] = colour;
        colours[1] = colour;
    }
    std::vector<vertex_t> vertices;
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const D3DXVECTOR2 a = points[i];
        const D3DXVECTOR2 b = points[i + 1];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // A segment without length has no direction, and dividing by it would give invalid
        // offsets. It is skipped and the rest of the chain still drawn.
        if (!(len > 0.0f) || !std::isfinite(len))
            continue;
        // The unit normal, a quarter turn from the segment: (0,0) to (10,0) gives (0,1).
        const float nx = -dy / len;
        const float ny = dx / len;
        auto vertex = [&](const D3DXVECTOR2& p, int k) {
            vertex_t v;
            v.x = p.x + nx * offsets[k];
            v.y = p.y + ny * offsets[k];
            v.colour = colours[k];
            return v;
        };
        // Each band is a quad between two neighbouring offsets, split into two triangles. An
        // antialiased segment makes three bands, 18 vertices in all.
        for (int k = 0; k < bands; ++k) {
            const vertex_t q[4] = {vertex(a, k), vertex(b, k), vertex(b, k + 1), vertex(a, k + 1)};
            for (int idx : {0, 1, 2, 0, 2, 3})
                vertices.push_back(q[idx]);
        }
    }
    if (vertices.empty())
        return false;
    // The guards are named locals so that they last through the draw call below. Blending has to
    // be on for the transparent edges to fade.
    const graphic::fvf_guard_t fvf(vertex_fvf);
    graphic::texture_guard_t texture(0);
    texture.set(nullptr);
    const graphic::render_state_guard_t blend(D3DRS_ALPHABLENDENABLE, 1);
    const graphic::render_state_guard_t source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    const graphic::render_state_guard_t destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    return SUCCEEDED(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST,
                                             static_cast<std::uint32_t>(vertices.size() / 3),
                                             vertices.data(), sizeof(vertex_t)));
}

// --- line_segment_t ---------------------------------------------------------------------

line_segment_t::line_segment_t(D3DXVECTOR2 a, D3DXVECTOR2 b, std::uint32_t c, float w, double o)
    : draw::node_t(0, 0.0f), point_a(a), point_b(b) {
    colour = c;
    width = w;
    opacity = o;
    set_antialias(true);
}

void line_segment_t::draw(const draw::context_t& context) {
    if (!(context.alpha > 0.0) || !(opacity > 0.0))
        return;
    std::uint32_t c = colour;
    // Skipped when the product is exactly 1, so that the colour goes through unchanged.
    if (opacity * context.alpha != 1.0)
        c = multiply_alpha(context.alpha, opacity, colour);
    if ((c >> 24) == 0)
        return;
    const D3DXVECTOR2 ends[2] = {point_a, point_b};
    // Holds the ends as given; they stay that way when the matrix is the identity.
    scratch_.assign(ends, ends + 2);
    if (!is_identity(context))
        D3DXVec2TransformCoordArray(scratch_.data(), sizeof(D3DXVECTOR2), ends, sizeof(D3DXVECTOR2),
                                    context.matrix.get(), 2);
    // The width is not scaled by the matrix, so a line keeps its thickness in an enlarged view.
    set_line_width(width);
    // Rounding follows the transform, since it is the final positions that should fall on whole
    // pixels.
    if (context.snap) {
        for (D3DXVECTOR2& p : scratch_) {
            p.x = round_even(p.x);
            p.y = round_even(p.y);
        }
    }
    draw_lines(scratch_.data(), 2, c);
}

}  // namespace tavrin::widget
