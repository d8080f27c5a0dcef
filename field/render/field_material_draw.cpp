// The standard draw of a field material and the clip draw.

#include "field/render/field_material_draw.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3dx_mesh.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_effect.h"
#include "field/map/material_extend.h"
#include "field/render/field_shader.h"
#include "field/render/material_scene.h"
#include "field/render/shadow_map.h"

namespace tavrin::field {

// Filled by position. DrawFieldMaterial and DrawClipMaterial have the same signature, so
// exchanging them would compile without a warning and draw the wrong way.
const field_material_draws_t kFieldMaterialDraws = {&DrawFieldMaterial, &DrawClipMaterial,
                                                    &DrawSeeThroughMaterial, &UpdateSeeThroughFade};

namespace {

// A missing texture becomes a null device texture, so binding the result clears the stage rather
// than leaving the previous material's texture there.
gfx::BaseTexture* DeviceTexture(const D3DTexture* texture) {
    return texture ? texture->texture : nullptr;
}

// The folder of a path with its separator; empty without one.
std::u16string FolderOf(const std::u16string& path) {
    // Accepts both kinds of separator and keeps the last one: "a/b.dds" gives "a/", ready for a
    // file name to be appended.
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// What a material's draw changed before its pass, put back when it ends
// (step 13 of the standard draw), whichever way it ends.
class material_restore_t {
public:
    explicit material_restore_t(const material_scene_t& scene) : scene_(scene) {}
    // Undoes just what the fields record, so an early return in DrawMaterial puts back exactly the
    // changes made up to that point.
    ~material_restore_t() {
        gfx::Device& device = scene_.device;
        // The field is a count: 2 turns the texture transform off on stages 0 and 1.
        for (std::uint32_t stage = 0; stage < scrolled_stages; ++stage)
            device.SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        if (depth_bias)
            device.SetRenderState(D3DRS_DEPTHBIAS, 0);
        // The device and the owner each keep a world matrix, and both were replaced, so both go
        // back.
        if (world_saved) {
            device.SetTransform(D3DTS_WORLD, &world);
            scene_.owner.world = world;
        }
        // The flag is set only when fog was on before, so 1 is the earlier value and need not be
        // stored. Lighting below works the same way.
        if (fog_off)
            device.SetRenderState(D3DRS_FOGENABLE, 1);
        if (lighting_off)
            device.SetRenderState(D3DRS_LIGHTING, 1);
        // Ends the field shader only while its effect is the current one. In the shadow passes
        // another effect may be running, and that one is left to whoever began it.
        SFieldShader* shader = scene_.state.field_shader.get();
        if (shader && shader->effect && shader->effect.get() == D3D_CurrentEffect)
            shader->End();
    }
    // A copy would carry the same flags and restore the states a second time, possibly in the
    // middle of a later draw.
    material_restore_t(const material_restore_t&) = delete;
    material_restore_t& operator=(const material_restore_t&) = delete;

    std::uint32_t scrolled_stages = 0;
    bool depth_bias = false;
    bool world_saved = false;
    D3DXMATRIX world;
    bool fog_off = false;
    bool lighting_off = false;

private:
    // Held by reference, so the scene must outlive this object; in DrawMaterial it belongs to the
    // caller.
    const material_scene_t& scene_;
};

// "@trace": the rotation that turns the material toward the camera, or
// none (a lone third switch, or an eye on the look-at point).
std::optional<D3DXMATRIX> TraceRotation(std::uint32_t flags, const D3DApplication& owner) {
    if (!(flags & (MATERIAL_TRACE_1 | MATERIAL_TRACE_2)))
        return std::nullopt;
    const D3DXVECTOR3 d = owner.look_at - owner.eye;
    const float length = D3DXVec3Length(&d);
    // Mended: an eye on the look-at point gives no direction to face (the
    // angles would be NaN); the material keeps its place.
    if (!(length > 0.0f) || !std::isfinite(length))
        return std::nullopt;
    D3DXMATRIX rotation;
    D3DXMatrixIdentity(&rotation);
    // The turn about Y follows the horizontal view direction: looking along +Z gives 0, looking
    // along +X gives a quarter turn.
    if (flags & MATERIAL_TRACE_2)
        D3DXMatrixRotationY(&rotation, std::atan2(d.x, d.z));
    // Tilts about the axis at right angles to both view and up. A level view has d.y = 0 and
    // acos(0) minus a quarter turn is 0; looking down by 30 degrees gives acos(0.5) = 60 degrees,
    // and so a tilt of -30.
    if (flags & MATERIAL_TRACE_1) {
        D3DXVECTOR3 axis;
        D3DXVec3Cross(&axis, &d, &owner.up);
        // The cosine clamped: rounding may take it past 1.
        const float angle =
            std::acos(std::clamp(-d.y / length, -1.0f, 1.0f)) - 1.57079632679489662f;
        D3DXMATRIX tilt;
        D3DXMatrixRotationAxis(&tilt, &axis, angle);
        // D3DX matrices act on row vectors, so the left factor comes first: the turn about Y, then
        // the tilt about the world-space axis.
        rotation = rotation * tilt;
    }
    return rotation;
}

// The shadow effect's per-draw values of a casting or receiving pass.
void ShadowPassValues(const material_scene_t& scene, D3DTexture* base, bool casting) {
    // Without a shadow effect this sets nothing and the caller's draw goes ahead regardless.
    CShadowMap* shadow = scene.state.shadow_map.get();
    gfx::Effect* fx = shadow && shadow->effect ? shadow->effect->effect.get() : nullptr;
    if (!fx)
        return;
    fx->SetTexture("SceneTex", DeviceTexture(base));
    shadow->SetTransforms(casting, !casting);
    // The material's fade level scales the darkness: level 1 with density 0.7 leaves 0.3 of the
    // light in shadow, and level 0 gives 1, where the shadow no longer shows.
    if (!casting)
        fx->SetFloat("LightAmbient", 1.0f - scene.extend.fade_level * shadow->density);
    // Values set while a pass is open reach the device only through this call; without it the
    // subset would draw with the previous one's texture and matrices.
    fx->CommitChanges();
}

// The normal map of a material whose flags and the "BumpEnable" setting ask
// for it with a field shader: loaded on first use (a failure takes 0x100
// away from the material); released otherwise.
void UpdateNormalMap(const material_scene_t& scene, D3DMesh& mesh, D3DSubsetRecord& record) {
    SFieldMaterialExtend& extend = scene.extend;
    // Any one missing condition drops the map, so switching the setting off frees the texture at
    // the next colour draw and switching it on loads it again.
    if (!scene.state.bump_enable || !(record.pass_mask & MATERIAL_NORMAL_MAP) ||
        !scene.state.field_shader) {
        extend.normal_map.reset();
        return;
    }
    if (extend.normal_map)
        return;
    const D3DTexture* texture =
        record.subset < mesh.textures.size() ? mesh.textures[record.subset] : nullptr;
    // The normal map is looked for in the folder of the subset's own texture. Without that texture
    // or its path, the name is used as it stands.
    const std::u16string path =
        (texture && texture->path ? FolderOf(*texture->path) : std::u16string()) +
        extend.normal_map_texture;
    const std::int32_t divisor = D3D_TextureSizeDivisor;
    // The divisor is a global read by the loader, so it is swapped in for this one load, with 1 as
    // the lowest value.
    D3D_TextureSizeDivisor = std::max(1, scene.state.texture_divisor);
    D3DTexture* loaded = nullptr;
    const HRESULT hr =
        D3D_LoadTexture(path.c_str(), &loaded, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
    // Put back before the result is looked at, so a failed load does not leave later textures with
    // this divisor.
    D3D_TextureSizeDivisor = divisor;
    if (FAILED(hr) || !loaded) {
        // Taking the flag away keeps the failed load from being repeated at each following draw.
        record.pass_mask &= ~std::uint32_t{MATERIAL_NORMAL_MAP};
        return;
    }
    extend.normal_map = Ref<D3DTexture>::adopt(loaded);
}

// The technique of a normal-mapped material outside the reflection and
// under-water passes.
std::int32_t NormalMapTechnique(std::uint32_t flags, bool reflective, bool under, float strength) {
    // Off water, a reflection wins over parallax: a material with both gets the reflection
    // technique and no height shift. A strength of exactly 0 selects plain normal mapping.
    if (!(flags & MATERIAL_WATER)) {
        if (reflective)
            return FIELD_TECHNIQUE_REFLECT;
        return strength == 0.0f ? FIELD_TECHNIQUE_NORMAL : FIELD_TECHNIQUE_PARALLAX;
    }
    if (under)
        return reflective ? FIELD_TECHNIQUE_WATER_UNDER : FIELD_TECHNIQUE_UNDER;
    // Also chosen when there is nothing to reflect; the pixel program then leaves the colour
    // unmixed.
    return FIELD_TECHNIQUE_WATER;
}

// The colour pass's textures and stages around the subset's draw.
void DrawColourPass(const material_scene_t& scene, CModel* model, D3DMesh& mesh,
                    D3DSubsetRecord& record, D3DTexture* base) {
    gfx::Device& device = scene.device;
    field_state_t& state = scene.state;
    SFieldMaterialExtend& extend = scene.extend;
    // Read before UpdateNormalMap, which may take the normal-map flag from the record. The branch
    // below therefore goes by the loaded texture and not by this copy.
    const std::uint32_t flags = record.pass_mask;
    const bool outside = !(state.passes & (kPassReflection | kPassUnderWater));
    const bool back_first = (state.passes & kPassReflection) != 0;
    const bool mirrored = model && (model->flags & CModel::kMirrored);
    SFieldShader* shader = state.field_shader.get();

    UpdateNormalMap(scene, mesh, record);
    if (outside && extend.normal_map && shader) {
        D3DTexture* reflect = state.textures[field_state_t::kReflectTarget].get();
        D3DTexture* under_target = state.textures[field_state_t::kUnderTarget].get();
        D3DTexture* cube = extend.cube_map.get();
        // A flag alone is not enough: its texture must exist too, else the technique would reflect
        // something that is not there.
        const bool reflective =
            ((flags & MATERIAL_REFLECT) && reflect) || ((flags & MATERIAL_CUBE_MAP) && cube);
        const bool under = extend.water_values[1] != 0.0f && under_target;
        // The technique is begun before its parameters are set, and it is not ended here:
        // material_restore_t does that when DrawMaterial returns.
        shader->Begin(NormalMapTechnique(flags, reflective, under, extend.normal_map_strength));
        shader->SetParameters(base, extend.normal_map.get(), reflect, cube,
                              under ? under_target : nullptr, extend.water_values[0],
                              extend.water_values[1], extend.normal_map_strength);
        DrawSubsetWithStates(device, &mesh, record, back_first, mirrored);
        return;
    }
    // Without a base texture the fixed-function stages draw the subset. The three numbers passed
    // on equal the effect's own defaults for "WaterWave", "UnderWave" and "HeightScale".
    if (shader && base && outside) {
        shader->Begin(extend.scroll_mode == 2 ? FIELD_TECHNIQUE_DEFAULT2 : FIELD_TECHNIQUE_DEFAULT);
        shader->SetParameters(base, extend.normal_map.get(), nullptr, nullptr, nullptr, 0.06f,
                              0.02f, 0.03f);
    }
    D3DTexture* layer =
        record.subset < mesh.aux_textures.size() ? mesh.aux_textures[record.subset] : nullptr;
    // A second layer takes precedence over the double scroll below. Stage 1 is switched on for
    // this draw and off again after it, or the next single-texture material would be multiplied by
    // this layer.
    if ((flags & MATERIAL_MULTI) && layer) {
        device.SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device.SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device.SetTexture(0, DeviceTexture(base));
        device.SetTexture(1, DeviceTexture(layer));
        DrawSubsetWithStates(device, &mesh, record, back_first, mirrored);
        device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device.SetTexture(1, nullptr);
    } else if (extend.scroll_mode < 2) {
        device.SetTexture(0, DeviceTexture(base));
        DrawSubsetWithStates(device, &mesh, record, back_first, mirrored);
    } else {
        // One texture scrolling twice over itself, its alpha doubled per
        // stage.
        device.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
        device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
        device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device.SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device.SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        device.SetTexture(0, DeviceTexture(base));
        device.SetTexture(1, DeviceTexture(base));
        DrawSubsetWithStates(device, &mesh, record, back_first, mirrored);
        // Puts the stages back to the values the other branches count on, stage 0's alpha
        // included, which would otherwise stay doubled for the following materials.
        device.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device.SetTexture(1, nullptr);
    }
}

}  // namespace

// Gathers what a material draw needs, or returns nothing if a part is missing. The dynamic cast
// sorts out records whose data is not a field material. The result holds references, so it is good
// only while the context's state and the record's data live.
std::optional<material_scene_t> MaterialScene(ModelRenderContext* context,
                                              D3DSubsetRecord* record) {
    auto* state = context ? static_cast<field_state_t*>(context->field) : nullptr;
    auto* extend = record ? dynamic_cast<SFieldMaterialExtend*>(record->data.get()) : nullptr;
    if (!state || !state->device_owner || !state->device_owner->device || !extend)
        return std::nullopt;
    return material_scene_t{*state, *state->device_owner, *state->device_owner->device, *extend};
}

// Animation frames take precedence over the mesh's texture, and without a model the time is 0. The
// result may be null, so callers pass it through DeviceTexture or test it.
D3DTexture* BaseTexture(const SFieldMaterialExtend& extend, const CModel* model, D3DMesh& mesh,
                        std::uint32_t subset) {
    if (!extend.anime_frames.empty()) {
        const std::size_t frame = AnimationFrame(extend.anime_frames.size(),
                                                 model ? model->time : 0.0, extend.anime_cycle);
        return extend.anime_frames[frame].get();
    }
    return subset < mesh.textures.size() ? mesh.textures[subset] : nullptr;
}

// Returns 1 on every path, the skipped ones too: 0 would make DrawFieldLayerSorted draw the subset
// its default way, and a material that should be hidden would appear.
int DrawMaterial(const material_scene_t& scene, CModel* model, D3DMesh* mesh,
                 D3DSubsetRecord& record) {
    gfx::Device& device = scene.device;
    field_state_t& state = scene.state;
    SFieldMaterialExtend& extend = scene.extend;
    const std::uint32_t flags = record.pass_mask;
    const std::uint32_t passes = state.passes;
    // No water or mirror inside the reflection and under-water passes;
    // reflection-only materials there alone, and never-reflected ones
    // everywhere else.
    if ((flags & (MATERIAL_REFLECT | MATERIAL_MOVING_WATER)) &&
        (passes & (kPassReflection | kPassUnderWater)))
        return 1;
    // The under-water pass falls into the second case: it skips reflection-only materials but does
    // draw those marked as not reflected.
    if ((passes & kPassReflection) ? (flags & MATERIAL_NO_REFLECT) != 0
                                   : (flags & MATERIAL_REFLECT_ONLY) != 0)
        return 1;
    if (!mesh || !mesh->MeshData.pMesh)
        return 1;

    // Created before the first state change, so the returns further down restore the device
    // without code of their own.
    material_restore_t restore(scene);
    // Starting at 0 means that a state which cannot be read counts as off, and is then neither
    // changed nor restored.
    std::uint32_t fog = 0;
    std::uint32_t lighting = 0;
    device.GetRenderState(D3DRS_FOGENABLE, &fog);
    device.GetRenderState(D3DRS_LIGHTING, &lighting);
    if ((flags & MATERIAL_FOG_DISABLE) && fog) {
        device.SetRenderState(D3DRS_FOGENABLE, 0);
        restore.fog_off = true;
    }
    if ((flags & MATERIAL_LIGHT_DISABLE) && lighting) {
        device.SetRenderState(D3DRS_LIGHTING, 0);
        restore.lighting_off = true;
    }

    D3DTexture* base = BaseTexture(extend, model, *mesh, record.subset);

    // Points the subset's normals against light 0, so that it is lit evenly whatever its shape.
    // The direction last used is kept in the material, and the normals are rewritten only when the
    // light has turned.
    if (flags & MATERIAL_NORMAL_LIGHT) {
        std::int32_t enabled = 0;
        D3DLIGHT9 light{};
        if (SUCCEEDED(device.GetLightEnable(0, &enabled)) && enabled &&
            SUCCEEDED(device.GetLight(0, &light))) {
            const D3DXVECTOR3 facing(-light.Direction.x, -light.Direction.y, -light.Direction.z);
            if (facing != extend.light_direction) {
                SetSubsetNormals(mesh, record.indices, facing);
                extend.light_direction = facing;
            }
        }
    }

    if (mesh->pMaterials && record.subset < mesh->NumMaterials)
        device.SetMaterial(&mesh->pMaterials[record.subset].MatD3D);

    if (extend.z_bias != 0.0f) {
        // The state takes the bias as a whole number (the file keeps it
        // within 0 to 16).
        device.SetRenderState(D3DRS_DEPTHBIAS, static_cast<std::uint32_t>(extend.z_bias));
        restore.depth_bias = true;
    }

    // A mode outside 0 to 2 is clamped, and the result is the number of stages that scroll: mode 1
    // moves stage 0, mode 2 stages 0 and 1.
    const std::int32_t scroll = std::clamp(extend.scroll_mode, 0, 2);
    if (scroll > 0) {
        // A local copy goes to ScrollTime, so the material's stored speeds stay as loaded.
        float speeds[2] = {extend.scroll_values[0], extend.scroll_values[1]};
        const double t = ScrollTime(model ? model->time : 0.0, extend.scroll_values[2], speeds);
        const bool animated = !extend.anime_frames.empty();
        for (std::int32_t stage = 0; stage < scroll; ++stage) {
            const auto s = static_cast<std::uint32_t>(stage);
            const D3DXMATRIX m = MakeScrollMatrix(speeds, animated, t, s);
            // Tells the stage to transform two coordinates; without it the texture matrix set next
            // would be ignored.
            device.SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            device.SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + s), &m);
        }
        restore.scrolled_stages = static_cast<std::uint32_t>(scroll);
    }

