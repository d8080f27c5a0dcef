#pragma once

// Faces: a model puppet changes its expression by swapping the texture of
// one material, the face part its definition's face table names. A face is
// chosen by id (an index of the face table; -1 is the default face 5) when
// a sequence starts; it shows one texture, or a cycle of textures with
// durations (blinking) that advances with the puppet. A face without an
// image falls back to the faces a fallback table lists for its id, else to
// the texture the material had at first.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/ref.h"
#include "base/string.h"
#include "device/model/d3d_object.h"
#include "device/texture/d3d_texture.h"
#include "puppet/implement.h"

class D3DMesh;

namespace tavrin::puppet {

// Face id -> the face ids to try, in order, when it has no image.
using face_fallbacks_t = std::unordered_map<std::int32_t, std::vector<std::int32_t>>;

class face_texture_t {
public:
    static constexpr std::int32_t kDefaultFace = 5;

    struct frame_t {
        double duration = 0.0;  // seconds
        Ref<D3DTexture> texture;
    };
    enum kind_t : std::int32_t { kStatic = 0, kAnimated = 1 };
    // One face: a texture (static; may be none: an empty face) or frames.
    struct item_t {
        Ref<D3DTexture> texture;
        std::vector<frame_t> frames;
        kind_t kind = kStatic;
    };

    // The face part's material slot in `model`'s mesh containers (matched
    // without regard to case), and with it one item per face table entry,
    // its images loaded from `folder` (the model's folder) through
    // `system`; then the default face is selected. Without `model`, or
    // without a material of that name, no face is ever applied.
    face_texture_t(system_t& system, const basic_string_t<char16_t>& folder,
                   const implement_t::face_table_t& table, D3DObject* model,
                   std::shared_ptr<const face_fallbacks_t> fallbacks);
    face_texture_t(const face_texture_t&) = delete;
    face_texture_t& operator=(const face_texture_t&) = delete;

    // Shows `requested`: its own face, else the first of its fallbacks that
    // shows, else the base texture. A request that is already shown
    // changes nothing.
    void select();
    // Shows face `id` (-1: the default face): 1 shown, 0 already the face
    // tried last, -1 no such face or an empty one (nothing changes).
    std::int32_t try_face(std::int32_t id);
    // Puts `texture` (may be null) into the face slot of every face mesh.
    void apply(D3DTexture* texture);
    // The animated face's frame advance: at most one frame per call; a
    // deficit beyond one frame is dropped.
    void advance(double dt);
    // One handle keeping a reference to every face texture.
    void collect_textures(std::vector<std::shared_ptr<void>>& keep) const;

    basic_string_t<char16_t> folder;
    std::vector<item_t> items;
    Ref<D3DObject> model;
    std::int32_t slot = -1;
    std::vector<D3DMesh*> meshes;
    Ref<D3DTexture> base_texture;
    std::shared_ptr<const face_fallbacks_t> fallbacks;
    std::int32_t requested = -1;
    bool flag = false;
    std::int32_t current = -1;
    // The texture last put into the face slots (the slots hold its
    // references).
    D3DTexture* applied = nullptr;
    const item_t* animated = nullptr;
    std::int32_t frame = 0;
    double remaining = 0.0;
};

}  // namespace tavrin::puppet
