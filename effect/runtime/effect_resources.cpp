// Effect textures, their formats, effect meshes and the holder of both.

#include "effect/runtime/effect_resources.h"

#include <algorithm>
#include <cmath>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_object.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_texture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// The bytes read first when asking a file for its format.
constexpr std::uint32_t kFormatProbeBytes = 2048;

// Sets the texture size divisor for one load and back to 1 afterwards.
class divisor_scope_t {
public:
    // The divisor is one global, and the destructor writes 1 rather than the earlier value. Scopes
    // must therefore not nest: an inner one would end the outer one's reduction early.
    explicit divisor_scope_t(std::int32_t level) {
        D3D_TextureSizeDivisor = EffectTextureDivisor(level);
    }
    ~divisor_scope_t() { D3D_TextureSizeDivisor = 1; }
    divisor_scope_t(const divisor_scope_t&) = delete;
    divisor_scope_t& operator=(const divisor_scope_t&) = delete;
};

// The test for an empty name comes before name[1] is read. Other relative names count as plain,
// even with a folder inside: "sub\fire" is plain, "\fire" and "c:fire" are not.
bool is_plain_name(const char16_t* name) {
    return name[0] != u'\\' && !(name[0] != u'\0' && name[1] == u':');
}

bool one_of(D3DFORMAT format, std::initializer_list<D3DFORMAT> list) {
    return std::find(list.begin(), list.end(), format) != list.end();
}

D3DFORMAT sniff(const void* data, std::uint32_t size) {
    D3DXIMAGE_INFO info{};
    if (data == nullptr || size == 0 || FAILED(D3DXGetImageInfoFromFileInMemory(data, size, &info)))
        return D3DFMT_UNKNOWN;
    return info.Format;
}

}  // namespace

// Level 3 gives 8; level -1 gives 0.5, which the first test raises to 1. The cap at 65536 comes
// before the cast because converting a double too large for the integer, as at level 40, is
// undefined.
std::int32_t EffectTextureDivisor(std::int32_t level) {
    const double scale = std::pow(2.0, static_cast<double>(level));
    if (!(scale >= 1.0))
        return 1;
    return scale >= 65536.0 ? 65536 : static_cast<std::int32_t>(scale);
}

