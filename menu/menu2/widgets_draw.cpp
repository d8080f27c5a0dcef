// The per-frame draw of the widget container: back to front, with stencil
// masking between layers when the depth buffer has a stencil, and the
// tooltip balloon last.

#include <algorithm>
#include <memory>

#include "base/lock.h"
#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/gfx.h"
#include "menu/menu2/menu_globals.h"
#include "menu/menu2/state_scopes.h"
#include "menu/menu2/widgets.h"

namespace menu2 {
namespace {

// The stencil's largest value by depth-stencil format; 0 for none.
std::uint32_t StencilMaxOf(D3DFORMAT format) {
    // A format with n stencil bits holds values up to 2^n - 1, so 4 bits give 15. The 0 for a
    // format without a case here leaves Draw on its plain path.
    switch (format) {
        case D3DFMT_D15S1:
            return 1;
        case D3DFMT_D24X4S4:
            return 15;
        case D3DFMT_D24S8:
            return 255;
        default:
            return 0;
    }
}

// Calls the widget's Draw holding a share of it, so that a widget that lets
// go of itself inside its Draw lives to the end of the call.
void DrawWidget(CWidget* w, bool stencil_pass) {
    const std::shared_ptr<CWidget> hold = w->weak_from_this().lock();
    w->Draw(stencil_pass);
}

}  // namespace

void CWidgets::Draw() {
    CCriticalSectionScope lock(GetWidgetsLock());
    if (entries.empty()) {
        DrawBalloon();
        return;
    }
    gfx::Device* device = ScopeDevice();
    bool balloon_drawn = false;
    {
        const CStateScope2D snapshot(false);
        const CDepth2DHolder depth;
        D3D_Depth2D = 0.0f;

        if (stencilState == 0 && device) {
            gfx::Surface* surface = nullptr;
            D3DSURFACE_DESC desc{};
            // Set before the test so that a failure at any step sticks: only state 0 is tested,
            // and later frames go straight to the plain path. Without a device the state stays 0
            // and the test waits for a later frame.
            stencilState = -1;
            if (SUCCEEDED(device->GetDepthStencilSurface(&surface)) && surface &&
                SUCCEEDED(surface->GetDesc(&desc))) {
                stencilMax = StencilMaxOf(desc.Format);
                if (stencilMax != 0)
                    stencilState = 1;
            }
            // GetDepthStencilSurface adds a reference, which has to be given back even when
            // GetDesc fails.
            if (surface)
                surface->Release();
        }

        SortIfDirty();
        const auto pending = [this](const CWidget* w) {
            return w->lastDrawnFrame != frameSerial && w->IsVisible();
        };
        // Counts runs of equal group, which works only because the sort above puts a group's
        // widgets side by side. Visible groups 1, 3, 3 from the back make two layers. A single
        // layer has nothing to mask.
        std::int32_t layers = 0;
        if (stencilState > 0 && device) {
            bool first = true;
            std::uint32_t last_group = 0;
            Walk(false, [&](CWidget* w) {
                if (!pending(w))
                    return false;
                if (first || w->group != last_group)
                    ++layers;
                first = false;
                last_group = w->group;
                return false;
            });
        }

        if (stencilState > 0 && device && layers > 1) {
            device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
            const CAlphaTestEnableHolder alpha_test(1);
            const CAlphaFuncHolder alpha_func(D3DCMP_GREATER);
            const CAlphaRefHolder alpha_ref(0);
            const CZEnableHolder z_enable(1);
            const CZWriteEnableHolder z_write;
            // No pixel passes this depth test, so colour and depth stay untouched and the z-fail
            // operation below writes the reference instead. The alpha test throws out fully
            // transparent pixels, so they mark nothing.
            const CZFuncHolder z_func(D3DCMP_NEVER);
            const CStencilEnableHolder stencil_enable(1);
            const CStencilMaskHolder stencil_mask;
            const CStencilWriteMaskHolder stencil_write_mask;
            const CStencilFuncHolder stencil_func;
            const CStencilFailHolder stencil_fail;
            const CStencilZFailHolder stencil_zfail(D3DSTENCILOP_REPLACE);
            const CStencilPassHolder stencil_pass;
            const CStencilRefHolder stencil_ref;

            const std::int32_t top = static_cast<std::int32_t>(stencilMax);
            // The largest value is kept for the active group, and lower layers stop one short of
            // it. With 255 and three layers ref starts at 252 and the layers get 253, 254 and 255.
            // With 15 and twenty layers the lower ones count up from 2 and then share 14. With a
            // one-bit stencil all lower layers share 0.
            const std::int32_t limit = std::max(top - 1, 0);
            const std::uint32_t active =
                entries.empty() || !entries.front().item ? 0 : entries.front().item->group;

            // Mask pass: only the stencil takes each layer's reference.
            std::int32_t ref = std::max(top - layers, 1);
            bool first = true;
            std::uint32_t last_group = 0;
            Walk(false, [&](CWidget* w) {
                if (!pending(w))
                    return false;
                if (first || w->group != last_group)
                    ref = std::min(ref + 1, limit);
                first = false;
                last_group = w->group;
                device->SetRenderState(D3DRS_STENCILREF, w->group == active
                                                             ? stencilMax
                                                             : static_cast<std::uint32_t>(ref));
                w->lastDrawnFrame = frameSerial;
                // Taken before the call, because afterwards w may point to a destroyed widget. For
                // a widget that no shared pointer owned to begin with, expiry says nothing, hence
                // `shared`.
                const std::weak_ptr<CWidget> alive = w->weak_from_this();
                const bool shared = !alive.expired();
                DrawWidget(w, true);
                // Drawn again by the colour pass (unless it went away).
                if (!shared || !alive.expired())
                    --w->lastDrawnFrame;
                return false;
            });

            // From here pixels reach the colour buffer and the stencil is only read: an operation
            // other than KEEP would overwrite the mask that later layers are tested against.
            device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
            device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
            device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
            device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);

            // Colour pass: a lower layer draws only where no upper one lies.
            ref = std::max(top - layers, 1);
            // Makes the group left over from the mask pass harmless. ref has to start and step as
            // it did there, or a layer would be tested with another layer's number.
            first = true;
            Walk(false, [&](CWidget* w) {
                if (!pending(w))
                    return false;
                if (first || w->group != last_group)
                    ref = std::min(ref + 1, limit);
                first = false;
                last_group = w->group;
                if (w->group == active) {
                    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
                } else {
                    // Passes where the reference is at least the stored value: a layer with 253
                    // stays out of pixels marked 254 or 255 but draws over its own. Widgets of one
                    // layer share a number and so overlap in plain draw order.
                    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_GREATEREQUAL);
                    device->SetRenderState(D3DRS_STENCILREF, static_cast<std::uint32_t>(ref));
                }
                w->lastDrawnFrame = frameSerial;
                DrawWidget(w, false);
                return false;
            });

            // With the stencil back at 0 the balloon passes whichever test the last layer left
            // set, since any reference is at least 0.
            device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
            DrawBalloon();
            balloon_drawn = true;
        } else {
            Walk(false, [&](CWidget* w) {
                if (!pending(w))
                    return false;
                w->lastDrawnFrame = frameSerial;
                DrawWidget(w, false);
                return false;
            });
        }
    }
    if (!balloon_drawn)
        DrawBalloon();
}

void CWidgets::DrawBalloon() {
    if (!balloon)
        return;
    // With depth testing off the balloon covers whatever was drawn before it; the alpha test drops
    // its fully transparent pixels.
    const CZEnableHolder z_enable(0);
    const CZWriteEnableHolder z_write;
    const CZFuncHolder z_func(D3DCMP_LESSEQUAL);
    const CAlphaTestEnableHolder alpha_test(1);
    const CAlphaFuncHolder alpha_func(D3DCMP_GREATER);
    const CAlphaRefHolder alpha_ref(0);
    const CFilterScope filters(D3DTEXF_POINT);
    const CDepth2DHolder depth;
    D3D_Depth2D = 0.0f;
    balloon->Draw();
}

}  // namespace menu2
