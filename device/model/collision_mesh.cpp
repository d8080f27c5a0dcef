// Collision meshes: lifetime, loading, and building the face and outline
// tables from a mesh.

#include "device/model/collision_mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <list>
#include <new>

#include "base/files/file_access.h"
#include "base/hresult.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3dx_animation.h"
#include "device/model/d3dx_frame.h"
#include "device/texture/d3d_texture.h"
#include "platform/local_memory.h"

namespace {

constexpr char kLoadStep[] = "Collision_Load: ";
constexpr char kBuildStep[] = "SetCollisionFromMesh: ";
constexpr char kFaceStep[] = "CreateFaceInfo: ";
constexpr char kPointStep[] = "CreatePointInfo: ";

// The pointers do not own: a mesh enters in its constructor and leaves in its destructor. The
// current one is the last mesh that Collision_Load completed, or null.
struct Registry {
    std::list<CollisionMesh*> meshes;
    CollisionMesh* current = nullptr;
};

// Never deleted, so a mesh destroyed during static teardown still finds the registry.
Registry& Meshes() {
    static Registry* r = new Registry();
    return *r;
}

void Log(const char* step, const char* message) {
    LogPrintf("Collision: %s: %s", step, message);
}

void LogError(const char* step, HRESULT hr) {
    LogPrintf("Collision: %s: %s", step, GetHResultText(hr).c_str());
}

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

float HeadingOf(const D3DXVECTOR3& v) {
    return static_cast<float>(WrapAngle2Pi(&v));
}

}  // namespace

CollisionMesh::CollisionMesh() {
    Meshes().meshes.push_back(this);
}

// Destroying the current mesh leaves none current; an earlier loaded mesh does not take its place.
CollisionMesh::~CollisionMesh() {
    Reset();
    Registry& r = Meshes();
    r.meshes.remove(this);
    if (r.current == this)
        r.current = nullptr;
}

CollisionMesh* Collision_Current() {
    return Meshes().current;
}

// Drops the geometry, the tables derived from it, the texture reference and the grid, so that
// another mesh can be built into the object. The name and the entry in the registry stay.
void CollisionMesh::Reset() {
    attribute_table.clear();
    materials.clear();
    faces.clear();
    adjacency.clear();
    points.clear();
    normals.clear();
    visited.clear();
    centroids.clear();
    box_centres.clear();
    reach.clear();
    records.clear();
    planes.clear();
    face_material.clear();
    floor_faces.clear();
    material_faces.clear();
    outline.clear();
    if (texture) {
        texture->Release();
        texture = nullptr;
    }
    grid.reset();
}

// One word serves eight faces, with one byte for each of four parts. Face 10, part 2 is word 1,
// bit 2 * 8 + 2 = 18. The part must stay below 4, or the shift leaves the word.
bool CollisionMesh::Visited(std::uint32_t face, std::uint32_t part) const {
    const std::uint32_t word = visited[face / 8];
    return (word >> (part * 8 + face % 8)) & 1u;
}

void CollisionMesh::MarkVisited(std::uint32_t face, std::uint32_t part) {
    visited[face / 8] |= 1u << (part * 8 + face % 8);
}

void CollisionMesh::ClearVisited() {
    std::fill(visited.begin(), visited.end(), 0u);
}

