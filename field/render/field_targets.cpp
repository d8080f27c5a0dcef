// The field scene's targets and resources: their sizes, the reflection,
// under-water, scene and glare targets, the background and sky textures,
// the shadow map with its scene box and the field material effect's
// holder.

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <memory>

#include "base/log.h"
#include "core/field_port.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_effect.h"
#include "field/map/field_map.h"
#include "field/map/material_extend.h"
#include "field/render/field_effects.h"
#include "field/render/field_scene.h"
#include "field/render/field_shader.h"
#include "field/render/shadow_map.h"

namespace tavrin::field {

namespace {

// Brings the field scene's off-screen textures, shadow map and effect holder into line with the
// window size, the settings and the feature bits in `state.features`. PrepareFieldTargets first
// gets the sizes from FieldTargetSizes, then takes the resources one after another, keeping what
// still fits and making what is missing. When a needed resource cannot be made, its feature bit is
// cleared, and the later steps read the reduced bits. The order matters: the effect holder depends
// on whether a shadow map came out of the step before it, and takes its two sizes from the
// reflection target settled earlier.
constexpr std::uint32_t kShadowingFeatures = kFeatureShadowCaster | kFeatureShadowReceiver;
// File kind of the background image and the sky texture ("mesh\map\%s").
constexpr std::int32_t kMapFileKind = 21;

// 2^(level-1) x `part`, divided by `divisor`, at most `most` (0: no limit);
// 0 for a level of 0 or less.
std::uint32_t LevelSize(std::int32_t level, std::uint32_t part, std::int32_t divisor,
                        std::uint32_t most) {
    // Turned away before the shift below, whose count would be negative for level 0.
    if (level <= 0)
        return 0;
    // A user's level is an exponent: from 2^31 on every size is too large
    // for any device, and the limit takes over.
    const std::uint64_t limit = most != 0 ? most : 0xFFFFFFFFu;
    // Level 3 with part 256 and divisor 2 gives 4 x 256 / 2 = 512. The product is formed in 64
    // bits and divided last, so neither the shift nor the multiplication loses bits. The divisor
    // must be at least 1, which FieldTargetSizes ensures.
    const std::uint64_t size =
        level > 31 ? limit
                   : (std::uint64_t{1} << (level - 1)) * part / static_cast<std::uint64_t>(divisor);
    // The limit is applied before narrowing; the other way round, a size above 32 bits would lose
    // its high part and could come out small.
    return static_cast<std::uint32_t>(std::min(size, limit));
}

// The loaded texture of `name` (file kind 21), none when it does not load.
Ref<D3DTexture> LoadMapTexture(const ReadKindTable& kinds, const std::u16string& name) {
    const char16_t* path = CreateFileName(kinds, kMapFileKind, name.c_str());
    if (!path || !*path)
        return {};
    D3DTexture* loaded = nullptr;
    // The managed pool lets the image outlive a device reset, unlike the render targets below,
    // which Direct3D allows in the default pool only.
    if (FAILED(D3D_LoadTexture(path, &loaded, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) || !loaded)
        return {};
    return Ref<D3DTexture>::adopt(loaded);
}

// A square or oblong render target in the back buffer's format, named.
Ref<D3DTexture> MakeTarget(const D3DApplication& owner, std::uint32_t width, std::uint32_t height,
                           const char16_t* name) {
    D3DTexture* made = nullptr;
    // A size of 0 is a real case: a base of 256 with divisor 64 gives a glare side of 256 / 8 / 64
    // = 0. It counts as a failed creation, so the caller drops the feature.
    if (width == 0 || height == 0 ||
        FAILED(D3D_CreateTexture(width, &made, height, D3DUSAGE_RENDERTARGET,
                                 owner.present_parameters.BackBufferFormat, D3DPOOL_DEFAULT)) ||
        !made)
        return {};
    made->SetName(name);
    return Ref<D3DTexture>::adopt(made);
}

// The slot's target of `width` x `height` (made anew when missing or of
// another size); false when it cannot be made (the slot is then empty).
bool KeepTarget(field_state_t& state, const D3DApplication& owner, std::size_t slot,
                std::uint32_t width, std::uint32_t height, const char16_t* name) {
    // A reference into the state's array, so that the reset and the assignment below act on the
    // slot itself.
    Ref<D3DTexture>& texture = state.textures[slot];
    if (texture && texture->texture_width == width && texture->texture_height == height)
        return true;
    // The old target is let go before the new one is asked for, so this slot does not hold both at
    // once, and a failure leaves it empty instead of wrongly sized.
    texture.reset();
    texture = MakeTarget(owner, width, height, name);
    return static_cast<bool>(texture);
}

// The box of every shadow-receiving opaque subset (blend modes 1 to 4 and
// 7 with the receiving flag) of every model, each box's corners placed by
// the model's matrix. False when there is none.
bool ReceiverBox(D3DXVECTOR3& minimum, D3DXVECTOR3& maximum) {
    // The box starts inside out, so the first placed corner replaces both ends. It stays that way
    // when no subset qualifies, which is why the result has to be told by the return value.
    minimum = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    maximum = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    // The visitor takes a plain function and one untyped pointer, so the lambda captures nothing
    // and reaches the box and the current model through this record.
    struct walk_t {
        const CModel* model;
        D3DXVECTOR3* minimum;
        D3DXVECTOR3* maximum;
        bool any;
    };
    walk_t walk{nullptr, &minimum, &maximum, false};
    for (const CModel* model : CModel::Instances()) {
        if (!model->object)
            continue;
        walk.model = model;
        D3DObject::VisitMeshContainers(
            model->object->root,
            [](D3DMesh* mesh, void* argument) {
                auto& w = *static_cast<walk_t*>(argument);
                if (!mesh->subset_records)
                    return 1;
                for (const D3DSubsetRecord& record : mesh->subset_records->records) {
                    const auto layer = static_cast<std::int32_t>(record.layer);
                    const bool opaque =
                        (layer >= BLEND_COPY && layer <= BLEND_MASK) || layer == BLEND_ANTI;
                    if (!opaque || !(record.pass_mask & MATERIAL_RECEIVER))
                        continue;
                    D3DXVECTOR3 low;
                    D3DXVECTOR3 high;
                    // A subset whose box cannot be computed is passed over and does not set `any`.
                    if (FAILED(ComputeIndexedBoundingBox(mesh, record.indices, &low, &high)))
                        continue;
                    // The three bits of `corner` choose low or high per axis: corner 5 (binary
                    // 101) is high x, low y, high z. All eight are needed, because after a
                    // rotation the extremes may come from corners other than the original low and
                    // high.
                    for (int corner = 0; corner < 8; ++corner) {
                        const D3DXVECTOR3 p((corner & 1) ? high.x : low.x,
                                            (corner & 2) ? high.y : low.y,
                                            (corner & 4) ? high.z : low.z);
                        D3DXVECTOR3 placed;
                        D3DXVec3TransformCoord(&placed, &p, &w.model->model_matrix);
                        D3DXVec3Minimize(w.minimum, w.minimum, &placed);
                        D3DXVec3Maximize(w.maximum, w.maximum, &placed);
                    }
                    w.any = true;
                }
                return 1;
            },
            &walk);
    }
    return walk.any;
}

}  // namespace

// For 1280 x 720, level 1, scale 1 and no limit: the lesser side 720 gives base 1024, hence
// reflect 256, under 512, glare 128 and shadow 1024. Scale 2 makes the divisor 4 and each of those
// four a quarter as large. The level acts on the reflection and under-water sizes, not on glare
// and shadow.
target_sizes_t FieldTargetSizes(std::uint32_t width, std::uint32_t height, std::int32_t level,
                                float scale, std::uint32_t most) {
    target_sizes_t sizes;
    const float squared = scale * scale;
    // The range is tested before the cast, since converting a float outside the integer's range is
    // undefined. Scale 1.5 squares to 2.25 and gives 2; 1.2 squares to 1.44 and gives 1; a NaN
    // fails both comparisons and also gives 1.
    sizes.divisor = squared >= 2.0f && squared < 2147483648.0f
                        ? static_cast<std::int32_t>(squared)
                        : (squared >= 2147483648.0f ? 0x7FFFFFFF : 1);
    const std::uint32_t lesser = std::min(width, height);
    std::uint32_t base = 256;
    // The second condition stops the doubling at 2^31; one more shift would make the base 0 and
    // the loop would not end.
    while (base < lesser && base < 0x80000000u)
        base <<= 1;
    sizes.base = base;
    const auto divisor = static_cast<std::uint32_t>(sizes.divisor);
    sizes.reflect = LevelSize(level, base / 4, sizes.divisor, most);
    sizes.under = LevelSize(level, base / 2, sizes.divisor, most);
    sizes.glare = base / 8 / divisor;
    sizes.shadow = base / divisor;
    // A limit of 0 means none, as in LevelSize; taking the minimum with it would turn both sizes
    // into 0.
    if (most != 0) {
        sizes.glare = std::min(sizes.glare, most);
        sizes.shadow = std::min(sizes.shadow, most);
    }
    return sizes;
}

// Can be called again for the same state: resources that still fit are kept. Feature bits are only
// cleared here, so one dropped after a failure stays off until other code sets it, while a
// resource freed because of a setting keeps its bit and can return with the setting.
void PrepareFieldTargets(const scene_context_t& context, const SFieldEnvironment& environment) {
    field_state_t& state = context.state;
    D3DApplication& owner = context.owner;
    const scene_settings_t& settings = context.settings;
    const D3DPRESENT_PARAMETERS& back = owner.present_parameters;

    // 1.
    const target_sizes_t sizes =
        FieldTargetSizes(back.BackBufferWidth, back.BackBufferHeight, settings.reflect_level,
                         D3D_TextureScale, owner.caps.MaxTextureWidth);
    // Compared before the new base is stored on the next line; step 7 uses the answer to decide
    // whether an existing shadow map must be replaced.
    const bool base_changed = sizes.base != state.base_size;
    state.base_size = sizes.base;
    state.texture_divisor = sizes.divisor;
    // In force while the steps below load and create; the last statement puts it back to 1. An
    // early return added in between would leave the divisor set for later code.
    D3D_TextureSizeDivisor = sizes.divisor;
    const std::int32_t level = settings.reflect_level;

    // 2.
    if (!context.caps.pixel_shader_20)
        state.features &= 0xCBFFF6DFu;
    // This mask clears the bits 0x04000920; the one for missing pixel shaders clears those and
    // 0x30000000 as well.
    if (!context.caps.vertex_shader_20)
        state.features &= 0xFBFFF6DFu;
    if (!context.caps.stencil)
        state.features &= ~std::uint32_t{MATERIAL_POCKET | MATERIAL_CLIP};

    Ref<D3DTexture>* const slots = state.textures;
    // 3.
    if (!settings.bump_enable || level <= 0) {
        // Only the textures go. The reflection bit stays set, so a later call with the settings
        // raised makes the target again.
        slots[field_state_t::kReflectTarget].reset();
        slots[field_state_t::kSkyTexture].reset();
    } else if (state.features & MATERIAL_REFLECT) {
        if ((state.features & kFeatureSky) && !environment.sky.empty() &&
            !slots[field_state_t::kSkyTexture]) {
            // A sky that fails to load costs the sky bit alone; the reflection target is still
            // made below.
            slots[field_state_t::kSkyTexture] = LoadMapTexture(context.kinds, environment.sky);
            if (!slots[field_state_t::kSkyTexture])
                state.features &= ~kFeatureSky;
        }
        if (!KeepTarget(state, owner, field_state_t::kReflectTarget, sizes.reflect, sizes.reflect,
                        u"REFLECT"))
            state.features &= ~std::uint32_t{MATERIAL_REFLECT};
    } else {
        slots[field_state_t::kReflectTarget].reset();
        slots[field_state_t::kSkyTexture].reset();
    }
    // Covers the case where the sky was loaded just above but the reflection target then failed:
    // the sky is not kept without a target.
    if (!slots[field_state_t::kReflectTarget])
        slots[field_state_t::kSkyTexture].reset();

    // 4.
    if (level > 0 && (state.features & MATERIAL_MOVING_WATER)) {
        if (!KeepTarget(state, owner, field_state_t::kUnderTarget, sizes.under, sizes.under,
                        u"UNDER"))
            state.features &= ~std::uint32_t{MATERIAL_MOVING_WATER};
    } else {
        slots[field_state_t::kUnderTarget].reset();
    }

    // 5.
    if (environment.glare_counts[0] == 0 || environment.glare_counts[1] == 0)
        state.features &= ~kFeatureGlare;
    if (settings.glare_enable && (state.features & kFeatureGlare)) {
        // The scene target takes the full back buffer size, the glare target the small square. If
        // the first fails, the second is not tried.
        if (!KeepTarget(state, owner, field_state_t::kSceneTarget, back.BackBufferWidth,
                        back.BackBufferHeight, u"SCENE") ||
            !KeepTarget(state, owner, field_state_t::kGlareTarget, sizes.glare, sizes.glare,
                        u"GLARE"))
            state.features &= ~kFeatureGlare;
    }
    // Tested anew because the bit may have been cleared just above. The two targets thus stay or
    // go together, even when only one of them could be made.
    if (!settings.glare_enable || !(state.features & kFeatureGlare)) {
        slots[field_state_t::kSceneTarget].reset();
        slots[field_state_t::kGlareTarget].reset();
    }

    // 6.
    if ((state.features & kFeatureBackground) && !environment.bg_image.empty() &&
        !slots[field_state_t::kBackgroundImage]) {
        slots[field_state_t::kBackgroundImage] =
            LoadMapTexture(context.kinds, environment.bg_image);
        if (!slots[field_state_t::kBackgroundImage])
            state.features &= ~kFeatureBackground;
    }

    // 7.
    if (environment.shadow_density == 0.0f) {
        state.features &= ~kShadowingFeatures;
        state.shadow_map.reset();
    } else if (settings.shadow_enable && (state.features & kShadowingFeatures)) {
        // An existing map is replaced only when the base size changed; otherwise this call just
        // refreshes its density and bias below.
        if (!state.shadow_map || base_changed) {
            // Built in a local and handed to the state once both the effect and the surfaces
            // exist, so the state does not hold a half-made map.
            auto shadow = std::make_shared<CShadowMap>(owner);
            shadow->effect = LoadFieldEffect(context.kinds, kShadowMapEffect);
            if (!shadow->effect || FAILED(shadow->Create(sizes.shadow, sizes.shadow))) {
                state.features &= ~kShadowingFeatures;
                state.shadow_map.reset();
            } else {
                state.shadow_map = std::move(shadow);
                // Measured from the models present at this moment. This function does not measure
                // again until it makes another map.
                ReceiverBox(state.shadow_map->box_min, state.shadow_map->box_max);
            }
        }
        if (state.shadow_map) {
            state.shadow_map->density = environment.shadow_density;
            state.shadow_map->bias = environment.shadow_depth_bias;
        }
    } else {
        // Reached when shadows are switched off or no shadowing bit is set; the bits are left as
        // they are.
        state.shadow_map.reset();
    }

    // 8.
    if ((settings.bump_enable && (state.features & MATERIAL_NORMAL_MAP)) || state.shadow_map) {
        // A shadow map alone is reason enough for the holder, even without normal maps, which is
        // why this step follows the shadow step.
        if (!state.field_shader) {
            auto shader = std::make_shared<SFieldShader>(owner);
            shader->technique = FIELD_TECHNIQUE_NORMAL;
            // Without the effect no holder is kept and the normal map bit is dropped, but a shadow
            // map made above remains.
            shader->effect = LoadFieldEffect(context.kinds, kNormalMapEffect);
            if (shader->effect)
                state.field_shader = std::move(shader);
            else
                state.features &= ~std::uint32_t{MATERIAL_NORMAL_MAP};
        }
    } else {
        state.field_shader.reset();
    }
    if (SFieldShader* shader = state.field_shader.get()) {
        // Mend: nothing gave the holder its two sizes, so "Aspect" was 0 / 0;
        // they are the reflection target's, which the aspect describes.
        const D3DTexture* reflect = slots[field_state_t::kReflectTarget].get();
        // Read again on each call, since the target may have been remade or freed. Without one
        // both sizes are 0, and ReflectAspect then answers 1.
        shader->sizes[0] = reflect ? reflect->texture_width : 0;
        shader->sizes[1] = reflect ? reflect->texture_height : 0;
        // The projection is handed over here, once per preparation; it is not among the parameters
        // SetParameters lists for each draw.
        if (shader->effect && shader->effect->effect)
            shader->effect->effect->SetMatrix("mP", &owner.projection);
    }
    D3D_TextureSizeDivisor = 1;
}

}  // namespace tavrin::field
