/*
 * Turns save, load, return-to-title and quit requests into a voice, a Yes/No box where one is
 * needed, and then the action itself, and opens or closes the system windows. A save or load goes
 * through AskFirst, which either shows the question or answers Yes on the spot; its continuation
 * enters RunSave or RunLoad, which do the work, tell the callback and report the outcome. Whatever
 * is needed after the answer travels inside that continuation. Windows come from the factory and
 * live on the shared system window stack, which the open and close methods both consult.
 */
#include "menu/system/system_flows.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "app/main_window.h"
#include "app/window_menu.h"
#include "app/window_ports.h"
#include "base/lang/language_settings.h"
#include "base/log.h"
#include "base/slot_commands.h"
#include "base/text/localized_text.h"
#include "base/text/product_info.h"
#include "menu/save/save_flow.h"
#include "menu/system/message_box.h"
#include "menu/system/system_voice.h"
#include "platform/format.h"

namespace menu2 {
namespace {

constexpr std::int32_t kNormalSlots = 100;
constexpr std::int32_t kLastSlot = 110;
constexpr std::uint32_t kWmCommand = 0x0111;
constexpr std::size_t kOverwriteQuestionMax = 4096;
constexpr std::size_t kLoadQuestionMax = 1024;

// The order of the conversions is a contract with the format calls below: this text yields "sds"
// and the load text "ds". A language text with another sequence is turned down by FormatOrBuiltin,
// so changing the arguments means changing text and call together.
constexpr const char16_t* kBuiltinOverwrite =
    u"+\"%s\"\r\n+Save the data by overwriting it here.\r\n+%03d \"%s\"\r\n+Is that okay?";
constexpr const char16_t* kBuiltinLoad = u"+%03d \"%s\"\r\n+Loading data.\r\n+Is that okay?";

// The argument-taking parts of a format, in order: each conversion's letter
// and a '*' for a width or precision taken from the arguments.
std::u16string Conversions(std::u16string_view format) {
    // Two formats are interchangeable when these strings match. "%03d" gives "d" because flags,
    // digits and length letters are skipped, while "%-*.*ls" gives "**s" because each star
    // consumes an argument of its own.
    std::u16string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%')
            continue;
        ++i;
        // "%%" prints a percent sign and takes no argument; the loop's own increment steps over
        // the second one.
        if (i < format.size() && format[i] == u'%')
            continue;
        while (i < format.size() &&
               std::u16string_view(u"-+ #0123456789.*hlIwjzt").find(format[i]) !=
                   std::u16string_view::npos) {
            if (format[i] == u'*')
                out.push_back(u'*');
            ++i;
        }
        // A format that ends inside a conversion adds no letter for it.
        if (i < format.size())
            out.push_back(format[i]);
    }
    return out;
}

std::u16string Cut(std::u16string text, std::size_t max) {
    if (text.size() > max)
        text.resize(max);
    return text;
}

std::u16string TitleOf(const SaveHeader& header) {
    return std::u16string(header.Title());
}

const char16_t* SystemText(std::uint32_t id) {
    const char16_t* text = LocalizedTextTable::get(TextTable::system, id);
    return text ? text : u"";
}

const char16_t* SaveText(std::uint32_t id) {
    const char16_t* text = LocalizedTextTable::get(TextTable::saveload, id);
    return text ? text : u"";
}

bool ValidSlot(SaveFlow& saves, std::int32_t slot) {
    // The range test must come first, since it guards the index into the slot table; slots 0 to
    // 110 pass it.
    return slot >= 0 && slot <= kLastSlot && saves.Table().slots[slot].valid;
}

std::u16string SlotTitle(SaveFlow& saves, std::int32_t slot) {
    // An empty or out-of-range slot gives an empty title, so a question can be formatted for any
    // slot number.
    return ValidSlot(saves, slot) ? TitleOf(saves.Table().slots[slot].header) : std::u16string();
}

// The question before a save or a load: the "pre_<kind>" voice and "se001",
// then the box with the question, whose answer continues with `run`. Without
// a question, the "pre_<kind>_no_ask" voice and `run` with Yes at once.
void AskFirst(SystemAnswerShell& shell, bool ask, bool modal, const std::string& kind,
              const std::function<std::u16string()>& question,
              const std::function<void(int answer)>& run) {
    if (!ask) {
        shell.Voice(("pre_" + kind + "_no_ask").c_str(), nullptr);
        // 6 is the Yes answer, so the unasked path runs the same continuation as a confirmed box,
        // but before AskFirst returns.
        run(6);
        return;
    }
    shell.Voice(("pre_" + kind).c_str(), nullptr);
    PlaySystemSound(u"se001");
    // The question is built only on the asking path, so an unasked save or load never reads the
    // texts or titles.
    const std::u16string text = question();
    ShowMessageBox(modal, text.c_str(), GetProductTitle().c_str(), kBoxYesNoSilent, run);
}

// Whether the player answered No; then the callback hears it and "se002"
// plays.
bool AnsweredNo(int answer, const SaveLoadCallback& callback) {
    // Consent is exactly 6. Any other value, not just the No button's, counts as a refusal and
    // stops the save or load.
    if (answer == 6)
        return false;
    if (callback)
        callback(kSaveLoadAnsweredNo);
    PlaySystemSound(u"se002");
    return true;
}

bool AnyOnStack(bool (*test)(const toplevel_menu_t&)) {
    for (const auto& w : system_window_stack())
        if (w && test(*w))
            return true;
    return false;
}

// The quit question: a box that goes away unanswered (the windows closed
// at shut-down) gives the Close item back too.
class QuitBox final : public end_messagebox_t {
public:
    // The callback captures the constructor's parameter as a pointer, because the base class is
    // built before shell_ is bound. It holds no reference to the box itself.
    QuitBox(SystemAnswerShell& shell, bool modal, const char16_t* text, const char16_t* caption)
        : end_messagebox_t(modal, text, caption, kBoxYesNo,
                           [shell = &shell](int answer) { OnQuitAnswer(*shell, answer); }),
          shell_(shell) {}
    // After an answer OnQuitAnswer has already enabled the item; setting it again changes nothing.
    ~QuitBox() override { shell_.SetCloseEnabled(true); }

private:
    SystemAnswerShell& shell_;
};

}  // namespace

