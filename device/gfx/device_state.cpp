/*
 * Stores pipeline state in flat arrays, plus a map for lights, and answers reads from them without
 * calling a graphics API. Numbered states are first checked or mapped to an array slot, and a bad
 * number returns D3DERR_INVALIDCALL before anything is written. The table of render state defaults
 * has two jobs: Reset loads it, and the validity test is built from it. Texture slots own one
 * reference each, taken in SetTexture and given back when the slot is replaced, on Reset and in
 * the destructor.
 */
#include "device/gfx/device_state.h"

#include <bit>

#include "device/gfx/gfx.h"

namespace gfx {
namespace {

constexpr std::uint32_t FloatBits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// One row of the defaults table. A state without a row is rejected by SetRenderState and
// GetRenderState, because the validity table is filled from the same rows.
struct RenderDefault {
    D3DRENDERSTATETYPE state;
    std::uint32_t value;
};

// Every render state with Direct3D 9's default (D3DRS_ZENABLE is set by
// Reset from the depth buffer).
constexpr RenderDefault kRenderDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_FALSE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, 1},
    {D3DRS_ALPHATESTENABLE, 0},
    {D3DRS_LASTPIXEL, 1},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, 0},
    {D3DRS_ALPHABLENDENABLE, 0},
    {D3DRS_FOGENABLE, 0},
    {D3DRS_SPECULARENABLE, 0},
    {D3DRS_FOGCOLOR, 0},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
    {D3DRS_FOGSTART, FloatBits(0.0f)},
    {D3DRS_FOGEND, FloatBits(1.0f)},
    {D3DRS_FOGDENSITY, FloatBits(1.0f)},
    {D3DRS_RANGEFOGENABLE, 0},
    {D3DRS_STENCILENABLE, 0},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFFu},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
    {D3DRS_WRAP0, 0},
    {D3DRS_WRAP1, 0},
    {D3DRS_WRAP2, 0},
    {D3DRS_WRAP3, 0},
    {D3DRS_WRAP4, 0},
    {D3DRS_WRAP5, 0},
    {D3DRS_WRAP6, 0},
    {D3DRS_WRAP7, 0},
    {D3DRS_CLIPPING, 1},
    {D3DRS_LIGHTING, 1},
    {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
    {D3DRS_COLORVERTEX, 1},
    {D3DRS_LOCALVIEWER, 1},
    {D3DRS_NORMALIZENORMALS, 0},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_VERTEXBLEND, 0},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_POINTSIZE, FloatBits(1.0f)},
    {D3DRS_POINTSIZE_MIN, FloatBits(1.0f)},
    {D3DRS_POINTSPRITEENABLE, 0},
    {D3DRS_POINTSCALEENABLE, 0},
    {D3DRS_POINTSCALE_A, FloatBits(1.0f)},
    {D3DRS_POINTSCALE_B, FloatBits(0.0f)},
    {D3DRS_POINTSCALE_C, FloatBits(0.0f)},
    {D3DRS_MULTISAMPLEANTIALIAS, 1},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu},
    {D3DRS_PATCHEDGESTYLE, 0},
    {D3DRS_DEBUGMONITORTOKEN, 0},
    {D3DRS_POINTSIZE_MAX, FloatBits(64.0f)},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, 0},
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_TWEENFACTOR, FloatBits(0.0f)},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONDEGREE, 3},  // cubic
    {D3DRS_NORMALDEGREE, 1},    // linear
    {D3DRS_SCISSORTESTENABLE, 0},
    {D3DRS_SLOPESCALEDEPTHBIAS, 0},
    {D3DRS_ANTIALIASEDLINEENABLE, 0},
    {D3DRS_MINTESSELLATIONLEVEL, FloatBits(1.0f)},
    {D3DRS_MAXTESSELLATIONLEVEL, FloatBits(1.0f)},
    {D3DRS_ADAPTIVETESS_X, FloatBits(0.0f)},
    {D3DRS_ADAPTIVETESS_Y, FloatBits(0.0f)},
    {D3DRS_ADAPTIVETESS_Z, FloatBits(1.0f)},
    {D3DRS_ADAPTIVETESS_W, FloatBits(0.0f)},
    {D3DRS_ENABLEADAPTIVETESSELLATION, 0},
    {D3DRS_TWOSIDEDSTENCILMODE, 0},
    {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_COLORWRITEENABLE1, 0xF},
    {D3DRS_COLORWRITEENABLE2, 0xF},
    {D3DRS_COLORWRITEENABLE3, 0xF},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFFu},
    {D3DRS_SRGBWRITEENABLE, 0},
    {D3DRS_DEPTHBIAS, 0},
    {D3DRS_WRAP8, 0},
    {D3DRS_WRAP9, 0},
    {D3DRS_WRAP10, 0},
    {D3DRS_WRAP11, 0},
    {D3DRS_WRAP12, 0},
    {D3DRS_WRAP13, 0},
    {D3DRS_WRAP14, 0},
    {D3DRS_WRAP15, 0},
    {D3DRS_SEPARATEALPHABLENDENABLE, 0},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
};

