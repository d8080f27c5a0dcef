/*
 * Saves drawing state on construction and writes it back on destruction, so that menu code can
 * change it for the length of a block. The small holders cover one setting each, CStateScope2D
 * works through a whole table of them, and CClipScope chooses between two ways of clipping. Scopes
 * that touch the device fetch it once through ScopeDevice and keep the pointer, so the restore
 * goes to the device that was read. Nested scopes must end in reverse order, since each puts back
 * what it saw, which may be a value set by an outer scope.
 */
#include "menu/menu2/state_scopes.h"

#include <algorithm>

#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_buffers.h"
#include "device/texture/d3d_texture.h"

namespace menu2 {

gfx::Device* ScopeDevice() {
    D3DApplication* app = g_D3DApplication;
    return app ? app->device : nullptr;
}

// --- Render and sampler states ------------------------------------------------

CStateHolder::CStateHolder(D3DRENDERSTATETYPE state, std::uint32_t value)
    : CStateHolder(state, RestoreOnly{}) {
    // The delegated constructor has already read the old value, so this set cannot overwrite it
    // unseen. The set happens even when that read failed, and then the new value stays after the
    // holder is gone.
    if (device_)
        device_->SetRenderState(state_, value);
}

CStateHolder::CStateHolder(D3DRENDERSTATETYPE state, RestoreOnly)
    : device_(ScopeDevice()), state_(state) {
    if (device_)
        read_ = SUCCEEDED(device_->GetRenderState(state_, &saved_));
}

CStateHolder::~CStateHolder() {
    if (device_ && read_)
        device_->SetRenderState(state_, saved_);
}

CSamplerStateHolder::CSamplerStateHolder(D3DSAMPLERSTATETYPE type, std::uint32_t value)
    : CSamplerStateHolder(type, RestoreOnly{}) {
    // As with render states, the read in the delegated constructor has to come before this set.
    if (device_)
        device_->SetSamplerState(0, type_, value);
}

CSamplerStateHolder::CSamplerStateHolder(D3DSAMPLERSTATETYPE type, RestoreOnly)
    : device_(ScopeDevice()), type_(type) {
    if (device_)
        read_ = SUCCEEDED(device_->GetSamplerState(0, type_, &saved_));
}

CSamplerStateHolder::~CSamplerStateHolder() {
    if (device_ && read_)
        device_->SetSamplerState(0, type_, saved_);
}

// --- Texture, stream, scissor rectangle ---------------------------------------

CTextureHolder::CTextureHolder() : device_(ScopeDevice()) {
    if (device_)
        read_ = SUCCEEDED(device_->GetTexture(0, &saved_));
}

CTextureHolder::~CTextureHolder() {
    // Put back before the release below, so that the saved reference keeps the texture alive until
    // the device has it again. A saved null is put back too, which unbinds a texture set in the
    // meantime.
    if (device_ && read_)
        device_->SetTexture(0, saved_);
    if (saved_)
        saved_->Release();
}

CStreamSourceHolder::CStreamSourceHolder() : device_(ScopeDevice()) {
    if (device_)
        read_ = SUCCEEDED(device_->GetStreamSource(0, &buffer_, &offset_, &stride_));
}

CStreamSourceHolder::~CStreamSourceHolder() {
    // Buffer, offset and stride come from one read and go back in one call, so a single flag
    // covers all three.
    if (device_ && read_)
        device_->SetStreamSource(0, buffer_, offset_, stride_);
    if (buffer_)
        buffer_->Release();
}

CScissorRectHolder::CScissorRectHolder() : device_(ScopeDevice()) {
    if (device_)
        read_ = SUCCEEDED(device_->GetScissorRect(&saved_));
}

CScissorRectHolder::~CScissorRectHolder() {
    if (device_ && read_)
        device_->SetScissorRect(&saved_);
}

// Works on a global of the device layer, so it saves and restores even without a device.
CDepth2DHolder::CDepth2DHolder() : saved_(D3D_Depth2D) {}

CDepth2DHolder::~CDepth2DHolder() {
    D3D_Depth2D = saved_;
}

CTextureDivisorHolder::CTextureDivisorHolder() : saved_(D3D_TextureSizeDivisor) {}

CTextureDivisorHolder::~CTextureDivisorHolder() {
    // A saved 4 comes back as 4, a saved 0 or negative value as 1.
    D3D_TextureSizeDivisor = std::max<std::int32_t>(saved_, 1);
}

// --- Filter pair ----------------------------------------------------------------

CFilterScope::CFilterScope(std::uint32_t filter) : device_(ScopeDevice()) {
    if (!device_)
        return;
    // Each filter is read just before it is set. The two success flags are separate, so one failed
    // read does not keep the other filter from being restored.
    min_read_ = SUCCEEDED(device_->GetSamplerState(0, D3DSAMP_MINFILTER, &min_));
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    mag_read_ = SUCCEEDED(device_->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag_));
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
}

