/*
 * Builds speech balloons, places them around a point and draws them with Direct3D. The two
 * creation functions load the frame picture, work out the size and place the rectangle, so what
 * they return is ready to draw. Constructor and destructor keep a list of raw pointers, which
 * DrawBalloons walks to draw the balloons not yet marked as drawn. Draw sets that mark, lets the
 * callback take over, shifts the rectangle into the content area for this pass, then draws frame,
 * tail, texts and icon. ClearBalloonMarks has to run between frames, or that walk would skip a
 * balloon once drawn.
 */
#include "script/menus/balloon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/shell_state.h"
#include "base/files/file_kinds.h"
#include "base/text/font_descriptions.h"
#include "base/text/text_cleanup.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_guards.h"

namespace {

using tavrin::graphic::render_state_guard_t;
using tavrin::graphic::sampler_state_guard_t;

constexpr std::int32_t kImageKind = 17;  // "bmp\%s", ".png" then ".jpg"

// A function-local static is built on first use, so a balloon can register however early it is
// made. The list does not own its balloons.
std::list<CBalloon*>& List() {
    static std::list<CBalloon*> list;
    return list;
}

// An empty reference stands for both a missing path and a failed load; the creation functions turn
// it into a null balloon.
Ref<D3DTexture> LoadBalloonPicture() {
    const char16_t* path = CreateFileName(GetReadKindTable(), kImageKind, u"balloon");
    Ref<D3DTexture> texture;
    if (!path || !*path ||
        FAILED(D3D_LoadTexture(path, texture.out(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)))
        return {};
    return texture;
}

// The source rectangle is in picture pixels. Passing st greater than sb flips the piece
// vertically, which DrawTail relies on.
void DrawPiece(const D3DTexture* texture, float left, float top, float right, float bottom,
               float sl, float st, float sr, float sb, D3DCOLOR colour) {
    const float d[4] = {left, top, right, bottom};
    const float s[4] = {sl, st, sr, sb};
    D3DTexture::DrawRectF(texture, d, s, colour, 0.0f);
}

// One text run in the balloon's style: a shadow one pixel right and down for
// a colour other than opaque black, the text, and a second pass at a quarter
// of the alpha when that alpha is at least 4.
void DrawBalloonText(D3DFont& font, std::int32_t x, std::int32_t y, const std::u16string& text,
                     D3DCOLOR colour) {
    if (!font.shared || text.empty())
        return;
    const char16_t* begin = text.data();
    const char16_t* end = begin + text.size();
    // Each pass gets fresh colour variables, so whatever Draw writes to them in one pass cannot
    // reach the next.
    auto draw = [&](std::int32_t at_x, std::int32_t at_y, D3DCOLOR c) {
        D3DCOLOR pending = 0;
        D3DCOLOR current = c;
        D3DFont::Draw(font.shared.get(), at_x, at_y, nullptr, 0, begin, end, &font.scale,
                      font.flags, c, &pending, &current, &font.user_icon);
    };
    // The mask keeps the alpha and blackens the rest: 0xFF40C0FF casts a 0xFF000000 shadow.
    if (colour != 0xFF000000u)
        draw(x + 1, y + 1, colour & 0xFF000000u);
    draw(x, y, colour);
    const std::uint32_t alpha = colour >> 24;
    // Below 4 the integer quotient would be 0 and the pass invisible. An alpha of 255 gives 63, so
    // 0xFF40C0FF is drawn again as 0x3F40C0FF.
    if (alpha >= 4)
        draw(x, y, ((alpha / 4) << 24) | (colour & 0x00FFFFFFu));
}

}  // namespace

CBalloon::CBalloon() {
    List().push_back(this);
}

CBalloon::~CBalloon() {
    icon.reset();
    frame.reset();
    font.reset();
    title.reset();
    body.reset();
    List().remove(this);
}

// The frame uses three of the four columns and the tail the last one. The division truncates: a
// picture 66 wide gives cells of 16.
std::int32_t CBalloon::CellWidth() const {
    return frame ? static_cast<std::int32_t>(frame->image_width / 4) : 0;
}

std::int32_t CBalloon::CellHeight() const {
    return frame ? static_cast<std::int32_t>(frame->image_height / 4) : 0;
}

// Without a callback the answer is 0, which Draw takes as "go on". After a 0 Draw keeps using this
// balloon, so the callback must not have destroyed it.
std::int32_t CBalloon::Notify(std::int32_t event, const POINT* origin) {
    if (!callback)
        return 0;
    const BalloonCallback call = callback;  // the callback may replace itself
    return call(*this, event, origin, user);
}

// Reads the size, frame, flags, no_tail and line_height, so all of them must be set first. The
// balloon is centred horizontally on the point.
void CBalloon::PlaceAtPoint() {
    const std::int32_t w = rect.right - rect.left;
    const std::int32_t h = rect.bottom - rect.top;
    const std::int32_t qh = CellHeight();
    const std::int32_t x = point_x - w / 2;
    std::int32_t y = 0;
    // With a tail the balloon stands one cell off the point. For point_y 200, height 50 and cell
    // 16 it spans 134 to 184, and the tail, drawn from 168 to 200, ends at the point. Without a
    // tail it moves one cell towards the point instead, spanning 166 to 216.
    const std::int32_t shift = no_tail ? qh : -qh;
    if (flags & kBalloonCentred) {
        y = point_y - h / 2;
    } else if (point_y < h) {
        y = point_y + qh + line_height + shift;  // no room above: hang below the point
    } else {
        y = point_y - h + shift;
    }
    rect = RECT{x, y, x + w, y + h};
}

// Corners keep their size and only the middle pieces stretch: at 100 wide with cells of 16, the
// middle column is 68 wide.
void CBalloon::DrawFrame(const RECT& r, std::int32_t qw, std::int32_t qh) {
    const D3DTexture* t = frame.get();
    const auto L = static_cast<float>(r.left);
    const auto T = static_cast<float>(r.top);
    const auto R = static_cast<float>(r.right);
    const auto B = static_cast<float>(r.bottom);
    const auto w = static_cast<float>(qw);
    const auto h = static_cast<float>(qh);
    const D3DCOLOR c = frame_colour;
    // Corners.
    DrawPiece(t, L, T, L + w, T + h, 0, 0, w, h, c);
    DrawPiece(t, R - w, T, R, T + h, 2 * w, 0, 3 * w, h, c);
    DrawPiece(t, R - w, B - h, R, B, 2 * w, 2 * h, 3 * w, 3 * h, c);
    DrawPiece(t, L, B - h, L + w, B, 0, 2 * h, w, 3 * h, c);
    // Edges, stretched between the corners.
    DrawPiece(t, L + w, T, R - w, T + h, w, 0, 2 * w, h, c);
    DrawPiece(t, L + w, B - h, R - w, B, w, 2 * h, 2 * w, 3 * h, c);
    DrawPiece(t, L, T + h, L + w, B - h, 0, h, w, 2 * h, c);
    DrawPiece(t, R - w, T + h, R, B - h, 2 * w, h, 3 * w, 2 * h, c);
    // The inside.
    DrawPiece(t, L + w, T + h, R - w, B - h, w, h, 2 * w, 2 * h, c);
}

void CBalloon::DrawTail(const RECT& r, std::int32_t qw, std::int32_t qh) {
    // An explicit flag beats the position, and up beats down if both are set. The position test
    // uses the shifted rectangle that Draw passes, so the tail suits where the balloon really
    // appears.
    const bool up = (flags & kBalloonTailUp) || (!(flags & kBalloonTailDown) && point_y < r.top);
    const auto left = static_cast<float>(point_x - qw / 2);
    const auto right = left + static_cast<float>(qw);
    const auto w = static_cast<float>(qw);
    const auto h = static_cast<float>(qh);
    if (up) {
        // Flipped vertically, its top qh + 1 above the balloon's top.
        const auto top = static_cast<float>(r.top - qh - 1);
        DrawPiece(frame.get(), left, top, right, top + 2 * h, 3 * w, 2 * h, 4 * w, 0, frame_colour);
    } else {
        // The tail is one cell wide and two high; its upper half overlaps the frame and the lower
        // half hangs out.
        const auto top = static_cast<float>(r.bottom - qh);
        DrawPiece(frame.get(), left, top, right, top + 2 * h, 3 * w, 0, 4 * w, 2 * h, frame_colour);
    }
}

// Draws title, body and icon. The icon needs no font, so it appears even when font creation
// failed.
void CBalloon::DrawTexts(const RECT& r, std::int32_t qw, std::int32_t qh, POINT origin) {
    const render_state_guard_t z(D3DRS_ZENABLE, 0);
    const render_state_guard_t z_write(D3DRS_ZWRITEENABLE, 0);
    const render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 1);
    const render_state_guard_t alpha_func(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    const render_state_guard_t alpha_ref(D3DRS_ALPHAREF, 0);
    const sampler_state_guard_t address_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    const sampler_state_guard_t address_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    std::int32_t x = origin.x;
    std::int32_t y = origin.y;
    if (font) {
        // An empty title takes no line, so the body then starts at the origin itself.
        if (title && !title->empty()) {
            DrawBalloonText(*font, x, y, *title, 0xFF40C0FFu);
            y += line_height;
        }
        if (body) {
            for (std::u16string_view line : BalloonBodyLines(*body)) {
                DrawBalloonText(*font, x, y, std::u16string(line), 0xFF000000u);
                y += line_height;
            }
        }
    }
    // The icon is four cells by four, one cell in from the left, which is why Draw moves the text
    // origin five cells over. With cells 16 high its bottom is 22 above the balloon's bottom, as
    // 1.4 * 16 = 22.4 is truncated.
    if (icon) {
        const auto left = static_cast<float>(r.left + qw);
        const auto top =
            static_cast<float>(r.bottom - static_cast<std::int32_t>(std::trunc(1.4 * qh)) - 4 * qh);
        const float d[4] = {left, top, left + 4.0f * qw, top + 4.0f * qh};
        D3DTexture::DrawRectF(icon.get(), d, nullptr, 0xFFFFFFFFu, 0.0f);
    }
}

bool CBalloon::Draw() {
    // Marked before the callback runs, so DrawBalloons leaves the balloon alone even when the
    // callback does all the drawing.
    flags |= kBalloonDrawn;
    if (Notify(kBalloonEventBeforeDraw, nullptr) != 0)
        return true;
    // The shift below is for this pass only; the placed rectangle comes back at the end, so each
    // draw clamps afresh.
    const RECT saved = rect;
    POINT origin{};
    {
        const sampler_state_guard_t address_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        const sampler_state_guard_t address_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        const sampler_state_guard_t min_filter(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        const sampler_state_guard_t mag_filter(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        const render_state_guard_t blend(D3DRS_ALPHABLENDENABLE, 1);
        const render_state_guard_t source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        const render_state_guard_t destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

        // The right and bottom tests come last and so win for an oversized balloon. In a content
        // width of 0 to 800, one spanning -50 to 850 moves to 0 to 900, then to -100 to 800.
        if (!(flags & kBalloonUnclamped)) {
            const RECT& c = Shell.ContentRect;
            auto shift = [this](std::int32_t dx, std::int32_t dy) {
                rect.left += dx;
                rect.right += dx;
                rect.top += dy;
                rect.bottom += dy;
            };
            if (rect.left < c.left)
                shift(c.left - rect.left, 0);
            if (rect.right > c.right)
                shift(c.right - rect.right, 0);
            if (rect.top < c.top)
                shift(0, c.top - rect.top);
            if (rect.bottom > c.bottom)
                shift(0, c.bottom - rect.bottom);
        }
        const std::int32_t qw = CellWidth();
        const std::int32_t qh = CellHeight();
        if (!(flags & kBalloonNoFrame) && frame) {
            DrawFrame(rect, qw, qh);
            if (!no_tail)
                DrawTail(rect, qw, qh);
        }
        origin = POINT{rect.left + (icon ? 5 * qw : qw), rect.top + qh};
        if (text_time >= 0.0)
            DrawTexts(rect, qw, qh, origin);
    }
    // The guards above have gone out of scope by now. The callback still sees the shifted
    // rectangle, and a change it makes to rect is overwritten by the restore.
    Notify(kBalloonEventAfterDraw, &origin);
    rect = saved;
    return true;
}

// The views point into body, which must outlive them and stay unchanged. "a\n\nb\n" gives "a" and
// "b".
std::vector<std::u16string_view> BalloonBodyLines(const std::u16string& body) {
    std::vector<std::u16string_view> lines;
    const std::u16string_view all(body);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = all.size();
        if (end > start)
            lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The result is tested as well as the input because cleaning can leave nothing; a null body makes
// CreateBalloon skip the measuring.
std::optional<std::u16string> NormalizeBalloonText(const std::u16string& text,
                                                   std::uint32_t flags) {
    if (text.empty())
        return std::nullopt;
    std::u16string body = BreakBalloonLines(text.data(), (flags & kBalloonKeepSlash) == 0,
                                            static_cast<int>(text.size()));
    if (body.empty())
        return std::nullopt;
    return body;
}

BalloonOwner CreateBalloon(std::int32_t x, std::int32_t y, const std::u16string& text,
                           const FontSpec* font, std::uint32_t flags) {
    // Any early return destroys the balloon, and its destructor takes it off the list again.
    auto balloon = std::make_unique<CBalloon>();
    balloon->frame = LoadBalloonPicture();
    if (!balloon->frame)
        return nullptr;
    FontSpec description{};
    if (font) {
        description = *font;
    } else if (const FontSet* set = GetInterfaceFontSpec()) {
        description = (*set)[0];
        description.logfont.lfHeight = Shell.InterfaceFontHeight;
        description.logfont.lfWeight = 700;
    }
    Ref<D3DFont> made;
    // A failed font is not fatal: the balloon is kept at zero text width and one line, and
    // DrawTexts skips its texts.
    if (SUCCEEDED(D3D_CreateFont(description, made.out(), 0)) && made && made->shared)
        balloon->font = std::move(made);
    balloon->body = NormalizeBalloonText(text, flags);
    balloon->point_x = x;
    balloon->point_y = y;
    balloon->flags = flags;

    // lfHeight may be negative, which in a LOGFONT asks for a character height, so only its size
    // counts.
    const std::int32_t font_height = std::abs(description.logfont.lfHeight);
    std::int32_t w = 0;
    std::int32_t lines = 0;
    if (balloon->font && balloon->body) {
        std::int32_t h = 0;
        const std::u16string& b = *balloon->body;
        D3DFont::GetTextExtent(balloon->font->shared.get(), b.data(), b.data() + b.size(),
                               &balloon->font->scale, balloon->font->flags, &w, &h, &lines);
    }
    if (lines <= 0)
        lines = 1;
    balloon->font_height = font_height;
    balloon->line_height = font_height * 120 / 100;
    // The last line needs no spacing under it. With font height 12 a line is 14, and three lines
    // take 42 - 2 = 40.
    const std::int32_t text_height = balloon->line_height * lines - font_height * 20 / 100;
    const std::int32_t qw = balloon->CellWidth();
    const std::int32_t qh = balloon->CellHeight();
    balloon->rect = RECT{0, 0, 2 * qw + w, text_height + 2 * qh};
    balloon->PlaceAtPoint();
    balloon->text_time = 0.0;
    return balloon;
}

BalloonOwner CreateCustomBalloon(std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height, BalloonCallback callback, void* user,
                                 std::uint32_t flags) {
    auto balloon = std::make_unique<CBalloon>();
    balloon->frame = LoadBalloonPicture();
    if (!balloon->frame)
        return nullptr;
    balloon->point_x = x;
    balloon->point_y = y;
    balloon->flags = flags;
    balloon->line_height = 1;
    const std::int32_t qw = balloon->CellWidth();
    const std::int32_t qh = balloon->CellHeight();
    // Unless centred, the balloon gets a third cell of height: an inside 100 high with cells of 16
    // gives 148, or 132 when centred.
    balloon->rect = RECT{0, 0, width + 2 * qw, height + ((flags & kBalloonCentred) ? 2 : 3) * qh};
    balloon->PlaceAtPoint();
    balloon->text_time = 0.0;
    balloon->callback = std::move(callback);
    balloon->user = user;
    // The create event comes last, so the callback finds the balloon sized, placed and listed. A
    // refusal destroys it on return.
    if (balloon->callback && balloon->callback(*balloon, kBalloonEventCreate, nullptr, user) != 0)
        return nullptr;
    return balloon;
}

const std::list<CBalloon*>& BalloonList() {
    return List();
}

// Only addresses are compared, so a pointer to a destroyed balloon may be passed.
bool IsLiveBalloon(const CBalloon* balloon) {
    const std::list<CBalloon*>& list = List();
    return std::find(list.begin(), list.end(), balloon) != list.end();
}

void DrawBalloons() {
    if (List().empty())
        return;
    const render_state_guard_t z(D3DRS_ZENABLE, 0);
    const render_state_guard_t z_write(D3DRS_ZWRITEENABLE, 1);
    const render_state_guard_t z_func(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    const render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 1);
    const render_state_guard_t alpha_func(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    const render_state_guard_t alpha_ref(D3DRS_ALPHAREF, 1);
    const sampler_state_guard_t min_filter(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    const sampler_state_guard_t mag_filter(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // A balloon's callback may destroy other balloons: walk a copy and skip
    // the ones that are gone.
    const std::vector<CBalloon*> snapshot(List().begin(), List().end());
    // Flags are tested at each balloon's turn, so one that an earlier callback drew or hid is
    // skipped. Balloons created during the walk are not in the copy and wait for a later call.
    for (CBalloon* balloon : snapshot) {
        if (!IsLiveBalloon(balloon))
            continue;
        if (balloon->flags & (kBalloonDrawn | kBalloonListHidden))
            continue;
        balloon->Draw();
    }
}

void ClearBalloonMarks() {
    for (CBalloon* balloon : List())
        balloon->flags &= ~kBalloonDrawn;
}
