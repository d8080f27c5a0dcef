/*
 * Builds the message window's frame, geometry and fonts on demand and keeps further fonts in a
 * small cache. PrepareWindowFrame lays a slot out, makes its sprite, lets the sprite's own points
 * override the default geometry and, for slot 0, sets up the buttons and the bar's limits. Slots
 * live in the scenario state, while the font cache is a static of this code. Sizes derive from
 * Shell.ScreenScale through MessageFontSize and SlotFontHeight, so geometry and fonts follow the
 * same scale. Objects can be released and made again, because names and geometry outlive them.
 */
#include "script/state/message_slot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/shell_state.h"
#include "base/clock.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/text/font_descriptions.h"
#include "device/gfx/d3d_application.h"
#include "device/sprite/sprite.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_plane.h"
#include "script/state/button_bar_local.h"
#include "script/state/message_font.h"
#include "script/state/scenario_state.h"

namespace {

constexpr std::int32_t kSpriteFileKind = 5;
constexpr char16_t kDefaultFrameName[] = u"message";
constexpr char16_t kNoFrameName[] = u"*";
// Frames run their "FRAME" animation in a loop; the scenario draws them
// itself, so they are not marked for the sprite list's automatic drawing.
constexpr std::uint32_t kFrameAnimationFlags = ISprite::kPlaying | ISprite::kLooping;

std::int32_t TruncateToInt(double value) {
    return static_cast<std::int32_t>(std::trunc(value));
}

// The packed point of a sprite list: x in the low 16 bits, y in the high 16
// bits, both signed.
POINT UnpackPoint(std::uint32_t packed) {
    // The casts restore the sign: 0xFFF6000A unpacks to x 10 and y -10.
    return POINT{static_cast<std::int16_t>(packed & 0xFFFFu),
                 static_cast<std::int16_t>(packed >> 16)};
}

struct CachedFont {
    Ref<D3DFont> font;
    double last_use = 0.0;  // GetHighResolutionTime seconds
};

std::vector<CachedFont>& FontCache() {
    static std::vector<CachedFont> cache;
    return cache;
}

// The description a font was made from (heights normalised by the font
// maker), or null when the font has lost its glyph object.
bool DescriptionOf(const D3DFont* font, FontSpec* out) {
    // On false the output is left untouched, so callers must test the result before using it.
    if (!font || !font->shared)
        return false;
    *out = font->shared->description;
    out->flags |= font->flags;  // the drawing flags live on the font
    return true;
}

// A new font for `description`, or empty when it cannot be made.
Ref<D3DFont> MakeFont(const FontSpec& description) {
    Ref<D3DFont> font;
    if (D3D_CreateFont(description, font.out(), 0) != S_OK)
        font.reset();
    return font;
}

// Whether the sprite file of the default frame exists, looked up once per run
// (the scenario keeps the answer).
bool DefaultFrameExists(ScenarioState& scenario) {
    if (!scenario.default_frame_exists) {
        const char16_t* path = CreateFileName(GetReadKindTable(), kSpriteFileKind,
                                              static_cast<const char16_t*>(kDefaultFrameName));
        scenario.default_frame_exists = path && *path && FileExists(path, nullptr, nullptr);
    }
    return *scenario.default_frame_exists;
}

// The default geometry of slot `index`.
void LayOutDefaultGeometry(MessageSlot& slot, int index) {
    // At scale 1 the font height c is 27 and the line pitch p is 39. With a width of 1280 and a
    // content bottom of 720, slot 0 gets left 262, point 0 at (1045, 703), point 1 at (262, 558)
    // and point 2 at (262, 584). Slot 1 hangs from the content top instead: with top 0 its base_y
    // is 243.
    const std::int32_t c = SlotFontHeight();
    const std::int32_t p = TruncateToInt(c * 1.45);
    const std::int32_t w = BackBufferWidth();
    slot.base_x = Shell.ContentRect.left;
    slot.base_y = index == 0 ? Shell.ContentRect.bottom
                             : Shell.ContentRect.top + 4 * p + p / 2 - c / 2 + 3 * c;
    const std::int32_t left = (w - 28 * c) / 2;
    slot.points[0] =
        POINT{left + 29 * c, slot.base_y - p / 2 + TruncateToInt(2 * Shell.ScreenScale)};
    slot.points[1] = POINT{left, slot.base_y - p / 2 - 3 * p + c / 2 - p};
    slot.points[2] = POINT{left, slot.base_y - p / 2 - 3 * p};
    slot.layout_flag = false;
}

// The frame points of the sprite's current frame replace the geometry.
void ApplyFramePoints(MessageSlot& slot) {
    const ISprite* frame = slot.frame.get();
    if (!frame || !frame->shared || frame->current_frame < 0)
        return;
    const auto& lists = frame->shared->lists;
    const auto index = static_cast<std::size_t>(frame->current_frame);
    if (index >= lists.size() || !lists[index].values)
        return;
    // At most four points are taken, as the slot has no more; a shorter list leaves the remaining
    // points at their earlier values.
    const std::int32_t count = std::min(lists[index].count, 4);
    const double scale = Shell.ScreenScale;
    const std::int32_t half_c = SlotFontHeight() / 2;
    for (std::int32_t i = 0; i < count; ++i) {
        const POINT raw = UnpackPoint(lists[index].values[i]);
        const std::int32_t x = TruncateToInt(raw.x * scale);
        const std::int32_t y = TruncateToInt(raw.y * scale);
        // Points 0 and 3 are shifted by the content's left edge, points 1 and 2 are not, and point
        // 1 is also raised by half the font height. At scale 1.5 the height is 40, so a raw point
        // 1 of (100, -40) becomes x 150 and y base_y - 80.
        switch (i) {
            case 0:
            case 3:
                slot.points[i] = POINT{x + Shell.ContentRect.left, y + slot.base_y};
                break;
            case 1:
                slot.points[i] = POINT{x, y - half_c + slot.base_y};
                break;
            default:
                slot.points[i] = POINT{x, y + slot.base_y};
                break;
        }
    }
}

bool PrepareSlotFrame(int index) {
    ScenarioState& scenario = Scenario();
    MessageSlot& slot = scenario.slots[index];
    // An existing frame ends the work here, so everything below runs again only after the frame
    // was released or could not be made.
    if (slot.frame)
        return true;
    // Slot 0 goes first because only its pass sets up the shared buttons and bar limits. The call
    // nests once at most, and its failure does not stop slot 1.
    if (index == 1 && !scenario.slots[0].frame)
        PrepareSlotFrame(0);

    // A zero y in point 2 marks a slot not laid out yet; Reset puts it back to zero, whereas
    // ReleaseObjects keeps the geometry.
    if (slot.points[2].y == 0)
        LayOutDefaultGeometry(slot, index);
    ButtonBar& bar = GetButtonBar();
    if (index == 0)
        ResetButtonBarCaches(bar);

    std::u16string name = slot.frame_name;
    // An empty name means the default frame, if its file exists; otherwise it stays empty and the
    // slot goes without a frame.
    if (name.empty() && DefaultFrameExists(scenario))
        name = kDefaultFrameName;
    // A frame that could not be made is not tried again every frame (each
    // try logs); a new frame name tries again.
    Ref<ISprite> frame;
    if (!name.empty() && name != kNoFrameName && name != slot.failed_frame) {
        frame.reset(ISprite::Create(name.c_str(), 1));
        if (!frame)
            slot.failed_frame = name;
    }
    if (!frame) {
        // A window without a frame has no buttons either.
        if (index == 0)
            DestroyWindowButtons();
        return false;
    }
    frame->SetAnimation("FRAME", kFrameAnimationFlags, 0.0);
    const auto scale = static_cast<float>(Shell.ScreenScale);
    frame->scale = D3DXVECTOR3(scale, scale, 1.0f);
    // At scale 1 texels map straight to pixels and need no blending; other scales are smoothed.
    frame->texture_filter = Shell.ScreenScale == 1.0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    frame->position = D3DXVECTOR3(static_cast<float>(Shell.ContentRect.left),
                                  static_cast<float>(slot.base_y), 0.0f);
    // The slot must own the sprite before the next steps, since ApplyFramePoints reads it from
    // there.
    slot.frame = std::move(frame);

    if (index == 0)
        CreateWindowButtons(name, *slot.frame);
    ApplyFramePoints(slot);
    // This has to follow ApplyFramePoints, as both limits use the final points. With the default
    // geometry at scale 1, width 1280 and bottom 720, threshold_y is 584 + 39 = 623 and
    // second_value is 2 * 558 - 720 = 396.
    if (index == 0) {
        const std::int32_t p = TruncateToInt(SlotFontHeight() * 1.45);
        bar.threshold_y = slot.points[2].y + p;
        bar.second_value =
            2 * std::min(slot.points[1].y, slot.points[2].y) - Shell.ContentRect.bottom;
    }
    return true;
}

}  // namespace

