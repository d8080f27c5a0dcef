#pragma once

// Speech balloons: a text box drawn from the nine-piece "balloon" picture
// (a grid of 4 by 4 cells), with an optional tail pointing at a spot, an
// optional title line and icon, and body text broken into lines. Every live
// balloon is in the balloon list (creation order); the frame draws the ones
// their owners did not draw themselves (DrawBalloons). User-interface
// thread only.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ref.h"
#include "base/text/logfont.h"
#include "device/gfx/d3d_records.h"
#include "platform/win32_types.h"

class D3DFont;
class D3DTexture;

// Balloon flags.
inline constexpr std::uint32_t kBalloonDrawn = 0x1;  // drawn in this frame
inline constexpr std::uint32_t kBalloonListHidden = 0x4;
inline constexpr std::uint32_t kBalloonNoFrame = 0x100;
inline constexpr std::uint32_t kBalloonUnclamped = 0x10000;  // not kept inside the content rect
inline constexpr std::uint32_t kBalloonTailUp = 0x1000000;
inline constexpr std::uint32_t kBalloonTailDown = 0x2000000;
inline constexpr std::uint32_t kBalloonCentred = 0x4000000;
inline constexpr std::uint32_t kBalloonKeepSlash = 0x8000000;

// Callback events: 0 creation of a custom balloon (non-zero refuses it), 1
// before drawing (non-zero skips the default drawing), 2 after drawing (the
// text origin is given).
inline constexpr std::int32_t kBalloonEventCreate = 0;
inline constexpr std::int32_t kBalloonEventBeforeDraw = 1;
inline constexpr std::int32_t kBalloonEventAfterDraw = 2;

class CBalloon;
using BalloonCallback = std::function<std::int32_t(CBalloon& balloon, std::int32_t event,
                                                   const POINT* origin, void* user)>;

class CBalloon {
public:
    // Zero fields, frame colour white; joins the balloon list.
    CBalloon();
    // Leaves the balloon list; the textures and font are released.
    ~CBalloon();
    CBalloon(const CBalloon&) = delete;
    CBalloon& operator=(const CBalloon&) = delete;

    // Draws the balloon; sets kBalloonDrawn. Always true.
    bool Draw();
    // Moves the rectangle (its size kept) to the point; owners call it after
    // changing the size or the point.
    void PlaceAtPoint();

    // A quarter of the frame picture's width and height (0 without one).
    std::int32_t CellWidth() const;
    std::int32_t CellHeight() const;

    Ref<D3DTexture> frame;
    Ref<D3DTexture> icon;  // shown at the lower left; empty: none
    Ref<D3DFont> font;
    double text_time = 0.0;  // texts are drawn while not negative
    std::int32_t no_tail = 0;
    std::uint32_t flags = 0;
    std::int32_t point_x = 0;
    std::int32_t point_y = 0;
    RECT rect{};
    std::int32_t line_height = 0;
    std::int32_t font_height = 0;
    std::optional<std::u16string> title;
    std::optional<std::u16string> body;
    std::uint32_t frame_colour = 0xFFFFFFFFu;
    BalloonCallback callback;
    void* user = nullptr;

private:
    std::int32_t Notify(std::int32_t event, const POINT* origin);
    void DrawFrame(const RECT& r, std::int32_t qw, std::int32_t qh);
    void DrawTail(const RECT& r, std::int32_t qw, std::int32_t qh);
    void DrawTexts(const RECT& r, std::int32_t qw, std::int32_t qh, POINT origin);
};

using BalloonOwner = std::unique_ptr<CBalloon>;

// The body text as creation stores it: CR LF pairs and LFs (and, without
// kBalloonKeepSlash, slashes) become single LFs; null for an empty result.
std::optional<std::u16string> NormalizeBalloonText(const std::u16string& text, std::uint32_t flags);

// The lines a body draws: cut at line feeds, empty lines left out (a run of
// line feeds is one break).
std::vector<std::u16string_view> BalloonBodyLines(const std::u16string& body);

// A balloon for `text` whose point is (x, y); `font` null takes the first
// interface font description at the interface font height, bold. Null when
// the frame picture cannot be loaded.
BalloonOwner CreateBalloon(std::int32_t x, std::int32_t y, const std::u16string& text,
                           const FontSpec* font, std::uint32_t flags);
// A balloon whose inside (`width` x `height`) the callback draws; null when
// the frame picture cannot be loaded or the callback refuses at creation.
BalloonOwner CreateCustomBalloon(std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height, BalloonCallback callback, void* user,
                                 std::uint32_t flags);

// Every live balloon, oldest first.
const std::list<CBalloon*>& BalloonList();
bool IsLiveBalloon(const CBalloon* balloon);
// Draws every listed balloon that has neither kBalloonDrawn nor
// kBalloonListHidden, under the balloon list's depth and alpha states.
void DrawBalloons();
// Clears kBalloonDrawn on every balloon (the frame, before its update).
void ClearBalloonMarks();
