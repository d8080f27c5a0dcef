/*
 * Translates script calls into calls on the title port, decoding the arguments and passing back
 * the port's answers. Data names go over as UTF-16, while flag and memory names are first
 * converted from UTF-8 to the ANSI code page and rejected when that fails. The port is looked up
 * on each call and not stored here. One function bypasses it and sets a request in the scenario
 * state, and another does nothing.
 */
#include "script/api/title_functions.h"

#include <optional>

#include "base/log.h"
#include "platform/codepage.h"
#include "script/api/binding_frame.h"
#include "script/host/script_stack.h"
#include "script/state/scenario_state.h"

namespace tavrin::api {

namespace {

// Makes an owned copy, so several texts of one call can be held side by side, as
// add_title_item_body and me_menu_body do.
std::u16string Wide(const binding_call_t& call, int position) {
    return std::u16string(call.wide(position));
}

// UTF-8 to the ANSI code page; nullopt when the text has no such form.
std::optional<std::string> Ansi(std::string_view utf8) {
    // The conversion goes through UTF-16, and either half can fail: the input may not decode, or
    // the code page may not be able to hold the result.
    const std::optional<std::u16string> wide = platform::utf8_to_utf16(utf8);
    if (!wide)
        return std::nullopt;
    return platform::from_utf16(platform::CP_ACP, *wide, true);
}

// For callers that need no special case when no title screen is installed. set_memory_body uses
// FindPort instead, because it must know whether there is one.
TitleScriptPort& Title() {
    return GetPort<TitleScriptPort>();
}

}  // namespace

// One shared instance of the base class itself, built on first use, whose default methods give the
// plain answers.
TitleScriptPort& TitleScriptPort::Plain() {
    static TitleScriptPort port;
    return port;
}

std::u16string TopScriptBareName() {
    // The pointer is null when no script is on the stack, so it must be tested before the name is
    // taken from it.
    const char16_t* path = GetScriptFileName(0);
    if (!path)
        return {};
    return ScriptNameOfPath(path);
}

void load_title_scranble_data_body(binding_call_t& call) {
    call.return_boolean(Title().LoadTitleScranbleData(Wide(call, 1)));
}

void load_title_name_data_body(binding_call_t& call) {
    call.return_boolean(Title().LoadTitleNameData(Wide(call, 1)));
}

void load_title_balloon_data_body(binding_call_t& call) {
    call.return_boolean(Title().LoadTitleBalloonData(Wide(call, 1)));
}

void load_title_page_data_body(binding_call_t& call) {
    call.return_boolean(Title().LoadTitlePageData(Wide(call, 1)));
}

void load_title_flag_data_body(binding_call_t& call) {
    call.return_boolean(Title().LoadTitleFlagData(call.int32(1)));
}

void exit_title_body(binding_call_t&) {
    Title().ExitTitle();
}

void init_title_body(binding_call_t&) {
    Title().InitTitle();
}

void exec_title_body(binding_call_t&) {
    Title().ExecTitle();
}

void capture_title_body(binding_call_t&) {
    Title().CaptureTitle();
}

void init_mouse_body(binding_call_t&) {
    Title().InitMouse();
}

void active_mouse_body(binding_call_t&) {
    Title().ActiveMouse();
}

void begin_add_title_item_body(binding_call_t&) {
    Title().BeginAddTitleItem();
}

void end_add_title_item_body(binding_call_t&) {
    Title().EndAddTitleItem();
}

void add_title_item_body(binding_call_t& call) {
    // The texts are arguments 1 and 3 and the index is argument 2; the port receives them in the
    // script's order.
    const std::u16string first = Wide(call, 1);
    const std::u16string second = Wide(call, 3);
    call.return_boolean(Title().AddTitleItem(first, call.int32(2), second));
}

void capture_visual_body(binding_call_t&) {}

void call_visual_body(binding_call_t& call) {
    Title().CallVisual(call.int32(1));
}

void me_menu_body(binding_call_t& call) {
    std::vector<std::u16string> texts;
    // Arguments 2 to 9 become entries 0 to 7, so argument 5 is texts[3]. Absent texts must still
    // be pushed, or later entries would move down.
    for (int i = 2; i <= 9; ++i)
        texts.push_back(Wide(call, i));
    Title().MeMenu(call.int32(1), texts);
}

void me_call_body(binding_call_t& call) {
    // The label is passed on unconverted, so the port receives UTF-8 and has to cope with null.
    Title().MeCall(call.int32(1), call.text(2));
}

void get_save99_flag_body(binding_call_t& call) {
    call.return_number(Title().GetSave99Flag(call.int32(1)));
}

void set_save99_flag_body(binding_call_t& call) {
    // Only the low byte is kept: 257 is stored as 1, 256 as 0 and -1 as 255.
    Title().SetSave99Flag(call.int32(1), static_cast<std::uint8_t>(call.int32(2) & 0xFF));
}

void check_flag_body(binding_call_t& call) {
    const char* text = call.text(1);
    // The null test has to come first, since the other two read the text. A missing or empty name,
    // or one starting with an asterisk, is answered false without asking the port.
    if (!text || !*text || *text == '*') {
        call.return_boolean(false);
        return;
    }
    const std::optional<std::string> name = Ansi(text);
    // Evaluation stops at the first false part, so the port is never asked about a name that
    // failed to convert or came out empty.
    call.return_boolean(name && !name->empty() && Title().CheckFlag(*name));
}

void set_full_comp_flag_body(binding_call_t& call) {
    call.return_boolean(Title().SetFullCompFlag(call.flag(1)));
}

void check_full_comp_flag_body(binding_call_t& call) {
    call.return_boolean(Title().CheckFullCompFlag());
}

void set_title_mode_body(binding_call_t& call) {
    Title().SetTitleMode(call.int32(1));
}

void set_title_page_max_body(binding_call_t& call) {
    Title().SetTitlePageMax(call.int32(1));
}

void set_title_page_body(binding_call_t& call) {
    Title().SetTitlePage(call.int32(1));
}

void back_title_page_body(binding_call_t&) {
    Title().BackTitlePage();
}

void next_title_page_body(binding_call_t&) {
    Title().NextTitlePage();
}

void get_title_mode_body(binding_call_t& call) {
    call.return_number(Title().GetTitleMode());
}

void get_title_page_body(binding_call_t& call) {
    call.return_number(Title().GetTitlePage());
}

void interrupt_skip_body(binding_call_t&) {
    // Only raises a request in the scenario state; the title port takes no part.
    Scenario().replay_stop_request = true;
}

void set_memory_body(binding_call_t& call) {
    // Without a title screen the name is not even looked for.
    TitleScriptPort* port = FindPort<TitleScriptPort>();
    if (!port)
        return;
    const char* text = call.text(1);
    std::optional<std::string> name;
    if (!text || !*text) {
        // The script's own name is already UTF-16, so it needs just the second half of what Ansi
        // does. Without a script the call ends silently, whereas a name that does not convert is
        // logged below.
        const std::u16string bare = TopScriptBareName();
        if (bare.empty())
            return;
        name = platform::from_utf16(platform::CP_ACP, bare, true);
    } else {
        name = Ansi(text);
    }
    // Keeps the port's rule that the name is never empty. The optional must be tested before its
    // content is looked at.
    if (!name || name->empty()) {
        LogLineA("_SetMemory: the name has no form in the code page");
        return;
    }
    port->SetMemory(*name);
}

void begin_staffroll_body(binding_call_t& call) {
    call.return_boolean(Title().BeginStaffroll(Wide(call, 1), call.flag(2)));
}

}  // namespace tavrin::api
