/*
 * Builds the choice menu, opens it and turns the reader's decision into results for the script.
 * AddChoiceParam and SelectChoice add rows to the menu under construction, creating one when there
 * is none; SelectChoice then opens it. From there control comes back through ChoiceMenuEvent,
 * which hands each menu event to a helper that decides, cancels, walks the shortcut keys or cleans
 * up. A decision or a cancel is also appended to the records, and in a load replay SelectChoice
 * answers from those records without a menu. The shared state is ScenarioChoices(), and
 * InstallScenarioChoices has to set the callback before a menu can report here.
 */
#include "script/scenario_choices.h"

#include <cstring>
#include <memory>

#include "app/settings.h"
#include "base/log.h"
#include "base/text/font_descriptions.h"
#include "base/text/localized_text.h"
#include "base/trans_code.h"
#include "device/input/input_devices.h"
#include "device/sound/sound_by_name.h"
#include "device/text/d3d_font.h"
#include "gamedata/common/script_variables.h"
#include "script/backlog/read_records.h"
#include "script/host/scenario_link.h"
#include "script/host/script_call.h"
#include "script/host/script_engine.h"
#include "script/menus/select_menu.h"
#include "script/message/window_bar.h"
#include "script/message/window_display.h"
#include "script/scenario_page.h"
#include "script/state/choice_port.h"
#include "script/state/history_port.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "script/state/snapshot_port.h"

namespace {

constexpr std::uint32_t kRowCentred = 0x4;
constexpr std::uint32_t kRowDisabled = 0x8;
constexpr std::uint32_t kRowUndecidable = 0x10;
constexpr std::uint32_t kRowGrey = 0xFF0090FFu;
constexpr std::uint32_t kRowWhite = 0xFFFFFFFFu;
constexpr std::int32_t kMaxSelectTexts = 16;

ChoiceReplay& DefaultReplay() {
    static ChoiceReplay replay;
    return replay;
}

void PlayChoiceSound(const char16_t* name) {
    ScenarioChoiceState& c = ScenarioChoices();
    if (c.play_sound)
        c.play_sound(name);
    else
        tavrin::sound::play(name, 1.0f, 0.0f);
}

// Throws away the triggers gathered so far: the next frame sees the keys as
// they are now.
void ReadKeyStateAgain() {
    ScenarioInput& in = Scenario().input;
    // With the previous state equal to the current one, a key that is still held no longer looks
    // newly pressed.
    std::memcpy(in.previous_keys, in.keys, sizeof in.keys);
    in.left_triggered = in.right_triggered = false;
    if (g_DIApplication)
        DIApplication::RefreshKeyState(false);
}

}  // namespace

std::optional<FontSpec> ChoiceStyleFont(std::int32_t style) {
    // The higher bits are ignored: style 0x12 is masked to 2 and gives the condensed font.
    switch (style & 0xF) {
        case 1:
            return MessageFontDescription();
        case 2:
            return (*GetCondensedFontSpec())[0];
        case 3:
            return (*GetMonospaceFontSpec())[0];
        default:
            return std::nullopt;
    }
}

