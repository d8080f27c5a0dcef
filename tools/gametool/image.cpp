// gametool image: one picture of the image table "btImage" drawn headless
// through the image widget, as the game shows it.

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/log.h"
#include "command.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/file_texture.h"
#include "device/texture/graphic_scene.h"
#include "gamedata/tables/image_tables.h"
#include "platform/path.h"
#include "platform/png_writer.h"
#include "tools/gametool/game_files.h"
#include "tools/screen_kit/shot.h"
#include "widget/gauges.h"
#include "widget/image_text.h"

namespace gametool {
namespace {

// The largest picture the verbs draw, on either axis.
constexpr float max_side = 4096.0f;

// Starts inside out, so the first rectangle merged by min and max replaces all four sides: a glyph
// from 3 to 11 gives left 3 and right 11. If nothing is merged, right stays below left, and that
// is how callers recognise empty bounds.
struct readable_rect_bounds {
    float left = FLT_MAX;
    float top = FLT_MAX;
    float right = -FLT_MAX;
    float bottom = -FLT_MAX;
};

// Reads an id in decimal, hexadecimal with 0x, or octal with a leading 0, so "0x10" is 16.
// std::stoll throws on text without digits and on overflow, and both become false. `id` is written
// only on success.
bool parse_id(const std::string& text, std::int32_t* id) {
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used, 0);
        // `used` exposes trailing characters, as in "12x". Values must fit a signed 32-bit number,
        // so 0xFFFFFFFF is refused rather than turned into -1.
        if (used != text.size() || value < INT32_MIN || value > INT32_MAX)
            return false;
        *id = static_cast<std::int32_t>(value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Draws `widget` with `context` on the drawing device, cleared to
// transparent black with the widgets' flat states, reads the picture back
// into `image` and writes it to `png`. False, with the reason on `err` as
// "COMMAND: ...", when any step fails.
template <class Widget>
bool draw_into_png(Widget& widget, const tavrin::draw::context_t& context, const std::string& png,
                   const char* command, std::ostream& err, gfx::Image& image) {
    // The device is the global one, so the caller must have opened it and made the widget on it.
    gfx::Device* device = g_D3DApplication->device;
    // Alpha starts at 0, so pixels the widget does not touch stay transparent in the PNG.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
    // With lighting and depth testing off, the widget's own colours and its drawing order decide
    // the picture; without culling, quads of either winding are drawn.
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    if (FAILED(device->BeginScene())) {
        err << command << ": drawing failed\n";
        return false;
    }
    // The widget is prepared with the same context it is drawn with, and before drawing.
    widget.prepare(context);
    widget.draw(context);
    device->EndScene();
    // The back buffer is read after the scene has ended, when its drawing has been submitted.
    if (FAILED(device->ReadBackBuffer(&image))) {
        err << command << ": the picture could not be read back\n";
        return false;
    }
    if (std::string why;
        !platform::write_png(png, image.width, image.height, image.pixels, true, &why)) {
        err << command << ": " << png << ": " << why << "\n";
        return false;
    }
    return true;
}

// The context the verbs draw with: no transformation, pixel-snapped.
tavrin::draw::context_t flat_context() {
    tavrin::draw::context_t context;
    context.matrix = tavrin::graphic::identity_matrix();
    context.snap = true;
    return context;
}

// Works in two passes, because the output size is known only once the widget has loaded its
// texture. The first pass makes the widget on a 16x16 device and measures it. That device is then
// thrown away, and a second one of exactly the measured size draws the same record into the PNG.
// Both passes depend on the global application object, so only one device exists at a time.
int image_draw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool image draw", parsed, err))
        return 2;
    std::int32_t id = 0;
    if (parsed.positional.size() != 2 || !parse_id(parsed.positional[0], &id)) {
        err << "gametool image draw: needs ID OUT.png\n";
        return 2;
    }
    const std::string png = parsed.positional[1];
    // Must come before the lookup, which needs the mounted tables.
    open_game_files(parsed.option("--program-folder"));
    const tavrin::imageinf_t* record = tavrin::find_imageinf(id);
    if (!record) {
        err << "gametool image draw: no image " << id << " in \"btImage\" of "
            << platform::to_native(platform::program_folder()) << "\n";
        return 1;
    }
    // The device first: the widget loads its texture on it.
    if (!screen_kit::open_drawing_device(16, 16, true, false)) {
        err << "gametool image draw: no drawing device\n";
        delete g_D3DApplication;
        return 1;
    }
    SetLogDebuggerOutput(true);
    // Stays 1 unless the PNG has been written. The block that follows ends before the device is
    // deleted, so the widget lets go of its texture while the device still exists.
    int status = 1;
    {
        auto box =
            std::make_shared<tavrin::widget::image_box_t>(record, D3DXVECTOR2(0, 0), 1.0, 1.0f);
        // Measured with the widget placed at (0, 0), so x0 and y0 are offsets from its position.
        // If x0 is -32, the second pass places the widget at 32 and its left edge falls on pixel
        // 0.
        const float w = box->x1 - box->x0;
        const float h = box->y1 - box->y0;
        if (!box->texture || !box->texture->texture()) {
            err << "gametool image draw: image " << id << ": the file \""
                << std::string(record->file_name()) << "\" did not load\n";
        } else if (!(w >= 1.0f && h >= 1.0f && w <= max_side && h <= max_side)) {
            // The test is a negated range, so a side that is not a number is refused too. Sides
            // from 1 up to and including 4096 pass.
            err << "gametool image draw: image " << id << ": a rectangle of " << w << " x " << h
                << " pixels cannot be drawn\n";
        } else {
            // The measuring device goes, with everything made on it.
            const D3DXVECTOR2 origin(-box->x0, -box->y0);
            // The widget and the cached images go before the device they were made on. The size
            // and the origin are plain numbers by now and outlive them.
            box.reset();
            D3D_ClearImageCache();
            delete g_D3DApplication;
            g_D3DApplication = nullptr;
            // Adding a half before truncating rounds to the nearest pixel: 99.6 becomes 100 and
            // 99.4 becomes 99. The earlier test for at least 1 rules out a size of 0.
            const auto width = static_cast<std::uint32_t>(w + 0.5f);
            const auto height = static_cast<std::uint32_t>(h + 0.5f);
            // The device's own report stays out of the error stream.
            SetLogDebuggerOutput(false);
            // The result is kept so that logging is switched back on before either outcome is
            // handled.
            const bool opened = screen_kit::open_drawing_device(width, height, true, false);
            SetLogDebuggerOutput(true);
            if (!opened) {
                err << "gametool image draw: no drawing device\n";
            } else {
                // Made again on the device that draws it.
                box = std::make_shared<tavrin::widget::image_box_t>(record, origin, 1.0, 1.0f);
                gfx::Image image;
                if (draw_into_png(*box, flat_context(), png, "gametool image draw", err, image)) {
                    // The size reported is that of the picture read back, not the one asked for.
                    out << "wrote " << png << " (" << image.width << "x" << image.height
                        << ", image " << id << ")\n";
                    status = 0;
                }
            }
        }
    }
    SetLogDebuggerOutput(false);
    // Every branch above ends here, also when the second device failed to open; deleting a null
    // pointer does nothing.
    delete g_D3DApplication;
    g_D3DApplication = nullptr;
    return status;
}

// Prepares `text` and returns the bounds of its glyph pictures.
readable_rect_bounds text_bounds(tavrin::widget::image_text_t& text,
                                 const tavrin::draw::context_t& context) {
    // Preparing comes first because the glyph boxes are read straight afterwards.
    text.prepare(context);
    readable_rect_bounds b;
    for (const auto& g : text.boxes) {
        const auto& r = static_cast<const tavrin::widget::readable_rect_t&>(*g.box);
        // A glyph without a texture or without width shows nothing, so it must not stretch the
        // bounds.
        if (!g.box->texture || !(r.right > r.left))
            continue;
        // Grows the bounds to enclose each visible glyph: boxes from 0 to 8 and from 10 to 18 give
        // 0 to 18, gap included.
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

// Measures and draws in two passes like image_draw, but takes the size from the glyphs' joint
// bounds and adds a border. Font and number are set on a new widget in each pass, since the first
// one goes with its device.
int run_number(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--program-folder"}, "gametool image-text draw", parsed, err))
        return 2;
    std::int32_t font = 0;
    std::int32_t number = 0;
    // The count is tested first, so the positional arguments are indexed only when all three are
    // there.
    if (parsed.positional.size() != 3 || !parse_id(parsed.positional[0], &font) ||
        !parse_id(parsed.positional[1], &number)) {
        err << "gametool image-text draw: needs FONT NUMBER OUT.png\n";
        return 2;
    }
    const std::string png = parsed.positional[2];
    open_game_files(parsed.option("--program-folder"));
    if (!screen_kit::open_drawing_device(16, 16, true, false)) {
        err << "gametool image-text draw: no drawing device\n";
        delete g_D3DApplication;
        return 1;
    }
    int status = 1;
    // One context serves both passes, so the glyphs are measured under the transformation they are
    // drawn with.
    const tavrin::draw::context_t context = flat_context();
    auto text = std::make_shared<tavrin::widget::image_text_t>(font, D3DXVECTOR2(0, 0), 1.0, 1.0f);
    // The alignment must match the one in the drawing pass, because the origin used there is
    // worked out from these bounds.
    text->set_align(-1, -1);
    text->set_number(number);
    const readable_rect_bounds b = text_bounds(*text, context);
    // Rounds up to whole pixels and adds one for each side: a width of 30.4 gives 31 + 2 = 33.
    // Empty bounds give minus infinity here, which does no harm because the test for them comes
    // before the conversion to integers.
    const float w = std::ceil(b.right - b.left) + 2.0f;
    const float h = std::ceil(b.bottom - b.top) + 2.0f;
    // The widget is released before the cache and the device, as its textures belong to that
    // device.
    text.reset();
    D3D_ClearImageCache();
    delete g_D3DApplication;
    g_D3DApplication = nullptr;
    // True only if at least one glyph was merged and the bounds have both width and height.
    if (!(b.right > b.left && b.bottom > b.top)) {
        err << "gametool image-text draw: image font " << font << " shows no picture for " << number
            << "\n";
    } else if (!(w <= max_side && h <= max_side)) {
        // The border counts towards the limit, so glyphs may span at most 4094 pixels.
        err << "gametool image-text draw: a picture of " << w << " x " << h
            << " pixels cannot be drawn\n";
    } else if (!screen_kit::open_drawing_device(static_cast<std::uint32_t>(w),
                                                static_cast<std::uint32_t>(h), true, false)) {
        err << "gametool image-text draw: no drawing device\n";
    } else {
        SetLogDebuggerOutput(true);
        // Shifts the glyphs so that their bounds start at pixel 1, inside the border. With a
        // measured left of -5 the origin is 6, and -5 + 6 = 1.
        text = std::make_shared<tavrin::widget::image_text_t>(
            font, D3DXVECTOR2(1.0f - b.left, 1.0f - b.top), 1.0, 1.0f);
        text->set_align(-1, -1);
        text->set_round(true);
        text->set_number(number);
        gfx::Image image;
        if (draw_into_png(*text, context, png, "gametool image-text draw", err, image)) {
            out << "wrote " << png << " (" << image.width << "x" << image.height << ", font "
                << font << ", " << text->boxes.size() << " glyphs)\n";
            status = 0;
        }
        // The widget outlives the message above, which counts its boxes, but must go before the
        // device is deleted below.
        text.reset();
    }
    SetLogDebuggerOutput(false);
    delete g_D3DApplication;
    g_D3DApplication = nullptr;
    return status;
}

// The topic is passed in directly, without a shared function, because run_number writes its own
// usage line. The last field repeats the name of the verb.
const topic_registrar number_registrar(topic_t{
    "image-text",
    "Numbers in the image fonts.",
    {{"draw", "FONT NUMBER OUT.png [--program-folder DIR]",
      "Draws NUMBER in image font FONT (the table \"btChCode\", its glyph pictures from "
      "\"btImage\") headless through the image-text widget, at scale 1 on a transparent "
      "background one pixel larger than the glyphs on every side, and writes OUT.png.",
      run_number}},
    "draw",
});

const topic_registrar image_registrar(topic_t{
    "image",
    "Pictures of the image table.",
    {{"draw", "ID OUT.png [--program-folder DIR]",
      "Draws the picture of image ID of the table \"btImage\" headless through the image "
      "widget, at its natural size on a transparent background, and writes OUT.png. The "
      "table and the picture file are found as the game finds them (loose files first, then "
      "the *.pak archives of the program folder).",
      image_draw}},
    "draw",
});

}  // namespace
}  // namespace gametool
