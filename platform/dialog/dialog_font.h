#pragma once

// A dialog's font: a face at a pixel size from the font configuration, with
// what the dialogs measure by it (the average character width and the height
// that dialog units follow, and text widths). Fonts are shared, immutable and
// compared by identity: a window's font is the object it was given. Used on
// the user-interface thread.

#include <memory>
#include <string>
#include <string_view>

#include "platform/font_raster.h"

namespace platform::dialog {

class dialog_font {
public:
    // The font for `request`, or null when the request cannot be made (a
    // size out of range). A request the font configuration cannot match
    // still gives a font, measured with fixed stand-in metrics, so dialogs
    // lay out on a machine without fonts.
    static std::shared_ptr<const dialog_font> create(const font_request& request);

    const font_request& request() const { return request_; }
    // Average character width and height in pixels (at least 1).
    int average_width() const { return average_width_; }
    int height() const { return height_; }
    int ascent() const { return ascent_; }
    // The advance width of `text` on one line, in pixels (0 for empty).
    int text_width(std::u16string_view text) const;
    // The rasterised font; null when none could be opened.
    const std::shared_ptr<raster_font>& raster() const { return raster_; }

    explicit dialog_font(const font_request& request);

private:
    font_request request_;
    std::shared_ptr<raster_font> raster_;
    int average_width_ = 1;
    int height_ = 1;
    int ascent_ = 1;
};

using font_ptr = std::shared_ptr<const dialog_font>;

// The pixel height of a font of `points` at 96 DPI, rounded half away from
// zero (9 points: 12 pixels).
int points_to_pixels(float points);

}  // namespace platform::dialog
