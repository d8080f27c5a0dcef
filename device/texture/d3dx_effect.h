#pragma once

// Shader effects with the interface of D3DX 9's effects: parameters set by
// name or handle, techniques of passes, and Begin / BeginPass / CommitChanges
// / EndPass / End around the draws. An effect is made from the shader
// effect registered for its file (device/texture/shader_effects.h); each
// pass is a program of the drawing device (device/gfx/gfx_program.h).
//
// Parameter values reach the pass program as uniforms of the parameter's
// name when a pass begins and at CommitChanges; a texture parameter is bound
// to a sampler number of its own (the order of the texture parameters in the
// shader effect, from 0), which its sampler uniform receives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/d3dx_math.h"
#include "device/gfx/gfx.h"

namespace gfx {
struct ShaderEffect;
}

// A parameter or technique: the handle that a Get...ByName returned, or the
// name itself.
using D3DXHANDLE = const char*;

// Creation flags (accepted; there is nothing to validate or clone here).
inline constexpr std::uint32_t D3DXSHADER_SKIPVALIDATION = 0x00000002;
inline constexpr std::uint32_t D3DXFX_NOT_CLONEABLE = 0x00000800;
// Begin flags: without D3DXFX_DONOTSAVESTATE, Begin saves the device state
// that the technique changes (render states of its passes, the textures of
// its samplers, the program) and End puts it back.
inline constexpr std::uint32_t D3DXFX_DONOTSAVESTATE = 0x00000001;

namespace gfx {

class Effect final : public Unknown {
public:
    // Null when the effect has no parameter of that name; `parent` must be
    // null (no structures).
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) const;
    D3DXHANDLE GetTechniqueByName(const char* name) const;
    // Null for an index past the last technique.
    D3DXHANDLE GetTechnique(std::uint32_t index) const;
    // The first technique after creation.
    D3DXHANDLE GetCurrentTechnique() const;
    // D3DERR_INVALIDCALL for an unknown technique or between Begin and End.
    HRESULT SetTechnique(D3DXHANDLE technique);

    // Starts the current technique; `passes` (may be null) receives its pass
    // count. D3DERR_INVALIDCALL when already begun.
    HRESULT Begin(std::uint32_t* passes, std::uint32_t flags);
    // Sets pass `pass`'s program and render states and sends every
    // parameter. Only between Begin and End, one pass at a time.
    HRESULT BeginPass(std::uint32_t pass);
    // Sends the parameters changed since the pass began or the last commit;
    // nothing outside a pass.
    HRESULT CommitChanges();
    HRESULT EndPass();
    // Ends an open pass too, and puts back what Begin saved.
    HRESULT End();

    // Setters: D3DERR_INVALIDCALL for an unknown handle or a texture
    // parameter given a number (or the reverse). Numbers convert between the
    // numeric types; values beyond the parameter's size are dropped.
    HRESULT SetFloat(D3DXHANDLE parameter, float value);
    HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, std::uint32_t count);
    HRESULT SetInt(D3DXHANDLE parameter, std::int32_t value);
    HRESULT SetBool(D3DXHANDLE parameter, std::int32_t value);
    HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector);
    // The matrix as its sixteen floats in memory order (device/gfx_program.h).
    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix);
    // `texture` may be null. The effect holds a reference.
    HRESULT SetTexture(D3DXHANDLE parameter, BaseTexture* texture);
    // Raw bytes: 4-byte numbers in the parameter's type, at most its size;
    // for a texture parameter, one BaseTexture pointer.
    HRESULT SetValue(D3DXHANDLE parameter, const void* data, std::uint32_t bytes);
    // A numeric parameter's values (at most `count`); for tests and tools.
    HRESULT GetFloatArray(D3DXHANDLE parameter, float* values, std::uint32_t count) const;

    // Around a device reset. The programs outlive resets, so there is
    // nothing to release or re-create.
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();
    // Adds a reference for the caller.
    HRESULT GetDevice(Device** out) const;

    struct Data;
    explicit Effect(std::unique_ptr<Data> data);

private:
    ~Effect() override;

    std::unique_ptr<Data> data_;
};

}  // namespace gfx

// Makes an effect from `shader` on `device`: one program per pass. On a pass
// that does not build, no effect and the device's code; `errors` (may be
// null) receives the compiler's text with the technique and pass named.
// E_NOTIMPL with a note in `errors` for a shader effect without techniques.
HRESULT D3DXCreateEffectFromShader(gfx::Device* device, const gfx::ShaderEffect& shader,
                                   std::uint32_t flags, gfx::Effect** out, std::string* errors);
