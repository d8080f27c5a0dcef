// gametool collision: loads a .x file as a collision mesh and walks a body
// over it, printing where each leg of the walk ends.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/files/file_kinds.h"
#include "base/log.h"
#include "command.h"
#include "device/gfx/d3d_application.h"
#include "device/model/collision_mesh.h"
#include "platform/path.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/shot.h"

namespace gametool {
namespace {

// A leg "DX,DZ" or a start "X,Z"; false when it is not two numbers.
bool ParsePair(const std::string& text, float* a, float* b) {
    // Example: in "1.5,-2" the first number stops at the comma and the second at the terminator. A
    // text without a comma, or with anything after the second number, is refused; the first output
    // may have been written by then.
    char* end = nullptr;
    *a = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || *end != ',')
        return false;
    const char* second = end + 1;
    *b = std::strtof(second, &end);
    return end != second && *end == '\0';
}

std::string Point(const D3DXVECTOR3& p) {
    char text[96];
    // snprintf cuts a text that is too long instead of writing past the buffer.
    std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", static_cast<double>(p.x),
                  static_cast<double>(p.y), static_cast<double>(p.z));
    return text;
}

int Walk(const std::u16string& path, const D3DXVECTOR3& start, float radius,
         const std::vector<D3DXVECTOR3>& legs, std::ostream& out, std::ostream& err) {
    // The device is opened before the mesh is loaded and deleted after the mesh, on the failing
    // paths below as well.
    if (!screen_kit::open_drawing_device(64, 64, false, false)) {
        err << "gametool collision: no device\n";
        return 1;
    }
    // Failure is assumed until the body stands on a face, so a load or placing that fails needs no
    // assignment of its own.
    int status = 1;
    CollisionMesh* mesh = nullptr;
    if (FAILED(Collision_Load(&mesh, path.c_str()))) {
        err << "gametool collision: \"" << platform::to_native(path) << "\" did not load\n";
    } else {
        out << "mesh: " << mesh->FaceCount() << " faces\n";
        CollisionBody body;
        body.radius = radius;
        // The body's height follows from its radius: the default 0.5 gives 1.5.
        body.height = radius * 3.0f;
        const std::int32_t face = Collision_Place(mesh, &body, start);
        if (face < 0) {
            err << "gametool collision: no floor near " << Point(start) << "\n";
        } else {
            out << "placed at " << Point(body.position) << " on face " << face << "\n";
            status = 0;
            for (std::size_t i = 0; i < legs.size(); ++i) {
                // The move updates the body in place, so each leg starts where the one before
                // ended.
                const std::int32_t at = Collision_Move(mesh, &body, legs[i]);
                out << "leg " << i + 1 << ": " << Point(body.position) << " face " << at;
                if (body.wall_face >= 0)
                    out << ", last wall " << body.wall_face << "/" << body.wall_edge;
                out << "\n";
                // A negative face ends the walk and turns the result back to 1. The line of that
                // leg is already printed, the later legs are not tried.
                if (at < 0) {
                    status = 1;
                    break;
                }
            }
        }
        delete mesh;
    }
    delete g_D3DApplication;
    return status;
}

int run_walk(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder", "--radius"}, "gametool collision", parsed, err))
        return 2;
    const std::vector<std::string>& positional = parsed.positional;
    const std::string& program_folder = parsed.option("--program-folder");
    // A text that does not start with a number reads as 0 and is caught by the range test below.
    const float radius = std::strtof(parsed.option("--radius", "0.5").c_str(), nullptr);
    D3DXVECTOR3 start;
    // The count is tested first, so the start argument exists when it is parsed. A walk without
    // legs is allowed and only places the body.
    if (positional.size() < 2 || !ParsePair(positional[1], &start.x, &start.z) ||
        !(radius > 0.0f && radius < 1000.0f)) {
        err << "gametool collision: needs PATH, a start X,Z and legs DX,DZ; --radius above 0\n";
        return 2;
    }
    std::vector<D3DXVECTOR3> legs;
    // Every leg is parsed before the game files and the device are opened, so a mistyped last leg
    // costs no partial walk.
    for (std::size_t i = 2; i < positional.size(); ++i) {
        D3DXVECTOR3 leg;
        if (!ParsePair(positional[i], &leg.x, &leg.z)) {
            err << "gametool collision: \"" << positional[i] << "\" is not DX,DZ\n";
            return 2;
        }
        legs.push_back(leg);
    }
    open_game_files(program_folder);
    // The path is resolved only after the program folder has been opened, since PATH is given
    // below that folder.
    const std::u16string path = game_path_argument(positional[0]);
    // The log goes to the debugger output just for the walk; Walk returns its failures as a
    // status, so the switch back is reached after those too.
    SetLogDebuggerOutput(true);
    const int status = Walk(path, start, radius, legs, out, err);
    SetLogDebuggerOutput(false);
    return status;
}

const topic_registrar collision_registrar(topic_t{
    "collision",
    "Collision meshes: bodies walking over .x floors.",
    {{"walk", "PATH X,Z [DX,DZ ...] [--radius R] [--program-folder DIR]",
      "Loads PATH (below the program folder) as a collision mesh, places a body of radius R "
      "(0.5 by default) at the floor nearest (X, 0, Z) and moves it by each leg in turn, "
      "printing where it ends and the last wall it touched.",
      run_walk}},
    "walk",
});

}  // namespace
}  // namespace gametool
