/*
 * Lays one message out on the current page and either queues its graphemes as timed events or
 * draws its lines straight away. ShowMessageText lets BeginMessagePage reset the page, measures
 * through D3DFontMetrics and hands start point, colour and delay to LayoutMessageText. The line
 * count, next due time, anchor and auto wait go back into slot and page, so a second message on
 * the same page continues where the first ended.
 */
#include "script/message/message_show.h"

#include <cmath>

#include "base/text/grapheme.h"
#include "device/text/d3d_font.h"
#include "script/message/message_text.h"

namespace {

constexpr std::uint32_t kAlreadyReadColour = 0xFF00C0FFu;

std::int32_t TruncateShow(double value) {
    return static_cast<std::int32_t>(std::trunc(value));
}

}  // namespace

std::int32_t D3DFontMetrics::TextWidth(std::u16string_view text) {
    if (!font_ || !font_->shared || text.empty())
        return 0;
    // Advances add up as a double and are cut to whole pixels once: three of 10.4 give 31, where
    // cutting each would give 30.
    double width = 0.0;
    D3DFont::SSharedObject& shared = *font_->shared;
    GRAPHEME::ForEachSegment(
        text.data(), static_cast<int>(text.size()), [&](const GRAPHEME::SSEGMENT& s) {
            bool from_ascii = false;
            const float advance =
                D3DFont::MeasureSegment(shared, text.data() + s.begin,
                                        static_cast<std::uint32_t>(s.end - s.begin), &from_ascii);
            if (advance > 0.0f)
                width += advance;
            return true;
        });
    return TruncateShow(width);
}

std::int32_t D3DFontMetrics::CharacterAdvance() {
    return font_ && font_->shared ? font_->shared->default_advance : 0;
}

std::int32_t D3DFontMetrics::TallestGlyph() {
    return font_ && font_->shared ? font_->shared->tallest : 0;
}

bool D3DFontMetrics::Aligned() {
    return font_ && font_->shared && (font_->shared->description.flags & kFontProportional) != 0;
}

// Reads the font's own flag word, whereas Aligned reads the one in the shared description.
std::uint32_t D3DFontMetrics::Flags() {
    return font_ ? font_->flags : 0;
}

std::int32_t D3DFontMetrics::CellHeight() {
    return font_ && font_->shared ? font_->shared->cell_height : 0;
}

void BeginMessagePage(MessagePageState& page, MessageSlotText& slot, MessageSlotLayers& layers,
                      std::uint32_t auto_interval) {
    // A negative counter marks a page that has not begun; dropping `cleared` lets the reset below
    // run.
    if (slot.page_counter < 0) {
        slot.page_counter = 0;
        page.cleared = false;
    }
    // The counter stays 0 until text adds lines, so `cleared` keeps a second call from wiping what
    // was drawn since the first.
    if (slot.page_counter != 0 || page.cleared)
        return;
    page.cleared = true;
    ClearMessageTexture(layers);
    page.auto_wait = auto_interval;
    page.events.Clear();
    page.next_due = 0.0;
    page.clock = 0.0;
}

void SetTextColumn(MessagePageState& page, std::int32_t columns) {
    page.columns = columns < 1 ? 28 : columns;
}

bool ShowMessageText(MessagePageState& page, MessageSlotText& slot, MessageSlotLayers& layers,
                     std::u16string_view text, D3DFont* font, const MessageShowOptions& options) {
    if (text.empty())
        return true;
    // The page starts before the font check and the layout, so a false return can still leave a
    // freshly cleared page.
    BeginMessagePage(page, slot, layers, options.auto_interval);
    D3DFont* drawing = font ? font : slot.font;
    if (!drawing)
        return false;
    D3DFontMetrics metrics(drawing);
    D3DFontMetrics ruby_metrics(slot.ruby_font ? slot.ruby_font : drawing);
    const std::int32_t l = TruncateShow(options.message_font_size * 1.1);

    MessageLayoutInput in;
    in.line_height = l;
    if (page.has_draw_point) {
        // Font size 25 gives l = 27, R = 12 and g = 14, so text starts at (2, 14);
        // DrawPointPlanePosition shifts the plane by the opposite amount.
        const std::int32_t r = RubyHeightFor(l);
        const std::int32_t g = RubyMarginFor(r);
        in.x = g - r;
        in.y = g;
    } else {
        in.x = slot.text_origin_x - l - (slot.face_on_right ? 2 * l : 0);
        in.y = l / 2 + slot.text_top_offset;
    }
    in.line_pitch = metrics.CellHeight() + TruncateShow(1.45 * l) - l;
    in.y += slot.page_counter * in.line_pitch;
    in.colour = options.already_colour && options.message_read ? kAlreadyReadColour : slot.colour;
    in.columns = options.backlog_exists ? 28 : page.columns;
    in.delay = MessageCharacterDelay(page.draw_time, options.text_speed);
    // A delay of 0, from text speed 12 or a script draw time of 0, turns the timed reveal off just
    // as skipping does.
    in.animate = !options.skip_or_wheel && in.delay > 0.0;
    in.next_due = page.next_due;
    in.use_ruby = options.use_ruby;
    in.track_anchor = !options.backlog_exists;
    in.rules = options.rules;

    const MessageLayoutResult result = LayoutMessageText(text, in, metrics, ruby_metrics);
    if (!result.ok)
        return false;
    // Must be the same choice as for `ruby_metrics`, or ruby would be drawn with other widths than
    // those measured.
    D3DFont* ruby_font = slot.ruby_font ? slot.ruby_font : drawing;
    for (const MessageDraw& d : result.draws) {
        D3DFont* f = d.ruby ? ruby_font : drawing;
        if (d.timed) {
            // Timed draws are queued even while the layers are not ready; immediate ones need the
            // layers now and are otherwise left out.
            page.events.Add(d.due, d.x, d.y, f, d.colour, d.text);
        } else if (options.layers_ready) {
            POINT pen{d.x, d.y};
            DrawMessageString(f, d.colour, pen, d.text, 0, layers.half_height);
        }
    }
    page.next_due = result.next_due;
    // Counts lines, not messages: it sets the next start height and, once above 0, stops
    // BeginMessagePage from clearing.
    slot.page_counter += result.lines;
    if (result.anchor_moved) {
        page.anchor_set = true;
        page.anchor = POINT{result.anchor_x, result.anchor_y};
    }
    page.auto_wait = AddMessageAutoWait(page.auto_wait, static_cast<std::uint32_t>(result.glyphs),
                                        options.has_voice, options.auto_no_voice_to_skip,
                                        options.density, options.auto_unit);
    return true;
}
