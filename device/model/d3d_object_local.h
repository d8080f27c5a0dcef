#pragma once

// Inside the model loader: the allocator that makes a model's frames and
// mesh containers, and the receiver of the program's own data objects. Not
// for use outside device/d3d_object*.cpp.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "device/model/d3dx_frame.h"

class D3DObject;
class XFileData;

// The material names a pre-scan of the file found for one mesh.
struct MaterialNameEntry {
    std::optional<std::string> mesh;
    std::vector<std::optional<std::string>> names;
};

class AllocateHierarchy : public ID3DXAllocateHierarchy {
public:
    explicit AllocateHierarchy(D3DObject* object) : object_(object) {}

    HRESULT CreateFrame(const char* name, D3DXFRAME** out) override;
    HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* mesh_data,
                                const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE* effect_instances,
                                std::uint32_t material_count, const std::uint32_t* adjacency,
                                D3DXSkinInfo* skin_info, D3DXMESHCONTAINER** out) override;
    HRESULT DestroyFrame(D3DXFRAME* frame) override;
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) override;

    // Pre-scans the file's bytes for the material names of each mesh. A
    // failure is logged and leaves the list as far as it got.
    void LoadMaterialNames(const void* data, std::size_t size);
    const std::vector<MaterialNameEntry>& entries() const { return entries_; }

private:
    void ScanMaterialNames(const XFileData& data, int depth);

    D3DObject* object_;
    std::vector<MaterialNameEntry> entries_;
    // Upper-cased mesh name to its first entry, built on first use.
    std::unordered_map<std::string, std::size_t> entry_index_;
};

class D3DObjLoadUserData : public ID3DXLoadUserData {
public:
    explicit D3DObjLoadUserData(D3DObject* object) : object_(object) {}

    HRESULT LoadTopLevelData(const XFileData* data) override;
    HRESULT LoadFrameChildData(D3DXFRAME* frame, const XFileData* data) override;
    HRESULT LoadMeshChildData(D3DXMESHCONTAINER* container, const XFileData* data) override;

private:
    D3DObject* object_;
};

// The base matrix of a placement record: S x Ry x Rx x Rz x T, angles in
// degrees. False when the record is shorter than its 36 bytes.
bool PlacementMatrix(const std::vector<std::uint8_t>& bytes, D3DXMATRIX* out);
