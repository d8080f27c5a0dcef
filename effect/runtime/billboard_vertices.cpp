// The vertices of the billboard family: projected quads, screen quads,
// world-space quads and projected triangles.

#include <cmath>
#include <cstring>

#include "base/math/d3dx_math.h"
#include "base/math/math_helpers.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_view.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// A point through the view-projection: (x, y, z, w).
D3DXVECTOR4 to_clip(const CEffectView& view, const D3DXVECTOR3& point) {
    D3DXVECTOR4 out;
    // D3DXVec3Transform takes the point with w = 1 and does not divide, so callers can test z and
    // choose their own 1/w.
    D3DXVec3Transform(&out, &point, &view.view_projection);
    return out;
}

// The screen point of a projected point at 1/w = rhw: x, y and depth.
void to_screen(const CEffectView& view, const D3DXVECTOR4& p, float rhw, float& x, float& y,
               float& depth) {
    // With offset_x 1 and half_width 640, a projected x of 0.5 lands at pixel 960. The y term is
    // subtracted because clip space points up and the screen down.
    x = (p.x * rhw + view.offset_x) * view.half_width;
    y = (view.offset_y - p.y * rhw) * view.half_height;
    depth = p.z * rhw;
}

// The four corners of a quad around (x, y) in the order left-top,
// right-top, left-bottom, right-bottom, its half sizes × scale, turned by
// `rotation` when it is not 0.
void write_screen_quad(screen_vertex_t* out, const BillboardParam& record, float x, float y,
                       float depth, float rhw, float scale, std::uint32_t colour,
                       std::uint32_t specular, const float uv[4]) {
    const float w = record.size[0] * scale;
    const float h = record.size[1] * scale;
    // Pivot -1 with w = 10 gives left 0 and right 20, so the position lies on the left edge; pivot
    // 1 gives -20 and 0.
    const float left = -(record.pivot[0] + 1.0f) * w;
    const float right = (1.0f - record.pivot[0]) * w;
    const float top = -(record.pivot[1] + 1.0f) * h;
    const float bottom = (1.0f - record.pivot[1]) * h;
    const float dx[4] = {left, right, left, right};
    const float dy[4] = {top, top, bottom, bottom};
    const float u[4] = {uv[0], uv[2], uv[0], uv[2]};
    const float v[4] = {uv[1], uv[1], uv[3], uv[3]};
    const float r = record.rotation;
    const float c = r != 0.0f ? std::cos(r) : 1.0f;
    const float s = r != 0.0f ? std::sin(r) : 0.0f;
    for (int i = 0; i < 4; ++i) {
        float ox = dx[i];
        float oy = dy[i];
        if (r != 0.0f) {
            // Both lines read the unturned dx and dy, since using the new ox for oy would skew the
            // quad. As y grows downward, a positive angle turns clockwise on the screen.
            ox = c * dx[i] - s * dy[i];
            oy = c * dy[i] + s * dx[i];
        }
        out[i] = screen_vertex_t{x + ox, y + oy, depth, rhw, colour, specular, u[i], v[i]};
    }
}

}  // namespace