namespace {

CSelectMenu* MakeChoiceMenu() {
    ScenarioChoiceState& c = ScenarioChoices();
    const std::optional<FontSpec> font = ChoiceStyleFont(c.style);
    // A row number from an earlier menu means nothing in the new one.
    c.default_row = -1;
    return CreateSelectMenu(font ? &*font : nullptr);
}

CSelectMenu* CurrentOrNewChoiceMenu() {
    if (CSelectMenu* menu = CurrentSelectMenu())
        return menu;
    // A `_param` or `_select` without a `_newmenu` before it lands here and uses the style set
    // last.
    return MakeChoiceMenu();
}

bool Undecidable(const MenuItem& item) {
    return (item.flags & (kRowDisabled | kRowUndecidable)) != 0;
}

std::u16string TopScriptPath() {
    const ScriptEngine* engine = GetScriptEngine();
    // back() on an empty stack would be undefined, so no running script gives an empty path.
    if (!engine || engine->stack.empty())
        return {};
    return engine->stack.back().path;
}

void LogChoice(std::u16string_view message) {
    const char16_t* speaker = LocalizedTextTable::get(TextTable::system, 128);
    HistoryPort& history = History();
    history.BacklogSetSpeaker(speaker ? speaker : u"");
    history.BacklogAppendLine(message);
    history.CommitBacklogEntry();
}

// Row `row` of `menu` decided: the outcome, its record and log line, the
// sound; the menu goes.
std::int32_t DecideRow(CMenu& menu, std::int32_t row) {
    // A row outside the menu is refused before anything is recorded.
    if (row < 0 || row >= menu.ItemCount())
        return 0;
    ScenarioChoiceState& c = ScenarioChoices();
    const MenuItem& item = menu.GetItem(row);
    const std::int32_t value = item.value;
    const std::u16string text = item.text;
    GetReadRecords().MarkOptionChosen(TopScriptPath(), c.choice_id,
                                      static_cast<std::uint32_t>(value));
    // "Result" is the position of the row and "Code" the value the script gave it: deciding the
    // third row, with value 70, sets 2 and 70.
    SetScriptVar("Result", row);
    SetScriptVar("Code", value);
    // The pair is stored in the same order in which SelectChoice reads it back during a replay.
    AppendChoiceRecord(row, value);
    if (!text.empty())
        LogChoice(text);
    PlayChoiceSound(u"se001");
    // The menu may be freed only once, hence the test. After this `menu` dangles, so callers have
    // to return without touching it.
    if (IsLiveMenu(&menu))
        delete &menu;
    return 1;
}

std::int32_t CancelChoice(CMenu& menu) {
    ScenarioChoiceState& c = ScenarioChoices();
    // A menu that may not be cancelled ignores the event: no variable, record or sound.
    if (!c.cancellable)
        return 0;
    SetScriptVar("Result", -1);
    SetScriptVar("Code", -1);
    // A cancel needs its record too. Without it the replay would hand this `_select` the record of
    // the next one and every later choice would be off by one.
    AppendChoiceRecord(-1, -1);
    const char16_t* cancelled = LocalizedTextTable::get(TextTable::system, 129);
    LogChoice(cancelled ? cancelled : u"");
    PlayChoiceSound(u"se002");
    if (IsLiveMenu(&menu))
        delete &menu;
    GetScenarioLink().ResetWheelAccumulator();
    ReadKeyStateAgain();
    return 1;
}

// The pointed row changed: the pointing label's function gets (position,
// value of the selected row).
std::int32_t PointedRowChanged(CMenu& menu, std::int32_t position) {
    // A copy, because the function called below is script code and may open or clear menus while
    // the label is in use.
    const std::string label = ChoiceMenuGlobals().selection_label;
    if (label.empty())
        return 1;
    // Stays 0 when no row is selected, so the function always gets two arguments.
    std::int32_t value = 0;
    if (menu.selected >= 0 && menu.selected < menu.ItemCount())
        value = menu.GetItem(menu.selected).value;
    ScriptValueList args;
    args.AddNumber(position);
    args.AddNumber(value);
    CallScriptFunction(GetScriptEngine(), label.c_str(), nullptr, 0, &args);
    return 1;
}

// The shortcut keys, in key order: the first key pressed since the last walk
// whose row can be decided decides it.
std::int32_t WalkShortcuts(CMenu& menu) {
    // The key map exists only once a row with a "&" marker was added; without it there is nothing
    // to walk.
    auto* select = dynamic_cast<CSelectMenu*>(&menu);
    if (!select || !select->shortcut_keys)
        return 0;
    ScenarioInput in;
    ReadScenarioInput(in);
    if (!in.main_window_active)
        return 0;
    std::int32_t chosen = -1;
    // The loop goes on after a row is chosen so that each key's `last_state` is brought up to
    // date. A key counts only on the change from up to down: held for three walks, it can decide
    // in the first one only.
    for (auto& [key, shortcut] : *select->shortcut_keys) {
        const std::uint8_t state = in.keys[key] & 0x80;
        if (state && !shortcut.last_state && chosen < 0) {
            // A negative shortcut row stands for whichever row is selected now.
            const std::int32_t row = shortcut.row < 0 ? menu.selected : shortcut.row;
            if (row >= 0 && row < menu.ItemCount() && !Undecidable(menu.GetItem(row)))
                chosen = row;
        }
        shortcut.last_state = state;
    }
    if (chosen < 0)
        return 0;
    // The cursor move calls the pointing label, which may destroy the menu.
    const MenuHandle handle(&menu);
    // MoveCursor takes a distance, not a row: from row 1 to row 4 it gets 3.
    menu.MoveCursor(chosen - menu.selected);
    if (!IsLiveMenu(handle))
        return 1;
    return DecideRow(menu, chosen);
}

// Runs on the menu's destroyed event, so the clean-up does not depend on how the menu went.
// Clearing `selecting` makes the choice port report that no choice is open; the wheel and key
// triggers gathered over the menu are dropped so that they do not act on the page behind it.
void MenuDestroyed() {
    ScenarioChoiceState& c = ScenarioChoices();
    ScenarioState& s = Scenario();
    c.selecting = false;
    s.Current().page_counter = -1;
    GetScenarioLink().ResetWheelAccumulator();
    ReadKeyStateAgain();
    s.page_text.clear();
}

class ScenarioChoicePort final : public ChoicePort {
public:
    bool ChoiceOpen() override { return ScenarioChoices().selecting; }
    // Asks for the scene's replay, not the choices' own. The two differ during the skip to the
    // next choice, where the scene still runs unseen while the choice commands already work
    // normally.
    bool Replaying() override { return ChoiceReplayInUse().SceneReplaying(); }
    void CountPage() override { ChoiceReplayInUse().CountPage(); }
};

}  // namespace

