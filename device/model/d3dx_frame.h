#pragma once

// Frame hierarchies: frames with a transformation matrix, mesh containers,
// siblings and children, built from a .x file through an allocator that the
// caller implements (so it can make frames and containers of its own,
// larger types), with the file's animation sets in an animation controller.

#include <cstdint>
#include <vector>

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_records.h"
#include "device/model/d3dx_mesh.h"

namespace gfx {
class Device;
}
class D3DXAnimationController;
class D3DXSkinInfo;
class XFileData;

struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    char* pTextureFilename;  // may be null
};

// Not used by this program: effect instances are never loaded.
struct D3DXEFFECTINSTANCE {
    char* pEffectFilename;
    std::uint32_t NumDefaults;
    void* pDefaults;
};

struct D3DXMESHDATA {
    D3DXMESHDATATYPE Type;
    D3DXMesh* pMesh;
};

struct D3DXMESHCONTAINER {
    char* Name;
    D3DXMESHDATA MeshData;
    D3DXMATERIAL* pMaterials;
    D3DXEFFECTINSTANCE* pEffects;
    std::uint32_t NumMaterials;
    std::uint32_t* pAdjacency;  // three entries per face
    D3DXSkinInfo* pSkinInfo;
    D3DXMESHCONTAINER* pNextMeshContainer;
};

struct D3DXFRAME {
    char* Name;
    D3DXMATRIX TransformationMatrix;
    D3DXMESHCONTAINER* pMeshContainer;
    D3DXFRAME* pFrameSibling;
    D3DXFRAME* pFrameFirstChild;
};

// Makes and destroys the frames and mesh containers of a hierarchy. The
// loader fills in the links, the transformation matrix and the next
// container; everything else is the allocator's: it copies what it keeps
// (names, materials, adjacency) and adds references to the mesh and skin
// information it holds.
class ID3DXAllocateHierarchy {
public:
    virtual HRESULT CreateFrame(const char* name, D3DXFRAME** out) = 0;
    virtual HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* mesh_data,
                                        const D3DXMATERIAL* materials,
                                        const D3DXEFFECTINSTANCE* effect_instances,
                                        std::uint32_t material_count,
                                        const std::uint32_t* adjacency, D3DXSkinInfo* skin_info,
                                        D3DXMESHCONTAINER** out) = 0;
    virtual HRESULT DestroyFrame(D3DXFRAME* frame) = 0;
    virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) = 0;

protected:
    ~ID3DXAllocateHierarchy() = default;
};

// Receives the data objects the loader does not know: top-level ones, and
// children of frames and of meshes. A failure fails the load.
class ID3DXLoadUserData {
public:
    virtual HRESULT LoadTopLevelData(const XFileData* data) = 0;
    virtual HRESULT LoadFrameChildData(D3DXFRAME* frame, const XFileData* data) = 0;
    virtual HRESULT LoadMeshChildData(D3DXMESHCONTAINER* container, const XFileData* data) = 0;

protected:
    ~ID3DXLoadUserData() = default;
};

// Loads a .x file held in memory: every top-level frame (with its
// transformation matrix, child frames and meshes; siblings in file order;
// a top-level mesh gets an unnamed frame of its own) and every animation set
// (keyframed, looping, at the file's AnimTicksPerSecond or 4800), which go
// into a new controller (2 tracks, 30 events, set 0 on track 0) when there
// is at least one. `user_data` and `controller` may be null. On failure the
// frames made so far are destroyed and the reason is logged as
// "D3DXLoadMeshHierarchyFromXInMemory: <reason>".
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* data, std::uint32_t size,
                                           std::uint32_t options, gfx::Device* device,
                                           ID3DXAllocateHierarchy* allocator,
                                           ID3DXLoadUserData* user_data, D3DXFRAME** root,
                                           D3DXAnimationController** controller);

// The first frame named `name` (null finds an unnamed frame), searching the
// frame, its children, then its siblings.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name);
// Destroys the frame, its mesh containers, children and siblings through the
// allocator.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* allocator);
// Registers the transformation matrix of every named frame as the output of
// that name.
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, D3DXAnimationController* controller);
// The number of named frames in the hierarchy (siblings included).
std::uint32_t D3DXFrameNumNamedMatrices(const D3DXFRAME* root);

class D3DXBuffer;

// Loads every mesh of a .x file held in memory as one mesh: each placed by
// its frames' matrices (skinned meshes in their bind pose), in one vertex
// layout holding what any of them has, the attribute ids of later meshes
// following the materials of earlier ones. `materials` receives the
// D3DXMATERIAL records (texture names inside the same buffer) and
// `material_count` their number; `adjacency` (three entries per face) may be
// null, as may both material outputs. D3DXFERR_NOTFOUND for a file without
// meshes; a failed load is logged as by D3DXLoadMeshHierarchyFromXInMemory.
HRESULT D3DXLoadMeshFromXInMemory(const void* data, std::uint32_t size, std::uint32_t options,
                                  gfx::Device* device, std::vector<std::uint32_t>* adjacency,
                                  D3DXBuffer** materials, std::uint32_t* material_count,
                                  D3DXMesh** mesh);