std::int32_t BackBufferWidth() {
    if (g_D3DApplication && g_D3DApplication->present_parameters.BackBufferWidth > 0)
        return static_cast<std::int32_t>(g_D3DApplication->present_parameters.BackBufferWidth);
    return Shell.ScreenWidth;
}

// Drops the objects but keeps names, geometry and font_desc, so the window can be built again.
// failed_frame stays too, so a name that failed is still not retried.
void MessageSlot::ReleaseObjects() {
    font.reset();
    ruby_font.reset();
    frame.reset();
    back_plane.reset();
    layers.Release();
    surface_plane.reset();
    face.reset();
}

void MessageSlot::Reset() {
    ReleaseObjects();
    frame_name.clear();
    failed_frame.clear();
    back_name.clear();
    speaker.clear();
    queue.clear();
    base_x = 0;
    base_y = 0;
    for (int i = 0; i < 3; ++i)
        points[i] = POINT{0, 0};
    // Point 3 starts at (-1, -1) and the default layout never sets it, so it changes only when a
    // frame supplies a fourth point.
    points[3] = POINT{-1, -1};
    layout_flag = false;
    font_desc = MessageFontDescription();
    text_colour = 0xFFFFFFFFu;
    use_own_font = true;
    page_counter = -1;
    // The display state lives with the window display, one per slot.
    MessageWindowDisplay& display = Scenario().display;
    // The slot finds its own index by address; one that is not in the scenario's array changes no
    // display state.
    for (int i = 0; i < 2; ++i) {
        if (&Scenario().slots[i] == this)
            display.state[i] = kDisplayHidden;
    }
}