ScenarioChoiceState& ScenarioChoices() {
    static ScenarioChoiceState state;
    return state;
}

ChoiceReplay& ChoiceReplayInUse() {
    ChoiceReplay* replay = ScenarioChoices().replay;
    return replay ? *replay : DefaultReplay();
}

void ResetScenarioChoicesForTesting() {
    ScenarioChoices() = ScenarioChoiceState{};
    // The default replay lives outside the state struct, so assigning a fresh state does not reset
    // its page count.
    DefaultReplay().pages = 0;
}

void NewChoiceMenu(std::int32_t style) {
    ClearChoiceMenu();
    // Has to be set before MakeChoiceMenu, which picks the font from it.
    ScenarioChoices().style = style;
    MakeChoiceMenu();
}

void ClearChoiceMenu() {
    ClearSelectMenu();
    ScenarioChoices().default_row = -1;
}

void AddChoiceParam(std::u16string_view text, std::int32_t value, std::u16string_view tooltip) {
    ScenarioChoiceState& c = ScenarioChoices();
    // Noted before the replay test, so that a skip to the next choice learns of the command in
    // either case. In a load replay no rows are built, since `_select` takes its result from the
    // records.
    ChoiceReplayInUse().NoteInteractive();
    if (ChoiceReplayInUse().Replaying())
        return;
    CSelectMenu* menu = CurrentOrNewChoiceMenu();
    if (!menu)
        return;

    // Markers may come in any order and end at the first character that is none. "!&+aYes" gives a
    // default row with the key A shown and the text " Yes(A) ".
    bool default_row = false;
    bool has_key = false;
    bool key_shown = false;
    char16_t key = 0;
    std::uint32_t flags = 0;
    std::uint32_t colour = kRowWhite;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (ch == u'!') {
            default_row = true;
        } else if (ch == u'&') {
            bool shown = true;
            // The sign is read as a marker only if a key can still follow it; otherwise the sign
            // itself is the key.
            if (i + 2 < text.size() && (text[i + 1] == u'+' || text[i + 1] == u'-')) {
                shown = text[i + 1] == u'+';
                ++i;
            }
            if (i + 1 >= text.size()) {
                i = text.size();  // a key marker without its key: markers only
                break;
            }
            ++i;
            has_key = true;
            key_shown = shown;
            key = text[i];
        } else if (ch == u'*') {
            flags |= kRowDisabled;
            colour = kRowGrey;
        } else if (ch == u'+') {
            flags |= kRowCentred;
        } else if (ch == u'@') {
            flags |= kRowUndecidable;
            colour = kRowGrey;
        } else {
            break;
        }
    }
    // An empty text ends here as well, and the rows added so far go with the menu.
    if (i >= text.size()) {
        ClearChoiceMenu();
        return;
    }
    const std::u16string_view rest = text.substr(i);
    // A key outside ASCII is dropped, but the row itself is still added.
    if (has_key && key >= 0x80)
        has_key = false;
    // Key codes of letters are their capital ASCII codes: "b" (0x62) becomes 0x42.
    const char16_t upper = (key >= u'a' && key <= u'z') ? static_cast<char16_t>(key - 0x20) : key;

    MenuItem item;
    item.flags = flags;
    item.text = u" ";
    item.text += rest;
    // A key hidden by "&-" is left out of the text but still works as a shortcut.
    if (has_key && key_shown && upper >= 0x20 && upper < 0x7F) {
        item.text += u'(';
        item.text += upper;
        item.text += u')';
    }
    item.text += u' ';
    item.colour = colour;
    if (!tooltip.empty())
        item.tooltip = std::u16string(tooltip);
    item.value = value;
    const std::int32_t row = menu->AddItem(item);
    // With several "!" rows the last one wins, as does the last row given the same key below.
    if (default_row)
        c.default_row = row;
    if (has_key) {
        if (!menu->shortcut_keys)
            menu->shortcut_keys = std::make_unique<std::map<std::uint8_t, ShortcutKey>>();
        const auto code = static_cast<std::uint8_t>(upper);
        (*menu->shortcut_keys)[code] = ShortcutKey{row, 0};
        // A digit also answers on the number pad, whose codes lie 0x30 higher: "5" is 0x35 and its
        // pad key 0x65.
        if (upper >= u'0' && upper <= u'9')
            (*menu->shortcut_keys)[static_cast<std::uint8_t>(code + 0x30)] = ShortcutKey{row, 0};
    }
    LayoutSelectMenu();
}

