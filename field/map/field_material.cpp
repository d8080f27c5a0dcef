// The preparation of a field mesh's materials: the matching file entry, the
// device's limits, the draw callbacks, the extra textures, the water and the
// see-through box. The vertex-layout steps are in field_material_mesh.cpp.

#include "field/map/field_material.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/trans_code.h"
#include "device/gfx/d3d_constants.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/texture/d3d_texture.h"
#include "field/map/field_material_local.h"
#include "field/map/xfile_extend.h"

namespace tavrin::field {

namespace {

// The part of a path after its last separator.
std::u16string_view FileOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The folder of a path with its separator; empty without one.
std::u16string FolderOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? std::u16string()
                                              : std::u16string(path.substr(0, slash + 1));
}

// The texture of material `index`, or null.
const D3DTexture* MaterialTexture(const D3DMesh& mesh, std::uint32_t index) {
    return index < mesh.textures.size() ? mesh.textures[index] : nullptr;
}

// The entry of material `index`: the "@material" entry of its name, else
// the "@texture" entry of its texture's file name; null for neither.
const SXFileExtendEntry* MatchingEntry(const CXFileExtend* extension, const D3DMesh& mesh,
                                       std::uint32_t index) {
    if (!extension)
        return nullptr;
    if (index < mesh.material_names.size() && mesh.material_names[index]) {
        if (const SXFileExtendEntry* entry = extension->FindEntry(
                SXFileExtendEntry::kMaterial, mesh.material_names[index]->c_str()))
            return entry;
    }
    const D3DTexture* texture = MaterialTexture(mesh, index);
    if (!texture || !texture->path)
        return nullptr;
    const std::string file = TRANS_CODE::WideToAnsiString(std::u16string(FileOf(*texture->path)));
    return extension->FindEntry(SXFileExtendEntry::kTexture, file.c_str());
}

Ref<D3DTexture> LoadTexture(const std::u16string& path) {
    D3DTexture* texture = nullptr;
    if (FAILED(D3D_LoadTexture(path.c_str(), &texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)))
        return {};
    return Ref<D3DTexture>::adopt(texture);
}

// The second layer, the cube map and the animation frames, from the
// material texture's folder (or the model's, for a material without one).
void LoadMaterialTextures(D3DMesh& mesh, std::uint32_t index, std::uint32_t flags,
                          SFieldMaterialExtend& extend, std::u16string_view model_path) {
    const D3DTexture* texture = MaterialTexture(mesh, index);
    const std::u16string folder =
        texture && texture->path ? FolderOf(*texture->path) : FolderOf(model_path);
    if ((flags & MATERIAL_MULTI) && index < mesh.aux_textures.size()) {
        Ref<D3DTexture> layer = LoadTexture(folder + extend.multi_texture);
        if (mesh.aux_textures[index])
            mesh.aux_textures[index]->Release();
        mesh.aux_textures[index] = layer.detach();
    }
    if (flags & MATERIAL_CUBE_MAP) {
        D3DTexture* cube = nullptr;
        const std::u16string path = folder + extend.cube_map_texture;
        if (SUCCEEDED(D3D_LoadCubeTexture(path.c_str(), &cube)) && cube)
            extend.cube_map = Ref<D3DTexture>::adopt(cube);
    }
    if (!extend.anime_frames.empty() && texture && texture->path) {
        const std::vector<std::u16string> names =
            AnimationFrameNames(FileOf(*texture->path), extend.anime_frames.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            extend.anime_frames[i] = LoadTexture(folder + names[i]);
    }
}

// The draw callbacks and the flags the load gathers, by the material's
// kind; pockets and clips draw in blend mode 1.
std::uint32_t AttachCallbacks(D3DMesh& mesh, D3DSubsetRecord& record, std::uint32_t flags,
                              SFieldMaterialExtend& extend, const field_material_draws_t& draws) {
    std::uint32_t gathered = 0;
    if (flags & MATERIAL_SEE_THROUGH) {
        gathered |= MATERIAL_SEE_THROUGH;
        record.advance = draws.fade;
        record.draw = draws.see_through;
        if (mesh.pMaterials && record.subset < mesh.NumMaterials)
            extend.material_alpha = mesh.pMaterials[record.subset].MatD3D.Diffuse.a;
    } else if (flags & MATERIAL_POCKET) {
        gathered |= MATERIAL_POCKET;
        record.layer = BLEND_COPY;
        record.draw = draws.standard;
    } else if (flags & MATERIAL_CLIP) {
        gathered |= MATERIAL_CLIP;
        record.layer = BLEND_COPY;
        record.draw = draws.clip;
    } else if (flags & MATERIAL_WATER) {
        gathered |= MATERIAL_WATER;
        if ((flags & MATERIAL_MOVING_WATER) && (flags & MATERIAL_NORMAL_MAP))
            gathered |= MATERIAL_MOVING_WATER;
        record.draw = draws.standard;
    } else {
        record.draw = draws.standard;
    }
    return gathered | (flags & (MATERIAL_REFLECT | MATERIAL_MULTI | MATERIAL_BUMP |
                                MATERIAL_NORMAL_MAP | MATERIAL_CUBE_MAP));
}

// Adds a water subset to the load: its position and box when the attribute
// table has a range for it, and in any case its steepest normal.
void GatherWater(D3DMesh& mesh, const D3DSubsetRecord& record, field_load_t& load) {
    bool ranged = false;
    for (const D3DXATTRIBUTERANGE& range : mesh.attribute_table)
        ranged = ranged || range.AttribId == record.subset;
    D3DXVECTOR3 low;
    D3DXVECTOR3 high;
    if (ranged && SUCCEEDED(ComputeIndexedBoundingBox(&mesh, record.indices, &low, &high))) {
        load.water_x += record.centre.x;
        load.water_z += record.centre.z;
        // Several water subsets make one surface from the highest top to
        // the lowest bottom of their boxes.
        if (load.water_subsets == 0) {
            load.water_top = high.y;
            load.water_bottom = low.y;
        } else {
            load.water_top = std::max(load.water_top, high.y);
            load.water_bottom = std::min(load.water_bottom, low.y);
        }
        ++load.water_subsets;
    }
    SteepestNormal(mesh, record, load.water_normal);
}

}  // namespace

bool IsStencilFormat(std::uint32_t format) {
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
}

HRESULT SetupFieldMaterial(D3DMesh* mesh, D3DSubsetRecord* record, field_load_t* load,
                           const field_device_caps_t& caps, const field_material_draws_t& draws,
                           std::u16string_view model_path) {
    if (!mesh || !record || record->draw || record->data || !mesh->MeshData.pMesh)
        return D3D_OK;
    const std::uint32_t index = record->subset;
    static const SXFileExtendEntry kDefaultEntry;
    const SXFileExtendEntry* matched =
        MatchingEntry(load ? load->extension : nullptr, *mesh, index);
    const SXFileExtendEntry& entry = matched ? *matched : kDefaultEntry;

    auto extend = std::make_unique<SFieldMaterialExtend>();
    static_cast<SCommonMaterialExtend&>(*extend) = entry;
    record->layer = static_cast<std::uint32_t>(entry.blend);
    record->order = entry.layer;

    std::uint32_t flags = entry.flags;
    if (!caps.pixel_shader_20)
        flags &= kWithoutPixelShaders;
    if (!caps.vertex_shader_20)
        flags &= kWithoutVertexShaders;
    if (!caps.stencil)
        flags &= kWithoutStencil;

    const std::uint32_t gathered = AttachCallbacks(*mesh, *record, flags, *extend, draws);
    if (load)
        load->flags |= gathered;
    LoadMaterialTextures(*mesh, index, flags, *extend, model_path);
    extend->blend = static_cast<std::int32_t>(record->layer);

    GrowVertexLayout(*mesh, flags, caps.pixel_shader_20);
    if ((flags & MATERIAL_BUMP) && extend->saved_colors.empty())
        SaveVertexColors(*mesh, extend->saved_colors);
    if (flags & MATERIAL_MULTI)
        ScaleSecondTexcoords(*mesh, *record, extend->multi_values);
    if ((flags & (MATERIAL_WATER | MATERIAL_MOVING_WATER)) && load)
        GatherWater(*mesh, *record, *load);
    if (flags & MATERIAL_SEE_THROUGH) {
        extend->trans_value3 = 2;
        D3DXVECTOR3 low;
        D3DXVECTOR3 high;
        if (SUCCEEDED(ComputeIndexedBoundingBox(mesh, record->indices, &low, &high))) {
            const float box[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
            std::copy(box, box + 6, extend->draw_box);
        } else {
            // Without a box nothing can be seen through; the fade stays
            // attached.
            flags &= ~std::uint32_t{MATERIAL_SEE_THROUGH};
            record->draw = draws.standard;
        }
    }
    record->pass_mask = flags;
    record->data = std::move(extend);
    return D3D_OK;
}

HRESULT PrepareFieldSubset(CModel* model, D3DMesh* mesh, D3DSubsetRecord* record,
                           ModelRenderContext* context, const field_device_caps_t& caps,
                           const field_material_draws_t& draws) {
    auto* load = context ? static_cast<field_load_t*>(context->preparation) : nullptr;
    const D3DObject* object = model ? model->object : nullptr;
    const std::u16string_view path =
        object && object->path ? std::u16string_view(*object->path) : std::u16string_view();
    return SetupFieldMaterial(mesh, record, load, caps, draws, path);
}

std::vector<std::u16string> AnimationFrameNames(std::u16string_view file, std::size_t frames) {
    const std::size_t dot = file.rfind(u'.');
    const std::u16string_view stem = dot == std::u16string_view::npos ? file : file.substr(0, dot);
    const std::u16string_view extension =
        dot == std::u16string_view::npos ? std::u16string_view() : file.substr(dot);
    // At most the last 9 digits make the number, so that it always fits;
    // digits before them stay part of the stem.
    constexpr std::size_t kMostDigits = 9;
    std::size_t start = stem.size();
    while (start > 0 && stem.size() - start < kMostDigits && stem[start - 1] >= u'0' &&
           stem[start - 1] <= u'9')
        --start;
    const std::size_t width = stem.size() - start;
    std::uint64_t first = 0;
    for (std::size_t i = start; i < stem.size(); ++i)
        first = first * 10 + static_cast<std::uint64_t>(stem[i] - u'0');
    std::vector<std::u16string> names;
    names.reserve(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::string digits = std::to_string(first + i);
        std::u16string name(stem.substr(0, start));
        if (digits.size() < width)
            name.append(width - digits.size(), u'0');
        name.append(digits.begin(), digits.end());
        name += extension;
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace tavrin::field
