#pragma once

// The device layer's shader effects: a reference-counted `D3DEffect` named by
// its file, wrapping an effect of device/d3dx_effect.h. Every effect is in
// the effect set, which the device reset walks (OnLostDevice and
// OnResetDevice) and teardown empties; at most one effect is current between
// its Begin and End.
//
// Callers name effect files through the "shader" file kind (the compiled
// ".fxo" file, else the ".fx" source) and look an effect up with
// `D3D_FindEffect` before creating it again. The file must be readable; what
// runs is the shader effect registered for its name (device/texture/shader_effects.h).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

#include "device/texture/d3d_surface.h"  // D3DPointerHash

namespace gfx {
class Effect;
}

class D3DEffect {
public:
    // Count 1, no path, no name, no effect; joins the effect set.
    D3DEffect();
    D3DEffect(const D3DEffect&) = delete;
    D3DEffect& operator=(const D3DEffect&) = delete;

    std::int32_t AddRef();
    // Drops one reference; at zero ends the effect when it is current,
    // releases it, leaves the set and frees the object. Returns the count
    // left.
    std::int32_t Release();

    // Replaces the effect with one made from the file `path` (read whole;
    // E_OUTOFMEMORY when unreadable). On success the path is kept, and the
    // file-name part of it when there is no file name yet. Failures are
    // logged, after the compiler's text when there is one.
    HRESULT Load(const char16_t* path);
    // Makes this effect current (ending another current one, which is
    // logged) and begins it with state saving; the effect's own result.
    HRESULT Begin();
    // No longer current; ends the effect; the effect's own result.
    HRESULT End();

    std::int32_t reference_count = 1;
    std::optional<std::u16string> path;
    std::optional<std::u16string> file_name;
    Ref<gfx::Effect> effect;  // empty until loaded

private:
    ~D3DEffect();
};

using D3DEffectSet = std::unordered_set<D3DEffect*, D3DPointerHash>;

// The live effects; read and change it only under D3DResourceLock.
D3DEffectSet& D3D_EffectSet();

// The effect between its Begin and End, or null; changed under
// D3DResourceLock.
extern D3DEffect* D3D_CurrentEffect;

// A new effect loaded from `path`; on failure no effect (null) and the code.
HRESULT D3D_CreateEffect(D3DEffect** effect, const char16_t* path);
// The first effect of the set whose path equals `path` without regard to
// case; no reference is added. Null when none.
D3DEffect* D3D_FindEffect(const char16_t* path);
