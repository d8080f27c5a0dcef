#pragma once

// Textures that the drawing code names by file and loads on first use: a
// file texture is tried once; when the file is missing or does not decode it
// stays failed and binds no texture, without trying again.

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/string.h"

class D3DTexture;

namespace gfx {
class BaseTexture;
}

namespace tavrin::graphic {

// A texture holder; its first operation loads the texture.
class texture_t {
public:
    virtual ~texture_t() = default;
    virtual void load() = 0;

    texture_t(const texture_t&) = delete;
    texture_t& operator=(const texture_t&) = delete;

protected:
    texture_t() = default;
};

class file_texture_t : public texture_t {
public:
    // `mip_levels`: the levels the texture asks for when the "MipMap"
    // setting is on (0: a full chain).
    explicit file_texture_t(tavrin::basic_string_t<char16_t> path, std::int32_t mip_levels = 1);
    ~file_texture_t() override;

    // Loads the file through the texture cache (D3D_LoadTexture with the
    // file-texture lock held around the mip-level setting) and holds the
    // result; a failed load leaves what was held.
    void load() override;
    // Loads once: with a device texture the state becomes 1 and one
    // reference to it is kept; otherwise the texture is dropped and the state
    // becomes -1. Nothing when the state is not 0.
    void ensure_loaded();

    // 0 not tried, 1 loaded, -1 failed.
    std::int32_t state() const { return state_; }
    // The device texture after a successful ensure_loaded, else null.
    gfx::BaseTexture* device_texture() const { return device_texture_; }
    const std::shared_ptr<D3DTexture>& texture() const { return texture_; }
    const tavrin::basic_string_t<char16_t>& path() const { return path_; }

private:
    tavrin::basic_string_t<char16_t> path_;
    std::int32_t state_ = 0;
    std::shared_ptr<D3DTexture> texture_;         // its last owner releases the texture
    gfx::BaseTexture* device_texture_ = nullptr;  // one reference
    std::int32_t mip_levels_;
};

}  // namespace tavrin::graphic

namespace tavrin {

// A texture of the file at `path`, created unloaded; it loads on first use
// (file_texture_t::ensure_loaded), and a file that does not load leaves it
// empty.
std::shared_ptr<graphic::file_texture_t> make_image_texture(std::u16string_view path);

}  // namespace tavrin