void SelectChoice(std::int32_t choice_id, bool cancellable, std::int32_t default_position,
                  std::span<const std::string> texts) {
    ScenarioChoiceState& c = ScenarioChoices();
    Snapshots().SaveSnapshotTrigger();
    ChoiceReplayInUse().NoteInteractive();
    if (ChoiceReplayInUse().Replaying()) {
        // Records are taken strictly by position. When they run out, "Result" and "Code" keep
        // their values, the error is logged and the position still advances.
        if (c.replay_position < c.records.size()) {
            const ChoiceRecord record = c.records[c.replay_position];
            SetScriptVar("Result", record.result);
            SetScriptVar("Code", record.code);
        } else {
            LogPrintf("Script Loading Error. select(%d)", choice_id);
        }
        ++c.replay_position;
        return;
    }
    CSelectMenu* menu = CurrentOrNewChoiceMenu();
    if (!menu)
        return;
    // Set before the focus and cursor moves: if those destroy the menu, MenuDestroyed clears the
    // flag, and setting it later would leave a choice open that no longer exists.
    c.selecting = true;
    c.cancellable = cancellable;

    // Cut before the "$" test, so a "$name" text uses up one of the sixteen places.
    if (texts.size() > kMaxSelectTexts)
        texts = texts.first(kMaxSelectTexts);
    if (!texts.empty() && !texts.front().empty() && texts.front().front() == '$') {
        ChoiceMenuGlobals().selection_label = texts.front().substr(1);
        texts = texts.subspan(1);
    }
    // The first empty text ends the list. Values count these texts only: after two `_param` rows
    // the first text is row 2 with value 0.
    for (std::size_t n = 0; n < texts.size() && !texts[n].empty(); ++n) {
        MenuItem item;
        item.text = u" ";
        item.text += TRANS_CODE::Utf8ToWideString(
            std::u8string_view(reinterpret_cast<const char8_t*>(texts[n].data()), texts[n].size()));
        item.text += u' ';
        item.value = static_cast<std::int32_t>(n);
        menu->AddItem(item);
    }

    c.choice_id = choice_id;
    // Focus and cursor moves call the pointing label, which may destroy the
    // menu: it is checked after each.
    const MenuHandle handle(menu);
    menu->SetFocus();
    if (IsLiveMenu(handle))
        LayoutSelectMenu();
    if (IsLiveMenu(handle)) {
        // A position of 0 counts as none given, so the row marked "!" applies; a position of 3
        // beats that row.
        if (default_position > 0)
            menu->MoveCursor(default_position - menu->selected);
        else if (c.default_row >= 0)
            menu->MoveCursor(c.default_row - menu->selected);
    }

    c.default_row = -1;
    // The opened menu is no longer the one being built, so later rows do not go into it.
    ChoiceMenuGlobals().current = MenuHandle{};
    ScenarioState& s = Scenario();
    if (ShowMessageWindowNow(s.display))
        RefreshMessagePlanes();
    // Unless the setting keeps skipping alive, a choice ends the message skip.
    if (!Settings.MsgSkipLowCancel && s.bar) {
        s.bar->State().skip_latch = false;
        s.bar->State().skip_now = false;
    }
    ShowQueuedTexts();
}

