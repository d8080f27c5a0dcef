// gametool model: loads a .x model the way the game does, describes it, and
// draws a strip of frames of one of its animations (or its bind pose)
// headless into a PNG file.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/files/file_kinds.h"
#include "base/files/localized_path.h"
#include "base/files/pak_archive.h"
#include "base/log.h"
#include "command.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3d_skinning.h"
#include "device/model/d3dx_animation.h"
#include "device/model/d3dx_skin_info.h"
#include "device/texture/d3d_texture.h"
#include "platform/event.h"
#include "platform/path.h"
#include "platform/png_writer.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/shot.h"

namespace gametool {
namespace {

// Loads a model through the game's own loader and either prints its structure or draws it into a
// strip of square cells. For a picture, model_draw checks the arguments and Draw runs the strip
// twice: once to collect the vertices and fit one camera around them, and once to render. Start
// gives both passes the same starting state, and StepOf the same time steps, so the second pass
// stays inside the bounds the first one found. run_info loads the same way and hands the object to
// Describe. Objects are released before the device behind g_D3DApplication is deleted.
constexpr std::int32_t kModelKind = 20;  // "(ph)mesh\NAME.x"
// Serves twice: cells are cleared to it, and Draw later counts a pixel as the model's when its
// colour differs from it.
constexpr D3DCOLOR kBackground = 0xFF303840u;

struct Options {
    std::string path;
    std::string animation;  // empty: the bind pose
    std::filesystem::path png;
    std::string program_folder;
    int frames = 8;
    int size = 160;
};

// "mesh\NAME" (with or without ".x") through the model kind; anything else
// below the program folder as it stands.
std::u16string ModelPath(const std::string& argument) {
    const std::u16string path = game_path_argument(argument);
    if (!starts_with_no_case(path, u"mesh\\"))
        return path;
    // The file kind adds folder and extension itself, so both are cut: "mesh\Foo.X" becomes "Foo".
    // The length test keeps a bare ".x" from turning into an empty name.
    std::u16string name = path.substr(5);
    if (name.size() > 2 && (name.ends_with(u".x") || name.ends_with(u".X")))
        name.resize(name.size() - 2);
    return CreateFileName(GetReadKindTable(), kModelKind, name.c_str());
}

// The points of every mesh container as drawn now: skinned vertices as they
// are, others through their frame's combined matrix.
void CollectPoints(D3DXFRAME* frame, std::vector<D3DXVECTOR3>* points) {
    // An explicit stack replaces recursion, and a null root simply yields no points. The order of
    // visits does not matter, as the points only feed a bounding box.
    std::vector<D3DXFRAME*> stack;
    if (frame)
        stack.push_back(frame);
    while (!stack.empty()) {
        auto* f = static_cast<D3DFrame*>(stack.back());
        stack.pop_back();
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
            auto* mesh = static_cast<D3DMesh*>(c);
            D3DXMesh* m = mesh->MeshData.pMesh;
            if (!m)
                continue;
            // Skinning runs before the lock, so that the buffer holds the vertices of the current
            // pose.
            D3D_SkinMeshNow(mesh);
            void* data = nullptr;
            if (FAILED(m->LockVertexBuffer(D3DLOCK_READONLY, &data)))
                continue;
            // A negative offset means the vertex format has no position; the loop condition then
            // skips the vertices, and the buffer is still unlocked below.
            const int offset = D3D_GetVertexElementOffset(m, D3DDECLUSAGE_POSITION, 0);
            for (std::uint32_t v = 0; v < m->GetNumVertices() && offset >= 0; ++v) {
                D3DXVECTOR3 p;
                // Vertices lie one stride apart with the position somewhere inside, so its three
                // floats (12 bytes) are copied out instead of being read through a cast pointer.
                std::memcpy(&p,
                            static_cast<const std::uint8_t*>(data) +
                                std::size_t{v} * m->GetNumBytesPerVertex() + offset,
                            12);
                if (!mesh->pSkinInfo)
                    D3DXVec3TransformCoord(&p, &p, &f->combined);
                points->push_back(p);
            }
            m->UnlockVertexBuffer();
        }
        if (f->pFrameFirstChild)
            stack.push_back(f->pFrameFirstChild);
        if (f->pFrameSibling)
            stack.push_back(f->pFrameSibling);
    }
}

// Loads the model and starts the animation (none for the bind pose); null
// (with a reason on `err`) when either fails.
D3DObject* Start(const std::u16string& path, const Options& o, double* period, std::ostream& err) {
    D3DObject* object = nullptr;
    if (FAILED(D3D_LoadObject(path.c_str(), &object, D3DXMESH_MANAGED))) {
        err << "gametool model: \"" << platform::to_native(ShownPath(path.c_str()))
            << "\" did not load (the lines above say why)\n";
        return nullptr;
    }
    if (o.animation.empty()) {
        // The frames as the file sets them: no animation is advanced, not
        // even the one a loaded controller starts on its first track.
        *period = 0.0;
        object->flags &= ~D3DObject::kAdvanceAlways;
        object->flags |= D3DObject::kRebuildWorld | D3DObject::kRecomputeFrames;
        return object;
    }
    // The lookup gives a negative index for a name the model lacks, and the same message covers an
    // animation that cannot be set.
    const std::int32_t index = object->FindAnimation(o.animation.c_str());
    if (index < 0 || FAILED(object->SetAnimation(index, 0.0))) {
        err << "gametool model: \"" << platform::to_native(ShownPath(path.c_str()))
            << "\" has no animation \"" << o.animation << "\"\n";
        object->Release();
        return nullptr;
    }
    *period = object->GetAnimationPeriod(index);
    object->flags |= D3DObject::kRebuildWorld;
    return object;
}

// Seconds from frame `i - 1` to frame `i` of the strip (the first frame is
// the set's start).
double StepOf(int i, int frames, double period) {
    // With 8 frames and a period of 2 s the steps are 0, then 0.25 each, so the last frame shows
    // 1.75 s; the end of the period, which a loop would show as its start again, is left out. The
    // bind pose has period 0, so its steps are all 0.
    return i == 0 ? 0.0 : period / frames;
}

int Draw(const Options& o, std::ostream& out, std::ostream& err) {
    const std::u16string path = ModelPath(o.path);
    if (!screen_kit::open_drawing_device(static_cast<std::uint32_t>(o.frames * o.size),
                                         static_cast<std::uint32_t>(o.size), false, true)) {
        err << "gametool model: no drawing device\n";
        return 1;
    }
    gfx::Device* device = g_D3DApplication->device;

    // First pass: where the model goes over the whole strip.
    double period = 0.0;
    D3DObject* object = Start(path, o, &period, err);
    if (!object) {
        delete g_D3DApplication;
        return 1;
    }
    std::vector<D3DXVECTOR3> points;
    for (int i = 0; i < o.frames; ++i) {
        // Update takes elapsed time, not a position, so the frames have to be walked in order.
        object->Update(StepOf(i, o.frames, period));
        CollectPoints(object->root, &points);
    }
    // This object has been advanced through the strip, so it is dropped and the drawing pass loads
    // another, which starts at the beginning again.
    object->Release();
    D3DXVECTOR3 low, high;
    if (points.empty() ||
        FAILED(D3DXComputeBoundingBox(points.data(), static_cast<std::uint32_t>(points.size()),
                                      sizeof(D3DXVECTOR3), &low, &high))) {
        err << "gametool model: the model has no vertices\n";
        delete g_D3DApplication;
        return 1;
    }
    const D3DXVECTOR3 center = (low + high) * 0.5f;
    D3DXVECTOR3 half = (high - low) * 0.5f;
    // Half the box's diagonal is the radius of a sphere around all the points. The floor of 0.01
    // keeps the camera distance above zero when the model is a single point.
    const float radius = std::max(D3DXVec3Length(&half), 0.01f);

    // The camera in front of the model (looking along +z).
    const float fov = D3DX_PI / 4.0f;
    // A sphere touches the edges of the view at radius / sin(fov / 2), and 5 percent is added as a
    // margin. Radius 1 with the 45 degree angle gives 1 / 0.3827 * 1.05, about 2.74.
    const float distance = radius / std::sin(fov / 2.0f) * 1.05f;
    const D3DXVECTOR3 eye(center.x, center.y, center.z - distance);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &center, &up);
    // For radius 1 the planes lie at about 0.14 and 11, and the model between 1.74 and 3.74, so
    // neither cuts it. The aspect is 1 because the cells are square.
    D3DXMatrixPerspectiveFovLH(&projection, fov, 1.0f, distance * 0.05f, distance * 4.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);