// Copies the geometry first and then derives the face tables and the outline from the copies; the
// source mesh is not kept. After a failure the tables may be partly filled, and Collision_Load
// deletes the object in that case.
HRESULT CollisionMesh::SetCollisionFromMesh(D3DXMesh* mesh, const D3DXMATERIAL* source_materials,
                                            std::uint32_t material_count) {
    Reset();
    const std::uint32_t vertex_count = mesh ? mesh->GetNumVertices() : 0;
    const std::uint32_t face_count = mesh ? mesh->GetNumFaces() : 0;
    // The tables hold 16-bit vertex and face numbers.
    if (vertex_count == 0 || face_count == 0 || (mesh->GetOptions() & D3DXMESH_32BIT) ||
        face_count > 0xFFFF) {
        Log(kBuildStep, "invalid mesh-data.");
        return E_FAIL;
    }
    // The first call asks for the number of ranges, the second fills them in.
    std::uint32_t ranges = 0;
    mesh->GetAttributeTable(nullptr, &ranges);
    attribute_table.resize(ranges);
    mesh->GetAttributeTable(attribute_table.data(), &ranges);
    attribute_table.resize(ranges);

    // A null list leaves the materials empty, and CreateFaceInfo refuses a mesh without any.
    for (std::uint32_t i = 0; i < material_count && source_materials; ++i) {
        CollisionMaterial m;
        m.material = source_materials[i].MatD3D;
        if (source_materials[i].pTextureFilename)
            m.texture = source_materials[i].pTextureFilename;
        materials.push_back(std::move(m));
    }

    void* indices = nullptr;
    HRESULT hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices);
    if (FAILED(hr)) {
        LogError(kBuildStep, hr);
        return hr;
    }
    // Reading the indices as 16-bit is right because meshes with D3DXMESH_32BIT were turned away
    // above.
    faces.assign(static_cast<const std::uint16_t*>(indices),
                 static_cast<const std::uint16_t*>(indices) + std::size_t{face_count} * 3);
    mesh->UnlockIndexBuffer();
    // Checked once here, since the outline steps index the points with these numbers without a
    // further test.
    for (std::uint16_t v : faces) {
        if (v >= vertex_count) {
            Log(kBuildStep, "invalid mesh-data.");
            Reset();
            return E_FAIL;
        }
    }
    adjacency.resize(std::size_t{face_count} * 3);
    // Zero tolerance joins vertices at exactly the same position, so faces that meet at split
    // vertices still count as neighbours. Entry face * 3 + k names the face across edge k, which
    // runs from corner k to the next corner; an open edge holds 0xFFFFFFFF.
    hr = mesh->GenerateAdjacency(0.0f, adjacency.data());
    if (FAILED(hr)) {
        LogError(kBuildStep, hr);
        return hr;
    }
    // One word per eight faces, rounded up: 9 faces take 2 words.
    visited.assign((face_count + 7) / 8, 0u);

    const int position = D3D_GetVertexElementOffset(mesh, D3DDECLUSAGE_POSITION, 0);
    void* vertices = nullptr;
    // A negative offset means the format has no position element; it becomes an error before
    // anything is locked.
    hr = position < 0 ? D3DERR_INVALIDCALL : mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices);
    if (FAILED(hr)) {
        LogError(kBuildStep, hr);
        return hr;
    }
    const std::uint32_t stride = mesh->GetNumBytesPerVertex();
    points.resize(vertex_count);
    for (std::uint32_t v = 0; v < vertex_count; ++v)
        std::memcpy(&points[v], static_cast<const std::uint8_t*>(vertices) + v * stride + position,
                    sizeof(D3DXVECTOR3));
    mesh->UnlockVertexBuffer();

    gfx::Device* device = nullptr;
    // GetDevice adds a reference, given back as soon as the clone has been made.
    mesh->GetDevice(&device);
    D3DXMesh* with_normals = nullptr;
    // The clone has room for normals whatever the source format holds. Its vertex order is the
    // same, so normals[v] belongs to points[v].
    hr = mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF() | D3DFVF_XYZ | D3DFVF_NORMAL, device,
                            &with_normals);
    if (device)
        device->Release();
    if (SUCCEEDED(hr))
        hr = D3DXComputeNormals(with_normals, adjacency.data());
    if (SUCCEEDED(hr)) {
        const int offset = D3D_GetVertexElementOffset(with_normals, D3DDECLUSAGE_NORMAL, 0);
        void* data = nullptr;
        hr = offset < 0 ? D3DERR_INVALIDCALL
                        : with_normals->LockVertexBuffer(D3DLOCK_READONLY, &data);
        if (SUCCEEDED(hr)) {
            const std::uint32_t s = with_normals->GetNumBytesPerVertex();
            normals.resize(vertex_count);
            for (std::uint32_t v = 0; v < vertex_count; ++v)
                std::memcpy(&normals[v], static_cast<const std::uint8_t*>(data) + v * s + offset,
                            sizeof(D3DXVECTOR3));
            with_normals->UnlockVertexBuffer();
        }
    }
    if (with_normals)
        with_normals->Release();
    if (FAILED(hr)) {
        LogError(kBuildStep, hr);
        return hr;
    }
    // The order matters: CreatePointInfo reads the edge normals that CreateFaceInfo stores in the
    // records.
    if (!CreateFaceInfo() || !CreatePointInfo())
        return E_FAIL;
    return D3D_OK;
}

