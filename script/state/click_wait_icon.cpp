/*
 * Shows the reader that a page is waiting for a click, with the "dibo" sprite or, without it, a
 * bobbing glyph. The sprite belongs to the scenario state, and the mode animations reach it only
 * through IconSprite. A ModeIndicator chooses the sequences, and EndCallback tells it when one has
 * ended. Bit 1 of the scenario's click_flags mirrors the sprite's shown bit and alone decides
 * whether the glyph is drawn.
 */
#include "script/state/click_wait_icon.h"

#include <cmath>
#include <memory>

#include "app/shell_state.h"
#include "base/clock.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/text/localized_text.h"
#include "device/sprite/sprite.h"
#include "device/text/d3d_font.h"
#include "script/message/window_display.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"

namespace {

// The existence of "dibo" is looked up once per run.
int g_dibo_exists = -1;

// The lookup value is -1 before the first call, then 0 or 1. A missing file is remembered too, so
// one that appears later goes unnoticed.
bool DiboExists() {
    if (g_dibo_exists < 0) {
        const char16_t* path = CreateFileName(GetReadKindTable(), 5, u"dibo");
        g_dibo_exists = path && FileExists(path, nullptr, nullptr) ? 1 : 0;
    }
    return g_dibo_exists == 1;
}

// The mode animations' view of the icon sprite.
class IconSprite final : public ModeIndicatorSprite {
public:
    bool Visible() override {
        // The sprite is fetched anew in each method and no pointer is kept, so the icon can be
        // released or replaced at any time.
        ISprite* s = Scenario().click_icon.get();
        return s && (s->flags & ISprite::kShown);
    }
    void SetVisible(bool visible) override {
        if (ISprite* s = Scenario().click_icon.get())
            s->flags = visible ? (s->flags | ISprite::kShown) : (s->flags & ~ISprite::kShown);
    }
    std::string CurrentAnimation() override {
        ISprite* s = Scenario().click_icon.get();
        if (!s || !(s->flags & ISprite::kPlaying))
            return {};
        return s->animation_name;
    }
    // The begin and end sequences play once and report their end; the
    // others (STANDARD and the mode loops) repeat. The sprite keeps its shown
    // bit. A missing animation starts the first one.
    void StartAnimation(const std::string& name, std::uint32_t flags) override {
        static_cast<void>(flags);
        ISprite* s = Scenario().click_icon.get();
        if (!s || !s->shared || s->shared->animations.empty())
            return;
        // The name decides about looping and the `flags` argument is ignored. The suffix of the
        // requested name still counts when the first animation has to stand in for a missing one.
        const bool once = name.ends_with("_BEGIN") || name.ends_with("_END");
        const ISprite::SSharedData::SAnimation* entry = s->FindAnimationEntry(name);
        if (!entry)
            entry = &s->shared->animations.front();
        const std::uint32_t keep = s->flags & ISprite::kShown;
        s->StartAnimation(entry, keep | ISprite::kPlaying | (once ? 0u : ISprite::kLooping), 0.0);
    }
};

IconSprite& Sprite() {
    static IconSprite sprite;
    return sprite;
}

// The indicator outlives each icon, so its state carries over when the sprite is made again.
ModeIndicator& Indicator() {
    static ModeIndicator indicator(Sprite());
    return indicator;
}

std::int32_t EndCallback(ISprite*, double, void*) {
    Indicator().OnAnimationEnd(Scenario().Modes().auto_mode);
    return 1;
}

}  // namespace

void ReleaseClickWaitIcon() {
    ScenarioState& s = Scenario();
    s.click_icon.reset();
}

bool CreateClickWaitIcon() {
    ScenarioState& s = Scenario();
    // Set before the early return, because the glyph needs bit 1 when there is no sprite. That
    // return is a success: a disabled icon or a missing file is no failure.
    s.click_flags = 3;
    if (!s.icon_enabled || s.icon_suppressed || !DiboExists())
        return true;
    ReleaseClickWaitIcon();
    ISprite* sprite = ISprite::Create(u"dibo", 1);
    if (!sprite)
        return false;
    s.click_icon.reset(sprite);
    sprite->owner_driven = 0;
    sprite->end_callback = EndCallback;
    const POINT at = s.Current().points[0];
    sprite->position = D3DXVECTOR3(static_cast<float>(at.x), static_cast<float>(at.y), 0.0f);
    sprite->scale = D3DXVECTOR3(static_cast<float>(Shell.ScreenScale),
                                static_cast<float>(Shell.ScreenScale), 1.0f);
    sprite->texture_filter = Shell.ScreenScale == 1.0 ? 1 : 2;
    sprite->color = 0xFFFFFFFFu;
    Sprite().StartAnimation("STANDARD", 0);
    return true;
}