    // Second pass: the frames, one cell each.
    object = Start(path, o, &period, err);
    if (!object) {
        delete g_D3DApplication;
        return 1;
    }
    HRESULT hr = device->BeginScene();
    // A failed BeginScene or Render ends the loop, and hr carries the failure to the check after
    // the scene.
    for (int i = 0; i < o.frames && SUCCEEDED(hr); ++i) {
        const D3DVIEWPORT9 cell{
            static_cast<std::uint32_t>(i * o.size), 0,    static_cast<std::uint32_t>(o.size),
            static_cast<std::uint32_t>(o.size),     0.0f, 1.0f};
        // The viewport goes first because Clear with no rectangles fills just the viewport. Cell 2
        // at 160 pixels covers x from 320 to 479, and cells 0 and 1 keep their pictures.
        device->SetViewport(&cell);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        object->Update(StepOf(i, o.frames, period));
        hr = object->Render();
    }
    device->EndScene();
    object->Release();

    gfx::Image image;
    int status = 1;
    std::string why;
    if (FAILED(hr) || FAILED(device->ReadBackBuffer(&image))) {
        err << "gametool model: drawing failed\n";
    } else if (!platform::write_png(o.png, image.width, image.height, image.pixels, false, &why)) {
        err << "gametool model: " << o.png.string() << ": " << why << "\n";
    } else {
        out << "wrote " << o.png.string() << " (" << image.width << "x" << image.height << ", ";
        if (o.animation.empty()) {
            out << o.frames << (o.frames == 1 ? " frame" : " frames") << " of the bind pose)\n";
        } else {
            out << o.frames << " frames of \"" << o.animation << "\", period " << period << " s)\n";
        }
        // Where the model's pixels are in each cell, so that a caller can
        // see it move.
        for (int i = 0; i < o.frames; ++i) {
            std::uint64_t count = 0;
            double sx = 0.0, sy = 0.0;
            for (std::uint32_t y = 0; y < image.height; ++y) {
                for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(o.size); ++x) {
                    const std::uint32_t px =
                        image.At(static_cast<std::uint32_t>(i * o.size) + x, y);
                    // Alpha is masked off, so only colour decides. The sums add up positions
                    // counted from the cell's own corner, which makes the averages comparable
                    // between cells.
                    if ((px & 0xFFFFFF) != (kBackground & 0xFFFFFF)) {
                        ++count;
                        sx += x;
                        sy += y;
                    }
                }
            }
            // Formatted in a stream of its own, so that the fixed notation and single decimal do
            // not stick to out.
            std::ostringstream line;
            line.setf(std::ios::fixed);
            line.precision(1);
            line << "frame " << i << ": " << count << " pixels";
            if (count > 0)
                line << " around (" << sx / count << ", " << sy / count << ")";
            out << line.str() << "\n";
        }
        status = 0;
    }
    // The model code is shut down while the device still exists.
    D3D_ShutdownModels();
    delete g_D3DApplication;
    return status;
}

