/*
 * Scoped holders for single pieces of device state. A constructor reads the current value, records
 * in ok_ whether that worked and, in most cases, sets a new value; the destructor writes the old
 * value back only if ok_ is set and there is a current device. Guards of the same state must
 * therefore end in reverse order of creation. Those that save a texture or buffer also own the
 * reference obtained by the read and release it at the end.
 */
#include "device/texture/graphic_guards.h"

#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_records.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_buffers.h"
#include "device/texture/file_texture.h"

namespace tavrin::graphic {
namespace {}  // namespace

// A lasting change: unlike with the guards below, nothing puts the old value back.
HRESULT set_render_state(D3DRENDERSTATETYPE state, std::uint32_t value) {
    gfx::Device* device = D3D_CurrentDevice();
    return device ? device->SetRenderState(state, value) : E_FAIL;
}

// Only captures, for a scope that sets the state itself, perhaps several times.
render_state_guard_t::render_state_guard_t(D3DRENDERSTATETYPE state) : state_(state) {
    gfx::Device* device = D3D_CurrentDevice();
    ok_ = device && SUCCEEDED(device->GetRenderState(state_, &saved_));
}

render_state_guard_t::render_state_guard_t(D3DRENDERSTATETYPE state, std::uint32_t value)
    : render_state_guard_t(state) {
    // ok_ already implies that the delegated constructor found a device.
    if (ok_)
        D3D_CurrentDevice()->SetRenderState(state_, value);
}

render_state_guard_t::~render_state_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    if (ok_ && device)
        device->SetRenderState(state_, saved_);
}

sampler_state_guard_t::sampler_state_guard_t(std::uint32_t sampler, D3DSAMPLERSTATETYPE type)
    : type_(type), sampler_(sampler) {
    gfx::Device* device = D3D_CurrentDevice();
    ok_ = device && SUCCEEDED(device->GetSamplerState(sampler_, type_, &saved_));
}

sampler_state_guard_t::sampler_state_guard_t(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                                             std::uint32_t value)
    : sampler_state_guard_t(sampler, type) {
    if (ok_)
        D3D_CurrentDevice()->SetSamplerState(sampler_, type_, value);
}

sampler_state_guard_t::~sampler_state_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    if (ok_ && device)
        device->SetSamplerState(sampler_, type_, saved_);
}

stage_state_guard_t::stage_state_guard_t(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                         std::uint32_t value)
    : type_(type), stage_(stage) {
    gfx::Device* device = D3D_CurrentDevice();
    ok_ = device && SUCCEEDED(device->GetTextureStageState(stage_, type_, &saved_));
    // The new value depends on a successful read, so a value that could not be restored is not
    // overwritten.
    if (ok_)
        device->SetTextureStageState(stage_, type_, value);
}

stage_state_guard_t::~stage_state_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    if (ok_ && device)
        device->SetTextureStageState(stage_, type_, saved_);
}

fvf_guard_t::fvf_guard_t(std::uint32_t fvf) {
    gfx::Device* device = D3D_CurrentDevice();
    ok_ = device && SUCCEEDED(device->GetFVF(&saved_));
    if (ok_)
        device->SetFVF(fvf);
}

fvf_guard_t::~fvf_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    if (ok_ && device)
        device->SetFVF(saved_);
}

texture_guard_t::texture_guard_t(std::uint32_t stage) : stage_(stage) {
    gfx::Device* device = D3D_CurrentDevice();
    ok_ = device && SUCCEEDED(device->GetTexture(stage_, &saved_));
    // The stage stays empty until set binds something; saved_ holds the old texture meanwhile.
    if (ok_)
        device->SetTexture(stage_, nullptr);
}

texture_guard_t::~texture_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    if (ok_ && device)
        device->SetTexture(stage_, saved_);
    // Released after the rebind, because dropping the last reference first would leave a dead
    // pointer to bind. It also runs when the device is gone, so the reference does not leak.
    if (saved_)
        saved_->Release();
}

