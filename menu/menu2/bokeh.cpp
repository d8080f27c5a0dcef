/*
 * Softens the scene under a rectangle by copying that part of the back buffer into a render-target
 * texture and drawing it back nine times with small offsets. All bokeh_t objects share one texture
 * through shared_t, which is sized from half the rectangle and made again when it is too small or
 * the device was reset. Draw does the whole job in one call: clamp, size the texture, copy, build
 * the vertices, set the states, draw. InstallFrameMenuBokeh connects this to the frame menus.
 */
#include "menu/menu2/bokeh.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/shell_state.h"
#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/back_buffer.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "menu/menu2/state_scopes.h"
#include "script/menus/frame_menu.h"

namespace menu2 {

namespace {

constexpr std::uint32_t kFirstSide = 512;
constexpr std::uint32_t kSmallestSide = 32;

std::weak_ptr<bokeh_t::shared_t>& SharedBokeh() {
    // Weak, so this static does not keep the texture alive once the last bokeh_t has gone.
    static std::weak_ptr<bokeh_t::shared_t> shared;
    return shared;
}

bool HasScissor() {
    return g_D3DApplication &&
           (g_D3DApplication->caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST) != 0;
}

// A square render-target texture of at least `need` pixels (512 doubled),
// halved on failure down to 32; null when none can be made.
D3DTexture* MakeBokehTexture(std::int32_t need, std::uint32_t* side_out) {
    // A need of 700 starts at 1024, and failures then try 512, 256 and so on down to 32. The
    // result may be smaller than asked, which Draw copes with by shrinking its copy. The upper
    // bound in the loop stops the doubling at 0x40000000.
    std::uint32_t side = kFirstSide;
    while (static_cast<std::int64_t>(side) < need && side < 0x40000000u)
        side *= 2;
    for (; side >= kSmallestSide; side /= 2) {
        D3DTexture* texture = nullptr;
        if (SUCCEEDED(D3D_CreateTexture(side, &texture, side, D3DUSAGE_RENDERTARGET, D3DFMT_UNKNOWN,
                                        D3DPOOL_DEFAULT)) &&
            texture) {
            texture->SetName(u"Bokeh");
            *side_out = side;
            return texture;
        }
    }
    return nullptr;
}

}  // namespace

const SBokehSample* BokehSamples() {
    // The offsets are fixed at first use: at scale 1 the diagonal copies move by 1.25 pixels and
    // the axis copies by 2.5. The centre copy is opaque with a grey of 178 out of 255, the
    // diagonal ones have alpha 63 and the axis ones 31.
    static const std::array<SBokehSample, 9> samples = [] {
        const float s = static_cast<float>(Shell.ScreenScale);
        const float d = 1.25f * s;
        const float f = 2.5f * s;
        return std::array<SBokehSample, 9>{{{0.0f, 0.0f, 0xFFB2B2B2u},
                                            {-d, -d, 0x3FFFFFFFu},
                                            {d, -d, 0x3FFFFFFFu},
                                            {-d, d, 0x3FFFFFFFu},
                                            {d, d, 0x3FFFFFFFu},
                                            {0.0f, -f, 0x1FFFFFFFu},
                                            {0.0f, f, 0x1FFFFFFFu},
                                            {-f, 0.0f, 0x1FFFFFFFu},
                                            {f, 0.0f, 0x1FFFFFFFu}}};
    }();
    return samples.data();
}

bokeh_t::shared_t::shared_t() {
    // The callback keeps a raw pointer to this object, hence the deleted copies and the removal in
    // the destructor.
    D3D_AddDeviceCallback(&shared_t::OnDeviceReset, this);
}

bokeh_t::shared_t::~shared_t() {
    D3D_RemoveDeviceCallback(&shared_t::OnDeviceReset, this);
    texture.reset();
}

void bokeh_t::shared_t::OnDeviceReset(int, int, void* data) {
    auto* self = static_cast<shared_t*>(data);
    // Direct3D 9 cannot reset a device while default-pool textures exist, so the texture has to go
    // here. The phase is not looked at; running this twice does no harm.
    self->texture.reset();
    self->side = 0;
    self->rebuild = true;
    self->maxHalfWidth = 0;
    self->maxHalfHeight = 0;
}

bokeh_t::bokeh_t() {
    std::weak_ptr<shared_t>& weak = SharedBokeh();
    shared = weak.lock();
    if (!shared) {
        shared = std::make_shared<shared_t>();
        weak = shared;
    }
}

bokeh_t::~bokeh_t() = default;

bool bokeh_t::Draw(const RECT& rect, float alpha) {
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (!device)
        return false;
    gfx::BackBuffer back;
    if (FAILED(gfx::GrabBackBuffer(device, back)))
        return false;
    const auto bw = static_cast<std::int32_t>(back.width);
    const auto bh = static_cast<std::int32_t>(back.height);

    // 1. Clamp; half sizes.
    const RECT r{
        std::clamp<std::int32_t>(rect.left, 0, bw), std::clamp<std::int32_t>(rect.top, 0, bh),
        std::clamp<std::int32_t>(rect.right, 0, bw), std::clamp<std::int32_t>(rect.bottom, 0, bh)};
    // Halves round down, so a rectangle one pixel wide or high ends here.
    const std::int32_t hw = (r.right - r.left) / 2;
    const std::int32_t hh = (r.bottom - r.top) / 2;
    if (hw <= 0 || hh <= 0)
        return false;

    // 2. The shared texture grows, never shrinks.
    shared_t& s = *shared;
    // Only a rectangle beyond the recorded maxima gets to the size test. With a side of 512, a
    // half width of 600 asks for a rebuild, which makes 1024.
    if (!s.rebuild && (hw > s.maxHalfWidth || hh > s.maxHalfHeight)) {
        s.maxHalfWidth = std::max(s.maxHalfWidth, hw);
        s.maxHalfHeight = std::max(s.maxHalfHeight, hh);
        if (static_cast<std::int64_t>(s.side) < hw || static_cast<std::int64_t>(s.side) < hh)
            s.rebuild = true;
    }
    if (s.rebuild) {
        s.texture.reset();
        s.side = 0;
        s.maxHalfWidth = hw;
        s.maxHalfHeight = hh;
        std::uint32_t side = 0;
        if (D3DTexture* made = MakeBokehTexture(std::max(hw, hh), &side)) {
            s.texture = SkinTexture(made, smart_ptr::releaser_t{});
            s.side = side;
        }
        // Cleared even when no texture could be made, so a failure is not retried on every frame;
        // a larger rectangle or a device reset brings the next attempt.
        s.rebuild = false;
    }
    if (!s.texture || !s.texture->texture2d())
        return false;

    // 3. Copy the back buffer (with a margin) into the top-left corner.
    const bool scissor = HasScissor();
    const float scale = static_cast<float>(Shell.ScreenScale);
    // At scale 1 the margin is 4 pixels outwards with the scissor test and 4 pixels inwards
    // without it.
    const auto m =
        static_cast<std::int32_t>(scissor ? std::ceil(4.0f * scale) : std::floor(-4.0f * scale));
    const RECT source{std::clamp<std::int32_t>(r.left - m, 0, bw),
                      std::clamp<std::int32_t>(r.top - m, 0, bh),
                      std::clamp<std::int32_t>(r.right + m, 0, bw),
                      std::clamp<std::int32_t>(r.bottom + m, 0, bh)};
    const auto side = static_cast<std::int32_t>(s.side);
    // A copy larger than the texture is squeezed. An 800 by 600 rectangle has a half width of 400
    // and so a side of 512; with margins of 4 the source is 808 by 608 and lands in 512 by 512. A
    // small source is copied at its own size.
    const std::int32_t cw = std::min<std::int32_t>(source.right - source.left, side);
    const std::int32_t ch = std::min<std::int32_t>(source.bottom - source.top, side);
    // An inward margin can use up a narrow rectangle: 6 pixels wide with 4 taken from both sides
    // leaves -2.
    if (cw <= 0 || ch <= 0)
        return false;
    Ref<gfx::Surface> target;
    if (FAILED(s.texture->texture2d()->GetSurfaceLevel(0, target.out())) || !target)
        return false;
    const RECT destination{0, 0, cw, ch};
    if (FAILED(device->StretchRect(back.surface.get(), &source, target.get(), &destination,
                                   D3DTEXF_LINEAR)))
        return false;

    // 4. Nine copies of one quad, two triangles each.
    const float l = static_cast<float>(r.left) - 0.5f;
    const float t = static_cast<float>(r.top) - 0.5f;
    const float rr = static_cast<float>(r.right) - 0.5f;
    const float b = static_cast<float>(r.bottom) - 0.5f;
    // The copy may fill only a corner of the texture: 108 of 512 pixels give a u of about 0.21.
    const float u1 = static_cast<float>(cw) / static_cast<float>(side);
    const float v1 = static_cast<float>(ch) / static_cast<float>(side);
    std::array<SSkinVertex, 54> vertices{};
    const SBokehSample* samples = BokehSamples();
    for (int k = 0; k < 9; ++k) {
        const SBokehSample& sample = samples[k];
        // Only the alpha byte is scaled, so the grey of the centre copy stays. Alpha 63 at 0.5
        // gives 31.5, cut to 31; the negated test also turns a NaN into 0.
        const float a = static_cast<float>(sample.colour >> 24) * alpha;
        const std::uint32_t byte =
            !(a > 0.0f) ? 0u : static_cast<std::uint32_t>(std::min(std::trunc(a), 255.0f));
        const std::uint32_t colour = (byte << 24) | (sample.colour & 0x00FFFFFFu);
        const SSkinVertex quad[4] = {{l + sample.x, t + sample.y, 0.0f, 1.0f, colour, 0.0f, 0.0f},
                                     {rr + sample.x, t + sample.y, 0.0f, 1.0f, colour, u1, 0.0f},
                                     {rr + sample.x, b + sample.y, 0.0f, 1.0f, colour, u1, v1},
                                     {l + sample.x, b + sample.y, 0.0f, 1.0f, colour, 0.0f, v1}};
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            vertices[6 * k + i] = quad[order[i]];
    }

    // 5. The states, all put back afterwards.
    CMagFilterHolder mag;
    CMinFilterHolder min;
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    CAddressUHolder address_u(D3DTADDRESS_CLAMP);
    CAddressVHolder address_v(D3DTADDRESS_CLAMP);
    CCullModeHolder cull(D3DCULL_NONE);
    CLightingHolder lighting;
    CZEnableHolder z_enable(0);
    CZWriteEnableHolder z_write;
    CZFuncHolder z_func(D3DCMP_ALWAYS);
    CAlphaBlendEnableHolder blend;
    CSrcBlendHolder src_blend;
    CDestBlendHolder dest_blend(D3DBLEND_INVSRCALPHA);
    CBlendOpHolder blend_op;
    CAlphaTestEnableHolder alpha_test(0);
    CScissorTestEnableHolder scissor_test(scissor ? 1 : 0);
    CTextureHolder texture_holder;
    std::uint32_t saved_fvf = 0;
    // The vertex format has no holder here, so it is restored by hand, and only when reading it
    // worked; otherwise the 0 would be set.
    const bool fvf_read = SUCCEEDED(device->GetFVF(&saved_fvf));
    device->SetFVF(kSkinFVF);
    const HRESULT set = device->SetTexture(0, s.texture->texture);
    if (FAILED(set))
        LogPrintf("%s: %s", "D3D_SetTexture", GetHResultText(set).c_str());

    // 6. and 7. Clipped to the rectangle, in one call.
    {
        CScissorRectHolder scissor_rect;
        // The offset copies reach up to 2.5 scaled pixels past the rectangle; the scissor cuts
        // that fringe off.
        if (scissor)
            device->SetScissorRect(&r);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 18, vertices.data(), sizeof(SSkinVertex));
    }
    if (fvf_read)
        device->SetFVF(saved_fvf);
    return true;
}

bool DrawBokeh(std::shared_ptr<bokeh_t>& holder, const RECT& rect, float alpha) {
    if (!holder)
        holder = std::make_shared<bokeh_t>();
    return holder->Draw(rect, alpha);
}

void InstallFrameMenuBokeh() {
    FrameMenuGlobals().neighbours.draw_bokeh = [](BokehHolder& holder, const RECT& rect) {
        // The holder stores an untyped pointer, so the cast relies on nothing but a bokeh_t being
        // put there.
        std::shared_ptr<bokeh_t> bokeh = std::static_pointer_cast<bokeh_t>(holder.instance);
        DrawBokeh(bokeh, rect, 1.0f);
        // Stored back so that the object made on the first call, and the shared texture with it,
        // lives on to the next frame.
        holder.instance = bokeh;
    };
}

}  // namespace menu2
