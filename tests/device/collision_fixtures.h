#pragma once

// Floors for the collision tests, written as .x text: axis-aligned squares
// (each its own four vertices, wound clockwise seen from above so they face
// up), each with a material colour.

#include <cstdio>
#include <string>
#include <vector>

namespace collision_fixtures {

struct Tile {
    float x0, z0, x1, z1;
    float y = 0.0f;
    int material = 0;
};

struct Colour {
    float r, g, b;
};

inline std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
    return text;
}

inline std::string FloorText(const std::vector<Tile>& tiles, const std::vector<Colour>& colours) {
    std::string s = "xof 0303txt 0032\nMesh Floor {\n " + std::to_string(tiles.size() * 4) + ";\n";
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const Tile& t = tiles[i];
        const float corners[4][2] = {{t.x0, t.z0}, {t.x0, t.z1}, {t.x1, t.z1}, {t.x1, t.z0}};
        for (int c = 0; c < 4; ++c) {
            s +=
                " " + Number(corners[c][0]) + ";" + Number(t.y) + ";" + Number(corners[c][1]) + ";";
            s += (i + 1 == tiles.size() && c == 3) ? ";\n" : ",\n";
        }
    }
    s += " " + std::to_string(tiles.size()) + ";\n";
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const std::size_t b = i * 4;
        s += " 4; " + std::to_string(b) + "," + std::to_string(b + 1) + "," +
             std::to_string(b + 2) + "," + std::to_string(b + 3) + ";";
        s += i + 1 == tiles.size() ? ";\n" : ",\n";
    }
    s += " MeshMaterialList {\n  " + std::to_string(colours.size()) + "; " +
         std::to_string(tiles.size()) + ";\n";
    for (std::size_t i = 0; i < tiles.size(); ++i)
        s += "  " + std::to_string(tiles[i].material) + (i + 1 == tiles.size() ? ";;\n" : ",\n");
    for (const Colour& c : colours) {
        s += "  Material { " + Number(c.r) + ";" + Number(c.g) + ";" + Number(c.b) +
             ";1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n";
    }
    s += " }\n}\n";
    return s;
}

inline const std::vector<Colour>& WhiteAndRed() {
    static const std::vector<Colour> colours = {{1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    return colours;
}

// A floor square 4 x 4 (two triangles).
inline std::string Square() {
    return FloorText({{0.0f, 0.0f, 4.0f, 4.0f}}, WhiteAndRed());
}

// An L-shaped room of three 4 x 4 cells: x 0..4 by z 0..8 and x 4..8 by
// z 0..4, with the inner corner at (4, 4).
inline std::string LRoom() {
    return FloorText({{0.0f, 0.0f, 4.0f, 4.0f}, {0.0f, 4.0f, 4.0f, 8.0f}, {4.0f, 0.0f, 8.0f, 4.0f}},
                     WhiteAndRed());
}

// A white floor square, and beside it a red pit floor 3 below.
inline std::string RedPit() {
    return FloorText({{0.0f, 0.0f, 4.0f, 4.0f, 0.0f, 0}, {4.0f, 0.0f, 8.0f, 4.0f, -3.0f, 1}},
                     WhiteAndRed());
}

}  // namespace collision_fixtures
