// The light-space fit of the shadow map: the focused body by clipping the
// camera's view volume to the scene's box, then the light's view, the warp
// and the orthographic box around the warped body.

#include "field/render/shadow_fit.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace tavrin::field {

namespace {

// Points of the clipping in double precision.
struct point_t {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

using polygon_t = std::vector<point_t>;

point_t Lerp(const point_t& a, const point_t& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Coordinates alike within max(0.001, 0.001 x |value|).
bool Near(double a, double b) {
    return std::fabs(a - b) <= std::max(0.001, 0.001 * std::fabs(a));
}

bool SamePoint(const point_t& a, const point_t& b) {
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

// A plane n . p + d = 0 whose positive side is kept.
struct plane_t {
    point_t normal;
    double d = 0.0;

    double Side(const point_t& p) const {
        return normal.x * p.x + normal.y * p.y + normal.z * p.z + d;
    }
};

// The cut edges of one clipping chained into a closed polygon: each next
// edge starts (or ends) where the chain ends.
polygon_t ChainEdges(std::vector<std::array<point_t, 2>> edges) {
    polygon_t chain;
    if (edges.empty())
        return chain;
    chain.push_back(edges.front()[0]);
    chain.push_back(edges.front()[1]);
    edges.erase(edges.begin());
    bool grew = true;
    while (grew && !edges.empty()) {
        grew = false;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const std::array<point_t, 2>& e = edges[i];
            if (SamePoint(e[0], chain.back())) {
                chain.push_back(e[1]);
            } else if (SamePoint(e[1], chain.back())) {
                chain.push_back(e[0]);
            } else {
                continue;
            }
            edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(i));
            grew = true;
            break;
        }
    }
    if (chain.size() > 1 && SamePoint(chain.front(), chain.back()))
        chain.pop_back();
    return chain;
}

// Cuts every face of `body` by `plane`, keeping the positive side, and
// closes the body with the polygon of the cut edges.
std::vector<polygon_t> ClipBody(const std::vector<polygon_t>& body, const plane_t& plane) {
    std::vector<polygon_t> kept;
    std::vector<std::array<point_t, 2>> cut_edges;
    for (const polygon_t& face : body) {
        polygon_t inside;
        std::vector<point_t> cuts;
        for (std::size_t i = 0; i < face.size(); ++i) {
            const point_t& a = face[i];
            const point_t& b = face[(i + 1) % face.size()];
            const double da = plane.Side(a);
            const double db = plane.Side(b);
            if (da >= 0.0)
                inside.push_back(a);
            if ((da >= 0.0) != (db >= 0.0)) {
                const point_t p = Lerp(a, b, da / (da - db));
                inside.push_back(p);
                cuts.push_back(p);
            }
        }
        if (inside.size() >= 3)
            kept.push_back(std::move(inside));
        if (cuts.size() == 2)
            cut_edges.push_back({cuts[0], cuts[1]});
    }
    polygon_t cap = ChainEdges(std::move(cut_edges));
    if (cap.size() >= 3)
        kept.push_back(std::move(cap));
    return kept;
}

// Where the ray from `p` along `direction` leaves the box, by the slab test
// over the parameter range [0, largest double]; false when it misses.
bool LeaveBox(const point_t& p, const point_t& direction, const point_t& low, const point_t& high,
              point_t* out) {
    double t_near = 0.0;
    double t_far = DBL_MAX;
    const double dir[3] = {direction.x, direction.y, direction.z};
    const double lo[3] = {low.x, low.y, low.z};
    const double hi[3] = {high.x, high.y, high.z};
    // The body's points lie in the box but for the clipping's rounding,
    // which must not make a ray from its face miss it.
    const double origin[3] = {std::clamp(p.x, lo[0], hi[0]), std::clamp(p.y, lo[1], hi[1]),
                              std::clamp(p.z, lo[2], hi[2])};
    for (int i = 0; i < 3; ++i) {
        if (dir[i] == 0.0) {
            if (origin[i] < lo[i] || origin[i] > hi[i])
                return false;
            continue;
        }
        double t1 = (lo[i] - origin[i]) / dir[i];
        double t2 = (hi[i] - origin[i]) / dir[i];
        if (t1 > t2)
            std::swap(t1, t2);
        t_near = std::max(t_near, t1);
        t_far = std::min(t_far, t2);
        if (t_near > t_far)
            return false;
    }
    if (t_far == DBL_MAX)
        return false;
    *out = {origin[0] + dir[0] * t_far, origin[1] + dir[1] * t_far, origin[2] + dir[2] * t_far};
    return true;
}

point_t ToPoint(const D3DXVECTOR3& v) {
    return {v.x, v.y, v.z};
}

D3DXVECTOR3 ToVector(const point_t& p) {
    return D3DXVECTOR3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

bool Finite(const D3DXMATRIX& m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!std::isfinite(m.m[r][c]))
                return false;
        }
    }
    return true;
}

// The box of `points` transformed by `m` (with the division by w).
void TransformedBox(const std::vector<D3DXVECTOR3>& points, const D3DXMATRIX& m, D3DXVECTOR3* low,
                    D3DXVECTOR3* high) {
    *low = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    *high = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const D3DXVECTOR3& p : points) {
        D3DXVECTOR3 t;
        D3DXVec3TransformCoord(&t, &p, &m);
        D3DXVec3Minimize(low, low, &t);
        D3DXVec3Maximize(high, high, &t);
    }
}

}  // namespace

