// Drawing the backlog window: the darkened screen, the snapshot of the four
// slots, the highlight, the arrow buttons and scroll bar, the voice icons and
// the shadowed texts.

#include <algorithm>

#include "app/shell_state.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/math/math_helpers.h"
#include "base/text/font_descriptions.h"
#include "base/text/localized_text.h"
#include "device/gfx/back_buffer.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/sound/character_voice.h"
#include "device/sprite/sprite.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_guards.h"
#include "platform/format.h"
#include "script/backlog/backlog.h"
#include "script/backlog/backlog_window.h"
#include "script/message/message_layout.h"
#include "script/message/message_show.h"
#include "script/message/message_text.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "script/state/voice_port.h"

namespace {

using tavrin::SaturatingTruncate;
using namespace tavrin::graphic;

// `Draw` divides the window's remaining fade time by this, for opening and closing alike.
constexpr double kFadeSeconds = 0.2;
// The top byte is the alpha: 0x80 is 128 and the 0xC0 of the highlight is 192, the same factors
// `Draw` scales by the fade. The two colours below them carry no alpha and get theirs from
// `WithAlpha`.
constexpr D3DCOLOR kBackground = 0x80000000u;
constexpr D3DCOLOR kHighlight = 0xC00000A0u;
constexpr D3DCOLOR kShadow = 0x101010u;
constexpr D3DCOLOR kYellow = 0xFFFF00u;

// Replaces the alpha byte and keeps the colour: 0xC00000A0 with alpha 96 becomes 0x600000A0. The
// clamp keeps a value outside 0..255 from wrapping round into a wrong opacity.
D3DCOLOR WithAlpha(D3DCOLOR colour, std::int32_t alpha) {
    return (colour & 0xFFFFFFu) | (static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24);
}

void FillRect(const RECT& r, D3DCOLOR colour) {
    const float dest[4] = {static_cast<float>(r.left), static_cast<float>(r.top),
                           static_cast<float>(r.right), static_cast<float>(r.bottom)};
    D3DTexture::DrawRectF(nullptr, dest, nullptr, colour, 0.0f);
}

void DrawPicturePart(const BacklogPicture& picture, const RECT& r, float u0, float v0, float u1,
                     float v1, std::int32_t alpha) {
    const float dest[4] = {static_cast<float>(r.left), static_cast<float>(r.top),
                           static_cast<float>(r.right), static_cast<float>(r.bottom)};
    // Source coordinates are in pixels of the picture, not fractions of it, as the callers derive
    // them from its width and height.
    const float source[4] = {u0, v0, u1, v1};
    D3DTexture::DrawRectF(picture.texture.get(), dest, source, WithAlpha(0xFFFFFFu, alpha), 0.0f);
}

// One text, as every text of the window is drawn: a dark copy two pixels
// down and right, four faint dark copies around it, then the text.
void DrawShadowed(D3DFont* font, std::u16string_view text, std::int32_t x, std::int32_t y,
                  D3DCOLOR colour, std::int32_t alpha) {
    if (!font || !font->shared || text.empty())
        return;
    const char16_t* begin = text.data();
    const char16_t* end = begin + text.size();
    // The shadow copies ignore the text's colour tags: a coloured word keeps
    // a dark shadow instead of smearing in its own colour.
    const auto draw = [&](std::int32_t dx, std::int32_t dy, D3DCOLOR c, std::int32_t a,
                          std::uint32_t extra_flags) {
        // Both variables are fresh for each copy, so whatever Draw writes through the two pointers
        // cannot reach the next copy.
        D3DCOLOR pending = 0;
        D3DCOLOR current = WithAlpha(c, a);
        D3DFont::Draw(font->shared.get(), x + dx, y + dy, nullptr, 0, begin, end, &font->scale,
                      font->flags | extra_flags, WithAlpha(c, a), &pending, &current,
                      &font->user_icon);
    };
    draw(2, 2, kShadow, alpha, kFontIgnoreColourTags);
    // Squaring makes these copies fade faster than the text: alpha 128 gives 64, while 255 stays
    // 255. Without it the stacked dark copies would outweigh a half-faded text.
    const double fraction = alpha / 255.0;
    const std::int32_t faint = SaturatingTruncate(fraction * fraction * 255.0);
    static constexpr std::int32_t kAround[4][2] = {{0, 0}, {-1, -1}, {-1, 0}, {0, -1}};
    for (const auto& o : kAround)
        draw(o[0], o[1], kShadow, faint, kFontIgnoreColourTags);
    // The text comes last, so it covers its shadows, and without the extra flag, so its colour
    // tags take effect here.
    draw(0, 0, colour, alpha, 0);
}

// Whether the sprite file "voice" exists, looked up once per run.
int g_voice_sprite_exists = -1;

bool VoiceSpriteExists() {
    // -1 means not looked up yet; 0 and 1 are the stored answer. A null path counts as absent, and
    // a file that appears later goes unnoticed until the value is reset.
    if (g_voice_sprite_exists < 0) {
        const char16_t* path = CreateFileName(GetReadKindTable(), 5, u"voice");
        g_voice_sprite_exists = path && FileExists(path, nullptr, nullptr) ? 1 : 0;
    }
    return g_voice_sprite_exists == 1;
}

// The entry's own font, made and cached when missing; else the slot's.
D3DFont* EntryFont(const BacklogEntry& entry) {
    if (D3DFont* cached = FindCachedFont(entry.font))
        return cached;
    if (Ref<D3DFont> made = CreateFontForDescription(entry.font)) {
        // The raw pointer is taken first because the move empties `made`; afterwards it relies on
        // the reference handed to the cache.
        D3DFont* font = made.get();
        AddCachedFont(std::move(made));
        return font;
    }
    // This fallback can be null, which is why `DrawSlot` tests the result before it measures
    // anything.
    return Scenario().Current().font.get();
}

// The ruby font of lines whose cell is `cell` pixels: the condensed
// interface font at the ruby height, kept in the message font cache; null
// when it cannot be made (the ruby is then measured and drawn with `base`).
D3DFont* RubyFont(std::int32_t cell, D3DFont* base) {
    // Works on a copy, so the shared interface description keeps its height. The changed height is
    // part of what the cache is searched for, so another cell size leads to another font.
    FontSpec ruby = (*GetCondensedFontSpec())[0];
    ruby.logfont.lfHeight = RubyHeightFor(cell);
    if (D3DFont* cached = FindCachedFont(ruby))
        return cached;
    if (Ref<D3DFont> made = CreateFontForDescription(ruby)) {
        D3DFont* font = made.get();
        AddCachedFont(std::move(made));
        return font;
    }
    return base;
}

// Slot `k`'s name and lines, `dx`, `dy` added to every position.
void DrawSlot(const BacklogEntry& entry, const BacklogGeometry& g, int k, std::int32_t dx,
              std::int32_t dy, std::int32_t alpha) {
    // The name is drawn in the current message window's font, the lines in the font the entry was
    // stored with. `name_y` is used even without a name, so lines start at the same height for
    // narration.
    D3DFont* message_font = Scenario().Current().font.get();
    const std::int32_t name_y = g.SlotY(k) + dy;
    if (!entry.name.empty() && message_font) {
        const VoicePort::SpeakerStyle style = Voices().Speaker(entry.name);
        std::u16string shown = entry.name;
        if (!style.format.empty()) {
            char16_t buffer[256];
            // A negative result means the formatted name could not be written to the buffer; the
            // plain name is then shown.
            if (platform::format_to(buffer, 256, style.format.c_str(), entry.name.c_str()) >= 0)
                shown = buffer;
        }
        // The speaker's offset counts in cells: -1 with a cell of 24 pixels moves the name 24
        // pixels to the left.
        const std::int32_t indent = SaturatingTruncate(style.line_offset * g.c);
        DrawShadowed(message_font, shown, g.x0 + indent + dx, name_y, 0xFFFFFFu, alpha);
    }
    D3DFont* font = EntryFont(entry);
    if (!font)
        return;
    D3DFontMetrics metrics(font);
    D3DFont* ruby_font = RubyFont(g.c, font);
    D3DFontMetrics ruby_metrics(ruby_font);
    // Takes the cell height of the entry's font and keeps the gap the geometry leaves between
    // rows: with p 30, c 24 and a cell height of 28 the rows are 34 apart.
    const std::int32_t pitch = metrics.CellHeight() + g.p - g.c;
    std::int32_t y = name_y + g.p + SaturatingTruncate(4.0 * g.scale);
    for (const std::u16string& line : entry.lines) {
        MessageLayoutInput in;
        // Lines start one cell to the left of where an unindented name starts.
        in.x = g.x0 - g.c + dx;
        in.y = y;
        in.line_pitch = pitch;
        in.line_height = g.c;
        // The same width `GetTextColumn` reports while a window exists; the two have to agree.
        in.columns = 28;
        in.colour = 0xFFFFFFFFu;
        in.track_anchor = false;
        const MessageLayoutResult laid = LayoutMessageText(line, in, metrics, ruby_metrics);
        // A line that cannot be laid out is drawn raw in a single row, so the rest of the entry
        // still appears below it.
        if (!laid.ok) {
            DrawShadowed(font, line, in.x, y, 0xFFFFFFu, alpha);
            y += pitch;
            continue;
        }
        for (const MessageDraw& d : laid.draws)
            DrawShadowed(d.ruby ? ruby_font : font, d.text, d.x, d.y, d.colour, alpha);
        // A wrapped line moves `y` by all its rows, and one that produced no row still takes one,
        // so an empty line leaves a gap.
        y += std::max(1, laid.lines) * pitch;
    }
}

void DrawSlots(const CBacklogWindow& w, const BacklogGeometry& g, std::int32_t dx, std::int32_t dy,
               std::int32_t alpha) {
    for (int k = 0; k < CBacklog::kSlots; ++k)
        if (w.slots[k])
            DrawSlot(*w.slots[k], g, k, dx, dy, alpha);
}

// Brings the snapshot up to date: the screen rectangle, darkened, with the
// slots drawn in. A failed copy leaves it black. False without a snapshot.
bool RefreshSnapshot(CBacklogWindow& w, const BacklogGeometry& g) {
    gfx::Device* d = D3D_CurrentDevice();
    const std::int32_t width = g.screen.right - g.screen.left;
    const std::int32_t height = g.screen.bottom - g.screen.top;
    if (!d || width <= 0 || height <= 0)
        return false;
    // The texture is made once and kept with the window. It must be a render target, as the slots
    // are drawn into it, and Direct3D allows those only in the default pool.
    if (!w.snapshot) {
        Ref<D3DTexture> texture;
        if (FAILED(D3D_CreateTexture(static_cast<std::uint32_t>(width), texture.out(),
                                     static_cast<std::uint32_t>(height), D3DUSAGE_RENDERTARGET,
                                     D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT)) ||
            !texture || !texture->texture2d())
            return false;
        texture->name = u"BACK MSG MESSAGE";
        w.snapshot = std::move(texture);
        w.snapshot_ready = false;
    }
    // The costly part, laying out and drawing the texts, runs only when `redraw` is set; other
    // frames reuse the picture.
    if (w.snapshot_ready && !w.redraw)
        return true;
    Ref<gfx::Surface> target;
    gfx::BackBuffer back;
    Ref<gfx::Surface> saved;
    w.snapshot->texture2d()->GetSurfaceLevel(0, target.out());
    d->GetRenderTarget(0, saved.out());
    const RECT whole{0, 0, width, height};
    bool copied = target && SUCCEEDED(gfx::GrabBackBuffer(d, back)) &&
                  SUCCEEDED(d->StretchRect(back.surface.get(), &g.screen, target.get(), &whole,
                                           D3DTEXF_POINT));
    // A new render target has undefined content, so without this fill a failed copy would show
    // leftovers behind the texts.
    if (!copied)
        w.snapshot->ColorFill(nullptr, 0xFF000000u);
    if (target && SUCCEEDED(d->SetRenderTarget(0, target.get()))) {
        FillRect(whole, kBackground);
        // The snapshot's origin is the corner of the screen rectangle: with `screen.left` 40, a
        // text at x 100 lands at 60. Alpha is 255 because `Draw` applies the fade when it puts the
        // snapshot on the screen.
        DrawSlots(w, g, -g.screen.left, -g.screen.top, 255);
        // Everything drawn afterwards would otherwise still go into the snapshot.
        d->SetRenderTarget(0, saved.get());
    }
    // Also set after a failed copy, so the black background stays until `redraw` is set again.
    w.snapshot_ready = true;
    w.redraw = false;
    return true;
}

void DrawVoiceIcons(CBacklog& backlog, CBacklogWindow& w, const BacklogGeometry& g,
                    std::int32_t alpha) {
    // The icons stay out of the snapshot and are drawn every frame, so they can animate and come
    // and go without a redraw.
    for (int k = 0; k < CBacklog::kSlots; ++k) {
        Ref<ISprite>& icon = w.voice_icons[k];
        if (!backlog.EntryVoiceVolume(k)) {
            // Only hides the sprite; it is kept for the next entry with a voice in this slot.
            if (icon)
                icon->flags &= ~ISprite::kShown;
            continue;
        }
        const std::int32_t y = g.SlotY(k) + g.p;
        if (VoiceSpriteExists()) {
            if (!icon) {
                icon.reset(ISprite::Create(u"voice", 1));
                if (icon) {
                    icon->SetAnimation(
                        "VOICE", ISprite::kShown | ISprite::kPlaying | ISprite::kLooping, 0.0);
                    icon->owner_driven = 1;
                    icon->Advance(0.0);
                }
            }
            if (icon) {
                // Position, scale and alpha are set again every frame, so the sprite follows the
                // geometry and the fade.
                icon->position =
                    D3DXVECTOR3(static_cast<float>(g.x0 - g.c), static_cast<float>(y), 0.0f);
                icon->scale =
                    D3DXVECTOR3(static_cast<float>(g.scale), static_cast<float>(g.scale), 1.0f);
                icon->color = WithAlpha(0xFFFFFFu, alpha);
                icon->flags |= ISprite::kShown;
                icon->Draw(true);
            }
            continue;
        }
        // Without the sprite file a localised text marks the voice, three cells to the left of the
        // text origin.
        const char16_t* text = LocalizedTextTable::get(TextTable::system, 12);
        if (text && *text)
            DrawShadowed(Scenario().Current().font.get(), text, g.x0 - 3 * g.c, y, kYellow, alpha);
    }
}

}  // namespace

