#pragma once

// The message layers of a message slot: one render-target texture whose
// upper half holds the mask of the text and whose lower half holds the
// coloured text, shown by three planes (shadow, mask, word), and the timed
// message events that reveal a page glyph by glyph.

#include <cstdint>
#include <string>
#include <vector>

#include "base/ref.h"
#include "device/gfx/d3d_records.h"  // POINT

class D3DFont;
class D3DPlane;
class D3DTexture;
struct MessageWindowDisplay;

// The allocated size of the message texture for a wanted size: with
// `power_of_two` each side the smallest power of two above it (1024 gives
// 2048, 0 gives 1); with `square` a height below the width becomes the width.
struct MessageTextureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
MessageTextureSize MessageTextureSizeFor(std::uint32_t width, std::uint32_t height,
                                         bool power_of_two, bool square);

// How a text plane looks during the window fade: `f` the fade fraction,
// the offset in pixels and the plane colour.
struct MessagePlaneLook {
    double offset = 0.0;
    std::uint32_t colour = 0xFFFFFFFFu;
};
MessagePlaneLook MessagePlaneLookFor(double fade_time, bool current_slot_shown, int index);

// The layer objects of one slot.
struct MessageSlotLayers {
    Ref<D3DTexture> texture;
    Ref<D3DPlane> planes[3];       // shadow, mask, word
    std::int32_t half_height = 0;  // the upper half's height in pixels
    POINT top_left{0, 0};          // the slot's top-left on the screen

    MessageSlotLayers();
    ~MessageSlotLayers();
    MessageSlotLayers(const MessageSlotLayers&) = delete;
    MessageSlotLayers& operator=(const MessageSlotLayers&) = delete;

    // Releases the planes and the texture.
    void Release();
};

// Where a slot's layers go: the game screen's width, the slot's top edge
// and top-left corner, and the back buffer's height.
struct MessageLayerPlacement {
    std::int32_t slot = 0;
    std::int32_t screen_width = 1280;
    std::int32_t back_buffer_height = 720;
    std::int32_t slot_top = 0;
    POINT top_left{0, 0};
};

// Creates a missing texture and its three planes (released again when any
// step fails), then binds the texture as render target 0 with the glyph
// states. False when something could not be made or bound.
bool PrepareMessageLayers(MessageSlotLayers& layers, const MessageLayerPlacement& placement,
                          const MessageWindowDisplay* display);

// Clears the texture to opaque black (a new page).
void ClearMessageTexture(MessageSlotLayers& layers);

// Draws `text` into both halves at `pen` (message-texture pixels of the
// upper half): light grey in the font's plain style into the mask, `colour`
// in its normal style into the word half; the pen advances. Mode 1 draws
// both halves plain.
void DrawMessageString(D3DFont* font, std::uint32_t colour, POINT& pen, std::u16string_view text,
                       std::int32_t mode, std::int32_t half_height);

// One timed message event; `due` is -1 once fired.
struct MessageEvent {
    double due = -1.0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    Ref<D3DFont> font;
    std::uint32_t colour = 0;
    std::u16string text;
    std::int32_t extra = 0;
};

class MessageEventQueue {
public:
    MessageEventQueue();
    ~MessageEventQueue();
    MessageEventQueue(const MessageEventQueue&) = delete;
    MessageEventQueue& operator=(const MessageEventQueue&) = delete;

    // Takes a reference on `font`.
    void Add(double due, std::int32_t x, std::int32_t y, D3DFont* font, std::uint32_t colour,
             std::u16string text);
    // Draws every pending event due at `clock` or before into `layers`.
    // Nothing fires (the events stay pending) when `layers_ready` is false.
    std::size_t Fire(double clock, bool layers_ready, std::int32_t half_height);
    bool AllMessageEventsDone() const;
    // Every pending event becomes due at `clock` (the rest of the page shows
    // at the next firing).
    void MakeDue(double clock);
    void Clear();
    const std::vector<MessageEvent>& Events() const { return events_; }

private:
    std::vector<MessageEvent> events_;
};

// The plane callback of the text planes; `data` points at a
// MessagePlaneBinding.
struct MessagePlaneBinding {
    const MessageWindowDisplay* display = nullptr;
    std::int32_t slot = 0;
    std::int32_t index = 0;
    float base_x = 0.0f;
    float base_y = 0.0f;
};
std::int32_t MessagePlaneCallback(D3DPlane* plane, double elapsed, void* data);
