// Loading models: the hierarchy allocator, the material-name pre-scan, the
// program's own data objects and D3DObject::LoadFromMemory.

#include <cstring>

#include "base/files/file_access.h"
#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3d_object_local.h"
#include "device/model/d3d_skinning.h"
#include "device/model/d3dx_skin_info.h"
#include "device/model/x_file.h"
#include "platform/local_memory.h"

namespace {

// Turns the bytes of an X model file into a tree of frames and mesh containers hung on a
// D3DObject. LoadFromMemory first pre-scans the bytes for material names into entries_, then hands
// the same bytes to the D3DX loader, which calls back into AllocateHierarchy for frames and
// containers and into D3DObjLoadUserData for the program's own records. The object's path and
// entries_ have to be filled before the loader runs, because CreateMeshContainer reads both.
// D3D_LoadObject wraps this with creating the object, assigning events and releasing the object on
// failure.
const XGuid& PlacementGuid() {
    // The local static parses the text on the first call only; later calls return the same object.
    // The two getters below work the same way.
    static const XGuid g = [] {
        XGuid v;
        ParseXGuid("DC2BED6E-02A4-41C5-98E9-A38269DE0459", &v);
        return v;
    }();
    return g;
}

const XGuid& EventTableGuid() {
    static const XGuid g = [] {
        XGuid v;
        ParseXGuid("46787183-A277-4CCB-B4FB-FA4ECA5676F6", &v);
        return v;
    }();
    return g;
}

const XGuid& MaterialNameGuid() {
    static const XGuid g = [] {
        XGuid v;
        ParseXGuid("DC475F64-B932-4f21-95D2-9254B8D0157D", &v);
        return v;
    }();
    return g;
}

constexpr char kMaterialNameTemplate[] =
    "xof 0303txt 0032\ntemplate MeshMaterialName {\n <DC475F64-B932-4f21-95D2-9254B8D0157D>\n "
    "DWORD nMaterials;\n array STRING names[nMaterials];\n}";

// The file object of the pre-scan: the standard templates and
// MeshMaterialName.
const XFile& ScanFile() {
    // Built on the first call and never deleted, so the reference stays valid for the rest of the
    // program.
    static const XFile* file = [] {
        auto* f = new XFile();
        f->RegisterStandardTemplates();
        // The size leaves out the terminating zero that sizeof counts, so the parser sees only the
        // template text.
        f->RegisterTemplates(kMaterialNameTemplate, sizeof(kMaterialNameTemplate) - 1);
        return f;
    }();
    return *file;
}

// A null name stays null. The copy comes from new[], which is why DestroyFrame frees it with
// delete[].
char* CopyObjectName(const char* name) {
    if (!name)
        return nullptr;
    const std::size_t n = std::strlen(name);
    char* copy = new char[n + 1];
    std::memcpy(copy, name, n + 1);
    return copy;
}

// Upper case as the C runtime makes it in the "C" locale: ASCII letters.
std::string UpperAsciiName(const char* text) {
    std::string s = text;
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return s;
}

void LogLoadFailure(const char16_t* operation, HRESULT hr) {
    LogPrintfW(u"%s: %S", operation, GetHResultText(hr));
}

// Mesh options as loading wants them: a managed buffer becomes a
// system-memory one unless write-only or dynamic use is asked for, which
// only drops the managed bit.
std::uint32_t AdjustMeshOptions(std::uint32_t options) {
    if (options & D3DXMESH_VB_MANAGED) {
        options &= ~D3DXMESH_VB_MANAGED;
        // For example, VB_MANAGED alone becomes VB_SYSTEMMEM, while VB_MANAGED with VB_WRITEONLY
        // becomes just VB_WRITEONLY.
        if (!(options & (D3DXMESH_VB_WRITEONLY | D3DXMESH_VB_DYNAMIC)))
            options |= D3DXMESH_VB_SYSTEMMEM;
    }
    if (options & D3DXMESH_IB_MANAGED) {
        options &= ~D3DXMESH_IB_MANAGED;
        if (!(options & (D3DXMESH_IB_WRITEONLY | D3DXMESH_IB_DYNAMIC)))
            options |= D3DXMESH_IB_SYSTEMMEM;
    }
    return options;
}

}  // namespace

