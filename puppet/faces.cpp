// Faces: the face slot of a model's materials, the face items and their
// selection, fallback and frame advance.

#include "puppet/faces.h"

#include <span>
#include <string>
#include <utility>
#include <variant>

#include "device/model/d3d_mesh.h"
#include "puppet/common/value_readers.h"
#include "puppet/definitions.h"
#include "puppet/face_textures.h"

namespace tavrin::puppet {

namespace {

// ANSI names compared without regard to the case of their letters.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only a-z are folded, so 'a' (97) becomes 65; bytes outside that range must match
        // exactly.
        const auto upper = [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return (u >= 'a' && u <= 'z') ? u - 32 : u;
        };
        if (upper(a[i]) != upper(b[i])) {
            return false;
        }
    }
    return true;
}

// Carried through the visitor's void pointer. Its pointers lead to members of the face_texture_t
// being built, so the search writes its results straight into them.
struct face_search_t {
    std::string_view part;
    std::vector<D3DMesh*>* meshes;
    std::int32_t* slot;
};

int find_face_meshes(D3DMesh* mesh, void* argument) {
    auto& search = *static_cast<face_search_t*>(argument);
    for (std::size_t i = 0; i < mesh->material_names.size(); ++i) {
        const std::optional<std::string>& name = mesh->material_names[i];
        if (name && same_ignoring_case(*name, search.part)) {
            search.meshes->push_back(mesh);
            *search.slot = static_cast<std::int32_t>(i);
            // A mesh is listed once even if several of its materials bear the name.
            break;
        }
    }
    return 1;
}

Ref<D3DTexture> load_one(system_t& system, const basic_string_t<char16_t>& name,
                         std::u16string_view folder) {
    Ref<D3DTexture> texture;
    load_textures(system, std::span<const basic_string_t<char16_t>>(&name, 1),
                  std::span<Ref<D3DTexture>>(&texture, 1), folder);
    return texture;
}

}  // namespace

face_texture_t::face_texture_t(system_t& system, const basic_string_t<char16_t>& folder_name,
                               const implement_t::face_table_t& table, D3DObject* mesh_data,
                               std::shared_ptr<const face_fallbacks_t> fallback_table)
    : folder(folder_name) {
    if (mesh_data != nullptr) {
        face_search_t search{table.part.view(), &meshes, &slot};
        D3DObject::VisitMeshContainers(mesh_data->root, &find_face_meshes, &search);
    }
    if (slot != -1) {
        // `meshes` holds raw pointers into this object's hierarchy, so the object itself is held
        // along with them.
        model = Ref<D3DObject>::share(mesh_data);
        // The first mesh that has a texture in the slot supplies the base texture, which may
        // remain null.
        for (D3DMesh* mesh : meshes) {
            const auto at = static_cast<std::size_t>(slot);
            if (at < mesh->textures.size() && mesh->textures[at] != nullptr) {
                base_texture = Ref<D3DTexture>::share(mesh->textures[at]);
                break;
            }
        }
        applied = base_texture.get();
    }
    // Without a model the item list stays empty, so try_face finds no face for any id.
    if (model) {
        items.reserve(table.items.size());
        for (const face_item_t& entry : table.items) {
            // Added before the entry is examined: an entry without an image must still take its
            // place, because a face's id is its index here.
            item_t& item = items.emplace_back();
            if (const auto* image = std::get_if<basic_string_t<char>>(&entry)) {
                item.texture = load_one(system, to_wide_text(*image), folder.view());
                continue;
            }
            const auto* anime = std::get_if<std::unique_ptr<implement_t::face_anime_t>>(&entry);
            if (anime == nullptr || *anime == nullptr) {
                continue;
            }
            std::vector<Ref<D3DTexture>> images((*anime)->images.size());
            load_textures(system, (*anime)->images, images, folder.view());
            std::vector<frame_t> frames;
            for (const implement_t::face_anime_t::step_t& step : (*anime)->steps) {
                // Written as a negated comparison so that a NaN duration is skipped along with
                // zero and negative ones.
                if (!(step.duration > 0.0)) {
                    continue;
                }
                // A step whose image number is out of range, or whose image did not load, shows
                // the base texture for its time.
                const Ref<D3DTexture>& texture = step.image < images.size() && images[step.image]
                                                     ? images[step.image]
                                                     : base_texture;
                // Neighbouring steps with the same texture become one frame: 0.1 s and 0.2 s of
                // one image make a single frame of 0.3 s.
                if (!frames.empty() && frames.back().texture.get() == texture.get()) {
                    frames.back().duration += step.duration;
                } else {
                    frames.push_back({step.duration, texture});
                }
            }
            // One remaining frame has nothing to alternate with, so the face becomes static and
            // needs no advancing.
            if (frames.size() == 1) {
                item.texture = std::move(frames.front().texture);
            } else if (frames.size() > 1) {
                item.frames = std::move(frames);
                item.kind = kAnimated;
            }
        }
    }
    fallbacks = std::move(fallback_table);
    requested = kDefaultFace;
    flag = false;
    select();
}

