// Collision meshes: the floor, edge, wall and corner searches.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "base/math/math_helpers.h"
#include "device/model/collision_mesh.h"

namespace {

float DistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3LengthSq(&d);
}

float DistanceSqXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Where the vertical through `point` meets `plane`; false for a vertical
// plane.
bool VerticalHit(const D3DXPLANE& plane, const D3DXVECTOR3& point, float below, float above,
                 D3DXVECTOR3* out) {
    // The two points only fix the direction of the line; the plane is met anywhere along it, so
    // `below` and `above` do not limit how far away the hit may be. They must not both be zero, or
    // there is no line.
    const D3DXVECTOR3 a(point.x, point.y - below, point.z);
    const D3DXVECTOR3 b(point.x, point.y + above, point.z);
    return D3DXPlaneIntersectLine(out, &plane, &a, &b) != nullptr;
}

}  // namespace

// The visited bits are not cleared here, so a caller starting a new search clears them first. The
// walk also passes through faces that are not floor; the visitors do their own filtering.
template <class Visit>
void CollisionMesh::Flood(std::int32_t start, const D3DXVECTOR3& target, float extra, Visit visit) {
    const std::uint32_t count = FaceCount();
    // A start of -1 visits nothing, so a search begun from "no face" returns its default hit with
    // face -1.
    if (start < 0 || static_cast<std::uint32_t>(start) >= count)
        return;
    // An explicit stack: a recursive walk over a large mesh would overflow
    // the thread's stack.
    std::vector<std::uint32_t> stack{static_cast<std::uint32_t>(start)};
    while (!stack.empty()) {
        const std::uint32_t f = stack.back();
        stack.pop_back();
        // Two neighbours can both push a face before it is popped, so this check, not the one at
        // the push, ensures a single visit.
        if (Visited(f, 0))
            continue;
        MarkVisited(f, 0);
        // With a reach of 3 and an extra of 2 the limit is 5: a centre offset by 3 in x and 4 in z
        // gives 25, which is not above 25, so the face is visited. A face beyond the limit is not
        // expanded either, and what lies behind it is found only by another route.
        const float limit = reach[f] + extra;
        if (DistanceSqXZ(box_centres[f], target) > limit * limit)
            continue;
        visit(f);
        for (std::uint32_t k = 0; k < 3; ++k) {
            // An index of `count` or more means no neighbour, so the walk never crosses an outline
            // edge.
            const std::uint32_t n = adjacency[f * 3 + k];
            if (n < count && !Visited(n, 0))
                stack.push_back(n);
        }
    }
}

// Scans the whole mesh and needs no starting face. Floors above the point compete too: for a point
// at height 5 with floors at 0 and 7, the squared distances are 25 and 4 and the upper one wins.
CollisionHit CollisionMesh::FloorBelow(const D3DXVECTOR3& point, const CollisionBody& body) const {
    CollisionHit best_hit;
    best_hit.distance_sq = FLT_MAX;
    for (std::uint32_t f = 0; f < FaceCount(); ++f) {
        if (!IsFloor(f) || !PointInTriangleXZ(&point, &Corner(f, 0), &Corner(f, 1), &Corner(f, 2)))
            continue;
        D3DXVECTOR3 hit;
        if (!VerticalHit(planes[f], point, body.height, body.height, &hit))
            continue;
        const float d = DistanceSq(hit, point);
        if (d < best_hit.distance_sq) {
            best_hit.face = static_cast<std::int32_t>(f);
            best_hit.distance_sq = d;
            // The point keeps its own height here; Collision_Place drops it onto the floor
            // afterwards through FloorNear.
            best_hit.point = point;
        }
    }
    return best_hit;
}

CollisionHit CollisionMesh::NearestOutlineEdge(const D3DXVECTOR3& point,
                                               const CollisionBody& body) const {
    CollisionHit best_hit;
    best_hit.distance_sq = FLT_MAX;
    for (std::uint32_t f = 0; f < FaceCount(); ++f) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            if (!IsOutlineEdge(f, k))
                continue;
            // Edge normals lie in the XZ plane, so the shifted edge keeps the heights of its
            // corners.
            const D3DXVECTOR3 shift = records[f].edge_normals[k] * body.radius;
            const D3DXVECTOR3 a = Corner(f, k) + shift;
            const D3DXVECTOR3 b = Corner(f, (k + 1) % 3) + shift;
            const D3DXVECTOR3 ab = b - a;
            const D3DXVECTOR3 ap = point - a;
            const float length_sq = D3DXVec3LengthSq(&ab);
            // Clamping keeps the result on the edge: for an edge from x = 0 to 10 and a point at x
            // = 12, 120 / 100 = 1.2 becomes 1, the end point. An edge without length yields its
            // start.
            const float t =
                length_sq > 0.0f ? std::clamp(D3DXVec3Dot(&ap, &ab) / length_sq, 0.0f, 1.0f) : 0.0f;
            const D3DXVECTOR3 q = a + ab * t;
            const float d = DistanceSq(q, point);
            if (d < best_hit.distance_sq) {
                best_hit = {static_cast<std::int32_t>(f), static_cast<std::int32_t>(k), q, d};
            }
        }
    }
    return best_hit;
}