// Built at compile time from the defaults, so a state added there becomes valid without a second
// list to maintain.
struct ValidityTable {
    bool render[256] = {};
    constexpr ValidityTable() {
        for (const RenderDefault& d : kRenderDefaults)
            render[d.state] = true;
    }
};
constexpr ValidityTable kValid;

// The valid numbers have gaps, so a plain upper bound would not do: D3DTSS_TEXCOORDINDEX is 11 and
// D3DTSS_BUMPENVLSCALE 22, and 12 to 21 are refused. The highest valid number, D3DTSS_CONSTANT,
// must stay below kStageStateLimit, as it indexes a stage's array directly.
constexpr bool IsValidStageState(std::uint32_t type) {
    return (type >= D3DTSS_COLOROP && type <= D3DTSS_TEXCOORDINDEX) ||
           type == D3DTSS_BUMPENVLSCALE || type == D3DTSS_BUMPENVLOFFSET ||
           type == D3DTSS_TEXTURETRANSFORMFLAGS || type == D3DTSS_COLORARG0 ||
           type == D3DTSS_ALPHAARG0 || type == D3DTSS_RESULTARG || type == D3DTSS_CONSTANT;
}

// Sampler states run without gaps from 1 to 13, so 0 is refused and a kSamplerStateLimit of 14
// leaves room for the last one.
constexpr bool IsValidSamplerState(std::uint32_t type) {
    return type >= D3DSAMP_ADDRESSU && type <= D3DSAMP_DMAPOFFSET;
}

constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

}  // namespace

// Starts with a zero-size viewport and scissor rectangle. The texture slots are already null from
// their member initialiser, so Reset finds nothing to release.
DeviceState::DeviceState() {
    Reset(false, 0, 0);
}

DeviceState::~DeviceState() {
    ReleaseTextures();
}

bool DeviceState::IsValidRenderState(std::uint32_t state) {
    return state < kRenderStateLimit && kValid.render[state];
}

// Packs the scattered sampler numbers into consecutive slots: 0 to 15 keep their number, and
// D3DDMAPSAMPLER (256) with the four vertex samplers after it take 16 to 20. Thus
// D3DVERTEXTEXTURESAMPLER0, 257, becomes 16 + 1 = 17. Returns -1 for other numbers, which callers
// must test before indexing.
int DeviceState::SamplerSlot(std::uint32_t sampler) {
    if (sampler < kPixelSamplerCount)
        return static_cast<int>(sampler);
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3)
        return static_cast<int>(kPixelSamplerCount + (sampler - D3DDMAPSAMPLER));
    return -1;
}

// Slots are view 0, projection 1, textures 2 to 9 and world matrices 10 to 265, which fills
// kTransformSlots exactly. World matrix 3 is type 259 and lands in slot 10 + 259 - 256 = 13.
// Returns -1 for any other type.
int DeviceState::TransformSlot(std::uint32_t type) {
    if (type == D3DTS_VIEW)
        return 0;
    if (type == D3DTS_PROJECTION)
        return 1;
    if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7)
        return static_cast<int>(2 + type - D3DTS_TEXTURE0);
    if (type >= D3DTS_WORLD && type < D3DTS_WORLD + 256)
        return static_cast<int>(10 + type - D3DTS_WORLD);
    return -1;
}

// Nulling each slot keeps a second call from releasing the same reference twice; Reset and then
// the destructor both come through here.
void DeviceState::ReleaseTextures() {
    for (BaseTexture*& t : textures_) {
        if (t)
            t->Release();
        t = nullptr;
    }
}

