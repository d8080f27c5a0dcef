#pragma once

// Scope objects through which menu drawing changes device state: each one
// reads the current value when it is made, sets the value the menu needs,
// and puts the old value back when it goes, but only what it could read.
// Failed sets are ignored; the clip scope alone looks at the results, to
// choose between the scissor test and the viewport. The device is the
// device owner's (g_D3DApplication); without one nothing is read or set.
// User-interface thread only; scopes restore in reverse construction order.

#include <cstdint>
#include <optional>

#include "device/gfx/d3d_constants.h"
#include "device/gfx/d3d_records.h"

namespace gfx {
class BaseTexture;
class Device;
class IndexBuffer;
class VertexBuffer;
}  // namespace gfx

namespace menu2 {

// The device the scopes work on; null without a device owner or device.
gfx::Device* ScopeDevice();

// One render state: the constructor reads it and, unless restore-only, sets
// `value`; the destructor sets the saved value when the read succeeded.
class CStateHolder {
public:
    CStateHolder(D3DRENDERSTATETYPE state, std::uint32_t value);
    ~CStateHolder();
    CStateHolder(const CStateHolder&) = delete;
    CStateHolder& operator=(const CStateHolder&) = delete;

protected:
    struct RestoreOnly {};
    CStateHolder(D3DRENDERSTATETYPE state, RestoreOnly);

private:
    gfx::Device* device_;
    D3DRENDERSTATETYPE state_;
    std::uint32_t saved_ = 0;
    bool read_ = false;
};

// A render state whose value is fixed by the holder's kind.
template <D3DRENDERSTATETYPE State, std::uint32_t Value>
class CFixedRenderStateHolder : public CStateHolder {
public:
    CFixedRenderStateHolder() : CStateHolder(State, Value) {}
};

// A render state whose value the caller gives.
template <D3DRENDERSTATETYPE State>
class CGivenRenderStateHolder : public CStateHolder {
public:
    explicit CGivenRenderStateHolder(std::uint32_t value) : CStateHolder(State, value) {}
};

// A render state that is only saved and restored.
template <D3DRENDERSTATETYPE State>
class CRestoreRenderStateHolder : public CStateHolder {
public:
    CRestoreRenderStateHolder() : CStateHolder(State, RestoreOnly{}) {}
};

using CCullModeHolder = CGivenRenderStateHolder<D3DRS_CULLMODE>;
using CLightingHolder = CFixedRenderStateHolder<D3DRS_LIGHTING, 0>;
using CZEnableHolder = CGivenRenderStateHolder<D3DRS_ZENABLE>;
using CZWriteEnableHolder = CFixedRenderStateHolder<D3DRS_ZWRITEENABLE, 0>;
using CZFuncHolder = CGivenRenderStateHolder<D3DRS_ZFUNC>;
using CSrcBlendHolder = CFixedRenderStateHolder<D3DRS_SRCBLEND, D3DBLEND_SRCALPHA>;
using CDestBlendHolder = CGivenRenderStateHolder<D3DRS_DESTBLEND>;
using CBlendOpHolder = CFixedRenderStateHolder<D3DRS_BLENDOP, D3DBLENDOP_ADD>;
using CAlphaBlendEnableHolder = CFixedRenderStateHolder<D3DRS_ALPHABLENDENABLE, 1>;
using CAlphaTestEnableHolder = CGivenRenderStateHolder<D3DRS_ALPHATESTENABLE>;
using CAlphaFuncHolder = CGivenRenderStateHolder<D3DRS_ALPHAFUNC>;
using CAlphaRefHolder = CGivenRenderStateHolder<D3DRS_ALPHAREF>;
using CScissorTestEnableHolder = CGivenRenderStateHolder<D3DRS_SCISSORTESTENABLE>;
using CStencilEnableHolder = CGivenRenderStateHolder<D3DRS_STENCILENABLE>;
using CStencilRefHolder = CRestoreRenderStateHolder<D3DRS_STENCILREF>;
using CStencilMaskHolder = CFixedRenderStateHolder<D3DRS_STENCILMASK, 0xFFFFFFFFu>;
using CStencilWriteMaskHolder = CFixedRenderStateHolder<D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu>;
using CStencilFuncHolder = CFixedRenderStateHolder<D3DRS_STENCILFUNC, D3DCMP_ALWAYS>;
using CStencilFailHolder = CFixedRenderStateHolder<D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP>;
using CStencilZFailHolder = CGivenRenderStateHolder<D3DRS_STENCILZFAIL>;
using CStencilPassHolder = CFixedRenderStateHolder<D3DRS_STENCILPASS, D3DSTENCILOP_KEEP>;

// One state of sampler 0, as CStateHolder.
class CSamplerStateHolder {
public:
    CSamplerStateHolder(D3DSAMPLERSTATETYPE type, std::uint32_t value);
    ~CSamplerStateHolder();
    CSamplerStateHolder(const CSamplerStateHolder&) = delete;
    CSamplerStateHolder& operator=(const CSamplerStateHolder&) = delete;

protected:
    struct RestoreOnly {};
    CSamplerStateHolder(D3DSAMPLERSTATETYPE type, RestoreOnly);

private:
    gfx::Device* device_;
    D3DSAMPLERSTATETYPE type_;
    std::uint32_t saved_ = 0;
    bool read_ = false;
};

class CAddressUHolder : public CSamplerStateHolder {
public:
    explicit CAddressUHolder(std::uint32_t value) : CSamplerStateHolder(D3DSAMP_ADDRESSU, value) {}
};
class CAddressVHolder : public CSamplerStateHolder {
public:
    explicit CAddressVHolder(std::uint32_t value) : CSamplerStateHolder(D3DSAMP_ADDRESSV, value) {}
};
class CMagFilterHolder : public CSamplerStateHolder {
public:
    CMagFilterHolder() : CSamplerStateHolder(D3DSAMP_MAGFILTER, RestoreOnly{}) {}
};
class CMinFilterHolder : public CSamplerStateHolder {
public:
    CMinFilterHolder() : CSamplerStateHolder(D3DSAMP_MINFILTER, RestoreOnly{}) {}
};

// The texture of stage 0, restore only; the saved reference is released
// after it was put back.
class CTextureHolder {
public:
    CTextureHolder();
    ~CTextureHolder();
    CTextureHolder(const CTextureHolder&) = delete;
    CTextureHolder& operator=(const CTextureHolder&) = delete;

private:
    gfx::Device* device_;
    gfx::BaseTexture* saved_ = nullptr;
    bool read_ = false;
};

// Stream source 0 (buffer, offset, stride), restore only; the saved buffer's
// reference is released after it was put back.
class CStreamSourceHolder {
public:
    CStreamSourceHolder();
    ~CStreamSourceHolder();
    CStreamSourceHolder(const CStreamSourceHolder&) = delete;
    CStreamSourceHolder& operator=(const CStreamSourceHolder&) = delete;

private:
    gfx::Device* device_;
    gfx::VertexBuffer* buffer_ = nullptr;
    std::uint32_t offset_ = 0;
    std::uint32_t stride_ = 0;
    bool read_ = false;
};

// The scissor rectangle, restore only.
class CScissorRectHolder {
public:
    CScissorRectHolder();
    ~CScissorRectHolder();
    CScissorRectHolder(const CScissorRectHolder&) = delete;
    CScissorRectHolder& operator=(const CScissorRectHolder&) = delete;

private:
    gfx::Device* device_;
    RECT saved_{};
    bool read_ = false;
};

// The device layer's depth of screen-space quads (D3D_Depth2D), restore only.
class CDepth2DHolder {
public:
    CDepth2DHolder();
    ~CDepth2DHolder();
    CDepth2DHolder(const CDepth2DHolder&) = delete;
    CDepth2DHolder& operator=(const CDepth2DHolder&) = delete;

private:
    float saved_;
};

// The texture reduction divisor (D3D_TextureSizeDivisor), restore only: the
// saved value comes back, but never below 1.
class CTextureDivisorHolder {
public:
    CTextureDivisorHolder();
    ~CTextureDivisorHolder();
    CTextureDivisorHolder(const CTextureDivisorHolder&) = delete;
    CTextureDivisorHolder& operator=(const CTextureDivisorHolder&) = delete;

private:
    std::int32_t saved_;
};

// MINFILTER and MAGFILTER of sampler 0 set to one filter (1 point, 2
// linear); MAGFILTER is restored first, then MINFILTER.
class CFilterScope {
public:
    explicit CFilterScope(std::uint32_t filter);
    ~CFilterScope();
    CFilterScope(const CFilterScope&) = delete;
    CFilterScope& operator=(const CFilterScope&) = delete;

private:
    gfx::Device* device_;
    std::uint32_t min_ = 0;
    bool min_read_ = false;
    std::uint32_t mag_ = 0;
    bool mag_read_ = false;
};

// The full 2D state block around a whole 2D drawing pass: 29 steps set in
// order (culling off counter-clockwise, no lighting, depth test ALWAYS
// without writes, source-alpha blending, no alpha test, no scissor, no
// stencil, wrap addressing, point or linear filtering, no stream source or
// index buffer, texture and vertex format saved, divisor 1), undone in the
// reverse order.
class CStateScope2D {
public:
    explicit CStateScope2D(bool linear_filter);
    ~CStateScope2D();
    CStateScope2D(const CStateScope2D&) = delete;
    CStateScope2D& operator=(const CStateScope2D&) = delete;

