// gametool sprite: loads a sprite the way the game does (file kinds,
// language folders, loose files before the packed archives) and draws every
// frame of it, headless, side by side into a PNG file; builds sprite files
// and lists loaded ones (sprite_build.cpp).

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/files/file_kinds.h"
#include "base/files/pak_archive.h"
#include "base/log.h"
#include "command.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/sprite/sprite.h"
#include "platform/event.h"
#include "platform/path.h"
#include "platform/png_writer.h"
#include "sprite_verbs.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/shot.h"

namespace gametool {
namespace {

// Frame strips wrap into rows beyond this width.
constexpr std::int32_t kMaxStripWidth = 4096;
// Equal to kMaxStripWidth, so even a cell capped at this side still fits the strip once: 4096 /
// 4096 gives one column, not zero.
constexpr std::int32_t kMaxCellSide = 4096;

// The rectangle around the origin that every frame's parts lie in.
RECT FrameCell(const ISprite::SSharedData& data) {
    // A sprite without parts keeps this 1x1 cell, so the layout still has a size to divide by.
    RECT cell{0, 0, 1, 1};
    // The first part replaces the starting cell instead of being joined to it. Otherwise the pixel
    // at the origin would belong to every cell, even when all parts lie far from it.
    bool first = true;
    for (const ISprite::SSharedData::SPart& p : data.parts) {
        const std::int32_t w = p.source.right - p.source.left;
        const std::int32_t h = p.source.bottom - p.source.top;
        // A source rectangle whose right is less than its left gives a negative width, so the
        // corners are sorted here. With x = 10 and w = -4 the part covers 6 to 10.
        const RECT r{std::min(p.x, p.x + w), std::min(p.y, p.y + h), std::max(p.x, p.x + w),
                     std::max(p.y, p.y + h)};
        if (first) {
            cell = r;
            first = false;
        } else {
            cell = {std::min(cell.left, r.left), std::min(cell.top, r.top),
                    std::max(cell.right, r.right), std::max(cell.bottom, r.bottom)};
        }
    }
    // Parts of zero width would leave an empty cell. One pixel is the least LayoutOf can work
    // with, since it divides by the cell width.
    if (cell.right <= cell.left)
        cell.right = cell.left + 1;
    if (cell.bottom <= cell.top)
        cell.bottom = cell.top + 1;
    return cell;
}

// The strip's layout for a sprite's frames.
struct StripLayout {
    std::vector<std::uint16_t> frames;  // in frame order
    RECT cell{};
    std::int32_t cell_width = 1, cell_height = 1, columns = 1, rows = 1;
    std::int32_t animations = 0;
};

// Gives a cell to each frame number that at least one part uses; numbers without parts take no
// room in the strip. All cells share one size, that of the rectangle around the parts of all
// frames, so the frames stay aligned with each other. The result holds copies only and can outlive
// the sprite.
StripLayout LayoutOf(const ISprite::SSharedData& data) {
    StripLayout l;
    // The set drops the repeats that come from frames with several parts, and hands the numbers
    // over in ascending order.
    std::set<std::uint16_t> frames;
    for (const ISprite::SSharedData::SPart& part : data.parts)
        frames.insert(part.frame);
    l.frames.assign(frames.begin(), frames.end());
    l.cell = FrameCell(data);
    l.cell_width = std::min(l.cell.right - l.cell.left, kMaxCellSide);
    l.cell_height = std::min(l.cell.bottom - l.cell.top, kMaxCellSide);
    // At least one, even without frames: std::clamp below needs an upper bound no lower than 1,
    // and the image needs one row.
    const std::int32_t count = std::max<std::int32_t>(1, static_cast<std::int32_t>(frames.size()));
    // As many cells as fit the strip, but no more than there are frames, so a short strip has no
    // empty columns. Ten frames of width 1000 give 4096 / 1000 = 4 columns.
    l.columns = std::clamp(kMaxStripWidth / l.cell_width, 1, count);
    // Rounds up, so a part-filled last row counts: ten frames in 4 columns give (10 + 3) / 4 = 3
    // rows.
    l.rows = (count + l.columns - 1) / l.columns;
    l.animations = data.animation_count;
    return l;
}

// Loads the sprite twice, because the size of the drawing surface depends on the sprite and
// loading the sprite already needs a device. The first pass uses a 1x1 device just to measure; the
// second opens a device of the strip's size, loads again and draws. Returns 0 once the PNG is
// written, else 1.
int DrawStrip(const std::u16string& name, const std::filesystem::path& png, std::ostream& out,
              std::ostream& err) {
    // A first load measures the frames; the textures need a device.
    if (!screen_kit::open_drawing_device(1, 1, true, false)) {
        err << "gametool sprite: no drawing device\n";
        delete g_D3DApplication;
        return 1;
    }
    // The loader's failure lines (not the device reports) go to stderr.
    SetLogDebuggerOutput(true);
    ISprite* sprite = ISprite::Create(name.c_str(), 1);
    if (!sprite) {
        err << "gametool sprite: \"" << platform::to_native(name)
            << "\" is missing or not a readable sprite file\n";
        SetLogDebuggerOutput(false);
        delete g_D3DApplication;
        return 1;
    }
    // Must be taken before the sprite is deleted, as it reads the sprite's shared data. The sprite
    // then goes before the application whose device holds its textures.
    const StripLayout l = LayoutOf(*sprite->shared);
    delete sprite;
    SetLogDebuggerOutput(false);
    delete g_D3DApplication;

    const auto width = static_cast<std::uint32_t>(l.columns * l.cell_width);
    const auto height = static_cast<std::uint32_t>(l.rows * l.cell_height);
    // Stays at failure until the PNG has been written, so the error branches need not set it.
    int status = 1;
    const bool opened = screen_kit::open_drawing_device(width, height, true, false);
    SetLogDebuggerOutput(true);
    // The sprite is loaded only if the device opened. When it did not, `sprite` still holds the
    // pointer deleted above, so this branch must not use it.
    if (!opened || !(sprite = ISprite::Create(name.c_str(), 1))) {
        err << "gametool sprite: no " << width << "x" << height << " drawing surface\n";
    } else {
        gfx::Device* device = g_D3DApplication->device;
        // With the depth test off, parts cover each other purely in drawing order; with culling
        // off, parts whose corners run the other way round are drawn too.
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->BeginScene();
        std::int32_t i = 0;
        for (std::uint16_t frame : l.frames) {
            sprite->current_frame = frame;
            // Subtracting the cell's left and top moves its corner onto the grid. With 4 columns,
            // a cell 50 wide and left = -20, frame index 5 falls in column 1: x = 50 + 20 = 70, so
            // a part at -20 lands at 50, the column's left edge.
            sprite->position =
                D3DXVECTOR3(static_cast<float>((i % l.columns) * l.cell_width - l.cell.left),
                            static_cast<float>((i / l.columns) * l.cell_height - l.cell.top), 0.0f);
            sprite->Draw(true);
            ++i;
        }
        device->EndScene();
        gfx::Image image;
        std::string why;
        if (FAILED(device->ReadBackBuffer(&image))) {
            err << "gametool sprite: drawing failed\n";
        } else if (!platform::write_png(png, image.width, image.height, image.pixels, true, &why)) {
            err << "gametool sprite: " << png.string() << ": " << why << "\n";
        } else {
            out << "wrote " << png.string() << " (" << l.frames.size() << " frames of "
                << l.cell_width << "x" << l.cell_height << ", " << l.animations << " animations)\n";
            status = 0;
        }
        // Unbinds the texture before the sprite is deleted, so the device is not left with one of
        // the sprite's textures set.
        device->SetTexture(0, nullptr);
        delete sprite;
    }
    SetLogDebuggerOutput(false);
    delete g_D3DApplication;
    return status;
}

int sprite_draw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool sprite", parsed, err))
        return 2;
    const std::vector<std::string>& positional = parsed.positional;
    const std::string& program_folder = parsed.option("--program-folder");
    if (positional.size() != 2) {
        err << "gametool sprite: needs NAME and OUT.png\n";
        return 2;
    }
    // Has to come before DrawStrip, which looks the sprite up by name in both of its loads.
    open_game_files(program_folder);
    return DrawStrip(platform::from_native(positional[0]), positional[1], out, err);
}

const topic_registrar sprite_registrar(topic_t{
    "sprite",
    "Sprites: built from their readable sources, listed and drawn as the game loads them.",
    {{"draw", "NAME OUT.png [--program-folder DIR]",
      "Loads the sprite NAME (\"sprite\\NAME.spr\" through its file kind; loose files first, "
      "then the *.pak archives of the program folder) and draws each of its frames, in frame "
      "order, side by side into OUT.png.",
      sprite_draw},
     {"build", "SRC OUT.spr",
      "Builds the sprite file OUT.spr (version SPA5) from its readable source SRC (JSON: "
      "\"textures\", \"frames\" with \"parts\" and \"points\", \"animations\" of name -> "
      "script); the textures are image files that go beside OUT.spr.",
      run_sprite_build},
     {"info", "NAME [--program-folder DIR]",
      "Loads the sprite NAME as \"sprite draw\" does and lists its counts and, for each "
      "animation, its frames, length, first frame and that frame's points.",
      run_sprite_info}},
    "draw",
});

}  // namespace
}  // namespace gametool
