// The "text" step of picture drawing: one line rasterised by the platform's
// font rasteriser (antialiased) and blended in the step's colour.

#include <cmath>
#include <memory>

#include "base/trans_code.h"
#include "platform/font_raster.h"
#include "tools/content/picture_local.h"

namespace content {

namespace {

constexpr double kMaxTextSize = 512.0;
// The rasteriser's coverage runs 0..63.
constexpr float kFullCoverage = 63.0f;

int text_ceil_to_int(double v) {
    return static_cast<int>(std::ceil(v));
}
std::int64_t round_to_int(double v) {
    return static_cast<std::int64_t>(std::lround(v));
}

}  // namespace

void draw_text_step(const nlohmann::json& step, canvas_t& canvas) {
    check_keys(step, {"text", "rect", "at", "size", "color", "face", "bold", "alpha"});
    const nlohmann::json& value = step.at("text");
    if (!value.is_string())
        throw step_error{"\"text\" is not a string"};
    const std::string utf8 = value.get<std::string>();
    const std::u16string text = TRANS_CODE::Utf8ToWideString(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
    // The conversion is taken to have failed when a non-empty text comes back empty.
    if (text.empty() != utf8.empty())
        throw step_error{"\"text\" is not well-formed UTF-8"};
    if (step.contains("rect") == step.contains("at"))
        throw step_error{"a text takes either \"rect\" (centred in it) or \"at\" (its top-left)"};
    const double size = number_at(step, "size", 12.0, 1.0, kMaxTextSize);
    const colour_t colour = colour_at(step, "color", {1.0f, 1.0f, 1.0f, 1.0f});
    // The types of "face" and "bold" are checked ahead because step.value() further down throws
    // the JSON library's own exception on a wrong type, which draw_picture does not catch.
    if (step.contains("face") && !step.at("face").is_string())
        throw step_error{"\"face\" is not a string"};
    if (step.contains("bold") && !step.at("bold").is_boolean())
        throw step_error{"\"bold\" is not true or false"};
    // An empty text is valid and draws nothing; leaving here, after the checks above, avoids
    // opening a font for it.
    if (text.empty())
        return;

    platform::font_request request;
    const std::string face = step.value("face", std::string("DejaVu Sans"));
    request.face = TRANS_CODE::Utf8ToWideString(
        std::u8string_view(reinterpret_cast<const char8_t*>(face.data()), face.size()));
    // The em height becomes a whole number of pixels: 12.5 asks for 13.
    request.em_pixels = static_cast<int>(round_to_int(size));
    request.weight = step.value("bold", false) ? 700 : 400;
    platform::raster_status status = platform::raster_status::ok;
    const std::shared_ptr<platform::raster_font> font =
        platform::raster_font::open(request, &status);
    if (!font)
        throw step_error{"no font \"" + face + "\" (" + std::to_string(static_cast<int>(status)) +
                         ")"};
    constexpr platform::text_render kRender = platform::text_render::antialias;
    platform::text_box layout, ink;
    // Two boxes are needed: `layout` sizes the bitmap, while `ink` gives the start and width by
    // which the text is placed.
    if (font->measure_string(text, kRender, &layout) != platform::raster_status::ok ||
        font->measure_range(text, kRender, &ink) != platform::raster_status::ok)
        throw step_error{"the text cannot be measured"};

    // The text's own box: `ink.x` after the layout box's left, one line high.
    const double line = font->metrics().line_spacing;
    double left = 0.0, top = 0.0;
    if (step.contains("rect")) {
        const std::vector<double> r = numbers_at(step, "rect", 4);
        // Centres the ink's width and the line's height: in a 64 x 32 rectangle at the origin, an
        // ink width of 30 and a line of 14 give left = 17 and top = 9. The bitmap begins at the
        // layout box, so with ink.x = 1 it is later put at 16.
        left = r[0] + (r[2] - ink.width) / 2.0;
        top = r[1] + (r[3] - line) / 2.0;
    } else {
        const std::vector<double> at = numbers_at(step, "at", 2);
        left = at[0];
        top = at[1];
    }
    // Rounding up keeps a fractional layout size from cutting off the last column or row, and the
    // minimum of 1 avoids an empty bitmap.
    platform::glyph_bitmap bitmap(std::max(1, text_ceil_to_int(layout.width)),
                                  std::max(1, text_ceil_to_int(layout.height)));
    const platform::text_box clip{0.0f, 0.0f, static_cast<float>(bitmap.width()),
                                  static_cast<float>(bitmap.height())};
    if (font->draw_string(bitmap, 0.0f, 0.0f, clip, text, kRender) != platform::raster_status::ok)
        throw step_error{"the text cannot be drawn"};
    // Whole-pixel placement keeps the glyphs as sharp as the rasteriser made them.
    const std::int64_t ox = round_to_int(left - ink.x);
    const std::int64_t oy = round_to_int(top);
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            // Coverage scales the colour's alpha in blend, which also drops pixels outside the
            // canvas, so long text needs no clipping here.
            const std::uint32_t coverage = platform::coverage_of(bitmap.at(x, y));
            if (coverage != 0)
                canvas.blend(ox + x, oy + y, colour, static_cast<float>(coverage) / kFullCoverage);
        }
    }
}

}  // namespace content
