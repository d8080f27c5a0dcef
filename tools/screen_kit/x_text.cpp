/*
 * Turns frames, meshes, materials and position tracks into the text of a .x model, all appended to
 * one output string. write_x_text writes the header, then walks the frame tree depth first through
 * write_frame, which hands its meshes to write_mesh, and ends with the animations. add_quad and
 * add_box fill a mesh beforehand and keep its parallel arrays in step. The writers print sizes,
 * indices and names as they find them, so a mesh has to be consistent before it is written.
 */
#include "tools/screen_kit/x_text.h"

#include <charconv>

namespace screen_kit {

namespace {

// Fixed notation keeps exponents out of the file: 1e-5 becomes "0.000010". The buffer cannot run
// out, since the largest float has 39 digits before the point, which with a sign, the point and
// six decimals makes 47 characters; that is why the error code is not looked at.
std::string real(float value) {
    char buffer[64];
    // -0 would make two writers of one model differ in a sign.
    const float v = value == 0.0f ? 0.0f : value;
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// Brings one byte of the colour into the range 0 to 1. 0x80 gives 128 / 255, written as
// "0.501961".
std::string channel(std::uint32_t argb, int shift) {
    return real(static_cast<float>((argb >> shift) & 0xFF) / 255.0f);
}

// The closing semicolon belongs to the last component. Callers add the list separator after it, so
// an element ends in ";," inside a list and in ";;" at its end.
std::string vector_text(const x_vector_t& v) {
    return real(v[0]) + "; " + real(v[1]) + "; " + real(v[2]) + ";";
}

// Appends the mesh in the order a .x Mesh needs: positions and faces first, as its own members,
// then the nested normals, texture coordinates and materials. Each nesting level is indented by
// one more space.
void write_mesh(const x_mesh_t& mesh, const std::string& indent, std::string& out) {
    const std::string in = indent + " ";
    out += indent + "Mesh " + mesh.name + " {\n";
    out += in + std::to_string(mesh.positions.size()) + ";\n";
    for (std::size_t i = 0; i < mesh.positions.size(); ++i)
        out +=
            in + vector_text(mesh.positions[i]) + (i + 1 < mesh.positions.size() ? ",\n" : ";\n");
    // Shared by the mesh and its normals. Normals are stored one per position, so the same indices
    // serve both lists.
    const auto write_faces = [&](const std::string& at) {
        out += at + std::to_string(mesh.faces.size()) + ";\n";
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            // A face of the corners 0 to 3 becomes "4; 0, 1, 2, 3" and then ";," or, for the last
            // face, ";;".
            std::string line = at + std::to_string(mesh.faces[f].size()) + "; ";
            for (std::size_t k = 0; k < mesh.faces[f].size(); ++k)
                line += (k ? ", " : "") + std::to_string(mesh.faces[f][k]);
            out += line + (f + 1 < mesh.faces.size() ? ";,\n" : ";;\n");
        }
    };
    write_faces(in);

    const std::string in2 = in + " ";
    out += "\n" + in + "MeshNormals {\n";
    out += in2 + std::to_string(mesh.normals.size()) + ";\n";
    for (std::size_t i = 0; i < mesh.normals.size(); ++i)
        out += in2 + vector_text(mesh.normals[i]) + (i + 1 < mesh.normals.size() ? ",\n" : ";\n");
    write_faces(in2);
    out += in + "}\n";

    // Texture coordinates are optional as a whole: with none, the block is left out instead of
    // being written with a count of zero.
    if (!mesh.uvs.empty()) {
        out += "\n" + in + "MeshTextureCoords {\n";
        out += in2 + std::to_string(mesh.uvs.size()) + ";\n";
        for (std::size_t i = 0; i < mesh.uvs.size(); ++i) {
            out += in2 + real(mesh.uvs[i][0]) + "; " + real(mesh.uvs[i][1]) +
                   (i + 1 < mesh.uvs.size() ? ";,\n" : ";;\n");
        }
        out += in + "}\n";
    }

    out += "\n" + in + "MeshMaterialList {\n";
    out += in2 + std::to_string(mesh.materials.size()) + ";\n";
    out += in2 + std::to_string(mesh.face_materials.size()) + ";\n";
    // One index per face, in face order. It counts the Material blocks below, so those have to
    // keep the order of mesh.materials.
    for (std::size_t f = 0; f < mesh.face_materials.size(); ++f) {
        out += in2 + std::to_string(mesh.face_materials[f]) +
               (f + 1 < mesh.face_materials.size() ? ",\n" : ";;\n");
    }
    const std::string in3 = in2 + " ";
    for (const x_material_t& m : mesh.materials) {
        out += in2 + "Material " + m.name + " {\n";
        // The file wants red, green, blue, alpha while the colour holds alpha in its top byte,
        // hence the shifts 16, 8, 0, 24. 0xFF804000 gives 0.501961, 0.250980, 0.000000, 1.000000.
        out += in3 + channel(m.colour, 16) + "; " + channel(m.colour, 8) + "; " +
               channel(m.colour, 0) + "; " + channel(m.colour, 24) + ";;\n";
        // The specular power, followed by black specular and emissive colours, so only the diffuse
        // colour and the texture show.
        out += in3 + real(8.0f) + ";\n";
        out += in3 + "0.000000; 0.000000; 0.000000;;\n";
        out += in3 + "0.000000; 0.000000; 0.000000;;\n";
        // The name goes between the quotes unescaped, so it must not contain a quote itself.
        if (!m.texture.empty())
            out += in3 + "TextureFilename { \"" + m.texture + "\"; }\n";
        out += in2 + "}\n";
    }
    out += in + "}\n";

    // Repeats the material names in the order of the Material blocks, so that entry i names
    // material i.
    out += "\n" + in + "MeshMaterialName {\n";
    out += in2 + std::to_string(mesh.materials.size()) + ";\n";
    for (const x_material_t& m : mesh.materials)
        out += in2 + "\"" + m.name + "\";\n";
    out += in + "}\n";
    out += indent + "}\n";
}

// Recurses into the children inside the parent's braces, which makes each child's translation
// relative to its parent. Meshes come before child frames.
void write_frame(const x_frame_t& frame, const std::string& indent, std::string& out) {
    const std::string in = indent + " ";
    out += indent + "Frame " + frame.name + " {\n";
    out += in + "FrameTransformMatrix {\n";
    const std::string in2 = in + " ";
    out += in2 + "1.000000, 0.000000, 0.000000, 0.000000,\n";
    out += in2 + "0.000000, 1.000000, 0.000000, 0.000000,\n";
    out += in2 + "0.000000, 0.000000, 1.000000, 0.000000,\n";
    // The translation sits in the fourth row, as Direct3D's row vectors need it; the rows above
    // are the identity, so a frame neither turns nor scales.
    out += in2 + real(frame.translation[0]) + ", " + real(frame.translation[1]) + ", " +
           real(frame.translation[2]) + ", 1.000000;;\n";
    out += in + "}\n";
    for (const x_mesh_t& mesh : frame.meshes) {
        out += "\n";
        write_mesh(mesh, in, out);
    }
    for (const x_frame_t& child : frame.children) {
        out += "\n";
        write_frame(child, in, out);
    }
    out += indent + "}\n";
}

}  // namespace

void x_mesh_t::add_quad(const x_vector_t& a, const x_vector_t& b, const x_vector_t& c,
                        const x_vector_t& d, const x_vector_t& n, std::uint32_t material) {
    // Taken before the corners are appended, so it is the index of corner a. The second quad of a
    // mesh gets the face 4, 5, 6, 7.
    const auto first = static_cast<std::uint32_t>(positions.size());
    positions.insert(positions.end(), {a, b, c, d});
    normals.insert(normals.end(), {n, n, n, n});
    // Coordinates are added for each quad, so a mesh that already has positions without them would
    // no longer have one per position.
    uvs.insert(uvs.end(), {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
    faces.push_back({first, first + 1, first + 2, first + 3});
    face_materials.push_back(material);
}

// Adds 24 positions and six faces; corners are not shared, because each side needs its own normal.
// `low` must be below `high` on each axis, or windings and normals stop facing out.
void x_mesh_t::add_box(const x_vector_t& low, const x_vector_t& high, std::uint32_t side,
                       std::uint32_t cap) {
    const float x0 = low[0], y0 = low[1], z0 = low[2];
    const float x1 = high[0], y1 = high[1], z1 = high[2];
    // Clockwise seen from outside, as the left-handed convention culls.
    add_quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {0, 0, -1}, side);
    add_quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0}, side);
    add_quad({x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {0, 0, 1}, side);
    add_quad({x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {-1, 0, 0}, side);
    add_quad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {0, 1, 0}, cap);
    add_quad({x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {0, -1, 0}, cap);
}

std::string write_x_text(const std::vector<x_frame_t>& frames,
                         const std::vector<x_animation_t>& animations,
                         std::uint32_t ticks_per_second) {
    // The signature has to be the very first bytes: format version 3.3, text, 32-bit floats.
    std::string out = "xof 0303txt 0032\n";
    out +=
        "// Written by the screen kit's placeholder generator.\n\n"
        "template MeshMaterialName {\n"
        " <DC475F64-B932-4f21-95D2-9254B8D0157D>\n"
        " DWORD nMaterials;\n"
        " array STRING names[nMaterials];\n"
        "}\n";
    // Key times are plain ticks, so a reader needs this rate to turn them into seconds.
    if (!animations.empty())
        out += "\nAnimTicksPerSecond {\n " + std::to_string(ticks_per_second) + ";\n}\n";
    for (const x_frame_t& frame : frames) {
        out += "\n";
        write_frame(frame, "", out);
    }
    for (const x_animation_t& animation : animations) {
        out += "\nAnimationSet " + animation.name + " {\n";
        for (const x_track_t& track : animation.tracks) {
            // The frame is referred to by name, so the name must match a Frame written above. Key
            // type 2 marks position keys.
            out += " Animation {\n  { " + track.frame + " }\n  AnimationKey {\n   2;\n   " +
                   std::to_string(track.keys.size()) + ";\n";
            for (std::size_t i = 0; i < track.keys.size(); ++i) {
                const x_vector_t& p = track.keys[i].second;
                // Each key is its tick, the number of values and the values: tick 4800 at (0,1,0)
                // gives "4800; 3; 0.000000, 1.000000, 0.000000;;,", and the last key closes with
                // ";;;".
                out += "   " + std::to_string(track.keys[i].first) + "; 3; " + real(p[0]) + ", " +
                       real(p[1]) + ", " + real(p[2]) +
                       (i + 1 < track.keys.size() ? ";;,\n" : ";;;\n");
            }
            out += "  }\n }\n";
        }
        out += "}\n";
    }
    return out;
}

}  // namespace screen_kit
