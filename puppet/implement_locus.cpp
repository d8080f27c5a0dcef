// The implement's trail start and the shared trail textures.

#include <memory>
#include <string>
#include <utility>

#include "base/files/file_kinds.h"
#include "device/model/d3d_object.h"
#include "device/texture/d3d_texture.h"
#include "puppet/accessory.h"
#include "puppet/common/locater.h"
#include "puppet/definitions.h"
#include "puppet/locus.h"
#include "puppet/player.h"
#include "puppet/system.h"

namespace tavrin::puppet {

namespace {

// Starts a trail between two named points and finds its texture. begin_locus resolves both points
// on the body or on an accessory, picks texture, mode and repeat factor from the event, the
// puppet's cache or the definition, and gives the new trail to the play scope and the puppet's
// list. trail_texture shares loaded textures through weak entries in the system, so one lives only
// as long as something holds it.
constexpr std::int32_t kTrailImageKind = 17;  // "bmp\%s" with ".png", else ".jpg"

}  // namespace

std::shared_ptr<D3DTexture> trail_texture(system_t& system, const basic_string_t<char16_t>& name) {
    const std::u16string key(name.view());
    // The index operator creates an empty entry for a new name, which is why the failure path
    // below has to erase it.
    std::weak_ptr<D3DTexture>& entry = system.trail_textures[key];
    if (std::shared_ptr<D3DTexture> live = entry.lock()) {
        return live;
    }
    const std::int32_t saved_levels = system.texture_mip_levels;
    // The level count is a setting shared through the system, so it is changed just for this load
    // and put back before the result is even checked.
    system.texture_mip_levels = system.mip_map != 0 ? 3 : 1;
    const char16_t* path = CreateFileName(system.read_kinds, kTrailImageKind, name.c_str());
    D3DTexture* loaded = nullptr;
    const HRESULT hr = D3D_LoadTexture(path, &loaded, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
    system.texture_mip_levels = saved_levels;
    if (FAILED(hr) || loaded == nullptr) {
        system.trail_textures.erase(key);
        return {};
    }
    // The deleter gives back the reference obtained from the load once the last holder lets go;
    // the map's weak entry does not delay that.
    std::shared_ptr<D3DTexture> texture(loaded, [](D3DTexture* t) { t->Release(); });
    system.trail_textures[key] = texture;
    return texture;
}

void implement_t::begin_locus(std::int32_t index,
                              const std::shared_ptr<const locus_param_t>& param) {
    // Without a scene, event parameters, player or trail definition nothing is started, and the
    // play scope keeps its former trail.
    if (scene == nullptr || param == nullptr || player == nullptr || entry == nullptr ||
        entry->locus == nullptr) {
        return;
    }
    play_scope_t& scope = player->play_scope();
    const locus_def_t& definition = *entry->locus;

    // The two points: frames of the accessory's model, or of the body.
    std::unique_ptr<locater_t> points[2];
    const std::uint32_t ids[2] = {definition.first, definition.second};
    accessory_t* item = index != -1 ? accessory(index) : nullptr;
    for (int i = 0; i < 2; ++i) {
        // An index beyond the name table leaves that point null. The trail is still made, and
        // sampling falls back on the other point.
        if (ids[i] >= entry->names.size()) {
            continue;
        }
        const basic_string_t<char>& name = entry->names[ids[i]];
        if (index == -1) {
            points[i] = locater(name);
        } else if (item != nullptr && item->model.get() != nullptr &&
                   item->model->object != nullptr) {
            D3DXFRAME* frame = D3DObject::FindFrame(item->model->object->root, name.c_str());
            if (frame != nullptr) {
                points[i] =
                    make_model_locater(accessories->slots[static_cast<std::size_t>(index)], frame);
            }
        }
    }

    if (trails == nullptr) {
        trails = std::make_unique<trail_list_t>();
    }
    locus_texture_t record;
    if (!param->texture.empty()) {
        record.texture = trail_texture(system, param->texture);
    } else if (trails->cached) {
        // The cache comes before the definition, so the definition's texture is looked up once per
        // trail list.
        record = trails->cache;
    } else if (!definition.texture.empty()) {
        record.texture = trail_texture(system, definition.texture);
        record.mode = definition.mode;
        // Only an event's own factor changes a trail's repeat; the
        // definition's factor is not read.
        record.factor = 1.0f;
        // Cached before the event's mode and factor are applied below, so one event's choices do
        // not leak into later trails.
        trails->cache = record;
        trails->cached = true;
    }
    if (param->mode.has_value()) {
        record.mode = *param->mode;
    }
    if (param->factor.has_value()) {
        record.factor = *param->factor;
    }
    std::shared_ptr<locus_t> trail =
        make_locus(scene, std::move(points[0]), std::move(points[1]), param, std::move(record));
    // The scope takes its share first, because the next line moves the pointer away.
    scope.trail = trail;
    trails->trails.push_back(std::move(trail));
}

}  // namespace tavrin::puppet
