#pragma once

// The textures of face images, loaded by name from a model's folder.

#include <span>
#include <string_view>

#include "base/ref.h"
#include "base/string.h"
#include "device/texture/d3d_texture.h"

namespace tavrin::puppet {

struct system_t;

// For each name, one texture into the output (replacing what the slot
// held), while both last; returns the end of what was written. A name is
// formatted "%s\%s" with `model_folder`, gets ".png" when it has no
// extension, and is found through data kind 20 ("mesh\%s") of `system`'s
// file kinds; the texture is loaded with 3 mip levels when `system`'s
// "MipMap" option is on and 1 when it is off (the setting is put back after
// each load). An empty name, and a load that fails, give an empty slot.
std::span<Ref<D3DTexture>>::iterator load_textures(const system_t& system,
                                                   std::span<const basic_string_t<char16_t>> names,
                                                   std::span<Ref<D3DTexture>> out,
                                                   std::u16string_view model_folder);

}  // namespace tavrin::puppet