    static constexpr int kRenderStateCount = 21;

private:
    struct Saved {
        std::uint32_t value = 0;
        bool read = false;
    };
    gfx::Device* device_;
    Saved render_[kRenderStateCount];
    Saved address_u_;
    Saved address_v_;
    std::optional<CFilterScope> filters_;  // made in order, after ADDRESSV
    gfx::VertexBuffer* stream_ = nullptr;
    std::uint32_t stream_offset_ = 0;
    std::uint32_t stream_stride_ = 0;
    bool stream_read_ = false;
    gfx::IndexBuffer* indices_ = nullptr;
    bool indices_read_ = false;
    gfx::BaseTexture* texture_ = nullptr;
    bool texture_read_ = false;
    std::uint32_t fvf_ = 0;
    bool fvf_read_ = false;
    std::int32_t divisor_;
};

// Limits drawing to a rectangle of integer pixels: with the scissor test
// when the device offers it (caps.RasterCaps has D3DPRASTERCAPS_SCISSORTEST),
// else with a viewport {R, MinZ 0, MaxZ 1000}; when neither is available or
// the device refuses, drawing stays unclipped. The caller's rectangle must
// outlive the scope.
class CClipScope {
public:
    explicit CClipScope(const RECT* rect);
    ~CClipScope();
    CClipScope(const CClipScope&) = delete;
    CClipScope& operator=(const CClipScope&) = delete;

    // Puts the device back as it was, then clips to `rect`.
    void ChangeRect(const RECT* rect);
    // Clips again with the stored rectangle when it is not applied yet.
    void Reapply();

    bool scissor_in_use() const { return scissor_in_use_; }
    bool viewport_in_use() const { return viewport_in_use_; }

private:
    void Apply();
    void RestoreScissor();
    void RestoreViewport();

    gfx::Device* device_;
    std::uint32_t scissor_enable_ = 0;
    bool scissor_enable_read_ = false;
    bool scissor_enable_set_ = false;  // cleared with the scissor-in-use mark
    RECT scissor_{};
    bool scissor_read_ = false;
    bool scissor_in_use_ = false;
    D3DVIEWPORT9 viewport_{};
    bool viewport_read_ = false;
    bool viewport_in_use_ = false;
    const RECT* rect_ = nullptr;
    std::int32_t pending_ = -1;  // -1 after construction, 0 once applied
};

}  // namespace menu2