bool CollisionMesh::CreateFaceInfo() {
    const std::uint32_t count = FaceCount();
    if (count == 0 || points.empty() || materials.empty()) {
        Log(kFaceStep, "error.");
        return false;
    }
    face_material.assign(count, 0);
    for (const D3DXATTRIBUTERANGE& r : attribute_table) {
        // Comparing the difference avoids overflow in FaceStart + FaceCount, and a range past the
        // last face is cut off. Start 4 with count 3 covers faces 4, 5 and 6. Faces in no range
        // keep material 0.
        for (std::uint32_t f = r.FaceStart; f < count && f - r.FaceStart < r.FaceCount; ++f)
            face_material[f] = r.AttribId;
    }
    centroids.resize(count);
    box_centres.resize(count);
    reach.resize(count);
    records.resize(count);
    planes.resize(count);
    floor_faces.assign(materials.size(), {});
    material_faces.assign(materials.size(), {});
    for (std::uint32_t f = 0; f < count; ++f) {
        const D3DXVECTOR3& p0 = Corner(f, 0);
        const D3DXVECTOR3& p1 = Corner(f, 1);
        const D3DXVECTOR3& p2 = Corner(f, 2);
        centroids[f] = (p0 + p1 + p2) * 0.33333334f;
        D3DXVECTOR3 lo, hi;
        D3DXVec3Minimize(&lo, &p0, &p1);
        D3DXVec3Minimize(&lo, &lo, &p2);
        D3DXVec3Maximize(&hi, &p0, &p1);
        D3DXVec3Maximize(&hi, &hi, &p2);
        box_centres[f] = (lo + hi) * 0.5f;
        const float dx = hi.x - lo.x;
        const float dz = hi.z - lo.z;
        // Half the diagonal of the bounding box seen from above: a box 6 by 8 gives 5. A circle of
        // this radius around the box centre covers the whole triangle in the XZ plane; height
        // plays no part.
        reach[f] = std::sqrt(dx * dx + dz * dz) * 0.5f;
        CollisionFaceRecord& record = records[f];
        D3DXVECTOR3 e[3];
        // These directions run backwards, from the next corner to corner k. In the cross product
        // the two reversals cancel, so the face normal still follows the winding.
        for (std::uint32_t k = 0; k < 3; ++k)
            e[k] = Normalized(Corner(f, k) - Corner(f, (k + 1) % 3));
        D3DXVECTOR3 n;
        D3DXVec3Cross(&n, &e[0], &e[1]);
        record.normal = Normalized(n);
        // A quarter turn in the XZ plane. For corners (1,0,0), (0,0,0), (0,0,1) the first
        // direction is (1,0,0) and its normal (0,0,1), towards the third corner. It points inward
        // like this on faces whose normal points up.
        for (std::uint32_t k = 0; k < 3; ++k)
            record.edge_normals[k] = Normalized(D3DXVECTOR3(-e[k].z, 0.0f, e[k].x));
        D3DXPlaneFromPoints(&planes[f], &p0, &p1, &p2);
        // A material number beyond the list files under the last material.
        const std::uint32_t m = std::min<std::uint32_t>(
            face_material[f], static_cast<std::uint32_t>(materials.size() - 1));
        if (IsFloor(f))
            floor_faces[m].push_back(static_cast<std::uint16_t>(f));
        // The face number fits in 16 bits because larger meshes were refused at the start.
        material_faces[m].push_back(static_cast<std::uint16_t>(f));
    }
    return true;
}

