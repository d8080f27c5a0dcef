/*
 * Shows a script's text as a frame menu over the scenario and decides what its input does.
 * ScriptMessage expands the text and works out font and position, and ShowMessageBox cuts the text
 * into rows, opens the menu and records the text in the history. From then on MessageBoxEvent
 * turns the menu's events into closing the box or opening the backlog. The box keeps a handle to
 * the choice menu that was current before it, so that CloseBox can give the focus back.
 */
#include "script/message_box.h"

#include <memory>

#include "app/shell_state.h"
#include "base/math/math_helpers.h"
#include "device/input/input_devices.h"
#include "script/menus/frame_menu.h"
#include "script/menus/select_menu.h"
#include "script/message/message_text.h"
#include "script/scenario_choices.h"
#include "script/state/history_port.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "script/state/snapshot_port.h"

namespace {

// The menus ask for the blurred background while a battle shows below.
bool BlurWanted() {
    const auto& battle = ChoiceMenuGlobals().battle_visible;
    return battle && battle();
}

void RefreshKeys() {
    if (g_DIApplication)
        DIApplication::RefreshKeyState(false);
}

bool BacklogShown() {
    return History().BacklogShown();
}

// Closes the box unless the history window is shown or the script's wait
// runs; the menu that was current when it opened takes the focus again.
bool CloseBox(CMenu& box, void* user) {
    if (BacklogShown() || Scenario().deadline != 0.0)
        return false;
    // The handle lives in the box: copied before the box goes.
    const MenuHandle owner = user ? *static_cast<const MenuHandle*>(user) : MenuHandle{};
    // Once deleted, the box must not be touched again, so the callers return right after a
    // successful close.
    if (IsLiveMenu(&box))
        delete &box;
    // The owner may have gone while the box was open; then no menu is given the focus.
    if (IsLiveMenu(owner))
        owner.menu->SetFocus();
    return true;
}

void OpenBacklog() {
    ScenarioState& s = Scenario();
    if (s.bar)
        s.bar->OpenBacklogFromWindow();
}

// No row the cursor can reach lies below the selected one.
bool AtLastRow(const CMenu& menu) {
    // With nothing selected (-1) the search starts at row 0; the maximum keeps lower values from
    // turning into huge unsigned ones. With three rows, row 1 selected and row 2 disabled, the
    // result is true.
    for (std::size_t i = static_cast<std::size_t>(std::max(0, menu.selected + 1));
         i < menu.items.size(); ++i)
        if (!(menu.items[i]->flags & kItemDisabled))
            return false;
    return true;
}

}  // namespace

std::u16string MessageBoxHistoryText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'{') {
            out += text[i];
            continue;
        }
        const std::size_t close = text.find(u'}', i + 1);
        if (close == std::u16string_view::npos)
            break;
        // The loop's own increment then steps past the brace: "a{b}c" gives "ac". Braces do not
        // nest, so "{a{b}c}" gives "c}".
        i = close;
    }
    return out;
}

CMenu* ShowMessageBox(std::int32_t y, std::u16string_view text, bool exclusive,
                      const FontSpec* font) {
    const std::int32_t size = MessageFontSize();
    // A font size of 21 gives 25.2, cut to 25.
    const std::int32_t row_height = tavrin::SaturatingTruncate(size * 1.2);
    std::uint32_t flags = exclusive ? kMenuExclusive : kMenuInactive;
    if (BlurWanted())
        flags |= kMenuBokeh;
    // Taken before the new box opens, so it names the menu that was current until now.
    auto owner = std::make_shared<MenuHandle>(CurrentSelectMenu());
    auto* box = new CMenu();
    if (!box->Open(y, row_height, MessageBoxEvent, owner.get(), flags))
        return nullptr;
    // The event handler only has the raw pointer passed to Open; this shared ownership keeps the
    // handle alive as long as the box.
    box->owner = owner;
    FontSpec description = font ? *font : MessageFontDescription();
    description.logfont.lfHeight = size;
    box->SetFont(description);

    std::u16string plain;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find_first_of(u"\r\n/", begin);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string_view line = text.substr(begin, end - begin);
        begin = end + 1;
        // Drops the empty piece between CR and LF and those of doubled slashes: "a//b" gives two
        // rows. The test comes before the marker is removed, so a lone '*' still makes a blank
        // row.
        if (line.empty())
            continue;
        MenuItem item;
        item.flags = kItemNoHighlight;
        // Only one marker is taken off: "*+x" becomes a disabled row reading "+x".
        if (line.front() == u'*') {
            item.flags |= kItemDisabled;
            item.colour = kMessageBoxGrey;
            line.remove_prefix(1);
        } else if (line.front() == u'+') {
            item.flags |= kItemCentred;
            line.remove_prefix(1);
        }
        item.text = std::u16string(line);
        box->AddItem(item);
        plain += line;
        plain += u'\n';
    }
    box->UpdateLayout();

    RefreshKeys();
    // Taken while the box surely exists, so that the return can tell whether it survived the focus
    // change and hand out null instead of a dangling pointer.
    const MenuHandle handle(box);
    box->SetFocus();
    History().BacklogRecordMessage(MessageBoxHistoryText(plain));
    return IsLiveMenu(handle) ? box : nullptr;
}

std::int32_t MessageBoxEvent(CMenu& menu, std::int32_t event, std::intptr_t argument, void* user) {
    switch (event) {
        case kMenuDecide:
        case kMenuCancel:
            // The result is ignored: decide and cancel answer 1 even when CloseBox keeps the box
            // open, as it does while the script's deadline runs.
            CloseBox(menu, user);
            return 1;
        case kMenuPageUp:
        case kMenuUp:
            if (!BacklogShown() && menu.selected == 0)
                OpenBacklog();
            return 0;
        case kMenuDown:
            if (AtLastRow(menu) && CloseBox(menu, user))
                return 1;
            return 0;
        case kMenuWheel:
            if (BacklogShown())
                return 0;
            if (argument < 0) {
                OpenBacklog();
                return 0;
            }
            return argument > 0 && CloseBox(menu, user) ? 1 : 0;
        case kMenuDestroyed: {
            ScenarioState& s = Scenario();
            s.wheel = s.input.wheel_rest;
            RefreshKeys();
            return 0;
        }
        default:
            return 0;
    }
}

CMenu* ScriptMessage(std::u16string_view text, bool exclusive, std::int32_t style,
                     float y_fraction) {
    // Comes before the replay test, so the trigger fires during a replay too.
    Snapshots().SaveSnapshotTrigger();
    if (ChoiceReplayInUse().Replaying())
        return nullptr;
    const std::u16string expanded = ExpandGlobalWords(text);
    const std::optional<FontSpec> font = ChoiceStyleFont(style);
    const RECT& screen = Shell.ContentRect;
    // In single precision; a NaN fraction counts as the top, a huge one
    // saturates.
    const float offset = static_cast<float>(screen.bottom - screen.top) * y_fraction;
    // The offset is cut to an integer first and added in double, so the sum cannot overflow before
    // it saturates. With top 10, height 720 and fraction 0.333, the offset 239.76 becomes 239 and
    // y is 249.
    const std::int32_t y = tavrin::SaturatingTruncate(static_cast<double>(screen.top) +
                                                      tavrin::SaturatingTruncate(offset));
    return ShowMessageBox(y, expanded, exclusive, font ? &*font : nullptr);
}