std::int32_t MessageFontSize() {
    return TruncateToInt(25 * Shell.ScreenScale);
}

std::int32_t SlotFontHeight() {
    // The size is truncated before this second truncation: scale 1.5 gives 37.5, then 37, then
    // 40.7, then 40.
    return TruncateToInt(MessageFontSize() * 1.1);
}

FontSpec MessageFontDescription() {
    // Works on a copy, so the shared record keeps its height of 0 and the height follows the
    // current scale at each call.
    FontSpec spec = MessageFontRecord();
    spec.logfont.lfHeight = SlotFontHeight();
    return spec;
}

bool EnsureSlotFont() {
    MessageSlot& slot = Scenario().Current();
    if (slot.font)
        return true;
    slot.font = MakeFont(MessageFontDescription());
    // With use_own_font off, font_desc keeps the description it already had.
    if (slot.font && slot.use_own_font)
        DescriptionOf(slot.font.get(), &slot.font_desc);
    return slot.font != nullptr;
}

void RecreateSlotFont() {
    MessageSlot& slot = Scenario().Current();
    // The old font is given up only once a new one exists, so a failed creation leaves the window
    // able to draw.
    if (Ref<D3DFont> made = MakeFont(MessageFontDescription()))
        slot.font = std::move(made);
    if (!slot.use_own_font)
        return;
    if (!DescriptionOf(slot.font.get(), &slot.font_desc))
        slot.font_desc = MessageFontDescription();
    // FontDescEquals falls back on this height when the slot's font cannot give one, so it must
    // not stay zero.
    if (slot.font_desc.logfont.lfHeight == 0)
        slot.font_desc.logfont.lfHeight = SlotFontHeight();
}

