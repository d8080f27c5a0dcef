/*
 * Loads a batch of textures by name, pairing each name with the output slot of the same index
 * until the shorter span ends. A name is joined to the model folder, completed with an extension,
 * turned into a path through the system's file kinds and loaded under a temporary mip level
 * setting. Slots are emptied before their load, so a failure never leaves the previous texture in
 * place.
 */
#include "puppet/face_textures.h"

#include <algorithm>
#include <string>

#include "base/files/file_kinds.h"
#include "puppet/system.h"

namespace tavrin::puppet {

namespace {

constexpr std::int32_t kModelDataKind = 20;

// Whether the last component of the path has a '.'.
bool has_extension(std::u16string_view path) {
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos) {
        return false;
    }
    const std::size_t separator = path.find_last_of(u"\\/");
    // Dots in folder names do not count: "a.b\face" has no extension, "a.b\face.dds" has one.
    return separator == std::u16string_view::npos || separator < dot;
}

}  // namespace

std::span<Ref<D3DTexture>>::iterator load_textures(const system_t& system,
                                                   std::span<const basic_string_t<char16_t>> names,
                                                   std::span<Ref<D3DTexture>> out,
                                                   std::u16string_view model_folder) {
    const std::size_t count = std::min(names.size(), out.size());
    for (std::size_t i = 0; i < count; ++i) {
        Ref<D3DTexture>& slot = out[i];
        slot.reset();
        if (names[i].empty()) {
            continue;
        }
        std::u16string name(model_folder);
        name += u'\\';
        name += names[i].view();
        if (!has_extension(name)) {
            name += u".png";
        }
        const char16_t* path = CreateFileName(system.read_kinds, kModelDataKind, name.c_str());
        // The setting is shared by the whole system, so it is put back before the result is
        // examined, whether or not the load succeeded.
        const std::int32_t saved_levels = system.texture_mip_levels;
        system.texture_mip_levels = system.mip_map != 0 ? 3 : 1;
        D3DTexture* texture = nullptr;
        const HRESULT hr = D3D_LoadTexture(path, &texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
        system.texture_mip_levels = saved_levels;
        if (hr >= 0) {
            // The loader's reference is taken over, not added to.
            slot = Ref<D3DTexture>::adopt(texture);
        } else if (texture != nullptr) {
            texture->Release();
        }
    }
    return out.begin() + static_cast<std::ptrdiff_t>(count);
}

}  // namespace tavrin::puppet
