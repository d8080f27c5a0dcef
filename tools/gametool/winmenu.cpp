// gametool winmenu: the main window's menu with the states it takes for a
// given set of system flags.

#include <ostream>
#include <string>
#include <vector>

#include "app/menu_states.h"
#include "app/window_menu.h"
#include "command.h"
#include "platform/codepage.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Builds the window's menu without a window, applies the states that follow from the options and
// prints the items as an indented list. The options fill one MenuStateInputs, which also chooses
// between the main menu and the fullscreen popup. States must be applied before the walk that
// prints, because the walk only reads what is stored in the items.
int winmenu_show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& winmenu_topic() {
    static const topic_t topic{
        "winmenu",
        "the main window's menu (menu 151 and the fullscreen popup)",
        {{"show", "[--flags N,N,...] [--fullscreen] [--disguise] [--script]",
          "print every item (id, text, check, grey) as the menu shows it with those system flags "
          "set: in fullscreen the popup, under the disguise its states, with --script the "
          "scenario on top (backlog entries, system menu allowed)",
          winmenu_show}},
        "show"};
    return topic;
}

// Writes a tab as the two characters \t so that it stays visible in the listing. Going byte by
// byte is sound because UTF-8 uses only bytes from 0x80 up inside longer characters. Text that
// cannot be converted becomes a single "?".
std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char c : platform::utf16_to_utf8(text).value_or(std::string("?"))) {
        if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

// "0,1,13" into system-flag bits; false for a number outside 0..31.
bool ParseFlags(const std::string& list, std::uint32_t& bits, std::ostream& err) {
    // "0,1,13" sets bits 0, 1 and 13, which is 0x2003. Bits are added to those already in the
    // argument, and the ones before a bad item stay set. An empty list succeeds and changes
    // nothing.
    std::size_t begin = 0;
    while (begin < list.size()) {
        std::size_t end = list.find(',', begin);
        if (end == std::string::npos)
            end = list.size();
        std::int32_t n = -1;
        const std::string item = list.substr(begin, end - begin);
        if (!parse_int32_argument(item, n) || n < 0 || n > 31) {
            err << "gametool winmenu show: \"" << item << "\" is not a system flag (0 to 31)\n";
            return false;
        }
        // The unsigned 1 keeps the shift well defined for flag 31, the top bit.
        bits |= 1u << n;
        // After the last item this is one past the size, which ends the loop; a trailing comma
        // ends it too.
        begin = end + 1;
    }
    return true;
}

int winmenu_show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--flags"}, "gametool winmenu show", parsed, err,
                         {"--fullscreen", "--disguise", "--script"})) {
        return 2;
    }
    if (!parsed.positional.empty())
        return usage_error(winmenu_topic(), winmenu_topic().verbs[0], err);
    MenuStateInputs in;
    if (!ParseFlags(parsed.option("--flags"), in.system_flags, err))
        return 2;
    in.fullscreen = parsed.flag("--fullscreen");
    in.disguise_up = parsed.flag("--disguise");
    in.disguise_available = true;
    if (parsed.flag("--script")) {
        in.top_is_script = true;
        // One entry is enough to make the backlog count non-zero.
        in.backlog_entries = 1;
        in.can_open_system_menu = true;
    }
    const auto menu = in.fullscreen ? BuildFullscreenPopup() : LoadMainMenu();
    // Each top-level popup opens once, as the player would open them in turn.
    for (std::size_t i = 0; i < menu->size(); ++i) {
        // Items without a submenu are skipped. The pointer is borrowed from the item, which keeps
        // ownership.
        if (WindowMenu* sub = menu->At(i)->sub.get())
            ApplyMenuStates(*menu, sub, in);
    }
    menu->Walk([&out](const WindowMenuItem& item, int depth) {
        // Two spaces for each level, so an item at depth 2 is indented by four.
        out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
        if (item.separator) {
            out << "-\n";
            return;
        }
        // An item that opens a submenu prints the word "menu" in place of its id.
        out << (item.sub ? std::string("menu") : std::to_string(item.id)) << " \""
            << Utf8(item.text) << "\" check=" << (item.checked ? 1 : 0)
            << " grey=" << (item.grayed ? 1 : 0) << "\n";
    });
    return 0;
}

const topic_registrar winmenu_registrar(winmenu_topic());

}  // namespace
}  // namespace gametool
