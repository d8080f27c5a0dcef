// Collision meshes: placing a body and moving it step by step along the
// floor, against walls, around corners and through the air.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/math/math_helpers.h"
#include "device/model/collision_mesh.h"

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kPi = std::numbers::pi_v<float>;
// A movement is split into at most this many steps; the rest is dropped, so
// a huge movement against a tiny radius cannot stall the caller.
constexpr std::uint32_t kMaxSteps = 65536;
// How far a body caught in a corner of two walls is moved along one of them.
constexpr float kCornerNudge = 0.17f;
// Above this a corner counts as one where two walls meet.
constexpr float kConcaveLimit = 0.001f;

float DotXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.z * b.z;
}

float LengthXZ(const D3DXVECTOR3& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// A colour channel of a material as a byte, rounded and clamped.
int ChannelByte(float value) {
    const float scaled = value * 255.0f + 0.5f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<int>(scaled);
}

// The number of whole steps `count` stands for, at most kMaxSteps. It is a
// whole number worked out in floats (length minus remainder over the step),
// so it is rounded: cutting 2.9999998 down to 2 would drop a step.
std::uint32_t WholeSteps(float count) {
    if (!(count > 0.0f))
        return 0;
    if (count >= static_cast<float>(kMaxSteps))
        return kMaxSteps;
    return static_cast<std::uint32_t>(count + 0.5f);
}

// Bodies do not land on faces of a pure red material.
bool IsNoLanding(const CollisionMesh& mesh, std::uint32_t face) {
    const std::uint32_t m = face < mesh.face_material.size() ? mesh.face_material[face] : 0;
    if (m >= mesh.materials.size())
        return false;
    const D3DCOLORVALUE& c = mesh.materials[m].material.Diffuse;
    return ChannelByte(c.r) == 255 && ChannelByte(c.g) == 0 && ChannelByte(c.b) == 0;
}

// The signed difference a - b wrapped into (-pi, pi].
float AngleDifference(float a, float b) {
    float d = std::fmod(a - b, kTwoPi);
    if (d > kPi)
        d -= kTwoPi;
    else if (d <= -kPi)
        d += kTwoPi;
    return d;
}

float Heading(const D3DXVECTOR3& v) {
    return static_cast<float>(WrapAngle2Pi(&v));
}

// `point` projected onto the line through `origin` along `direction` in the
// XZ plane, its height following the line.
D3DXVECTOR3 ProjectXZ(const D3DXVECTOR3& point, const D3DXVECTOR3& origin,
                      const D3DXVECTOR3& direction) {
    const float length_sq = DotXZ(direction, direction);
    if (!(length_sq > 0.0f))
        return origin;
    const float u = DotXZ(point - origin, direction) / length_sq;
    return origin + direction * u;
}

// The new target of a movement that passes the convex outline corner at
// `corner` (vertex `vertex`): on the circle of the body's radius around it,
// within the arc between the corner's two inward normals, sliding along the
// neighbouring edge when the target lies beyond the arc.
D3DXVECTOR3 RoundCorner(const CollisionMesh& mesh, const CollisionMotion& m,
                        const D3DXVECTOR3& corner, std::uint32_t vertex) {
    const CollisionOutlinePoint& rec = mesh.outline[vertex];
    const float r = m.body.radius;
    const D3DXVECTOR3 away(m.target.x - corner.x, 0.0f, m.target.z - corner.z);
    float theta = Heading(away);
    const float a1 = Heading(rec.previous_normal);
    float a2 = Heading(rec.next_normal);
    if (a1 > a2) {
        if (theta < a2)
            theta += kTwoPi;
        a2 += kTwoPi;
    }
    if (theta < a1 || theta > a2) {
        const float to_start = AngleDifference(theta, a1);
        const float to_end = AngleDifference(theta, a2);
        theta = std::fabs(to_start) <= std::fabs(to_end) ? a1 + to_start : a2 + to_end;
    }
    const float clamped = std::clamp(theta, a1, a2);
    float t = 0.5f;
    if (a2 > a1)
        t = (theta - a1) / (a2 - a1);
    else if (theta < a1)
        t = -1.0f;
    else if (theta > a2)
        t = 2.0f;
    const D3DXVECTOR3 on_arc(corner.x + r * std::cos(clamped), corner.y,
                             corner.z + r * std::sin(clamped));
    const D3DXVECTOR3* along = nullptr;
    const D3DXVECTOR3* normal = nullptr;
    if (t < 0.0f && D3DXVec3Dot(&m.direction, &rec.to_previous) >= 0.0f) {
        along = &rec.to_previous;
        normal = &rec.previous_normal;
    } else if (t > 1.0f && D3DXVec3Dot(&m.direction, &rec.to_next) >= 0.0f) {
        along = &rec.to_next;
        normal = &rec.next_normal;
    }
    if (!along)
        return on_arc;
    const float rest = LengthXZ(m.target - on_arc);
    const D3DXVECTOR3 ahead = on_arc + *along * rest;
    return ProjectXZ(ahead, corner + *normal * r, *along);
}

// The new target of a movement stopped by wall edge `edge` of `face`: the
// target projected onto the wall shifted in by the radius, or, when that
// passes a corner where the next wall meets it, that corner.
D3DXVECTOR3 SlideAlongWall(const CollisionMesh& mesh, const CollisionMotion& m, std::uint32_t face,
                           std::uint32_t edge) {
    const float r = m.body.radius;
    const D3DXVECTOR3 shift = mesh.records[face].edge_normals[edge] * r;
    const D3DXVECTOR3 a = mesh.Corner(face, edge) + shift;
    const D3DXVECTOR3 b = mesh.Corner(face, (edge + 1) % 3) + shift;
    const D3DXVECTOR3 ab = b - a;
    const float length_sq = DotXZ(ab, ab);
    const float u = length_sq > 0.0f ? DotXZ(m.target - a, ab) / length_sq : 0.0f;
    const D3DXVECTOR3 projected = a + ab * u;
    for (const bool forward : {false, true}) {
        std::uint32_t other_face = 0;
        std::uint32_t other_edge = 0;
        if (!mesh.NextOutlineEdge(face, edge, forward, &other_face, &other_edge))
            continue;
        const std::uint16_t vertex = mesh.faces[face * 3 + (forward ? (edge + 1) % 3 : edge)];
        const CollisionOutlinePoint& rec = mesh.outline[vertex];
        if (!(rec.convexity > kConcaveLimit))
            continue;
        const D3DXVECTOR3 other_shift = mesh.records[other_face].edge_normals[other_edge] * r;
        const D3DXVECTOR3 c = mesh.Corner(other_face, other_edge) + other_shift;
        const D3DXVECTOR3 d = mesh.Corner(other_face, (other_edge + 1) % 3) + other_shift;
        D3DXVECTOR3 p, q;
        float s = 0.0f;
        float t = 0.0f;
        if (!ClosestPointsOfSegments(&p, &q, &s, &t, &a, &b, &c, &d))
            continue;
        const bool passed = forward ? s < u : s > u;
        if (!passed)
            continue;
        D3DXVECTOR3 middle = (p + q) * 0.5f;
        middle.y = a.y + s * ab.y;
        if (D3DXVec3Dot(&m.direction, &rec.to_previous) >= 0.0f)
            middle += rec.to_previous * kCornerNudge;
        else if (D3DXVec3Dot(&m.direction, &rec.to_next) >= 0.0f)
            middle += rec.to_next * kCornerNudge;
        return middle;
    }
    return projected;
}

}  // namespace