int model_draw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder", "--frames", "--size"}, "gametool model", parsed,
                         err))
        return 2;
    const std::vector<std::string>& positional = parsed.positional;
    o.program_folder = parsed.option("--program-folder");
    if (positional.size() != 2 && positional.size() != 3) {
        err << "gametool model: needs PATH, ANIMATION (none for the bind pose) and OUT.png\n";
        return 2;
    }
    // Two words are PATH and OUT.png, three have ANIMATION between them, so the output is always
    // the last one.
    const bool bind_pose = positional.size() == 2;
    // atoi gives 0 for text without a leading number, and the range check below rejects 0 for both
    // options. One frame is enough for a still bind pose, hence the other default.
    o.frames = std::atoi(parsed.option("--frames", bind_pose ? "1" : "8").c_str());
    o.size = std::atoi(parsed.option("--size", "160").c_str());
    if (o.frames < 1 || o.frames > 32 || o.size < 16 || o.size > 1024) {
        err << "gametool model: --frames takes 1 to 32 and --size 16 to 1024\n";
        return 2;
    }
    o.path = positional[0];
    if (!bind_pose)
        o.animation = positional[1];
    o.png = positional.back();
    open_game_files(o.program_folder);
    // The loader's failure lines go to standard error.
    SetLogDebuggerOutput(true);
    const int status = Draw(o, out, err);
    SetLogDebuggerOutput(false);
    return status;
}

