#include "app/menu_states.h"

#include "app/window_menu.h"
#include "base/text/localized_text.h"

namespace {

// Greys or enables the item at `position` of `menu` (a separator or missing
// item is left alone).
void GrayAt(WindowMenu* menu, std::size_t position, bool grayed) {
    WindowMenuItem* item = menu ? menu->At(position) : nullptr;
    if (item && !item->separator)
        item->grayed = grayed;
}

void GrayAll(WindowMenu* menu, bool grayed, bool keep_disguise_items) {
    if (!menu)
        return;
    for (std::size_t i = 0; i < menu->size(); ++i) {
        WindowMenuItem* item = menu->At(i);
        if (item->separator)
            continue;
        const bool kept =
            keep_disguise_items && (item->id == 41003 || item->id == 41027 || item->id == 41032);
        item->grayed = kept ? false : grayed;
    }
}

}  // namespace

void ApplyMenuStates(WindowMenu& menu, WindowMenu* opened, const MenuStateInputs& in) {
    // 1. The screen-mode item names the mode it switches to.
    if (WindowMenuItem* mode = menu.Find(41004)) {
        const char16_t* text =
            LocalizedTextTable::get(TextTable::system, in.fullscreen ? 122 : 123);
        mode->text = MenuTextWithMnemonic(text ? text : u"", in.fullscreen ? u'W' : u'F', false) +
                     u"\tAlt+Enter";
    }
    // 2. Check marks.
    menu.Check(41017, in.Flag(kMenuFlagMsgSkipFlag));
    menu.Check(41018, in.Flag(kMenuFlagMsgAutoMode));
    menu.Check(41027, in.disguise_up);
    menu.Check(kCmdCaptureJpeg, in.capture_format == 1);
    menu.Check(kCmdCapturePng, in.capture_format == 3);
    menu.Check(kCmdCaptureBmp, in.capture_format == 0);
    // 3. The disguise leaves only its own items and Exit.
    if (in.disguise_up) {
        GrayAll(opened, true, true);
        return;
    }
    // 4. The File menu over the base state.
    GrayAll(opened, false, false);
    const bool base = in.message_box_open;  // true: grey
    const bool free = !in.save_load_menu_open;
    WindowMenuItem* file_item = menu.At(0);
    WindowMenu* file = file_item ? file_item->sub.get() : nullptr;
    auto state = [base](bool allowed) { return allowed ? base : true; };
    GrayAt(file, 0, state(in.Flag(kMenuFlagLoadEnable) && free));
    GrayAt(file, 1, state(in.Flag(kMenuFlagSaveEnable) && free));
    GrayAt(file, 3, state(in.Flag(kMenuFlagLoadEnable) && free && in.quick_save_exists));
    GrayAt(file, 4, state(in.Flag(kMenuFlagSaveEnable) && free));
    GrayAt(file, 6, state(in.Flag(kMenuFlagRestartEnable)));
    GrayAt(file, 8, state(!in.quit_pending));
    // 5. Re-Reading, System Menu and Settings.
    const bool scenario_free =
        in.top_is_script && !in.system_window_open && free && !in.Flag(kMenuFlagDisableInput);
    menu.Gray(41019,
              state(scenario_free && !in.Flag(kMenuFlagDisableLog) && in.backlog_entries > 0));
    menu.Gray(41020, state(in.can_open_system_menu));
    menu.Gray(kCmdSettings, base);
    // 6. Automatic Feed and Fast Forward: on, or startable now.
    const bool startable = scenario_free && !in.backlog_open && in.older_menus_hidden;
    menu.Gray(41018, !(in.Flag(kMenuFlagMsgAutoMode) || startable));
    menu.Gray(41017,
              !(in.Flag(kMenuFlagMsgSkipMode) || (startable && !in.Flag(kMenuFlagDisableSkip))));
    // 7. The disguise item needs the disguise.
    if (!in.disguise_available)
        menu.Gray(41027, true);
    // 9. Uploading needs the network and the scenario's permission.
    menu.Gray(41006, !(in.connect_network && in.Flag(kMenuFlagSSUploadEnable)));
}
