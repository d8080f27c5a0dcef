// The placeholder meshes (quad, cube, column, arrow, crush, quill) and the test
// stage: text .x models with named materials, the stage's environment and
// material files.

#include <string>

#include "tools/screen_kit/placeholder_local.h"
#include "tools/screen_kit/x_text.h"

namespace screen_kit {

namespace {

constexpr std::uint32_t kGrey = 0xFF808080u;

x_frame_t single(const std::string& name, x_mesh_t mesh) {
    x_frame_t frame;
    frame.name = name;
    frame.meshes.push_back(std::move(mesh));
    return frame;
}

// A unit quad on the ground (x-z plane, facing up) around the origin.
std::string quad(std::uint32_t colour) {
    x_mesh_t mesh{.name = "Quad", .materials = {{"quad", colour, {}}}};
    mesh.add_quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0},
                  0);
    return write_x_text({single("Quad", std::move(mesh))});
}

// A unit cube around the origin: its walls in "side", top and bottom in
// "cap".
std::string cube(std::uint32_t colour) {
    x_mesh_t mesh{.name = "Cube", .materials = {{"side", colour, {}}, {"cap", kGrey, {}}}};
    mesh.add_box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0, 1);
    return write_x_text({single("Cube", std::move(mesh))});
}

// A column one unit wide standing from y 0 to y 10, its walls cut every
// unit, so that every whole height has vertices.
std::string column(std::uint32_t colour) {
    x_mesh_t mesh{.name = "Column", .materials = {{"column", colour, {}}}};
    const float h = 0.5f;
    for (int i = 0; i < 10; ++i) {
        const auto y0 = static_cast<float>(i);
        const float y1 = y0 + 1.0f;
        mesh.add_quad({-h, y0, -h}, {-h, y1, -h}, {h, y1, -h}, {h, y0, -h}, {0, 0, -1}, 0);
        mesh.add_quad({h, y0, -h}, {h, y1, -h}, {h, y1, h}, {h, y0, h}, {1, 0, 0}, 0);
        mesh.add_quad({h, y0, h}, {h, y1, h}, {-h, y1, h}, {-h, y0, h}, {0, 0, 1}, 0);
        mesh.add_quad({-h, y0, h}, {-h, y1, h}, {-h, y1, -h}, {-h, y0, -h}, {-1, 0, 0}, 0);
    }
    mesh.add_quad({-h, 10, -h}, {-h, 10, h}, {h, 10, h}, {h, 10, -h}, {0, 1, 0}, 0);
    mesh.add_quad({-h, 0, h}, {-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {0, -1, 0}, 0);
    return write_x_text({single("Column", std::move(mesh))});
}

// An arrow along +z from z -1 to z 1: a thin shaft in "shaft" and a
// four-sided head in "head".
std::string arrow(std::uint32_t colour) {
    x_mesh_t mesh{.name = "Arrow", .materials = {{"shaft", kGrey, {}}, {"head", colour, {}}}};
    mesh.add_box({-0.05f, -0.05f, -1.0f}, {0.05f, 0.05f, 0.6f}, 0, 0);
    const float b = 0.15f;
    const x_vector_t tip = {0, 0, 1.0f};
    const x_vector_t corners[4] = {{-b, -b, 0.6f}, {-b, b, 0.6f}, {b, b, 0.6f}, {b, -b, 0.6f}};
    const x_vector_t normals[4] = {
        {-0.94f, 0, 0.35f}, {0, 0.94f, 0.35f}, {0.94f, 0, 0.35f}, {0, -0.94f, 0.35f}};
    for (int i = 0; i < 4; ++i) {
        const auto first = static_cast<std::uint32_t>(mesh.positions.size());
        mesh.positions.insert(mesh.positions.end(), {corners[i], corners[(i + 1) % 4], tip});
        mesh.normals.insert(mesh.normals.end(), {normals[i], normals[i], normals[i]});
        mesh.uvs.insert(mesh.uvs.end(), {{0, 1}, {1, 1}, {0.5f, 0}});
        mesh.faces.push_back({first, first + 1, first + 2});
        mesh.face_materials.push_back(1);
    }
    mesh.add_quad(corners[0], corners[3], corners[2], corners[1], {0, 0, -1}, 1);
    return write_x_text({single("Arrow", std::move(mesh))});
}

// A pillar one unit tall on a unit square, in four stacked pieces (frames
// "Piece0" to "Piece3") that the animation "break" scatters over one
// second.
std::string crush(std::uint32_t colour) {
    x_frame_t root;
    root.name = "Crush";
    static constexpr float kOut[4][2] = {
        {0.6f, 0.6f}, {-0.6f, 0.6f}, {-0.6f, -0.6f}, {0.6f, -0.6f}};
    x_animation_t animation{"break", {}};
    for (int i = 0; i < 4; ++i) {
        const std::string name = "Piece" + std::to_string(i);
        x_mesh_t mesh{.name = name, .materials = {{"rock", colour, {}}}};
        const float y0 = 0.25f * static_cast<float>(i);
        mesh.add_box({-0.5f, y0, -0.5f}, {0.5f, y0 + 0.25f, 0.5f}, 0, 0);
        root.children.push_back(single(name, std::move(mesh)));
        const float fall = -0.25f * static_cast<float>(i) - 0.2f;
        animation.tracks.push_back({name,
                                    {{0, {0, 0, 0}},
                                     {2400, {kOut[i][0] * 0.5f, 0.1f, kOut[i][1] * 0.5f}},
                                     {4800, {kOut[i][0], fall, kOut[i][1]}}}});
    }
    return write_x_text({root}, {animation});
}

// A quill standing on its point: a four-sided spike from y 0 to y 30,
// four units across at y 20, in "quill".
std::string quill(std::uint32_t colour) {
    x_mesh_t mesh{.name = "Quill", .materials = {{"quill", colour, {}}}};
    const x_vector_t point = {0, 0, 0};
    const x_vector_t tip = {0, 30, 0};
    const float b = 2.0f;
    const x_vector_t ring[4] = {{-b, 20, -b}, {b, 20, -b}, {b, 20, b}, {-b, 20, b}};
    const x_vector_t normals[4] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        for (const x_vector_t& end : {point, tip}) {
            const auto first = static_cast<std::uint32_t>(mesh.positions.size());
            mesh.positions.insert(mesh.positions.end(), {ring[i], ring[(i + 1) % 4], end});
            mesh.normals.insert(mesh.normals.end(), {normals[i], normals[i], normals[i]});
            mesh.uvs.insert(mesh.uvs.end(), {{0, 1}, {1, 1}, {0.5f, 0}});
            if (end[1] == 0.0f)
                mesh.faces.push_back({first + 1, first, first + 2});
            else
                mesh.faces.push_back({first, first + 1, first + 2});
            mesh.face_materials.push_back(0);
        }
    }
    return write_x_text({single("Quill", std::move(mesh))});
}

}  // namespace

std::string placeholder_quill_materials() {
    return "// The quill: blended, so that its alpha fades it; no shadows.\n"
           "@material quill\n  @blend alpha\n  @layer 1\n  @caster 0\n  @receiver 0\n";
}

std::string make_placeholder_mesh(const placeholder_t& asset) {
    switch (asset.shape) {
        case placeholder_shape_t::quad:
            return quad(asset.colour);
        case placeholder_shape_t::cube:
            return cube(asset.colour);
        case placeholder_shape_t::column:
            return column(asset.colour);
        case placeholder_shape_t::arrow:
            return arrow(asset.colour);
        case placeholder_shape_t::quill:
            return quill(asset.colour);
        default:
            return crush(asset.colour);
    }
}

}  // namespace screen_kit