bool LoadEffectTexture(runtime_t& runtime, Ref<D3DTexture>& out, const char16_t* name) {
    if (name == nullptr || name[0] == u'\0')
        return false;
    const char16_t* path = name;
    if (is_plain_name(name)) {
        if (runtime.file_kinds == nullptr) {
            LogPrintf("%s: no file kinds for %S", "LoadEffectTexture", name);
            return false;
        }
        path = CreateFileName(*runtime.file_kinds, kEffectTextureKind, name);
    }
    // The lookup ignores the reduction level, so a texture already registered keeps the size it
    // was loaded at even if the level has changed since.
    if (D3DTexture* const found = D3DTexture::Find(path, 0, D3DFMT_UNKNOWN)) {
        out = Ref<D3DTexture>::share(found);
        return true;
    }
    D3DTexture* loaded = nullptr;
    HRESULT result;
    {
        const divisor_scope_t divisor(runtime.texture_reduction);
        result = D3D_LoadTexture(path, &loaded, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
    }
    if (FAILED(result) || loaded == nullptr)
        return false;
    // A fresh load already carries the reference that `out` takes over, hence adopt here and share
    // for the found texture above, which needs one of its own.
    out = Ref<D3DTexture>::adopt(loaded);
    return true;
}

// The display picks the group, then the image format is matched inside it. An A2R10G10B10 image
// becomes A8R8G8B8 on an X8R8G8B8 display but A4R4G4B4 on R5G6B5. Formats in no list, such as the
// DXT ones, pass through unchanged.
D3DFORMAT MapEffectTextureFormat(D3DFORMAT display, D3DFORMAT image) {
    if (one_of(display, {D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8B8G8R8,
                         D3DFMT_X8B8G8R8})) {
        if (one_of(image, {D3DFMT_A2B10G10R10, D3DFMT_A2R10G10B10, D3DFMT_A16B16G16R16, D3DFMT_A8P8,
                           D3DFMT_P8}))
            return D3DFMT_A8R8G8B8;
        return image;
    }
    if (one_of(display, {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                         D3DFMT_X4R4G4B4})) {
        if (one_of(image, {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_X8B8G8R8}))
            return D3DFMT_R5G6B5;
        if (one_of(image, {D3DFMT_A8R8G8B8, D3DFMT_A2B10G10R10, D3DFMT_A8B8G8R8, D3DFMT_A2R10G10B10,
                           D3DFMT_A16B16G16R16, D3DFMT_A8P8}))
            return D3DFMT_A4R4G4B4;
        if (image == D3DFMT_P8)
            return D3DFMT_A1R5G5B5;
        return image;
    }
    if (one_of(image, {D3DFMT_A8P8, D3DFMT_P8}))
        return D3DFMT_A8R8G8B8;
    return image;
}

D3DFORMAT EffectTextureFormatOf(std::span<const std::uint8_t> bytes, D3DFORMAT display) {
    const D3DFORMAT image = sniff(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return image == D3DFMT_UNKNOWN ? D3DFMT_UNKNOWN : MapEffectTextureFormat(display, image);
}

D3DFORMAT GetEffectTextureFormat(runtime_t& runtime, const char16_t* path) {
    if (path == nullptr)
        return D3DFMT_UNKNOWN;
    // Mended: the file blocks were freed by hand and leaked on early
    // returns; they are owned buffers now.
    D3DFORMAT image = D3DFMT_UNKNOWN;
    {
        // The block frees the probe before the whole file is read. The second read is needed
        // because an image header can run past the probe's end.
        const platform::local_buffer head = LoadLocalizedFileOwned(path, kFormatProbeBytes);
        image = sniff(head.data(), static_cast<std::uint32_t>(head.size()));
    }
    if (image == D3DFMT_UNKNOWN) {
        const platform::local_buffer whole = LoadLocalizedFileOwned(path);
        image = sniff(whole.data(), static_cast<std::uint32_t>(whole.size()));
    }
    if (image == D3DFMT_UNKNOWN)
        return D3DFMT_UNKNOWN;
    // Stays unknown without a device or when the mode query fails; the mapping then takes its last
    // branch, which widens only palette images.
    D3DFORMAT display = D3DFMT_UNKNOWN;
    if (effect_device_t* const owner = runtime.device()) {
        if (gfx::Device* const device = owner->draw_device()) {
            D3DDISPLAYMODE mode{};
            if (SUCCEEDED(device->GetDisplayMode(0, &mode)))
                display = mode.Format;
        }
    }
    return MapEffectTextureFormat(display, image);
}

// The key is tried first, so `file` may be null when an object is already loaded under it. On
// success the caller owns one reference, to be given back through ReleaseEffectMesh.
bool LoadEffectMesh(runtime_t& runtime, D3DObject*& out, const char16_t* file,
                    const char16_t* key) {
    // Overwritten without a release, so a mesh still held here must be released by the caller
    // beforehand.
    out = nullptr;
    if (key != nullptr && key[0] != u'\0') {
        if (D3DObject* const found = D3DObject::FindByName(key)) {
            found->AddRef();
            out = found;
            return true;
        }
    }
    if (file == nullptr || runtime.file_kinds == nullptr)
        return false;
    std::u16string path = CreateFileName(*runtime.file_kinds, kEffectMeshKind, file);
    // Only the first path is checked for existence; if the second is missing too, that shows up as
    // a failed load below.
    if (!FileExists(path.c_str(), nullptr, nullptr))
        path = CreateFileName(*runtime.file_kinds, kEnemyMeshKind, file);
    D3DObject* loaded = nullptr;
    {
        const divisor_scope_t divisor(runtime.texture_reduction);
        if (FAILED(D3D_LoadObject(path.c_str(), &loaded, 0)) || loaded == nullptr)
            return false;
    }
    if (key != nullptr)
        loaded->SetName(key);
    out = loaded;
    return true;
}

void ReleaseEffectMesh(D3DObject*& mesh) {
    if (mesh == nullptr)
        return;
    mesh->Release();
    mesh = nullptr;
}

CResourceHolder::~CResourceHolder() {
    ReleaseAll();
}

// Adds no reference of its own, so a texture added twice must come with two references. Skipping
// null lets ReleaseAll call Release without a check.
void CResourceHolder::AddTexture(D3DTexture* texture) {
    if (texture != nullptr)
        textures.push_back(texture);
}

void CResourceHolder::AddMesh(D3DObject* mesh) {
    if (mesh != nullptr)
        meshes.push_back(mesh);
}

void CResourceHolder::ReleaseAll() {
    for (D3DTexture* const texture : textures)
        texture->Release();
    textures.clear();
    // `mesh` is a copy of the entry, so ReleaseEffectMesh nulls only the copy. The list keeps
    // stale pointers until the clear below, which also makes a later call, such as the
    // destructor's, find nothing to release.
    for (D3DObject* mesh : meshes)
        ReleaseEffectMesh(mesh);
    meshes.clear();
}

// Registration comes first, and the texture is loaded only into the billboard it returns, so a
// refused one costs no load. The load result is dropped on purpose: a missing texture does not
// fail the call.
CBillboard* RegisterBillboardWithTexture(const char16_t* name, CBillboard* billboard) {
    CBillboard* const registered = CBillboard::Register(billboard);
    if (registered == nullptr)
        return nullptr;
    LoadEffectTexture(registered->runtime(), registered->texture, name);
    return registered;
}

}  // namespace tavrin::effect
