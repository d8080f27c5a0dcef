#pragma once

// The field map: the 3D field of one scene, a counted map (core's base,
// core/field_port.h) whose models are the field's meshes, each loaded with
// its materials prepared for the field renderer from the mesh's material
// extension file (field/map/field_material.h). All live maps stand in the
// field state's list, which the field's owner object holds: the first map
// made while the list is empty resets the state, the last one destroyed
// releases what the renderer made. Loading a mesh also feeds the state's
// feature flags (which render targets the renderer keeps) and its water
// plane (the reflection plane), once per mesh file: a file that a live map
// has already loaded adds nothing again.
//
// User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/ref.h"
#include "core/field_port.h"
#include "device/model/model_instance.h"
#include "device/texture/d3d_texture.h"

class CXFileExtend;
class CShadowMap;
class D3DApplication;
struct SFieldShader;

namespace tavrin::field {

class CFieldMap;

// The field's feature flags beside the material flags: what every loaded
// map file adds (background image, sky texture for the reflection, glare,
// shadow casting and receiving).
inline constexpr std::uint32_t kFeatureBackground = 0x1000000;
inline constexpr std::uint32_t kFeatureSky = 0x2000000;
inline constexpr std::uint32_t kFeatureGlare = 0x8000000;
inline constexpr std::uint32_t kFeatureShadowCaster = 0x10000000;
inline constexpr std::uint32_t kFeatureShadowReceiver = 0x20000000;
inline constexpr std::uint32_t kFeaturesOfEveryFile = 0x3B000000;

// The renderer's pass flags (field_state_t::passes).
inline constexpr std::uint32_t kPassReflection = 0x20;
inline constexpr std::uint32_t kPassUnderWater = 0x4000000;
inline constexpr std::uint32_t kPassCasting = 0x10000000;
inline constexpr std::uint32_t kPassReceiving = 0x20000000;

// The state that all field maps share: one per program, a member of the
// field's owner object.
struct field_state_t {
    // The texture slots of the renderer, by index.
    enum texture_slot_t : std::size_t {
        kBackgroundImage,
        kReflectTarget,  // "REFLECT"
        kUnderTarget,    // "UNDER"
        kSkyTexture,     // the sky in the reflection
        kSceneTarget,    // "SCENE"
        kGlareTarget,    // "GLARE"
        kTextureSlots,
    };

    // Every live map, in order of construction.
    std::vector<CFieldMap*> maps;
    // The most maps the list holds; a map made beyond it fails with
    // "list too long". The container's own limit unless lowered.
    std::size_t most_maps = std::vector<CFieldMap*>().max_size();
    // The material flags of all loaded map files ORed, plus
    // kFeaturesOfEveryFile per file; the renderer clears bits whose
    // resource or device capability is missing.
    std::uint32_t features = 0;
    // The renderer's pass: 0x20 reflection, 0x4000000 under water,
    // 0x10000000 shadow casting, 0x20000000 shadow receiving.
    std::uint32_t passes = 0;
    Ref<D3DTexture> textures[kTextureSlots];
    // The shadow map and the field material effect's holder, made by the
    // renderer (field/render) when a field needs them; released with the
    // last map.
    std::shared_ptr<CShadowMap> shadow_map;
    std::shared_ptr<SFieldShader> field_shader;
    // The field draw hook: the field port's stage pair, which the scene that
    // loaded a field last fills. Cleared with the rest of the state.
    core::stage_pair_t* draw_hook = nullptr;
    // The device owner the materials draw through (its device, camera and
    // recorded world transform): the one the field draw was last handed,
    // or the program's when its install file made a map. Kept by reset().
    D3DApplication* device_owner = nullptr;
    // The "BumpEnable" setting (normal maps drawn) and the texture size
    // divisor the renderer's targets are made with (at least 1), which
    // material textures loaded while drawing take too. Kept by reset().
    bool bump_enable = true;
    std::int32_t texture_divisor = 1;
    // The base size the renderer's targets were last made for (0: none
    // yet); a change makes the shadow map anew.
    std::uint32_t base_size = 0;
    // The water surface of the loaded files: its top and bottom points at
    // the middle of the water, its unit normal, and the plane through the
    // bottom point with that normal.
    D3DXVECTOR3 water_top{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 water_bottom{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 water_normal{0.0f, 0.0f, 0.0f};
    D3DXPLANE water_plane{0.0f, 0.0f, 0.0f, 0.0f};

    // Everything back to its start: flags 0, slots, shadow map and field
    // shader empty, the draw hook cleared, the water zero. The list is left
    // as it is.
    void reset();
    // Releases what the renderer made (the texture slots, the shadow map
    // and the field shader).
    void release_resources();
};

// The first map of `state` with a model whose object was loaded from
// `path` (the object's stored load path, compared without regard to case);
// null when there is none.
CFieldMap* FindFieldMapByFile(const field_state_t& state, const char16_t* path);

class CFieldMap final : public ::CFieldMap {
public:
    // Joins `state`'s list, resetting the state first when the list is
    // empty. Throws std::length_error("list too long") when the list holds
    // its most maps already.
    explicit CFieldMap(field_state_t& state);
    // Releases the models and leaves the list; the last map leaving
    // releases the state's resources (the next first map resets the rest).
    ~CFieldMap() override;

    ModelRenderContext* render_context() override { return &context_; }

    // Loads the mesh at `path` as a new model of this map, its materials
    // prepared from the entries of `extension` (may be null; it is not
    // changed) by the preparation hook that the field installs in the model
    // layer (field/map/field_material.h). `opaque` is kept in the load
    // context for the hook; `matrix`, `copy` and `mesh_options` go to
    // CModel::Load unchanged. When no live map has a model of `path` yet,
    // the materials' flags join the state's features (with
    // kFeaturesOfEveryFile) and the file's water joins the state's water.
    // The model (also kept in this map), or none when it does not load.
    Ref<CModel> Load(const char16_t* path, const CXFileExtend* extension, void* opaque,
                     const D3DXMATRIX* matrix, bool copy, std::uint32_t mesh_options);

    // Lets go of the map's reference to `model` (its other holders keep
    // it); nothing when the map does not hold it.
    void Forget(const CModel* model);

    // The models loaded, in order.
    const std::vector<Ref<CModel>>& models() const { return models_; }
    field_state_t& state() { return state_; }

    std::u16string name;

private:
    field_state_t& state_;
    ModelRenderContext context_;
    std::vector<Ref<CModel>> models_;
};

}  // namespace tavrin::field
