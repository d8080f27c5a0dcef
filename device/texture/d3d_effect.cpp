/*
 * Manages reference-counted shader effects: loading them by path, finding them again, and tracking
 * which one is current on the device. Each object adds itself to a shared set when constructed and
 * leaves it when its last reference is dropped. A load checks that the file can be read, then
 * builds the effect from the shader registered for that path. Begin and End maintain one global
 * current pointer, and that pointer and the set are both guarded by D3DResourceLock.
 */
#include "device/texture/d3d_effect.h"

#include <new>
#include <string>

#include "base/files/backslash_path.h"
#include "base/files/file_access.h"
#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/texture/d3dx_effect.h"
#include "device/texture/shader_effects.h"
#include "platform/local_buffer.h"

D3DEffect* D3D_CurrentEffect = nullptr;

namespace {

// The part of a path after its last '\', '/' or ':'.
std::u16string FileNamePart(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/:");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// The line of a failed effect call: ": <code> "<object>"".
void LogEffectFailure(HRESULT hr, const char16_t* object) {
    LogPrintfW(u"%S: %S \"%s\"", "", GetHResultText(hr), object ? object : u"(NILL)");
}

// Logs that `effect` is still current and ends it. Under D3DResourceLock.
void EndCurrent(D3DEffect* effect) {
    // Reaching this point means a Begin was not paired with its End, so the name is logged to help
    // find the caller.
    LogPrintfW(u"%S: %s", "", effect->file_name ? effect->file_name->c_str() : u"(no name)");
    if (effect->effect)
        effect->effect->End();
    D3D_CurrentEffect = nullptr;
}

}  // namespace

D3DEffectSet& D3D_EffectSet() {
    static D3DEffectSet set;
    return set;
}

D3DEffect::D3DEffect() {
    CCriticalSectionScope lock(D3DResourceLock);
    D3D_EffectSet().insert(this);
}

D3DEffect::~D3DEffect() {
    CCriticalSectionScope lock(D3DResourceLock);
    // Ending must come before the reset, since EndCurrent still needs the wrapped effect and the
    // file name. It also keeps the global pointer from outliving the object.
    if (D3D_CurrentEffect == this)
        EndCurrent(this);
    effect.reset();
    D3D_EffectSet().erase(this);
}

std::int32_t D3DEffect::AddRef() {
    return ++reference_count;
}

std::int32_t D3DEffect::Release() {
    // The count is copied because no member may be read after the delete.
    const std::int32_t left = --reference_count;
    if (left == 0)
        delete this;
    return left;
}

HRESULT D3DEffect::Load(const char16_t* new_path) {
    // The old effect goes first, so a failed reload leaves the object empty while its earlier path
    // and name remain. A null path and an empty file both end in the failure just below, so later
    // code can rely on a non-null path.
    effect.reset();
    // The file's shader code cannot run here; its ported shader effect
    // (device/texture/shader_effects.h) stands in for it, so
    // the file is only read to see that it is there.
    if ((new_path ? LoadLocalizedFileOwned(new_path) : platform::local_buffer()).empty()) {
        LogEffectFailure(E_OUTOFMEMORY, new_path);
        return E_OUTOFMEMORY;
    }

    // This code stands when there is no application or no device to create the effect on.
    HRESULT hr = E_FAIL;
    std::string errors;
    if (g_D3DApplication && g_D3DApplication->device) {
        if (const auto shader = gfx::FindShaderEffect(new_path)) {
            hr = D3DXCreateEffectFromShader(g_D3DApplication->device, *shader,
                                            D3DXFX_NOT_CLONEABLE | D3DXSHADER_SKIPVALIDATION,
                                            effect.out(), &errors);
        } else {
            hr = E_NOTIMPL;
            errors = "no port of this effect exists on this system";
        }
    }
    if (FAILED(hr)) {
        if (LogEnabled && !errors.empty())
            LogLineA(errors.c_str());
        LogEffectFailure(hr, new_path);
        return hr;
    }
    try {
        path = std::u16string(new_path);
        // A reload from another path replaces the path but keeps the first file name.
        if (!file_name)
            file_name = FileNamePart(*path);
    } catch (const std::bad_alloc&) {
        LogEffectFailure(E_OUTOFMEMORY, new_path);
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT D3DEffect::Begin() {
    CCriticalSectionScope lock(D3DResourceLock);
    // An effect that never loaded has nothing to begin.
    if (!effect)
        return E_FAIL;
    if (D3D_CurrentEffect && D3D_CurrentEffect != this)
        EndCurrent(D3D_CurrentEffect);
    D3D_CurrentEffect = this;
    return effect->Begin(nullptr, 0);
}

HRESULT D3DEffect::End() {
    CCriticalSectionScope lock(D3DResourceLock);
    // Another effect may have become current since this one began. The pointer is then left to its
    // new owner, while this effect's own End still runs.
    if (D3D_CurrentEffect == this)
        D3D_CurrentEffect = nullptr;
    return effect ? effect->End() : E_FAIL;
}

HRESULT D3D_CreateEffect(D3DEffect** out, const char16_t* path) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    D3DEffect* effect = new (std::nothrow) D3DEffect();
    if (!effect)
        return E_OUTOFMEMORY;
    const HRESULT hr = effect->Load(path);
    if (FAILED(hr)) {
        // Drops the only reference, so the destructor takes the half-made object out of the set.
        effect->Release();
        return hr;
    }
    *out = effect;
    return hr;
}

D3DEffect* D3D_FindEffect(const char16_t* path) {
    if (!path)
        return nullptr;
    const std::u16string key = backslash_path::upper_case(path);
    CCriticalSectionScope lock(D3DResourceLock);
    for (D3DEffect* effect : D3D_EffectSet()) {
        // An object that has not loaded successfully has no path and is passed over.
        if (effect->path && backslash_path::upper_case(*effect->path) == key)
            return effect;
    }
    return nullptr;
}
