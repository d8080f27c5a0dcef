/*
 * Loads a texture from a file on demand and holds it twice: through a shared pointer to the loaded
 * object and through one counted reference to its device texture. ensure_loaded runs load and
 * records the outcome in state_, so later calls return at once.
 */
#include "device/texture/file_texture.h"

#include "base/lock.h"
#include "device/common/shell_values.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"

namespace tavrin::graphic {
namespace {

// Held while a load changes the global mip-level count.
CCriticalSection& FileTextureLock() {
    static CCriticalSection lock("FileTextureLock");
    return lock;
}

}  // namespace

file_texture_t::file_texture_t(tavrin::basic_string_t<char16_t> path, std::int32_t mip_levels)
    : path_(std::move(path)), mip_levels_(mip_levels) {}

file_texture_t::~file_texture_t() {
    if (device_texture_)
        device_texture_->Release();
}

void file_texture_t::load() {
    CCriticalSectionScope lock(FileTextureLock());
    // The level count is global, so it is saved, changed and restored under one lock; otherwise a
    // second load could save this one's temporary value.
    const std::int32_t saved_levels = D3D_TextureMipLevels;
    D3D_TextureMipLevels = MipMap ? mip_levels_ : 1;
    D3DTexture* loaded = nullptr;
    const HRESULT hr =
        D3D_LoadTexture(path_.c_str(), &loaded, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT);
    D3D_TextureMipLevels = saved_levels;
    if (SUCCEEDED(hr) && loaded)
        texture_ = std::shared_ptr<D3DTexture>(loaded, [](D3DTexture* t) { t->Release(); });
}

void file_texture_t::ensure_loaded() {
    if (state_ != 0)
        return;
    load();
    if (texture_ && texture_->texture) {
        device_texture_ = texture_->texture;
        // Paired with the Release in the destructor; device_texture() hands the pointer out
        // without adding a reference.
        device_texture_->AddRef();
        state_ = 1;
    } else {
        texture_.reset();
        state_ = -1;
    }
}

}  // namespace tavrin::graphic

namespace tavrin {

std::shared_ptr<graphic::file_texture_t> make_image_texture(std::u16string_view path) {
    return std::make_shared<graphic::file_texture_t>(basic_string_t<char16_t>(path));
}

}  // namespace tavrin