CFilterScope::~CFilterScope() {
    if (!device_)
        return;
    if (mag_read_)
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, mag_);
    if (min_read_)
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, min_);
}

// --- 2D state block -------------------------------------------------------------

namespace {

// One entry of the table below. CStateScope2D uses the same index for this table and for render_,
// in its constructor and its destructor, so entry i must mean the same state in both.
struct RenderStep {
    D3DRENDERSTATETYPE state;
    std::uint32_t value;
};

// Steps 1 to 21 of the block, in order.
constexpr RenderStep kRenderSteps[CStateScope2D::kRenderStateCount] = {
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_LIGHTING, 0},
    {D3DRS_ZENABLE, 1},
    {D3DRS_ZWRITEENABLE, 0},
    {D3DRS_ZFUNC, D3DCMP_ALWAYS},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_ALPHABLENDENABLE, 1},
    {D3DRS_ALPHATESTENABLE, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_SCISSORTESTENABLE, 0},
    {D3DRS_STENCILENABLE, 0},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFFu},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
};

}  // namespace

// Reads each state and then overwrites it, whether or not the read worked. The texture and the
// vertex format are only saved, for the drawing code to change. The divisor is saved and set to 1
// even without a device.
CStateScope2D::CStateScope2D(bool linear_filter)
    : device_(ScopeDevice()), divisor_(D3D_TextureSizeDivisor) {
    if (device_) {
        for (int i = 0; i < kRenderStateCount; ++i) {
            const RenderStep& step = kRenderSteps[i];
            render_[i].read = SUCCEEDED(device_->GetRenderState(step.state, &render_[i].value));
            device_->SetRenderState(step.state, step.value);
        }
        address_u_.read =
            SUCCEEDED(device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &address_u_.value));
        device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        address_v_.read =
            SUCCEEDED(device_->GetSamplerState(0, D3DSAMP_ADDRESSV, &address_v_.value));
        device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        filters_.emplace(linear_filter ? D3DTEXF_LINEAR : D3DTEXF_POINT);
        stream_read_ =
            SUCCEEDED(device_->GetStreamSource(0, &stream_, &stream_offset_, &stream_stride_));
        device_->SetStreamSource(0, nullptr, 0, 0);
        indices_read_ = SUCCEEDED(device_->GetIndices(&indices_));
        device_->SetIndices(nullptr);
        texture_read_ = SUCCEEDED(device_->GetTexture(0, &texture_));
        fvf_read_ = SUCCEEDED(device_->GetFVF(&fvf_));
    }
    D3D_TextureSizeDivisor = 1;
}

// Goes through the constructor's steps from last to first. The texture, index buffer and vertex
// buffer are each released only after being put back, because the saved reference may be the last
// one holding them.
CStateScope2D::~CStateScope2D() {
    D3D_TextureSizeDivisor = std::max<std::int32_t>(divisor_, 1);
    if (!device_)
        return;
    if (fvf_read_)
        device_->SetFVF(fvf_);
    if (texture_read_)
        device_->SetTexture(0, texture_);
    if (texture_)
        texture_->Release();
    if (indices_read_)
        device_->SetIndices(indices_);
    if (indices_)
        indices_->Release();
    if (stream_read_)
        device_->SetStreamSource(0, stream_, stream_offset_, stream_stride_);
    if (stream_)
        stream_->Release();
    // Ends the filter scope by hand at its place in the reverse order. Left to member destruction
    // it would run only after this body, when the address modes and render states are already
    // back.
    filters_.reset();
    if (address_v_.read)
        device_->SetSamplerState(0, D3DSAMP_ADDRESSV, address_v_.value);
    if (address_u_.read)
        device_->SetSamplerState(0, D3DSAMP_ADDRESSU, address_u_.value);
    for (int i = kRenderStateCount - 1; i >= 0; --i) {
        if (render_[i].read)
            device_->SetRenderState(kRenderSteps[i].state, render_[i].value);
    }
}

