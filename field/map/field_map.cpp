// The field map: the shared state's list and life cycle, the lookup by
// file, and loading a mesh with the water and features it adds.

#include "field/map/field_map.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/files/backslash_path.h"
#include "device/model/d3d_object.h"
#include "field/map/field_material.h"
#include "field/map/xfile_extend.h"

namespace tavrin::field {

namespace {

// Wide paths alike without regard to case.
bool SamePath(const std::u16string& a, std::u16string_view b) {
    return a.size() == b.size() && backslash_path::upper_case(a) == backslash_path::upper_case(b);
}

// The water that one load found, joined to the state's: stored when the
// state has no water normal yet, otherwise each of the nine values becomes
// the average of the old and the new; then the plane through the bottom.
void JoinWater(field_state_t& state, const field_load_t& load) {
    const auto n = static_cast<float>(load.water_subsets);
    const float x = load.water_x / n;
    const float z = load.water_z / n;
    const D3DXVECTOR3 top(x, load.water_top, z);
    const D3DXVECTOR3 bottom(x, load.water_bottom, z);
    D3DXVECTOR3 normal;
    D3DXVec3Normalize(&normal, &load.water_normal);
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    if (state.water_normal != zero) {
        state.water_top = (state.water_top + top) * 0.5f;
        state.water_bottom = (state.water_bottom + bottom) * 0.5f;
        state.water_normal = (state.water_normal + normal) * 0.5f;
    } else {
        state.water_top = top;
        state.water_bottom = bottom;
        state.water_normal = normal;
    }
    D3DXPlaneFromPointNormal(&state.water_plane, &state.water_bottom, &state.water_normal);
}

}  // namespace

void field_state_t::reset() {
    features = 0;
    passes = 0;
    release_resources();
    if (draw_hook)
        *draw_hook = core::stage_pair_t{};
    water_top = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    water_bottom = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    water_normal = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    water_plane = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
}

void field_state_t::release_resources() {
    for (Ref<D3DTexture>& texture : textures)
        texture.reset();
    shadow_map.reset();
    field_shader.reset();
}

CFieldMap* FindFieldMapByFile(const field_state_t& state, const char16_t* path) {
    if (!path)
        return nullptr;
    const std::u16string_view wanted(path);
    for (CFieldMap* map : state.maps) {
        for (const Ref<CModel>& model : map->models()) {
            const D3DObject* object = model ? model->object : nullptr;
            if (object && object->path && SamePath(*object->path, wanted))
                return map;
        }
    }
    return nullptr;
}

CFieldMap::CFieldMap(field_state_t& state) : state_(state) {
    if (state_.maps.empty())
        state_.reset();
    if (state_.maps.size() >= state_.most_maps)
        throw std::length_error("list too long");
    state_.maps.push_back(this);
    context_.field = &state_;
}

CFieldMap::~CFieldMap() {
    models_.clear();
    std::vector<CFieldMap*>& maps = state_.maps;
    maps.erase(std::remove(maps.begin(), maps.end(), this), maps.end());
    if (maps.empty())
        state_.release_resources();
}

Ref<CModel> CFieldMap::Load(const char16_t* path, const CXFileExtend* extension, void* opaque,
                            const D3DXMATRIX* matrix, bool copy, std::uint32_t mesh_options) {
    field_load_t load;
    load.extension = extension;
    load.opaque = opaque;
    // Only the first load of a file feeds the features and the water.
    const bool known = FindFieldMapByFile(state_, path) != nullptr;

    Ref<CModel> model = Ref<CModel>::adopt(new CModel());
    context_.preparation = &load;
    const HRESULT hr = model->Load(path, &context_, matrix, copy, mesh_options);
    context_.preparation = nullptr;
    if (FAILED(hr) || !model->object)
        return {};
    models_.push_back(model);
    if (known)
        return model;

    state_.features |= load.flags | kFeaturesOfEveryFile;
    if (load.water_subsets != 0)
        JoinWater(state_, load);
    return model;
}

void CFieldMap::Forget(const CModel* model) {
    const auto held = std::find_if(models_.begin(), models_.end(),
                                   [model](const Ref<CModel>& m) { return m.get() == model; });
    if (held != models_.end())
        models_.erase(held);
}

}  // namespace tavrin::field
