// The field draw: the blend modes in their order with their render states,
// the clip masks, the colour and shadow passes, the see-through passes and
// the field draw hook between them.

#include <algorithm>

#include "core/field_port.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/model/model_instance.h"
#include "field/map/field_map.h"
#include "field/map/material_extend.h"
#include "field/render/field_draw.h"
#include "field/render/shadow_map.h"

namespace tavrin::field {

namespace {

// Used as a mask test, so either feature bit alone is enough to turn the shadow passes on.
constexpr std::uint32_t kShadowFeatures = kFeatureShadowCaster | kFeatureShadowReceiver;

// Fog, specular and lighting as a step found them, put back by restore()
// (or by the draw's end when the hook stopped it between).
class lighting_states_t {
public:
    // Each save must be followed by a restore before the next save. A second save in between would
    // record the switched-off values and lose the real ones.
    void save(gfx::Device& device) {
        device.GetRenderState(D3DRS_FOGENABLE, &fog_);
        device.GetRenderState(D3DRS_SPECULARENABLE, &specular_);
        device.GetRenderState(D3DRS_LIGHTING, &lighting_);
        saved_ = true;
    }
    // Clearing the flag makes a second call do nothing, so the draw's destructor can call this
    // whether or not a step is still open.
    void restore(gfx::Device& device) {
        if (!saved_)
            return;
        device.SetRenderState(D3DRS_FOGENABLE, fog_);
        device.SetRenderState(D3DRS_SPECULARENABLE, specular_);
        device.SetRenderState(D3DRS_LIGHTING, lighting_);
        saved_ = false;
    }
    // Answers from the saved value, so it still tells whether fog was on after the step has
    // switched it off on the device.
    bool fog() const { return fog_ != 0; }

private:
    std::uint32_t fog_ = 0;
    std::uint32_t specular_ = 0;
    std::uint32_t lighting_ = 0;
    bool saved_ = false;
};

// One run of the field draw. What it opened (a shadow pass, the shadow
// effect, switched-off states, a zeroed fog colour, the capped filters)
// is closed when it ends, also when the hook ends it early.
class field_draw_t {
public:
    field_draw_t(field_state_t& state, D3DApplication& owner, gfx::Device& device, ::CFieldMap* map)
        : state_(state), owner_(owner), device_(device), map_(map) {}

    // Each flag stands for one thing still open, and the normal path clears it once that thing is
    // closed, so nothing is closed twice. A shadow pass ends before Finish, the same order as in
    // an uninterrupted draw.
    ~field_draw_t() {
        if (casting_) {
            state_.passes &= ~kPassCasting;
            state_.shadow_map->EndCaster();
        }
        if (receiving_) {
            state_.passes &= ~kPassReceiving;
            state_.shadow_map->EndReceiver();
        }
        if (effect_open_)
            state_.shadow_map->Finish();
        if (fog_color_saved_)
            device_.SetRenderState(D3DRS_FOGCOLOR, fog_color_);
        lighting_.restore(device_);
        if (filters_saved_)
            SetFieldSamplerFilters(owner_, 0, 0, min_, mag_, anisotropy_);
    }
    // A copy would carry the same open flags, and both destructors would then close the same
    // shadow pass and put back the same states.
    field_draw_t(const field_draw_t&) = delete;
    field_draw_t& operator=(const field_draw_t&) = delete;

    std::int32_t Run() {
        Begin();
        if (!Hook(32))
            return 0;
        // These states are set after hook 32 has run, so the first layers do not depend on what
        // the hook left in them.
        Set(D3DRS_ZWRITEENABLE, 1);
        Set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        Set(D3DRS_ALPHABLENDENABLE, 0);
        Set(D3DRS_ALPHATESTENABLE, 0);
        // The masks must come before the colour pass, because the pocket materials there test the
        // stencil values written here.
        ClipMasks();
        if (!ColourAndShadowPasses())
            return 0;
        // Closes the effect that the casting and receiving passes shared and sets up ordinary
        // alpha blending for the modes that follow. SeeThroughPasses opens the effect again for
        // its own receiving pass.
        if (shadows_) {
            CloseShadowEffect();
            Set(D3DRS_CULLMODE, D3DCULL_NONE);
            Set(D3DRS_ALPHABLENDENABLE, 1);
            Set(D3DRS_ALPHATESTENABLE, 0);
            Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        }
        if (!TranslucentModes())
            return 0;
        SeeThroughPasses();
        Filters(min_, mag_, anisotropy_);
        // The filters are back at this point, so the destructor has nothing left to do for them.
        filters_saved_ = false;
        return 1;
    }

private:
    // The cull mode of the pass and sampler 0's filters as they were.
    void Begin() {
        // A reflection mirrors the view and with it the winding of every triangle, so the opposite
        // faces have to be culled.
        cull_ = (state_.passes & kPassReflection) ? D3DCULL_CW : D3DCULL_CCW;
        device_.GetSamplerState(0, D3DSAMP_MINFILTER, &min_);
        device_.GetSamplerState(0, D3DSAMP_MAGFILTER, &mag_);
        device_.GetSamplerState(0, D3DSAMP_MAXANISOTROPY, &anisotropy_);
        filters_saved_ = true;
        // The filter values rise from none (0) over point (1) and linear (2) to anisotropic (3),
        // so the minimum turns 3 into 2 and leaves a point filter at 1.
        capped_min_ = std::min<std::uint32_t>(min_, D3DTEXF_LINEAR);
        capped_mag_ = std::min<std::uint32_t>(mag_, D3DTEXF_LINEAR);
        Set(D3DRS_ZENABLE, D3DZB_TRUE);
        Set(D3DRS_CULLMODE, cull_);
    }

