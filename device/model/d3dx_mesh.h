#pragma once

// Triangle meshes: a vertex buffer and an index buffer of the drawing device,
// one attribute (subset number) per face and an optional attribute table of
// face and vertex ranges per subset, with the vertex layout given by an FVF
// or a vertex declaration. Reference-counted: created with one reference,
// deleted by the last Release.
//
// Drawing a subset expands its faces' vertices into one triangle list drawn
// from memory in the mesh's vertex format (a declaration that no FVF
// expresses is repacked into the nearest FVF: position, normal, colours,
// texture coordinates).

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_vertex_declaration.h"

namespace gfx {
class Device;
class IndexBuffer;
class VertexBuffer;
}  // namespace gfx

// Mesh options: index size, and pool and usage of each buffer.
inline constexpr std::uint32_t D3DXMESH_32BIT = 0x001;
inline constexpr std::uint32_t D3DXMESH_VB_SYSTEMMEM = 0x010;
inline constexpr std::uint32_t D3DXMESH_VB_MANAGED = 0x020;
inline constexpr std::uint32_t D3DXMESH_VB_WRITEONLY = 0x040;
inline constexpr std::uint32_t D3DXMESH_VB_DYNAMIC = 0x080;
inline constexpr std::uint32_t D3DXMESH_IB_SYSTEMMEM = 0x100;
inline constexpr std::uint32_t D3DXMESH_IB_MANAGED = 0x200;
inline constexpr std::uint32_t D3DXMESH_IB_WRITEONLY = 0x400;
inline constexpr std::uint32_t D3DXMESH_IB_DYNAMIC = 0x800;
inline constexpr std::uint32_t D3DXMESH_SYSTEMMEM = 0x110;
inline constexpr std::uint32_t D3DXMESH_MANAGED = 0x220;

enum D3DXMESHDATATYPE : std::uint32_t {
    D3DXMESHTYPE_MESH = 1,
    D3DXMESHTYPE_PMESH = 2,
    D3DXMESHTYPE_PATCHMESH = 3,
};

struct D3DXATTRIBUTERANGE {
    std::uint32_t AttribId;
    std::uint32_t FaceStart;
    std::uint32_t FaceCount;
    std::uint32_t VertexStart;
    std::uint32_t VertexCount;
};

class D3DXMesh {
public:
    // A mesh of `faces` triangles over `vertices` vertices, all zero, every
    // face in subset 0, no attribute table. D3DERR_INVALIDCALL for no device,
    // no faces or vertices, 16-bit indices over more than 65,535 vertices,
    // buffers beyond the device's limit, or a declaration without a 3-float
    // position on stream 0; the device's failure when it refuses a buffer.
    static HRESULT Create(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                          const D3DVERTEXELEMENT9* declaration, gfx::Device* device,
                          D3DXMesh** out);
    static HRESULT CreateFVF(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                             std::uint32_t fvf, gfx::Device* device, D3DXMesh** out);

    D3DXMesh(const D3DXMesh&) = delete;
    D3DXMesh& operator=(const D3DXMesh&) = delete;

    std::uint32_t AddRef() { return ++refs_; }
    std::uint32_t Release();

    std::uint32_t GetNumFaces() const { return faces_; }
    std::uint32_t GetNumVertices() const { return vertices_; }
    // 0 when the declaration has no FVF.
    std::uint32_t GetFVF() const { return fvf_; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 out[MAX_FVF_DECL_SIZE]) const;
    const D3DVERTEXELEMENT9* Declaration() const { return declaration_; }
    std::uint32_t GetNumBytesPerVertex() const { return stride_; }
    std::uint32_t GetOptions() const { return options_; }
    // With a reference for the caller.
    HRESULT GetDevice(gfx::Device** out) const;

    // Locks nest; each Lock needs its Unlock.
    HRESULT LockVertexBuffer(std::uint32_t flags, void** data);
    HRESULT UnlockVertexBuffer();
    // Indices are 16-bit, or 32-bit with D3DXMESH_32BIT.
    HRESULT LockIndexBuffer(std::uint32_t flags, void** data);
    HRESULT UnlockIndexBuffer();
    // One attribute per face.
    HRESULT LockAttributeBuffer(std::uint32_t flags, std::uint32_t** data);
    HRESULT UnlockAttributeBuffer();