void DeviceState::Reset(bool auto_depth, std::uint32_t width, std::uint32_t height) {
    render_.fill(0);
    for (const RenderDefault& d : kRenderDefaults)
        render_[d.state] = d.value;
    // Must follow the loop, which has just written the table's D3DZB_FALSE.
    render_[D3DRS_ZENABLE] = auto_depth ? D3DZB_TRUE : D3DZB_FALSE;
    clip_planes_ = {};

    for (std::uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
        auto& s = stages_[stage];
        s.fill(0);
        // Only stage 0 is active at first: its colour is texture times current and its alpha is
        // the texture's. The disabled stage 1 ends the cascade.
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    for (auto& s : samplers_) {
        s.fill(0);
        s[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        s[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        s[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        s[D3DSAMP_MAXANISOTROPY] = 1;
        s[D3DSAMP_DMAPOFFSET] = 256;
    }
    transforms_.fill(kIdentity);
    // Releases through the slots before they are cleared; filling the array with null instead
    // would leak the references.
    ReleaseTextures();
    FitToTarget(width, height);
    material_ = {};
    lights_.clear();
    fvf_ = 0;
}

HRESULT DeviceState::SetRenderState(std::uint32_t state, std::uint32_t value) {
    if (!IsValidRenderState(state))
        return D3DERR_INVALIDCALL;
    render_[state] = value;
    return D3D_OK;
}

// On failure *value is left untouched, as in the other getters here.
HRESULT DeviceState::GetRenderState(std::uint32_t state, std::uint32_t* value) const {
    if (!value || !IsValidRenderState(state))
        return D3DERR_INVALIDCALL;
    *value = render_[state];
    return D3D_OK;
}

// Undoes FloatBits, so it suits only states whose value was stored as float bits.
float DeviceState::render_state_float(D3DRENDERSTATETYPE state) const {
    return std::bit_cast<float>(render_[state]);
}

HRESULT DeviceState::SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                          std::uint32_t value) {
    if (stage >= kTextureStageCount || !IsValidStageState(type))
        return D3DERR_INVALIDCALL;
    stages_[stage][type] = value;
    return D3D_OK;
}

HRESULT DeviceState::GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                          std::uint32_t* value) const {
    if (!value || stage >= kTextureStageCount || !IsValidStageState(type))
        return D3DERR_INVALIDCALL;
    *value = stages_[stage][type];
    return D3D_OK;
}

HRESULT DeviceState::SetSamplerState(std::uint32_t sampler, std::uint32_t type,
                                     std::uint32_t value) {
    const int slot = SamplerSlot(sampler);
    if (slot < 0 || !IsValidSamplerState(type))
        return D3DERR_INVALIDCALL;
    samplers_[slot][type] = value;
    return D3D_OK;
}

HRESULT DeviceState::GetSamplerState(std::uint32_t sampler, std::uint32_t type,
                                     std::uint32_t* value) const {
    const int slot = SamplerSlot(sampler);
    if (!value || slot < 0 || !IsValidSamplerState(type))
        return D3DERR_INVALIDCALL;
    *value = samplers_[slot][type];
    return D3D_OK;
}

HRESULT DeviceState::SetTransform(std::uint32_t type, const D3DMATRIX* matrix) {
    const int slot = TransformSlot(type);
    if (!matrix || slot < 0)
        return D3DERR_INVALIDCALL;
    transforms_[slot] = *matrix;
    return D3D_OK;
}

HRESULT DeviceState::GetTransform(std::uint32_t type, D3DMATRIX* matrix) const {
    const int slot = TransformSlot(type);
    if (!matrix || slot < 0)
        return D3DERR_INVALIDCALL;
    *matrix = transforms_[slot];
    return D3D_OK;
}

// Falls back to identity for a type without a slot instead of failing. The returned reference
// points into the state, so a later SetTransform or Reset changes what it shows.
const D3DMATRIX& DeviceState::transform(D3DTRANSFORMSTATETYPE type) const {
    const int slot = TransformSlot(type);
    return slot < 0 ? kIdentity : transforms_[slot];
}

// The sizes are those of the current target, which this class does not remember. A viewport may
// end exactly at the edge: X 100 with Width 540 fits a target 640 wide, X 101 does not.
HRESULT DeviceState::SetViewport(const D3DVIEWPORT9* viewport, std::uint32_t target_width,
                                 std::uint32_t target_height) {
    if (!viewport)
        return D3DERR_INVALIDCALL;
    // 64-bit sums: X + Width must not wrap around.
    if (std::uint64_t{viewport->X} + viewport->Width > target_width ||
        std::uint64_t{viewport->Y} + viewport->Height > target_height)
        return D3DERR_INVALIDCALL;
    viewport_ = *viewport;
    return D3D_OK;
}

HRESULT DeviceState::GetViewport(D3DVIEWPORT9* viewport) const {
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

// Equal edges pass, so an empty rectangle is accepted.
HRESULT DeviceState::SetScissorRect(const RECT* rect) {
    if (!rect || rect->left > rect->right || rect->top > rect->bottom)
        return D3DERR_INVALIDCALL;
    scissor_ = *rect;
    return D3D_OK;
}

HRESULT DeviceState::GetScissorRect(RECT* rect) const {
    if (!rect)
        return D3DERR_INVALIDCALL;
    *rect = scissor_;
    return D3D_OK;
}

// Overwrites any viewport and scissor rectangle set before, so callers that want their own must
// set them again after a target change.
void DeviceState::FitToTarget(std::uint32_t width, std::uint32_t height) {
    viewport_ = {0, 0, width, height, 0.0f, 1.0f};
    scissor_ = {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

HRESULT DeviceState::SetMaterial(const D3DMATERIAL9* material) {
    if (!material)
        return D3DERR_INVALIDCALL;
    material_ = *material;
    return D3D_OK;
}

HRESULT DeviceState::GetMaterial(D3DMATERIAL9* material) const {
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = material_;
    return D3D_OK;
}

HRESULT DeviceState::SetClipPlane(std::uint32_t index, const float* plane) {
    if (!plane || index >= kMaxClipPlanes)
        return D3DERR_INVALIDCALL;
    for (std::uint32_t i = 0; i < 4; ++i)
        clip_planes_[index][i] = plane[i];
    return D3D_OK;
}

// Stores the light without switching it on. The Type check accepts point, spot and directional,
// the values 1 to 3.
HRESULT DeviceState::SetLight(std::uint32_t index, const D3DLIGHT9* light) {
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    // try_emplace leaves an existing entry alone, so a light that is already enabled keeps its
    // flag and only its description is replaced.
    auto [it, inserted] = lights_.try_emplace(index, LightSlot{*light, false});
    if (!inserted)
        it->second.light = *light;
    return D3D_OK;
}

HRESULT DeviceState::GetLight(std::uint32_t index, D3DLIGHT9* light) const {
    const auto it = lights_.find(index);
    if (!light || it == lights_.end())
        return D3DERR_INVALIDCALL;
    *light = it->second.light;
    return D3D_OK;
}

// Only enabling can be refused. Disabling an index that holds no light still creates the default
// light there, after which GetLight and GetLightEnable succeed for it.
HRESULT DeviceState::LightEnable(std::uint32_t index, std::int32_t enable) {
    auto it = lights_.find(index);
    if (enable) {
        // A light that is already on takes no further place, so enabling it again succeeds even
        // with eight active. The count runs before the insertion below, so a refused call adds no
        // entry.
        const bool already = it != lights_.end() && it->second.enabled;
        if (!already) {
            std::uint32_t active = 0;
            for (const auto& [i, slot] : lights_)
                active += slot.enabled ? 1 : 0;
            if (active >= kMaxActiveLights)
                return D3DERR_INVALIDCALL;
        }
    }
    if (it == lights_.end()) {
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = {0.0f, 0.0f, 1.0f};
        it = lights_.emplace(index, LightSlot{light, false}).first;
    }
    it->second.enabled = enable != 0;
    return D3D_OK;
}

HRESULT DeviceState::GetLightEnable(std::uint32_t index, std::int32_t* enable) const {
    const auto it = lights_.find(index);
    if (!enable || it == lights_.end())
        return D3DERR_INVALIDCALL;
    *enable = it->second.enabled ? 1 : 0;
    return D3D_OK;
}

// The map iterates by key, which gives the ascending order. LightEnable keeps the enabled count
// within the limit; the test on n guards the caller's array as well.
std::uint32_t DeviceState::EnabledLights(std::uint32_t indices[kMaxActiveLights]) const {
    std::uint32_t n = 0;
    for (const auto& [index, slot] : lights_) {
        if (slot.enabled && n < kMaxActiveLights)
            indices[n++] = index;
    }
    return n;
}

HRESULT DeviceState::SetFVF(std::uint32_t fvf) {
    fvf_ = fvf;
    return D3D_OK;
}

HRESULT DeviceState::GetFVF(std::uint32_t* fvf) const {
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return D3D_OK;
}

HRESULT DeviceState::SetTexture(std::uint32_t sampler, BaseTexture* texture) {
    const int slot = SamplerSlot(sampler);
    if (slot < 0)
        return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is released. If the same texture is bound
    // again and the slot holds its last reference, the other order would destroy it before it is
    // stored.
    if (texture)
        texture->AddRef();
    if (textures_[slot])
        textures_[slot]->Release();
    textures_[slot] = texture;
    return D3D_OK;
}

HRESULT DeviceState::GetTexture(std::uint32_t sampler, BaseTexture** out) const {
    const int slot = SamplerSlot(sampler);
    if (!out || slot < 0)
        return D3DERR_INVALIDCALL;
    *out = textures_[slot];
    if (*out)
        (*out)->AddRef();
    return D3D_OK;
}

// Adds no reference, unlike GetTexture, so the pointer is good only while the texture stays bound
// or the caller holds its own reference.
BaseTexture* DeviceState::texture(std::uint32_t sampler) const {
    const int slot = SamplerSlot(sampler);
    return slot < 0 ? nullptr : textures_[slot];
}

}  // namespace gfx