// Builds a local-to-world matrix for D3DX row vectors: the first three rows are where the local x,
// y and z axes go, the fourth is the translation. face_camera takes precedence over mode and
// angle, which that branch does not read.
D3DXMATRIX world_transform(const CEffectView& view, const float axis[3], std::uint8_t mode,
                           float angle, bool face_camera, const float position[3]) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    const D3DXVECTOR3 along(axis[0], axis[1], axis[2]);
    if (face_camera) {
        D3DXVECTOR3 y;
        D3DXVec3Normalize(&y, &along);
        const D3DXVECTOR3 at(position[0], position[1], position[2]);
        D3DXVECTOR3 toward = view.eye - at;
        // Removing the part of toward that lies along y leaves z perpendicular to the axis: with y
        // = (0, 1, 0) and toward = (3, 4, 0) the dot product is 4 and z is (3, 0, 0).
        D3DXVECTOR3 z = toward - y * D3DXVec3Dot(&toward, &y);
        // An eye on the axis line through the position leaves almost nothing of z, so the reversed
        // view direction stands in for it.
        if (D3DXVec3Length(&z) < 1e-6f) {
            toward = -view.direction;
            z = toward - y * D3DXVec3Dot(&toward, &y);
        }
        // A zero axis, or a view direction that also runs along the axis, gives no usable basis;
        // the matrix then keeps its identity rotation.
        if (D3DXVec3Length(&y) >= 1e-6f && D3DXVec3Length(&z) >= 1e-6f) {
            D3DXVec3Normalize(&z, &z);
            D3DXVECTOR3 x;
            // y and z are perpendicular unit vectors here, so x has unit length too and the three
            // rows form a pure rotation.
            D3DXVec3Cross(&x, &y, &z);
            m._11 = x.x, m._12 = x.y, m._13 = x.z;
            m._21 = y.x, m._22 = y.y, m._23 = y.z;
            m._31 = z.x, m._32 = z.y, m._33 = z.z;
        }
    } else if (mode == 0) {
        if (angle != 0.0f)
            D3DXMatrixRotationAxis(&m, &along, angle);
    } else {
        // The spin about local Y comes first and the tilt of Y onto the axis second, as row
        // vectors apply the left factor first. Swapped, the quad would spin about world Y instead
        // of its own axis.
        if (angle != 0.0f)
            D3DXMatrixRotationY(&m, angle);
        const float up[3] = {0.0f, 1.0f, 0.0f};
        D3DXVECTOR3 turn_axis;
        float turn = 0.0f;
        AxisAngleBetween(up, axis, &turn_axis.x, &turn);
        D3DXMATRIX onto;
        D3DXMatrixRotationAxis(&onto, &turn_axis, turn);
        m *= onto;
    }
    // Set last, because the rotation builders above overwrite the whole matrix, and multiplying by
    // onto would turn a translation already in place.
    m._41 = position[0];
    m._42 = position[1];
    m._43 = position[2];
    return m;
}

std::uint32_t CBillboard::WriteVertices(void* out) {
    const CEffectView& view = runtime().view;
    const D3DXVECTOR4 p =
        to_clip(view, D3DXVECTOR3(current.position[0], current.position[1], current.position[2]));
    // Only the centre is tested: once it is nearer than the near plane the whole quad is dropped
    // and nothing is written. The test precedes the division by w.
    if (p.z < 0.0f)
        return 0;
    const std::uint32_t colour = vertex_colour(current.colour);
    // Fog is taken from the centre's w, so the four corners share one value.
    const std::uint32_t specular = view.fog.enabled != 0 ? view.FogAlpha(p.w, 0) : 0u;
    const float rhw = 1.0f / p.w;
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
    to_screen(view, p, rhw, x, y, depth);
    float uv[4];
    scaled_uv(uv);
    // The scale turns world half sizes into pixels and shrinks with distance: projection_scale
    // 800, w = 4 and a half size of 0.5 give 0.5 * 800 / 4 = 100 pixels.
    write_screen_quad(static_cast<screen_vertex_t*>(out), current, x, y, depth, rhw,
                      view.projection_scale * rhw, colour, specular, uv);
    return 4;
}

std::uint32_t C2DPlane::WriteVertices(void* out) {
    float x = current.position[0];
    float y = current.position[1];
    float depth = current.position[2];
    if (project != 0) {
        const CEffectView& view = runtime().view;
        const D3DXVECTOR4 p = to_clip(
            view, D3DXVECTOR3(current.position[0], current.position[1], current.position[2]));
        if (p.z < 0.0f)
            return 0;
        // Only the position is projected. The quad is still written with scale 1 and rhw 1, so its
        // size stays in pixels at any distance.
        to_screen(view, p, 1.0f / p.w, x, y, depth);
    }
    float uv[4];
    scaled_uv(uv);
    write_screen_quad(static_cast<screen_vertex_t*>(out), current, x, y, depth, 1.0f, 1.0f,
                      vertex_colour(current.colour), 0u, uv);
    return 4;
}