    // With a null table, *size receives the number of ranges; otherwise the
    // ranges are copied (at most *size of them, *size is set to the count).
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, std::uint32_t* size) const;
    // D3DERR_INVALIDCALL when a range reaches past the faces or vertices.
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, std::uint32_t size);

    // A copy in another vertex layout and options: each element of the new
    // layout takes the old element of the same usage and usage index,
    // converted between float, colour and byte types; elements the old
    // layout lacks are zero. Indices, attributes and the attribute table are
    // copied.
    HRESULT CloneMeshFVF(std::uint32_t options, std::uint32_t fvf, gfx::Device* device,
                         D3DXMesh** out) const;
    HRESULT CloneMesh(std::uint32_t options, const D3DVERTEXELEMENT9* declaration,
                      gfx::Device* device, D3DXMesh** out) const;

    // Draws the faces of subset `attribute` (by the attribute table when
    // there is one, else by the face attributes). Nothing to draw is D3D_OK.
    HRESULT DrawSubset(std::uint32_t attribute);

    // Three entries per face: for each edge (v0 v1, v1 v2, v2 v0) the other
    // face sharing it, or 0xFFFFFFFF. Vertices within `epsilon` of each other
    // in every coordinate count as one point (0: equal positions).
    HRESULT GenerateAdjacency(float epsilon, std::uint32_t* adjacency);

private:
    D3DXMesh() = default;
    ~D3DXMesh();
    HRESULT Init(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options,
                 const D3DVERTEXELEMENT9* declaration, gfx::Device* device);
    // The index of corner `corner` of face `face` from locked index bytes.
    std::uint32_t IndexAt(const void* indices, std::uint32_t face, std::uint32_t corner) const;

    std::atomic<std::uint32_t> refs_{1};
    gfx::Device* device_ = nullptr;  // with a reference
    gfx::VertexBuffer* vertex_buffer_ = nullptr;
    gfx::IndexBuffer* index_buffer_ = nullptr;
    std::vector<std::uint32_t> attributes_;
    std::vector<D3DXATTRIBUTERANGE> attribute_table_;
    D3DVERTEXELEMENT9 declaration_[MAX_FVF_DECL_SIZE] = {};
    std::uint32_t fvf_ = 0;
    std::uint32_t stride_ = 0;
    std::uint32_t faces_ = 0;
    std::uint32_t vertices_ = 0;
    std::uint32_t options_ = 0;
};

// Recomputes the normals (usage NORMAL 0, 3 floats) of every vertex as the
// normalised sum of its faces' normals, each weighted by the angle at that
// vertex. `adjacency` may be null. D3DERR_INVALIDCALL without a normal.
HRESULT D3DXComputeNormals(D3DXMesh* mesh, const std::uint32_t* adjacency);

// The binormal index that asks for no binormal.
inline constexpr std::uint32_t kD3DXNoBinormal = 0xFFFFFFFFu;
// Computes each vertex's tangent (usage TANGENT `tangent_index`) and, unless
// `binormal_index` is kD3DXNoBinormal, its binormal (BINORMAL
// `binormal_index`): the directions in which texture coordinate set
// `texture_stage` grows in u and in v, summed over the vertex's faces, then
// made unit length at right angles to the vertex normal (NORMAL 0) and the
// binormal to the tangent as well. A face whose coordinates span no area
// adds nothing; a vertex left without a direction gets one at right angles
// to its normal. Texture wrapping (`wrap`) and `adjacency` play no part.
// D3DERR_INVALIDCALL when an element it reads or writes is missing.
HRESULT D3DXComputeTangent(D3DXMesh* mesh, std::uint32_t texture_stage, std::uint32_t tangent_index,
                           std::uint32_t binormal_index, std::uint32_t wrap,
                           const std::uint32_t* adjacency);
// The tangent frame of normal-mapped field materials for one mesh with
// NORMAL 0, TANGENT 0 and BINORMAL 0: D3DXComputeTangent over texture
// coordinate set 0 (on failure "D3DXComputeTangent: error." is logged and
// its result returned); then for each vertex, with normal n and tangent t,
// the binormal slot receives t turned about n by atan2(-n.z, n.x) and the
// tangent slot -(n x t).
HRESULT RebuildMeshTangentFrame(D3DXMesh* mesh);

// Reads and writes one vertex element as four floats: FLOAT1-4 (missing
// components 0, w 1), D3DCOLOR (r, g, b, a in 0..1), UBYTE4 (0..255) and
// UBYTE4N (0..1), SHORT2/4 and their normalised forms; other types read as
// zeros and are not written.
void ReadElementFloats(const std::uint8_t* at, std::uint8_t type, float out[4]);
void WriteElementFloats(std::uint8_t* at, std::uint8_t type, const float in[4]);