bool PlacementMatrix(const std::vector<std::uint8_t>& bytes, D3DXMATRIX* out) {
    XDataReader r(bytes);
    float v[9];
    // All nine floats are read before the result is written, so a short record leaves the matrix
    // behind out untouched.
    for (float& f : v) {
        if (!r.Float(&f))
            return false;
    }
    constexpr float kRadiansPerDegree = 0.017453292f;
    D3DXMATRIX s, ry, rx, rz, t;
    D3DXMatrixScaling(&s, v[0], v[1], v[2]);
    // The record holds scale in 0 to 2, angles about X, Y and Z in 3 to 5 and the offset in 6 to
    // 8. An angle of 90 becomes about 1.5708 radians. With row vectors the leftmost factor of the
    // product applies first, so scaling comes before the turns and the offset last.
    D3DXMatrixRotationY(&ry, v[4] * kRadiansPerDegree);
    D3DXMatrixRotationX(&rx, v[3] * kRadiansPerDegree);
    D3DXMatrixRotationZ(&rz, v[5] * kRadiansPerDegree);
    D3DXMatrixTranslation(&t, v[6], v[7], v[8]);
    *out = s * ry * rx * rz * t;
    return true;
}

HRESULT AllocateHierarchy::CreateFrame(const char* name, D3DXFRAME** out) {
    auto* frame = new D3DFrame();
    frame->Name = CopyObjectName(name);
    D3DXMatrixIdentity(&frame->TransformationMatrix);
    D3DXMatrixIdentity(&frame->combined);
    frame->pMeshContainer = nullptr;
    frame->pFrameSibling = nullptr;
    frame->pFrameFirstChild = nullptr;
    *out = frame;
    return D3D_OK;
}

HRESULT AllocateHierarchy::DestroyFrame(D3DXFRAME* frame) {
    delete[] frame->Name;
    // The cast matters: CreateFrame allocated a D3DFrame, so it has to be deleted as one.
    delete static_cast<D3DFrame*>(frame);
    return D3D_OK;
}

HRESULT AllocateHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* container) {
    // Containers are given up through Release and not deleted directly, so another holder of a
    // reference can keep one.
    static_cast<D3DMesh*>(container)->Release();
    return D3D_OK;
}

HRESULT AllocateHierarchy::CreateMeshContainer(const char* name, const D3DXMESHDATA* mesh_data,
                                               const D3DXMATERIAL* materials,
                                               const D3DXEFFECTINSTANCE*,
                                               std::uint32_t material_count,
                                               const std::uint32_t* adjacency,
                                               D3DXSkinInfo* skin_info, D3DXMESHCONTAINER** out) {
    *out = nullptr;
    // Progressive and patch meshes are refused here, since the code below works on pMesh.
    if (!mesh_data || mesh_data->Type != D3DXMESHTYPE_MESH || !mesh_data->pMesh) {
        LogLoadFailure(u"AllocateHierarchy::CreateMeshContainer", E_FAIL);
        return E_FAIL;
    }
    auto* mesh = new D3DMesh();
    mesh->Name = CopyObjectName(name);
    HRESULT hr = mesh->LoadMaterials(materials, material_count,
                                     object_->path ? object_->path->c_str() : nullptr);
    if (SUCCEEDED(hr) && !entries_.empty()) {
        if (entry_index_.empty()) {
            for (std::size_t i = 0; i < entries_.size(); ++i) {
                // emplace keeps the entry already there, so of several meshes with the same
                // upper-cased name the first in the file wins. Unnamed entries are left out of the
                // index.
                if (entries_[i].mesh)
                    entry_index_.emplace(UpperAsciiName(entries_[i].mesh->c_str()), i);
            }
        }
        // A mesh that has no name, or whose name the pre-scan did not see, falls back to the names
        // of the first mesh.
        const MaterialNameEntry* entry = &entries_.front();
        if (name) {
            const auto it = entry_index_.find(UpperAsciiName(name));
            if (it != entry_index_.end())
                entry = &entries_[it->second];
        }
        mesh->SetMaterialNames(entry->names);
    }
    D3DXMesh* loaded = mesh_data->pMesh;
    if (SUCCEEDED(hr)) {
        mesh->MeshData.Type = D3DXMESHTYPE_MESH;
        // Adjacency has one entry per triangle edge, so 100 faces need 300. Without data from the
        // loader each entry becomes 0xFFFFFFFF, the D3DX mark for no neighbour.
        const std::size_t n = std::size_t{loaded->GetNumFaces()} * 3;
        mesh->pAdjacency = new std::uint32_t[n];
        if (adjacency)
            std::memcpy(mesh->pAdjacency, adjacency, n * sizeof(std::uint32_t));
        else
            std::fill_n(mesh->pAdjacency, n, 0xFFFFFFFFu);
        loaded->AddRef();
        mesh->MeshData.pMesh = loaded;
    }
    if (SUCCEEDED(hr) && skin_info) {
        skin_info->AddRef();
        mesh->pSkinInfo = skin_info;
        // A skinned container keeps two meshes: the loaded one as the source and a clone in
        // MeshData.pMesh that is drawn. The pointer is cleared first so that a failed clone does
        // not leave one mesh in both fields with a single reference.
        mesh->source_mesh = loaded;  // takes over the reference
        mesh->MeshData.pMesh = nullptr;
        gfx::Device* device = nullptr;
        loaded->GetDevice(&device);
        // An FVF of zero means the vertex layout cannot be written as an FVF code, so the clone
        // has to go through the full declaration.
        if (loaded->GetFVF() != 0) {
            hr = loaded->CloneMeshFVF(loaded->GetOptions(), loaded->GetFVF(), device,
                                      &mesh->MeshData.pMesh);
        } else {
            D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
            loaded->GetDeclaration(declaration);
            hr =
                loaded->CloneMesh(loaded->GetOptions(), declaration, device, &mesh->MeshData.pMesh);
        }
        if (device)
            device->Release();
        if (SUCCEEDED(hr)) {
            std::uint32_t ranges = 0;
            // The first call, with a null table, only asks for the number of ranges; the second
            // fills the table. RenderFrame later takes the subsets of a skinned mesh from it.
            mesh->MeshData.pMesh->GetAttributeTable(nullptr, &ranges);
            mesh->attribute_table.resize(ranges);
            hr = mesh->MeshData.pMesh->GetAttributeTable(mesh->attribute_table.data(), &ranges);
        }
    }
    if (FAILED(hr)) {
        LogLoadFailure(u"AllocateHierarchy::CreateMeshContainer", hr);
        // The name, adjacency and mesh references already hang on the container, so releasing it
        // is the only cleanup done here.
        mesh->Release();
        return hr;
    }
    *out = mesh;
    return D3D_OK;
}