// Turns around one end of an edge, from neighbour to neighbour, until it meets an edge with no
// face behind it. For faces ABC and ACD, going forward from BC pivots on C: CA leads into the
// second face, whose edge CD is open and is the result.
bool CollisionMesh::NextOutlineEdge(std::uint32_t face, std::uint32_t edge, bool forward,
                                    std::uint32_t* out_face, std::uint32_t* out_edge) const {
    const std::uint32_t count = FaceCount();
    // The vertex turned around: the edge's end going forward, its start
    // going back.
    const D3DXVECTOR3 pivot = Corner(face, forward ? (edge + 1) % 3 : edge);
    std::uint32_t f = face;
    // Forward takes the edge that starts at the pivot, backward the one that ends there.
    std::uint32_t k = forward ? (edge + 1) % 3 : (edge + 2) % 3;
    // Each face is passed at most once around one vertex.
    for (std::uint32_t turns = 0; turns <= count; ++turns) {
        const std::uint32_t neighbour = adjacency[f * 3 + k];
        if (neighbour >= count) {
            *out_face = f;
            *out_edge = k;
            return true;
        }
        // The pivot's corner in the neighbour, then the neighbour's other
        // edge at the pivot.
        std::uint32_t c = 3;
        for (std::uint32_t i = 0; i < 3; ++i) {
            // Positions are compared, not vertex numbers, because the neighbour may use a split
            // copy of the vertex.
            if (Corner(neighbour, i) == pivot) {
                c = i;
                break;
            }
        }
        if (c == 3)
            return false;
        f = neighbour;
        // With consistent winding the shared edge runs the opposite way in the neighbour. Going
        // forward it ends at the pivot there, so the other edge is the one starting at corner c;
        // going back it is the one before.
        k = forward ? c : (c + 2) % 3;
    }
    return false;
}

// Follows each outline loop edge by edge and records, per vertex, the edges on both sides. The
// visited bits mark walked edges, with edge k stored as part k + 1. Points off the outline keep
// the default record.
bool CollisionMesh::CreatePointInfo() {
    const std::uint32_t count = FaceCount();
    if (points.empty() || count == 0 || adjacency.size() != std::size_t{count} * 3 ||
        records.size() != count) {
        Log(kPointStep, "error.");
        return false;
    }
    outline.assign(points.size(), CollisionOutlinePoint{});
    ClearVisited();
    for (std::uint32_t start_face = 0; start_face < count; ++start_face) {
        for (std::uint32_t start_edge = 0; start_edge < 3; ++start_edge) {
            if (!IsOutlineEdge(start_face, start_edge) || Visited(start_face, start_edge + 1))
                continue;
            MarkVisited(start_face, start_edge + 1);
            const std::uint16_t start_vertex = faces[start_face * 3 + start_edge];
            {
                // Provisional, with the outgoing side alone. When the loop closes on this vertex,
                // the full record replaces it; when the outline runs out, this one may remain.
                CollisionOutlinePoint& first = outline[start_vertex];
                const D3DXVECTOR3& n = records[start_face].edge_normals[start_edge];
                first.face = start_face;
                first.edge = start_edge;
                first.next_normal = n;
                first.next_angle = HeadingOf(n);
                first.next = faces[start_face * 3 + (start_edge + 1) % 3];
                first.to_next = Normalized(points[first.next] - points[start_vertex]);
            }
            std::uint32_t f = start_face;
            std::uint32_t k = start_edge;
            bool ran_out = false;
            for (;;) {
                std::uint32_t nf = 0;
                std::uint32_t nk = 0;
                if (!NextOutlineEdge(f, k, true, &nf, &nk)) {
                    ran_out = true;
                    break;
                }
                // Must be read before the edge is marked, or it would be true at once. The closing
                // edge is still processed, which completes the start point: a lone triangle walks
                // edges 1, 2 and then 0 again before stopping.
                const bool closing = Visited(nf, nk + 1);
                MarkVisited(nf, nk + 1);
                // The point between edge (f, k) and edge (nf, nk).
                const std::uint16_t from = faces[f * 3 + k];
                const std::uint16_t at = faces[nf * 3 + nk];
                const std::uint16_t to = faces[nf * 3 + (nk + 1) % 3];
                CollisionOutlinePoint p;
                p.previous_normal = records[f].edge_normals[k];
                p.next_normal = records[nf].edge_normals[nk];
                p.previous_angle = HeadingOf(p.previous_normal);
                p.next_angle = HeadingOf(p.next_normal);
                p.to_previous = Normalized(points[from] - points[at]);
                p.to_next = Normalized(points[to] - points[at]);
                p.previous = from;
                p.next = to;
                p.face = nf;
                p.edge = nk;
                p.has_previous = 1;
                // The incoming inward normal against the outgoing edge:
                // positive where the walkable area turns in (its outline
                // walls meet), negative where the walls turn away and a body
                // rounds the corner.
                p.convexity = D3DXVec3Dot(&p.previous_normal, &p.to_next);
                if (p.convexity == 0.0f) {
                    // At exactly zero the mirrored test, outgoing normal against the way back, can
                    // make the corner negative but not positive.
                    const float second = D3DXVec3Dot(&p.next_normal, &p.to_previous);
                    if (second < 0.0f)
                        p.convexity = second;
                }
                // A vertex passed more than once keeps the record of the last pass.
                outline[at] = p;
                // A vertex split at the corner (same position, another
                // number) gets the same record.
                const std::uint16_t end_of_incoming = faces[f * 3 + (k + 1) % 3];
                if (end_of_incoming != at)
                    outline[end_of_incoming] = p;
                f = nf;
                k = nk;
                if (closing)
                    break;
            }
            // After closing, (f, k) is the edge met again, so its start is compared; after running
            // out it is the last edge reached, so its end is. A mismatch is logged, and the tables
            // built so far are still accepted.
            const D3DXVECTOR3& end = ran_out ? Corner(f, (k + 1) % 3) : Corner(f, k);
            if (end != points[start_vertex] || ran_out) {
                Log(kPointStep, "warning: The outline is not going around.");
                if (ran_out)
                    Log(kPointStep, "warning: The outline has run out.");
            }
        }
    }
    // Leaves the shared visited bits empty for the next user.
    ClearVisited();
    return true;
}