// Picks a candidate first, then corrects its position against the outline edges and corners of
// that one face. The corrections leave `distance_sq` as it was before them.
CollisionHit CollisionMesh::NearestFloorOrEdge(const D3DXVECTOR3& point,
                                               const CollisionBody& body) const {
    const CollisionHit below = FloorBelow(point, body);
    const CollisionHit edge = NearestOutlineEdge(point, body);
    // A tie goes to the edge. With neither found, the edge result carries face -1 and is returned
    // as it is.
    CollisionHit hit = (below.face >= 0 && below.distance_sq < edge.distance_sq) ? below : edge;
    if (hit.face < 0)
        return hit;
    const auto f = static_cast<std::uint32_t>(hit.face);
    const float r = body.radius;
    // Within a radius of an outline edge of the face: onto the edge shifted
    // in by the radius.
    for (std::uint32_t k = 0; k < 3; ++k) {
        if (!IsOutlineEdge(f, k))
            continue;
        const D3DXVECTOR3& n = records[f].edge_normals[k];
        const D3DXVECTOR3 a = Corner(f, k) + n * r;
        const D3DXVECTOR3 b = Corner(f, (k + 1) % 3) + n * r;
        // This segment runs one radius inwards from the point and crosses the shifted edge only
        // when the point is too close. With radius 2, a point 0.5 inside the edge spans 0.5 to 2.5
        // and crosses at 2; a point 3 inside spans 3 to 5 and stays put.
        const D3DXVECTOR3 reach_in = hit.point + n * r;
        D3DXVECTOR3 p, q;
        float s = 0.0f;
        float t = 0.0f;
        if (!ClosestPointsOfSegments(&p, &q, &s, &t, &hit.point, &reach_in, &a, &b))
            continue;
        // The tolerance grows with the slope, because the two segments may pass at different
        // heights: a level face (normal y 1) allows one radius, a face with normal y 0.5 allows
        // two.
        const float bound = r / records[f].normal.y;
        if (s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f && DistanceSq(p, q) <= bound * bound)
            hit.point = q;
    }
    // Never nearer than the radius to a convex outline corner of the face.
    for (std::uint32_t c = 0; c < 3; ++c) {
        const std::uint16_t v = faces[f * 3 + c];
        const CollisionOutlinePoint& corner = outline[v];
        if (!corner.has_previous || corner.next == 0xFFFF || !(corner.convexity < 0.0f))
            continue;
        const D3DXVECTOR3& at = points[v];
        const float d = std::sqrt(DistanceSqXZ(hit.point, at));
        if (d >= r)
            continue;
        D3DXVECTOR3 away(hit.point.x - at.x, 0.0f, hit.point.z - at.z);
        if (d > 0.0f) {
            away /= d;
        } else {
            // Exactly on the corner there is no direction to push in, so the bisector of the two
            // inward normals is used: (1, 0, 0) and (0, 0, 1) give about (0.71, 0, 0.71).
            away = corner.previous_normal + corner.next_normal;
            D3DXVec3Normalize(&away, &away);
        }
        // Only x and z move; the height is kept. The first corner that is too close ends the loop.
        hit.point.x = at.x + away.x * r;
        hit.point.z = at.z + away.z * r;
        break;
    }
    return hit;
}

CollisionHit CollisionMesh::FloorUnder(const D3DXVECTOR3& point) const {
    // Measuring from one unit up favours a floor slightly above the point: for a point at height
    // 0, floors at 0.4 and -0.3 give 0.36 and 1.69, so the upper one wins, though the lower one is
    // nearer to the point itself.
    const D3DXVECTOR3 raised(point.x, point.y + 1.0f, point.z);
    CollisionHit best_hit;
    best_hit.distance_sq = FLT_MAX;
    for (std::uint32_t f = 0; f < FaceCount(); ++f) {
        if (!IsFloor(f) || !PointInTriangleXZ(&point, &Corner(f, 0), &Corner(f, 1), &Corner(f, 2)))
            continue;
        D3DXVECTOR3 hit;
        if (!VerticalHit(planes[f], raised, 1.0f, 0.0f, &hit))
            continue;
        const float d = DistanceSq(hit, raised);
        if (d < best_hit.distance_sq)
            best_hit = {static_cast<std::int32_t>(f), -1, hit, d};
    }
    return best_hit;
}

CollisionHit CollisionMesh::FloorNear(const CollisionMotion& motion, std::int32_t from_face) {
    // Marks left from an earlier search would end the walk at its first face, so they are cleared
    // before every new search.
    ClearVisited();
    best = FLT_MAX;
    CollisionHit found;
    const D3DXVECTOR3& target = motion.target;
    Flood(from_face, target, motion.reach, [&](std::uint32_t f) {
        if (!IsFloor(f) || !PointInTriangleXZ(&target, &Corner(f, 0), &Corner(f, 1), &Corner(f, 2)))
            return;
        D3DXVECTOR3 hit;
        if (!VerticalHit(planes[f], target, 1.0f, 1.0f, &hit))
            return;
        const float d = DistanceSq(hit, target);
        if (d < best) {
            best = d;
            found = {static_cast<std::int32_t>(f), -1, hit, d};
        }
    });
    return found;
}