void AllocateHierarchy::LoadMaterialNames(const void* data, std::size_t size) {
    std::unique_ptr<XFileDocument> doc;
    const HRESULT hr = ScanFile().Open(data, size, &doc);
    // A failure does not stop the load: entries_ stays empty and CreateMeshContainer then skips
    // the names.
    if (FAILED(hr)) {
        LogLoadFailure(u"AllocateHierarchy::LoadMaterialNames", hr);
        return;
    }
    for (const XFileData* object : doc->Objects())
        ScanMaterialNames(*object, 0);
}

// Walks the file depth first. Each mesh opens a new entry at the back of entries_, and the
// materials that follow are added to that entry, so the order of the walk ties materials to their
// mesh.
void AllocateHierarchy::ScanMaterialNames(const XFileData& data, int depth) {
    const XGuid& type = data.Type();
    if (type == xguid::kMesh) {
        MaterialNameEntry entry;
        if (data.Name())
            entry.mesh = data.Name();
        entries_.push_back(std::move(entry));
    } else if (type == xguid::kMaterial && !entries_.empty()) {
        MaterialNameEntry& current = entries_.back();
        if (data.Name()) {
            current.names.emplace_back(data.Name());
        } else {
            // An unnamed material takes the first mesh's name at its place;
            // without one the list stays short, so that it names nothing.
            const std::size_t at = current.names.size();
            const auto& first = entries_.front().names;
            if (at < first.size())
                current.names.push_back(first[at]);
        }
    }
    // A reference has been recorded above like any other node of its type, but its children are
    // not walked.
    if (data.IsReference())
        return;
    if (type == xguid::kFrame || type == xguid::kMesh || type == xguid::kMeshMaterialList) {
        for (std::size_t i = 0; i < data.ChildCount(); ++i)
            ScanMaterialNames(*data.Child(i), depth + 1);
    }
}

// A malformed record is logged and still answered with D3D_OK, so it costs the model that record
// and not the whole load.
HRESULT D3DObjLoadUserData::LoadTopLevelData(const XFileData* data) {
    const XGuid& type = data->Type();
    if (type == PlacementGuid()) {
        if (!PlacementMatrix(data->Bytes(), &object_->base))
            LogLoadFailure(u"D3DObjLoadUserData::LoadTopLevelData", D3DXFERR_BADVALUE);
    } else if (type == EventTableGuid()) {
        // The set's name, then the table; a table that is cut short is left
        // out.
        const std::vector<std::uint8_t>& b = data->Bytes();
        XDataReader r(b);
        std::string name;
        std::uint32_t playback = 0;
        std::uint32_t count = 0;
        // Each table entry takes 12 bytes. Dividing the rest, instead of multiplying count, cannot
        // overflow: with 30 bytes left, a count of 2 passes and 3 is refused.
        if (!r.String(&name) || !r.Dword(&playback) || !r.Dword(&count) ||
            count > r.remaining() / 12) {
            LogLoadFailure(u"D3DObjLoadUserData::LoadTopLevelData", D3DXFERR_BADVALUE);
            return D3D_OK;
        }
        // Skips the name and its terminating zero, so for "walk" the table starts at offset 5.
        // What is passed on still begins with the playback and count fields.
        const std::size_t table = name.size() + 1;
        object_->AddEventTable(name.c_str(), b.data() + table, b.size() - table);
    }
    return D3D_OK;
}

