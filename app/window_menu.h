#pragma once

// The main window's menu: our own model of menu 151 (File, View, Options,
// Help with their command ids), relabelled by the language's "menu" texts,
// shown as the window's menu bar when windowed and as a popup at the top of
// the screen in fullscreen. Items carry an access key ("&x" in the text), a
// check mark and a grey state; the device draws them (app/window_menu_draw.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/menu_target.h"

class WindowMenu;

struct WindowMenuItem {
    std::uint32_t id = 0;  // command id; 0 for separators and submenu openers
    std::u16string text;   // "&" marks the access key; "\t" starts the key text
    bool separator = false;
    bool checked = false;
    bool grayed = false;
    std::unique_ptr<WindowMenu> sub;  // the submenu this item opens; null for none
};

class WindowMenu final : public menu_target {
public:
    WindowMenu() = default;
    WindowMenu(const WindowMenu&) = delete;
    WindowMenu& operator=(const WindowMenu&) = delete;
    ~WindowMenu() = default;

    void AppendItem(std::uint32_t id, std::u16string text);
    void AppendSeparator();
    // The new, empty submenu.
    WindowMenu& AppendSubmenu(std::u16string text);

    std::size_t size() const { return items_.size(); }
    // Null for a position at or past the end.
    WindowMenuItem* At(std::size_t position);
    const WindowMenuItem* At(std::size_t position) const;
    // The first item with command id `id` (never a separator or submenu
    // opener), searched depth first through the submenus; null when none.
    WindowMenuItem* Find(std::uint32_t id);
    const WindowMenuItem* Find(std::uint32_t id) const;
    // Removes the first item with command id `id` (depth first); false when
    // there is none.
    bool Delete(std::uint32_t id);

    // Sets the check mark or the grey state of the item `id`; false when
    // there is none.
    bool Check(std::uint32_t id, bool checked);
    bool Gray(std::uint32_t id, bool grayed);

    // A deep copy.
    std::unique_ptr<WindowMenu> Clone() const;

    // Every item in order, depth first, with its depth (0 at this menu).
    template <class F>
    void Walk(F&& visit, int depth = 0) const {
        for (const WindowMenuItem& item : items_) {
            visit(item, depth);
            if (item.sub)
                item.sub->Walk(visit, depth + 1);
        }
    }

    // menu_target: the language texts relabel items by id or position.
    bool set_item_text(std::uint32_t item, bool by_position, std::u16string_view text) override;
    menu_target* sub_menu(std::uint32_t position) override;

private:
    std::vector<WindowMenuItem> items_;
};

// Command ids of the menu's items and of the private commands.
inline constexpr std::uint16_t kCmdLoadFirst = 40200;    // .. 40299, Auto 40300-40309
inline constexpr std::uint16_t kCmdLoadSuspend = 40310;  // the suspend data
inline constexpr std::uint16_t kCmdSaveFirst = 40400;    // .. 40499
inline constexpr std::uint16_t kCmdQuickLoad = 41000;
inline constexpr std::uint16_t kCmdQuickSave = 41001;
inline constexpr std::uint16_t kCmdReturnToTitle = 41002;
inline constexpr std::uint16_t kCmdCaptureJpeg = 41007;
inline constexpr std::uint16_t kCmdCapturePng = 41008;
inline constexpr std::uint16_t kCmdCaptureBmp = 41009;
inline constexpr std::uint16_t kCmdOpenImageFolder = 41010;
inline constexpr std::uint16_t kCmdOptionsFirst = 41011;  // .. 41015, the sheet's pages
inline constexpr std::uint16_t kCmdOptionsLast = 41015;
inline constexpr std::uint16_t kCmdToggleOverlay = 41016;
inline constexpr std::uint16_t kCmdOfficialSite = 41021;
inline constexpr std::uint16_t kCmdProductPage = 41022;
inline constexpr std::uint16_t kCmdSupportMail = 41026;
inline constexpr std::uint16_t kCmdManual = 41028;
inline constexpr std::uint16_t kCmdAboutVersion = 41029;
inline constexpr std::uint16_t kCmdRestore = 41032;
inline constexpr std::uint16_t kCmdRestartScript = 41036;
inline constexpr std::uint16_t kCmdShowPopup = 41041;
inline constexpr std::uint16_t kCmdPopupBack = 41042;
inline constexpr std::uint16_t kCmdSettings = 41050;
inline constexpr std::uint16_t kCmdSettingsPage = 41051;
inline constexpr std::uint16_t kCmdToggleBattleText = 1337;

// Menu 151 with its built-in English labels, the language's texts of menu
// `texts` ("151" for the bar, "main" for the popup) applied, then prepared.
std::unique_ptr<WindowMenu> LoadMainMenu(const char* texts = "151");

// The menu of every copy: the official-website item gets text 230 with the
// brand and access key O appended, the product-page item text 231 with the
// product title and access key P appended; the items 41023, 41024, 41028,
// 41035, 41037, 41085 and 41086 go.
void PrepareMainMenu(WindowMenu& menu);

// The fullscreen popup: a copy of menu 151 with the "main" texts, prepared,
// then a separator and "%s(&R)" of text 226 ("Back") as command 41042.
std::unique_ptr<WindowMenu> BuildFullscreenPopup();

// The access key `letter` (upper-cased) in `text`: with `append`, " (&X)"
// is appended; otherwise the first upper-case X, else the first lower-case
// x, gets an "&" in front of it (upper-cased), else " (&X)" is appended.
std::u16string MenuTextWithMnemonic(std::u16string_view text, char16_t letter, bool append);

// The text as shown: "&&" becomes "&", a single "&" goes (the next
// character is the access key, reported in `key` when given: 0 for none);
// the key text after "\t" is cut off into `shortcut` when given.
std::u16string MenuDisplayText(std::u16string_view text, char16_t* key = nullptr,
                               std::u16string* shortcut = nullptr);

// Message-box captions: application texts 235 ("Error"), 236 ("Warning"),
// 237 ("Confirmation") and 238 ("Information"), empty when the language has
// none.
std::u16string GetErrorCaption();
std::u16string GetWarningCaption();
std::u16string GetConfirmationCaption();
std::u16string GetInformationCaption();