CollisionHit CollisionMesh::FloorAt(const CollisionMotion& motion, std::int32_t from_face) {
    ClearVisited();
    best = FLT_MAX;
    return FloorAtFrom(motion, from_face);
}

// Has no triangle test: planes count as endless, so a face can be found even when the target lies
// outside every triangle. `best` carries over from the running search, so face -1 can also mean
// that nothing beat the earlier result.
CollisionHit CollisionMesh::FloorAtFrom(const CollisionMotion& motion, std::int32_t from_face) {
    CollisionHit found;
    const D3DXVECTOR3& target = motion.target;
    Flood(from_face, target, motion.reach, [&](std::uint32_t f) {
        if (!IsFloor(f))
            return;
        D3DXVECTOR3 hit;
        if (!VerticalHit(planes[f], target, 1.0f, 1.0f, &hit))
            return;
        const float d = DistanceSq(hit, target);
        if (d < best) {
            best = d;
            found = {static_cast<std::int32_t>(f), -1, hit, d};
        }
    });
    return found;
}

// Collision_Step passes a `from` one radius behind the body, so a body already touching the
// shifted wall still crosses it. The hit point lies on the shifted wall, and `distance_sq` is
// measured from `from` along the movement.
CollisionHit CollisionMesh::WallHit(const CollisionMotion& motion, const D3DXVECTOR3& from,
                                    const D3DXVECTOR3& to, const D3DXVECTOR3& direction,
                                    std::int32_t from_face) {
    ClearVisited();
    best = FLT_MAX;
    CollisionHit found;
    const float r = motion.body.radius;
    Flood(from_face, to, motion.reach, [&](std::uint32_t f) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            if (!IsOutlineEdge(f, k) || Visited(f, k + 1))
                continue;
            MarkVisited(f, k + 1);
            const D3DXVECTOR3& n = records[f].edge_normals[k];
            // Movement parallel to the wall or away from it is not stopped. A zero direction gives
            // 0 here, so a step without movement hits no wall.
            if (!(D3DXVec3Dot(&n, &direction) < 0.0f))
                continue;
            const D3DXVECTOR3 a = Corner(f, k) + n * r;
            const D3DXVECTOR3 b = Corner(f, (k + 1) % 3) + n * r;
            D3DXVECTOR3 p, q;
            float s = 0.0f;
            float t = 0.0f;
            if (!ClosestPointsOfSegments(&p, &q, &s, &t, &from, &to, &a, &b))
                continue;
            if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f)
                continue;
            const float bound = r / records[f].normal.y;
            if (!(DistanceSq(p, q) <= bound * bound))
                continue;
            // The first wall along the movement wins.
            const float along = DistanceSq(p, from);
            if (along < best) {
                best = along;
                found = {static_cast<std::int32_t>(f), static_cast<std::int32_t>(k), q, along};
            }
        }
    });
    return found;
}

// Finds the segment's closest approach to each convex corner in XZ. Unlike in WallHit,
// `distance_sq` is the squared distance from the corner to the path; the order along the path is
// kept in `best` alone.
CollisionHit CollisionMesh::CornerHit(const CollisionMotion& motion, const D3DXVECTOR3& from,
                                      const D3DXVECTOR3& to, std::int32_t from_face) {
    ClearVisited();
    best = FLT_MAX;
    CollisionHit found;
    const float r_sq = motion.radius_sq;
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float length_sq = dx * dx + dz * dz;
    Flood(from_face, to, motion.reach, [&](std::uint32_t f) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            if (Visited(f, c + 1))
                continue;
            MarkVisited(f, c + 1);
            const std::uint16_t v = faces[f * 3 + c];
            const CollisionOutlinePoint& corner = outline[v];
            if (!corner.has_previous || corner.next == 0xFFFF || !(corner.convexity < 0.0f))
                continue;
            const D3DXVECTOR3& at = points[v];
            // A movement with no XZ length passes no corner, and the division below needs a length
            // above zero.
            if (length_sq <= 0.0f)
                continue;
            // The fraction of the movement at which the corner is level with the path: from (0, 0)
            // to (10, 0) with the corner at (4, 1), t = 40 / 100 = 0.4. The path point is (4, 0),
            // at squared distance 1, a hit for radius 2 since 1 < 4.
            const float t = ((at.x - from.x) * dx + (at.z - from.z) * dz) / length_sq;
            // A movement that only leaves the corner does not pass it.
            if (t <= 0.0f)
                continue;
            // A corner beyond the end of the movement is measured from the end point.
            const float u = std::min(t, 1.0f);
            const D3DXVECTOR3 m = from + (to - from) * u;
            const float d = DistanceSqXZ(m, at);
            // A corner exactly one radius away is not a hit, so a body may rest on that circle.
            if (!(d < r_sq))
                continue;
            const float along = DistanceSq(m, from);
            if (along < best) {
                best = along;
                found = {static_cast<std::int32_t>(f), static_cast<std::int32_t>(v), at, d};
            }
        }
    });
    return found;
}
