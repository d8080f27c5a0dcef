#pragma once

// Inside the hierarchy loader: one Mesh data object of a .x file made into a
// mesh, its materials, adjacency and skin information. Not for use outside
// device/d3dx_*.cpp.

#include <cstdint>
#include <string>
#include <vector>

#include "device/model/d3dx_frame.h"

class XFileData;

struct XLoadedMesh {
    XLoadedMesh() = default;
    XLoadedMesh(const XLoadedMesh&) = delete;
    XLoadedMesh& operator=(const XLoadedMesh&) = delete;
    ~XLoadedMesh();

    D3DXMesh* mesh = nullptr;           // one reference
    D3DXSkinInfo* skin_info = nullptr;  // one reference; null without SkinWeights
    // Materials whose texture names point into `texture_names`.
    std::vector<D3DXMATERIAL> materials;
    std::vector<std::string> texture_names;
    std::vector<bool> has_texture;
    std::vector<std::uint32_t> adjacency;
    // Children the loader does not know, for the user-data callback.
    std::vector<const XFileData*> other_children;
};

// Builds the mesh of `data` (a Mesh object): polygons become triangle fans,
// vertices are split where a position has several normals, faces are sorted
// by material into an attribute table. `why` gets the reason of a failure.
HRESULT LoadXMesh(const XFileData& data, std::uint32_t options, gfx::Device* device,
                  XLoadedMesh* out, std::string* why);
