/*
 * Gives dialogs their font measurements, from a rasterised face when one opens and otherwise from
 * proportions of the pixel size. create turns away sizes out of range, the constructor settles the
 * metrics once, and text_width later measures with the raster if there is one.
 */
#include "platform/dialog/dialog_font.h"

#include <algorithm>
#include <cmath>

namespace platform::dialog {

namespace {

// Stand-in metrics for a machine whose font configuration matches nothing:
// proportions of a common sans-serif face.
int fallback_width(int em) {
    // Seven twelfths of the size, rounded to nearest by the added 6: 12 pixels give 90 / 12 = 7.
    return std::max(1, (em * 7 + 6) / 12);
}

}  // namespace

dialog_font::dialog_font(const font_request& request) : request_(request) {
    raster_ = raster_font::open(request);
    if (raster_) {
        const font_metrics& m = raster_->metrics();
        average_width_ = std::max(1, m.average_width);
        height_ = std::max(1, m.height);
        ascent_ = std::max(1, m.ascent);
    } else {
        average_width_ = fallback_width(request.em_pixels);
        height_ = std::max(1, request.em_pixels * 5 / 4);
        ascent_ = std::max(1, request.em_pixels);
    }
}

std::shared_ptr<const dialog_font> dialog_font::create(const font_request& request) {
    if (request.em_pixels < 1 || request.em_pixels > 4096)
        return nullptr;
    return std::make_shared<const dialog_font>(request);
}

int dialog_font::text_width(std::u16string_view text) const {
    if (text.empty())
        return 0;
    if (raster_) {
        text_box box;
        if (raster_->measure_range(text, text_render::antialias, &box) == raster_status::ok)
            return static_cast<int>(std::ceil(box.width));
    }
    // Also reached when measuring fails. It counts UTF-16 units, so a surrogate pair counts as two
    // characters.
    return average_width_ * static_cast<int>(text.size());
}

int points_to_pixels(float points) {
    const double pixels = static_cast<double>(points) * 96.0 / 72.0;
    return static_cast<int>(pixels < 0 ? -std::floor(-pixels + 0.5) : std::floor(pixels + 0.5));
}

}  // namespace platform::dialog