void CollisionMotion::Aim(const D3DXVECTOR3& to) {
    target = to;
    movement = target - body.position;
    length_sq = D3DXVec3LengthSq(&movement);
    length = std::sqrt(length_sq);
    direction = length > 0.0f ? movement / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    radius_sq = body.radius * body.radius;
    half_height = body.height * 0.5f;
    reach = body.radius + LengthXZ(movement) + 1.0f;
}

std::vector<float> Collision_StepLengths(float length, float radius) {
    const float step = 0.9f * radius;
    if (!(step > 0.0f) || !(length > step))
        return {length};
    const float rest = std::fmod(length, step);
    std::vector<float> steps(WholeSteps((length - rest) / step), step);
    steps.push_back(rest);
    return steps;
}

std::int32_t Collision_Step(CollisionMesh* mesh, CollisionBody* body, const D3DXVECTOR3& movement) {
    if (!mesh || !body || mesh->FaceCount() == 0)
        return -1;
    CollisionMotion m;
    m.body = *body;
    m.body.flags &= ~0x6u;
    if (m.body.face < 0 || static_cast<std::uint32_t>(m.body.face) >= mesh->FaceCount()) {
        const CollisionHit under = mesh->FloorUnder(m.body.position);
        if (under.face < 0)
            return -1;
        m.body.face = under.face;
        m.body.position = mesh->centroids[static_cast<std::uint32_t>(under.face)];
    }
    m.Aim(m.body.position + movement);
    const bool airborne = (m.body.flags & CollisionBody::kAirborne) != 0;
    m.body.flags &= ~CollisionBody::kAirborne;

    if (airborne) {
        CollisionHit floor = mesh->FloorUnder(m.body.position);
        if (floor.face < 0)
            floor = mesh->NearestFloorOrEdge(m.body.position, m.body);
        const bool lands = floor.face >= 0 && floor.point.y < m.body.position.y + 0.1f &&
                           floor.point.y >= m.target.y &&
                           !IsNoLanding(*mesh, static_cast<std::uint32_t>(floor.face));
        if (floor.face >= 0) {
            m.body.contact = floor.point;
            m.body.face = floor.face;
        }
        if (lands) {
            m.body.position = floor.point;
        } else {
            m.body.flags |= CollisionBody::kAirborne;
            m.body.position = m.target;
        }
        *body = m.body;
        return m.body.face;
    }

    std::int32_t face = m.body.face;
    const D3DXVECTOR3 from = m.body.position - m.direction * m.body.radius;
    const CollisionHit wall = mesh->WallHit(m, from, m.target, m.direction, face);
    if (wall.face < 0) {
        const CollisionHit corner = mesh->CornerHit(m, m.body.position, m.target, face);
        if (corner.face >= 0) {
            m.Aim(RoundCorner(*mesh, m, corner.point, static_cast<std::uint32_t>(corner.index)));
            face = mesh->FloorAt(m, face).face;
        }
    } else {
        const auto f = static_cast<std::uint32_t>(wall.face);
        const auto k = static_cast<std::uint32_t>(wall.index);
        m.body.wall_face = wall.face;
        m.body.wall_edge = wall.index;
        face = wall.face;
        m.Aim(SlideAlongWall(*mesh, m, f, k));
        face = mesh->FloorAt(m, face).face;
    }
    // No floor where the movement ends: the body stays as it was.
    if (face < 0)
        return -1;
    CollisionHit floor = mesh->FloorNear(m, face);
    if (floor.face < 0)
        floor = mesh->FloorAt(m, face);
    m.body.face = floor.face;
    if (floor.face >= 0) {
        m.body.position = floor.point;
        m.body.contact = floor.point;
    }
    *body = m.body;
    return m.body.face;
}