void SetClickWaitShown(bool shown) {
    ScenarioState& s = Scenario();
    // The flag word changes even without a sprite, which is how the glyph is shown and hidden.
    s.click_flags = shown ? (s.click_flags | 2u) : (s.click_flags & ~2u);
    Sprite().SetVisible(shown);
}

void SetClickWaitReady(bool ready) {
    ScenarioState& s = Scenario();
    if (ISprite* sprite = s.click_icon.get())
        sprite->flags =
            ready ? (sprite->flags | ISprite::kShown) : (sprite->flags & ~ISprite::kShown);
    s.click_flags = ready ? (s.click_flags | 2u) : (s.click_flags & ~2u);
}

void SyncModeIndicator() {
    const WindowBarState& m = Scenario().Modes();
    Indicator().SyncModeIndicator(m.auto_mode, m.skip_now);
}

void StartModeAnimation() {
    const WindowBarState& m = Scenario().Modes();
    // Without a mode, STANDARD is started directly, past the indicator.
    if (m.auto_mode || m.skip_now)
        Indicator().SyncModeIndicator(m.auto_mode, m.skip_now);
    else
        Sprite().StartAnimation("STANDARD", ISprite::kLooping);
}

void DrawClickWaitIcon() {
    ScenarioState& s = Scenario();
    if (!s.icon_enabled || s.icon_suppressed) {
        ReleaseClickWaitIcon();
        return;
    }
    const MessageSlot& slot = s.Current();
    POINT at = slot.points[0];
    const std::int32_t l = SlotFontHeight();
    // The icon follows the text only when an anchor is set and nothing is being skipped; otherwise
    // it stays at the slot's fixed point. The anchor is relative to the text layer, or to the
    // content corner when that plane is absent.
    if (s.icon_follow_text && !s.Modes().skip_now && s.page.anchor_set) {
        const D3DPlane* word = slot.layers.planes[2].get();
        const POINT origin =
            word ? slot.layers.top_left : POINT{Shell.ContentRect.left, Shell.ContentRect.top};
        at = POINT{s.page.anchor.x + origin.x, s.page.anchor.y + origin.y};
        if (s.click_icon)
            at.y += static_cast<std::int32_t>(std::trunc(0.35 * l));
    }
    // Three font heights to the left make room for the face: 90 pixels at height 30.
    if (SlotShowsFaceOnRight(slot))
        at.x -= 3 * l;
    // An existing sprite is only placed and coloured here, and the glyph is not drawn as well.
    if (s.click_icon) {
        s.click_icon->position =
            D3DXVECTOR3(static_cast<float>(at.x), static_cast<float>(at.y), 0.0f);
        s.click_icon->color = 0xFFFFFFFFu;
        return;
    }
    if (!(s.click_flags & 2u) || !slot.font)
        return;
    // The language's icon glyph, bobbing.
    const char16_t* glyph = LocalizedTextTable::get(TextTable::system, 9);
    if (!glyph || !*glyph || !slot.font->shared)
        return;
    const double ms = GetHighResolutionTime() * 1000.0;
    // The absolute sine keeps the offset from going negative, so the glyph only dips below its
    // base line. At scale 1.5 it moves by at most 4 * 1.5 = 6 pixels, once in about 333 * pi =
    // 1046 ms.
    const std::int32_t bob = static_cast<std::int32_t>(
        std::trunc(4.0 * Shell.ScreenScale * std::fabs(std::sin(ms / 333.0))));
    const std::u16string_view text(glyph);
    D3DFont::Draw(slot.font->shared.get(), at.x - l / 2, at.y - l + bob, nullptr, 0, text.data(),
                  text.data() + text.size(), nullptr, slot.font->flags, 0xFFFFFFFFu, nullptr,
                  nullptr, nullptr);
}

void ResetClickWaitIconForTesting() {
    ReleaseClickWaitIcon();
    g_dibo_exists = -1;
}
