/*
 * Turns rectangles and pictures into four-corner quads and cuts them down to the filled fraction
 * of a gauge. prepare rebuilds the corners when a revision has changed, and draw uses them as they
 * are, so prepare has to come first. The picture code takes its extents from the image record and
 * the loaded texture, places them around a position and draws them. The picture gauge cuts corners
 * and texture coordinates by the same fraction, which uncovers the picture instead of squeezing
 * it.
 */
#include "widget/gauges.h"

#include <cmath>
#include <optional>

#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/file_texture.h"
#include "device/texture/graphic_guards.h"
#include "gamedata/tables/image_tables.h"

namespace tavrin::widget {

// The corners run top-left, top-right, bottom-right, bottom-left, and the fill grows towards the
// named direction from the opposite edge. With left 10, right 110 and e = 0.25, dir_right moves
// the right corners to x = 35, dir_left the left ones to x = 85.
void gauge_corners(const readable_rect_t& r, directional_t direction, double e, D3DXVECTOR3* c) {
    const float L = r.left;
    const float T = r.top;
    const float R = r.right;
    const float B = r.bottom;
    // Written as a negation so that NaN also counts as empty. All corners then meet in one point
    // and the quad has no area.
    if (!(e > 0.0)) {
        for (int i = 0; i < 4; ++i)
            c[i] = D3DXVECTOR3(L, T, 0.0f);
        return;
    }
    c[0] = D3DXVECTOR3(L, T, 0.0f);
    c[1] = D3DXVECTOR3(R, T, 0.0f);
    c[2] = D3DXVECTOR3(R, B, 0.0f);
    c[3] = D3DXVECTOR3(L, B, 0.0f);
    if (!(e < 1.0))
        return;
    const auto f = static_cast<float>(e);
    switch (direction) {
        case dir_up:
            c[0].y = c[1].y = B + (T - B) * f;
            break;
        case dir_right:
            c[1].x = c[2].x = L + (R - L) * f;
            break;
        case dir_down:
            c[2].y = c[3].y = T + (B - T) * f;
            break;
        case dir_left:
        default:
            c[0].x = c[3].x = R + (L - R) * f;
            break;
    }
}

// --- solid_gauge_t -----------------------------------------------------------------------

solid_gauge_t::solid_gauge_t(const readable_rect_t& rect, directional_t d, std::uint32_t c,
                             double a)
    : draw::node_t(0, 0.0f) {
    static_cast<readable_rect_t&>(*this) = rect;
    direction = d;
    colour = c;
    opacity = a;
    // Starts one behind the current revisions so that the first prepare computes the corners.
    cached_geometry_revision = geometry_revision - 1;
    cached_content_revision = content_revision - 1;
}

void solid_gauge_t::prepare(const draw::context_t&) {
    if (cached_geometry_revision == geometry_revision &&
        cached_content_revision == content_revision)
        return;
    cached_geometry_revision = geometry_revision;
    cached_content_revision = content_revision;
    gauge_corners(*this, direction, gauge_fraction(value, minimum, maximum), corners.data());
}

void solid_gauge_t::draw(const draw::context_t& context) {
    // Colour and opacity are applied at draw time, so a fade in the context's alpha needs no new
    // prepare.
    draw_solid(context, multiply_alpha(context.alpha, opacity, colour));
}

// --- the picture ------------------------------------------------------------------------

namespace detail {

void image_box_t<void>::set_picture(const imageinf_t* record) {
    // Cleared first, so each early return below leaves zero extents and texture coordinates.
    x0 = y0 = x1 = y1 = 0.0f;
    for (textured_vertex_t& v : vertices) {
        v.u = 0.0f;
        v.v = 0.0f;
    }
    if (!record) {
        texture.reset();
        return;
    }
    const std::u16string path = image_file_path(*record);
    if (path.empty()) {
        LogPrintf("image %d: the file name does not make a path", record->id());
        texture.reset();
    } else {
        texture = make_image_texture(path);
    }
    // The old corners no longer fit the new picture; the raised revision makes the next prepare
    // place it again.
    ++geometry_revision;
    corners = {};
    if (!texture)
        return;
    // Loaded right here because the sizes are needed below. A zero texture size is turned away
    // before it becomes a divisor.
    texture->ensure_loaded();
    const D3DTexture* t = texture->texture().get();
    if (!t || t->texture_width == 0 || t->texture_height == 0)
        return;
    const float left = record->left();
    const float top = record->top();
    // A NaN edge means the edge of the image, which can be smaller than the texture holding it. A
    // 100-pixel image in a 128-pixel texture gives right = 100 and, after the division by the
    // texture size, u = 0.78125.
    const float right =
        std::isnan(record->right()) ? static_cast<float>(t->image_width) : record->right();
    const float bottom =
        std::isnan(record->bottom()) ? static_cast<float>(t->image_height) : record->bottom();
    // A NaN offset centres the picture on its position: a width of 100 gives x0 = -50 and x1 = 50.
    const float ox = std::isnan(record->offset_x()) ? -(right - left) / 2.0f : record->offset_x();
    const float oy = std::isnan(record->offset_y()) ? -(bottom - top) / 2.0f : record->offset_y();
    x0 = ox;
    y0 = oy;
    x1 = ox + right - left;
    y1 = oy + bottom - top;
    const auto sw = static_cast<float>(t->texture_width);
    const auto sh = static_cast<float>(t->texture_height);
    const float uv[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (int i = 0; i < 4; ++i) {
        vertices[i].u = uv[i][0] / sw;
        vertices[i].v = uv[i][1] / sh;
    }
}

// Scales about the position: extents -50..50 at scale 2 and x = 200 give 100..300. The rectangle
// is stored along with the corners, since the picture gauge cuts from it.
void image_box_t<void>::place(D3DXVECTOR2 p, D3DXVECTOR2 s) {
    left = x0 * s.x + p.x;
    top = y0 * s.y + p.y;
    right = x1 * s.x + p.x;
    bottom = y1 * s.y + p.y;
    corners[0] = D3DXVECTOR3(left, top, 0.0f);
    corners[1] = D3DXVECTOR3(right, top, 0.0f);
    corners[2] = D3DXVECTOR3(right, bottom, 0.0f);
    corners[3] = D3DXVECTOR3(left, bottom, 0.0f);
}

void image_box_t<void>::draw_picture(const draw::context_t& context, std::uint32_t c,
                                     double opacity, D3DXVECTOR2 scale, bool snap) {
    const std::uint32_t colour = multiply_alpha(context.alpha, opacity, c);
    if ((colour >> 24) == 0)
        return;
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (!device)
        return;
    // The optional keeps the guard alive until the function ends, past the draw call. An unscaled
    // picture leaves the filter as it is.
    std::optional<graphic::filter_guard_t> filter;
    if (!(scale.x == 1.0f && scale.y == 1.0f))
        filter.emplace(D3DTEXF_LINEAR);
    // A copy, so the stored vertices keep only texture coordinates and the prepared corners can be
    // drawn again under another transform.
    std::array<textured_vertex_t, 4> v = vertices;
    if (is_identity(context)) {
        for (int i = 0; i < 4; ++i) {
            v[i].x = corners[i].x;
            v[i].y = corners[i].y;
            v[i].z = corners[i].z;
        }
    } else {
        // Writes each transformed corner straight into a vertex, which relies on x, y and z being
        // three adjacent floats.
        D3DXVec3TransformCoordArray(reinterpret_cast<D3DXVECTOR3*>(&v[0].x),
                                    sizeof(textured_vertex_t), corners.data(), sizeof(D3DXVECTOR3),
                                    context.matrix.get(), 4);
    }
    for (textured_vertex_t& t : v) {
        if (snap && context.snap) {
            t.x = round_even(t.x);
            t.y = round_even(t.y);
        }
        // Direct3D 9 puts pixel centres on whole coordinates, so half a pixel back lines texels up
        // with pixels. It must follow the rounding: 10.3 becomes 10, then 9.5.
        t.x -= 0.5f;
        t.y -= 0.5f;
        t.rhw = 1.0f;
        t.colour = colour;
    }
    const graphic::fvf_guard_t fvf(textured_vertex_fvf);
    graphic::texture_guard_t bound(0);
    bound.set(texture.get());
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v.data(), sizeof(textured_vertex_t));
}

}  // namespace detail

// --- image_box_t -------------------------------------------------------------------------

image_box_t::image_box_t(std::int32_t id, D3DXVECTOR2 p, double a, float s)
    : image_box_t(find_imageinf(id), p, a, s) {}

image_box_t::image_box_t(const imageinf_t* record, D3DXVECTOR2 p, double a, float s)
    : draw::node_t(0, 0.0f) {
    position = p;
    scale = D3DXVECTOR2(s, s);
    opacity = a;
    set_picture(record);
    cached_geometry_revision = geometry_revision - 1;
}

void image_box_t::prepare(const draw::context_t&) {
    // Only geometry is watched, because colour, opacity and snap are read when drawing.
    if (cached_geometry_revision == geometry_revision)
        return;
    cached_geometry_revision = geometry_revision;
    place(position, scale);
}

void image_box_t::draw(const draw::context_t& context) {
    draw_picture(context, colour, opacity, scale, snap);
}

// --- image_gauge_t -----------------------------------------------------------------------

image_gauge_t::image_gauge_t(std::int32_t id, directional_t d, D3DXVECTOR2 p, float s, double a)
    : draw::node_t(0, 0.0f) {
    direction = d;
    position = p;
    scale = D3DXVECTOR2(s, s);
    opacity = a;
    set_picture(find_imageinf(id));
    // The uncut texture coordinates, taken from the top-left and bottom-right vertices. They are
    // kept apart because prepare overwrites the vertices with cut ones.
    uL = vertices[0].u;
    vT = vertices[0].v;
    uR = vertices[2].u;
    vB = vertices[2].v;
    cached_geometry_revision = geometry_revision - 1;
    cached_content_revision = content_revision - 1;
}

void image_gauge_t::prepare(const draw::context_t&) {
    if (cached_geometry_revision != geometry_revision) {
        cached_geometry_revision = geometry_revision;
        place(position, scale);
        // place has just restored the full corners, so the cut must be made again even if the
        // value did not change.
        cached_content_revision = content_revision - 1;
    }
    if (cached_content_revision == content_revision)
        return;
    cached_content_revision = content_revision;
    const double e = gauge_fraction(value, minimum, maximum);
    // Every cut starts from the whole placed rectangle and the saved coordinates, so successive
    // values do not add up.
    gauge_corners(*this, direction, e, corners.data());
    const float uv[4][2] = {{uL, vT}, {uR, vT}, {uR, vB}, {uL, vB}};
    for (int i = 0; i < 4; ++i) {
        vertices[i].u = uv[i][0];
        vertices[i].v = uv[i][1];
    }
    if (!(e > 0.0)) {
        for (textured_vertex_t& v : vertices) {
            v.u = uL;
            v.v = vT;
        }
        return;
    }
    if (!(e < 1.0))
        return;
    // The same fraction and directions as in gauge_corners. With uL = 0, uR = 0.78125 and e =
    // 0.25, dir_right ends the texture at u = 0.1953125, a quarter of the picture on a quarter of
    // its width.
    const auto f = static_cast<float>(e);
    switch (direction) {
        case dir_up:
            vertices[0].v = vertices[1].v = vB + (vT - vB) * f;
            break;
        case dir_right:
            vertices[1].u = vertices[2].u = uL + (uR - uL) * f;
            break;
        case dir_down:
            vertices[2].v = vertices[3].v = vT + (vB - vT) * f;
            break;
        case dir_left:
        default:
            vertices[0].u = vertices[3].u = uR + (uL - uR) * f;
            break;
    }
}

void image_gauge_t::draw(const draw::context_t& context) {
    draw_picture(context, colour, opacity, scale, snap);
}

}  // namespace tavrin::widget