std::int32_t face_texture_t::try_face(std::int32_t id) {
    // Resolved before the comparison, so that -1 and 5 count as the same face.
    if (id == -1) {
        id = kDefaultFace;
    }
    if (id == current) {
        return 0;
    }
    // Recorded even when the face turns out to be missing or empty. select() relies on it: asking
    // again for a face with no image and no fallbacks gives 0 and leaves the base texture in
    // place.
    current = id;
    if (id < 0 || static_cast<std::size_t>(id) >= items.size()) {
        return -1;
    }
    const item_t& item = items[static_cast<std::size_t>(id)];
    if (item.kind == kStatic && item.texture) {
        apply(item.texture.get());
        animated = nullptr;
        return 1;
    }
    if (item.kind == kAnimated && !item.frames.empty()) {
        // Points into `items`, so that vector must not be changed while an animated face is shown.
        animated = &item;
        apply(item.frames.front().texture.get());
        remaining = item.frames.front().duration;
        frame = 0;
        return 1;
    }
    return -1;
}

void face_texture_t::select() {
    const std::int32_t r = try_face(requested);
    // A request already shown (its flag alone changed) keeps the face.
    if (r != -1) {
        return;
    }
    if (fallbacks != nullptr) {
        const auto found = fallbacks->find(requested);
        if (found != fallbacks->end()) {
            for (std::int32_t id : found->second) {
                // Only 1 ends the search. If face 7 has no image and lists 7 and 3, the 7 gives 0,
                // having just been tried, and the search goes on to 3.
                if (try_face(id) == 1) {
                    return;
                }
            }
        }
    }
    // try_face leaves an earlier animation running when it fails; it is ended here, or the next
    // advance could put one of its frames over the base texture.
    animated = nullptr;
    apply(base_texture.get());
}

void face_texture_t::apply(D3DTexture* texture) {
    if (texture == applied || slot == -1) {
        return;
    }
    const auto at = static_cast<std::size_t>(slot);
    for (D3DMesh* mesh : meshes) {
        if (mesh->textures.size() <= at) {
            continue;
        }
        // Each mesh slot owns one reference, so the new texture gains one per mesh. It is added
        // before the old texture is released, so the count cannot touch zero when both are the
        // same.
        if (texture != nullptr) {
            texture->AddRef();
        }
        if (D3DTexture* old = std::exchange(mesh->textures[at], texture)) {
            old->Release();
        }
    }
    applied = texture;
}

void face_texture_t::advance(double dt) {
    if (animated == nullptr || !(dt > 0.0)) {
        return;
    }
    // Time left over carries into the next frame: with 0.1 s remaining, a step of 0.15 s and a
    // next frame of 0.2 s, 0.15 s remain.
    remaining -= dt;
    if (remaining > 0.0) {
        return;
    }
    const std::vector<frame_t>& frames = animated->frames;
    frame = frame + 1 < static_cast<std::int32_t>(frames.size()) ? frame + 1 : 0;
    const frame_t& next = frames[static_cast<std::size_t>(frame)];
    remaining += next.duration;
    // With 0.1 s remaining, a step of 0.25 s and a next frame of 0.1 s, the result is -0.05 and
    // becomes 0; the frame is still shown, and the next positive step moves past it.
    if (remaining <= 0.0) {
        remaining = 0.0;
    }
    apply(next.texture.get());
}

void face_texture_t::collect_textures(std::vector<std::shared_ptr<void>>& keep) const {
    // The vector holds references of its own, so the textures outlive this object for as long as
    // the handle is kept. The base texture is included only where a face uses it.
    auto textures = std::make_shared<std::vector<Ref<D3DTexture>>>();
    for (const item_t& item : items) {
        if (item.texture) {
            textures->push_back(item.texture);
        }
        for (const frame_t& f : item.frames) {
            if (f.texture) {
                textures->push_back(f.texture);
            }
        }
    }
    keep.push_back(std::move(textures));
}

}  // namespace tavrin::puppet