const char16_t* FormatOrBuiltin(const char16_t* text, const char16_t* builtin) {
    if (!text)
        return builtin;
    // Order counts as well as number: for a load, a text with "%s" before "%d" gives "sd" against
    // "ds" and is refused, as its string conversion would meet the slot number.
    if (Conversions(text) != Conversions(builtin)) {
        LogPrintf(
            "system_flows: a language text does not take the built-in text's arguments; "
            "the built-in text is used");
        return builtin;
    }
    return text;
}

std::u16string FormatOverwriteQuestion(const char16_t* text, const std::u16string& game_title,
                                       std::int32_t slot, const std::u16string& slot_title) {
    const char16_t* format = FormatOrBuiltin(text, kBuiltinOverwrite);
    // Slots count from 0 but players see them from 1, so slot 4 prints as "005". The cut applies
    // to the finished text, titles included.
    return Cut(platform::format(format, game_title, slot + 1, slot_title), kOverwriteQuestionMax);
}

std::u16string FormatLoadQuestion(const char16_t* text, std::int32_t slot,
                                  const std::u16string& slot_title) {
    const char16_t* format = FormatOrBuiltin(text, kBuiltinLoad);
    return Cut(platform::format(format, slot + 1, slot_title), kLoadQuestionMax);
}

SystemFlows::SystemFlows(SaveFlow& saves, SystemAnswerShell& shell)
    : saves_(saves), shell_(shell) {}

void SystemFlows::SaveAndNotify(std::int32_t slot, std::int32_t command_id, bool modal,
                                std::int32_t ask, std::int32_t report,
                                const SaveLoadCallback& callback) {
    // Only an occupied normal slot asks. With ask = 0, slot 5 holding a save asks, while an empty
    // slot 5 or slot 105 saves at once.
    const bool overwrites = ask >= 0 && slot >= 0 && slot < kNormalSlots && ValidSlot(saves_, slot);
    AskFirst(
        shell_, overwrites, modal, "save",
        [this, slot] {
            // The text and titles are read when the question is built; the current game's title
            // comes from snapshot 0, the other from the slot about to be replaced.
            return FormatOverwriteQuestion(LocalizedTextTable::get(TextTable::saveload, 1),
                                           TitleOf(saves_.Snapshot(0).header), slot,
                                           SlotTitle(saves_, slot));
        },
        [this, slot, command_id, modal, report, callback](int answer) {
            // Captured by value, callback included, because the answer can come after
            // SaveAndNotify has returned. Only `this` is a pointer, so the flows object must
            // outlive an open question.
            RunSave(slot, command_id, modal, report, callback, answer);
        });
}