// --- Clip scope -----------------------------------------------------------------

CClipScope::CClipScope(const RECT* rect) : device_(ScopeDevice()), rect_(rect) {
    if (!device_)
        return;
    D3DApplication* app = g_D3DApplication;
    // Both reads below have to succeed before scissor_read_ becomes true. Without that flag Apply
    // does not try the scissor test and goes straight to the viewport.
    if (app && (app->caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST)) {
        scissor_enable_read_ =
            SUCCEEDED(device_->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissor_enable_));
        if (scissor_enable_read_)
            scissor_read_ = SUCCEEDED(device_->GetScissorRect(&scissor_));
    }
    viewport_read_ = SUCCEEDED(device_->GetViewport(&viewport_));
    if (pending_ != 0)
        Apply();
}

CClipScope::~CClipScope() {
    if (!device_)
        return;
    RestoreScissor();
    RestoreViewport();
}

// The old clip is undone before the new one is tried. A null rectangle therefore leaves this scope
// without a clip, since Apply then returns without setting anything.
void CClipScope::ChangeRect(const RECT* rect) {
    if (device_) {
        RestoreScissor();
        RestoreViewport();
    }
    rect_ = rect;
    Apply();
}

void CClipScope::Reapply() {
    if (pending_ != 0)
        Apply();
}

void CClipScope::Apply() {
    pending_ = 0;
    if (!device_ || !rect_)
        return;
    const RECT r = *rect_;
    if (scissor_read_) {
        const bool rect_set = SUCCEEDED(device_->SetScissorRect(&r));
        const bool enabled = SUCCEEDED(device_->SetRenderState(D3DRS_SCISSORTESTENABLE, 1));
        scissor_enable_set_ = enabled;
        // The scissor counts as in use only when both calls worked. Otherwise control falls
        // through to the viewport.
        if (rect_set && enabled) {
            scissor_in_use_ = true;
            // Only one of the two limits should be active, so the saved viewport returns once the
            // scissor has taken over. The viewport branch does the same the other way round.
            if (viewport_in_use_) {
                device_->SetViewport(&viewport_);
                viewport_in_use_ = false;
            }
            return;
        }
    }
    if (viewport_read_) {
        D3DVIEWPORT9 vp{};
        vp.X = static_cast<std::uint32_t>(r.left);
        vp.Y = static_cast<std::uint32_t>(r.top);
        // Sizes are differences of the edges: left 10, top 20, right 110 and bottom 70 give a
        // viewport at (10, 20) of 100 by 50. The unsigned casts need a corner that is not negative
        // and edges in ascending order.
        vp.Width = static_cast<std::uint32_t>(r.right - r.left);
        vp.Height = static_cast<std::uint32_t>(r.bottom - r.top);
        vp.MinZ = 0.0f;
        vp.MaxZ = 1000.0f;
        if (SUCCEEDED(device_->SetViewport(&vp))) {
            viewport_in_use_ = true;
            if (scissor_in_use_)
                RestoreScissor();
        }
    }
}

// Writes the saved values back even when the scissor was not in use, so repeated calls only repeat
// the same sets.
void CClipScope::RestoreScissor() {
    if (scissor_read_)
        device_->SetScissorRect(&scissor_);
    if (scissor_enable_read_)
        device_->SetRenderState(D3DRS_SCISSORTESTENABLE, scissor_enable_);
    scissor_in_use_ = false;
    scissor_enable_set_ = false;
}

void CClipScope::RestoreViewport() {
    if (viewport_read_)
        device_->SetViewport(&viewport_);
    viewport_in_use_ = false;
}

}  // namespace menu2
