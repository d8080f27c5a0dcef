#pragma once

// Collision meshes: a .x mesh made into walkable ground. Each triangle is a
// floor face unless it points downwards; the edges without a neighbouring
// face form outlines that act as walls. A moving body (a vertical capsule:
// position, radius, height) is placed on the mesh and moved by vectors: it
// follows the floor, keeps its centre one radius inside the outline, slides
// along outline walls, rounds convex outline corners, and falls freely while
// airborne until it lands on a floor face (never on one whose material is
// pure red).
//
// The last mesh loaded is the current one, used when a caller passes none.
// Everything runs on the user-interface thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_records.h"
#include "device/model/d3dx_mesh.h"

class D3DTexture;
struct D3DXMATERIAL;

// The state of a body, kept by its owner.
struct CollisionBody {
    static constexpr std::uint32_t kAirborne = 0x1;

    D3DXVECTOR3 position;
    D3DXVECTOR3 contact;  // the floor point under an airborne body
    float radius = 0.0f;
    float height = 0.0f;
    std::int32_t face = -1;  // the floor face it stands on
    float extra[3] = {0.0f, 0.0f, 0.0f};
    std::int32_t wall_face = -1;  // the last wall touched
    std::int32_t wall_edge = -1;
    std::uint32_t flags = 0;
};

// One vertex of an outline: the edges that meet there.
struct CollisionOutlinePoint {
    // The outline seen from its walls: negative at a convex outline corner
    // (the walls turn away, as at the inner corner of an L-shaped room, and a
    // body rounds it), positive at a concave one (the walls meet, as in the
    // corners of a square room), 0 on a straight outline.
    float convexity = 0.0f;
    float previous_angle = 0.0f;  // heading of the previous edge's inward normal, [0, 2pi)
    float next_angle = 0.0f;      // heading of the next edge's inward normal, [0, 2pi)
    D3DXVECTOR3 to_previous;      // unit direction towards the previous outline point
    D3DXVECTOR3 to_next;          // unit direction towards the next outline point
    std::uint16_t previous = 0xFFFF;
    std::uint16_t next = 0xFFFF;
    std::uint32_t face = 0;          // the face of the outgoing edge
    std::uint32_t has_previous = 0;  // 1 when the previous edge is known
    std::uint32_t edge = 0;          // the outgoing edge's index in that face
    D3DXVECTOR3 previous_normal;
    D3DXVECTOR3 next_normal;
};

// Per face: the unit normal and the unit inward normal of each edge in the
// XZ plane (edge k runs from corner k to corner k+1).
struct CollisionFaceRecord {
    D3DXVECTOR3 normal;
    D3DXVECTOR3 edge_normals[3];
};

struct CollisionMaterial {
    D3DMATERIAL9 material{};
    std::string texture;  // empty without a texture
};

// The working copy of a body during one step.
struct CollisionMotion {
    CollisionBody body;
    float radius_sq = 0.0f;
    float half_height = 0.0f;
    D3DXVECTOR3 target;
    D3DXVECTOR3 movement;
    D3DXVECTOR3 direction;  // unit, zero for no movement
    float length = 0.0f;
    float length_sq = 0.0f;
    float reach = 0.0f;  // radius + the movement's XZ length + 1

    // Sets the target and recomputes the movement values from the position.
    void Aim(const D3DXVECTOR3& to);
};

// A hit of a query: the face, its edge or corner, the point and its squared
// distance.
struct CollisionHit {
    std::int32_t face = -1;
    std::int32_t index = -1;
    D3DXVECTOR3 point;
    float distance_sq = 0.0f;
};

class CollisionMesh {
public:
    // A face with a normal y above this is a floor face: cos of the single
    // precision quarter turn, so every face not pointing down counts.
    static constexpr float kFloorThreshold = -4.371139e-08f;

    // Status 1, grid 64 x 64; joins the process-wide list.
    CollisionMesh();
    ~CollisionMesh();
    CollisionMesh(const CollisionMesh&) = delete;
    CollisionMesh& operator=(const CollisionMesh&) = delete;

    // Rebuilds every table from `mesh` (16-bit indices) and its materials.
    // E_FAIL, logged, for a mesh without vertices or faces or with 32-bit
    // indices, and when the face or outline records cannot be built.
    HRESULT SetCollisionFromMesh(D3DXMesh* mesh, const D3DXMATERIAL* materials,
                                 std::uint32_t material_count);

