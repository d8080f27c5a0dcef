/*
 * Runs the scenario's choice menu, with one current menu held through a handle in a process-wide
 * state. SetMenuPos and SetMenuColor store values in advance, and CreateSelectMenu applies them to
 * the menu it opens. LayoutSelectMenu sizes and places that menu from its item count, so it has to
 * run after the items are in. The placement is kept per menu in a map keyed by its address, and
 * the destructor removes the entry.
 */
#include "script/menus/select_menu.h"

#include <algorithm>
#include <cmath>

#include "app/shell_state.h"
#include "base/log.h"
#include "script/state/click_wait_icon.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"

namespace {

// The product is truncated: a font height of 24 gives 28.
std::int32_t ChoiceRowHeight() {
    return static_cast<std::int32_t>(Shell.InterfaceFontHeight * 1.2);
}

}  // namespace

CSelectMenu::~CSelectMenu() {
    shortcut_keys.reset();
    ChoiceMenuGlobals().placements.erase(this);
}

ChoiceMenuState& ChoiceMenuGlobals() {
    static ChoiceMenuState state;
    return state;
}

void ResetChoiceMenuForTesting() {
    // The menu goes first: its destructor uses the shared state, and the reset below would lose
    // the handle to it. The installed callbacks and the once-only log mark are carried over the
    // reset.
    ClearSelectMenu();
    ChoiceMenuState& g = ChoiceMenuGlobals();
    MenuCallback callback = std::move(g.choice_callback);
    std::function<bool()> battle = std::move(g.battle_visible);
    const bool logged = g.battle_absence_logged;
    g = ChoiceMenuState{};
    g.battle_absence_logged = logged;
    g.choice_callback = std::move(callback);
    g.battle_visible = std::move(battle);
}

CSelectMenu* CurrentSelectMenu() {
    const ChoiceMenuState& g = ChoiceMenuGlobals();
    return IsLiveMenu(g.current) ? static_cast<CSelectMenu*>(g.current.menu) : nullptr;
}

void ClearSelectMenu() {
    ChoiceMenuState& g = ChoiceMenuGlobals();
    // A menu already destroyed elsewhere yields null here, so it is not deleted twice.
    if (CSelectMenu* menu = CurrentSelectMenu())
        delete menu;
    g.current = MenuHandle{};
}

CSelectMenu* CreateSelectMenu(const FontSpec* font) {
    ChoiceMenuState& g = ChoiceMenuGlobals();
    g.selection_label.clear();
    const std::int32_t row = ChoiceRowHeight();
    auto* menu = new CSelectMenu();
    if (!menu->Open(kMenuAuto, row, g.choice_callback, nullptr, 0)) {
        g.pending = MenuPlacement{};
        g.pending_colour = 0xFFFFFFFFu;
        return nullptr;
    }
    g.current = MenuHandle(menu);
    if (g.battle_visible) {
        if (g.battle_visible())
            menu->flags |= kMenuBokeh;
    } else if (!g.battle_absence_logged) {
        g.battle_absence_logged = true;
        LogPrintfW(u"choice menu: no battle state is installed; menus never blur a battle");
    }
    // The position serves one menu and is then reset, while pending_colour stays in force after a
    // successful opening.
    g.placements[menu] = g.pending;
    g.pending = MenuPlacement{};
    FontSpec description = font ? *font : MessageFontDescription();
    // The height always comes from the shell, even for a caller's font, so that the text matches
    // the row height.
    description.logfont.lfHeight = Shell.InterfaceFontHeight;
    menu->SetFont(description);
    menu->frame_colour = g.pending_colour;
    SetClickWaitReady(false);
    return menu;
}

void LayoutSelectMenu() {
    ChoiceMenuState& g = ChoiceMenuGlobals();
    CSelectMenu* menu = CurrentSelectMenu();
    if (!menu)
        return;
    ScenarioState& s = Scenario();
    MessageSlot& slot = s.Current();
    if (!slot.frame)
        PrepareWindowFrame();
    const RECT& content = Shell.ContentRect;
    const std::int32_t top = content.top;
    std::int32_t bottom = content.bottom;
    // The window's top: its name plate, the highest part of a laid-out slot.
    if (s.display.state[s.display.current & 1] == kDisplayShownCurrent && slot.points[2].y != 0)
        bottom = std::min(bottom, slot.points[1].y);
    // A zero font height would make a zero row: count it as 1.
    const std::int32_t r = std::max(1, ChoiceRowHeight());
    menu->requested_width = kMenuAuto;
    // Four rows of the free height stay unused: 480 with rows of 24 allows 16. A space under four
    // rows makes this negative, hence the clamp to zero.
    menu->requested_height = r * std::min(menu->ItemCount(), (bottom - top) / r - 4);
    if (menu->requested_height < 0)
        menu->requested_height = 0;
    // content_width is read below, after this pass; the second call lays the menu out again with x
    // and y set.
    menu->UpdateLayout();
    MenuPlacement placement;
    if (auto it = g.placements.find(menu); it != g.placements.end())
        placement = it->second;
    // A placement of 0.5 keeps the menu centred; x = 0.25 on a content width of 640 shifts it 160
    // to the left.
    const std::int32_t content_w = content.right - content.left;
    const std::int32_t content_h = content.bottom - content.top;
    menu->y = static_cast<std::int32_t>(
                  static_cast<std::uint32_t>(Shell.ScreenHeight - menu->requested_height) / 2u) +
              static_cast<std::int32_t>(std::trunc(content_h * (placement.y - 0.5)));
    menu->x = static_cast<std::int32_t>(
                  static_cast<std::uint32_t>(Shell.ScreenWidth - menu->content_width) / 2u) +
              static_cast<std::int32_t>(std::trunc(content_w * (placement.x - 0.5)));
    menu->UpdateLayout();
}

void SetMenuPos(float x, float y) {
    ChoiceMenuGlobals().pending = MenuPlacement{x, y};
}

void SetMenuColor(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue) {
    // Only the low eight bits of a channel count: 256 becomes 0 and -1 becomes 255.
    const auto byte = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFFu; };
    ChoiceMenuGlobals().pending_colour =
        byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}