// On success the caller receives the new mesh, which also becomes the current one. On failure the
// output stays null, the partly built mesh is deleted and the current mesh is unchanged.
HRESULT Collision_Load(CollisionMesh** out, const char16_t* path) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto* mesh = new (std::nothrow) CollisionMesh();
    if (!mesh) {
        Log(kLoadStep, "out of memory.");
        return E_OUTOFMEMORY;
    }
    std::uint32_t size = 0;
    void* bytes = path ? LoadLocalizedFile(path, &size, 0) : nullptr;
    if (!bytes) {
        std::u16string message = u"loading error. ";
        message += path ? path : u"(NULL)";
        LogPrintfW(u"Collision: %S: %s", kLoadStep, message.c_str());
        delete mesh;
        return E_FAIL;
    }
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    D3DXBuffer* material_buffer = nullptr;
    std::uint32_t material_count = 0;
    D3DXMesh* loaded = nullptr;
    HRESULT hr = D3DXLoadMeshFromXInMemory(bytes, size, D3DXMESH_SYSTEMMEM, device, nullptr,
                                           &material_buffer, &material_count, &loaded);
    if (FAILED(hr)) {
        LogError(kLoadStep, hr);
    } else {
        const auto* list = static_cast<const D3DXMATERIAL*>(material_buffer->GetBufferPointer());
        hr = mesh->SetCollisionFromMesh(loaded, list, material_count);
    }
    if (SUCCEEDED(hr)) {
        // The path cannot be null here, since a null path loads no bytes and has already returned.
        mesh->name = path;
        Meshes().current = mesh;
        *out = mesh;
    } else {
        delete mesh;
    }
    // Reached on success and failure alike once the file was read. The collision tables hold their
    // own copies of the geometry, so the file bytes and the loaded mesh can go.
    LocalFree(bytes);
    if (loaded)
        loaded->Release();
    if (material_buffer)
        material_buffer->Release();
    return hr;
}
