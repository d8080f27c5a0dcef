// The placeholder stage (kind 21): the files a stage build looks for below
// "mesh\map\" for the stage "FOLDER\FILE": its environment
// "FOLDER\FILE_env.txt", the tile models "FOLDER\FILE_NNx.x", the passage
// models "FOLDER\FILE_bgNNx.x" and the water model "FOLDER\FILE_water01a.x",
// each with its material file (".txt" beside it), and the water's texture.
//
// Tiles are five units a side around their origin, as the stage places one
// per cell five units apart: floors and passages are flat quads at height 0,
// walls solid blocks five units high, each coloured by its tile number; the
// water is one quad under six by six cells, as the stage lays one copy every
// six cells.

#include <string>

#include "tools/screen_kit/placeholder_local.h"
#include "tools/screen_kit/x_text.h"

namespace screen_kit {

namespace {

struct stage_tile_t {
    const char* suffix;  // after "FILE_"
    bool wall;
    std::uint32_t colour;  // by tile number; the b variant a shade darker
};

constexpr stage_tile_t kStageTiles[] = {
    {"05a", false, 0xFF6E8C5Au}, {"05b", false, 0xFF5E7A4Cu},   {"14a", true, 0xFF4A3C30u},
    {"02a", true, 0xFF8A5A40u},  {"bg05a", false, 0xFFB49A6Eu}, {"bg01a", false, 0xFFC8B080u},
};

constexpr char kStageEnvironment[] =
    "// The test stage's environment: the camera over the floor, one light,\n"
    "// the ambient light, the background colour and the fog.\n"
    "@camera 0 0 0 45 50 70\n"
    "@camera_pos -1000 -10 -1000 1000 10 1000\n"
    "@camera_axis 0 360\n"
    "@camera_angle 20 70\n"
    "@camera_zoom 40 160\n"
    "@perspective 25 1 2000\n"
    "@light 255 255 240 45 60\n"
    "@ambient 72 72 80\n"
    "@bg_color 24 32 48\n"
    "@fog 150 600 24 32 48\n"
    "@shadowmap 0.7 0.01\n";

std::string tile_model(const stage_tile_t& tile) {
    const std::string material = std::string("tile") + tile.suffix;
    x_mesh_t mesh;
    mesh.name = "Tile";
    if (tile.wall) {
        mesh.materials = {{material + "_side", tile.colour, {}},
                          {material + "_top", 0xFF9A9A9Au, {}}};
        mesh.add_box({-2.5f, 0.0f, -2.5f}, {2.5f, 5.0f, 2.5f}, 0, 1);
    } else {
        mesh.materials = {{material, tile.colour, {}}};
        mesh.add_quad({-2.5f, 0, -2.5f}, {-2.5f, 0, 2.5f}, {2.5f, 0, 2.5f}, {2.5f, 0, -2.5f},
                      {0, 1, 0}, 0);
    }
    x_frame_t frame;
    frame.name = "Tile";
    frame.meshes.push_back(std::move(mesh));
    return write_x_text({frame});
}

std::string tile_materials(const stage_tile_t& tile) {
    const std::string material = std::string("tile") + tile.suffix;
    std::string text = "// The materials of tile " + std::string(tile.suffix) + ".\n";
    if (tile.wall) {
        text += "@material " + material + "_side\n  @blend copy\n  @layer 0\n  @cull ccw\n";
        text += "@material " + material + "_top\n  @blend copy\n  @layer 0\n  @receiver 1\n";
    } else {
        text += "@material " + material +
                "\n  @blend copy\n  @layer 0\n  @caster 0\n"
                "  @receiver 1\n";
    }
    return text;
}

std::string water_model(const std::string& texture) {
    x_mesh_t mesh;
    mesh.name = "Water";
    mesh.materials = {{"water", 0xC04070C0u, texture}};
    // Six cells east (x) and six rows south (-z) from the first cell's
    // centre, a unit below the floor.
    mesh.add_quad({-2.5f, -1, -27.5f}, {-2.5f, -1, 2.5f}, {27.5f, -1, 2.5f}, {27.5f, -1, -27.5f},
                  {0, 1, 0}, 0);
    x_frame_t frame;
    frame.name = "Water";
    frame.meshes.push_back(std::move(mesh));
    return write_x_text({frame});
}

std::string water_materials(const std::string& texture) {
    return "// The water, matched by its texture.\n@texture " + texture +
           "\n  @blend alpha\n  @layer 1\n  @zwrite false\n  @receiver 0\n  @water 0.06 0.02\n";
}

}  // namespace

bool make_placeholder_stage(const placeholder_t& asset, std::vector<placeholder_file_t>& files,
                            std::string& error) {
    const std::size_t slash = asset.key.rfind('\\');
    const std::string folder = slash == std::string::npos ? asset.key : asset.key.substr(0, slash);
    const std::string file = slash == std::string::npos ? asset.key : asset.key.substr(slash + 1);
    const std::string base = "mesh\\map\\" + folder + "\\" + file + "_";
    files.push_back({base + "env.txt", text_bytes(kStageEnvironment)});
    for (const stage_tile_t& tile : kStageTiles) {
        files.push_back({base + tile.suffix + ".x", text_bytes(tile_model(tile))});
        files.push_back({base + tile.suffix + ".txt", text_bytes(tile_materials(tile))});
    }
    const std::string texture = file + "_water.png";
    files.push_back({base + "water01a.x", text_bytes(water_model(texture))});
    files.push_back({base + "water01a.txt", text_bytes(water_materials(texture))});
    placeholder_t water = asset;
    water.shape = placeholder_shape_t::ring;
    water.width = 64;
    water.height = 64;
    water.colour = 0xFF70A0E0u;
    water.opaque = false;
    std::vector<std::uint8_t> png;
    if (!make_placeholder_picture(water, png, error))
        return false;
    files.push_back({"mesh\\map\\" + folder + "\\" + texture, std::move(png)});
    return true;
}

}  // namespace screen_kit
