#pragma once

// A puppet's blob shadow: one textured square lying on the ground under the
// puppet (or under the middle of some of its model frames), darker for
// bigger puppets. Every shadow of the process is batched into the one live
// round-shadow batch (core/shadow.h), which the scene draws; a shadow only
// appends its quad to the batch once per batch generation.
//
// User-interface thread only.

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/d3dx_math.h"
#include "core/shadow.h"
#include "puppet/implement.h"

namespace tavrin::puppet {

class locater_t;

struct alignas(16) implement_t::shadow_t {
    using vertex_t = core::ROUND_SHADOW::vertex_t;

    // The model frames whose middle the shadow follows, with their last
    // positions.
    struct frame_points_t {
        std::vector<std::unique_ptr<locater_t>> locaters;
        std::vector<D3DXVECTOR3> positions;
    };

    // The unit square in the XZ plane centred on the origin, colour 0, and
    // the index pattern of one quad (two triangles).
    static const vertex_t quad_template[4];
    static constexpr std::uint16_t quad_indices[6] = {0, 2, 1, 3, 1, 2};
    // The largest vertex count the batch's 16-bit indices can address.
    static constexpr std::size_t max_batch_vertices = 65536;

    // The shadow shares the live batch of `system` or, when none lives,
    // makes one that becomes the live one and is registered weakly in
    // `scene`'s shadow list. Frame points are kept only when not empty.
    shadow_t(system_t& system, float size, const scene_t* scene, const float (&offset)[3],
             std::unique_ptr<frame_points_t> frame_points, float opacity_percent);
    virtual ~shadow_t();
    shadow_t(const shadow_t&) = delete;
    shadow_t& operator=(const shadow_t&) = delete;

    // The puppet's alpha byte (0 to 255) into the quad's colour: the shadow
    // opacity is alpha × alpha factor, stacked `draw_count` times in the
    // batch when one quad cannot carry it.
    void set_alpha(std::int32_t alpha);
    // Follows `position` (or the frame points) at `scale` and appends the
    // quad to the batch once per batch generation while it is visible.
    // `ground` is the level the quad lies on (0.2 above it); -FLT_MAX
    // stands for the floor, 0.
    void place(const float (&position)[3], float scale, float ground = -FLT_MAX);
    // Whether an offset moves the shadow: no component NaN, one not 0.
    static bool offset_applies(const float (&offset)[3]);

    system_t& system;
    std::shared_ptr<core::ROUND_SHADOW::shadow_t> batch;
    std::unique_ptr<frame_points_t> frame_points;
    float opacity_percent;
    std::int32_t alpha = 0;
    float alpha_factor = 1.0f;
    std::uint32_t colour = 0;
    std::int32_t draw_count = 1;
    float last_position[3] = {0.0f, 0.0f, 0.0f};
    float offset[3];
    bool has_offset;
    float last_scale = 0.0f;
    float last_ground = 0.0f;
    float size;
    D3DXMATRIX world;
    std::int32_t generation_seen = 1;
    vertex_t quad[4];
    float placement_position[3] = {0.0f, 0.0f, 0.0f};
    float placement_scale = 0.0f;
};

}  // namespace tavrin::puppet