void SystemFlows::RunSave(std::int32_t slot, std::int32_t command_id, bool modal,
                          std::int32_t report, const SaveLoadCallback& callback, int answer) {
    if (AnsweredNo(answer, callback))
        return;
    const std::int32_t id = command_id != 0 ? command_id : SaveSlotCommandId(slot);
    const std::int32_t result = save_data ? save_data(id) : saves_.SaveGameData(id, true);
    // The callback hears the result before any outcome sound or box. Each run calls it at most
    // once: here, or with -1 from AnsweredNo.
    if (callback)
        callback(result);
    if (result == 0) {
        shell_.Voice("post_save", u"se001");
        // A report of 0 still shows the success box here, unlike in RunLoad, which needs a value
        // above 0. The failure box ignores report in both.
        if (report >= 0)
            ShowMessageBox(modal, SaveText(2), GetInformationCaption().c_str(), kBoxOk, nullptr);
        return;
    }
    PlaySystemSound(u"se003");
    ShowMessageBox(modal, SaveText(3), SystemText(236), kBoxOk, nullptr);
}

void SystemFlows::LoadAndNotify(std::int32_t slot, std::int32_t command_id, bool modal,
                                std::int32_t ask, std::int32_t report,
                                const SaveLoadCallback& callback,
                                const load_and_notify_t& options) {
    const bool special = slot >= kNormalSlots || slot < 0;
    // An ask below 0 silences any slot, and a slot outside 0 to 110 never asks. Slots 100 to 110
    // ask unless quiet_special_slots is set: slot 110 with ask = 0 asks by default and loads at
    // once with the option on.
    const bool quiet =
        ask < 0 || (special && (options.quiet_special_slots || slot < 0 || slot > kLastSlot));
    AskFirst(
        shell_, !quiet, modal, "load",
        [this, slot] {
            return FormatLoadQuestion(LocalizedTextTable::get(TextTable::saveload, 31), slot,
                                      SlotTitle(saves_, slot));
        },
        [this, slot, command_id, modal, report, callback](int answer) {
            RunLoad(slot, command_id, modal, report, callback, answer);
        });
}

void SystemFlows::RunLoad(std::int32_t slot, std::int32_t command_id, bool modal,
                          std::int32_t report, const SaveLoadCallback& callback, int answer) {
    if (AnsweredNo(answer, callback))
        return;
    const std::int32_t id = command_id != 0 ? command_id : LoadSlotCommandId(slot);
    const std::int32_t result = load_data ? load_data(id) : saves_.LoadGameData(id);
    // The windows are marked before the callback runs, so it already finds them leaving. Of the
    // failures only 3, rejected data, does this too; after the others the marks stay as they were.
    if (result == 0 || result == 3)
        MarkSystemWindowsLeaving();
    if (callback)
        callback(result);
    if (result == 0) {
        shell_.Voice("post_load", nullptr);
        if (report > 0)
            ShowMessageBox(modal, SaveText(32), GetInformationCaption().c_str(), kBoxOk, nullptr);
        return;
    }
    PlaySystemSound(u"se003");
    SystemAnswerShell* shell = &shell_;
    // After a failed load, whatever answer closes the box restarts the script through the main
    // window's queue. The callback holds the shell rather than the flows object.
    ShowMessageBox(modal, SaveText(33), SystemText(236), kBoxOk,
                   [shell](int) { shell->PostMain(kWmCommand, kCmdRestartScript, 0); });
}

bool SystemFlows::SaveOrLoadByCommand(std::int32_t command_id, std::int32_t ask,
                                      std::int32_t report) {
    const auto& saves = SaveSlotCommandMap();
    // The save map is searched first, so an id present in both maps would count as a save.
    if (auto it = saves.find(command_id); it != saves.end()) {
        SaveAndNotify(it->second, command_id, false, ask, report, nullptr);
        return false;
    }
    const auto& loads = LoadSlotCommandMap();
    if (auto it = loads.find(command_id); it != loads.end()) {
        load_and_notify_t options;
        options.code_page = GetLocalizeInfo()->codepage;
        LoadAndNotify(it->second, command_id, false, ask, report, nullptr, options);
        // True means the id named a load, not that the load succeeded; its question may still be
        // waiting for an answer.
        return true;
    }
    PlaySystemSound(u"se003");
    return false;
}

