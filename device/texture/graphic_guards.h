#pragma once

// Scope guards for single device states, on the device owner's device
// (device/d3d_application.h). Each reads the old value when it is made and,
// only when that read succeeded, sets the new one; its destructor writes the
// saved value back, again only when the read succeeded. Without an owner or
// device every read fails, so nothing is set or restored. The guards cannot
// be copied or moved, so a state is restored exactly once.

#include <cstdint>
#include <memory>

#include "device/gfx/d3d_constants.h"

struct D3DLIGHT9;
struct D3DVIEWPORT9;

namespace gfx {
class BaseTexture;
class IndexBuffer;
class VertexBuffer;
}  // namespace gfx

namespace tavrin::graphic {

class file_texture_t;

// Sets one render state on the owner's device; nothing is saved. E_FAIL
// without a device.
HRESULT set_render_state(D3DRENDERSTATETYPE state, std::uint32_t value);

// Base of the guards: not copyable, not movable.
class guard_base_t {
public:
    guard_base_t(const guard_base_t&) = delete;
    guard_base_t& operator=(const guard_base_t&) = delete;

    // Whether the old value was read (and so the new one set).
    bool ok() const { return ok_; }

protected:
    guard_base_t() = default;
    ~guard_base_t() = default;
    bool ok_ = false;
};

class render_state_guard_t : public guard_base_t {
public:
    render_state_guard_t(D3DRENDERSTATETYPE state, std::uint32_t value);
    // Saves the state without changing it.
    explicit render_state_guard_t(D3DRENDERSTATETYPE state);
    ~render_state_guard_t();

private:
    D3DRENDERSTATETYPE state_;
    std::uint32_t saved_ = 0;
};

class sampler_state_guard_t : public guard_base_t {
public:
    sampler_state_guard_t(std::uint32_t sampler, D3DSAMPLERSTATETYPE type, std::uint32_t value);
    // Saves the state without changing it.
    sampler_state_guard_t(std::uint32_t sampler, D3DSAMPLERSTATETYPE type);
    ~sampler_state_guard_t();

private:
    D3DSAMPLERSTATETYPE type_;
    std::uint32_t sampler_;
    std::uint32_t saved_ = 0;
};

class stage_state_guard_t : public guard_base_t {
public:
    stage_state_guard_t(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type, std::uint32_t value);
    ~stage_state_guard_t();

private:
    D3DTEXTURESTAGESTATETYPE type_;
    std::uint32_t stage_;
    std::uint32_t saved_ = 0;
};

class fvf_guard_t : public guard_base_t {
public:
    explicit fvf_guard_t(std::uint32_t fvf);
    ~fvf_guard_t();

private:
    std::uint32_t saved_ = 0;
};

// Saves the texture of a stage (one reference) and unbinds it.
class texture_guard_t : public guard_base_t {
public:
    explicit texture_guard_t(std::uint32_t stage);
    ~texture_guard_t();

    // Binds `texture`'s device texture to the stage, loading the file on
    // first use; null (or a texture that failed to load) binds none.
    HRESULT set(file_texture_t* texture);

private:
    std::uint32_t stage_;
    gfx::BaseTexture* saved_ = nullptr;
};

// Saves stream 0 (buffer with one reference, offset, stride) and unbinds it.
class stream_guard_t : public guard_base_t {
public:
    stream_guard_t();
    ~stream_guard_t();

private:
    gfx::VertexBuffer* saved_ = nullptr;
    std::uint32_t offset_ = 0;
    std::uint32_t stride_ = 0;
};

// Saves the index buffer (one reference) and unbinds it.
class index_guard_t : public guard_base_t {
public:
    index_guard_t();
    ~index_guard_t();

private:
    gfx::IndexBuffer* saved_ = nullptr;
};

// Saves the index buffer (one reference) and binds `buffer` (null: none);
// the destructor binds the saved one back and releases its reference.
class index_buffer_guard_t : public guard_base_t {
public:
    explicit index_buffer_guard_t(gfx::IndexBuffer* buffer);
    ~index_buffer_guard_t();

private:
    gfx::IndexBuffer* saved_ = nullptr;
};

// Saves the viewport into a shared block of its own and sets `viewport`.
class viewport_guard_t : public guard_base_t {
public:
    explicit viewport_guard_t(const D3DVIEWPORT9& viewport);
    ~viewport_guard_t();

private:
    std::shared_ptr<D3DVIEWPORT9> saved_;
};

// Saves light `index` into a shared block of its own and sets `light`.
class light_guard_t : public guard_base_t {
public:
    light_guard_t(std::uint32_t index, const D3DLIGHT9& light);
    ~light_guard_t();

private:
    std::uint32_t index_;
    std::shared_ptr<D3DLIGHT9> saved_;
};

// Saves the light-enable state of a light without changing it.
class light_enable_guard_t : public guard_base_t {
public:
    explicit light_enable_guard_t(std::uint32_t index);
    ~light_enable_guard_t();

private:
    std::uint32_t index_;
    std::int32_t saved_ = 0;
};

// Sampler 0's minifying and magnifying filters set to one filter: the
// magnifying filter is saved and set first; at the end the minifying filter
// is restored first, each only when it had been read.
class filter_guard_t {
public:
    explicit filter_guard_t(D3DTEXTUREFILTERTYPE filter);
    filter_guard_t(const filter_guard_t&) = delete;
    filter_guard_t& operator=(const filter_guard_t&) = delete;

private:
    // In this order: members end in reverse.
    sampler_state_guard_t mag_;
    sampler_state_guard_t min_;
};

}  // namespace tavrin::graphic
