#pragma once

// Blob shadows. Shadow casters draw nothing themselves: each frame they
// append textured, coloured triangles to a shared batch, and the 3D scene
// draws every registered batch once per pass at its shadow stage with a
// subtractive blend that darkens the floor.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "device/render_container.h"
#include "device/texture/graphic_vertex.h"

namespace tavrin::graphic {
class file_texture_t;
}

namespace tavrin::core::SHADOW {

// A shadow batch the scene draws.
class shadow_t {
public:
    virtual void render(const tavrin::render::context_t& context) = 0;
    virtual ~shadow_t() = default;
};

// The vertex and index lists of a batch; indices form a triangle list.
template <class Vertices, class Indices>
struct indexed_vertices_t {
    Vertices vertices;
    Indices indices;
};

// The scene's list of registered batches; one batch may be named several
// times.
using shadow_list_t = std::vector<std::weak_ptr<shadow_t>>;

// The shadow pass: extended blend preset 3 and raw preset 6 (the source
// times its alpha subtracted from the frame), the world transform as the
// identity, blending on, alpha test off, depth test LESSEQUAL without depth
// writes, lighting off and no mip filter on sampler 0; then every live batch
// of `list` renders with `context`, in order. Expired entries are erased in
// place, keeping the order of the rest. Every state is put back afterwards.
void render_shadows(shadow_list_t& list, const tavrin::render::context_t& context);

}  // namespace tavrin::core::SHADOW

namespace tavrin::core::ROUND_SHADOW {

using vertex_t = tavrin::graphic::textured_vertex_t<tavrin::graphic::l_vertex_t>;

// The round blob batch: one per process while any caster needs it.
class shadow_t
    : public SHADOW::shadow_t,
      public SHADOW::indexed_vertices_t<std::vector<vertex_t>, std::vector<std::uint16_t>> {
public:
    // The texture every round shadow draws with.
    static constexpr const char16_t* texture_name = u"battle\\shadow";

    explicit shadow_t(std::shared_ptr<tavrin::graphic::file_texture_t> texture);

    // Draws the batch once per pass stamp and empties it (keeping the
    // storage): a batch named twice in the shadow list draws once. With the
    // context's fog on and linear vertex fog with FOGSTART < FOGEND
    // (unreadable: 0.0 and 1.0) each vertex's alpha fades with its distance
    // from the camera eye toward FOGEND, never rising above its own alpha,
    // and the copy draws with FOGENABLE off. One indexed draw from user
    // memory. The generation moves at every call.
    void render(const tavrin::render::context_t& context) override;

    std::int32_t generation() const { return generation_; }
    std::int32_t last_stamp() const { return last_stamp_; }
    const std::shared_ptr<tavrin::graphic::file_texture_t>& texture() const { return texture_; }

    // The faded alpha of a vertex of alpha `alpha` at `distance` from the
    // eye between fog_start < fog_end: computed in double, so a tiny fog
    // range cannot overflow; the result is never above `alpha` nor below 0.
    static std::uint32_t faded_alpha(std::uint32_t alpha, double distance, double fog_start,
                                     double fog_end);

private:
    void draw(const std::vector<vertex_t>& vertices);

    std::int32_t generation_ = -1;
    std::shared_ptr<tavrin::graphic::file_texture_t> texture_;
    std::int32_t last_stamp_ = -1;
    std::vector<vertex_t> fog_vertices_;
};

// The round shadow held by `slot`, made with the texture "battle\shadow"
// when the slot is empty or expired. The caller owns the slot (one per
// process); every caster shares the returned batch.
std::shared_ptr<shadow_t> acquire(std::weak_ptr<shadow_t>& slot);

}  // namespace tavrin::core::ROUND_SHADOW