bool SystemFlows::AskReturnToTitle() {
    shell_.Voice("pre_restart", nullptr);
    PlaySystemSound(u"se001");
    SystemAnswerShell* shell = &shell_;
    // The box takes its modal flag from the windows already open, so one opened over a session
    // joins that session.
    ShowMessageBox(AnySystemWindowFlagged(), SystemText(7), GetProductTitle().c_str(), kBoxYesNo,
                   [shell](int answer) { OnReturnToTitleAnswer(*shell, answer); });
    return true;
}

bool SystemFlows::AskQuit() {
    if (IsQuitBoxOpen())
        return false;
    shell_.Voice("pre_quit", u"se001");
    // The box is built before the Close item is greyed, so its destructor is already in place to
    // enable the item again.
    auto box = std::make_shared<QuitBox>(shell_, AnySystemWindowFlagged(), SystemText(8),
                                         GetProductTitle().c_str());
    shell_.SetCloseEnabled(false);
    PushSystemWindow(box);
    return true;
}

// Every failure returns before the push, leaving the stack as it was.
bool SystemFlows::OpenOrdered(const SystemWindowOrder& order) {
    if (!factory) {
        LogPrintf("system_flows: no window factory; the window does not open");
        return false;
    }
    std::shared_ptr<toplevel_menu_t> window = factory(order);
    if (!window) {
        LogPrintf("system_flows: the window factory made no window");
        return false;
    }
    PushSystemWindow(window);
    return true;
}

bool SystemFlows::OpenSaveMenu(bool from_script, bool mode_tabs) {
    if (IsPlainSaveLoadMenuOpen())
        return false;
    SystemWindowOrder order;
    order.kind = SystemWindowOrderKind::kSaveMenu;
    // A menu the player opens is a session window, which CloseSessionWindows takes down; one
    // opened by the script is not modal.
    order.modal = !from_script;
    order.mode_tabs = mode_tabs;
    return OpenOrdered(order);
}

bool SystemFlows::OpenLoadMenu(bool from_script) {
    if (IsPlainSaveLoadMenuOpen())
        return false;
    SystemWindowOrder order;
    order.kind = SystemWindowOrderKind::kLoadMenu;
    order.modal = !from_script;
    return OpenOrdered(order);
}

bool SystemFlows::OpenSystemMenu() {
    if (IsSystemMenuOpen())
        return false;
    SystemWindowOrder order;
    order.kind = SystemWindowOrderKind::kSystemMenu;
    order.modal = true;  // a session window: CloseSessionWindows takes it
    return OpenOrdered(order);
}

bool SystemFlows::ToggleSystemMenu() {
    // Closing takes the whole session, including windows opened on top of the menu, not the menu
    // alone.
    if (IsSystemMenuOpen())
        return CloseSessionWindows(false);
    if (CanOpenSystemMenu())
        return OpenSystemMenu();
    return false;
}

bool SystemFlows::CloseSessionWindows(bool leaving) {
    bool closed = false;
    // Each close takes one stack entry; the bound guards against a window
    // whose close leaves it on the stack.
    for (std::size_t guard = system_window_stack().size() + 1; guard > 0; --guard) {
        std::shared_ptr<toplevel_menu_t> window = FindFlaggedSystemWindow();
        if (!window)
            break;
        window->close(leaving);
        closed = true;
    }
    return closed;
}

void SystemFlows::CloseAllSystemWindows() {
    for (std::size_t guard = system_window_stack().size() + 1; guard > 0; --guard) {
        if (system_window_stack().empty())
            break;
        // The copy holds the window alive while its own close removes the stack entry that owned
        // it.
        std::shared_ptr<toplevel_menu_t> newest = system_window_stack().front();
        newest->close(true);
    }
}

bool SystemFlows::CanOpenSystemMenu() {
    if (IsSaveLoadMenuOpen())
        return false;
    if (IsSystemMenuOpen()) {
        // With the menu already up, another modal window on the stack gives false, and the
        // disabling flag is not consulted.
        return !AnyOnStack([](const toplevel_menu_t& w) {
            return w.modal && w.kind() != SystemWindowKind::kSystemMenu;
        });
    }
    // An empty system_menu_disabled counts as not disabled; testing it first avoids calling an
    // empty function, which would throw.
    return !(system_menu_disabled && system_menu_disabled());
}

bool SystemFlows::IsDisguiseAvailable() {
    return Disguise().Available();
}

}  // namespace menu2