std::int32_t Collision_Place(CollisionMesh* mesh, CollisionBody* body,
                             const D3DXVECTOR3& position) {
    if (!mesh || !body)
        return -1;
    CollisionBody copy = *body;
    const CollisionHit nearest = mesh->NearestFloorOrEdge(position, copy);
    if (nearest.face < 0)
        return -1;
    copy.position = nearest.point;
    copy.face = nearest.face;
    CollisionMotion m;
    m.body = copy;
    m.Aim(nearest.point);
    const CollisionHit floor = mesh->FloorNear(m, nearest.face);
    if (floor.face >= 0) {
        copy.position = floor.point;
        copy.face = floor.face;
    } else {
        copy.position = mesh->centroids[static_cast<std::uint32_t>(nearest.face)];
    }
    const std::int32_t face = Collision_Step(mesh, &copy, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    if (face >= 0)
        *body = copy;
    return face;
}

std::int32_t Collision_Move(CollisionMesh* mesh, CollisionBody* body, const D3DXVECTOR3& movement) {
    if (!mesh)
        mesh = Collision_Current();
    if (!mesh || !body)
        return -1;
    const float length = D3DXVec3Length(&movement);
    const D3DXVECTOR3 direction = length > 0.0f ? movement / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    std::int32_t face = -1;
    for (const float step : Collision_StepLengths(length, body->radius)) {
        face = Collision_Step(mesh, body, direction * step);
        if (face < 0)
            break;
    }
    return face;
}