// Not symmetric: a height of 0 in the first description stands for the current slot's height,
// while the second is taken as it is. Width, character set and the other LOGFONTW fields are not
// compared.
bool FontDescEquals(const FontSpec& a, const FontSpec& b) {
    std::int32_t height = a.logfont.lfHeight;
    if (height == 0) {
        const MessageSlot& slot = Scenario().Current();
        FontSpec own{};
        height = DescriptionOf(slot.font.get(), &own) ? own.logfont.lfHeight
                                                      : slot.font_desc.logfont.lfHeight;
    }
    const LOGFONTW& la = a.logfont;
    const LOGFONTW& lb = b.logfont;
    if (a.flags != b.flags || height != lb.lfHeight || la.lfWeight != lb.lfWeight ||
        la.lfItalic != lb.lfItalic || la.lfUnderline != lb.lfUnderline ||
        la.lfStrikeOut != lb.lfStrikeOut)
        return false;
    // Stops at the shared NUL, so leftover units behind it do not matter. The comparison is
    // case-sensitive.
    for (int i = 0; i < LF_FACESIZE; ++i) {
        if (la.lfFaceName[i] != lb.lfFaceName[i])
            return false;
        if (la.lfFaceName[i] == u'\0')
            break;
    }
    return true;
}

D3DFont* FindCachedFont(const FontSpec& description) {
    FontSpec own{};
    for (CachedFont& entry : FontCache()) {
        // An entry whose font has lost its glyph object is passed over but stays in the cache
        // until it is trimmed or cleared.
        if (DescriptionOf(entry.font.get(), &own) && FontDescEquals(description, own)) {
            entry.last_use = GetHighResolutionTime();
            return entry.font.get();
        }
    }
    D3DFont* slot_font = Scenario().Current().font.get();
    if (DescriptionOf(slot_font, &own) && FontDescEquals(description, own))
        return slot_font;
    return nullptr;
}

Ref<D3DFont> CreateFontForDescription(const FontSpec& description) {
    FontSpec own{};
    if (!DescriptionOf(Scenario().Current().font.get(), &own) || FontDescEquals(description, own))
        return nullptr;
    FontSpec copy = description;
    // Width is not part of FontDescEquals, so it is cleared to keep fonts that compare equal from
    // differing in it.
    copy.logfont.lfWidth = 0;
    return MakeFont(copy);
}

void AddCachedFont(Ref<D3DFont> font) {
    if (!font)
        return;
    // Neither looks for duplicates nor limits the size; callers use FindCachedFont and
    // TrimFontCache for that.
    FontCache().push_back(CachedFont{std::move(font), GetHighResolutionTime()});
}

void TrimFontCache() {
    std::vector<CachedFont>& cache = FontCache();
    // Leaves at most four entries, making room for a fifth: a cache of six loses its two least
    // recently used. Pointers from FindCachedFont can become invalid here.
    while (cache.size() >= 5) {
        const auto oldest = std::min_element(
            cache.begin(), cache.end(),
            [](const CachedFont& a, const CachedFont& b) { return a.last_use < b.last_use; });
        cache.erase(oldest);
    }
}

bool SlotShowsFaceOnRight(const MessageSlot& slot) {
    return slot.face && slot.face_side == 1;
}

void ClearFontCache() {
    FontCache().clear();
}

std::size_t CachedFontCount() {
    return FontCache().size();
}

bool PrepareWindowFrame() {
    // The mask keeps the index at 0 or 1, the two slots there are.
    return PrepareSlotFrame(Scenario().display.current & 1);
}
