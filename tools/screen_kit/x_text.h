#pragma once

// Text .x models ("xof 0303txt 0032") written from a few plain records, for
// the placeholder meshes: frames with a translation, meshes with per-vertex
// normals and texture coordinates, named materials (the MeshMaterialName
// data object) with an optional texture file, and position animations.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace screen_kit {

using x_vector_t = std::array<float, 3>;

struct x_material_t {
    std::string name = {};
    std::uint32_t colour = 0xFFFFFFFFu;  // diffuse, 0xAARRGGBB
    std::string texture = {};            // file name beside the model; empty: none
};

struct x_mesh_t {
    std::string name = {};
    std::vector<x_vector_t> positions = {};
    // One per position.
    std::vector<x_vector_t> normals = {};
    // One per position, or none.
    std::vector<std::array<float, 2>> uvs = {};
    // Each face lists its positions clockwise seen from its front.
    std::vector<std::vector<std::uint32_t>> faces = {};
    // One material index per face.
    std::vector<std::uint32_t> face_materials = {};
    std::vector<x_material_t> materials = {};

    // Appends a quad of corners a, b, c, d (clockwise from the front) with
    // normal n and texture coordinates (0,0), (1,0), (1,1), (0,1) in material
    // `material`.
    void add_quad(const x_vector_t& a, const x_vector_t& b, const x_vector_t& c,
                  const x_vector_t& d, const x_vector_t& n, std::uint32_t material);
    // Appends the six sides of the box from `low` to `high`, facing out.
    // `side` colours the four walls, `cap` the top and bottom.
    void add_box(const x_vector_t& low, const x_vector_t& high, std::uint32_t side,
                 std::uint32_t cap);
};

struct x_frame_t {
    std::string name;
    x_vector_t translation{};
    std::vector<x_mesh_t> meshes;
    std::vector<x_frame_t> children;
};

// Position keys of one frame: {tick, position}.
struct x_track_t {
    std::string frame;
    std::vector<std::pair<std::uint32_t, x_vector_t>> keys;
};

struct x_animation_t {
    std::string name;
    std::vector<x_track_t> tracks;
};

// The text of a model with `frames` at the top level and `animations`, at
// `ticks_per_second` (written only with animations). Numbers are written
// with six decimals, so that the same records always give the same bytes.
std::string write_x_text(const std::vector<x_frame_t>& frames,
                         const std::vector<x_animation_t>& animations = {},
                         std::uint32_t ticks_per_second = 4800);

}  // namespace screen_kit