void ResetBacklogDrawingForTesting() {
    g_voice_sprite_exists = -1;
}

void CBacklog::Draw() {
    if (!window_)
        return;
    CBacklogWindow& w = *window_;
    double f = 1.0;
    // `fade` is the time left. With 0.05 left a closing window has f 0.25 and an opening one 0.75;
    // an opening window without a fade length is at 1 at once.
    if (!w.active)
        f = w.fade / kFadeSeconds;
    else if (w.fade_length > 0.0)
        f = 1.0 - w.fade / kFadeSeconds;
    f = std::clamp(f, 0.0, 1.0);
    // Comes before the device test, so a closed window is deleted even when there is no device.
    // `w` refers to the deleted object from here on, hence the return.
    if (!w.active && f <= 0.0) {
        window_.reset();
        return;
    }
    gfx::Device* d = D3D_CurrentDevice();
    if (!d)
        return;
    const BacklogGeometry g = BacklogGeometry::Current();
    // Ordinary alpha blending without depth test, so the order of the drawing calls alone decides
    // what lies on top. Point filtering keeps the snapshot's pixels sharp.
    render_state_guard_t blend(D3DRS_ALPHABLENDENABLE, 1);
    render_state_guard_t source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    render_state_guard_t destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    render_state_guard_t alpha_test(D3DRS_ALPHATESTENABLE, 0);
    render_state_guard_t separate(D3DRS_SEPARATEALPHABLENDENABLE, 0);
    render_state_guard_t z(D3DRS_ZENABLE, 0);
    render_state_guard_t z_write(D3DRS_ZWRITEENABLE, 0);
    sampler_state_guard_t min_filter(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    sampler_state_guard_t mag_filter(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);

    // The darkened screen.
    gfx::BackBuffer back;
    RECT whole = g.screen;
    if (SUCCEEDED(gfx::GrabBackBuffer(d, back)))
        whole = RECT{0, 0, static_cast<std::int32_t>(back.width),
                     static_cast<std::int32_t>(back.height)};
    FillRect(whole, WithAlpha(kBackground, SaturatingTruncate(f * 128.0)));
    // `DrawSlot` and `DrawVoiceIcons` read the current slot's font, so this has to run before
    // them.
    EnsureSlotFont();

    const std::int32_t alpha = std::clamp(SaturatingTruncate(f * 255.0), 0, 255);
    if (RefreshSnapshot(w, g)) {
        const float dest[4] = {static_cast<float>(g.screen.left), static_cast<float>(g.screen.top),
                               static_cast<float>(g.screen.right),
                               static_cast<float>(g.screen.bottom)};
        w.snapshot->DrawRectF(dest, nullptr, WithAlpha(0xFFFFFFu, alpha), 0.0f);
    } else {
        // Without a snapshot the slots are drawn straight to the screen, unshifted and with the
        // fade in their own alpha.
        DrawSlots(w, g, 0, 0, alpha);
    }

    if (w.selected >= 0 && w.selected < kSlots) {
        // A destination factor of one adds the blue to the picture instead of covering it, so the
        // text stays readable; the guard's scope limits this to the highlight.
        render_state_guard_t additive(D3DRS_DESTBLEND, D3DBLEND_ONE);
        const RECT slot{g.screen.left, g.screen.top + w.selected * g.h, g.screen.right,
                        g.screen.top + (w.selected + 1) * g.h};
        FillRect(slot, WithAlpha(kHighlight, SaturatingTruncate(f * 192.0)));
    }

    const BacklogPicture& pic = w.picture;
    if (pic.texture && pic.width > 0 && pic.height > 0) {
        // The picture is used in quarters. At 64 by 64 the up arrow comes from (33, 33) to (63,
        // 63) and the down arrow from (1, 33) to (31, 63).
        const float hw = pic.width / 2.0f;
        const float hh = pic.height / 2.0f;
        const float fw = static_cast<float>(pic.width);
        const float fh = static_cast<float>(pic.height);
        // Lower-right quarter up, lower-left down, inset by one texel.
        if (w.up_button.shown)
            DrawPicturePart(pic, w.up_button.rect, hw + 1, hh + 1, fw - 1, fh - 1, alpha);
        if (w.down_button.shown)
            DrawPicturePart(pic, w.down_button.rect, 1, hh + 1, hw - 1, fh - 1, alpha);
        if (w.bar.shown) {
            // The upper right quarter holds the two ends of the thumb, one above the other: at
            // height 64, rows 0 to 16 go to its top and rows 16 to 32 to its bottom.
            const float cap = pic.height / 4.0f;
            RECT top = w.bar.thumb;
            top.bottom = top.top + pic.height / 4;
            RECT bottom = w.bar.thumb;
            bottom.top = bottom.bottom - pic.height / 4;
            DrawPicturePart(pic, top, hw, 0, fw, cap, alpha);
            DrawPicturePart(pic, bottom, hw, hh - cap, fw, hh, alpha);
        }
    }
    DrawVoiceIcons(*this, w, g, alpha);
}
