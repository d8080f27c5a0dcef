// Drawing the scenario: the mode below or the background colour, the layers
// with their transitions and copy-of-screen layers, the effects and the
// curtain; screen captures, the capture refresh and the `FADE` cross-fade.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/process.h"
#include "app/shell_state.h"
#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/back_buffer.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_effect.h"
#include "device/texture/d3dx_texture.h"
#include "script/layers/layer_local.h"
#include "script/layers/scenario_layers.h"
#include "script/state/scenario_effects.h"
#include "script/state/scenario_state.h"

namespace {

using layer_detail::Device;

// 16:9 as a rounded constant. FitRuleCoordinates compares the screen against it, and
// DrawScenarioLayers falls back on it when the back buffer reports no height. It lies slightly
// above the exact 16/9, so a 1920x1080 screen takes the narrow branch there, with a correction of
// about 3.5e-9 that has no visible effect.
constexpr double kWideAspect = 1.7777778;

using gfx::BackBuffer;

// The back buffer and its size; false when either could not be had.
bool GetBack(gfx::Device* d, BackBuffer& out) {
    return SUCCEEDED(gfx::GrabBackBuffer(d, out));
}

// Gives an empty reference when there is no texture or no 2D texture behind it, so callers test
// the reference rather than a result code.
Ref<gfx::Surface> LevelZero(D3DTexture* texture) {
    Ref<gfx::Surface> surface;
    gfx::Texture* t = texture ? texture->texture2d() : nullptr;
    if (t)
        t->GetSurfaceLevel(0, surface.out());
    return surface;
}

// Copies `source_rect` of `source` into `destination_rect` of `destination`:
// a device stretch where the surfaces allow one, else through the CPU.
HRESULT CopySurface(gfx::Device* d, gfx::Surface* source, const RECT* source_rect,
                    gfx::Surface* destination, const RECT* destination_rect,
                    D3DTEXTUREFILTERTYPE filter) {
    // StretchRect refuses some pairs of surfaces, depending on their pools, formats and usage, so
    // a failure here is an expected case and not yet an error.
    HRESULT hr = d->StretchRect(source, source_rect, destination, destination_rect, filter);
    if (FAILED(hr)) {
        // The D3DX filter has to be chosen anew because it uses other constants: linear stays
        // linear and any other filter becomes point sampling. The last argument, 0, turns the
        // colour key off, so black pixels are copied like the rest.
        hr = D3DXLoadSurfaceFromSurface(
            destination, nullptr, destination_rect, source, nullptr, source_rect,
            filter == D3DTEXF_LINEAR ? D3DX_FILTER_LINEAR : D3DX_FILTER_POINT, 0);
    }
    return hr;
}

// The common state for the layer pass, set once before the loop over the entries. Depth testing is
// off, so the order of drawing alone decides what covers what. Stage 0 multiplies the texture by
// the diffuse colour in both colour and alpha, which is how a layer's colour tints and fades it.
void SetLayerStates(gfx::Device* d) {
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_FOGENABLE, 0);
    d->SetRenderState(D3DRS_LIGHTING, 0);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// Undoes what DrawEntry set on stage 1 for a rule without an effect. A disabled stage ends the
// texture cascade, so the next entry without a rule is drawn from stage 0 alone.
void ResetStageOne(gfx::Device* d) {
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
}

// A render texture for a copy-of-screen layer that has none; the layer's
// scale takes the texture's padding out. Without one the layer has no
// texture.
void MakeCopyTexture(CLayer& layer) {
    // The texture is made in screen pixels while layer.size stays unscaled. A size of zero or less
    // ends up as 0 and takes the failure path below, instead of being converted from a negative
    // number to an unsigned one.
    const double scale = Shell.ScreenScale;
    const auto w = static_cast<std::uint32_t>(std::max(0.0, layer.size[0] * scale));
    const auto h = static_cast<std::uint32_t>(std::max(0.0, layer.size[1] * scale));
    Ref<D3DTexture> texture;
    if (w == 0 || h == 0 ||
        FAILED(D3D_CreateTexture(w, texture.out(), h, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                 D3DPOOL_DEFAULT)) ||
        !texture || texture->texture_width == 0 || texture->texture_height == 0) {
        // With the texture left empty, DrawEntry calls this again on the next draw of a
        // copy-of-screen layer that has a rule.
        layer.texture.reset();
        layer.flags &= ~D3DPlane::kHasTexture;
        return;
    }
    // The scale is multiplied in place, so this must run once per texture; DrawEntry ensures that
    // by calling it just when the layer has none. With a size of 300 and a texture 512 wide, the
    // horizontal scale is multiplied by about 0.586.
    layer.scale[0] *= layer.size[0] / static_cast<float>(texture->texture_width);
    layer.scale[1] *= layer.size[1] / static_cast<float>(texture->texture_height);
    layer.flags |= D3DPlane::kTransformChanged | D3DPlane::kHasTexture;
    layer.texture = std::move(texture);
}

// Fits the second texture set to the rule texture, with the correction for
// back buffers that are not 16:9 (not for copy-of-screen layers).
void FitRuleCoordinates(CLayer& layer, const D3DTexture& rule, double aspect) {
    // The byte offsets used below hold only for this vertex layout. Leaving here keeps
    // rebuild_request positive, so DrawEntry tries again on the next draw.
    if (layer.vertex_count != 4 || layer.fvf != D3DPlane::kFvfTex2 || layer.vertex_stride != 36 ||
        rule.texture_width == 0 || rule.texture_height == 0)
        return;
    float u0 = 0.0f, v0 = 0.0f;
    // The rule image may fill just part of its texture, so the far edge is the image's share of
    // it: 800 pixels in a 1024 texture end at 0.78125.
    float u1 = static_cast<float>(rule.image_width) / static_cast<float>(rule.texture_width);
    float v1 = static_cast<float>(rule.image_height) / static_cast<float>(rule.texture_height);
    if (layer.mode < 2 && std::isfinite(aspect) && aspect > 0.0) {
        if (aspect > kWideAspect) {
            // On a wider screen the rule reaches past both sides by half the excess. At an aspect
            // of 2.37 the ratio is about 1.333, so grow is about 0.167, and a full texture runs
            // from -0.167 to 1.167.
            const auto grow = static_cast<float>((aspect / kWideAspect - 1.0) / 2.0);
            u0 -= grow;
            u1 += grow;
        } else if (aspect < kWideAspect) {
            // On a narrower screen the vertical range grows instead. At 4:3 the ratio is 0.75, so
            // half the shortfall is 0.125, and divided by 1.333 it gives 0.094 at the top and at
            // the bottom.
            const auto grow = static_cast<float>(((1.0 - aspect / kWideAspect) / 2.0) / aspect);
            v0 -= grow;
            v1 += grow;
        }
    }
    // Strip order: top-left, top-right, bottom-left, bottom-right.
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    // The second coordinate pair is the last 8 of the 36 bytes of a vertex, so the writes go to
    // offsets 28, 64, 100 and 136. The first texture set is left alone.
    for (int i = 0; i < 4; ++i)
        std::memcpy(layer.vertex_copy.data() + i * 36 + 28, uv[i], 8);
    layer.flags |= D3DPlane::kColorChanged;
    layer.UpdateVertices(true);
    // DrawEntry asks for a fit only while this is above zero, so -1 keeps the coordinates from
    // being rebuilt on each draw.
    layer.rebuild_request = -1;
}

// The back buffer under a copy-of-screen layer into its texture.
HRESULT CopyScreenUnder(gfx::Device* d, CLayer& layer) {
    BackBuffer back;
    Ref<gfx::Surface> target = LevelZero(layer.texture.get());
    if (!target || !GetBack(d, back))
        return E_FAIL;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    // Signed 64-bit values keep a negative position negative when it is added to the unsigned
    // surface sizes, so the test below can catch it.
    const auto left = static_cast<std::int64_t>(std::floor(layer.position[0]));
    const auto top = static_cast<std::int64_t>(std::floor(layer.position[1]));
    // The copy ends at whichever comes first: the layer's size, the screen edge or the texture's
    // size. A layer at 1200 and 200 wide, on a 1280 screen with a 256 texture, gives min(1400,
    // 1280, 1456) = 1280, so 80 columns are copied.
    const std::int64_t right = std::min<std::int64_t>(
        {left + static_cast<std::int64_t>(layer.size[0]), back.width, left + desc.Width});
    const std::int64_t bottom = std::min<std::int64_t>(
        {top + static_cast<std::int64_t>(layer.size[1]), back.height, top + desc.Height});
    // A layer that starts left of or above the screen, or has nothing left after clipping, is not
    // copied. DrawEntry then draws it with what its texture already holds.
    if (left < 0 || top < 0 || right <= left || bottom <= top)
        return E_FAIL;
    const RECT source = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                         static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
    // Same size as the source and placed at the texture's origin, so the pixels go over one to one
    // and point filtering loses nothing.
    const RECT destination = {0, 0, static_cast<std::int32_t>(right - left),
                              static_cast<std::int32_t>(bottom - top)};
    return CopySurface(d, back.surface.get(), &source, target.get(), &destination, D3DTEXF_POINT);
}

// Draws one entry in three steps: the rule is set up on stage 1 or through its effect, the layer
// or sprite is drawn, and the stage and the layer's colour are put back. The set-up and the
// clean-up test the same condition, rule && layer, and must stay matched, or the state leaks into
// the next entry.
void DrawEntry(gfx::Device* d, LayerEntry& e, double aspect) {
    CLayer* layer = e.layer.get();
    const bool rule = e.rule && e.rule->texture;
    std::uint32_t saved_colour = 0;
    gfx::Effect* effect = nullptr;
    if (rule && layer) {
        if (layer->mode >= 2 && !layer->texture)
            MakeCopyTexture(*layer);
        if (layer->rebuild_request > 0)
            FitRuleCoordinates(*layer, *e.rule, aspect);
        // Taken before the alpha-test branch changes the colour, and compared with it after the
        // draw.
        saved_colour = layer->color;
        effect = e.effect ? e.effect->effect.get() : nullptr;
        if (!effect) {
            d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
            d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
            // Without an effect, the sign of smooth picks the look. A negative value multiplies
            // the rule into the layer's colour and alpha for a soft blend; zero or more gives a
            // hard edge through the alpha test.
            if (e.smooth < 0.0f) {
                d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
                d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            } else {
                d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
                // The layer's own alpha becomes the threshold for the rule. With colour 0x80FFFFFF
                // the reference is 128, so where the layer's texture is opaque, pixels whose rule
                // alpha is at least 128 are written.
                d->SetRenderState(D3DRS_ALPHAREF, layer->color >> 24);
                d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
                // Pixels that pass the test replace what is below, with no blending, and
                // SELECTARG2 keeps the rule's colour out of the picture so that just its alpha
                // counts.
                d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
                d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
                d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
                d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                // The alpha now serves as the reference value, so it is forced to 255 here;
                // otherwise it would also darken the tested alpha and count twice.
                layer->color |= 0xFF000000u;
                layer->flags |= D3DPlane::kColorChanged;
            }
        } else {
            // D3DX wants the technique chosen before Begin. A parameter set after BeginPass
            // reaches the device only through CommitChanges, so without that call the draw would
            // use the earlier Smooth value.
            effect->SetTechnique(e.technique);
            e.effect->Begin();  // the device's current effect until it ends
            effect->BeginPass(0);
            effect->SetFloat("Smooth", e.smooth);
            effect->CommitChanges();
        }
        // Bound after BeginPass, so a texture the pass itself sets on stage 1 cannot replace the
        // rule. A failure is logged and the entry is still drawn.
        const HRESULT hr = d->SetTexture(1, e.rule->texture);
        if (FAILED(hr))
            LogPrintfW(u"%S: %S", "D3D_SetTexture", GetHResultText(hr));
    }
    if (!layer) {
        if (e.sprite)
            e.sprite->Draw(true);
    } else {
        // Sends the changed system-memory copy to the texture just before it is needed. The
        // pending mark is cleared even when the upload fails, so a failure is kept in
        // upload_failed and not retried here. While the layer has no texture, the upload stays
        // pending.
        if (layer->upload_pending && layer->system_copy && layer->texture) {
            gfx::Texture* from = layer->system_copy->texture2d();
            gfx::Texture* to = layer->texture->texture2d();
            if (from && to)
                layer->upload_failed = FAILED(d->UpdateTexture(from, to));
            layer->upload_pending = false;
        }
        // Draw gets false just in the alpha-test case, whose blend factors were set above. For
        // modes of 2 and up the back buffer holds the entries drawn so far, so the copy shows what
        // lies below this layer and nothing drawn later.
        if (layer->mode < 2) {
            layer->Draw(!(rule && !effect && e.smooth >= 0.0f));
        } else if (SUCCEEDED(CopyScreenUnder(d, *layer))) {
            layer->filter = D3DTEXF_POINT;
            layer->Draw(true);
        } else {
            layer->Draw(true);
        }
    }
    if (rule && layer) {
        if (!effect) {
            d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
            ResetStageOne(d);
            // Puts the alpha back after the draw. If it stayed at 255, the next frame would take
            // 255 as its threshold and the transition would lose its place.
            if (layer->color != saved_colour) {
                layer->color = saved_colour;
                layer->flags |= D3DPlane::kColorChanged;
            }
        } else {
            effect->EndPass();
            e.effect->End();  // under the resource lock; no longer current
        }
        // A bound texture is referenced by the device, so this also lets go of the rule texture
        // between entries.
        d->SetTexture(1, nullptr);
    }
}

// The curtain over the margins outside the game screen.
void DrawCurtain(gfx::Device* d, const ScenarioState& s, std::uint32_t width,
                 std::uint32_t height) {
    // A value of 0 means no curtain unless it is closing, in which case 0 is the fully black
    // start.
    if (s.curtain == 0.0 && !s.curtain_closing)
        return;
    // The whole change takes place in the first half of the range: v rises from 0 to 1 as curtain
    // goes from 0 to 0.5, or falls from 1 to 0 when closing, and the clamp holds it there.
    double v = 2.0 * s.curtain;
    if (s.curtain_closing)
        v = 1.0 - v;
    v = std::clamp(v, 0.0, 1.0);
    // The bars reach full width at v = 0.5, while their alpha keeps growing until v = 1. With
    // curtain at 0.125, v is 0.25, so the bars cover half the margin with an alpha of 63.
    const double f = std::min(1.0, 2.0 * v);
    const auto alpha = static_cast<std::uint32_t>(v * 255.0);
    const D3DCOLOR black = alpha << 24;
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const RECT& g = Shell.ContentRect;
    const auto w = static_cast<double>(width);
    const auto h = static_cast<double>(height);
    // Side margins take precedence; the top and bottom ones are covered just when there are none
    // at the sides. The bars grow inward from the screen edges: with content from 240 to 1680 on a
    // 1920 screen and f = 0.5, they cover 0 to 120 and 1800 to 1920.
    if (g.left > 0 || g.right < static_cast<std::int32_t>(width)) {
        const double left = g.left * f;
        const double right = (w - g.right) * f;
        const float a[4] = {0.0f, 0.0f, static_cast<float>(left), static_cast<float>(h)};
        const float b[4] = {static_cast<float>(w - right), 0.0f, static_cast<float>(w),
                            static_cast<float>(h)};
        if (left > 0.0)
            D3D_ColorFill(a, black);
        if (right > 0.0)
            D3D_ColorFill(b, black);
    } else if (g.top > 0 || g.bottom < static_cast<std::int32_t>(height)) {
        const double top = g.top * f;
        const double bottom = (h - g.bottom) * f;
        const float a[4] = {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(top)};
        const float b[4] = {0.0f, static_cast<float>(h - bottom), static_cast<float>(w),
                            static_cast<float>(h)};
        if (top > 0.0)
            D3D_ColorFill(a, black);
        if (bottom > 0.0)
            D3D_ColorFill(b, black);
    }
}

}  // namespace

