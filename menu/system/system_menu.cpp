/*
 * Builds the system menu's entries, acts on the one chosen and keeps the screen-mode label
 * current. Each item carries an entry id in its user data, written by the constructor and read
 * back through EntryId, so on_decide and Relabel go by id rather than by label. Choices either
 * push a save or load window onto the stack or post a command to the main window. handle_message
 * reacts to such commands by relabelling the entry or by closing the system windows ahead of the
 * settings.
 */
#include "menu/system/system_menu.h"

#include <cmath>
#include <string>
#include <utility>

#include "app/cursor.h"
#include "app/main_window.h"
#include "app/window_menu.h"
#include "base/any.h"
#include "base/log.h"
#include "base/text/localized_text.h"
#include "device/input/input_devices.h"
#include "menu/menu2/grid_item.h"
#include "menu/menu2/widgets.h"
#include "menu/system/save_load_window.h"
#include "menu/system/system_voice.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "script/state/scenario_state.h"

namespace menu2 {
namespace {

constexpr std::uint32_t kMenuLabelCentred = 0x10000;
constexpr std::uint32_t kDisabledColour = 0xFF808080u;

std::u16string MenuText(std::uint32_t id, const char16_t* builtin) {
    const char16_t* text = LocalizedTextTable::get(TextTable::system, id);
    return std::u16string(text ? text : builtin);
}

// The label names the mode the entry switches to, not the present one.
std::u16string ScreenModeText(bool window_mode) {
    return window_mode ? MenuText(123, u"To Fullscreen Mode") : MenuText(122, u"To Window Mode");
}

// The low word of a WM_COMMAND wparam is the command id; the high word tells where it came from
// and is dropped, so 0x0001007B gives 0x007B.
std::uint16_t CommandOf(std::uintptr_t wparam) {
    return static_cast<std::uint16_t>(wparam & 0xFFFFu);
}

}  // namespace

void PostMouseMoveAtCursor(void* window) {
    platform::window::point p;
    if (!platform::window::pointer_position(window, &p)) {
        // The menus' last pointer is in back-buffer pixels; the message
        // carries client pixels.
        const CWidgets& widgets = CWidgets::GetInstance();
        p.x = widgets.lastPointerX;
        p.y = widgets.lastPointerY;
        // kPointerInactive marks a missing position, so it is not a coordinate and must not be
        // scaled; it goes on unconverted.
        if (p.x != kPointerInactive && p.y != kPointerInactive) {
            const POINT client = BackBufferToClient(POINT{p.x, p.y});
            p.x = client.x;
            p.y = client.y;
        }
    }
    // x goes in the low word and y in the high word: 300, 200 packs to 0x00C8012C. Masking keeps a
    // negative x from spilling into y.
    const std::intptr_t lparam =
        static_cast<std::intptr_t>((static_cast<std::uint32_t>(p.x) & 0xFFFFu) |
                                   ((static_cast<std::uint32_t>(p.y) & 0xFFFFu) << 16));
    platform::window::post_message(window, WM_MOUSEMOVE, GetMouseKeyFlags(), lparam);
}

// Leaves `out` untouched on failure. The bits are narrowed to 32 and read as signed, the reverse
// of how the constructor stores an id.
bool system_menu_t::EntryId(const CMenu2Item& item, std::int32_t* out) {
    const std::uint32_t kind = item.userData.kind();
    if (kind != any::CAny::kScalar1 && kind != any::CAny::kScalar2)
        return false;
    *out = static_cast<std::int32_t>(static_cast<std::uint32_t>(item.userData.scalar_bits()));
    return true;
}

system_menu_t::system_menu_t(SystemFlows& flows) : toplevel_menu_ex(true), flows_(flows) {
    CMenu2& m = menu();
    // The dirty flag is raised only when the setting really changes.
    if (!m.wrapVertical) {
        m.wrapVertical = true;
        m.dirtyFlags |= kDirtyChromeParts;
    }
    // Read once, so Save and Load agree. With a save or load window already open both are
    // disabled, whatever their system flags say.
    const bool save_load_open = IsSaveLoadMenuOpen();
    struct Entry {
        std::u16string text;
        std::int32_t id;
        bool enabled;
    };
    const Entry entries[] = {
        {MenuText(120, u"Save"), kEntrySave, !save_load_open && GetSystemFlag(kFlagSaveEnable)},
        {MenuText(121, u"Load"), kEntryLoad, !save_load_open && GetSystemFlag(kFlagLoadEnable)},
        {ScreenModeText(flows_.Shell().WindowMode()), kEntryScreenMode, true},
        {MenuText(124, u"Settings"), kEntrySettings, true},
        {MenuText(125, u"Return to Title"), kEntryTitle, GetSystemFlag(kFlagRestartEnable)},
        {MenuText(126, u"Exit Game"), kEntryExit, true},
        {MenuText(226, u"Back"), kEntryBack, true},
    };
    for (const Entry& e : entries) {
        // A disabled entry keeps its row and text but stores id 0, so choosing it falls to the
        // default case in on_decide and plays "se003". Enabling it later would need a new id as
        // well as a new colour.
        const std::int32_t id = e.enabled ? e.id : kEntryDisabled;
        m.AddItem(std::make_unique<CMenu2Item>(
            kMenuLabelCentred, std::u16string(e.text), e.enabled ? 0xFFFFFFFFu : kDisabledColour,
            any::CAny::Scalar(any::CAny::kScalar1, static_cast<std::uint32_t>(id))));
    }
}

system_menu_t::~system_menu_t() = default;

// Not decided means cancelled, which closes the whole session just as Back does. Otherwise the
// cell's row picks the item and its stored id picks the action.
void system_menu_t::on_decide(CMenu2& m, bool decided, const GridT<int, int>* cell,
                              bool byPointer) {
    // Closing the session's windows ends this one: keep it to the end.
    const std::shared_ptr<toplevel_menu_t> keep = weak_from_this().lock();
    if (!decided) {
        PlaySystemSound(u"se002");
        flows_.CloseSessionWindows(false);
        return;
    }
    const std::int32_t row = cell ? cell->y : -1;
    // No cell (row -1) is no item, whatever the count.
    if (row < 0 || row >= static_cast<std::int32_t>(m.CurrentItemCount()))
        return;
    const CMenu2Item* item = m.ItemAt(static_cast<std::size_t>(row));
    std::int32_t id = 0;
    if (!item || !EntryId(*item, &id)) {
        PlaySystemSound(u"se003");
        return;
    }
    SystemAnswerShell& shell = flows_.Shell();
    switch (id) {
        case kEntrySave:
        case kEntryLoad: {
            PlaySystemSound(u"se001");
            SystemWindowOrder order;
            order.kind = id == kEntrySave ? SystemWindowOrderKind::kSaveMenu
                                          : SystemWindowOrderKind::kLoadMenu;
            // Modal makes the new window part of this session, so Back or cancel later closes it
            // together with the menu, which stays open underneath.
            order.modal = true;
            order.mode_tabs = false;
            order.start_page = -1;
            order.last_normal_page = 0;
            if (auto window = MakeSaveLoadWindow(flows_, order))
                PushSystemWindow(window);
            else
                LogPrintf("system menu: the save or load window could not be made");
            return;
        }
        case kEntryBack:
            PlaySystemSound(u"se002");
            flows_.CloseSessionWindows(false);
            return;
        case kEntryScreenMode:
            PlaySystemSound(u"se001");
            shell.PostMain(WM_COMMAND, kCmdSwitchScreenMode, 0);
            return;
        case kEntrySettings:
            PlaySystemSound(u"se001");
            // The session closes before the command is posted, so the main window handles it with
            // these windows already told to close.
            flows_.CloseSessionWindows(false);
            shell.PostMain(WM_COMMAND, byPointer ? kCmdSettingsPage : kCmdSettings, 0);
            return;
        case kEntryTitle:
            // Only a request is posted here and no window is closed, so the menu is still open
            // when the main window receives it.
            shell.PostMain(WM_COMMAND, kCmdReturnToTitle, 0);
            return;
        case kEntryExit:
            shell.PostMain(WM_CLOSE, 0, 0);
            return;
        default:
            PlaySystemSound(u"se003");
            return;
    }
}

// Returns false only after a settings command has closed the windows; every other path returns
// true.
bool system_menu_t::handle_message(void* window, std::uint32_t message, std::uintptr_t wparam,
                                   std::intptr_t) {
    if (message == kMsgSystemMenuRelabel) {
        Relabel();
        return true;
    }
    if (message != WM_COMMAND)
        return true;
    const std::uint16_t command = CommandOf(wparam);
    if (command == kCmdSwitchScreenMode) {
        // Relabel once the main window has switched.
        platform::window::post_message(window, kMsgSystemMenuRelabel, 0, 0);
        return true;
    }
    const bool settings = (command >= kCmdOptionsFirst && command <= kCmdOptionsLast) ||
                          command == kCmdSettings || command == kCmdSettingsPage;
    if (!settings)
        return true;
    // CloseAllSystemWindows closes this menu too, and the stack may hold its last owner; this
    // reference keeps the object valid until the return.
    const std::shared_ptr<toplevel_menu_t> keep = weak_from_this().lock();
    flows_.CloseAllSystemWindows();
    PostMouseMoveAtCursor(window);
    // Posted again rather than handled here, so the command comes round once more after the
    // windows have been closed.
    platform::window::post_message(window, WM_COMMAND, command, 0);
    return false;
}

void system_menu_t::Relabel() {
    CMenu2& m = menu();
    const std::u16string wanted = ScreenModeText(flows_.Shell().WindowMode());
    for (auto it = m.ItemsBegin(); it != m.ItemsEnd(); ++it) {
        CMenu2Item* item = it->get();
        std::int32_t id = 0;
        if (!item || !EntryId(*item, &id) || id != kEntryScreenMode)
            continue;
        // An unchanged label leaves the revision alone. A changed one moves it on, and a wrap past
        // the maximum goes to 1 because 0 is skipped.
        if (item->text != wanted) {
            item->text = wanted;
            item->revision = item->revision + 1 == 0 ? 1 : item->revision + 1;
        }
    }
    // The new label may need another width, so sizing goes back to automatic. This is skipped only
    // when the width is already kAutoSize and the height is a number; a NaN height also raises the
    // flags.
    if (!(m.width == kAutoSize && !std::isnan(m.height))) {
        m.width = kAutoSize;
        m.dirtyFlags |= 0x1000001u;
    }
}

// The returned function holds `flows` by reference, so it must not be called after that object is
// gone.
SystemWindowFactory MakeSystemWindowFactory(SystemFlows& flows) {
    return [&flows](const SystemWindowOrder& order) -> std::shared_ptr<toplevel_menu_t> {
        if (order.kind == SystemWindowOrderKind::kSystemMenu)
            return std::make_shared<system_menu_t>(flows);
        return MakeSaveLoadWindow(flows, order);
    };
}

}  // namespace menu2