    // --- Queries (searches clear the visited bits themselves) ---
    // The nearest floor face whose XZ triangle holds `point`, by where its
    // plane meets the vertical through the point; the hit point is `point`.
    CollisionHit FloorBelow(const D3DXVECTOR3& point, const CollisionBody& body) const;
    // The nearest point of the outline edges shifted one radius into their
    // faces.
    CollisionHit NearestOutlineEdge(const D3DXVECTOR3& point, const CollisionBody& body) const;
    // The floor point or edge point nearest to `point`, kept one radius
    // inside the outline and away from convex corners.
    CollisionHit NearestFloorOrEdge(const D3DXVECTOR3& point, const CollisionBody& body) const;
    // The floor face under `point`, measured from one unit above it; the hit
    // point is where the vertical meets the face.
    CollisionHit FloorUnder(const D3DXVECTOR3& point) const;
    // Searches from `from_face`: a floor face whose XZ triangle holds the
    // target, nearest by height.
    CollisionHit FloorNear(const CollisionMotion& motion, std::int32_t from_face);
    // Searches from `from_face`: the nearest floor plane on the vertical
    // through the target. FloorAt clears the search first; FloorAtFrom adds
    // to a running search.
    CollisionHit FloorAt(const CollisionMotion& motion, std::int32_t from_face);
    CollisionHit FloorAtFrom(const CollisionMotion& motion, std::int32_t from_face);
    // The first outline wall (shifted one radius in) that the segment
    // `from`-`to` crosses against its inward normal; index is the edge.
    CollisionHit WallHit(const CollisionMotion& motion, const D3DXVECTOR3& from,
                         const D3DXVECTOR3& to, const D3DXVECTOR3& direction,
                         std::int32_t from_face);
    // The first convex outline corner that the segment passes within one
    // radius (in XZ); index is the corner's vertex, point its position.
    CollisionHit CornerHit(const CollisionMotion& motion, const D3DXVECTOR3& from,
                           const D3DXVECTOR3& to, std::int32_t from_face);
    // The outline edge that follows edge `edge` of `face` around its end
    // vertex (`forward`) or precedes it around its start vertex, turning
    // through the neighbouring faces; false when there is none.
    bool NextOutlineEdge(std::uint32_t face, std::uint32_t edge, bool forward,
                         std::uint32_t* out_face, std::uint32_t* out_edge) const;
    void ClearVisited();

    // --- Tables ---
    std::uint32_t FaceCount() const { return static_cast<std::uint32_t>(faces.size() / 3); }
    bool IsFloor(std::uint32_t face) const { return records[face].normal.y > kFloorThreshold; }
    bool IsOutlineEdge(std::uint32_t face, std::uint32_t edge) const {
        return adjacency[face * 3 + edge] >= FaceCount();
    }
    const D3DXVECTOR3& Corner(std::uint32_t face, std::uint32_t corner) const {
        return points[faces[face * 3 + corner]];
    }

    std::uint32_t status = 1;
    std::u16string name;
    std::vector<D3DXATTRIBUTERANGE> attribute_table;
    std::vector<CollisionMaterial> materials;
    std::vector<std::uint16_t> faces;  // three vertex indices per face
    std::vector<std::uint32_t> adjacency;
    std::vector<D3DXVECTOR3> points;
    std::vector<D3DXVECTOR3> normals;
    std::vector<std::uint32_t> visited;  // one word per 8 faces
    std::vector<D3DXVECTOR3> centroids;
    std::vector<D3DXVECTOR3> box_centres;
    std::vector<float> reach;
    std::vector<CollisionFaceRecord> records;
    std::vector<D3DXPLANE> planes;
    std::vector<std::uint32_t> face_material;
    std::vector<std::vector<std::uint16_t>> floor_faces;  // per material
    std::vector<std::vector<std::uint16_t>> material_faces;
    std::vector<CollisionOutlinePoint> outline;  // per vertex
    D3DTexture* texture = nullptr;               // one reference; may be null
    std::uint32_t grid_width = 64;
    std::uint32_t grid_height = 64;
    std::unique_ptr<std::vector<std::uint32_t>> grid;
    float best = 0.0f;  // the best squared distance of the running search

private:
    bool CreateFaceInfo();
    bool CreatePointInfo();
    void Reset();
    // Visited bits: bit f % 8 of byte 0 of word f / 8 for the face, of byte
    // k + 1 for its edge or corner k.
    bool Visited(std::uint32_t face, std::uint32_t part) const;
    void MarkVisited(std::uint32_t face, std::uint32_t part);
    // Visits the faces reachable from `start` through the adjacency whose
    // box centre lies within their reach plus `extra` of `target` in XZ,
    // each once, with an explicit stack.
    template <class Visit>
    void Flood(std::int32_t start, const D3DXVECTOR3& target, float extra, Visit visit);
};

// Loads a collision mesh from the .x file at `path` (language folders and
// archives); it becomes the current mesh. E_OUTOFMEMORY, E_FAIL or the
// loader's error, logged; *out stays null on failure.
HRESULT Collision_Load(CollisionMesh** out, const char16_t* path);
// The current mesh (the last loaded and not destroyed), or null.
CollisionMesh* Collision_Current();

// Places `body` on the floor or edge point nearest `position`: its face, or
// -1 with the body unchanged.
std::int32_t Collision_Place(CollisionMesh* mesh, CollisionBody* body, const D3DXVECTOR3& position);
// Moves `body` by `movement` in steps of at most 0.9 radius (null mesh: the
// current one): its face afterwards, or -1.
std::int32_t Collision_Move(CollisionMesh* mesh, CollisionBody* body, const D3DXVECTOR3& movement);
// One step of a move: its face afterwards, or -1 with the body unchanged
// when no floor face can be found.
std::int32_t Collision_Step(CollisionMesh* mesh, CollisionBody* body, const D3DXVECTOR3& movement);
// The step lengths Collision_Move splits a movement of `length` into for a
// body of `radius`.
std::vector<float> Collision_StepLengths(float length, float radius);