// Paints a whole frame into the back buffer, from the bottom up. The scale affects just the
// rectangle filled with the background colour; the layers, effects and curtain do not use it.
// Without a device or back buffer it returns with nothing drawn.
void DrawScenarioLayers(double scale) {
    gfx::Device* d = Device();
    if (!d)
        return;
    ScenarioState& s = Scenario();
    BackBuffer back;
    if (!GetBack(d, back))
        return;
    d->SetRenderTarget(0, back.surface.get());
    // Clear is limited to the current viewport, so the full one has to be set first for the
    // margins to turn black as well.
    D3DVIEWPORT9 all{0, 0, back.width, back.height, 0.0f, 1.0f};
    d->SetViewport(&all);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    // The mode below the script, else the background colour.
    bool below = false;
    // Takes the first visible process in the stack's order that is neither of the two named modes,
    // draws it and stops, so at most one mode appears below the layers.
    for (CProcess* p : CProcess::GetStack()) {
        if (p->visible && !p->IsName("Script") && !p->IsName("SystemMenu")) {
            p->Draw();
            below = true;
            break;
        }
    }
    if (!below) {
        const RECT& g = Shell.ContentRect;
        // Clamped while still a double, because converting a negative double to an unsigned
        // integer is undefined.
        const auto clip = [](double v, std::uint32_t limit) {
            return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
        };
        const std::uint32_t x = clip(g.left * scale, back.width);
        const std::uint32_t y = clip(g.top * scale, back.height);
        const std::uint32_t r = clip(g.right * scale, back.width);
        const std::uint32_t b = clip(g.bottom * scale, back.height);
        // An empty or reversed rectangle is skipped; r - x would otherwise wrap round to a huge
        // unsigned width.
        if (r > x && b > y) {
            D3DVIEWPORT9 game{x, y, r - x, b - y, 0.0f, 1.0f};
            d->SetViewport(&game);
            d->Clear(0, nullptr, D3DCLEAR_TARGET, s.background, 1.0f, 0);
        }
        // Back to the whole screen, since layers may reach into the margins.
        d->SetViewport(&all);
    }
    // Has to come after the mode below was drawn, as that may leave other device states behind.
    SetLayerStates(d);
    const double aspect = back.height ? static_cast<double>(back.width) / back.height : kWideAspect;
    // With depth testing off, the list order is the stacking order, so sorting must come before
    // the loop.
    SortLayers();
    for (LayerEntry& e : ScenarioLayers().entries) {
        // A sprite shows once it is bound: `_sprite` starts its animation with
        // a flags word that leaves the automatic pass's shown bit clear.
        if (e.sprite && !e.sprite->shared)
            continue;
        DrawEntry(d, e, aspect);
    }
    // Additive blending for the effects: they brighten what is below instead of covering it.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawScenarioEffects();
    DrawCurtain(d, s, back.width, back.height);
    // DrawCurtain can return before it sets any blend factors, so normal blending is restored here
    // whatever it did.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// Copies the back buffer, or the texture of an existing layer, into a new layer centred on the
// content area. The old layers of the name are removed last, so an early return leaves them
// untouched. A missing source layer returns 1, which SUCCEEDED accepts although no layer was made.
HRESULT CaptureScreenLayer(const char16_t* name_in, const char16_t* source_name,
                           std::int32_t priority, double scale) {
    gfx::Device* d = Device();
    if (!d)
        return E_FAIL;
    // Rejects NaN, infinity, zero and negative scales before they reach the conversions to
    // unsigned sizes below.
    if (!std::isfinite(scale) || scale <= 0.0)
        return E_INVALIDARG;
    const std::u16string name = name_in ? std::u16string(name_in) : std::u16string(u"BG");
    // The source is held before the layers of the name go, so that a layer
    // can be captured into its own name.
    Ref<gfx::Surface> source;
    Ref<D3DTexture> source_texture;
    std::uint32_t width = 0, height = 0;
    if (source_name) {
        CLayer* from = FindLayer(source_name);
        if (!from)
            return 1;
        source_texture = from->texture;
        source = LevelZero(source_texture.get());
        if (!source)
            return E_FAIL;
        D3DSURFACE_DESC desc{};
        source->GetDesc(&desc);
        width = desc.Width;
        height = desc.Height;
    } else {
        BackBuffer back;
        if (!GetBack(d, back))
            return E_FAIL;
        source = back.surface;
        width = back.width;
        height = back.height;
    }
    // Capped before the conversion, then truncated: 1920x1080 at 0.5 gives 960x540, and a width of
    // 4000 at 5 gives 16384 instead of 20000. A small scale can truncate to 0, which the next test
    // refuses.
    const auto w = static_cast<std::uint32_t>(std::min(width * scale, 16384.0));
    const auto h = static_cast<std::uint32_t>(std::min(height * scale, 16384.0));
    if (w == 0 || h == 0)
        return E_INVALIDARG;
    Ref<D3DTexture> texture;
    HRESULT hr = D3D_CreateTexture(w, texture.out(), h, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                   D3DPOOL_DEFAULT);
    if (FAILED(hr))
        return hr;
    // The texture's size is a divisor further down, so a zero must not get past here.
    if (!texture || texture->texture_width == 0 || texture->texture_height == 0)
        return E_FAIL;
    Ref<gfx::Surface> target = LevelZero(texture.get());
    if (!target)
        return E_FAIL;
    // Fills just the w by h corner of a texture that may be larger. The coordinates given to
    // MakeQuad stop at the same edge: 960 in a 1024 texture gives 0.9375.
    const RECT whole = {0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    hr = CopySurface(d, source.get(), nullptr, target.get(), &whole,
                     scale == 1.0 ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    if (FAILED(hr))
        return hr;
    Ref<CLayer> layer = Ref<CLayer>::adopt(new CLayer());
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    layer->texture = texture;
    layer->flags |= D3DPlane::kHasTexture;
    hr = layer_detail::MakeQuad(*layer, fw, fh, layer->color,
                                fw / static_cast<float>(texture->texture_width),
                                fh / static_cast<float>(texture->texture_height));
    if (FAILED(hr))
        return hr;
    layer->size[0] = fw;
    layer->size[1] = fh;
    layer->width = w;
    layer->height = h;
    layer->pivot[0] = fw / 2.0f;
    layer->pivot[1] = fh / 2.0f;
    const RECT& g = Shell.ContentRect;
    // The middle of the content rectangle, rounded to whole pixels: 0 to 1365 gives 682.5, which
    // becomes 683. The pivot above is the middle of the picture.
    layer->position[0] = layer->base_position[0] = std::round((g.left + g.right) / 2.0f);
    layer->position[1] = layer->base_position[1] = std::round((g.top + g.bottom) / 2.0f);
    layer->flags |= D3DPlane::kTransformChanged;
    // Only a capture that succeeded replaces the layers of its name (every
    // layer when no name was given).
    RemoveLayers(name_in ? name.c_str() : nullptr);
    layer_detail::AppendEntry(0, name, std::move(layer), priority);
    return S_OK;
}

HRESULT CopyBackBufferToLayer(CLayer* layer) {
    gfx::Device* d = Device();
    if (!d || !layer)
        return E_FAIL;
    BackBuffer back;
    Ref<gfx::Surface> target = LevelZero(layer->texture.get());
    if (!target || !GetBack(d, back))
        return E_FAIL;
    // Null rectangles mean whole surfaces, so the picture is stretched when the sizes differ,
    // hence the linear filter.
    return CopySurface(d, back.surface.get(), nullptr, target.get(), nullptr, D3DTEXF_LINEAR);
}

// Redraws the scenario first, so that a capture of the back buffer shows the current layers. A
// negative priority becomes 1. The name and the refresh are recorded even when the capture fails,
// and an interval that is not positive and finite leaves an earlier refresh as it was.
HRESULT ScriptCapture(const char16_t* name, const char16_t* source, std::int32_t priority,
                      double scale, double interval) {
    DrawScenarioLayers(scale);
    const HRESULT hr = CaptureScreenLayer(name, source, priority < 0 ? 1 : priority, scale);
    ScenarioLayerState& state = ScenarioLayers();
    state.current_layer_name = name ? std::u16string(name) : std::u16string(u"BG");
    if (interval > 0.0 && std::isfinite(interval)) {
        state.refresh_target = state.current_layer_name;
        state.refresh_interval = interval;
        state.refresh_accumulator = 0.0;
    }
    return hr;
}

// Does not add time itself; it compares what has collected in refresh_accumulator with the
// interval.
void RunPeriodicLayerStep() {
    ScenarioLayerState& state = ScenarioLayers();
    if (state.refresh_interval <= 0.0)
        return;
    // Looked up before the time is checked, so the refresh switches itself off as soon as its
    // layer is gone, even when no copy is due.
    CLayer* layer = FindLayer(state.refresh_target);
    if (!layer) {
        state.refresh_interval = 0.0;
        return;
    }
    if (state.refresh_accumulator < state.refresh_interval)
        return;
    // Whatever time collected, one copy; only the part below an interval is
    // kept.
    state.refresh_accumulator = std::fmod(state.refresh_accumulator, state.refresh_interval);
    CopyBackBufferToLayer(layer);
}

// Freezes the current picture in a layer named FADE, which replaces an earlier one, and gives it
// timed items so that it can go away over whatever is drawn next. False means that no such layer
// could be set up.
bool FadeOutScreen(double seconds) {
    DrawScenarioLayers(1.0);
    if (FAILED(CaptureScreenLayer(u"FADE", nullptr, 0, 1.0)))
        return false;
    LayerEntry* entry = FindLayerEntry(u"FADE");
    if (!entry || !entry->layer)
        return false;
    // Written straight into the entry, so it takes effect at the next SortLayers, which
    // DrawScenarioLayers calls before drawing.
    entry->priority = 199;
    std::vector<LayerItem> items;
    items.emplace_back(4, 0, seconds, 0.0f, 0.0f);
    items.emplace_back(10, 0, 0.0);
    SetLayerItems(entry->layer.get(), items, 0);
    return true;
}
