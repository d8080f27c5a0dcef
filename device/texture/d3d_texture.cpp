// Textures: lifetime, the texture set and the name registry.

#include "device/texture/d3d_texture.h"

#include <algorithm>
#include <unordered_map>

#include "base/system/memory_status.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_image_cache.h"
#include "platform/local_memory.h"

std::int32_t D3D_TextureSizeDivisor = 1;
float D3D_TextureScale = 1.0f;
std::int32_t D3D_TextureMipLevels = 1;
// On by default with at least 1 GiB of physical memory.
bool D3D_EnableImageCache = GetMemoryStatus() >= (std::uint64_t{1} << 30);
std::uint8_t D3D_ImageCacheBypass = 0;

namespace {

// The name registry: key to textures in order of registration, so that the
// earliest registered texture of a key is found first.
using NameRegistry = std::unordered_map<std::u16string, std::vector<D3DTexture*>, D3DWideKeyHash>;

NameRegistry& Names() {
    static NameRegistry names;
    return names;
}

}  // namespace

void D3DImageBytes::Release() {
    // Clearing all the fields makes a second call harmless, since `owned` is then null and is not
    // freed again.
    holder.reset();
    if (owned)
        LocalFree(owned);
    owned = nullptr;
    size = 0;
    data = nullptr;
}

D3DTextureSet& D3D_TextureSet() {
    static D3DTextureSet set;
    return set;
}

D3DTexture::D3DTexture() {
    CCriticalSectionScope lock(D3DResourceLock);
    D3D_TextureSet().insert(this);
}

// Release deletes while it holds this lock, so the lock has to be one that the same thread can
// enter again.
D3DTexture::~D3DTexture() {
    CCriticalSectionScope lock(D3DResourceLock);
    if (texture)
        texture->Release();
    texture = nullptr;
    saved.reset();
    path.reset();
    name.reset();
    // Works from `key` and not from `path`, so the path can be reset beforehand.
    Unregister();
    D3D_TextureSet().erase(this);
    for (D3DPendingImage& pending : pending_images)
        pending.bytes.Release();
    pending_images.clear();
}

std::int32_t D3DTexture::AddRef() {
    CCriticalSectionScope lock(D3DResourceLock);
    return ++reference_count;
}

std::int32_t D3DTexture::Release() {
    CCriticalSectionScope lock(D3DResourceLock);
    const std::int32_t left = --reference_count;
    // Deleting under the lock means that Find, which takes the same lock, cannot pick a texture
    // that is being destroyed.
    if (left == 0)
        delete this;
    return left;
}

gfx::Texture* D3DTexture::texture2d() const {
    // A cube texture is not a gfx::Texture, so the cast below would be invalid for it.
    if (!texture || (flags & kCube))
        return nullptr;
    return static_cast<gfx::Texture*>(texture);
}

std::u16string D3DTexture::DisplayName(const char16_t* fallback) const {
    return name ? *name : std::u16string(fallback);
}

std::u16string D3D_MakeTextureKey(const char16_t* path) {
    std::u16string key = path ? std::u16string(path) : std::u16string();
    // The C runtime's wide upper-casing in the default locale: ASCII only.
    for (char16_t& c : key) {
        // "ui/Logo.dds" becomes "UI/LOGO.DDS". Slashes are not unified, so "a/b" and "a\b" are
        // different keys.
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - (u'a' - u'A'));
    }
    return key;
}

bool D3DTexture::SetPath(const char16_t* new_path) {
    CCriticalSectionScope lock(D3DResourceLock);
    if (new_path)
        path = std::u16string(new_path);
    else
        path.reset();
    std::u16string new_key = D3D_MakeTextureKey(new_path);
    // A path that differs only in ASCII case keeps its key and so its place in the registration
    // order. Otherwise Unregister has to run before `key` is replaced, because it looks up the old
    // list by it.
    if (new_key != key) {
        Unregister();
        key = std::move(new_key);
        // Textures without a path stay out of the registry, so Find returns null for a null or
        // empty path.
        if (!key.empty())
            Names()[key].push_back(this);
    }
    return path.has_value();
}

HRESULT D3DTexture::SetName(const char16_t* new_name) {
    if (!new_name)
        return E_OUTOFMEMORY;
    name = std::u16string(new_name);
    return S_OK;
}

void D3DTexture::Unregister() {
    CCriticalSectionScope lock(D3DResourceLock);
    if (key.empty())
        return;
    NameRegistry& names = Names();
    const auto it = names.find(key);
    if (it != names.end()) {
        std::vector<D3DTexture*>& list = it->second;
        const auto at = std::find(list.begin(), list.end(), this);
        if (at != list.end())
            list.erase(at);
        // Dropping empty lists keeps the registry from growing with keys that no texture uses any
        // longer.
        if (list.empty())
            names.erase(it);
    }
    // An empty key marks the texture as unregistered, so a repeated call returns at the top.
    key.clear();
}

D3DTexture* D3DTexture::Find(const char16_t* find_path, std::uint32_t options, D3DFORMAT format) {
    CCriticalSectionScope lock(D3DResourceLock);
    const std::u16string find_key = D3D_MakeTextureKey(find_path);
    const NameRegistry& names = Names();
    const auto it = names.find(find_key);
    if (it == names.end())
        return nullptr;
    for (D3DTexture* t : it->second) {
        // With option bit 0 blank textures are passed over, and the walk goes on to later ones of
        // the same key.
        if ((options & 1) && (t->flags & kBlank))
            continue;
        // D3DFMT_UNKNOWN accepts whatever format comes first.
        if (format != D3DFMT_UNKNOWN && t->format != format)
            continue;
        // No reference is added. A caller that holds D3DResourceLock across Find and its own
        // AddRef keeps another thread's Release from deleting the texture in between.
        return t;
    }
    return nullptr;
}