    if (flags & (MATERIAL_TRACE_1 | MATERIAL_TRACE_2 | MATERIAL_TRACE_3)) {
        if (const std::optional<D3DXMATRIX> rotation = TraceRotation(flags, scene.owner)) {
            D3DXMATRIX saved;
            // If the device cannot give its matrix, the owner's copy stands in, so there is a
            // value to turn and to restore.
            if (FAILED(device.GetTransform(D3DTS_WORLD, &saved)))
                saved = scene.owner.world;
            restore.world = saved;
            restore.world_saved = true;
            // The rotation comes first and the old world matrix second, so the material turns
            // about its own origin and keeps its place.
            const D3DXMATRIX world = *rotation * saved;
            device.SetTransform(D3DTS_WORLD, &world);
            scene.owner.world = world;
        }
    }

    const bool back_first = (passes & kPassReflection) != 0;
    const bool mirrored = model && (model->flags & CModel::kMirrored);
    // The shadow passes return before the colour pass. Casting is tested first, so it wins if both
    // bits are set, and a material without the matching flag draws nothing.
    if (passes & kPassCasting) {
        if (flags & MATERIAL_CASTER) {
            ShadowPassValues(scene, base, true);
            DrawSubsetWithStates(device, mesh, record, back_first, mirrored);
        }
        return 1;
    }
    if (passes & kPassReceiving) {
        if (flags & MATERIAL_RECEIVER) {
            ShadowPassValues(scene, base, false);
            DrawSubsetWithStates(device, mesh, record, back_first, mirrored);
        }
        return 1;
    }
    DrawColourPass(scene, model, *mesh, record, base);
    return 1;
}

// Returning 0 without a scene hands the subset back to the caller, which then draws it the default
// way.
int DrawFieldMaterial(CModel* model, D3DFrame*, D3DMesh* mesh, D3DSubsetRecord* record,
                      ModelRenderContext* context) {
    const std::optional<material_scene_t> scene = MaterialScene(context, record);
    if (!scene)
        return 0;
    return DrawMaterial(*scene, model, mesh, *record);
}

// Draws the bare geometry with whatever states the caller has set: no material, texture or pass
// rules apply.
int DrawClipMaterial(CModel*, D3DFrame*, D3DMesh* mesh, D3DSubsetRecord* record,
                     ModelRenderContext*) {
    if (!mesh || !record || !mesh->MeshData.pMesh)
        return 0;
    mesh->MeshData.pMesh->DrawSubset(record->subset);
    return 1;
}

}  // namespace tavrin::field
