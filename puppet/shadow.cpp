/*
 * Lays a flat quad on the ground beneath a puppet and adds it to a batch that the system's shadows
 * share. set_alpha turns an opacity into a vertex colour and a number of copies; place finds the
 * centre, runs set_alpha again when the scale changes, and rebuilds the quad when something moved.
 * A batch generation takes the quad once at most, so place has to be called in every generation in
 * which the shadow is to show.
 */
#include "puppet/shadow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/log.h"
#include "puppet/common/locater.h"
#include "puppet/system.h"

namespace tavrin::puppet {

namespace {

using vertex_t = implement_t::shadow_t::vertex_t;

// The corners span one unit around the origin, so scale * size in place is the quad's edge length.
vertex_t template_vertex(float x, float z, float u, float v) {
    vertex_t vertex{};
    vertex.x = x;
    vertex.y = 0.0f;
    vertex.z = z;
    vertex.colour = 0;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// Mended: a NaN or huge product made the conversion to an integer
// undefined; it converts saturating, NaN as 0.
std::int32_t saturating_trunc(double value) {
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

const vertex_t implement_t::shadow_t::quad_template[4] = {
    template_vertex(-0.5f, -0.5f, 0.0f, 0.0f),
    template_vertex(0.5f, -0.5f, 1.0f, 0.0f),
    template_vertex(-0.5f, 0.5f, 0.0f, 1.0f),
    template_vertex(0.5f, 0.5f, 1.0f, 1.0f),
};

implement_t::shadow_t::shadow_t(system_t& system, float size, const scene_t* scene,
                                const float (&offset_in)[3], std::unique_ptr<frame_points_t> points,
                                float opacity_percent)
    : system(system),
      batch(system.round_shadow.lock()),
      opacity_percent(opacity_percent),
      offset{offset_in[0], offset_in[1], offset_in[2]},
      has_offset(offset_applies(offset_in)),
      size(size) {
    // Only a shadow that finds no live batch lists one in the scene; the others share it without
    // listing it again.
    if (!batch) {
        batch = core::ROUND_SHADOW::acquire(system.round_shadow);
        if (scene != nullptr && scene->shadows != nullptr) {
            scene->shadows->push_back(batch);
        }
    }
    // An empty set is dropped, so place can rely on at least one point whenever frame_points is
    // set.
    if (points != nullptr && !points->locaters.empty()) {
        frame_points = std::move(points);
    }
    D3DXMatrixIdentity(&world);
    // The texture coordinates come from this copy alone: place later rewrites only the positions
    // and set_alpha only the colours.
    std::copy(std::begin(quad_template), std::end(quad_template), quad);
}

implement_t::shadow_t::~shadow_t() {
    frame_points.reset();
    batch.reset();
}

void implement_t::shadow_t::set_alpha(std::int32_t alpha_in) {
    alpha = alpha_in;
    const std::int32_t a =
        saturating_trunc(static_cast<double>(alpha) * static_cast<double>(alpha_factor));
    // One quad holds at most 255, so a larger opacity is split over copies drawn on top of each
    // other: 200 gives one copy of 200, 300 gives two of 150. The share never exceeds 254 and so
    // fits the colour's top byte.
    draw_count = a / 255 + 1;
    const auto per_quad = static_cast<std::uint32_t>(a / draw_count);
    const std::uint32_t next = (per_quad << 24) | 0xFFFFFFu;
    if (next != colour) {
        colour = next;
        for (vertex_t& vertex : quad) {
            vertex.colour = colour;
        }
    }
}

bool implement_t::shadow_t::offset_applies(const float (&offset)[3]) {
    // A NaN component stands for no offset (it would carry NaN into the
    // quad otherwise).
    for (const float component : offset) {
        if (std::isnan(component)) {
            return false;
        }
    }
    // A y component alone counts too; place adds it to the corners' height, not to the centre.
    return offset[0] != 0.0f || offset[1] != 0.0f || offset[2] != 0.0f;
}

void implement_t::shadow_t::place(const float (&position)[3], float scale, float ground) {
    // 1. The frame points' middle.
    float x = position[0];
    // This height only takes part in the move test of step 3; the quad's own height comes from the
    // ground.
    float y = position[1];
    float z = position[2];
    if (frame_points != nullptr) {
        std::vector<D3DXVECTOR3>& points = frame_points->positions;
        points.clear();
        for (const std::unique_ptr<locater_t>& locater : frame_points->locaters) {
            points.push_back(*locater->position());
        }
        // One point is the centre itself, two give their midpoint, and more give the centre of
        // their bounding sphere. If the sphere fails, the passed position stands.
        if (points.size() == 1) {
            x = points[0].x;
            z = points[0].z;
        } else if (points.size() == 2) {
            x = (points[0].x + points[1].x) * 0.5f;
            z = (points[0].z + points[1].z) * 0.5f;
        } else {
            D3DXVECTOR3 centre;
            float radius = 0.0f;
            if (D3DXComputeBoundingSphere(points.data(), static_cast<std::uint32_t>(points.size()),
                                          sizeof(D3DXVECTOR3), &centre, &radius) == S_OK) {
                x = centre.x;
                y = centre.y;
                z = centre.z;
            }
        }
        y = std::max(position[1], 1.0f);
    }
    // 2. The offset.
    if (has_offset) {
        x += offset[0];
        z += offset[2];
    }
    // 3. Moved?
    const float level = ground > -FLT_MAX ? ground : 0.0f;
    bool changed = x != last_position[0] || y != last_position[1] || z != last_position[2] ||
                   level != last_ground;
    last_ground = level;
    last_position[0] = x;
    last_position[1] = y;
    last_position[2] = z;
    // 4. A new scale changes the darkness.
    if (scale != last_scale) {
        last_scale = scale;
        // The cube root lets darkness grow slower than size, up to 1.5. With scale * size 8 and
        // 100 percent the root 2 is capped to 1.5, so alpha 255 becomes 382: two copies of 191.
        alpha_factor = std::min(1.5f, std::cbrt(scale * size)) * opacity_percent / 100.0f;
        set_alpha(alpha);
        changed = true;
    }
    // 5. The quad on the ground.
    if (changed) {
        D3DXMATRIX scaling;
        D3DXMATRIX translation;
        D3DXMatrixScaling(&scaling, scale * size, 0.0f, scale * size);
        D3DXMatrixTranslation(&translation, x, level + 0.2f, z);
        // Scaling comes first; the other order would scale the translation as well.
        D3DXMatrixMultiply(&world, &scaling, &translation);
        for (int i = 0; i < 4; ++i) {
            // The corners start from the template each time, since transforming the placed quad
            // again would add up scales and moves.
            const D3DXVECTOR3 corner(quad_template[i].x, quad_template[i].y, quad_template[i].z);
            D3DXVECTOR3 placed;
            D3DXVec3TransformCoord(&placed, &corner, &world);
            quad[i].x = placed.x;
            quad[i].y = placed.y + (has_offset ? offset[1] : 0.0f);
            quad[i].z = placed.z;
        }
    }
    // 6. Into the batch, once per generation, while it shows.
    if ((colour >> 24) > 8 && batch->generation() != generation_seen) {
        generation_seen = batch->generation();
        // Read before the vertices are appended, because the indices must point at this quad's own
        // four.
        const std::size_t base = batch->vertices.size();
        // Mended: past 65536 vertices the batch's 16-bit indices wrapped onto
        // other shadows' vertices; the quad is left out until the next
        // generation, logged once per generation.
        if (base + 4 > max_batch_vertices) {
            if (system.round_shadow_full_generation != generation_seen) {
                system.round_shadow_full_generation = generation_seen;
                LogPrintf("puppet: the shadow batch is full (%d vertices); shadows are left out",
                          static_cast<std::int32_t>(base));
            }
            return;
        }
        // The copies repeat only the indices; all of them use the same four vertices.
        for (std::int32_t copy = 0; copy < draw_count; ++copy) {
            for (const std::uint16_t index : quad_indices) {
                batch->indices.push_back(static_cast<std::uint16_t>(base + index));
            }
        }
        batch->vertices.insert(batch->vertices.end(), std::begin(quad), std::end(quad));
    }
}

}  // namespace tavrin::puppet
