// The draw passes of the effect registry and their render-state presets.

#include "effect/runtime/effect_draw.h"

#include <algorithm>
#include <optional>

#include "base/math/d3dx_math.h"
#include "device/gfx/gfx.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// An out-of-range layer counts as empty, which makes DrawEffectLayer return before it touches any
// state.
std::int32_t layer_live_count(const runtime_t& runtime, std::int32_t category) {
    if (category < 0 || category >= EFFECT_CATEGORY_COUNT)
        return 0;
    return runtime.EffectLiveCount[static_cast<std::size_t>(category)];
}

// Slots below effect_count can be null, so the count alone does not show that an effect is there.
bool registry_has_effects(const runtime_t& runtime) {
    for (std::int32_t i = 0; i < runtime.effect_count; ++i) {
        if (runtime.effects[i] != nullptr)
            return true;
    }
    return false;
}

// One pass: every effect of `category`.
void draw_pass(runtime_t& runtime, std::int32_t category) {
    // DrawEffectIfVisible compares an effect's category with draw_layer, so setting it here is
    // what selects the pass.
    runtime.draw_layer = category;
    DrawAllEffects(runtime);
}

// The second pass of layers 2 and 5 draws category 3; the draw layer goes
// back to the layer afterwards.
void draw_with_category_3(runtime_t& runtime, std::int32_t layer) {
    draw_pass(runtime, layer);
    draw_pass(runtime, 3);
    runtime.draw_layer = layer;
}

void draw_passes(runtime_t& runtime, std::int32_t layer) {
    switch (layer) {
        case 0: {
            // The savers last until the end of this case, so the alpha test (alpha of at least 8)
            // and blending cover just this pass.
            CRenderStateSaver alpha_ref(D3DRS_ALPHAREF, 8);
            CRenderStateSaver alpha_func(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
            CRenderStateSaver alpha_test(D3DRS_ALPHATESTENABLE, 1);
            CRenderStateSaver blend(D3DRS_ALPHABLENDENABLE, 1);
            CRenderStateSaver source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            CRenderStateSaver destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            draw_pass(runtime, 0);
            break;
        }
        case 1:
            draw_pass(runtime, 1);
            draw_pass(runtime, 1);
            break;
        case 2:
            draw_with_category_3(runtime, 2);
            break;
        case 4:
        case 5: {
            {
                // The inner scope limits the doubled colour to the first pass. The second runs
                // with the earlier stage state, repeating category 4 for layer 4 and drawing
                // category 3 for layer 5.
                CTextureStageStateSaver modulate(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
                draw_pass(runtime, layer);
            }
            draw_pass(runtime, layer == 4 ? 4 : 3);
            runtime.draw_layer = layer;
            break;
        }
        case 7: {
            CRenderStateSaver specular(D3DRS_SPECULARENABLE, 0);
            CRenderStateSaver fog(D3DRS_FOGENABLE, 0);
            CRenderStateSaver lighting(D3DRS_LIGHTING, 0);
            draw_pass(runtime, 7);
            break;
        }
        default:
            draw_pass(runtime, layer);
            break;
    }
}

}  // namespace

// Works in a fixed order: leave early if nothing is live, refresh the view, remember the world
// transform, run the passes, then put the transform back. It returns true on every path.
bool DrawEffectLayer(runtime_t& runtime, std::int32_t layer, std::uint32_t drawMask) {
    std::int32_t live = layer_live_count(runtime, layer);
    // These two layers also draw category 3, so live effects there must keep the layer from being
    // skipped.
    if (layer == 2 || layer == 5)
        live += layer_live_count(runtime, 3);
    if (live == 0 || !registry_has_effects(runtime))
        return true;

    effect_device_t* const owner = runtime.device();
    std::optional<D3DXMATRIX> world;
    if (owner != nullptr) {
        runtime.view.Refresh(*owner);
        if (gfx::Device* const device = owner->draw_device()) {
            D3DXMATRIX kept;
            if (SUCCEEDED(device->GetTransform(D3DTS_WORLD, &kept)))
                world = kept;
        }
    }

    runtime.draw_layer = layer;
    runtime.draw_mask = drawMask;
    draw_passes(runtime, layer);

    // Put back through the owner so that its own copy matches the device; if the transform could
    // not be read, nothing is restored.
    if (owner != nullptr && world)
        owner->set_world(*world);
    runtime.view.refreshed = 0;
    return true;
}

// An effect draws only if its time has reached 0, its mask shares a bit with the current one, its
// category is the current pass, and it is flagged as updated.
void DrawEffectIfVisible(runtime_t& runtime, CEffect* effect) {
    if (effect == nullptr || effect->time < 0.0 || (effect->drawMask & runtime.draw_mask) == 0 ||
        effect->category != runtime.draw_layer || (effect->flags & CEffect::kUpdated) == 0)
        return;
    effect->Draw();
}

void DrawAllEffects(runtime_t& runtime) {
    // Taken before the loop, so effects appended beyond this count during drawing are not visited
    // in this pass.
    const std::int32_t count = runtime.effect_count;
    // The registry may shrink while effects draw; slots past its end are gone.
    for (std::int32_t i = 0; i < std::min(count, runtime.effect_count); ++i)
        DrawEffectIfVisible(runtime, runtime.effects[i]);
}

}  // namespace tavrin::effect