// The frames below `root`, depth first, with their depth.
std::vector<std::pair<D3DXFRAME*, int>> FramesOf(D3DXFRAME* root) {
    std::vector<std::pair<D3DXFRAME*, int>> frames;
    std::vector<std::pair<D3DXFRAME*, int>> stack;
    if (root)
        stack.emplace_back(root, 0);
    while (!stack.empty()) {
        const auto [frame, depth] = stack.back();
        stack.pop_back();
        frames.emplace_back(frame, depth);
        // The sibling is pushed first so that the child is popped first: a root A with child B and
        // sibling C comes out as A 0, B 1, C 0. The indented tree that Describe prints relies on
        // this order.
        if (frame->pFrameSibling)
            stack.emplace_back(frame->pFrameSibling, depth);
        if (frame->pFrameFirstChild)
            stack.emplace_back(frame->pFrameFirstChild, depth + 1);
    }
    return frames;
}

std::string NameOf(const char* name) {
    return name && name[0] ? "\"" + std::string(name) + "\"" : std::string("(unnamed)");
}

void Describe(D3DObject& object, const std::string& shown, std::ostream& out) {
    const std::vector<std::pair<D3DXFRAME*, int>> frames = FramesOf(object.root);
    std::vector<std::pair<D3DMesh*, D3DXFRAME*>> meshes;
    std::vector<std::string> bones;
    for (const auto& [frame, depth] : frames) {
        for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            auto* mesh = static_cast<D3DMesh*>(c);
            meshes.emplace_back(mesh, frame);
            for (std::uint32_t b = 0; mesh->pSkinInfo && b < mesh->pSkinInfo->GetNumBones(); ++b) {
                const char* bone = mesh->pSkinInfo->GetBoneName(b);
                const std::string name = bone ? bone : "";
                // Several meshes may share bones; each name is kept once, in the order first met,
                // and a missing name counts as an empty one.
                if (std::find(bones.begin(), bones.end(), name) == bones.end())
                    bones.push_back(name);
            }
        }
    }
    // Without a controller the count is 0, which also keeps the loop at the end from touching the
    // null pointer.
    const std::uint32_t sets = object.controller ? object.controller->GetNumAnimationSets() : 0;
    out << "\"" << shown << "\": " << frames.size() << " frames, " << meshes.size() << " meshes, "
        << bones.size() << " bones, " << sets << " animation sets\n";
    out << "frames:\n";
    for (const auto& [frame, depth] : frames)
        out << std::string(2 + 2 * depth, ' ') << NameOf(frame->Name) << "\n";
    out << "meshes:\n";
    for (const auto& [mesh, frame] : meshes) {
        // source_mesh is preferred when set; when neither mesh is there, the counts print as 0.
        const D3DXMesh* m = mesh->source_mesh ? mesh->source_mesh : mesh->MeshData.pMesh;
        out << "  " << NameOf(mesh->Name) << " in frame " << NameOf(frame->Name) << ": "
            << (m ? m->GetNumVertices() : 0) << " vertices, " << (m ? m->GetNumFaces() : 0)
            << " faces, " << mesh->NumMaterials << " materials";
        if (mesh->pSkinInfo)
            out << ", skinned to " << mesh->pSkinInfo->GetNumBones() << " bones";
        out << "\n";
        for (std::uint32_t i = 0; i < mesh->NumMaterials; ++i) {
            out << "    material " << i << " ";
            // NumMaterials may exceed the lengths of the name and texture lists, so the index is
            // checked against both before reading.
            const auto& name = i < mesh->material_names.size() ? mesh->material_names[i]
                                                               : std::optional<std::string>();
            out << (name ? "\"" + *name + "\"" : std::string("(no name)")) << ": texture ";
            const D3DTexture* texture = i < mesh->textures.size() ? mesh->textures[i] : nullptr;
            if (texture && texture->path)
                out << "\"" << platform::to_native(*texture->path) << "\"";
            else
                out << "none";
            out << "\n";
        }
    }
    out << "bones:\n";
    for (const std::string& bone : bones)
        out << "  " << NameOf(bone.c_str()) << "\n";
    out << "animation sets:\n";
    for (std::uint32_t i = 0; i < sets; ++i) {
        D3DXAnimationSet* set = nullptr;
        if (FAILED(object.controller->GetAnimationSet(i, &set)) || !set)
            continue;
        out << "  " << NameOf(set->GetName()) << ": period " << set->GetPeriod() << " s\n";
        // GetAnimationSet hands out a reference of its own, which is given back here.
        set->Release();
    }
}

