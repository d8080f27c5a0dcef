/*
 * Unpacks script arguments for the scenario's choice menu and hands them to the menu, scenario and
 * script engine functions. Selecting and branching both work on a block of 16 texts, which follows
 * three options in the first and the chosen index in the second. Nothing is kept here between
 * calls; the menu and the cancel label are reached through the called functions.
 */
#include "script/api/choice_functions.h"

#include <array>
#include <cstdint>
#include <string>

#include "base/files/file_kinds.h"
#include "base/log.h"
#include "script/api/binding_frame.h"
#include "script/host/script_engine.h"
#include "script/host/script_stack.h"
#include "script/menus/frame_menu.h"
#include "script/menus/select_menu.h"
#include "script/scenario_choices.h"
#include "script/scenario_process.h"

namespace tavrin::api {

namespace {

constexpr std::int32_t kImageKind = 17;  // "bmp\%s", ".png" then ".jpg"
constexpr int kLabelCount = 16;

}  // namespace

void newmenu_body(binding_call_t& call) {
    NewChoiceMenu(call.int32(1));
}

void clearmenu_body(binding_call_t& call) {
    // The parameter is unused but must stay, since every row body shares one function pointer
    // type.
    static_cast<void>(call);
    ClearChoiceMenu();
}

void select_body(binding_call_t& call) {
    // Texts 4 to 19; nil reads as the empty text, which ends the rows.
    std::array<std::string, kLabelCount> texts;
    for (int n = 0; n < kLabelCount; ++n) {
        const char* text = call.text(4 + n);
        // Assigning a null pointer to a std::string is undefined, so a nil argument is skipped and
        // its slot stays empty.
        if (text != nullptr)
            texts[static_cast<std::size_t>(n)] = text;
    }
    SelectChoice(call.int32(1), call.flag(2), call.int32(3), texts);
}

void param_body(binding_call_t& call) {
    // A nil text or tooltip reaches the menu as "" (a nil text clears it).
    const std::u16string text = call.wide(1);
    const std::int32_t value = call.int32(2);
    // The first text already has its own string, because converting this one may reuse the same
    // work buffer.
    const std::u16string tooltip = call.wide(3);
    AddChoiceParam(text, value, tooltip);
}

void branch_body(binding_call_t& call) {
    const std::int32_t index = call.int32(1);
    // The index counts from zero: 0 picks argument 2 and 15 picks argument 17. Anything outside is
    // logged and no jump is made.
    if (index < 0 || index >= kLabelCount) {
        LogPrintf("Branch(%d): error no. (%d)", kLabelCount, index);
        return;
    }
    const char* label = call.text(2 + index);
    // A nil or empty label means no jump for this choice; it returns before the engine is looked
    // up and logs nothing.
    if (label == nullptr || *label == '\0')
        return;
    ScriptEngine* engine = GetScriptEngine();
    if (engine == nullptr) {
        LogPrintf("%s: %s", "_branch", "no script engine");
        return;
    }
    JumpScript(engine, label);
}

void set_menu_pos_body(binding_call_t& call) {
    SetMenuPos(call.real32(1), call.real32(2));
}

void set_menu_color_body(binding_call_t& call) {
    SetMenuColor(call.int32(1), call.int32(2), call.int32(3), call.int32(4));
}

void set_menu_default_frame_body(binding_call_t& call) {
    const char* name = call.text(1);
    const char16_t* path = CreateFileNameA(kImageKind, name != nullptr ? name : "");
    // A null or empty path is passed on as null, so the menu code has one form of "no frame" to
    // handle.
    SetMenuDefaultFrame(path != nullptr && *path != u'\0' ? path : nullptr);
}

void set_cancel_label_body(binding_call_t& call) {
    // A nil argument arrives as a null pointer, distinct from an empty label.
    SetCancelLabel(call.text(1));
}

void get_cancel_label_body(binding_call_t& call) {
    call.return_text(GetCancelLabel());
}

void is_cancel_input_body(binding_call_t& call) {
    call.return_boolean(IsCancelInput());
}

}  // namespace tavrin::api
