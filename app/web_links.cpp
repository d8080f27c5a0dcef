/*
 * Opens web pages and the manual with the desktop's handler, for menu commands and for scripts.
 * Both ways turn a command id into an address with GetWebLinkUrl and pass it to Open. The menu way
 * first checks the disguise and, in fullscreen, asks before it switches to windowed; the script
 * way does neither.
 */
#include "app/web_links.h"

#include <array>
#include <optional>
#include <utility>

#include "app/screen_mode.h"
#include "app/shell_state.h"
#include "app/window_menu.h"
#include "app/window_ports.h"
#include "base/files/file_kinds.h"
#include "base/files/localized_path.h"
#include "base/log.h"
#include "base/text/localized_text.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "platform/shell_open.h"
#include "platform/window.h"

namespace {

// The maker's and the stores' pages (configuration of this build).
struct WebLink {
    std::uint32_t command;
    const char16_t* address;
};
constexpr std::array<WebLink, 12> kWebLinks = {{
    {41021, u"https://www.velmarchworks.example/"},
    {41022, u"https://www.velmarchworks.example/orbelle4/"},
    {41023, u"https://www.velmarchworks.example/orbelle4/trial/"},
    {41024, u"https://www.velmarchworks.example/orbelle4/support/"},
    {41025, u"https://store.velmarchworks.example/"},
    {41037, u"https://store.velmarchworks.example/orbelle4/"},
    {41038, u"https://digital.velmarchworks.example/"},
    {41039, u"https://digital.velmarchworks.example/orbelle4/"},
    {41040, u"https://store.velmarchworks.example/orbelle4/limited/"},
    {41085, u"https://store.velmarchworks.example/orbelle4/soundtrack/"},
    {41087, u"https://www.velmarchworks.example/news/"},
    {41088, u"https://www.velmarchworks.example/contact/"},
}};

// The commands of `_ShowWebSite` kinds 1 to 13.
constexpr std::array<std::uint32_t, 13> kKindCommands = {
    41021, 41022, 41023, 41024, 41025, 41037, 41038, 41039, 41040, 41085, 41086, 41087, 41088};

// Null for a command outside the table, which GetWebLinkUrl and IsWebLinkCommand take as the sign
// that it is no fixed link.
const char16_t* FixedAddress(std::uint32_t command) {
    for (const WebLink& link : kWebLinks) {
        if (link.command == command)
            return link.address;
    }
    return nullptr;
}

bool IsWebLinkCommand(std::uint32_t command) {
    return command == kCmdManual || FixedAddress(command) != nullptr;
}

bool Open(const std::u16string& address) {
    const int answer = platform::shell_open(address);
    // ShellExecute reports success with a value above 32; 32 and everything below it are error
    // codes.
    if (answer <= 32)
        LogPrintfW(u"%s: %s", u"ShellExecuteW", u"the address could not be opened");
    return answer > 32;
}

}  // namespace

// A null `address` is allowed and only asks whether the command has an address. On false
// `*address` is left untouched.
bool GetWebLinkUrl(std::uint32_t command, std::u16string* address) {
    if (command == kCmdManual) {
        const char16_t* path = CreateFileName(GetReadKindTable(), 3, u"manual.pdf");
        const std::u16string resolved = ResolveLocalizedPath(path, nullptr);
        // An empty result means the manual has no path to open, so the command fails here and the
        // handler is not started.
        if (resolved.empty())
            return false;
        // The handler takes the file's native path.
        const std::optional<std::u16string> native =
            platform::utf8_to_utf16(platform::to_native(resolved));
        if (!native)
            return false;
        if (address)
            *address = *native;
        return true;
    }
    const char16_t* fixed = FixedAddress(command);
    if (!fixed)
        return false;
    if (address)
        *address = fixed;
    return true;
}

bool LeaveFullscreenForDesktop(void* window) {
    if (Shell.WindowedFlag)
        return true;
    const char16_t* question = LocalizedTextTable::get(TextTable::system, 111);
    const int answer =
        platform::window::message_box(window, question ? question : u"", GetWarningCaption(),
                                      MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    // Any answer but Yes cancels, a box that could not be shown included. No is the default
    // button, so Enter alone does not leave fullscreen.
    if (answer != IDYES)
        return false;
    // Called while the old screen mode is still in force; kCmdSwitchScreenMode keeps the same
    // order.
    SaveWindowRect();
    SetScreenMode(0);
    return true;
}

bool HandleWebLinkCommand(void* window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t,
                          std::intptr_t* result) {
    if (message != WM_COMMAND)
        return false;
    // The low word is the command and the high word the notification code: 0x0001A03D, as an
    // accelerator sends it, gives 0xA03D, which is 41021.
    const std::uint32_t command = static_cast<std::uint32_t>(wparam & 0xFFFF);
    if (!IsWebLinkCommand(command))
        return false;
    if (result)
        *result = 0;
    // From here on the command counts as handled even if nothing opens, so HandleMainCommand does
    // not go on to treat it as a save slot.
    if (DisguiseIsUp())
        return true;
    if (!LeaveFullscreenForDesktop(window))
        return true;
    std::u16string address;
    if (GetWebLinkUrl(command, &address))
        Open(address);
    return true;
}

bool OpenWebLink(std::int32_t kind, const std::u16string& address) {
    // Kind 0 without an address has nothing to open.
    if (kind == 0)
        return !address.empty() && Open(address);
    // The table has thirteen kinds after 0: anything else opens nothing.
    if (kind < 1 || kind > static_cast<std::int32_t>(kKindCommands.size()))
        return false;
    // A command without an address of its own (41086) opens nothing.
    std::u16string link;
    // Kinds count from 1 and the array from 0: kind 6 reads index 5, which is 41037. The range
    // check above must come first, since kind 0 or a negative kind would index outside the array.
    const std::uint32_t command = kKindCommands[static_cast<std::size_t>(kind - 1)];
    return GetWebLinkUrl(command, &link) && Open(link);
}