std::vector<D3DXVECTOR3> FocusedBody(const D3DXMATRIX& view_projection, const D3DXVECTOR3& box_min,
                                     const D3DXVECTOR3& box_max,
                                     const D3DXVECTOR3& light_direction) {
    std::vector<D3DXVECTOR3> points;
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &view_projection))
        return points;
    // The unit volume's corners, index x + 2y + 4z.
    point_t corner[8];
    for (int i = 0; i < 8; ++i) {
        const D3DXVECTOR3 unit((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f,
                               (i & 4) ? 1.0f : 0.0f);
        D3DXVECTOR3 world;
        D3DXVec3TransformCoord(&world, &unit, &inverse);
        corner[i] = ToPoint(world);
    }
    std::vector<polygon_t> body = {
        {corner[0], corner[1], corner[3], corner[2]},  // near
        {corner[4], corner[6], corner[7], corner[5]},  // far
        {corner[0], corner[2], corner[6], corner[4]},  // left
        {corner[1], corner[5], corner[7], corner[3]},  // right
        {corner[0], corner[4], corner[5], corner[1]},  // bottom
        {corner[2], corner[3], corner[7], corner[6]},  // top
    };
    const point_t low = ToPoint(box_min);
    const point_t high = ToPoint(box_max);
    const plane_t planes[6] = {
        {{1, 0, 0}, -low.x},  {{-1, 0, 0}, high.x}, {{0, 1, 0}, -low.y},
        {{0, -1, 0}, high.y}, {{0, 0, 1}, -low.z},  {{0, 0, -1}, high.z},
    };
    for (const plane_t& plane : planes) {
        body = ClipBody(body, plane);
        if (body.empty())
            return points;
    }
    const point_t toward_light = {-light_direction.x, -light_direction.y, -light_direction.z};
    for (const polygon_t& face : body) {
        for (const point_t& p : face) {
            points.push_back(ToVector(p));
            point_t edge;
            if (LeaveBox(p, toward_light, low, high, &edge))
                points.push_back(ToVector(edge));
        }
    }
    return points;
}

bool FitLightSpace(const shadow_fit_input_t& in, shadow_fit_t& out) {
    const D3DXVECTOR3 view_way = in.look_at - in.eye;
    if (D3DXVec3LengthSq(&view_way) == 0.0f || D3DXVec3LengthSq(&in.light_direction) == 0.0f)
        return false;
    D3DXVECTOR3 l, v;
    D3DXVec3Normalize(&l, &in.light_direction);
    D3DXVec3Normalize(&v, &view_way);

    // The view direction seen from the light: the up vector of its view.
    // A view along the light has none, and its warp would divide by zero.
    D3DXVECTOR3 side, up;
    D3DXVec3Cross(&side, &l, &v);
    D3DXVec3Cross(&up, &side, &l);
    const double cos_gamma = static_cast<double>(D3DXVec3Dot(&v, &l));
    const double sin_gamma = std::sqrt(std::max(0.0, 1.0 - cos_gamma * cos_gamma));
    if (!(sin_gamma > 0.0) || D3DXVec3LengthSq(&up) == 0.0f)
        return false;
    D3DXVec3Normalize(&up, &up);

    D3DXMATRIX view_projection;
    D3DXMatrixMultiply(&view_projection, &in.view, &in.projection);
    const std::vector<D3DXVECTOR3> body = FocusedBody(view_projection, in.box_min, in.box_max, l);
    if (body.empty())
        return false;

    D3DXMATRIX light_view;
    D3DXVECTOR3 at = in.eye + l;
    D3DXMatrixLookAtLH(&light_view, &in.eye, &at, &up);
    D3DXVECTOR3 low, high;
    TransformedBox(body, light_view, &low, &high);

    const double z_n = 10.0 / sin_gamma;
    const double d = std::fabs(static_cast<double>(high.y) - static_cast<double>(low.y));
    const double z_f = z_n + d * sin_gamma;
    const double n = (z_n + std::sqrt(z_f * z_n)) / sin_gamma;
    const double f = n + d;

    const D3DXVECTOR3 eye = in.eye - up * static_cast<float>(n - 10.0);
    at = eye + l;
    D3DXMatrixLookAtLH(&light_view, &eye, &at, &up);

    D3DXMATRIX warp;
    D3DXMatrixIdentity(&warp);
    warp._22 = static_cast<float>((f + n) / (f - n));
    warp._24 = 1.0f;
    warp._42 = static_cast<float>(-2.0 * f * n / (f - n));
    warp._44 = 0.0f;

    D3DXMATRIX warped;
    D3DXMatrixMultiply(&warped, &light_view, &warp);
    TransformedBox(body, warped, &low, &high);
    D3DXMATRIX ortho;
    D3DXMatrixOrthoOffCenterLH(&ortho, low.x, high.x, low.y, high.y, low.z, high.z);
    D3DXMATRIX light_projection;
    D3DXMatrixMultiply(&light_projection, &warp, &ortho);
    if (!Finite(light_view) || !Finite(light_projection))
        return false;

    out.light_view = light_view;
    out.light_projection = light_projection;
    out.sin_gamma = sin_gamma;
    out.z_n = z_n;
    out.d = d;
    out.n = n;
    out.f = f;
    out.body_points = body.size();
    return true;
}

}  // namespace tavrin::field
