#pragma once

// Showing one scenario message on the current slot's page: the page start,
// the start point, the colour, the choice between revealing glyph by glyph
// and drawing at once, and the page's share of the auto-mode wait.
//
// The slot record, the window frame and the scenario process own the
// values this code reads; they hand them over in MessageSlotText and
// MessageShowOptions.

#include <cstdint>
#include <string>
#include <string_view>

#include "script/message/message_layers.h"
#include "script/message/message_layout.h"

class D3DFont;

// MessageFontMetrics over a D3DFont.
class D3DFontMetrics : public MessageFontMetrics {
public:
    explicit D3DFontMetrics(D3DFont* font) : font_(font) {}
    std::int32_t TextWidth(std::u16string_view text) override;
    std::int32_t CharacterAdvance() override;
    std::int32_t TallestGlyph() override;
    bool Aligned() override;
    std::uint32_t Flags() override;
    // The cell height of the font's glyphs.
    std::int32_t CellHeight();

private:
    D3DFont* font_;
};

// What the slot gives for one message.
struct MessageSlotText {
    D3DFont* font = nullptr;       // the message font
    D3DFont* ruby_font = nullptr;  // null: ruby measured with the message font
    std::uint32_t colour = 0xFFFFFFFFu;
    std::int32_t text_origin_x = 0;
    std::int32_t text_top_offset = 0;  // the frame's text top below the slot's top edge
    bool face_on_right = false;
    std::int32_t page_counter = -1;
};

struct MessageShowOptions {
    std::int32_t message_font_size = 25;  // trunc(25 x screen scale)
    bool message_read = false;
    bool has_voice = false;
    bool backlog_exists = false;
    bool skip_or_wheel = false;  // the skip or wheel test of the bar
    bool layers_ready = false;   // PrepareMessageLayers succeeded
    // Settings.
    std::int32_t text_speed = 8;
    bool already_colour = false;
    bool use_ruby = true;
    std::uint32_t auto_interval = 1000;
    std::int32_t auto_unit = 60;
    bool auto_no_voice_to_skip = false;
    std::int32_t density = 50;
    MessageLanguageRules rules;
};

// The page of the scenario: reveal timing, events, the auto-mode wait and
// the script's layout values.
struct MessagePageState {
    double next_due = 0.0;
    double clock = 0.0;
    std::uint32_t auto_wait = 0;
    MessageEventQueue events;
    std::int32_t columns = 28;    // `_SetTextColumn`
    double draw_time = -1.0;      // `_SetTextDrawTime`
    bool has_draw_point = false;  // `_SetTextDrawPoint`
    bool anchor_set = false;
    POINT anchor{0, 0};
    bool cleared = false;  // this page's texture has been cleared
};

// The page start check: a negative page counter becomes 0; at 0 the
// texture is cleared, the auto-mode wait restarts and the events and clocks
// are reset, once per page (a name plate drawn at the page start stays).
void BeginMessagePage(MessagePageState& page, MessageSlotText& slot, MessageSlotLayers& layers,
                      std::uint32_t auto_interval);

// `_SetTextColumn`: values below 1 give 28.
void SetTextColumn(MessagePageState& page, std::int32_t columns);

// Lays `text` out on the page and draws or queues it. Empty text is done
// at once; false when the text cannot be segmented or has no font.
bool ShowMessageText(MessagePageState& page, MessageSlotText& slot, MessageSlotLayers& layers,
                     std::u16string_view text, D3DFont* font, const MessageShowOptions& options);