// The meaning of `argument` depends on the event: a row number for decide and selection change, a
// pointer to a MenuRowDraw for row drawing.
std::int32_t ChoiceMenuEvent(CMenu& menu, std::int32_t event, std::intptr_t argument, void*) {
    switch (event) {
        case kMenuDecide:
            return DecideRow(menu, static_cast<std::int32_t>(argument));
        case kMenuCancel:
            return CancelChoice(menu);
        case kMenuSelectionChanged:
            return PointedRowChanged(menu, static_cast<std::int32_t>(argument));
        case kMenuDrawRow: {
            const auto* row = reinterpret_cast<const MenuRowDraw*>(argument);
            if (menu.font && row && row->item) {
                // The rows share one font, so the flag has to be cleared as well as set; otherwise
                // rows after a disabled one would keep grey icons.
                if (row->item->flags & (kRowDisabled | kRowUndecidable | 0x1))
                    menu.font->flags |= kFontGreyIcons;
                else
                    menu.font->flags &= ~kFontGreyIcons;
                menu.font->flags &= ~0x7u;
            }
            return 0;
        }
        case kMenuFrame:
            return WalkShortcuts(menu);
        case kMenuAfterDraw:
            if (menu.font)
                menu.font->flags &= ~0x807u;
            return 0;
        case kMenuDestroyed:
            MenuDestroyed();
            return 0;
        default:
            return 0;
    }
}

void AppendChoiceRecord(std::int32_t result, std::int32_t code) {
    ScenarioChoices().records.push_back(ChoiceRecord{result, code});
}

void InstallScenarioChoices() {
    static ScenarioChoicePort port;
    // The port is static because only its address is handed over, and it has to outlive the
    // installation.
    InstallPort<ChoicePort>(&port);
    ChoiceMenuGlobals().choice_callback = ChoiceMenuEvent;
}