int run_info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool model info", parsed, err))
        return 2;
    if (parsed.positional.size() != 1) {
        err << "gametool model info: needs PATH\n";
        return 2;
    }
    open_game_files(parsed.option("--program-folder"));
    int status = 1;
    // Nothing is drawn, but the loader works with a device, so a tiny one will do.
    if (!screen_kit::open_drawing_device(16, 16, false, true)) {
        err << "gametool model info: no drawing device\n";
    } else {
        // The loader's failure lines go to standard error.
        SetLogDebuggerOutput(true);
        const std::u16string path = ModelPath(parsed.positional[0]);
        D3DObject* object = nullptr;
        if (FAILED(D3D_LoadObject(path.c_str(), &object, D3DXMESH_MANAGED))) {
            err << "gametool model info: \"" << platform::to_native(ShownPath(path.c_str()))
                << "\" did not load (the lines above say why)\n";
        } else {
            Describe(*object, parsed.positional[0], out);
            object->Release();
            status = 0;
        }
        D3D_ShutdownModels();
    }
    delete g_D3DApplication;
    SetLogDebuggerOutput(false);
    return status;
}

// The handlers never ask for the topic, so it is built in place. With draw as the default verb,
// "gametool model PATH OUT.png" draws, while "info" as the first word after the topic picks the
// other handler.
const topic_registrar model_registrar(topic_t{
    "model",
    ".x models as the game loads and animates them.",
    {{"draw", "PATH [ANIMATION] OUT.png [--program-folder DIR] [--frames N] [--size PX]",
      "Loads the model PATH (\"mesh\\NAME\" through its file kind, anything else below the "
      "program folder; loose files first, then the *.pak archives of the program folder), "
      "plays its animation set ANIMATION and draws N frames (8 by default) across one period "
      "side by side, PX pixels square each (160 by default), headless into OUT.png. Without "
      "ANIMATION it draws the bind pose (N frames, 1 by default), also of a model that has no "
      "animation.",
      model_draw},
     {"info", "PATH [--program-folder DIR]",
      "Loads the model PATH as draw does and prints its frames (as a tree), its meshes with "
      "their vertices, faces and materials (names and textures), the bones their skins use, "
      "and its animation sets with their periods; why a model does not load goes to "
      "standard error.",
      run_info}},
    "draw",
});

}  // namespace
}  // namespace gametool