HRESULT D3DObjLoadUserData::LoadFrameChildData(D3DXFRAME*, const XFileData*) {
    return D3D_OK;
}

HRESULT D3DObjLoadUserData::LoadMeshChildData(D3DXMESHCONTAINER* container, const XFileData* data) {
    if (data->Type() != MaterialNameGuid())
        return D3D_OK;
    const std::vector<std::uint8_t>& b = data->Bytes();
    // At least four bytes are needed for the count, so the Dword read below cannot run short.
    if (b.size() <= 3) {
        LogLoadFailure(u"D3DObjLoadUserData::LoadMeshChildData", E_FAIL);
        return E_FAIL;
    }
    auto* mesh = static_cast<D3DMesh*>(container);
    XDataReader r(b);
    std::uint32_t count = 0;
    r.Dword(&count);
    // The count from the file is capped by the slots the mesh has, so surplus names are ignored. A
    // name that cannot be read ends the loop and leaves the remaining slots as they were.
    const std::size_t n = std::min<std::size_t>(count, mesh->material_names.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::string name;
        if (!r.String(&name))
            break;
        mesh->material_names[i] = std::move(name);
    }
    return D3D_OK;
}

HRESULT D3DObject::LoadFromMemory(const char16_t* file, std::uint32_t mesh_options) {
    // Waits for queued skinning to finish before this object is changed.
    if (D3D_SkinJobsPending())
        D3D_FlushSkinJobs();
    HRESULT hr = E_FAIL;
    std::uint32_t size = 0;
    // A null file name or a failed read leaves bytes null, and the method then ends with the
    // initial E_FAIL.
    void* bytes = file ? LoadLocalizedFile(file, &size, 0) : nullptr;
    if (bytes) {
        path = std::u16string(file);
        AllocateHierarchy allocator(this);
        allocator.LoadMaterialNames(bytes, size);
        D3DObjLoadUserData user_data(this);
        std::uint32_t options = AdjustMeshOptions(mesh_options);
        gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
        D3DXFRAME* loaded = nullptr;
        hr = D3DXLoadMeshHierarchyFromXInMemory(bytes, size, options, device, &allocator,
                                                &user_data, &loaded, &controller);
        constexpr std::uint32_t kVbPlaced = D3DXMESH_VB_SYSTEMMEM | D3DXMESH_VB_MANAGED;
        constexpr std::uint32_t kIbPlaced = D3DXMESH_IB_SYSTEMMEM | D3DXMESH_IB_MANAGED;
        // Runs a second time only when memory ran out and at least one buffer was not yet placed
        // in system memory. Options of VB_WRITEONLY alone, for example, are retried with system
        // memory added for both buffers.
        if ((hr == D3DERR_OUTOFVIDEOMEMORY || hr == E_OUTOFMEMORY) &&
            !((options & kVbPlaced) && (options & kIbPlaced))) {
            if (!(options & kVbPlaced))
                options |= D3DXMESH_VB_SYSTEMMEM;
            if (!(options & kIbPlaced))
                options |= D3DXMESH_IB_SYSTEMMEM;
            hr = D3DXLoadMeshHierarchyFromXInMemory(bytes, size, options, device, &allocator,
                                                    &user_data, &loaded, &controller);
        }
        root = static_cast<D3DFrame*>(loaded);
        if (SUCCEEDED(hr))
            hr = BindBones();
        // A name set earlier is kept. Otherwise the part after the last slash of either kind is
        // used, so "models\car.x" gives "car.x".
        if (SUCCEEDED(hr) && !name) {
            const std::u16string& p = *path;
            const std::size_t slash = p.find_last_of(u"\\/");
            hr = SetName(slash == std::u16string::npos ? p.c_str() : p.c_str() + slash + 1);
        }
        // Freed only here because the retry reads the same bytes again.
        LocalFree(bytes);
    }
    if (FAILED(hr))
        LogPrintfW(u"%S: %S \"%s\"", "", GetHResultText(hr), file ? file : u"(NILL)");
    return hr;
}

HRESULT D3D_LoadObject(const char16_t* file, D3DObject** out, std::uint32_t mesh_options) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    D3DObject* object = new (std::nothrow) D3DObject();
    if (!object)
        return E_OUTOFMEMORY;
    HRESULT hr = object->LoadFromMemory(file, mesh_options);
    // Only a model that came with an animation controller gets its events assigned.
    if (SUCCEEDED(hr) && object->controller)
        hr = object->AssignEvent();
    if (FAILED(hr)) {
        object->Release();
        return hr;
    }
    *out = object;
    return hr;
}