// Binds a texture to the guarded stage, loading its file on the first use. It can be called
// repeatedly within the scope, since saved_ is left alone and the destructor still restores the
// texture from before the guard.
HRESULT texture_guard_t::set(file_texture_t* texture) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return E_FAIL;
    gfx::BaseTexture* bound = nullptr;
    if (texture) {
        texture->ensure_loaded();
        bound = texture->device_texture();
    }
    // A null argument and a failed load both end here and clear the stage, so the texture of an
    // earlier call does not stay in use.
    if (!bound)
        return device->SetTexture(stage_, nullptr);
    // One reference of our own for the length of the call.
    bound->AddRef();
    const HRESULT hr = device->SetTexture(stage_, bound);
    bound->Release();
    return hr;
}

stream_guard_t::stream_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    // Only stream 0 is covered. Offset and stride are saved with the buffer because restoring the
    // binding needs all three.
    ok_ = device && SUCCEEDED(device->GetStreamSource(0, &saved_, &offset_, &stride_));
    if (ok_)
        device->SetStreamSource(0, nullptr, 0, 0);
}

stream_guard_t::~stream_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    if (ok_ && device)
        device->SetStreamSource(0, saved_, offset_, stride_);
    if (saved_)
        saved_->Release();
}

index_guard_t::index_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    ok_ = device && SUCCEEDED(device->GetIndices(&saved_));
    if (ok_)
        device->SetIndices(nullptr);
}

index_guard_t::~index_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    // saved_ may be null when no buffer was bound. ok_, not the pointer, decides here, so an empty
    // binding is restored too.
    if (ok_ && device)
        device->SetIndices(saved_);
    if (saved_)
        saved_->Release();
}

index_buffer_guard_t::index_buffer_guard_t(gfx::IndexBuffer* buffer) {
    gfx::Device* device = D3D_CurrentDevice();
    ok_ = device && SUCCEEDED(device->GetIndices(&saved_));
    // A null buffer unbinds the indices for the scope, which is what index_guard_t does.
    if (ok_)
        device->SetIndices(buffer);
}

index_buffer_guard_t::~index_buffer_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    if (ok_ && device)
        device->SetIndices(saved_);
    if (saved_)
        saved_->Release();
}

viewport_guard_t::viewport_guard_t(const D3DVIEWPORT9& viewport)
    : saved_(std::make_shared<D3DVIEWPORT9>()) {
    gfx::Device* device = D3D_CurrentDevice();
    ok_ = device && SUCCEEDED(device->GetViewport(saved_.get()));
    // The caller's viewport is used only during this call; the guard keeps just the old one.
    if (ok_)
        device->SetViewport(&viewport);
}

viewport_guard_t::~viewport_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    if (ok_ && device)
        device->SetViewport(saved_.get());
}

light_guard_t::light_guard_t(std::uint32_t index, const D3DLIGHT9& light)
    : index_(index), saved_(std::make_shared<D3DLIGHT9>()) {
    gfx::Device* device = D3D_CurrentDevice();
    ok_ = device && SUCCEEDED(device->GetLight(index_, saved_.get()));
    // When the old light cannot be read, the new one is not set either, and the scope runs with
    // the lighting unchanged.
    if (ok_)
        device->SetLight(index_, &light);
}

light_guard_t::~light_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    if (ok_ && device)
        device->SetLight(index_, saved_.get());
}

light_enable_guard_t::light_enable_guard_t(std::uint32_t index) : index_(index) {
    gfx::Device* device = D3D_CurrentDevice();
    // Records only whether the light is on; code inside the scope does the switching.
    ok_ = device && SUCCEEDED(device->GetLightEnable(index_, &saved_));
}

light_enable_guard_t::~light_enable_guard_t() {
    gfx::Device* device = D3D_CurrentDevice();
    if (ok_ && device)
        device->LightEnable(index_, saved_);
}

// Both members act on sampler 0 and each captures and restores its own state. The mip filter is
// not touched.
filter_guard_t::filter_guard_t(D3DTEXTUREFILTERTYPE filter)
    : mag_(0, D3DSAMP_MAGFILTER, filter), min_(0, D3DSAMP_MINFILTER, filter) {}

}  // namespace tavrin::graphic