    // The clip materials mark the stencil (each covered pixel
    // counted up from 0) without colour or depth.
    void ClipMasks() {
        if (!(state_.features & MATERIAL_CLIP))
            return;
        std::uint32_t shading = D3DSHADE_GOURAUD;
        std::uint32_t depth = D3DZB_TRUE;
        std::uint32_t depth_write = 1;
        device_.GetRenderState(D3DRS_SHADEMODE, &shading);
        device_.GetRenderState(D3DRS_ZENABLE, &depth);
        device_.GetRenderState(D3DRS_ZWRITEENABLE, &depth_write);
        Set(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        // With the depth test off, a covered pixel is marked whatever the depth buffer holds.
        Set(D3DRS_ZENABLE, D3DZB_FALSE);
        Set(D3DRS_ZWRITEENABLE, 0);
        Set(D3DRS_STENCILENABLE, 1);
        // Reference 0 with EQUAL and INCR marks a pixel at most once: the first clip triangle
        // raises it from 0 to 1, and a second one over it fails the test and keeps the 1.
        // Overlapping masks therefore still match the pockets' reference of 1.
        Set(D3DRS_STENCILREF, 0);
        Set(D3DRS_STENCILMASK, 0xFFFFFFFFu);
        Set(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
        Set(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        Set(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
        Set(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        Set(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        Capped();
        // ZERO / ONE writes no colour.
        Set(D3DRS_ALPHABLENDENABLE, 1);
        Blend(D3DBLEND_ZERO, D3DBLEND_ONE);
        Layer(BLEND_COPY, kKindClip);
        Filters(min_, mag_, anisotropy_);
        Set(D3DRS_SHADEMODE, shading);
        Set(D3DRS_ZENABLE, depth);
        Set(D3DRS_ZWRITEENABLE, depth_write);
        Set(D3DRS_STENCILENABLE, 0);
    }

    // The opaque, pocket, masked and alpha-tested modes in the
    // colour pass and, with shadows, the casting and receiving passes.
    // False when the hook stopped the draw.
    bool ColourAndShadowPasses() {
        CShadowMap* shadow = state_.shadow_map.get();
        // Reflection and under-water passes draw without shadows even when the map and the
        // features are there. The result also steers Run and SeeThroughPasses later.
        shadows_ = shadow && (state_.features & kShadowFeatures) &&
                   !(state_.passes & (kPassReflection | kPassUnderWater));
        if (shadows_) {
            D3DLIGHT9 light{};
            // When light 0 cannot be read, the shadow map keeps the direction it already had.
            if (SUCCEEDED(device_.GetLight(0, &light)))
                shadow->light_direction =
                    D3DXVECTOR3(light.Direction.x, light.Direction.y, light.Direction.z);
        }
        const int passes = shadows_ ? 3 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            // ShadowPass ends with culling off and blending on, so every round has to set the
            // opaque states again before its first layer.
            Set(D3DRS_CULLMODE, cull_);
            Set(D3DRS_ALPHABLENDENABLE, 0);
            Set(D3DRS_ALPHATESTENABLE, 0);
            Blend(D3DBLEND_ONE, D3DBLEND_ZERO);
            if (pass == 1) {
                // The cap set here stays through the casting and receiving passes, as ShadowPass
                // puts the full filters back in the colour pass only.
                Capped();
                // Set before the calls that can fail, so that Finish also runs after a failed Fit
                // or BeginCaster.
                effect_open_ = true;
                if (FAILED(shadow->Fit()) || FAILED(shadow->BeginCaster())) {
                    // Without the shadow effect or its target the frame is
                    // drawn without shadows.
                    CloseShadowEffect();
                    shadows_ = false;
                    break;
                }
                casting_ = true;
                state_.passes |= kPassCasting;
            } else if (pass == 2) {
                // Leaving the loop here keeps shadows_ true, so Run still closes the effect and
                // SeeThroughPasses still tries its own receiving pass.
                if (FAILED(shadow->BeginReceiver()))
                    break;
                receiving_ = true;
                state_.passes |= kPassReceiving;
            }
            if (!ShadowPass(pass))
                return false;
            if (pass == 1) {
                // The pass bit and the flag go before EndCaster, so the destructor will not end
                // this pass a second time.
                state_.passes &= ~kPassCasting;
                casting_ = false;
                shadow->EndCaster();
            } else if (pass == 2) {
                state_.passes &= ~kPassReceiving;
                receiving_ = false;
                shadow->EndReceiver();
            }
        }
        return true;
    }

    // The modes of one of those passes (0 colour, 1 casting, 2 receiving).
    bool ShadowPass(int pass) {
        if (state_.features & MATERIAL_POCKET) {
            // The casting pass draws from the light, while the stencil marks belong to the
            // camera's view, so pockets cast without the stencil test.
            if (pass == 1) {
                Layer(BLEND_COPY, kKindPocket);
            } else {
                // Pockets show only through the clip masks' stencil.
                Set(D3DRS_STENCILENABLE, 1);
                Set(D3DRS_STENCILREF, 1);
                Set(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
                // KEEP leaves the marks unchanged, so the receiving pass finds the same pixels as
                // the colour pass.
                Set(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
                if (pass == 2) {
                    Layer(BLEND_COPY, kKindPocket);
                } else {
                    // Only the colour pass blends the pockets. The opaque states return right
                    // after, because the plain layer below relies on them.
                    Set(D3DRS_ALPHABLENDENABLE, 1);
                    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
                    Layer(BLEND_COPY, kKindPocket);
                    Set(D3DRS_ALPHABLENDENABLE, 0);
                    Blend(D3DBLEND_ONE, D3DBLEND_ZERO);
                }
                Set(D3DRS_STENCILENABLE, 0);
            }
        }
        // The mask 9 is 1 + 8, so plain and see-through records are drawn together here, while
        // those flagged only as pocket (2) or clip (4) are left out.
        Layer(BLEND_COPY, kKindPlainOrSeeThrough);

        // The alpha test's reference (96, GREATEREQUAL) is the scene's.
        Set(D3DRS_CULLMODE, D3DCULL_NONE);
        Set(D3DRS_ALPHATESTENABLE, 1);
        if (Used(BLEND_MASK)) {
            if (pass == 0)
                Capped();
            Layer(BLEND_MASK, kKindAny);
            if (pass == 0)
                Filters(min_, mag_, anisotropy_);
        }
        // Draws the texels that pass the alpha test, with depth writes on. TranslucentModes blends
        // the remaining ones in later.
        Layer(BLEND_ANTI, kKindAny);

        Set(D3DRS_CULLMODE, cull_);
        // This stage comes once per pass, up to three times in a draw. The pass flags handed to
        // the hook tell it whether the scene is being coloured, casting or receiving.
        if (!Hook(1))
            return false;
        if (pass == 0)
            Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        Set(D3DRS_ALPHABLENDENABLE, 1);
        Set(D3DRS_ALPHATESTENABLE, 0);
        Sorted(BLEND_COPYA, kKindAny);
        Set(D3DRS_CULLMODE, D3DCULL_NONE);

        if (Used(BLEND_COPYM)) {
            Set(D3DRS_ALPHATESTENABLE, 1);
            if (pass == 0)
                Capped();
            Layer(BLEND_COPYM, kKindAny);
            if (pass == 0)
                Filters(min_, mag_, anisotropy_);
            Set(D3DRS_ALPHATESTENABLE, 0);
        }
        // Blended see-through materials only cast here. Their colour and receiving draws wait for
        // SeeThroughPasses, after the translucent modes.
        if (pass == 1 && (state_.features & MATERIAL_SEE_THROUGH)) {
            Set(D3DRS_CULLMODE, cull_);
            Set(D3DRS_ALPHATESTENABLE, 1);
            Sorted(BLEND_ALPHA, kKindSeeThrough);
            Set(D3DRS_ALPHATESTENABLE, 0);
        }
        return true;
    }

    // The translucent, additive, multiplying and subtracting
    // modes, depth writes off. False when the hook stopped the draw.
    bool TranslucentModes() {
        // This layer still writes depth, as writes go off only after hook 5.
        Layer(BLEND_STEP, kKindAny);
        if (!Hook(5))
            return false;

        Capped();
        Set(D3DRS_CULLMODE, D3DCULL_NONE);
        Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        Set(D3DRS_ZWRITEENABLE, 0);
        Sorted(BLEND_ALPHA0, kKindAny);
        // Culling is set again after a sorted layer, so the hook and the next layer start with it
        // off whatever the materials' callbacks left.
        Set(D3DRS_CULLMODE, D3DCULL_NONE);
        if (!Hook(8))
            return false;

        lighting_.save(device_);
        Set(D3DRS_SPECULARENABLE, 0);
        Set(D3DRS_LIGHTING, 0);
        // Adds the source times its alpha: 0.4 at alpha 0.5 over 0.3 gives 0.5. Fog stays as it
        // was, unlike in the later BLEND_ADD step.
        Blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        Layer(BLEND_ADD0, kKindAny);
        if (!Hook(12))
            return false;
        // Restored after the hook, so the objects drawn at stage 12 are also unlit and without
        // specular.
        lighting_.restore(device_);

        Set(D3DRS_CULLMODE, D3DCULL_NONE);
        // Multiplies the target by the source colour: 0.5 over 0.8 leaves 0.4, and a white source
        // changes nothing.
        Blend(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
        if (Used(BLEND_MULTI))
            Layer(BLEND_MULTI, kKindAny);
        if (!Hook(6))
            return false;

        // Subtracting: fog would subtract its colour too, so it goes black.
        lighting_.save(device_);
        fog_was_on_ = lighting_.fog();
        Set(D3DRS_FOGENABLE, 0);
        Set(D3DRS_SPECULARENABLE, 0);
        Set(D3DRS_LIGHTING, 0);
        if (fog_was_on_) {
            // The colour is read before black replaces it, and the flag lets the destructor put it
            // back if hook 14 ends the draw.
            device_.GetRenderState(D3DRS_FOGCOLOR, &fog_color_);
            fog_color_saved_ = true;
            Set(D3DRS_FOGCOLOR, 0);
        }
        // Keeps the target times one minus the source: 0.25 over 0.8 leaves 0.6, and a black
        // source changes nothing.
        Blend(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
        Layer(BLEND_SUB, kKindAny);
        if (!Hook(14))
            return false;
        if (fog_color_saved_) {
            Set(D3DRS_FOGCOLOR, fog_color_);
            fog_color_saved_ = false;
        }
        lighting_.restore(device_);

        Set(D3DRS_CULLMODE, D3DCULL_NONE);
        Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        // Restricted to plain records, because see-through ones of the same blend mode are drawn
        // by SeeThroughPasses.
        Sorted(BLEND_ALPHA, kKindPlain);
        Set(D3DRS_CULLMODE, D3DCULL_NONE);
        if (!Hook(9))
            return false;

        if (Used(BLEND_ANTI)) {
            // The second half of "anti": what the first half's test cut.
            Set(D3DRS_ALPHATESTENABLE, 1);
            // With the reference at 96, a texel of alpha 96 was drawn in the first half and one of
            // 95 is drawn here, so no texel comes twice. Depth writes are off, so these soft edges
            // hide nothing drawn later.
            Set(D3DRS_ALPHAFUNC, D3DCMP_LESS);
            Layer(BLEND_ANTI, kKindAny);
            Set(D3DRS_ALPHATESTENABLE, 0);
            // The scene's comparison has to return, since later alpha-tested draws count on it.
            Set(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        }

        Sorted(BLEND_ALPHA2, kKindAny);
        Set(D3DRS_CULLMODE, D3DCULL_NONE);
        if (!Hook(10))
            return false;

        lighting_.save(device_);
        Set(D3DRS_FOGENABLE, 0);
        Set(D3DRS_SPECULARENABLE, 0);
        Set(D3DRS_LIGHTING, 0);
        Blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        Layer(BLEND_ADD, kKindAny);
        if (!Hook(13))
            return false;
        lighting_.restore(device_);
        if (fog_was_on_)
            Set(D3DRS_FOGCOLOR, fog_color_);
        Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);

        Sorted(BLEND_ALPHA3, kKindAny);
        Set(D3DRS_CULLMODE, D3DCULL_NONE);
        return Hook(11);
    }

    // The see-through materials over everything, with shadows a
    // second time as receivers.
    void SeeThroughPasses() {
        // Runs after the translucent modes, so depth writes are still off and the filters still
        // capped.
        if (!(state_.features & MATERIAL_SEE_THROUGH))
            return;
        CShadowMap* shadow = state_.shadow_map.get();
        const int passes = shadows_ ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            if (pass == 1) {
                // Run closed the shadow effect after the opaque passes, so it is opened and fitted
                // anew. A failure costs only the shadows on these materials, as their colour is
                // already drawn.
                effect_open_ = true;
                if (FAILED(shadow->Fit()) || FAILED(shadow->BeginReceiver())) {
                    CloseShadowEffect();
                    return;
                }
                receiving_ = true;
                state_.passes |= kPassReceiving;
            }
            Set(D3DRS_CULLMODE, cull_);
            if (pass == 0)
                Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            Sorted(BLEND_ALPHA, kKindSeeThrough);
            Set(D3DRS_ALPHATESTENABLE, 0);
            if (pass == 1) {
                state_.passes &= ~kPassReceiving;
                receiving_ = false;
                shadow->EndReceiver();
                CloseShadowEffect();
            }
        }
    }

    // Does nothing when the effect is not open, so the failure paths and Run can both call it.
    void CloseShadowEffect() {
        if (effect_open_)
            state_.shadow_map->Finish();
        effect_open_ = false;
    }

    // No hook, or a pair without a function, counts as permission to go on. Only a false answer
    // from a hook stops the draw, and the caller must then return at once and leave the closing to
    // the destructor.
    bool Hook(std::int32_t stage) {
        const core::stage_pair_t* pair = state_.draw_hook;
        if (!pair || !pair->function)
            return true;
        return pair->function(pair->user, stage, state_.passes);
    }

    // Lets a step skip its state changes when no model uses the blend mode.
    bool Used(std::int32_t blend) const { return GetFieldLayerMaxOrder(blend) != -1; }

    void Layer(std::int32_t blend, std::uint32_t kind) {
        DrawFieldLayer(owner_, blend, kModelAllOrders, kind, map_);
    }
    void Sorted(std::int32_t blend, std::uint32_t kind) {
        DrawFieldLayerSorted(owner_, blend, kModelAllOrders, kind, map_);
    }

    void Set(D3DRENDERSTATETYPE state, std::uint32_t value) {
        device_.SetRenderState(state, value);
    }
    void Blend(std::uint32_t source, std::uint32_t destination) {
        Set(D3DRS_SRCBLEND, source);
        Set(D3DRS_DESTBLEND, destination);
    }
    // Sampler 0's filters each limited to linear, without anisotropy.
    void Capped() { Filters(capped_min_, capped_mag_, 0); }
    void Filters(std::uint32_t min_filter, std::uint32_t mag_filter, std::uint32_t anisotropy) {
        SetFieldSamplerFilters(owner_, 0, 0, min_filter, mag_filter, anisotropy);
    }

    field_state_t& state_;
    D3DApplication& owner_;
    gfx::Device& device_;
    ::CFieldMap* map_;
    std::uint32_t cull_ = D3DCULL_CCW;
    std::uint32_t min_ = D3DTEXF_POINT;
    std::uint32_t mag_ = D3DTEXF_POINT;
    std::uint32_t anisotropy_ = 1;
    std::uint32_t capped_min_ = D3DTEXF_POINT;
    std::uint32_t capped_mag_ = D3DTEXF_POINT;
    bool filters_saved_ = false;
    bool shadows_ = false;
    bool effect_open_ = false;
    bool casting_ = false;
    bool receiving_ = false;
    // One saver serves three steps in turn, which works because each restores it before the next
    // one saves.
    lighting_states_t lighting_;
    bool fog_was_on_ = false;
    std::uint32_t fog_color_ = 0;
    bool fog_color_saved_ = false;
};

}  // namespace

std::int32_t DrawField(field_state_t& state, D3DApplication& owner, ::CFieldMap* map) {
    gfx::Device* device = owner.device;
    // Without a device the answer is 0, the same as for a draw that the hook stopped.
    if (!device)
        return 0;
    // With no map given and an empty list the pointer stays null, which the layer draws accept.
    if (!map && !state.maps.empty())
        map = state.maps.front();
    // The materials draw through the owner the draw was handed.
    state.device_owner = &owner;
    // The destructor runs as this function returns, so everything the draw had opened is closed
    // before the caller goes on.
    field_draw_t draw(state, owner, *device, map);
    return draw.Run();
}

}  // namespace tavrin::field