std::uint32_t CPrimitive::WriteVertices(void* out) {
    const D3DXMATRIX world = world_transform(runtime().view, axis, mode, current.rotation,
                                             face_camera != 0, current.position);
    const float w = current.size[0];
    const float h = current.size[1];
    const float left = -(current.pivot[0] + 1.0f) * w;
    const float right = (1.0f - current.pivot[0]) * w;
    // World y points up, so the signs are opposite to those in write_screen_quad while the pivot
    // keeps its meaning: pivot 1 puts the position on the bottom edge in both.
    const float top = (current.pivot[1] + 1.0f) * h;
    const float bottom = -(1.0f - current.pivot[1]) * h;
    const D3DXVECTOR3 corners[4] = {
        {left, top, 0.0f}, {right, top, 0.0f}, {left, bottom, 0.0f}, {right, bottom, 0.0f}};
    float uv[4];
    scaled_uv(uv);
    const float u[4] = {uv[0], uv[2], uv[0], uv[2]};
    const float v[4] = {uv[1], uv[1], uv[3], uv[3]};
    world_vertex_t* const vertices = static_cast<world_vertex_t*>(out);
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &corners[i], &world);
        vertices[i] = world_vertex_t{p.x, p.y, p.z, current.colour, 0u, u[i], v[i]};
    }
    return 4;
}

std::uint32_t CPrimitive::GetFVF() const {
    return kWorldVertexFVF;
}

std::uint32_t CPrimitive::GetStride() const {
    return sizeof(world_vertex_t);
}

// Places the corners in the world and projects them here, so the output is screen vertices, unlike
// the world-space ones of CPrimitive.
std::uint32_t CTriangle::WriteVertices(void* out) {
    const CEffectView& view = runtime().view;
    const D3DXMATRIX world =
        world_transform(view, axis, mode, current.rotation, false, current.position);
    D3DXVECTOR4 projected[3];
    for (int i = 0; i < 3; ++i) {
        const D3DXVECTOR3 local(vertices[i][0], vertices[i][1], vertices[i][2]);
        D3DXVECTOR3 placed;
        D3DXVec3TransformCoord(&placed, &local, &world);
        projected[i] = to_clip(view, placed);
        // One corner before the near plane drops the whole triangle. All three are checked before
        // the writing loop starts, so out is never left half filled.
        if (projected[i].z < 0.0f)
            return 0;
    }
    float uv[4];
    scaled_uv(uv);
    const std::uint32_t alpha = current.colour >> 24;
    screen_vertex_t* const written = static_cast<screen_vertex_t*>(out);
    for (int i = 0; i < 3; ++i) {
        const D3DXVECTOR4& p = projected[i];
        const float rhw = 1.0f / p.w;
        float x = 0.0f;
        float y = 0.0f;
        float depth = 0.0f;
        to_screen(view, p, rhw, x, y, depth);
        // The corner's alpha is scaled by the effect's and its red, green and blue are kept: 128
        // and 128 give 128 * 128 / 255 = 64.
        const std::uint32_t faded = (colours[i] & 0x00FFFFFFu) | ((colours[i] >> 24) * alpha / 255u)
                                                                     << 24;
        // Unlike the billboard's, fog is worked out per corner, since each has its own w.
        const std::uint32_t specular = view.fog.enabled != 0 ? view.FogAlpha(p.w, 0) : 0u;
        written[i] = screen_vertex_t{x,
                                     y,
                                     depth,
                                     rhw,
                                     vertex_colour(faded),
                                     specular,
                                     uv[0] + texcoords[i][0],
                                     uv[1] + texcoords[i][1]};
    }
    // Repeating the last corner fills a four-vertex record like the quads'. A second triangle
    // using both copies has no area and draws nothing.
    written[3] = written[2];
    return 4;
}

void CTriangle::DrawNow() {
    // One list triangle uses the first three vertices, so the repeated fourth is not read.
    draw_now(D3DPT_TRIANGLELIST, 1);
}

}  // namespace tavrin::effect
