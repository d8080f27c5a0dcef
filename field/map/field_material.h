#pragma once

// The materials of a field map's meshes, prepared for the field renderer:
// the extension each subset record carries (the settings of its matching
// material-file entry, field/map/material_extend.h), the preparation that
// the model layer runs for every subset of a newly loaded mesh (the model
// layer's preparation hook, installed by the field's install file), and
// what one field-map load gathers on the way (its load context).
//
// A subset record of a field mesh holds: layer = the blend mode, order =
// the draw layer ("@layer"), pass mask = the material flags, data = the
// material's SFieldMaterialExtend, and the callbacks of the material draw
// (the field renderer's, field/render/field_material_draw.h), which the
// preparation takes handed in.
//
// User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/math/d3dx_math.h"
#include "device/model/model_instance.h"
#include "field/map/material_extend.h"
#include "platform/win32_types.h"

class CXFileExtend;
class D3DMesh;

// The extension of one material of a field mesh: the file entry's settings
// as loaded (textures included), and what the preparation keeps for the
// renderer. Owned by its subset record.
struct SFieldMaterialExtend : ModelSubsetData, SCommonMaterialExtend {
    // The record's blend mode after the preparation.
    std::int32_t blend = BLEND_COPY;
    // The colours of every vertex of the mesh, kept for bump materials.
    std::vector<D3DCOLOR> saved_colors;
    // The material's normal map, loaded by the material draw on first use.
    Ref<D3DTexture> normal_map;
    // The direction last written into the subset's normals ("@normal_light").
    D3DXVECTOR3 light_direction{0.0f, 0.0f, 0.0f};
};

namespace tavrin::field {

// What the preparation asks of the device: pixel and vertex shaders 2.0
// (the shell's test, which also honours "ShaderEnable"), and a depth
// buffer with a stencil (D15S1, D24S8 or D24X4S4).
struct field_device_caps_t {
    bool pixel_shader_20 = false;
    bool vertex_shader_20 = false;
    bool stencil = false;
};

// Whether a depth buffer of `format` has a stencil: D15S1, D24S8 and
// D24X4S4 do.
bool IsStencilFormat(std::uint32_t format);

// The flags a device without pixel shader 2.0 takes away (reflection,
// normal maps, cube maps, moving water, shadows), without vertex shader 2.0
// (the same but the shadows), and without a stencil (pockets and clips).
inline constexpr std::uint32_t kWithoutPixelShaders = 0xCBFFF6DF;
inline constexpr std::uint32_t kWithoutVertexShaders = 0xFBFFF6DF;
inline constexpr std::uint32_t kWithoutStencil = ~std::uint32_t{MATERIAL_POCKET | MATERIAL_CLIP};

// The callbacks the preparation attaches to a record by the material's
// kind: the standard draw (plain, pocket and water materials, and the
// fallback), the clip draw, the see-through draw and its per-frame fade.
struct field_material_draws_t {
    ModelDrawCallback standard = nullptr;
    ModelDrawCallback clip = nullptr;
    ModelDrawCallback see_through = nullptr;
    ModelAdvanceCallback fade = nullptr;
};

// What one field-map load gathers while its materials are prepared.
struct field_load_t {
    // The caller's material file (may be null) and its opaque pointer,
    // which nothing here reads.
    const CXFileExtend* extension = nullptr;
    void* opaque = nullptr;
    // The material flags that decide the renderer's features.
    std::uint32_t flags = 0;
    // The water subsets: the sums of their positions' x and z, the highest
    // top and the lowest bottom of their boxes, their count, and the vertex
    // normal with the greatest y of their vertices (y above 0).
    float water_x = 0.0f;
    float water_z = 0.0f;
    float water_top = 0.0f;
    float water_bottom = 0.0f;
    std::int32_t water_subsets = 0;
    D3DXVECTOR3 water_normal{0.0f, 0.0f, 0.0f};
};

// Prepares the material of `record` (record->subset is its index) of the
// mesh container `mesh`, with the entries of `load`'s material file (none:
// default settings), the device's `caps` and the callbacks of `draws`;
// `model_path` is the path the model was loaded from, whose folder serves a
// material without a texture.
// Does nothing without a container, a record or mesh data, or for a record
// that has a draw callback or an extension already. Always D3D_OK: what
// cannot be loaded is left out (the texture slots stay empty, a failed
// normal or tangent computation is logged).
HRESULT SetupFieldMaterial(D3DMesh* mesh, D3DSubsetRecord* record, field_load_t* load,
                           const field_device_caps_t& caps, const field_material_draws_t& draws,
                           std::u16string_view model_path);

// The model layer's preparation hook with the device's `caps` and the
// callbacks of `draws`: the load context is the context's `preparation` (a
// field_load_t, null for a model loaded outside a field map).
HRESULT PrepareFieldSubset(CModel* model, D3DMesh* mesh, D3DSubsetRecord* record,
                           ModelRenderContext* context, const field_device_caps_t& caps,
                           const field_material_draws_t& draws);

// The file names of an animated texture's frames: the trailing digits of
// the stem of `file` (at most the last 9) give the start number N and the
// width k; frame i is the rest of the stem, N + i written with at least k
// digits, and the extension. A stem without digits gives 0, 1, 2, ...
std::vector<std::u16string> AnimationFrameNames(std::u16string_view file, std::size_t frames);

}  // namespace tavrin::field
